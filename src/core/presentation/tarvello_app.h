// The root view: owns the shared state holders, themes the tree from the settings and
// shows the routed screens.
#pragma once

#include "core/presentation/settings/settings_bloc.h"
#include "features/inventory/presentation/bloc/product_bloc.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace tarvello {

class RouterService;
struct SearchData;
struct SearchInvoice;

class TarvelloApp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TarvelloApp)

public:
    struct Deps
    {
        std::shared_ptr<SettingsStorage> settingsStorage;
        SettingsBloc::ProfileSync profileSync;
        // The catalogue behind the product store; none gives an empty store whose writes refuse.
        std::shared_ptr<ProductRepository> products;
        // Opens the add-item dialog over a screen and runs `onClosed` once it has closed (the
        // router's stand-in when empty).
        std::function<void(QWidget *context, std::function<void()> onClosed)> openAddItemDialog;
        // Creates the shared holders of the screen areas as children of the root view, which
        // owns them for the process (screens find them among its children); before the
        // routed content is built.
        std::function<void(TarvelloApp &)> createSharedHolders;
        // Builds the routed content below the holders; the router's shell when empty (the
        // screens are registered with the router beforehand, by the screen registry).
        std::function<QWidget *(TarvelloApp &)> buildContent;
    };

    // Creates the shared holders whose subsystems exist (the settings holder and the
    // product store, which start loading at once, then those of `createSharedHolders`) and
    // the routed content.
    explicit TarvelloApp(Deps deps, QWidget *parent = nullptr);
    ~TarvelloApp() override;

    SettingsBloc &settingsBloc() { return *_settings; }
    ProductBloc &productBloc() { return *_products; }
    // What universal search reads: one snapshot per loaded product state.
    std::shared_ptr<const SearchData> searchData() const { return _searchData; }
    // The invoices universal search lists, from the sales holder's loaded state.
    void setSearchInvoices(const QList<SearchInvoice> &invoices);
    // A reload the shared holders of the screen areas take part in after a restore.
    void addRestoreReload(std::function<void()> reload);
    // Reloads the settings, the products and every registered holder (after a restore).
    void reloadSharedHolders();
    RouterService *router() const { return _router; }
    bool isDarkTheme() const { return _dark; }

private:
    void applySettings(const SettingsState &state);
    void onSessionChanged();

    void onProductState(const ProductState &state);

    std::unique_ptr<SettingsBloc> _settings;
    std::unique_ptr<ProductBloc> _products;
    std::shared_ptr<const SearchData> _searchData;
    RouterService *_router = nullptr;
    QList<std::function<void()>> _restoreReloads;
    QString _lastUserId;
    bool _dark = true;
    bool _themeApplied = false;
};

} // namespace tarvello
