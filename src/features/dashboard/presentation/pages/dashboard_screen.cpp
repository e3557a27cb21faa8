// The home screen frame: states, layout widths, debounced reload, toast timing, keys.
#include "features/dashboard/presentation/pages/dashboard_screen.h"

#include "core/database/database_helper.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/widgets/counter_shortcuts.h"
#include "features/dashboard/presentation/widgets/dashboard_top_bar.h"
#include "features/dashboard/presentation/widgets/progress_ring.h"
#include "features/dashboard/presentation/widgets/stock_alerts.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tarvello {

// Shows a loading, error or loaded page for the current state of a dashboard holder, and builds
// the loaded page anew each time it is drawn. The constructor fills in empty section builders,
// takes the given holder or makes a private one, and connects signals to draw() or the debounce
// timer. A state change passes through onStateChanged(), draw() and buildLoadedPage() to
// placeFloating(), which positions the toast and advisor button over the scrolled content. Width
// flags must be up to date before a draw, since the layout is chosen while building. Callbacks
// given to sections, sheets and dialogs hold a QPointer and do nothing once the screen is gone.
DashboardScreen::DashboardScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("dashboardScreen"));
    // The page is the keyboard scope of the counter's function keys.
    setFocusPolicy(Qt::StrongFocus);

    // Bound by reference so that the defaults land in _deps itself, where each later rebuild looks
    // them up.
    DashboardSections &sections = _deps.sections;
    if (!sections.keyFigures)
        sections.keyFigures = buildKeyFiguresSection;
    if (!sections.salesOverview)
        sections.salesOverview = buildSalesOverviewSection;
    if (!sections.bottom)
        sections.bottom = buildBottomSection;
    if (!sections.outOfStockToast)
        sections.outOfStockToast = buildOutOfStockToast;
    if (!sections.collections)
        sections.collections = buildCollectionsSection;
    if (!sections.advisorButton)
        sections.advisorButton = buildAdvisorButton;

    // From here on _bloc is non-null, and the other methods dereference it without a check. A
    // given holder stays the caller's; a private one is owned by _privateBloc, which also marks
    // the screen as cut off from database reloads.
    _bloc = _deps.bloc;
    if (!_bloc) {
        _privateBloc = std::make_unique<DashboardBloc>(_deps.database ? *_deps.database : DatabaseHelper::instance());
        _bloc = _privateBloc.get();
    }

    _reloadTimer.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 percent, about 15 ms of the 300; the precise type
    // keeps to the millisecond.
    _reloadTimer.setTimerType(Qt::PreciseTimer);
    connect(&_reloadTimer, &QTimer::timeout, this, &DashboardScreen::onReloadTimer);
    _toastTimer.setSingleShot(true);
    connect(&_toastTimer, &QTimer::timeout, this, [this] {
        // Clearing the flag is enough: placeFloating() deletes a toast that is no longer meant to
        // show and closes the room kept for it.
        _toastVisible = false;
        placeFloating();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("dashboardPages"));
    layout->addWidget(_pages);

    // The first page added becomes the stack's current one. Later switches go by widget pointer,
    // so the order of the pages does not matter to draw().
    _loadingPage = new QWidget;
    _loadingPage->setObjectName(QStringLiteral("dashboardLoadingPage"));
    auto *loadingLayout = new QVBoxLayout(_loadingPage);
    loadingLayout->addWidget(new ProgressRing, 0, Qt::AlignCenter);
    _pages->addWidget(_loadingPage);

    auto *errorPage = new QWidget;
    errorPage->setObjectName(QStringLiteral("dashboardErrorPage"));
    auto *errorLayout = new QVBoxLayout(errorPage);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("dashboardErrorLabel"));
    // The message carries the text of a failure. Plain text keeps a "<" in it visible, where the
    // label's automatic format could take it for markup.
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(_error, 0, Qt::AlignCenter);
    _pages->addWidget(errorPage);

    _loadedPage = new QWidget;
    _loadedPage->setObjectName(QStringLiteral("dashboardLoadedPage"));
    auto *loadedLayout = new QVBoxLayout(_loadedPage);
    loadedLayout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("dashboardScrollArea"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes no focus, which leaves it with the page, where keyPressEvent() handles
    // F1 to F4 and Ctrl+R.
    _scroll->setFocusPolicy(Qt::NoFocus);
    loadedLayout->addWidget(_scroll);
    _pages->addWidget(_loadedPage);
    // The floating toast and advisor button follow the page's corners.
    _loadedPage->installEventFilter(this);

    // Connected before the private holder is asked to load at the end of the constructor, so none
    // of that load's states is missed.
    connect(_bloc, &DashboardBloc::stateChanged, this, &DashboardScreen::onStateChanged);
    // A holder that follows the books reloads itself; following them here too would read
    // every change twice.
    if (_deps.changes && !_bloc->followsChanges())
        connect(_deps.changes, &MutationNotifier::valueChanged, this, &DashboardScreen::requestReload);
    if (_deps.settings)
        connect(_deps.settings, &SettingsBloc::stateChanged, this, &DashboardScreen::refreshTopBar);
    // Profit, purchases and cash figures are drawn for the rights of the person at the
    // counter: a change of them draws the page again, in its place.
    connect(&StaffSession::instance(), &StaffSession::changed, this, &DashboardScreen::draw);

    // The flags come first because draw() may build a loaded page at once from a holder that
    // already has figures. The screen may not be in its final window yet, so showEvent() measures
    // again.
    updateLayoutFlags();
    draw();
    if (_privateBloc)
        _privateBloc->add(LoadDashboardData {});
}

DashboardScreen::~DashboardScreen()
{
    // Stop first: nothing may fire into a screen being taken apart.
    _reloadTimer.stop();
    _toastTimer.stop();
}

// Null until a loaded page has been built in a window narrower than kCompactWidth, and null again
// after a rebuild at a greater width.
DashboardTopBar *DashboardScreen::topBar() const
{
    return _topBar;
}

// Starting a running timer restarts it: requests at 0, 100 and 200 ms lead to one reload, at 500
// ms.
void DashboardScreen::requestReload()
{
    _reloadTimer.start(kReloadDebounceMs);
}

void DashboardScreen::onReloadTimer()
{
    // A private holder is not the application's: database changes leave it alone.
    if (_privateBloc)
        return;
    // Back from a screen that wrote nothing, a holder that follows the books has nothing new to read.
    if (_bloc->followsChanges() && _bloc->isCurrent())
        return;
    // A loaded state names its window, and the reload asks for that one again. In the other states
    // nothing is named, and nullopt leaves the choice to the holder.
    bool shown = false;
    const QString timeframe = shownTimeframe(&shown);
    _bloc->add(LoadDashboardData { shown ? std::optional<QString>(timeframe) : std::nullopt });
}

// `shown` reports whether figures are loaded, so that an empty timeframe in a loaded state is not
// mistaken for having none.
QString DashboardScreen::shownTimeframe(bool *shown) const
{
    const auto *loaded = std::get_if<DashboardLoaded>(&_bloc->state());
    *shown = loaded != nullptr;
    return loaded ? loaded->timeframe : QString();
}

void DashboardScreen::onStateChanged()
{
    const auto *loaded = std::get_if<DashboardLoaded>(&_bloc->state());
    // The out-of-stock toast: once per screen life, for a state that arrives while the
    // screen is shown (not the one it first showed), and only with notifications on.
    const bool notifications = !_deps.settings || _deps.settings->state().notificationsEnabled;
    if (loaded && _everShown && notifications && loaded->outOfStockCount >= 1 && !_toastShown) {
        // Both flags are set before draw() below, because buildLoadedPage() makes the toast only
        // while _toastVisible is true. _toastShown is never cleared, so a later load with more
        // empty products does not raise it again.
        _toastVisible = true;
        _toastShown = true;
        _toastTimer.start(kToastMs);
    }
    draw();
}

// Draws the holder's current state whatever triggered the call, so a signal, a resize or a change
// of rights can all use it without passing anything along.
void DashboardScreen::draw()
{
    const DashboardState &state = _bloc->state();
    if (const auto *error = std::get_if<DashboardError>(&state)) {
        _error->setText(error->message);
        // Adding the label to the error page's layout made that page its parent, so the page needs
        // no field of its own.
        _pages->setCurrentWidget(_error->parentWidget());
    } else if (const auto *loaded = std::get_if<DashboardLoaded>(&state)) {
        buildLoadedPage(*loaded);
        _pages->setCurrentWidget(_loadedPage);
    } else {
        // Reached for both the initial and the loading state.
        _pages->setCurrentWidget(_loadingPage);
    }
    placeFloating();
}

// Returns the builder's widget, or a titled placeholder card when the builder is empty or returns
// null. The caller therefore always has a widget to add, and gives it a parent by putting it in a
// layout.
QWidget *DashboardScreen::section(const DashboardSectionBuilder &builder, const DashboardSectionContext &context,
    const char *name, const QString &caption)
{
    if (builder) {
        if (QWidget *built = builder(context))
            return built;
    }
    // Holds the section's place until its builder is given.
    auto *card = new QFrame;
    card->setObjectName(QLatin1String(name));
    card->setProperty("role", QStringLiteral("card"));
    card->setMinimumHeight(120);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    auto *label = new QLabel(caption);
    label->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);
    return card;
}

void DashboardScreen::buildLoadedPage(const DashboardLoaded &state)
{
    // Read before the old content is taken out and set again on the new content, so that a reload
    // does not send the reader back to the top.
    const int scrolled = _scroll->verticalScrollBar()->value();
    // Sections hand these on to dialogs and screens that may outlive the page.
    const QPointer<DashboardScreen> self(this);
    DashboardSectionContext context { state, currencySymbol(), _wide, *_bloc,
        [self] {
            if (self)
                self->requestReload();
        },
        _deps.push };
    // Without settings the page counts as dark, the same default refreshTopBar() uses; the two
    // must agree or the bar and the sections would differ.
    context.dark = _deps.settings ? _deps.settings->state().isDark() : true;
    context.openRestock = _deps.openQuickRestock;
    context.showStockSheet
        = [self](const std::vector<JsonMap> &rows, const QString &title, const QString &subtitle, QRgb accent) {
              if (self)
                  self->showStockAlertModal(rows, title, subtitle, accent);
          };
    context.dismissToast = [self] {
        if (self)
            self->dismissStockAlert();
    };
    context.openAddItemDialog = _deps.openAddItemDialog;
    // Stays empty when there is no panel to open. The advisor builder may return null, which the
    // loop at the end of this method skips.
    if (_deps.makeAssistantPanel)
        context.openAdvisor = [self] {
            if (self)
                self->openPrakoriaAi();
        };

    // The new page is put together without a parent while the old one stays in the scroll area;
    // the swap comes only when it is complete.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("pageBackground"));
    auto *layout = new QVBoxLayout(content);
    const int side = _wide ? palette::spacing::kSection : palette::spacing::kLarge;
    layout->setContentsMargins(side, palette::spacing::kLarge, side, palette::spacing::kSection);
    layout->setSpacing(palette::spacing::kLarge);

    // Room at the top for the toast, so that it covers no figure while it shows.
    _toastRoom = new QWidget;
    _toastRoom->setObjectName(QStringLiteral("toastRoom"));
    _toastRoom->hide();
    layout->addWidget(_toastRoom);

    // Cleared because only a compact page gets a bar. Until the old content is deleted below, the
    // pointer would still lead to the previous bar.
    _topBar = nullptr;
    if (_compact) {
        DashboardTopBar::Deps bar;
        // The bar lives inside this screen and goes with it, so its callbacks capture `this`
        // directly, unlike the section callbacks above.
        bar.toggleTheme = [this] {
            if (_deps.settings)
                _deps.settings->add(ToggleTheme { !_deps.settings->state().isDark() });
        };
        bar.openProfile = [this] {
            if (_deps.push)
                _deps.push(QStringLiteral("/profile"), {});
        };
        bar.signOut = [this] {
            if (_deps.logout)
                _deps.logout();
        };
        _topBar = new DashboardTopBar(std::move(bar));
        layout->addWidget(_topBar);
        refreshTopBar();
    }
    // On a shared PC, home says who is at the counter.
    if (const StaffSession &counter = StaffSession::instance(); counter.isMember()) {
        auto *greeting = new QLabel(QStringLiteral("Welcome, %1!").arg(counter.memberName()));
        greeting->setObjectName(QStringLiteral("memberGreetingLabel"));
        // A member's name is shown as typed, even if it contains characters that look like markup.
        greeting->setTextFormat(Qt::PlainText);
        greeting->setStyleSheet(
            QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
        layout->addWidget(greeting);
    }

    layout->addWidget(section(_deps.sections.keyFigures, context, "keyFiguresSection", QStringLiteral("Key figures")));

    auto *middle = new QWidget;
    middle->setObjectName(QStringLiteral("middleSection"));
    // The two layout classes have no common type for the conditional operator, so one side is cast
    // to their base and the other converts to it.
    QBoxLayout *middleLayout = _wide ? static_cast<QBoxLayout *>(new QHBoxLayout(middle)) : new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(palette::spacing::kLarge);
    QWidget *sales = section(_deps.sections.salesOverview, context, "salesOverviewSection", QStringLiteral("Sales"));
    QWidget *collections
        = section(_deps.sections.collections, context, "collectionsSection", QStringLiteral("Collections"));
    if (_wide) {
        // The stretch factors share the width 60 to 40: about 600 and 400 of 1000 pixels. Top
        // alignment lets each card keep its own height instead of growing to match the taller one.
        middleLayout->addWidget(sales, 60, Qt::AlignTop);
        middleLayout->addWidget(collections, 40, Qt::AlignTop);
    } else {
        middleLayout->addWidget(sales);
        middleLayout->addWidget(collections);
    }
    layout->addWidget(middle);

    layout->addWidget(section(_deps.sections.bottom, context, "bottomSection", QStringLiteral("Invoices and stock")));
    // Takes up spare height on a tall window, so the sections stay together at the top.
    layout->addStretch(1);

    // takeWidget() hands ownership back, so the old content is deleted here, together with its top
    // bar and toast room.
    delete _scroll->takeWidget();
    _scroll->setWidget(content);
    _scroll->verticalScrollBar()->setValue(scrolled);

    // The toast and advisor button are children of _loadedPage, not of the scrolled content, so
    // they survive the swap above and have to be removed separately. Each rebuild makes them again
    // from the new context.
    delete _toast.data();
    delete _advisor.data();
    if (_toastVisible && state.outOfStockCount > 0 && _deps.sections.outOfStockToast)
        _toast = _deps.sections.outOfStockToast(context);
    if (_deps.sections.advisorButton)
        _advisor = _deps.sections.advisorButton(context);
    for (QWidget *floating : { _toast.data(), _advisor.data() }) {
        if (floating) {
            // As children of the page they stay put while the content scrolls. setParent() leaves
            // a widget hidden, hence the show() below; draw() positions them afterwards through
            // placeFloating().
            floating->setParent(_loadedPage);
            // A font or style that changes after it is placed (a theme switch) changes
            // its size: it is placed again, so its texts keep their room.
            floating->installEventFilter(this);
            floating->show();
        }
    }
}

StockAlertSheet *DashboardScreen::showStockAlertModal(
    const std::vector<JsonMap> &rows, const QString &title, const QString &subtitle, QRgb accent)
{
    const QPointer<DashboardScreen> self(this);
    _sheet = StockAlertSheet::open(this, { rows, title, subtitle, accent }, [self] {
        // The screen is checked twice, once when the sheet calls and again when the inventory
        // screen closes, as it may have gone in between.
        if (self && self->_deps.push)
            self->_deps.push(QStringLiteral("/items"), [self] {
                if (self)
                    self->requestReload();
            });
    });
    return _sheet;
}

AdvisorSheet *DashboardScreen::openPrakoriaAi()
{
    _advisorSheet = AdvisorSheet::open(this, _deps.makeAssistantPanel);
    return _advisorSheet;
}

AdvisorSheet *DashboardScreen::advisorSheet() const
{
    return _advisorSheet;
}

StockAlertSheet *DashboardScreen::stockSheet() const
{
    return _sheet;
}

void DashboardScreen::dismissStockAlert()
{
    // _toastShown stays true, so no later state brings the toast back.
    _toastTimer.stop();
    _toastVisible = false;
    // The toast's own button may be the caller: it goes once the click is over.
    if (QWidget *toast = _toast.data()) {
        // _toastVisible is already false, so placeFloating() would delete a toast still held here,
        // in the middle of its own button's click. With the pointer cleared it only closes the
        // room, and deleteLater() frees the widget once control is back in the event loop.
        _toast = nullptr;
        toast->hide();
        toast->deleteLater();
    }
    placeFloating();
}

// Brings the floating widgets in line with the flags and the page size: removes an expired toast,
// sizes and places the rest, and adjusts the room above the first section. It can be called at any
// time, since missing widgets are skipped.
void DashboardScreen::placeFloating()
{
    const QScopedValueRollback<bool> placing(_placing, true);
    // The toast leaves when its time is up; a rebuilt page brings it back only while shown.
    if (_toast && !_toastVisible)
        delete _toast.data();
    const int side = _wide ? palette::spacing::kSection : palette::spacing::kLarge;
    if (_toast) {
        // Sized in the fonts the theme gives its labels, not the ones they had before.
        _toast->ensurePolished();
        _toast->adjustSize();
        // Right-aligned to the sections' side margin: on a page 1200 wide, a toast of 300 and a
        // margin of 24 give x = 876.
        _toast->move(_loadedPage->width() - side - _toast->width(), kToastTop);
        _toast->raise();
    }
    if (_toastRoom) {
        // The first section starts a small gap under the toast: the page's top margin and
        // the spacing after the room count towards it.
        const int room
            = _toast ? kToastTop + _toast->height() + palette::spacing::kSmall - 2 * palette::spacing::kLarge : 0;
        // A toast 60 high ends at 14 + 60 = 74. The room is 74 + kSmall - 2 * kLarge; with one
        // kLarge above it and one below, the first section starts at 74 + kSmall. A very low toast
        // could make this negative, so it stops at 0.
        _toastRoom->setFixedHeight(std::max(0, room));
        _toastRoom->setVisible(_toast != nullptr);
    }
    if (_advisor) {
        _advisor->adjustSize();
        _advisor->move(_loadedPage->width() - palette::spacing::kSection - _advisor->width(),
            _loadedPage->height() - palette::spacing::kSection - _advisor->height());
        _advisor->raise();
    }
}

// Does nothing on a page without a bar, so the settings signal can call it at any width.
void DashboardScreen::refreshTopBar()
{
    if (!_topBar)
        return;
    const bool dark = _deps.settings ? _deps.settings->state().isDark() : true;
    _topBar->refresh(userName(), businessName(), dark);
}

// Measures the whole window, not this page, and reports whether a layout limit was crossed. At 799
// the page is compact, from 800 to 1099 neither, from 1100 wide; both flags are never true
// together.
bool DashboardScreen::updateLayoutFlags()
{
    const int width = window()->width();
    const bool wide = width >= kWideWidth;
    const bool compact = width < kCompactWidth;
    const bool changed = wide != _wide || compact != _compact;
    _wide = wide;
    _compact = compact;
    return changed;
}

void DashboardScreen::resizeEvent(QResizeEvent *event)
{
    // Only crossing a limit rebuilds the page: 1090 to 1110 does, 1000 to 1050 just moves the
    // floating widgets. While no figures are loaded the new flags are kept for the next draw.
    QWidget::resizeEvent(event);
    if (updateLayoutFlags() && std::holds_alternative<DashboardLoaded>(_bloc->state()))
        draw();
    else
        placeFloating();
}

bool DashboardScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _loadedPage && event->type() == QEvent::Resize)
        placeFloating();
    else if (event->type() == QEvent::LayoutRequest && !_placing
        && ((watched == _toast.data() && _toastVisible) || watched == _advisor.data()))
        placeFloating(); // never deletes the toast here: it is still meant to show
    // The events are only observed; passing them on lets the watched widgets still handle them.
    return QWidget::eventFilter(watched, event);
}

void DashboardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (updateLayoutFlags())
        draw();
    // _everShown also opens the way for the toast in onStateChanged(). Focus is taken only on the
    // first show, and only if no child has it, so that the function keys work without a click.
    if (!_everShown) {
        _everShown = true;
        if (!focusWidget())
            setFocus(Qt::OtherFocusReason);
    }
}

// Returns true for F1 to F4 even when the callback behind the key is missing. The three pushes
// pass an empty `onClosed`, so coming back requests no reload; the add item dialog does request
// one.
bool DashboardScreen::actOnFunctionKey(int key)
{
    const auto push = [this](const char *location) {
        if (_deps.push)
            _deps.push(QLatin1String(location), {});
    };
    switch (key) {
    case Qt::Key_F1:
        push("/finance/add");
        return true;
    case Qt::Key_F2:
        push("/finance/purchases");
        return true;
    case Qt::Key_F3:
        if (_deps.openAddItemDialog)
            _deps.openAddItemDialog(this, [self = QPointer<DashboardScreen>(this)] {
                if (self)
                    self->requestReload();
            });
        return true;
    case Qt::Key_F4:
        push("/items/expiry");
        return true;
    default:
        return false;
    }
}

void DashboardScreen::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is dropped so that it does not count as a modifier. Ctrl, Shift or Alt with
    // a function key still fails the test below and goes to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (mods == Qt::NoModifier && key >= Qt::Key_F1 && key <= Qt::Key_F4) {
        // Held down, a key acts once: its repeats are taken and do nothing.
        if (!event->isAutoRepeat())
            actOnFunctionKey(key);
        event->accept();
        return;
    }
    // The pull-down reload, from the keyboard: the window shown, not waiting for the load.
    if (mods == Qt::ControlModifier && key == Qt::Key_R) {
        // Skips the debounce timer and its checks, so it reloads with a private holder too.
        // Without figures on screen the key is left to the base class.
        bool shown = false;
        const QString timeframe = shownTimeframe(&shown);
        if (shown) {
            _bloc->add(LoadDashboardData { timeframe });
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// Takes the first name that is not blank: settings, then the sign-in service's cache, then "User".
// Trimming makes a name of spaces count as none.
QString DashboardScreen::userName() const
{
    if (_deps.settings) {
        const QString name = _deps.settings->state().userName.value_or(QString()).trimmed();
        if (!name.isEmpty())
            return name;
    }
    const QString cached = _deps.cachedUserName ? _deps.cachedUserName().trimmed() : QString();
    return cached.isEmpty() ? QStringLiteral("User") : cached;
}

// Follows the same order as userName(), ending in "My Store".
QString DashboardScreen::businessName() const
{
    if (_deps.settings) {
        const QString name = _deps.settings->state().businessName.value_or(QString()).trimmed();
        if (!name.isEmpty())
            return name;
    }
    const QString cached = _deps.cachedBusinessName ? _deps.cachedBusinessName().trimmed() : QString();
    return cached.isEmpty() ? QStringLiteral("My Store") : cached;
}

QString DashboardScreen::currencySymbol() const
{
    return _deps.settings ? _deps.settings->state().currencySymbol() : QStringLiteral("₹");
}

} // namespace tarvello
