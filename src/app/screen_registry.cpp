// Every routed screen wired to the router, the sign-in state and the services it uses.
#include "app/screen_registry.h"

#include "core/database/database_helper.h"
#include "core/presentation/app_lock/app_lock_screen.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/splash/splash_screen.h"
#include "core/presentation/tarvello_app.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "core/services/security/app_lock_service.h"
#include "features/assistant/presentation/assistant_sheet.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/presentation/login/login_screen.h"
#include "features/auth/presentation/onboarding/onboarding_wizard_screen.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/pages/dashboard_screen.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/dialogs/product_batch_hub_dialog.h"
#include "features/inventory/presentation/dialogs/quick_restock_dialog.h"
#include "features/inventory/presentation/pages/add_product_screen.h"
#include "features/inventory/presentation/pages/expiry_management_screen.h"
#include "features/inventory/presentation/pages/product_list_screen.h"
#include "features/inventory/presentation/pages/supplier_return_lookup_screen.h"
#include "features/profile/presentation/pages/keyboard_shortcuts_screen.h"
#include "features/reports/presentation/export_docx_dialog.h"
#include "features/reports/presentation/reports_screen.h"
#include "more/presentation/pages/security_settings_screen.h"

#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>

namespace tarvello {
namespace {

void go(const QString &location)
{
    // Deferred: the screen that asks is replaced by the navigation.
    QTimer::singleShot(0, [location] {
        if (RouterService *router = RouterService::router())
            router->go(location);
    });
}

// A short note over the current window.
void showMessage(QWidget *over, const QString &text, int ms)
{
    if (!over)
        return;
    FloatingMessageContent message;
    message.text = text;
    message.colour = message_colours::neutral;
    message.durationMs = ms > 0 ? ms : FloatingMessageContent::kDefaultMs;
    FloatingMessage::show(over, message);
}

std::optional<QString> arg(const ScreenRequest &request, const char *key)
{
    if (!request.args.contains(QLatin1String(key)))
        return std::nullopt;
    return request.args.value(QLatin1String(key)).toString();
}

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
    if (!over)
        return;
    FloatingMessageContent message;
    QString shown = text;
    if (shown.startsWith(QLatin1String("Exception: ")))
        shown.remove(0, 11);
    message.text = shown;
    message.colour = isError ? message_colours::error : message_colours::success;
    FloatingMessage::show(over, message);
}

ProductBloc *products()
{
    RouterService *router = RouterService::router();
    return router ? router->products() : nullptr;
}

SettingsBloc *settings()
{
    RouterService *router = RouterService::router();
    return router ? router->settings() : nullptr;
}

void registerInventoryScreens()
{
    RouterService::registerScreen(QStringLiteral("ProductListScreen"), [](const ScreenRequest &, const RouteMatch &) {
        ProductListScreen::Deps deps;
        deps.products = products();
        deps.settings = settings();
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
        deps.openRestock
            = [](QWidget *context, const Product &product) { QuickRestockDialog::show(context, product, products()); };
        deps.openBatchHub = [](QWidget *context, const Product &product) {
            ProductBatchHubDialog::Options options;
            options.products = products();
            if (SettingsBloc *holder = settings())
                options.currencySymbol = holder->state().currencySymbol();
            options.editProduct = [](QWidget *, const Product &item) {
                push(QStringLiteral("/items/edit?id=") + QString::fromUtf8(QUrl::toPercentEncoding(item.id)));
            };
            ProductBatchHubDialog::show(context, product, std::move(options));
        };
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
            deps.canPop = [] {
                RouterService *router = RouterService::router();
                return router && router->canPop();
            };
            deps.pop = [] {
                QTimer::singleShot(0, [] {
                    if (RouterService *router = RouterService::router())
                        router->pop();
                });
            };
            deps.go = go;
            auto self = std::make_shared<QPointer<QWidget>>();
            deps.showMessage = [self](const QString &text, bool isError) {
                // The page may have left already: the message goes over the main window.
                QWidget *over = *self ? (*self)->window() : QApplication::activeWindow();
                showOutcome(over, text, isError);
            };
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
    RouterService *router = RouterService::router();
    QObject *root = router ? router->parent() : nullptr;
    return root ? root->findChild<Holder *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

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
    deps.push = [](const QString &location, std::function<void()> onClosed) {
        if (RouterService *router = RouterService::router())
            router->push(location, {}, std::move(onClosed));
    };
    deps.openAddItemDialog = [](QWidget *context, std::function<void()> onClosed) {
        if (RouterService *router = RouterService::router())
            router->openAddItemDialog(context, std::move(onClosed));
    };
    return new DashboardScreen(std::move(deps));
}

} // namespace

void registerScreens()
{
    RouterService::registerScreen(QStringLiteral("DashboardScreen"),
        [](const ScreenRequest &, const RouteMatch &) { return buildDashboardScreen(); });
    registerAssistantSheet();
    registerInventoryScreens();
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
            const QHash<QString, QString> query = match.query;
            deps.currentQueryParameters = [query] {
                QMap<QString, QString> map;
                for (auto it = query.begin(); it != query.end(); ++it)
                    map.insert(it.key(), it.value());
                return map;
            };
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
            deps.showMessage = [self](const QString &text, int ms) { showMessage(*self, text, ms); };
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
            deps.canGoBack = [] {
                RouterService *router = RouterService::router();
                return router && router->canPop();
            };
            deps.goBack = [] {
                QTimer::singleShot(0, [] {
                    if (RouterService *router = RouterService::router())
                        router->pop();
                });
            };
            auto page = std::make_shared<QPointer<QWidget>>();
            deps.exportDocx = [page](const ReportsState &state) {
                if (*page)
                    showExportDocxDialog(*page, state.selectedPeriod, state.periodStart, state.periodEnd);
            };
            deps.openLocation = [](const QString &location) {
                if (RouterService *router = RouterService::router())
                    router->push(location);
            };
            auto *screen = new ReportsScreen(std::move(deps), arg(request, "tab"));
            *page = screen;
            return screen;
        });
    // A new "tab" on the open page moves to that tab and keeps the period and figures.
    RouterService::registerRequestReceiver(
        QStringLiteral("ReportsScreen"), [](QWidget *page, const ScreenRequest &request, const RouteMatch &) {
            auto *screen = qobject_cast<ReportsScreen *>(page);
            if (screen)
                screen->setDeepLinkKey(arg(request, "tab"));
            return screen != nullptr;
        });
}

} // namespace tarvello
