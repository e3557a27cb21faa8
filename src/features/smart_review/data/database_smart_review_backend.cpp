// The production wiring of the bill review.
#include "features/smart_review/data/database_smart_review_backend.h"

#include "core/database/database_helper.h"
#include "core/services/barcode/barcode_service.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/parties/presentation/bloc/contact_bloc.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPointer>

namespace tarvello {

// Fills a table of callables and starts no work itself. Loads, code generation and posts each hand
// a task to Qt's global thread pool and return its future at once; an exception thrown in a task
// is kept in that future and surfaces when the caller takes the result. The two reloads and the
// currency symbol run directly on the thread that calls them.
std::shared_ptr<SmartReviewBackend> databaseSmartReviewBackend(
    ProductBloc *productsHolder, ContactBloc *contactsHolder, std::function<QString()> currencySymbol)
{
    auto backend = std::make_shared<SmartReviewBackend>();
    // The backend does not own the holders and may outlive them. A QPointer turns null when its
    // object is destroyed, so a late reload does nothing. It is no lock, so reloads belong on the
    // holders' own thread.
    QPointer<ProductBloc> products(productsHolder);
    QPointer<ContactBloc> contacts(contactsHolder);
    backend->loadProducts = [] {
        return QtConcurrent::run([] {
            const std::vector<JsonMap> rows = DatabaseHelper::instance().getProducts();
            QList<Product> catalogue;
            catalogue.reserve(static_cast<qsizetype>(rows.size()));
            for (const JsonMap &row : rows)
                catalogue.append(Product::fromMap(row));
            return catalogue;
        });
    };
    backend->loadCodesInUse = [] {
        return QtConcurrent::run([] {
            // Codes only: a save checks its new codes against thousands of products
            // without reading and converting whole product rows.
            const auto db = DatabaseHelper::instance().database();
            QSet<QString> codes;
            // The query has no filter, so codes of inactive products count as taken too. The inner
            // loop relies on the two selected columns: 0 is barcode, 1 is sku. Blank codes are
            // skipped, and a code used in both columns enters the set once.
            for (const sqlite::Row &row : db->select(QStringLiteral("SELECT barcode, sku FROM products")))
                for (int column = 0; column < 2; ++column)
                    if (const QString code = row.value(column).toString().trimmed(); !code.isEmpty())
                        codes.insert(code);
            return codes;
        });
    };
    backend->loadParties = [] {
        return QtConcurrent::run([] {
            const std::vector<JsonMap> rows = DatabaseHelper::instance().getContacts();
            QList<Contact> parties;
            parties.reserve(static_cast<qsizetype>(rows.size()));
            for (const JsonMap &row : rows)
                parties.append(Contact::fromMap(row));
            return parties;
        });
    };
    backend->generateCodes = [](int count, const QSet<QString> &avoid) {
        // `avoid` is captured by copy because the caller's set may be gone before the pool runs
        // the task.
        return QtConcurrent::run([count, avoid] { return BarcodeService::generateBatchUniqueBarcodes(count, avoid); });
    };
    backend->postPurchase = [](const SmartReviewPurchase &purchase) {
        return QtConcurrent::run([purchase] {
            // New products, supplier changes and new codes travel with the bill in one call, not
            // as separate writes, so that they can share its transaction.
            DatabaseHelper::PurchaseExtras extras;
            extras.newProducts = purchase.newProducts;
            extras.newSupplier = purchase.newSupplier;
            extras.updatedSupplier = purchase.updatedSupplier;
            extras.productCodes = purchase.productCodes;
            DatabaseHelper::instance().insertPurchaseWithItems(purchase.header, purchase.lines, extras);
        });
    };
    backend->postStockIntake = [](const SmartReviewStockIntake &intake) {
        return QtConcurrent::run([intake] {
            DatabaseHelper::instance().executeBatchRestockDirect(
                intake.newProducts, intake.restocks, intake.productCodes);
        });
    };
    backend->reloadProducts = [products] {
        if (products)
            products->add(LoadProducts {});
    };
    backend->reloadContacts = [contacts] {
        if (contacts)
            contacts->add(LoadContacts {});
    };
    // May be an empty function, and calling an empty std::function throws, so users must test it
    // first.
    backend->currencySymbol = std::move(currencySymbol);
    return backend;
}

} // namespace tarvello
