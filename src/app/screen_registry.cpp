// Every routed screen wired to the router, the sign-in state and the services it uses.
#include "app/screen_registry.h"

#include "app/drive_backup_store.h"
#include "app/item_dialog_opener.h"
#include "app/migration_work_pool.h"
#include "app/production_services.h"
#include "core/config/click_to_chat.h"
#include "core/config/config_values.h"

#include "app/counter_compliance_wiring.h"
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/app_lock/app_lock_screen.h"
#include "core/presentation/item_editor/wholesale_tax_selection_dialog.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/splash/splash_screen.h"
#include "core/presentation/tarvello_app.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/ai/ai_service.h"
#include "core/services/auth_session.h"
#include "core/services/document/file_picker_helper_stub.h"
#include "core/services/document/image_ocr_helper_stub.h"
#include "core/services/router_service.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/team_service.h"
#include "features/assistant/presentation/assistant_sheet.h"
#include "features/assistant/presentation/execution_ai_panel.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/presentation/login/login_screen.h"
#include "features/auth/presentation/onboarding/onboarding_wizard_screen.h"
#include "features/backup/domain/drive_backup_bloc.h"
#include "features/backup/presentation/cloud_backup_card.h"
#include "features/billing/presentation/bloc/counter_books.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/billing/presentation/bloc/quotation_conversion.h"
#include "features/billing/presentation/bloc/search_batch_cache.h"
#include "features/billing/presentation/counter_printing.h"
#include "features/billing/presentation/pages/add_invoice_screen.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/pages/dashboard_screen.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/dialogs/barcode_dialogs.h"
#include "features/inventory/presentation/dialogs/product_batch_hub_dialog.h"
#include "features/inventory/presentation/dialogs/quick_restock_dialog.h"
#include "features/inventory/presentation/pages/add_product_screen.h"
#include "features/inventory/presentation/pages/expiry_management_screen.h"
#include "features/inventory/presentation/pages/product_list_screen.h"
#include "features/inventory/presentation/pages/supplier_return_lookup_screen.h"
#include "features/invoices/data/invoice_desk_book.h"
#include "features/invoices/presentation/pages/invoice_list_screen.h"
#include "features/parties/data/party_invoice_book.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/bloc/expense_bloc.h"
#include "features/parties/presentation/bloc/finance_bloc.h"
#include "features/parties/presentation/pages/add_contact_screen.h"
#include "features/parties/presentation/pages/add_expense_screen.h"
#include "features/parties/presentation/pages/add_purchase_screen.h"
#include "features/parties/presentation/pages/contact_detail_screen.h"
#include "features/parties/presentation/pages/contact_list_screen.h"
#include "features/parties/presentation/pages/purchases_list_screen.h"
#include "features/profile/presentation/pages/edit_profile_screen.h"
#include "features/profile/presentation/pages/keyboard_shortcuts_screen.h"
#include "features/profile/presentation/pages/profile_screen.h"
#include "features/reports/presentation/export_docx_dialog.h"
#include "features/reports/presentation/reports_screen.h"
#include "features/smart_review/data/database_smart_review_backend.h"
#include "features/smart_review/presentation/desktop_photo_picker.h"
#include "features/smart_review/presentation/smart_add_screen.h"
#include "features/smart_review/presentation/smart_review_screen.h"
#include "features/teams/presentation/team_management_screen.h"
#include "more/data/migration_staging_store.h"
#include "more/presentation/pages/gemini_key_screen.h"
#include "more/presentation/pages/help_center_screen.h"
#include "more/presentation/pages/legal_content_screen.h"
#include "more/presentation/pages/migration/migration_review_workspace_screen.h"
#include "more/presentation/pages/migration_source_selection_screen.h"
#include "more/presentation/pages/more_screen.h"
#include "more/presentation/pages/security_settings_screen.h"

#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtWidgets/QApplication>

namespace tarvello {
namespace {

// Navigates on the next turn of the event loop. The location is copied into the timer's lambda,
// and the router is looked up when the timer fires, so a request made just before the router goes
// away does nothing. Screens receive this function itself as their go callback.
void go(const QString &location)
{
    // Deferred: the screen that asks is replaced by the navigation.
    QTimer::singleShot(0, [location] {
        if (RouterService *router = RouterService::router())
            router->go(location);
    });
}

// Answers at once, while popLater() acts a turn of the event loop later. Screens that may stand
// alone get both, so that they can ask here first and take go() instead of a pop. Without a router
// the answer is false.
bool routerCanPop()
{
    RouterService *router = RouterService::router();
    return router && router->canPop();
}

// Does not ask canPop() itself: a caller that may be the only page has to check routerCanPop()
// before calling this.
void popLater()
{
    // Deferred, as go(): the screen that asks is the one taken off.
    QTimer::singleShot(0, [] {
        if (RouterService *router = RouterService::router())
            router->pop();
    });
}

// A short note over the current window.
void showMessage(QWidget *over, const QString &text, int ms)
{
    // The pointer is null when the QPointer behind it was cleared by the screen's destruction, for
    // instance when an answer arrives late. The note is then dropped rather than shown over some
    // other window.
    if (!over)
        return;
    FloatingMessageContent message;
    message.text = text;
    message.colour = message_colours::neutral;
    // Zero or a negative time means the usual one: 0 gives kDefaultMs, 1500 stays 1500.
    message.durationMs = ms > 0 ? ms : FloatingMessageContent::kDefaultMs;
    FloatingMessage::show(over, message);
}

// Keeps an absent argument apart from an empty one: nullopt only when the key is not there, an
// empty string when it is there without text. A value_or() at the caller therefore replaces an
// absent argument, not an empty one. A value that has no text form also comes back as an empty
// string.
std::optional<QString> arg(const ScreenRequest &request, const char *key)
{
    if (!request.args.contains(QLatin1String(key)))
        return std::nullopt;
    return request.args.value(QLatin1String(key)).toString();
}

// The plain form for screens that pass neither an extra value nor a closing callback;
// pushWithClose() carries those. Deferred in the same way as go(), so the click handler of the
// asking screen has returned before the new page is built.
void push(const QString &location)
{
    QTimer::singleShot(0, [location] {
        if (RouterService *router = RouterService::router())
            router->push(location);
    });
}

// A green note, or a red one for an error, over the current window.
void showOutcome(QWidget *over, const QString &text, bool isError)
{
    // Callers may hand over a cleared QPointer or an activeWindow() that found nothing, so null is
    // an expected input here and the note is skipped.
    if (!over)
        return;
    FloatingMessageContent message;
    // Error texts can carry the prefix "Exception: ", which is 11 characters long. It is cut once
    // and only at the start, so "Exception: Name is empty" is shown as "Name is empty", while the
    // same words further on in a text stay.
    QString shown = text;
    if (shown.startsWith(QLatin1String("Exception: ")))
        shown.remove(0, 11);
    message.text = shown;
    message.colour = isError ? message_colours::error : message_colours::success;
    FloatingMessage::show(over, message);
}

// A note over the window of `page`, or the active window once the page has gone.
void showOver(const std::shared_ptr<QPointer<QWidget>> &page, const QString &text, bool isError)
{
    // The shared cell outlives the page, because the callback that holds it does, and its QPointer
    // turns null when the page is destroyed. A note sent after the page was popped, such as the
    // outcome of a save, is therefore still shown, over whichever window is active. The cell is
    // also null while the screen's constructor runs, with the same result.
    QWidget *over = *page ? (*page)->window() : QApplication::activeWindow();
    showOutcome(over, text, isError);
}

// A blue note with the info mark, or a red one for an error, over the window of `page`
// (the active window once the page has gone).
void showInfoOver(const std::shared_ptr<QPointer<QWidget>> &page, const QString &text, bool isError)
{
    // Picks the window as showOver() does, but builds its own note because the colour and icon
    // differ. The text is shown as given: the prefix that showOutcome() cuts stays here.
    QWidget *over = *page ? (*page)->window() : QApplication::activeWindow();
    if (!over)
        return;
    FloatingMessageContent message;
    message.text = text;
    message.colour = isError ? message_colours::error : QColor::fromRgba(palette::accent::kBlue);
    message.icon = isError ? QStringLiteral("⚠") : QStringLiteral("ℹ");
    FloatingMessage::show(over, message);
}

// Looked up at each call instead of being kept, so a callback that calls this when it runs gets
// the store of the router standing at that moment. Null when there is no router, so callers that
// use the result themselves check it first.
ProductBloc *products()
{
    RouterService *router = RouterService::router();
    return router ? router->products() : nullptr;
}

// Null without a router, as products(); callers that read the state have to give their own
// fallback, such as an empty currency symbol or a default SettingsState.
SettingsBloc *settings()
{
    RouterService *router = RouterService::router();
    return router ? router->settings() : nullptr;
}

// Registers factories, not screens: each lambda runs when its route is opened, and only then are
// products() and settings() looked up. The lambdas capture nothing for that reason. A pointer
// taken here at registration would be fixed before the holders need exist.
void registerInventoryScreens()
{
    RouterService::registerScreen(QStringLiteral("ProductListScreen"), [](const ScreenRequest &, const RouteMatch &) {
        ProductListScreen::Deps deps;
        deps.products = products();
        deps.settings = settings();
        // Location and extra arrive as references that end with the caller, and the timer fires
        // after that, so both are captured by copy.
        deps.push = [](const QString &location, const QVariant &extra) {
            QTimer::singleShot(0, [location, extra] {
                if (RouterService *router = RouterService::router())
                    router->push(location, extra);
            });
        };
        deps.openAddItemDialog = [](QWidget *context) {
            if (RouterService *router = RouterService::router())
                router->openAddItemDialog(context);
        };
        // Calls products() again when the dialog is opened, instead of capturing the pointer put
        // in deps above, so the dialog works on the store that is current at the click.
        deps.openRestock
            = [](QWidget *context, const Product &product) { QuickRestockDialog::show(context, product, products()); };
        deps.openBatchHub = [](QWidget *context, const Product &product) {
            ProductBatchHubDialog::Options options;
            options.products = products();
            // The symbol is replaced only when there is a settings holder; otherwise the default
            // of Options stands. Options is filled completely before it is moved into show()
            // below.
            if (SettingsBloc *holder = settings())
                options.currencySymbol = holder->state().currencySymbol();
            // "Edit Master Item Info" edits the item in the item dialog.
            options.editProduct
                = [](QWidget *over, const Product &item) { openItemDialog(over, AddItemMode::manual, item); };
            ProductBatchHubDialog::show(context, product, std::move(options));
        };
        // The callbacks must be ready before the screen exists, since deps is moved into its
        // constructor, yet they need the screen. The shared cell solves this: the lambda copies
        // the shared pointer, and the cell is filled right after construction. Capturing the raw
        // screen pointer would leave a dangling pointer once the page is destroyed. The other
        // factories use the same pattern.
        auto self = std::make_shared<QPointer<QWidget>>();
        deps.showMessage = [self](const QString &text, bool isError) { showOutcome(*self, text, isError); };
        auto *screen = new ProductListScreen(std::move(deps));
        *self = screen;
        return screen;
    });
    RouterService::registerScreen(
        QStringLiteral("AddProductScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            AddProductScreen::Deps deps;
            deps.products = products();
            deps.settings = settings();
            deps.canPop = routerCanPop;
            deps.pop = popLater;
            deps.go = go;
            // Unlike the product list, this page can take itself off with popLater() while a
            // message is still on its way, so its notes go through showOver(), which falls back to
            // the active window.
            auto self = std::make_shared<QPointer<QWidget>>();
            deps.showMessage = [self](const QString &text, bool isError) { showOver(self, text, isError); };
            // An absent argument gives an invalid QVariant, which reads as false here and as an
            // empty product id below. A location without arguments therefore opens the form
            // outside edit mode.
            const bool editMode = request.args.value(QStringLiteral("editMode")).toBool();
            auto *screen = new AddProductScreen(
                std::move(deps), request.args.value(QStringLiteral("productId")).toString(), editMode);
            *self = screen;
            return screen;
        });
    RouterService::registerScreen(
        QStringLiteral("ExpiryManagementScreen"), [](const ScreenRequest &, const RouteMatch &) {
            ExpiryManagementScreen::Deps deps;
            deps.products = products();
            deps.push = push;
            return new ExpiryManagementScreen(std::move(deps));
        });
    RouterService::registerScreen(
        QStringLiteral("SupplierReturnLookupScreen"), [](const ScreenRequest &, const RouteMatch &) {
            SupplierReturnLookupScreen::Deps deps;
            deps.products = products();
            deps.push = push;
            return new SupplierReturnLookupScreen(std::move(deps));
        });
}

// Asks the root view's settings holder to load again (after onboarding saved the profile).
void reloadSettings()
{
    // Goes by way of the widget tree and not the router. It stops at the first root view found
    // below a top-level window, so the load is asked for once; when none is found nothing happens.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *app = top->findChild<TarvelloApp *>()) {
            app->settingsBloc().add(LoadSettings {});
            return;
        }
    }
}

// A shared holder of the running root view (a child of the router's parent), or null.
template<typename Holder> Holder *sharedHolder()
{
    // Finds a holder by its type alone among the direct children of the root view, which is where
    // createSharedHolders() puts them. Looking only at direct children keeps an object of the same
    // type deeper in some screen from being taken for the shared one. It never creates a holder:
    // for expenses and finance, which are made on first use, expenseStore() and financeStore() are
    // the way to get one.
    RouterService *router = RouterService::router();
    QObject *root = router ? router->parent() : nullptr;
    return root ? root->findChild<Holder *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The root view the screens run under, or null.
TarvelloApp *rootView()
{
    // The cast gives null both when the router has no parent and when its parent is another kind
    // of object, so callers need a single check before they use the root view.
    RouterService *router = RouterService::router();
    return router ? qobject_cast<TarvelloApp *>(router->parent()) : nullptr;
}

// What the backup card and its restore flows reach: the shared holders a restore reloads
// (the expense and finance holders are made when first asked for) and the production
// backup services.
BackupServices backupServices()
{
    // The holders are handed over as functions and not as pointers, so a restore that runs long
    // after the card was built reaches the holders as they are then. Only the Drive holder is
    // looked up right here.
    BackupServices services;
    services.holders.products = [] { return products(); };
    services.holders.invoices = [] { return sharedHolder<InvoiceBloc>(); };
    services.holders.contacts = [] { return sharedHolder<ContactBloc>(); };
    // sharedHolder<ExpenseBloc>() would give null until some screen had first asked for expenses.
    // expenseStore() makes the holder instead and starts its first load, and returns null only
    // when the root view holds no party books. Finance below works in the same way.
    services.holders.expenses = []() -> ExpenseBloc * {
        TarvelloApp *app = rootView();
        return app ? expenseStore(*app) : nullptr;
    };
    services.holders.finance = []() -> FinanceBloc * {
        TarvelloApp *app = rootView();
        return app ? financeStore(*app) : nullptr;
    };
    services.holders.settings = [] { return settings(); };
    services.holders.dashboard = [] { return sharedHolder<DashboardBloc>(); };
    // The card is titled with the shop's name as the profile and the top bar hold it.
    services.businessName = [] {
        // The profile name is trimmed before the test, so a name of blanks counts as none and the
        // cached name is used. With "  " in the profile and "Corner Shop" in the session the title
        // is "Corner Shop"; with no settings holder the session's name is used too.
        SettingsBloc *holder = settings();
        const QString fromProfile = holder ? holder->state().businessName.value_or(QString()).trimmed() : QString();
        return fromProfile.isEmpty() ? AuthSession::instance().cachedBusinessName() : fromProfile;
    };
    // The one Drive holder of the root view.
    TarvelloApp *app = rootView();
    // Taken at the time of the call, not through a function. MoreScreen calls backupServices()
    // inside makeStorageContent, so the lookup is made anew for each card that is built.
    services.drive = app ? driveBackupStore(*app) : nullptr;
    return services;
}

bool asksForStorage(const RouteMatch &match)
{
    // One test for both users, the factory of the More page and the receiver of the open page, so
    // that they agree on what the query means. The comparison is exact: "Storage" with a capital
    // does not match.
    return match.queryValue(QStringLiteral("sheet")) == QLatin1String("storage");
}

// "/more?sheet=storage" opens Storage & Cloud Backup once the page is on screen (one sheet
// at a time).
void openStorageWhenAsked(MoreScreen *screen, const RouteMatch &match)
{
    if (!asksForStorage(match))
        return;
    // A page fresh from its factory is not on screen yet, so the check for visibility has to wait
    // for the event loop. With the screen as context the timer is dropped if the page is destroyed
    // first. A page that was covered or left in the meantime gets no sheet.
    QTimer::singleShot(0, screen, [screen = QPointer<MoreScreen>(screen)] {
        if (!screen || !screen->isVisible())
            return;
        // The sheet is recognised by its object name. Only a visible one blocks a second: a closed
        // sheet that still exists as a hidden child does not keep a new one from opening.
        QWidget *open = screen->findChild<QWidget *>(QStringLiteral("storageSheet"));
        if (open && open->isVisible())
            return;
        screen->showStorageSheet();
    });
}

// Carries an extra value and a callback to the router, which gets both when the timer fires. If
// the router has gone by then, onClosed is never called, so nothing that must happen in any case
// may depend on it. An empty function is allowed and is what several callers pass.
void pushWithClose(const QString &location, const QVariant &extra, std::function<void()> onClosed)
{
    QTimer::singleShot(0, [location, extra, onClosed = std::move(onClosed)] {
        if (RouterService *router = RouterService::router())
            router->push(location, extra, onClosed);
    });
}

void registerPartyScreens()
{
    RouterService::registerScreen(
        QStringLiteral("ContactListScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            ContactListScreen::Deps deps;
            // The holder pointer is fixed when the page is built, unlike the callbacks in the
            // ledger below, which look it up at each use. This works because the holder is a child
            // of the root view, above the pages.
            deps.contacts = sharedHolder<ContactBloc>();
            deps.settings = settings();
            deps.books = databasePartiesRepository();
            deps.go = go;
            deps.push = [](const QString &location, const QVariant &extra) { pushWithClose(location, extra, {}); };
            auto page = std::make_shared<QPointer<QWidget>>();
            deps.showSuccess = [page](const QString &text) { showOver(page, text, false); };
            // Without the argument toInt() gives 0, so a plain link opens the tab numbered 0; text
            // that is not a number ends there too.
            auto *screen
                = new ContactListScreen(std::move(deps), request.args.value(QStringLiteral("initialTab")).toInt());
            *page = screen;
            return screen;
        });
    // "/customers" or another "tab" while the directory is open moves its tab.
    RouterService::registerRequestReceiver(
        QStringLiteral("ContactListScreen"), [](QWidget *page, const ScreenRequest &request, const RouteMatch &) {
            // Reads the argument just as the factory above does, so a link leads to the same tab
            // whether or not the page was open. The result says whether the page took the request:
            // false only when the page is of another class.
            auto *screen = qobject_cast<ContactListScreen *>(page);
            if (screen)
                screen->setInitialTab(request.args.value(QStringLiteral("initialTab")).toInt());
            return screen != nullptr;
        });
    RouterService::registerScreen(
        QStringLiteral("AddContactScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            AddContactScreen::Deps deps;
            deps.contacts = sharedHolder<ContactBloc>();
            deps.settings = settings();
            deps.canPop = routerCanPop;
            deps.pop = popLater;
            deps.go = go;
            auto page = std::make_shared<QPointer<QWidget>>();
            deps.showMessage = [page](const QString &text, bool isError) { showOver(page, text, isError); };
            std::optional<Contact> contact;
            const QVariant extra = request.args.value(QStringLiteral("contact"));
            // The type must match exactly. canConvert() alone would also accept a value that can
            // merely be turned into a Contact, and the form would then start from a converted
            // record. With anything else, or nothing, the contact stays unset.
            if (extra.canConvert<Contact>() && extra.metaType() == QMetaType::fromType<Contact>())
                contact = extra.value<Contact>();
            // Only the two lower-case words set a type. Any other text, or none, leaves it unset,
            // so the screen is told that no choice was made instead of being given a guessed one.
            std::optional<ContactType> type;
            const QString typeText = request.args.value(QStringLiteral("type")).toString();
            if (typeText == QLatin1String("vendor"))
                type = ContactType::vendor;
            else if (typeText == QLatin1String("customer"))
                type = ContactType::customer;
            auto *screen = new AddContactScreen(std::move(deps), contact, type);
            *page = screen;
            return screen;
        });
    RouterService::registerScreen(
        QStringLiteral("ContactDetailScreen"), [](const ScreenRequest &request, const RouteMatch &) -> QWidget * {
            const QVariant extra = request.args.value(QStringLiteral("contact"));
            // A ledger has no meaning without its party, so a location opened without the extra
            // Contact is refused here. The throw comes before any dependency or widget is made,
            // which leaves nothing to undo. The purchase form below treats its supplier as
            // optional instead.
            if (extra.metaType() != QMetaType::fromType<Contact>())
                throw RouteArgumentError("The party ledger needs a Contact");
            ContactDetailScreen::Deps deps;
            deps.changes = &DatabaseHelper::mutationNotifier();
            // The ledger reads only the party's own invoices; a refresh reloads the shared
            // sales list only where some screen has asked for it.
            deps.readInvoices = [](const Contact &party, const QSet<QString> &partyIds) {
                return readPartyInvoices(party, partyIds);
            };
            deps.books = databasePartiesRepository();
            // These reload functions look up their holder each time they are called, and a holder
            // that is not there is passed over. A refresh of the ledger thus reloads whatever is
            // present without failing on the rest.
            deps.loadInvoices = [] {
                if (auto *holder = sharedHolder<InvoiceBloc>())
                    holder->refresh();
            };
            deps.loadContacts = [] {
                if (auto *holder = sharedHolder<ContactBloc>())
                    holder->add(LoadContacts {});
            };
            deps.loadFinance = [] {
                RouterService *router = RouterService::router();
                auto *app = router ? qobject_cast<TarvelloApp *>(router->parent()) : nullptr;
                // Asking can be the first use of the finance holder. financeStore() then queues a
                // load of its own and the line below asks for another, so that first time two
                // loads are requested; later calls request one.
                if (FinanceBloc *finance = app ? financeStore(*app) : nullptr)
                    finance->add(LoadFinanceData {});
            };
            deps.loadProducts = [] {
                if (ProductBloc *holder = products())
                    holder->add(LoadProducts {});
            };
            deps.loadDashboard = [] {
                if (auto *holder = sharedHolder<DashboardBloc>())
                    holder->add(LoadDashboardData {});
            };
            // Handed over whole, since the ledger passes an extra value as well as a callback for
            // the moment the opened page closes.
            deps.push = pushWithClose;
            deps.canPop = routerCanPop;
            deps.pop = popLater;
            deps.go = go;
            auto page = std::make_shared<QPointer<QWidget>>();
            deps.showMessage = [page](const QString &text, bool isError) { showOver(page, text, isError); };
            deps.clickToChatBase = [] { return config::clickToChatAddress(); };
            auto *screen = new ContactDetailScreen(std::move(deps), extra.value<Contact>());
            *page = screen;
            return screen;
        });
    RouterService::registerScreen(QStringLiteral("PurchasesListScreen"), [](const ScreenRequest &, const RouteMatch &) {
        PurchasesListScreen::Deps deps;
        deps.books = databasePartiesRepository();
        deps.changes = &DatabaseHelper::mutationNotifier();
        deps.settings = settings();
        // The purchases page opens locations without an extra value, so its two-argument call is
        // fitted to pushWithClose() with an empty QVariant in between.
        deps.push = [](const QString &location, std::function<void()> onClosed) {
            pushWithClose(location, {}, std::move(onClosed));
        };
        auto page = std::make_shared<QPointer<QWidget>>();
        deps.showMessage = [page](const QString &text, bool isError) { showOver(page, text, isError); };
        auto *screen = new PurchasesListScreen(std::move(deps));
        *page = screen;
        return screen;
    });
    RouterService::registerScreen(
        QStringLiteral("AddPurchaseScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            AddPurchaseScreen::Deps deps;
            deps.books = databasePartiesRepository();
            deps.products = products();
            deps.contacts = sharedHolder<ContactBloc>();
            deps.settings = settings();
            deps.canPop = routerCanPop;
            deps.pop = popLater;
            deps.go = go;
            auto page = std::make_shared<QPointer<QWidget>>();
            deps.showMessage = [page](const QString &text, bool isError) { showOver(page, text, isError); };
            std::optional<Contact> supplier;
            const QVariant extra = request.args.value(QStringLiteral("supplier"));
            // Exact type test, as for the contact form. Opened without a supplier, the purchase
            // starts with none chosen.
            if (extra.metaType() == QMetaType::fromType<Contact>())
                supplier = extra.value<Contact>();
            auto *screen = new AddPurchaseScreen(std::move(deps), supplier);
            *page = screen;
            return screen;
        });
    RouterService::registerScreen(QStringLiteral("AddExpenseScreen"), [](const ScreenRequest &, const RouteMatch &) {
        AddExpenseScreen::Deps deps;
        RouterService *router = RouterService::router();
        auto *app = router ? qobject_cast<TarvelloApp *>(router->parent()) : nullptr;
        // Opening this form can be what first creates the expense holder. The pointer stays null
        // without a root view or when that view has no party books.
        deps.expenses = app ? expenseStore(*app) : nullptr;
        deps.settings = settings();
        deps.canPop = routerCanPop;
        deps.pop = popLater;
        deps.go = go;
        return new AddExpenseScreen(std::move(deps));
    });
}

// Builds the review for both ways in: the registered route, and the Data Migration page, which
// pushes the finished widget itself. The widget is returned without a parent and the caller passes
// it on to the router. The run id is handed on unchecked, so an empty one reaches the screen as it
// is.
QWidget *buildMigrationReview(const QString &runId)
{
    MigrationReviewWorkspaceScreen::Deps deps;
    deps.source = MigrationReviewSource::of(MigrationStagingStore::instance());
    // The same pool as the source selection page uses, so staging reads here share its three
    // threads with scans and extractions, and leave the global pool to the database calls. The
    // address stays valid after the page closes because the pool lives until the program ends.
    deps.pool = &migrationWorkPool();
    deps.settings = settings();
    deps.back = popLater;
    return new MigrationReviewWorkspaceScreen(std::move(deps), runId);
}

void registerCounterScreen()
{
    // "/finance/add" and "/finance/invoices/edit": a new sale or the edit of a stored one.
    RouterService::registerScreen(
        QStringLiteral("AddInvoiceScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            AddInvoiceScreen::Args args;
            // One argument carries two kinds of value, told apart by exact type. A plain Invoice
            // is taken as it is; a QuotationConversion brings its invoice and also the id of the
            // quotation it came from. With neither, both fields keep their defaults.
            const QVariant invoice = request.args.value(QStringLiteral("invoice"));
            if (invoice.metaType() == QMetaType::fromType<Invoice>()) {
                args.invoice = invoice.value<Invoice>();
            } else if (invoice.metaType() == QMetaType::fromType<QuotationConversion>()) {
                const QuotationConversion conversion = invoice.value<QuotationConversion>();
                args.invoice = conversion.invoice;
                args.quotationId = conversion.quotationId;
            }
            const QVariant contact = request.args.value(QStringLiteral("contact"));
            if (contact.metaType() == QMetaType::fromType<Contact>())
                args.contact = contact.value<Contact>();
            // These reads need no presence check: an absent argument becomes an empty string, or
            // false for the edit flag. Absent and empty are the same to this screen, unlike where
            // arg() is used.
            args.customerName = request.args.value(QStringLiteral("customerName")).toString();
            args.barcode = request.args.value(QStringLiteral("barcode")).toString();
            args.isEditMode = request.args.value(QStringLiteral("editMode")).toBool();
            args.invoiceId = request.args.value(QStringLiteral("invoiceId")).toString();

            AddInvoiceScreen::Deps deps;
            deps.invoices = sharedHolder<InvoiceBloc>();
            deps.products = products();
            deps.contacts = sharedHolder<ContactBloc>();
            deps.settings = settings();
            deps.capture = productionPrescriptionCapture();
            deps.doctorPicker = productionDoctorPicker();
            deps.createProduct = [](QWidget *over) { openItemDialog(over); };
            deps.batches = databaseSearchBatchReader();
            deps.isStored = counter_books::isInvoiceStored;
            deps.storedNumber = counter_books::storedInvoiceNumber;
            deps.previewNumber = counter_books::previewInvoiceNumber;
            deps.loadDoctors = counter_books::loadDoctors;
            deps.insertDoctor = counter_books::insertDoctor;
            // Given the application object and not the page: the page does not exist yet at this
            // point, and qApp outlives it.
            deps.quickAddStore = databaseQuickAddStore(qApp);
            deps.reloadDashboard = [] {
                if (auto *holder = sharedHolder<DashboardBloc>())
                    holder->add(LoadDashboardData {});
            };
            deps.canPop = routerCanPop;
            deps.pop = popLater;
            deps.go = go;
            // Read at the moment of use, so a change of account while the page is open is seen by
            // the next call; a value captured here would keep the earlier user.
            deps.userId = [] { return AuthSession::instance().currentUserId(); };
            // Each call gives a new random id as 36 characters, in hyphenated groups of 8, 4, 4, 4
            // and 12, without the braces that toString() adds by default.
            deps.newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
            deps.clock = &platform::clock();
            auto page = std::make_shared<QPointer<QWidget>>();
            deps.print = [page](const AddInvoiceScreen::PrintJob &job) {
                SettingsBloc *holder = settings();
                ProductBloc *catalogue = products();
                const ProductsLoaded *loaded = catalogue ? catalogue->loaded() : nullptr;
                // The page is the context while it lives, the application afterwards, so a print
                // job asked for as the page closes still has a living object. The cast is needed
                // because the two branches have different pointer types and the conditional
                // operator finds no common one by itself.
                QObject *context = *page ? static_cast<QObject *>(page->data()) : qApp;
                // Works without settings or catalogue: an empty SettingsState and a null product
                // list stand in for them. The product list is a pointer into the store's current
                // state, not a copy, so it must not be kept beyond the life of that state.
                return printCounterSale(
                    context, job, holder ? holder->state() : SettingsState {}, loaded ? &loaded->products : nullptr);
            };
            auto *screen = new AddInvoiceScreen(std::move(deps), std::move(args));
            *page = screen;
            return screen;
        });
}

// "/items/smart-add": a Word bill or a photo read into lines, then their review.
void registerSmartAdd()
{
    RouterService::registerScreen(
        QStringLiteral("SmartAddScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            SmartAddScreen::Deps deps;
            deps.pickDocx = pickDocxFile;
            deps.pickPhoto = pickDesktopPhoto;
            deps.recognizeText = recognizeImageText;
            deps.extractPackageFromImage = [](const QByteArray &bytes, const QString &mimeType) {
                return AIService::instance().extractPackageFromImage(bytes, mimeType);
            };
            deps.askTaxMode = [](QWidget *context) { return WholesaleTaxSelectionDialog::show(context); };
            // Deferred like the other pushes, with location and extra copied, because the
            // references do not last until the timer fires.
            deps.push = [](const QString &location, const QVariant &extra) {
                QTimer::singleShot(0, [location, extra] {
                    if (RouterService *router = RouterService::router())
                        router->push(location, extra);
                });
            };
            deps.showError = [](QWidget *context, const QString &text) {
                // The widget comes with each call here, so no shared cell is needed. A null one
                // leads to the active window, and with no active window the note is dropped.
                QWidget *over = context ? context->window() : QApplication::activeWindow();
                if (!over)
                    return;
                FloatingMessageContent content;
                content.text = text;
                content.colour = message_colours::error;
                FloatingMessage::show(over, content);
            };
            // The raw arguments are handed to fromArgs(), so the keys this screen understands are
            // defined there and not in the registry.
            return SmartAddScreen::fromArgs(std::move(deps), request.args);
        });
}

// "/items/smart-review": the review of extracted bill lines before they enter the stock.
void registerSmartReview()
{
    RouterService::registerScreen(
        QStringLiteral("SmartReviewScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            SmartReviewScreen::Deps deps;
            deps.settings = settings();
            // The product and contact holders are fixed when the page is built, while the currency
            // symbol comes through a function, so a symbol changed in the settings is picked up at
            // the next call. Without a settings holder the symbol is empty.
            deps.backend = databaseSmartReviewBackend(products(), sharedHolder<ContactBloc>(), [] {
                SettingsBloc *holder = settings();
                return holder ? holder->state().currencySymbol() : QString();
            });
            deps.close = popLater;
            deps.canPop = routerCanPop;
            deps.pop = popLater;
            deps.go = go;
            deps.printLabels = [](QWidget *context, const QString &jobTitle, const QList<BarcodeLabelData> &labels) {
                BarcodePrintOptionsDialog::show(context, jobTitle, labels);
            };
            deps.showMessage = [](QWidget *context, const SmartReviewMessage &message) {
                QWidget *over = context ? context->window() : QApplication::activeWindow();
                if (!over)
                    return;
                FloatingMessageContent content;
                content.text = message.text;
                content.durationMs = message.durationMs;
                // There is no default case: a tone added to the enum keeps the colour that the
                // content starts with until it gets a case here.
                switch (message.tone) {
                case SmartReviewMessage::Tone::green:
                    content.colour = message_colours::success;
                    break;
                case SmartReviewMessage::Tone::blue:
                    content.colour = QColor::fromRgba(palette::accent::kBlue);
                    break;
                case SmartReviewMessage::Tone::red:
                    content.colour = message_colours::error;
                    break;
                }
                FloatingMessage::show(over, content);
            };
            deps.now = [] { return platform::clock().now(); };
            return new SmartReviewScreen(std::move(deps), SmartReviewInput::fromArgs(request.args));
        });
}

// "/finance/invoices": the invoice desk over the shared sales and party holders.
void registerInvoiceDesk()
{
    RouterService::registerScreen(QStringLiteral("InvoiceListScreen"), [](const ScreenRequest &, const RouteMatch &) {
        InvoiceListScreen::Deps deps;
        // The quotation part and the invoice tab are each given the change notifier; setting only
        // one of them would leave the other without news of writes made elsewhere.
        deps.quotations.changes = &DatabaseHelper::mutationNotifier();
        deps.tab.invoices = sharedHolder<InvoiceBloc>();
        deps.tab.contacts = sharedHolder<ContactBloc>();
        // The desk's list is read in brief from the books, not from the holder's whole list.
        deps.tab.readList = [] { return readDeskList(); };
        deps.tab.readPage = [](const QString &filter, bool newestFirst, int offset, int count) {
            return readDeskPage(filter, newestFirst, offset, count);
        };
        deps.tab.readSearch = [](const invoice_desk::DeskSearchQuery &query) { return readDeskSearch(query); };
        deps.tab.changes = &DatabaseHelper::mutationNotifier();
        deps.tab.settings = settings();
        deps.tab.clock = &platform::clock();
        deps.tab.push = [](const QString &location, const QVariant &extra) { pushWithClose(location, extra, {}); };
        // The documents index the loaded catalogue by id; nothing while it is not loaded.
        deps.desk.products = [] {
            // The index is built anew at each call from the catalogue as it then stands, so it
            // follows price and name changes. Every call walks the whole list of products, which
            // matters for a caller that would ask once per row.
            ProductsById byId;
            const ProductBloc *catalogue = products();
            if (const ProductsLoaded *loaded = catalogue ? catalogue->loaded() : nullptr)
                for (const Product &product : loaded->products)
                    byId.insert(product.id, product);
            return byId;
        };
        auto page = std::make_shared<QPointer<QWidget>>();
        // The time is used as given: a zero is not replaced by the default here, as it is in
        // showMessage(). The window is chosen as in showOver(), so an error that arrives after the
        // desk was closed is still seen.
        deps.tab.showError = [page](const QString &text, int ms) {
            QWidget *over = *page ? (*page)->window() : QApplication::activeWindow();
            if (!over)
                return;
            FloatingMessageContent message;
            message.text = text;
            message.colour = message_colours::error;
            message.durationMs = ms;
            FloatingMessage::show(over, message);
        };
        deps.go = go;
        auto *screen = new InvoiceListScreen(std::move(deps));
        *page = screen;
        return screen;
    });
}

// What the assistant panel saves, opens and shows through, in either of its hosts.
ExecutionAiPanel::Deps assistantServices()
{
    // Called once for each panel that is made, in the sheet as well as on the home screen, so the
    // hosts share no Deps object. The settings pointer is taken now; the product and dashboard
    // holders are looked up when an action runs.
    ExecutionAiPanel::Deps deps;
    deps.settings = settings();
    deps.navigate = [](const QString &location) { pushWithClose(location, {}, {}); };
    deps.openReview = [](std::shared_ptr<const QList<SmartExtractedItem>> items,
                          std::shared_ptr<const DocxInvoiceMetadata> metadata) {
        // The shared pointers are unpacked into copies, so the review does not depend on the panel
        // keeping its answer. A null item list becomes an empty one under "items", whereas null
        // metadata leaves its key out, which lets a reader tell absent metadata from blank
        // metadata.
        QVariantMap extra;
        extra.insert(QStringLiteral("items"), QVariant::fromValue(items ? *items : QList<SmartExtractedItem>()));
        if (metadata)
            extra.insert(QStringLiteral("metadata"), QVariant::fromValue(*metadata));
        pushWithClose(kSmartReviewLocation, extra, {});
    };
    // The answer callback has to be used on both paths, or the panel would wait for a result that
    // never comes. With a store it travels inside the event; without one it is called here at once
    // with an error text. It is moved only in the first branch, so it is still whole in the
    // second. saveProduct below keeps the same rule.
    deps.saveProducts = [](QList<Product> batch, QList<double> stocks, ExecutionAiPanel::SaveDone done) {
        if (ProductBloc *holder = products())
            holder->add(AddProductsBatch { std::move(batch), std::move(stocks), std::move(done) });
        else
            done(QStringLiteral("The product list is not open."));
    };
    deps.saveProduct = [](Product product, double stock, ExecutionAiPanel::SaveDone done) {
        if (ProductBloc *holder = products())
            holder->add(AddProduct { std::move(product), stock, std::move(done) });
        else
            done(QStringLiteral("The product list is not open."));
    };
    deps.reloadDashboard = [] {
        if (auto *holder = sharedHolder<DashboardBloc>())
            holder->add(LoadDashboardData {});
    };
    deps.showBarcodePreview
        = [](QWidget *context, const QString &code, const QString &symbol, std::optional<double> price,
              const QString &name) { BarcodePreviewDialog::show(context, code, symbol, price, name); };
    return deps;
}

// Kept as a function of its own so that the registration stays one line. It looks up the dashboard
// holder that createSharedHolders() made; that holder already loads on creation, so no load is
// asked for here.
QWidget *buildDashboardScreen()
{
    DashboardScreen::Deps deps;
    deps.bloc = sharedHolder<DashboardBloc>();
    deps.database = &DatabaseHelper::instance();
    deps.settings = RouterService::router() ? RouterService::router()->settings() : nullptr;
    deps.changes = &DatabaseHelper::mutationNotifier();
    deps.cachedUserName = [] { return AuthSession::instance().cachedUserName(); };
    deps.cachedBusinessName = [] { return AuthSession::instance().cachedBusinessName(); };
    deps.logout = [] { AuthSession::instance().logout(); };
    // Pushes within the call, without the timer that pushWithClose() uses, so the new page is
    // requested before the home screen's handler returns. Without a router nothing opens and
    // onClosed is not called.
    deps.push = [](const QString &location, std::function<void()> onClosed) {
        if (RouterService *router = RouterService::router())
            router->push(location, {}, std::move(onClosed));
    };
    deps.openAddItemDialog = [](QWidget *context, std::function<void()> onClosed) {
        if (RouterService *router = RouterService::router())
            router->openAddItemDialog(context, std::move(onClosed));
    };
    // The dialog is given the store as it is at the click, and reports through done with an
    // optional bool, so the home screen can tell an answer from no answer.
    deps.openQuickRestock
        = [](QWidget *context, const Product &product, std::function<void(std::optional<bool>)> done) {
              QuickRestockDialog::show(context, product, products(), std::move(done));
          };
    // The assistant's answers that open a screen leave the sheet open over the home screen.
    deps.makeAssistantPanel
        = [](QWidget *host) -> QWidget * { return new ExecutionAiPanel(assistantServices(), host); };
    return new DashboardScreen(std::move(deps));
}

} // namespace

// Fills the router's static table of factories and receivers and builds no page itself. The quoted
// names are the keys by which routes ask for a screen, so a name changed here has to change in the
// route as well. Holders are looked up inside the factories, which is why this may run before they
// are made.
void registerScreens()
{
    registerCounterScreen();
    registerInvoiceDesk();
    registerSmartAdd();
    registerSmartReview();
    RouterService::registerScreen(QStringLiteral("DashboardScreen"),
        [](const ScreenRequest &, const RouteMatch &) { return buildDashboardScreen(); });
    // The router passed in is not used: assistantServices() finds the current one itself whenever
    // an action needs it.
    registerAssistantSheet([](RouterService &) { return assistantServices(); });
    registerInventoryScreens();
    registerPartyScreens();
    RouterService::registerScreen(QStringLiteral("LoginScreen"), [](const ScreenRequest &, const RouteMatch &) {
        LoginScreen::Deps deps;
        deps.auth = &AuthService::instance();
        deps.go = go;
        deps.push = push;
        return new LoginScreen(std::move(deps));
    });
    RouterService::registerScreen(
        QStringLiteral("OnboardingWizardScreen"), [](const ScreenRequest &, const RouteMatch &) {
            OnboardingWizardScreen::Deps deps;
            deps.auth = &AuthService::instance();
            deps.go = go;
            // Settings are loaded by the root view before the wizard has written the new profile,
            // so the wizard gets this function to have them read again after saving.
            deps.reloadSettings = reloadSettings;
            return new OnboardingWizardScreen(std::move(deps));
        });
    RouterService::registerScreen(
        QStringLiteral("SplashScreen"), [](const ScreenRequest &request, const RouteMatch &match) {
            SplashScreen::Deps deps;
            deps.go = go;
            deps.isLoggedIn = [] { return AuthSession::instance().isLoggedIn(); };
            deps.onboardingCompleted = [] { return AuthSession::instance().onboardingCompleted(); };
            deps.lock = &AppLockService::instance();
            // The match is a reference that lasts only for this call, while the screen may ask for
            // the parameters later, so the query is copied into the lambda. The loop below turns
            // the hash into the ordered map that the screen expects, sorted by key.
            const QHash<QString, QString> query = match.query;
            deps.currentQueryParameters = [query] {
                QMap<QString, QString> map;
                for (auto it = query.begin(); it != query.end(); ++it)
                    map.insert(it.key(), it.value());
                return map;
            };
            // An absent target stays nullopt, so the splash screen can tell "no target given" from
            // an empty one and choose the next page itself.
            return new SplashScreen(deps, arg(request, "targetLocation"));
        });
    RouterService::registerScreen(
        QStringLiteral("AppLockScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            AppLockScreen::Deps deps;
            deps.lock = &AppLockService::instance();
            deps.go = go;
            deps.userEmail = [] { return AuthSession::instance().userEmail(); };
            deps.requestOtp = [](const QString &email) { return AuthService::instance().requestOtp(email); };
            deps.verifyOtp = [](const QString &email, const QString &code) {
                return AuthService::instance().verifyOtp(email, code);
            };
            auto self = std::make_shared<QPointer<QWidget>>();
            // Uses showMessage() and not showOver(): once the lock screen has gone, its late notes
            // are dropped and do not appear over the page that was unlocked.
            deps.showMessage = [self](const QString &text, int ms) { showMessage(*self, text, ms); };
            // Who may sign in at this counter: the staff list as it stands on this PC.
            deps.staff = [] { return TeamService::instance().loadTeamMembers(); };
            auto *screen = new AppLockScreen(deps, arg(request, "redirect"));
            *self = screen;
            return screen;
        });
    RouterService::registerScreen(
        QStringLiteral("SecuritySettingsScreen"), [](const ScreenRequest &, const RouteMatch &) {
            SecuritySettingsScreen::Deps deps;
            deps.lock = &AppLockService::instance();
            deps.go = go;
            auto self = std::make_shared<QPointer<QWidget>>();
            deps.showMessage = [self](const QString &text, int ms) { showMessage(*self, text, ms); };
            auto *screen = new SecuritySettingsScreen(deps);
            *self = screen;
            return screen;
        });
    RouterService::registerScreen(QStringLiteral("GeminiKeyScreen"),
        [](const ScreenRequest &, const RouteMatch &) { return new GeminiKeyScreen(GeminiKeyScreen::Deps {}); });
    // Opened over the Data Migration page for one run ("runId"); its back button closes it.
    RouterService::registerScreen(
        QStringLiteral("MigrationReviewWorkspaceScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            // Opened by route without a run id, the workspace is still built, with an empty id.
            return buildMigrationReview(arg(request, "runId").value_or(QString()));
        });
    RouterService::registerScreen(
        QStringLiteral("EditProfileScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            EditProfileScreen::Deps deps;
            deps.settings = settings();
            deps.canPop = routerCanPop;
            deps.pop = popLater;
            deps.go = go;
            auto page = std::make_shared<QPointer<QWidget>>();
            // This page's ordinary notes are blue with the info mark, not green, and its texts
            // keep any prefix they carry.
            deps.showMessage = [page](const QString &text, bool isError) { showInfoOver(page, text, isError); };
            auto *screen = new EditProfileScreen(std::move(deps), arg(request, "initialTab"));
            *page = screen;
            return screen;
        });
    RouterService::registerScreen(
        QStringLiteral("MigrationSourceSelectionScreen"), [](const ScreenRequest &, const RouteMatch &) {
            MigrationSourceSelectionScreen::Deps deps;
            // Must come before openReview is set below: this assignment replaces the whole
            // services object and would wipe a callback set earlier.
            deps.services = MigrationSourceSelectionServices::production();
            deps.pool = &migrationWorkPool();
            // The review goes over this page without a location of its own, so back returns
            // to the page as it was left.
            deps.services.openReview = [](const QString &runId) {
                // The review is built inside the timer and only when there is a router to take it.
                // Built earlier, the widget would be left without an owner if the router had gone
                // by the time the timer fired.
                QTimer::singleShot(0, [runId] {
                    if (RouterService *router = RouterService::router())
                        router->pushPage(buildMigrationReview(runId));
                });
            };
            deps.settings = settings();
            deps.canPop = routerCanPop;
            deps.pop = popLater;
            deps.go = go;
            return new MigrationSourceSelectionScreen(std::move(deps));
        });
    RouterService::registerScreen(
        QStringLiteral("TeamManagementScreen"), [](const ScreenRequest &, const RouteMatch &) {
            TeamManagementScreen::Deps deps;
            deps.service = &TeamService::instance();
            deps.lock = &AppLockService::instance();
            deps.userName = [] { return AuthSession::instance().cachedUserName(); };
            deps.businessName = [] { return AuthSession::instance().cachedBusinessName(); };
            auto page = std::make_shared<QPointer<QWidget>>();
            deps.showMessage = [page](const QString &text, const QColor &colour, int ms) {
                // These notes belong to this page alone: when it has gone they are dropped, with
                // no fallback to the active window.
                if (!*page)
                    return;
                FloatingMessageContent message;
                message.text = text;
                message.colour = colour;
                message.durationMs = ms;
                // The icon follows from the colour, since the page passes no separate kind.
                // Success gives the tick, neutral the info mark, and every other colour the
                // warning sign, so a new colour shows as a warning until it is listed here.
                message.icon = colour == message_colours::success ? QStringLiteral("✔")
                    : colour == message_colours::neutral          ? QStringLiteral("ℹ")
                                                                  : QStringLiteral("⚠");
                FloatingMessage::show((*page)->window(), message);
            };
            auto *screen = new TeamManagementScreen(std::move(deps));
            *page = screen;
            return screen;
        });
    RouterService::registerScreen(QStringLiteral("MoreScreen"), [](const ScreenRequest &, const RouteMatch &match) {
        MoreScreen::Deps deps;
        // Run when the sheet asks for its content and not when the page is built, so the services
        // are collected anew for each card. The card is a child of the sheet and goes with it.
        deps.makeStorageContent
            = [](QWidget *sheet) -> QWidget * { return new CloudBackupCard(backupServices(), sheet); };
        deps.push = [](const QString &location, const QVariant &extra) { pushWithClose(location, extra, {}); };
        deps.go = go;
        deps.settings = settings();
        // The screen expects a future, but the address is at hand at once, so it is wrapped in one
        // that is already finished and nothing is waited for.
        deps.userEmail = [] { return QtFuture::makeReadyFuture(AuthService::instance().getUserEmail()); };
        deps.logout = [] { return AuthService::instance().logout(); };
        auto *screen = new MoreScreen(std::move(deps));
        // Called on the new page before it is shown, which works because the function only
        // schedules the sheet and looks at the page's visibility later.
        openStorageWhenAsked(screen, match);
        return screen;
    });
    // The shell's sync status opens Storage over the More page that is already there.
    RouterService::registerRequestReceiver(
        QStringLiteral("MoreScreen"), [](QWidget *page, const ScreenRequest &, const RouteMatch &match) {
            auto *screen = qobject_cast<MoreScreen *>(page);
            // Only the storage query is taken here. Any other request for the open page answers
            // false, which leaves it to the router. With the query the answer is true even if the
            // sheet is already open, since that request is then met.
            if (!screen || !asksForStorage(match))
                return false;
            openStorageWhenAsked(screen, match);
            return true;
        });
    RouterService::registerScreen(QStringLiteral("ProfileScreen"), [](const ScreenRequest &, const RouteMatch &) {
        ProfileScreen::Deps deps;
        deps.settings = settings();
        deps.canPop = routerCanPop;
        deps.pop = popLater;
        deps.go = go;
        auto page = std::make_shared<QPointer<QWidget>>();
        deps.showMessage = [page](const QString &text, bool isError, int ms) {
            QWidget *over = *page ? (*page)->window() : QApplication::activeWindow();
            if (!over)
                return;
            FloatingMessageContent message;
            message.text = text;
            message.colour = isError ? message_colours::error : message_colours::success;
            message.icon = isError ? QStringLiteral("⚠") : QStringLiteral("✓");
            // Zero or less means the default time, as in showMessage(); unlike there, the note
            // falls back to the active window when the page has gone.
            message.durationMs = ms > 0 ? ms : FloatingMessageContent::kDefaultMs;
            FloatingMessage::show(over, message);
        };
        auto *screen = new ProfileScreen(std::move(deps));
        *page = screen;
        return screen;
    });
    RouterService::registerScreen(QStringLiteral("HelpCenterScreen"), [](const ScreenRequest &, const RouteMatch &) {
        HelpCenterScreen::Deps deps;
        deps.settings = settings();
        return new HelpCenterScreen(deps);
    });
    RouterService::registerScreen(
        QStringLiteral("LegalContentScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            LegalContentScreen::Deps deps;
            deps.settings = settings();
            // The fallbacks stand in only for absent arguments: without "title" the heading is
            // "Legal & Policies", but a title passed as empty text stays empty.
            return new LegalContentScreen(deps, arg(request, "title").value_or(QStringLiteral("Legal & Policies")),
                arg(request, "content").value_or(QString()));
        });
    RouterService::registerScreen(
        QStringLiteral("KeyboardShortcutsScreen"), [](const ScreenRequest &, const RouteMatch &) {
            KeyboardShortcutsScreen::Deps deps;
            auto self = std::make_shared<QPointer<QWidget>>();
            deps.showMessage = [self](const QString &text, int ms) { showMessage(*self, text, ms); };
            auto *screen = new KeyboardShortcutsScreen(deps);
            *self = screen;
            return screen;
        });
    RouterService::registerScreen(
        QStringLiteral("ReportsScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            ReportsScreen::Deps deps;
            deps.queries = ReportQueries::production();
            deps.changes = &DatabaseHelper::mutationNotifier();
            RouterService *appRouter = RouterService::router();
            auto *app = appRouter ? qobject_cast<TarvelloApp *>(appRouter->parent()) : nullptr;
            // Opening the reports can be the first use of the expense holder, which then starts
            // loading. Without a root view the pointer is null.
            deps.expenses = app ? expenseStore(*app) : nullptr;
            deps.canGoBack = routerCanPop;
            deps.goBack = popLater;
            auto page = std::make_shared<QPointer<QWidget>>();
            // The dialog needs the page as its parent, so nothing is exported once the page has
            // gone. The period and its two dates are taken from the state passed in, so the export
            // covers what the page showed at the click.
            deps.exportDocx = [page](const ReportsState &state) {
                if (*page)
                    showExportDocxDialog(*page, state.selectedPeriod, state.periodStart, state.periodEnd);
            };
            // Pushes at once, whereas goLocation below is the deferred go(), which replaces the
            // page that asks and so has to wait until its handler has returned.
            deps.openLocation = [](const QString &location) {
                if (RouterService *router = RouterService::router())
                    router->push(location);
            };
            deps.goLocation = go;
            auto *screen = new ReportsScreen(std::move(deps), arg(request, "tab"));
            *page = screen;
            return screen;
        });
    // A new "tab" on the open page moves to that tab and keeps the period and figures.
    RouterService::registerRequestReceiver(
        QStringLiteral("ReportsScreen"), [](QWidget *page, const ScreenRequest &request, const RouteMatch &) {
            auto *screen = qobject_cast<ReportsScreen *>(page);
            // An absent "tab" is passed on as nullopt, the same value the constructor gets for a
            // plain link, and the request still counts as taken. The answer is false only for a
            // page of another class.
            if (screen)
                screen->setDeepLinkKey(arg(request, "tab"));
            return screen != nullptr;
        });
}

} // namespace tarvello
