// The root view and its wiring to the settings, the sign-in state and the router.
#include "core/presentation/tarvello_app.h"

#include "core/presentation/app_lock/inactivity_lock.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "core/services/universal_search_index.h"
#include "core/theme/app_theme.h"

#include <QtCore/QLocale>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {

// Sets up the root view and keeps it in step with two sources of change. Settings states arrive in
// applySettings, which re-themes the tree; session changes arrive in onSessionChanged, which
// resets and reloads when the account differs. The constructor's order matters: the settings
// holder comes first, then the shared holders, then the content, which may use both. The search
// setters leave a published SearchData untouched and swap in a new one, so a reader can keep its
// snapshot and tell new data by the pointer.
TarvelloApp::TarvelloApp(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _settings(std::make_unique<SettingsBloc>(deps.settingsStorage, deps.profileSync))
    , _searchData(std::make_shared<const SearchData>())
{
    setObjectName(QStringLiteral("tarvelloApp"));
    setWindowTitle(QStringLiteral("Tarvello"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Connected before LoadSettings is sent, so no state is missed; the direct call themes the
    // view from the initial state before any content exists.
    connect(_settings.get(), &SettingsBloc::stateChanged, this, &TarvelloApp::applySettings);
    applySettings(_settings->state());
    _settings->add(LoadSettings {});

    AuthSession &session = AuthSession::instance();
    _lastUserId = session.isLoggedIn() ? session.currentUserId() : QString();
    connect(&session, &AuthSession::changed, this, &TarvelloApp::onSessionChanged);
    if (deps.createSharedHolders)
        deps.createSharedHolders(*this);

    QWidget *content = nullptr;
    if (deps.buildContent) {
        content = deps.buildContent(*this);
    } else {
        RouterService::Deps routes;
        routes.settings = _settings.get();
        // Copied now, so setProductStore() has to be called from createSharedHolders; a later call
        // would not reach the router.
        routes.products = _products;
        routes.reloadAfterRestore = [this] { reloadSharedHolders(); };
        routes.openAddItemDialog = deps.openAddItemDialog;
        routes.searchSource = [this] { return searchSnapshot(); };
        routes.lookups.findLoadedContact = [this](const QString &id) { return findLoadedContact(id); };
        routes.lookups.legalPolicy = deps.legalPolicy;
        _router = new RouterService(std::move(routes), this);
        startInactivityLock(*_router, this);
        content = _router->view();
    }
    if (content)
        layout->addWidget(content);
}

TarvelloApp::~TarvelloApp() = default;

void TarvelloApp::applySettings(const SettingsState &state)
{
    // _dark starts as true, so a dark first state would compare equal; the flag makes the first
    // call apply the theme all the same.
    if (_themeApplied && state.isDark() == _dark)
        return;
    const bool animate = _themeApplied && isVisible();
    _dark = state.isDark();
    _themeApplied = true;
    // The change-over fades the old look out over 200 ms, linearly.
    QLabel *previous = nullptr;
    if (animate) {
        previous = new QLabel(this);
        previous->setObjectName(QStringLiteral("themeFadeLabel"));
        // Grabbed before the new theme goes on; afterwards the picture would already show the new
        // look.
        previous->setPixmap(grab());
        previous->setGeometry(rect());
    }
    AppTheme::apply(*this, _dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    if (previous) {
        previous->show();
        previous->raise();
        auto *opacity = new QGraphicsOpacityEffect(previous);
        previous->setGraphicsEffect(opacity);
        // The label owns both the effect and the animation, so deleting it when the fade ends
        // takes them along.
        auto *fade = new QPropertyAnimation(opacity, "opacity", previous);
        fade->setDuration(200);
        fade->setEasingCurve(QEasingCurve::Linear);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, previous, &QObject::deleteLater);
        fade->start();
    }
}

void TarvelloApp::reloadSharedHolders() const
{
    for (const auto &reload : _restoreReloads)
        reload();
}

void TarvelloApp::setSearchProducts(QList<SearchProduct> products)
{
    // Built from empty rather than copied, which spares a copy of the old product list; the other
    // lists must therefore be carried over by hand, including one added to SearchData later.
    auto next = std::make_shared<SearchData>();
    next->products = std::move(products);
    next->invoices = _searchData->invoices;
    next->contacts = _searchData->contacts;
    next->expenses = _searchData->expenses;
    _searchData = std::move(next);
}

void TarvelloApp::setSearchInvoices(const QList<SearchInvoice> &invoices)
{
    auto next = std::make_shared<SearchData>(*_searchData);
    next->invoices = invoices;
    _searchData = std::move(next);
}

void TarvelloApp::setSearchContacts(const QList<SearchContact> &contacts)
{
    auto next = std::make_shared<SearchData>(*_searchData);
    next->contacts = contacts;
    _searchData = std::move(next);
}

void TarvelloApp::setSearchExpenses(const QList<SearchExpense> &expenses)
{
    auto next = std::make_shared<SearchData>(*_searchData);
    next->expenses = expenses;
    _searchData = std::move(next);
}

void TarvelloApp::onSessionChanged()
{
    const AuthSession &session = AuthSession::instance();
    // Signed out counts as an empty id. Going from u1 to signed out to u2 resets and reloads
    // twice, while a change signal with u1 still signed in only loads the settings again.
    const QString userId = session.isLoggedIn() ? session.currentUserId() : QString();
    // The previous shop's payment details and signature must not reach the next account.
    if (userId != _lastUserId) {
        _settings->add(ResetForAccountChange {});
        // One shop's parties and expenses never show under another.
        for (const auto &reload : _accountReloads)
            reload();
    }
    _lastUserId = userId;
    // Also after onboarding saved the answers, so pharmacy mode and names are current.
    if (session.isLoggedIn())
        _settings->add(LoadSettings {});
}

} // namespace tarvello
