// Navigation: go, push and back over the shell branches and full-screen pages.
#include "core/services/router_service.h"

#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/main_navigation_wrapper.h"
#include "core/presentation/placeholder_screen.h"
#include "core/presentation/screen_error_panel.h"
#include "core/services/auth_session.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/staff_session.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

// Turns a location into open pages: navigate() resolves it against the route table and the guard,
// builds the screens through the registries below and puts the widgets into one of two places.
// Full-screen pages form one stack; each shell branch keeps its own, and a non-empty full-screen
// stack covers the shell. The page lists and the stacked widgets describe the same state, so code
// that changes a list goes on to showCurrent(), which shows the right widget and announces the
// location. Screens have to be registered before a navigation reaches them, or a placeholder is
// shown instead.
QHash<QString, RouterService::ScreenBuilder> &screenRegistry()
{
    static QHash<QString, RouterService::ScreenBuilder> registry;
    return registry;
}

QHash<QString, RouterService::ScreenRequestReceiver> &requestReceivers()
{
    // Created on first use, so registering does not depend on the order in which static objects
    // are set up.
    static QHash<QString, RouterService::ScreenRequestReceiver> receivers;
    return receivers;
}

// A page just opened takes the keyboard where the user was in the page it replaced (the
// stack has moved the focus into it, onto its first control) or nowhere: the page's focus
// proxy, its first field, has it. Focus in the shell around the pages (the sidebar, the
// top bar) stays where it is.
void focusFirstField(QWidget *page, const RouterService &router)
{
    // The page is compared with the current one because a handler of locationChanged may already
    // have navigated on. A null page, as after a go that rebuilt nothing, also ends here.
    QWidget *proxy = page && page == router.currentPage() ? page->focusProxy() : nullptr;
    if (!proxy || !proxy->isEnabled() || !page->isVisible() || !proxy->isVisible())
        return;
    const QWidget *focused = page->window()->focusWidget();
    if (focused && focused->isVisible() && !page->isAncestorOf(focused) && focused != page)
        return;
    page->setFocus(Qt::TabFocusReason);
}

// Pages are released later, never while one of their own buttons is still being handled.
void release(QWidget *page)
{
    if (!page)
        return;
    page->hide();
    // Leaving the parent takes the page out of its stacked widget at once, while the object itself
    // lives on until the event loop deletes it.
    page->setParent(nullptr);
    page->deleteLater();
}

// A QPointer empties itself when the router is destroyed, so router() then returns null instead of
// a dangling pointer.
QPointer<RouterService> &current()
{
    static QPointer<RouterService> router;
    return router;
}

} // namespace

// The registry is shared by the whole process, and a second builder for the same name replaces the
// first.
void RouterService::registerScreen(const QString &screenName, ScreenBuilder builder)
{
    screenRegistry().insert(screenName, std::move(builder));
}

// The receiver returns true when the open page has taken the new request. On false, navigate()
// builds a new page.
void RouterService::registerRequestReceiver(const QString &screenName, ScreenRequestReceiver receiver)
{
    requestReceivers().insert(screenName, std::move(receiver));
}

void RouterService::clearRegisteredScreens()
{
    screenRegistry().clear();
    requestReceivers().clear();
}

RouterService *RouterService::router()
{
    return current().data();
}

RouterService::RouterService(Deps deps, QObject *parent)
    : QObject(parent)
    , _deps(std::move(deps))
    , _table(_deps.lookups)
{
    // Set before the first go() at the end, since guardState() reads the owner approval through
    // router().
    current() = this;
    _root = new QStackedWidget;
    _root->setObjectName(QStringLiteral("routerView"));
    _fullScreenStack = new QStackedWidget;
    _fullScreenStack->setObjectName(QStringLiteral("fullScreenStack"));
    _root->addWidget(_fullScreenStack);
    // The guard runs again whenever the sign-in state changes.
    connect(&AuthSession::instance(), &AuthSession::changed, this, [this] { go(currentLocation()); });
    // So does every change of who is at the counter or of their rights: a page they may no
    // longer open gives way at once.
    connect(&StaffSession::instance(), &StaffSession::changed, this, [this] {
        // Going again unconditionally would rebuild a full-screen page and lose what was typed
        // into it, even though the rights still cover it.
        if (!mayOpen(currentLocation()))
            go(currentLocation());
    });
    go(_deps.initialLocation);
}

RouterService::~RouterService()
{
    // Deletes the shell and the pages still inside the view along with it. If a parent widget has
    // deleted the view first, data() is null and the delete does nothing.
    delete _root.data();
}

QWidget *RouterService::view() const
{
    return _root;
}

MainNavigationWrapper *RouterService::shell() const
{
    return _shell;
}

bool RouterService::isShellShown() const
{
    return _shell && _fullScreen.isEmpty();
}

// Full-screen pages come first because they cover the shell. Before the first page is open the
// answer is "/", which the first navigate() in the constructor already relies on.
QString RouterService::currentLocation() const
{
    if (!_fullScreen.isEmpty())
        return _fullScreen.last().location;
    if (_shell && !_branches[size_t(_currentBranch)].isEmpty())
        return _branches[size_t(_currentBranch)].last().location;
    return QStringLiteral("/");
}

QWidget *RouterService::currentPage() const
{
    if (!_fullScreen.isEmpty())
        return _fullScreen.last().widget;
    if (_shell && !_branches[size_t(_currentBranch)].isEmpty())
        return _branches[size_t(_currentBranch)].last().widget;
    return nullptr;
}

void RouterService::go(const QString &location, const QVariant &extra)
{
    navigate(location, extra, false);
}

// The callback belongs to the page and runs from pop() alone. A page dropped by a later go() is
// released without it.
void RouterService::push(const QString &location, const QVariant &extra, std::function<void()> onPopped)
{
    navigate(location, extra, true, std::move(onPopped));
}

// The pattern with its parameters filled in and no query: "/items/:id/edit" with id 42 gives
// "/items/42/edit". Two items therefore have different keys, while two queries on one item share a
// key.
QString RouterService::pageKey(const RouteEntry &entry, const RouteMatch &match)
{
    QStringList parts;
    for (const QString &segment : entry.pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(segment.startsWith(QLatin1Char(':')) ? match.pathParams.value(segment.mid(1)) : segment);
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QWidget *RouterService::buildPage(const RouteEntry &entry, const RouteMatch &match)
{
    // The lambda holds references to the entry and the match, so it must run before buildPage()
    // returns and must not be stored.
    return buildScreenGuarded(
        [&entry, &match]() -> QWidget * {
            const ScreenRequest request = entry.screen(match);
            const auto builder = screenRegistry().constFind(request.screenName);
            if (builder != screenRegistry().constEnd() && *builder)
                return (*builder)(request, match);
            return new PlaceholderScreen(request, match.location);
        },
        entry.pattern);
}

void RouterService::showNotFound(const QString &error, bool push)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("notFoundPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Page Not Found"));
    title->setObjectName(QStringLiteral("notFoundTitleLabel"));
    title->setStyleSheet(QStringLiteral("font-size: 20pt; font-weight: 700;"));
    auto *text = new QLabel(error);
    text->setObjectName(QStringLiteral("notFoundErrorLabel"));
    text->setWordWrap(true);
    auto *home = new QPushButton(QStringLiteral("Home"));
    home->setObjectName(QStringLiteral("homeButton"));
    connect(home, &QPushButton::clicked, this, [this] { go(QStringLiteral("/")); });
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addWidget(home, 0, Qt::AlignHCenter);
    // A go leaves the error page alone with nothing to pop to, so the Home button is the way out.
    // A push keeps the pages below.
    if (!push) {
        clearFullScreen();
        dropShell();
    }
    _fullScreen.append(Page { QStringLiteral("/404"), {}, {}, page });
    _fullScreenStack->addWidget(page);
    showCurrent();
}

namespace {

// Who is at the counter, as the owner's-screen approval remembers it.
QString counterIdentity(const StaffSession &counter)
{
    if (counter.isOwner())
        return QStringLiteral("owner");
    const std::optional<TeamMember> member = counter.member();
    return counter.isMember() && member ? QStringLiteral("member:") + member->id : QString();
}

} // namespace

GuardState RouterService::guardState()
{
    const AuthSession &session = AuthSession::instance();
    const StaffSession &counter = StaffSession::instance();
    // Filled by position, so the order of the first two fields in GuardState matters: swapping
    // them there would swap the values here without a compile error.
    GuardState state { session.isLoggedIn(), session.onboardingCompleted() };
    state.counterSignedOut = counter.isSignedOut();
    state.staffSession = counter.isMember();
    state.allows = [&counter](const QString &key) { return counter.allows(key); };
    if (const RouterService *current = router()) {
        const QString who = counterIdentity(counter);
        // Approval counts during the approved navigation itself, or afterwards for the same
        // person. The check for an empty name matters because with nobody signed in it would equal
        // a cleared approval.
        state.ownerApproved = current->_ownerApproved || (!who.isEmpty() && current->_ownerScreenApprovedFor == who);
    }
    return state;
}

bool RouterService::mayOpen(const QString &location)
{
    return RouteTable::mayOpen(RouteTable::parse(location).path, guardState());
}

// Wider than mayOpen(): a member is also offered an owner's screen when a PIN is set, since
// navigate() will then ask for it instead of refusing outright.
bool RouterService::mayOffer(const QString &location)
{
    if (mayOpen(location))
        return true;
    const QString path = RouteTable::parse(location).path;
    return RouteTable::isOwnerOnly(path) && StaffSession::instance().isMember()
        && AppLockService::instance().isPinEnabled();
}

void RouterService::navigate(const QString &location, const QVariant &extra, bool push, std::function<void()> onPopped)
{
    // The team and security screens are the owner's: once a master PIN is set, it is
    // asked for each time one of them is opened from another location, also by a member
    // who knows it. Where the location leads once approved decides whether to ask.
    GuardState approved = guardState();
    approved.ownerApproved = true;
    const RouteResolution ahead = _table.resolve(location, extra, approved);
    // Only paths are compared, so refreshing the current location or changing its query does not
    // ask for the PIN again. The second resolve below still uses the real guard state, so a
    // different person is judged anew.
    const bool reopened = ahead.ok() && RouteTable::parse(currentLocation()).path == ahead.match.path;
    if (ahead.ok() && RouteTable::isOwnerOnly(ahead.match.path) && !reopened && !_ownerApproved
        && AppLockService::instance().isPinEnabled()) {
        // The approval may come after the router is gone, so the callback checks this pointer
        // before touching anything.
        QPointer<RouterService> self(this);
        QWidget *over = currentPage() ? currentPage() : _root.data();
        requestOwnerApproval(over, QStringLiteral("Staff and security settings are the owner's."),
            [self, location, extra, push, onPopped = std::move(onPopped)]() mutable {
                if (!self)
                    return;
                // Set only around the nested navigate(), which would otherwise ask again without
                // end. The remembered identity outlasts it and lets the guard pass later refreshes
                // of the same screen.
                self->_ownerApproved = true;
                self->_ownerScreenApprovedFor = counterIdentity(StaffSession::instance());
                self->navigate(location, extra, push, std::move(onPopped));
                self->_ownerApproved = false;
            });
        return;
    }
    const RouteResolution resolution = _table.resolve(location, extra, guardState());
    if (!resolution.ok()) {
        showNotFound(resolution.error, push);
        return;
    }
    // Navigating to any other screen ends the approval, so coming back to an owner's screen asks
    // for the PIN again.
    if (!RouteTable::isOwnerOnly(resolution.match.path))
        _ownerScreenApprovedFor.clear();
    const RouteEntry &leaf = *resolution.leaf();
    const RouteMatch &match = resolution.match;

    // A full-screen go replaces everything, the shell and its branch stacks included. A push
    // leaves them underneath for pop() to return to.
    if (leaf.branch < 0) {
        if (!push) {
            clearFullScreen();
            dropShell();
        }
        QWidget *page = buildPage(leaf, match);
        _fullScreen.append(
            Page { match.location, match.location, {}, page, push ? std::move(onPopped) : std::function<void()>() });
        _fullScreenStack->addWidget(page);
        showCurrent();
        focusFirstField(page, *this);
        return;
    }

    // Inside the shell. Pushing from a full-screen page without a shell below opens the
    // shell as a go would.
    if (!_shell)
        push = false;
    // Shell pages cannot show beneath a full-screen page, so even a push closes those pages first,
    // without running their callbacks.
    clearFullScreen();
    ensureShell();
    // This is the target's branch, not necessarily the one on show; the switch happens further
    // down, once the stack is ready.
    QList<Page> &stack = _branches[size_t(leaf.branch)];
    QStackedWidget *navigator = _shell->branchNavigator(leaf.branch);
    QWidget *opened = nullptr;
    if (push) {
        QWidget *page = buildPage(leaf, match);
        opened = page;
        stack.append(Page { match.location, match.location, pageKey(leaf, match), page, std::move(onPopped) });
        navigator->addWidget(page);
    } else {
        RouteMatch parentMatch = match;
        // The extra is meant for the leaf. Parents get the path parameters and query but no extra,
        // so their builders do not see a record intended for another screen.
        parentMatch.extra = QVariant();
        qsizetype depth = 0;
        for (const RouteEntry *step : resolution.chain) {
            if (!step->screen)
                continue;
            const bool isLeaf = step == &leaf;
            // The leaf's key includes its query, a parent's does not. With "/items" and
            // "/items/42?tab=a" open, going to "/items/42?tab=b" keeps the first page and finds a
            // difference at depth 1.
            const QString key = isLeaf ? match.location : pageKey(*step, match);
            // Pages that stay the same keep their state; from the first difference on the
            // stack is rebuilt.
            if (depth < stack.size() && stack[depth].key == key && (!isLeaf || !match.extra.isValid())) {
                ++depth;
                continue;
            }
            // The same path with another query: the open page may take the new request.
            const QString path = pageKey(*step, match);
            if (isLeaf && depth < stack.size() && stack[depth].path == path && !match.extra.isValid()
                && handOver(*step, match, stack[depth])) {
                ++depth;
                continue;
            }
            // Pages above the first difference were opened over the one being replaced, so they go
            // from the top down before the new page is added.
            while (stack.size() > depth) {
                Page dropped = stack.takeLast();
                release(dropped.widget);
            }
            QWidget *page = buildPage(*step, isLeaf ? match : parentMatch);
            if (isLeaf)
                opened = page;
            stack.append(Page { isLeaf ? match.location : key, key, path, page });
            navigator->addWidget(page);
            ++depth;
        }
        // Pages left above the leaf are closed: with a list and a detail open, going to the list's
        // location keeps the list and drops the detail.
        while (stack.size() > depth) {
            Page dropped = stack.takeLast();
            release(dropped.widget);
        }
    }
    _currentBranch = leaf.branch;
    showCurrent();
    focusFirstField(opened, *this);
}

// Gives an open page a new request instead of rebuilding it. Location and key change only after
// the receiver accepts, so a refusal leaves the entry as it was, and a repeat of the accepted
// location matches by key.
bool RouterService::handOver(const RouteEntry &entry, const RouteMatch &match, Page &page)
{
    if (!page.widget)
        return false;
    const ScreenRequest request = entry.screen(match);
    const auto receiver = requestReceivers().constFind(request.screenName);
    if (receiver == requestReceivers().constEnd() || !*receiver || !(*receiver)(page.widget, request, match))
        return false;
    page.location = match.location;
    page.key = match.location;
    return true;
}

void RouterService::ensureShell()
{
    if (_shell)
        return;
    _shell = new MainNavigationWrapper(*this);
    _root->addWidget(_shell);
}

void RouterService::dropShell()
{
    if (!_shell)
        return;
    // Branch pages sit in the shell's navigators and are deleted with it, so the lists are only
    // emptied. Keeping them would leave pointers to deleted widgets.
    for (QList<Page> &stack : _branches)
        stack.clear();
    MainNavigationWrapper *shell = _shell;
    _shell = nullptr;
    release(shell);
    _currentBranch = 0;
}

void RouterService::clearFullScreen()
{
    for (Page &page : _fullScreen)
        release(page.widget);
    _fullScreen.clear();
}

// Emits locationChanged on every call, even when the location is the same as before, so listeners
// must cope with repeats.
void RouterService::showCurrent()
{
    if (!_fullScreen.isEmpty()) {
        _fullScreenStack->setCurrentWidget(_fullScreen.last().widget);
        _root->setCurrentWidget(_fullScreenStack);
    } else if (_shell) {
        const QList<Page> &stack = _branches[size_t(_currentBranch)];
        _shell->showBranch(_currentBranch);
        if (!stack.isEmpty())
            _shell->branchNavigator(_currentBranch)->setCurrentWidget(stack.last().widget);
        _root->setCurrentWidget(_shell);
    }
    const QString location = currentLocation();
    // The shell is told the location even while a full-screen page covers it.
    if (_shell)
        _shell->setLocation(location);
    Q_EMIT locationChanged(location);
}

// Takes ownership of the page. It shares the location of the page below, but "#page" is added to
// its key ("/items" becomes "/items#page"), so a later go() does not mistake it for the page of
// that location.
void RouterService::pushPage(QWidget *page, std::function<void()> onPopped)
{
    if (!page)
        return;
    if (!_fullScreen.isEmpty()) {
        const Page &below = _fullScreen.last();
        _fullScreen.append(Page { below.location, below.key + QStringLiteral("#page"), {}, page, std::move(onPopped) });
        _fullScreenStack->addWidget(page);
    } else if (_shell && !_branches[size_t(_currentBranch)].isEmpty()) {
        QList<Page> &stack = _branches[size_t(_currentBranch)];
        const Page &below = stack.last();
        stack.append(
            Page { below.location, below.key + QStringLiteral("#page"), below.path, page, std::move(onPopped) });
        _shell->branchNavigator(_currentBranch)->addWidget(page);
    } else {
        // Nothing to open it over.
        release(page);
        return;
    }
    showCurrent();
    focusFirstField(page, *this);
}

bool RouterService::canPop() const
{
    // The last full-screen page can close only if a shell lies beneath it, otherwise the view
    // would be left empty.
    if (!_fullScreen.isEmpty())
        return _fullScreen.size() > 1 || _shell;
    return _shell && _branches[size_t(_currentBranch)].size() > 1;
}

void RouterService::pop()
{
    if (!canPop())
        return;
    // The entry leaves its list before anything else happens, so the callback sees the finished
    // state and may itself navigate.
    Page popped = !_fullScreen.isEmpty() ? _fullScreen.takeLast() : _branches[size_t(_currentBranch)].takeLast();
    release(popped.widget);
    showCurrent();
    // The page below is current again when its callback runs.
    if (popped.onPopped)
        popped.onPopped();
}

// Returns to a branch as it was left, with its whole stack, and closes any full-screen pages. A
// branch with no pages yet opens at its root through go(), and so passes the guard.
void RouterService::goBranch(int branch)
{
    if (branch < 0 || branch > 4)
        return;
    if (!_shell || _branches[size_t(branch)].isEmpty()) {
        go(RouteTable::branchRoot(branch));
        return;
    }
    // A branch left open by rights that have since narrowed is not shown again.
    if (!mayOpen(_branches[size_t(branch)].last().location)) {
        go(RouteTable::branchRoot(branch));
        return;
    }
    clearFullScreen();
    _currentBranch = branch;
    showCurrent();
}

std::shared_ptr<const SearchData> RouterService::searchData() const
{
    if (_deps.searchSource)
        return _deps.searchSource();
    // One shared empty object, so callers without a search source need no null check.
    static const auto nothingLoaded = std::make_shared<const SearchData>();
    return nothingLoaded;
}

void RouterService::openAddItemDialog(QWidget *context, std::function<void()> onClosed)
{
    // A refusal still runs onClosed, so a caller waiting for the dialog to close can carry on.
    if (!mayOpen(QStringLiteral("/items/add"))) {
        if (onClosed)
            onClosed();
        return;
    }
    if (_deps.openAddItemDialog) {
        _deps.openAddItemDialog(context, std::move(onClosed));
        return;
    }
    // Stand-in until the item editor exists: names the dialog so the path can be tested.
    auto *dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("addItemDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Add Item"));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("AddItemDialog")));
    // With the router as context, the callback is disconnected if the router is destroyed before
    // the dialog finishes. It runs on accept and reject alike.
    if (onClosed)
        connect(dialog, &QDialog::finished, this, [onClosed = std::move(onClosed)](int) { onClosed(); });
    dialog->open();
}

} // namespace tarvello
