// The production services behind the root view.
#include "app/production_services.h"

#include "core/database/database_helper.h"
#include "core/presentation/settings/database_settings_storage.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "core/services/sync_coordinator_service.h"
#include "core/services/universal_search_index.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/inventory/presentation/bloc/product_repository.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <nlohmann/json.hpp>

namespace tarvello {

TarvelloApp::Deps productionRootDeps()
{
    TarvelloApp::Deps deps;
    deps.settingsStorage = databaseSettingsStorage();
    deps.products = databaseProductRepository();
    // Until the item editor exists, quick add, the list's Enter and Insert and "Add First
    // Product" open the product form.
    deps.openAddItemDialog = [](QWidget *, std::function<void()> onClosed) {
        if (RouterService *router = RouterService::router())
            router->push(QStringLiteral("/items/add"), {}, std::move(onClosed));
    };
    deps.createSharedHolders = createSharedHolders;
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

void createSharedHolders(TarvelloApp &app)
{
    // The sales holder loads at once, after the product store the root view made.
    auto *invoices = new InvoiceBloc(databaseInvoiceRepository(), &app);
    invoices->setObjectName(QStringLiteral("invoiceBloc"));
    QObject::connect(invoices, &InvoiceBloc::stateChanged, &app, [&app](const InvoiceState &state) {
        if (const auto *loaded = std::get_if<InvoicesLoaded>(&state))
            app.setSearchInvoices(searchInvoices(loaded->invoices));
    });
    invoices->add(LoadInvoices {});
    app.addRestoreReload([invoices] { invoices->add(LoadInvoices {}); });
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
