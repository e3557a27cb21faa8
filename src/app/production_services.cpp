// The production services behind the root view.
#include "app/production_services.h"

#include "app/item_dialog_opener.h"
#include "core/database/database_helper.h"
#include "core/presentation/settings/database_settings_storage.h"
#include "core/services/ai/advisor/prakoria_predictive_service.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "core/services/sync_coordinator_service.h"
#include "core/services/universal_search_index.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/product_repository.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include <nlohmann/json.hpp>

namespace tarvello {

TarvelloApp::Deps productionRootDeps()
{
    TarvelloApp::Deps deps;
    deps.settingsStorage = databaseSettingsStorage();
    // Quick add, the list's Enter and Insert, "Add First Product" and the dashboard open
    // the item dialog in its chooser.
    deps.openAddItemDialog = [](QWidget *context, std::function<void()> onClosed) {
        openItemDialog(context, AddItemMode::select, std::nullopt, std::move(onClosed));
    };
    deps.createSharedHolders = createSharedHolders;
    // The reports screen and the assistant ask the advisor over the signed-in account's books.
    PredictiveAdvisor::setInstance(std::make_shared<PrakoriaPredictiveService>());
    return deps;
}

namespace {

// The loaded sales as universal search lists them, status as stored.
QList<SearchInvoice> searchInvoices(const QList<Invoice> &invoices)
{
    QList<SearchInvoice> rows;
    rows.reserve(invoices.size());
    for (const Invoice &invoice : invoices) {
        rows.append(SearchInvoice { invoice.invoiceNumber, invoice.customerName, invoice.notes,
            invoice.date.toString(Qt::ISODateWithMs), invoice.totalAmount, invoiceStatusName(invoice.status) });
    }
    return rows;
}

} // namespace

ProductBloc *createProductStore(TarvelloApp &app, std::shared_ptr<ProductRepository> repository)
{
    auto *products = new ProductBloc(std::move(repository), &app);
    products->setObjectName(QStringLiteral("productBloc"));
    app.setProductStore(products);
    QObject::connect(products, &ProductBloc::stateChanged, &app, [&app](const ProductState &state) {
        const auto *loaded = std::get_if<ProductsLoaded>(&state);
        if (!loaded)
            return;
        QList<SearchProduct> found;
        found.reserve(loaded->products.size());
        for (const Product &product : loaded->products)
            found.append(SearchProduct { product.id, product.name, product.sku.value_or(QString()),
                product.barcode.value_or(QString()), product.category.value_or(QString()), product.sellingPrice,
                product.currentStock });
        app.setSearchProducts(std::move(found));
    });
    products->add(LoadProducts {});
    // One shop's catalogue never shows under another: the database follows the account
    // signed in, so the store loads again from it.
    const auto lastUser = std::make_shared<QString>(
        AuthSession::instance().isLoggedIn() ? AuthSession::instance().currentUserId() : QString());
    QObject::connect(&AuthSession::instance(), &AuthSession::changed, products, [products, lastUser] {
        const AuthSession &session = AuthSession::instance();
        const QString userId = session.isLoggedIn() ? session.currentUserId() : QString();
        if (userId != *lastUser)
            products->add(LoadProducts {});
        *lastUser = userId;
    });
    app.onBooksRestored([products = QPointer<ProductBloc>(products)] {
        if (products)
            products->add(LoadProducts {});
    });
    return products;
}

void createSharedHolders(TarvelloApp &app)
{
    createProductStore(app, databaseProductRepository());
    // The sales holder loads at once, after the product store.
    auto *invoices = new InvoiceBloc(databaseInvoiceRepository(), &app);
    invoices->setObjectName(QStringLiteral("invoiceBloc"));
    QObject::connect(invoices, &InvoiceBloc::stateChanged, &app, [&app](const InvoiceState &state) {
        if (const auto *loaded = std::get_if<InvoicesLoaded>(&state))
            app.setSearchInvoices(searchInvoices(loaded->invoices));
    });
    invoices->add(LoadInvoices {});
    app.onBooksRestored([invoices = QPointer<InvoiceBloc>(invoices)] {
        if (invoices)
            invoices->add(LoadInvoices {});
    });
    // Another account's books: the sales shown must be that account's.
    QObject::connect(
        &AuthSession::instance(), &AuthSession::changed, invoices, [invoices] { invoices->add(LoadInvoices {}); });

    auto *dashboard = new DashboardBloc(DatabaseHelper::instance(), &app);
    dashboard->setObjectName(QStringLiteral("dashboardBloc"));
    dashboard->add(LoadDashboardData {});
    // Signing in or out changes whose books the database holds: the figures shown must be
    // that account's, not the last one's.
    QObject::connect(&AuthSession::instance(), &AuthSession::changed, dashboard, [dashboard] {
        if (AuthSession::instance().isLoggedIn())
            dashboard->add(LoadDashboardData {});
    });
    app.onBooksRestored([dashboard = QPointer<DashboardBloc>(dashboard)] {
        if (dashboard)
            dashboard->add(LoadDashboardData {});
    });
}

void installDataChangeHook()
{
    // The change signal may come from a worker thread; the coordinator lives on the UI thread.
    DatabaseHelper::setDataChangeHook([] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { SyncCoordinatorService::instance().notifyDataChanged(); },
            Qt::QueuedConnection);
    });
}

void syncShadowVault()
{
    DatabaseHelper::syncShadowVault();
}

} // namespace tarvello
