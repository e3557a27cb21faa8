// The production services behind the root view.
#include "app/production_services.h"

#include "app/drive_backup_store.h"
#include "app/item_dialog_opener.h"
#include "app/search_invoice_feed.h"
#include "core/database/database_helper.h"
#include "core/presentation/main_navigation_wrapper.h"
#include "core/presentation/settings/database_settings_storage.h"
#include "core/services/ai/advisor/prakoria_predictive_service.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "core/services/universal_search_index.h"
#include "features/backup/data/desktop_drive_auth_platform.h"
#include "features/backup/domain/drive_backup_backend.h"
#include "features/backup/domain/sync_coordinator_service.h"
#include "features/backup/presentation/consent_address_dialog.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/product_repository.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/bloc/expense_bloc.h"
#include "features/parties/presentation/bloc/finance_bloc.h"
#include "more/data/legal_content_data.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// The settings storage of the database, telling the sync coordinator when the user wiped
// the books (the master reset), so the next backup may replace the larger cloud copy.
class ResetReportingSettingsStorage final : public SettingsStorage
{
public:
    explicit ResetReportingSettingsStorage(std::shared_ptr<SettingsStorage> inner)
        : _inner(std::move(inner))
    { }
    std::optional<QString> getSetting(const QString &key) override { return _inner->getSetting(key); }
    void saveSetting(const QString &key, const QString &value) override { _inner->saveSetting(key, value); }
    void clearAllData() override
    {
        _inner->clearAllData();
        // This runs on the holder's worker; the coordinator lives on the UI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { SyncCoordinatorService::instance().booksResetByUser(); },
            Qt::QueuedConnection);
    }

private:
    std::shared_ptr<SettingsStorage> _inner;
};

} // namespace

TarvelloApp::Deps productionRootDeps()
{
    TarvelloApp::Deps deps;
    deps.settingsStorage = std::make_shared<ResetReportingSettingsStorage>(databaseSettingsStorage());
    // Quick add, the list's Enter and Insert, "Add First Product" and the dashboard open
    // the item dialog in its chooser.
    deps.openAddItemDialog = [](QWidget *context, std::function<void()> onClosed) {
        openItemDialog(context, AddItemMode::select, std::nullopt, std::move(onClosed));
    };
    deps.createSharedHolders = createSharedHolders;
    // "/legal?doc=..." and "/more/legal" show the built-in documents, signed in or not.
    deps.legalPolicy = [](const std::optional<QString> &key) -> std::optional<std::pair<QString, QString>> {
        LegalPolicy policy = LegalContentData::getPolicy(key);
        return std::make_pair(std::move(policy.title), std::move(policy.content));
    };
    // The reports screen and the assistant ask the advisor over the signed-in account's books.
    PredictiveAdvisor::setInstance(std::make_shared<PrakoriaPredictiveService>());
    return deps;
}

namespace {

// The party books the holders of one root view share, kept beside them.
class PartiesBooks final : public QObject
{
public:
    PartiesBooks(std::shared_ptr<PartiesRepository> books, QObject *parent)
        : QObject(parent)
        , repository(std::move(books))
    {
        setObjectName(QStringLiteral("partiesBooks"));
    }
    std::shared_ptr<PartiesRepository> repository;
};

std::shared_ptr<PartiesRepository> partiesBooks(TarvelloApp &app)
{
    auto *books = dynamic_cast<PartiesBooks *>(
        app.findChild<QObject *>(QStringLiteral("partiesBooks"), Qt::FindDirectChildrenOnly));
    return books ? books->repository : nullptr;
}

QList<SearchContact> searchContacts(const QList<Contact> &contacts)
{
    QList<SearchContact> rows;
    rows.reserve(contacts.size());
    for (const Contact &contact : contacts)
        rows.append(SearchContact { contact.id, contact.name, contact.phone, contact.email, contact.company,
            contact.type == ContactType::vendor, QVariant::fromValue(contact) });
    return rows;
}

QList<SearchExpense> searchExpenses(const QList<Expense> &expenses)
{
    QList<SearchExpense> rows;
    rows.reserve(expenses.size());
    for (const Expense &expense : expenses)
        rows.append(SearchExpense { expense.description, expense.amount, expense.date.toString(Qt::ISODateWithMs) });
    return rows;
}

} // namespace

ContactBloc *createContactStore(TarvelloApp &app, std::shared_ptr<PartiesRepository> repository)
{
    new PartiesBooks(repository, &app);
    auto *contacts = new ContactBloc(std::move(repository), &app);
    contacts->setObjectName(QStringLiteral("contactBloc"));
    QObject::connect(contacts, &ContactBloc::stateChanged, &app, [&app](const ContactState &state) {
        if (const auto *loaded = std::get_if<ContactsLoaded>(&state))
            app.setSearchContacts(searchContacts(loaded->contacts));
    });
    app.setContactLookup([contacts = QPointer<ContactBloc>(contacts)](const QString &id) -> std::optional<QVariant> {
        if (!contacts)
            return std::nullopt;
        if (std::optional<Contact> found = contacts->findLoaded(id))
            return QVariant::fromValue(*found);
        return std::nullopt;
    });
    contacts->add(LoadContacts {});
    app.onAccountChanged([&app, contacts = QPointer<ContactBloc>(contacts)] {
        if (contacts)
            contacts->add(LoadContacts {});
        // Holders not made yet load the new account's books when first asked for.
        if (auto *expenses = app.findChild<ExpenseBloc *>(QString(), Qt::FindDirectChildrenOnly))
            expenses->add(LoadExpenses {});
        if (auto *finance = app.findChild<FinanceBloc *>(QString(), Qt::FindDirectChildrenOnly))
            finance->add(LoadFinanceData {});
    });
    // Universal search lists expenses: opening it is the expense holder's first use.
    app.setBeforeSearch([&app] {
        expenseStore(app);
        searchInvoiceFeed(app);
    });
    return contacts;
}

ExpenseBloc *expenseStore(TarvelloApp &app)
{
    if (auto *existing = app.findChild<ExpenseBloc *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    std::shared_ptr<PartiesRepository> books = partiesBooks(app);
    if (!books)
        return nullptr;
    auto *expenses = new ExpenseBloc(std::move(books), &app);
    expenses->setObjectName(QStringLiteral("expenseBloc"));
    expenses->followChanges(DatabaseHelper::mutationNotifier());
    QObject::connect(expenses, &ExpenseBloc::stateChanged, &app, [&app](const ExpenseState &state) {
        if (const auto *loaded = std::get_if<ExpensesLoaded>(&state))
            app.setSearchExpenses(searchExpenses(loaded->expenses));
    });
    expenses->add(LoadExpenses {});
    return expenses;
}

FinanceBloc *financeStore(TarvelloApp &app)
{
    if (auto *existing = app.findChild<FinanceBloc *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    std::shared_ptr<PartiesRepository> books = partiesBooks(app);
    if (!books)
        return nullptr;
    auto *finance = new FinanceBloc(std::move(books), &app);
    finance->setObjectName(QStringLiteral("financeBloc"));
    finance->followChanges(DatabaseHelper::mutationNotifier());
    finance->add(LoadFinanceData {});
    return finance;
}

SearchInvoiceFeed *searchInvoiceFeed(TarvelloApp &app)
{
    if (auto *existing = app.findChild<SearchInvoiceFeed *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto *feed = new SearchInvoiceFeed(
        [] { return SearchInvoiceFeed::fromSummaries(DatabaseHelper::instance().getInvoiceSummaries()); },
        [&app](QList<SearchInvoice> rows) { app.setSearchInvoices(rows); }, &app);
    feed->setObjectName(QStringLiteral("searchInvoiceFeed"));
    feed->followChanges(DatabaseHelper::mutationNotifier());
    app.onBooksRestored([feed = QPointer<SearchInvoiceFeed>(feed)] {
        if (feed)
            feed->load();
    });
    QObject::connect(&AuthSession::instance(), &AuthSession::changed, feed, [feed] { feed->load(); });
    feed->load();
    return feed;
}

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
                product.currentStock, product.trackStock });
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
    // The holders follow the change signal, so a write made on one screen (a purchase's
    // stock, a sale's dues) reaches every screen that shows it.
    MutationNotifier &changes = DatabaseHelper::mutationNotifier();
    createProductStore(app, databaseProductRepository())->followChanges(changes);
    ContactBloc *contacts = createContactStore(app, databasePartiesRepository());
    contacts->followChanges(changes);
    // The sales holder reads the sales list when a screen first shows it (the invoice
    // desk, a party's ledger): start-up and the counter never wait for a shop's history.
    auto *invoices = new InvoiceBloc(databaseInvoiceRepository(), &app);
    invoices->setObjectName(QStringLiteral("invoiceBloc"));
    invoices->setLoadOnDemand();
    // Of each line it keeps the name and quantity the desk shows and searches; a bill
    // shown, printed or edited is read whole by its id.
    invoices->setLinesInBrief();
    invoices->followChanges(changes);
    app.onBooksRestored([invoices = QPointer<InvoiceBloc>(invoices)] {
        if (invoices)
            invoices->refresh();
    });
    // Another account's books: the sales shown must be that account's.
    QObject::connect(&AuthSession::instance(), &AuthSession::changed, invoices, [invoices] { invoices->refresh(); });

    auto *dashboard = new DashboardBloc(DatabaseHelper::instance(), &app);
    dashboard->setObjectName(QStringLiteral("dashboardBloc"));
    dashboard->followChanges(changes);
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
    // After a restore: parties, expenses, then finance, after the products and invoices.
    // A holder first made here loads on creation and once more for the restore.
    app.onBooksRestored([&app, contacts = QPointer<ContactBloc>(contacts)] {
        if (contacts)
            contacts->add(LoadContacts {});
        if (ExpenseBloc *expenses = expenseStore(app))
            expenses->add(LoadExpenses {});
        if (FinanceBloc *finance = financeStore(app))
            finance->add(LoadFinanceData {});
    });
    // The Drive side of the backup card, over this installation's Drive connection; it
    // starts again for each account signed in.
    DriveBackupBloc *drive = createDriveBackupStore(app, productionDriveBackupBackend());
    QObject::connect(&AuthSession::instance(), &AuthSession::changed, drive,
        [drive, account = AuthSession::instance().currentUserId()]() mutable {
            const QString now = AuthSession::instance().currentUserId();
            if (now == account)
                return;
            account = now;
            drive->add(DriveBackupInitEvent {});
        });
    // A computer without a browser: the Google sign-in's address is shown to open elsewhere.
    DesktopDriveAuthPlatform::setConsentAddressHandler([root = QPointer<TarvelloApp>(&app)](const QUrl &address) {
        QWidget *over = QApplication::activeWindow();
        if (!over)
            over = root;
        if (over)
            ConsentAddressDialog::show(over, address);
    });
}

void installDataChangeHook()
{
    // The coordinator is made on first use; after a restore it reloads the shared state.
    SyncCoordinatorService::setDependencyFactory([] {
        SyncCoordinatorDeps deps = productionSyncDeps();
        deps.dataReloaded = [] {
            if (const auto &reload = dataReloadedCallback())
                reload();
        };
        return deps;
    });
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
