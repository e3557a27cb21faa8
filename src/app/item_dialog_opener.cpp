// The production wiring of the item dialog.
#include "app/item_dialog_opener.h"

#include "core/database/database_helper.h"
#include "core/database/stock_import.h"
#include "core/database/supplier_relink.h"
#include "core/services/barcode/barcode_service.h"
#include "core/services/router_service.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/dialogs/barcode_dialogs.h"
#include "features/inventory/presentation/dialogs/quick_restock_dialog.h"
#include "features/item_editor/presentation/add_item_dialog.h"
#include "features/item_editor/presentation/item_save_backend.h"
#include "features/parties/presentation/bloc/contact_bloc.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QTimer>

#include <stdexcept>

namespace tarvello {

namespace {

// A future that a holder's completion handle finishes with the error text.
struct HolderAnswer
{
    QFuture<QString> future;
    // Shares the promise behind `future` and may be called once. If every copy is destroyed
    // uncalled, the promise goes with them and Qt cancels the future instead of leaving it
    // pending.
    ProductCompletion done;
};

HolderAnswer holderAnswer()
{
    // QPromise can only be moved, so it is held by a shared pointer: the completion handle can
    // then be copied into an event while it still finishes the same future.
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    HolderAnswer answer;
    answer.future = promise->future();
    answer.done = [promise](const QString &error) {
        promise->addResult(error);
        promise->finish();
    };
    return answer;
}

// An already finished future, so that a missing holder reaches the caller as an error text, the
// same way as a failure the holder reports itself.
QFuture<QString> refused()
{
    return QtFuture::makeReadyFuture(QStringLiteral("The product list is not available."));
}

} // namespace

// Fills the backend with two kinds of functions. Database and barcode work runs on a thread pool
// worker and gives back its future; an exception thrown there is kept in that future and rethrown
// when the result is taken. Product adds, updates and reloads are posted as events to the holders
// on the calling thread.
std::shared_ptr<ItemSaveBackend> databaseItemSaveBackend(ProductBloc *productsHolder, ContactBloc *contactsHolder)
{
    auto backend = std::make_shared<ItemSaveBackend>();
    // The returned backend may outlive the holders. These pointers turn null when a holder is
    // destroyed, so every use below tests them at the time of the call, not just here.
    QPointer<ProductBloc> products(productsHolder);
    QPointer<ContactBloc> contacts(contactsHolder);
    backend->loadContacts = [] {
        return QtConcurrent::run([] {
            QList<Contact> parties;
            // The suppliers only, without their dues: a shop with thousands of parties
            // saves an item without adding up every ledger.
            for (const JsonMap &row : getSupplierParties())
                parties.append(Contact::fromMap(row));
            return parties;
        });
    };
    backend->supplierForProduct = [](const QString &productId) {
        return QtConcurrent::run([productId] { return DatabaseHelper::instance().getSupplierForProduct(productId); });
    };
    backend->postSupplierPurchase = [](const manual_item::SupplierPurchase &purchase) {
        // Captured by value, as in the other workers here: the caller's reference may be gone by
        // the time the worker runs.
        return QtConcurrent::run([purchase] {
            DatabaseHelper::PurchaseExtras extras;
            // The product and both supplier changes go in the same call as the bill and its single
            // line, so the caller has no separate writes to put in order.
            extras.newProducts.push_back(purchase.product);
            extras.newSupplier = purchase.newSupplier;
            extras.updatedSupplier = purchase.updatedSupplier;
            DatabaseHelper::instance().insertPurchaseWithItems(purchase.bill, { purchase.line }, extras);
        });
    };
    backend->saveEdit = [](const ItemEdit &edit) {
        return QtConcurrent::run([edit] {
            saveItemEdit(
                edit.product.toMap(), edit.stockChange, QStringLiteral("Manual Adjustment (Edit)"), edit.supplier);
        });
    };
    backend->isCodeTaken
        = [](const QString &code, const std::optional<QString> &excluded, const QSet<QString> &reserved) {
              return QtConcurrent::run(
                  [code, excluded, reserved] { return BarcodeService::checkBarcodeTaken(code, excluded, reserved); });
          };
    backend->generateCode = [](const QSet<QString> &existing) {
        return QtConcurrent::run([existing] { return BarcodeService::generateUniqueBarcode(existing); });
    };
    backend->generateCodes = [](int count, const QSet<QString> &existing) {
        return QtConcurrent::run(
            [count, existing] { return BarcodeService::generateBatchUniqueBarcodes(count, existing); });
    };
    // Answers directly from the holder's state, without a worker. No value means there is no
    // holder or nothing loaded yet; an empty list means the products were loaded and there are
    // none.
    backend->loadedProducts = [products]() -> std::optional<QList<Product>> {
        if (!products || !products->loaded())
            return std::nullopt;
        return products->loaded()->products;
    };
    backend->addProduct = [products](const Product &product, double initialStock) {
        if (!products)
            return refused();
        // The future finishes when the holder calls `done`, not when the event is posted, so its
        // text tells the outcome of the add itself.
        HolderAnswer answer = holderAnswer();
        products->add(AddProduct { product, initialStock, answer.done });
        return answer.future;
    };
    backend->updateProduct = [products](const Product &product) {
        if (!products)
            return refused();
        HolderAnswer answer = holderAnswer();
        // Built field by field, so whatever else the event holds keeps its default.
        UpdateProduct event;
        event.product = product;
        event.done = answer.done;
        products->add(std::move(event));
        return answer.future;
    };
    backend->importStock = [](const extracted_import::Posting &posting) {
        // The rows are made on the worker too: a long bill's products keep the screen waiting
        // otherwise.
        return QtConcurrent::run([posting] {
            // Maps and stocks keep the posting's order, so an index means the same product in
            // both: with products A and B and initial stocks 10 and 4, maps[1] is B and stocks[1]
            // is 4. Skipping or sorting entries in one list alone would break that match.
            std::vector<JsonMap> maps;
            maps.reserve(posting.products.size());
            for (const Product &product : posting.products)
                maps.push_back(product.toMap());
            const std::vector<double> stocks(posting.initialStocks.begin(), posting.initialStocks.end());
            // Additions carry just a product id and a quantity, unlike the new products above,
            // which travel as whole rows.
            std::vector<ImportedStockAddition> additions;
            additions.reserve(posting.additions.size());
            for (const extracted_import::Addition &addition : posting.additions)
                additions.push_back({ addition.productId, addition.quantity });
            importBillStock(maps, stocks, additions, extracted_import::kUpdateNote);
        });
    };
    // Nothing is returned, so a caller cannot tell from this when the fresh list has arrived.
    backend->reloadProducts = [products] {
        if (products)
            products->add(LoadProducts {});
    };
    backend->reloadContacts = [contacts] {
        if (contacts)
            contacts->add(LoadContacts {});
    };
    return backend;
}

// Collects settings and holders from the current router and hands them to the dialog as callbacks.
// Without a router the dialog still opens, with null settings and a backend that refuses product
// adds and updates.
void openItemDialog(
    QWidget *context, AddItemMode mode, std::optional<Product> productToEdit, std::function<void()> onClosed)
{
    RouterService *router = RouterService::router();
    AddItemDialog::Deps deps;
    deps.settings = router ? router->settings() : nullptr;
    QObject *root = router ? router->parent() : nullptr;
    // The party holder is searched for among the direct children of the router's parent. When it
    // is not found, only the reload of parties is lost, since suppliers are read from the
    // database.
    ContactBloc *contacts = root ? root->findChild<ContactBloc *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    deps.backend = databaseItemSaveBackend(router ? router->products() : nullptr, contacts);
    deps.openRestock = [](QWidget *over, const Product &product) {
        // The router is asked for again when restock is opened, so no pointer from the time the
        // dialog was built is kept.
        RouterService *current = RouterService::router();
        QuickRestockDialog::show(over, product, current ? current->products() : nullptr);
    };
    deps.previewBarcode = [](QWidget *over, const QString &code, const QString &currencySymbol,
                              std::optional<double> price, const QString &productName) {
        BarcodePreviewDialog::show(over, code, currencySymbol, price, productName);
    };
    deps.printLabels = [](QWidget *over, const QString &title, const QList<BarcodeLabelData> &labels) {
        BarcodePrintOptionsDialog::show(over, title, labels);
    };
    deps.openSmartReview
        = [](const QList<SmartExtractedItem> &items, const std::optional<DocxInvoiceMetadata> &metadata) {
              // The map holds its own copies, which stay valid after the dialog's lists are gone.
              // The "metadata" key is left out when there is none, so the screen reading it has to
              // allow for its absence.
              QVariantMap extra;
              extra.insert(QStringLiteral("items"), QVariant::fromValue(items));
              if (metadata)
                  extra.insert(QStringLiteral("metadata"), QVariant::fromValue(*metadata));
              // After the item dialog has gone, so that the review opens on the screen below it.
              QTimer::singleShot(0, [extra] {
                  // Looked up when the timer fires; if the router has gone by then, the review is
                  // not opened.
                  if (RouterService *current = RouterService::router())
                      current->push(QStringLiteral("/items/smart-review"), extra);
              });
          };
    // `deps`, the product and `onClosed` are moved into the dialog, so nothing may read them after
    // this call.
    AddItemDialog::show(context, std::move(deps), mode, std::move(productToEdit), std::move(onClosed));
}

} // namespace tarvello
