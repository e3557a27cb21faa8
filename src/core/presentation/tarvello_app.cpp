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

TarvelloApp::TarvelloApp(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _settings(std::make_unique<SettingsBloc>(deps.settingsStorage, deps.profileSync))
    , _products(std::make_unique<ProductBloc>(deps.products))
    , _searchData(std::make_shared<const SearchData>())
{
    setObjectName(QStringLiteral("tarvelloApp"));
    setWindowTitle(QStringLiteral("Tarvello"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    connect(_settings.get(), &SettingsBloc::stateChanged, this, &TarvelloApp::applySettings);
    applySettings(_settings->state());
    _settings->add(LoadSettings {});
    connect(_products.get(), &ProductBloc::stateChanged, this, &TarvelloApp::onProductState);
    _products->add(LoadProducts {});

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
        routes.products = _products.get();
        routes.openAddItemDialog = deps.openAddItemDialog;
        routes.searchSource = [this] { return _searchData; };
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
        previous->setPixmap(grab());
        previous->setGeometry(rect());
    }
    AppTheme::apply(*this, _dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    if (previous) {
        previous->show();
        previous->raise();
        auto *opacity = new QGraphicsOpacityEffect(previous);
        previous->setGraphicsEffect(opacity);
        auto *fade = new QPropertyAnimation(opacity, "opacity", previous);
        fade->setDuration(200);
        fade->setEasingCurve(QEasingCurve::Linear);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, previous, &QObject::deleteLater);
        fade->start();
    }
}

void TarvelloApp::onProductState(const ProductState &state)
{
    const auto *loaded = std::get_if<ProductsLoaded>(&state);
    if (!loaded)
        return;
    auto data = std::make_shared<SearchData>();
    QList<SearchProduct> products;
    products.reserve(loaded->products.size());
    for (const Product &product : loaded->products) {
        products.append(SearchProduct { product.id, product.name, product.sku.value_or(QString()),
            product.barcode.value_or(QString()), product.category.value_or(QString()), product.sellingPrice,
            product.currentStock });
    }
    data->products = std::move(products);
    data->invoices = _searchData->invoices;
    data->contacts = _searchData->contacts;
    data->expenses = _searchData->expenses;
    _searchData = std::move(data);
}

void TarvelloApp::setSearchInvoices(const QList<SearchInvoice> &invoices)
{
    auto data = std::make_shared<SearchData>(*_searchData);
    data->invoices = invoices;
    _searchData = std::move(data);
}

void TarvelloApp::addRestoreReload(std::function<void()> reload)
{
    if (reload)
        _restoreReloads.append(std::move(reload));
}

void TarvelloApp::reloadSharedHolders()
{
    _settings->add(LoadSettings {});
    _products->add(LoadProducts {});
    for (const auto &reload : std::as_const(_restoreReloads))
        reload();
}

void TarvelloApp::onSessionChanged()
{
    const AuthSession &session = AuthSession::instance();
    const QString userId = session.isLoggedIn() ? session.currentUserId() : QString();
    // The previous shop's payment details and signature must not reach the next account.
    if (userId != _lastUserId) {
        _settings->add(ResetForAccountChange {});
        // One shop's catalogue never shows under another: the database now follows the
        // new account, so the store loads again from it.
        _products->add(LoadProducts {});
    }
    _lastUserId = userId;
    // Also after onboarding saved the answers, so pharmacy mode and names are current.
    if (session.isLoggedIn())
        _settings->add(LoadSettings {});
}

} // namespace tarvello
