// The single router: resolves locations through the route table and keeps the page stacks
// (five shell branches, and full-screen pages outside the shell).
#pragma once

#include "core/services/route_table.h"
#include "core/services/universal_search_index.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <array>
#include <functional>

class QStackedWidget;
class QWidget;

namespace tarvello {

class MainNavigationWrapper;
class ProductBloc;
class SettingsBloc;

class RouterService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouterService)

public:
    struct Deps
    {
        SettingsBloc *settings = nullptr;
        ProductBloc *products = nullptr; // the shared product store, when there is one
        RouteTable::Lookups lookups;
        // Opens the add-item dialog over `context` and runs `onClosed` (when set) once it has
        // closed, however it closed; a stand-in dialog when empty.
        std::function<void(QWidget *context, std::function<void()> onClosed)> openAddItemDialog;
        QString initialLocation = QStringLiteral("/splash");
        // Reloads the shared holders of the screen areas after a restore replaced the books.
        std::function<void()> reloadAfterRestore;
        // What the shared holders have loaded, for universal search (nothing loaded when empty).
        std::function<std::shared_ptr<const SearchData>()> searchSource;
    };

    // Builds a screen for a page. Screens of later areas register theirs by screen name;
    // unregistered names get a placeholder page that names the screen and its location.
    using ScreenBuilder = std::function<QWidget *(const ScreenRequest &, const RouteMatch &)>;
    static void registerScreen(const QString &screenName, ScreenBuilder builder);
    // Hands an open page of the screen a new request for its own path (its query changed,
    // say "/reports?tab=gst" to "/reports?tab=expenses"); the page stays and keeps its
    // state when this returns true. Screens without one are built again.
    using ScreenRequestReceiver = std::function<bool(QWidget *page, const ScreenRequest &, const RouteMatch &)>;
    static void registerRequestReceiver(const QString &screenName, ScreenRequestReceiver receiver);
    // Forgets every registered screen and receiver: the program registers once at start, but
    // a test process builds many shells, and each expects only what it registered itself.
    static void clearRegisteredScreens();

    explicit RouterService(Deps deps, QObject *parent = nullptr);
    ~RouterService() override;

    // The router of the running root view (the last one created), or null.
    static RouterService *router();

    QWidget *view() const;
    const RouteTable &table() const { return _table; }
    SettingsBloc *settings() const { return _deps.settings; }
    ProductBloc *products() const { return _deps.products; }
    void reloadSharedHolders() const
    {
        if (_deps.reloadAfterRestore)
            _deps.reloadAfterRestore();
    }
    std::shared_ptr<const SearchData> searchData() const;

    // Replaces the current location (the guard and forwarding entries first).
    void go(const QString &location, const QVariant &extra = {});
    // Opens a location on top of the current page; back returns here. `onPopped` runs once,
    // after the pushed page was popped (not when a later go() discards it).
    void push(const QString &location, const QVariant &extra = {}, std::function<void()> onPopped = {});
    // Opens `page` over the current page without a location of its own: the location stays,
    // and pop() returns to the page below as it was left. The router takes `page`; `onPopped`
    // runs once, after it was popped.
    void pushPage(QWidget *page, std::function<void()> onPopped = {});
    bool canPop() const;
    void pop();

    // The shell: switches to a branch, where it was left (its first location the first time).
    void goBranch(int branch);
    int currentBranch() const { return _currentBranch; }
    bool isShellShown() const;
    MainNavigationWrapper *shell() const;
    int branchDepth(int branch) const { return int(_branches[size_t(branch)].size()); }

    QString currentLocation() const;
    // The guard's view of the signed-in account and of the person at the counter.
    static GuardState guardState();
    // Whether the person at the counter may open `location` (its path, sign-in aside):
    // what the sidebar, the bottom bar, quick actions and hotkeys offer.
    static bool mayOpen(const QString &location);
    // What may be offered: mayOpen, and also the owner's screens to a member while a
    // master PIN is set (opening them asks for it).
    static bool mayOffer(const QString &location);
    QWidget *currentPage() const;
    void openAddItemDialog(QWidget *context, std::function<void()> onClosed = {});

Q_SIGNALS:
    void locationChanged(const QString &location);

private:
    struct Page
    {
        QString location;
        QString key;
        QString path; // the location without its query, for pages of the shell's branches
        QPointer<QWidget> widget;
        std::function<void()> onPopped;
    };

    void navigate(const QString &location, const QVariant &extra, bool push, std::function<void()> onPopped = {});
    // Offers the open `page` the request of `match`; true when it took it.
    bool handOver(const RouteEntry &entry, const RouteMatch &match, Page &page);
    QWidget *buildPage(const RouteEntry &entry, const RouteMatch &match);
    void showNotFound(const QString &error, bool push);
    void ensureShell();
    void dropShell();
    void clearFullScreen();
    void showCurrent();
    static QString pageKey(const RouteEntry &entry, const RouteMatch &match);

    Deps _deps;
    RouteTable _table;
    QPointer<QStackedWidget> _root;
    QStackedWidget *_fullScreenStack = nullptr;
    QPointer<MainNavigationWrapper> _shell;
    std::array<QList<Page>, 5> _branches;
    QList<Page> _fullScreen;
    int _currentBranch = 0;
    bool _ownerApproved = false; // the master PIN was just given for this navigation
    // Who gave the master PIN for the owner's screen now open ("owner" or a member's id);
    // empty once another screen opens. A member keeps that screen only while it is theirs.
    QString _ownerScreenApprovedFor;
};

} // namespace tarvello
