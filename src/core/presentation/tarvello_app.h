// The root view: owns the shared state holders, themes the tree from the settings and
// shows the routed screens.
#pragma once

#include "core/presentation/settings/settings_bloc.h"
#include "core/services/universal_search_index.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvello {

class ProductBloc;
class RouterService;

class TarvelloApp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TarvelloApp)

public:
    struct Deps
    {
        std::shared_ptr<SettingsStorage> settingsStorage;
        SettingsBloc::ProfileSync profileSync;
        // Opens the add-item dialog over a screen and runs `onClosed` once it has closed (the
        // router's stand-in when empty).
        std::function<void(QWidget *context, std::function<void()> onClosed)> openAddItemDialog;
        // Creates the shared holders of the screen areas as children of the root view, which
        // owns them for the process (screens find them among its children); before the
        // routed content is built. The product store among them is handed over with
        // setProductStore().
        std::function<void(TarvelloApp &)> createSharedHolders;
        // Builds the routed content below the holders; the router's shell when empty (the
        // screens are registered with the router beforehand, by the screen registry).
        std::function<QWidget *(TarvelloApp &)> buildContent;
        // The built-in legal document for a key (title, content), for the legal pages.
        std::function<std::optional<std::pair<QString, QString>>(const std::optional<QString> &)> legalPolicy;
    };

    // Creates the settings holder, which starts loading at once, then the holders of
    // `createSharedHolders`, then the routed content.
    explicit TarvelloApp(Deps deps, QWidget *parent = nullptr);
    ~TarvelloApp() override;

    SettingsBloc &settingsBloc() { return *_settings; }
    // The shared product store, when `createSharedHolders` made one.
    ProductBloc *productBloc() const { return _products; }
    void setProductStore(ProductBloc *store) { _products = store; }
    // Runs after a restore replaced the books, so the shared holders read them again.
    void onBooksRestored(std::function<void()> reload) { _restoreReloads.push_back(std::move(reload)); }
    void reloadSharedHolders() const;
    // What universal search reads: one snapshot per loaded product list.
    std::shared_ptr<const SearchData> searchData() const { return _searchData; }
    void setSearchProducts(QList<SearchProduct> products);
    // The invoices universal search lists, from the sales holder's loaded state.
    void setSearchInvoices(const QList<SearchInvoice> &invoices);
    // The parties and expenses universal search lists, from their holders' loaded states.
    void setSearchContacts(const QList<SearchContact> &contacts);
    void setSearchExpenses(const QList<SearchExpense> &expenses);
    // Runs each time universal search reads its snapshot (a holder made on first use
    // starts there).
    void setBeforeSearch(std::function<void()> hook) { _beforeSearch = std::move(hook); }
    // What universal search reads as it opens and refreshes: the hook above, then the
    // snapshot.
    std::shared_ptr<const SearchData> searchSnapshot()
    {
        if (_beforeSearch)
            _beforeSearch();
        return _searchData;
    }
    // How the party route finds a loaded party by id when no party is handed over; set
    // by `createSharedHolders`, before the router is made.
    void setContactLookup(std::function<std::optional<QVariant>(const QString &)> lookup)
    {
        _findLoadedContact = std::move(lookup);
    }
    // The loaded party with `id` as the party route takes it, or nothing.
    std::optional<QVariant> findLoadedContact(const QString &id) const
    {
        return _findLoadedContact ? _findLoadedContact(id) : std::nullopt;
    }
    // Runs when the signed-in account changes, so the holders read the new account's books.
    void onAccountChanged(std::function<void()> reload) { _accountReloads.push_back(std::move(reload)); }
    RouterService *router() const { return _router; }
    bool isDarkTheme() const { return _dark; }

private:
    void applySettings(const SettingsState &state);
    void onSessionChanged();

    std::unique_ptr<SettingsBloc> _settings;
    ProductBloc *_products = nullptr; // a child, made by the app layer
    std::vector<std::function<void()>> _restoreReloads;
    std::vector<std::function<void()>> _accountReloads;
    std::function<void()> _beforeSearch;
    std::function<std::optional<QVariant>(const QString &)> _findLoadedContact;
    std::shared_ptr<const SearchData> _searchData;
    RouterService *_router = nullptr;
    QString _lastUserId;
    bool _dark = true;
    bool _themeApplied = false;
};

} // namespace tarvello
