// The navigation shell: layouts, branch switching, quick actions, hotkeys and scanner capture.
#include "core/presentation/main_navigation_wrapper.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/app_lock/inactivity_lock.h"
#include "core/presentation/app_sidebar.h"
#include "core/presentation/app_top_bar.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/shell_status_board.h"
#include "core/presentation/shell_status_chip.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/services/router_service.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// The billing counter's locations: a new sale and the edit of a stored one.
bool isCounterLocation(const QString &location)
{
    // Locations carry their query, as in "/finance/add?barcode=123", so the tests look for the
    // path within the text and do not compare the whole.
    return location.contains(QLatin1String("/finance/add"))
        || location.startsWith(QLatin1String("/finance/invoices/edit"));
}

} // namespace

std::function<void()> &dataReloadedCallback()
{
    // Created on the first call and handed out by reference, so it can be set or read at any point
    // of the start. It is empty until a shell has been built, and calling an empty std::function
    // throws, so a caller tests it first.
    static std::function<void()> callback;
    return callback;
}

MainNavigationWrapper::MainNavigationWrapper(RouterService &router, QWidget *parent)
    : QWidget(parent)
    , _router(router)
{
    setObjectName(QStringLiteral("mainNavigationWrapper"));
    // Overrides stored in an earlier run apply from the start, not only once the
    // shortcuts screen has been opened.
    KeyboardShortcutService::instance().init();

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _sidebar = new AppSidebar(router);
    outer->addWidget(_sidebar);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _topBar = new AppTopBar(router, router.settings());
    column->addWidget(_topBar);
    // Without the top bar the narrow layout still says whether the books reach the cloud.
    _narrowStatus = new QWidget;
    _narrowStatus->setObjectName(QStringLiteral("narrowStatusStrip"));
    auto *strip = new QHBoxLayout(_narrowStatus);
    strip->setContentsMargins(8, 4, 8, 0);
    strip->addStretch();
    strip->addWidget(new ShellStatusChip(_narrowStatus));
    column->addWidget(_narrowStatus);
    // The narrow strip is shown or hidden by the status tone, so a change of status has to run the
    // layout again and not just repaint the chip.
    connect(&ShellStatusBoard::instance(), &ShellStatusBoard::changed, this, &MainNavigationWrapper::applyLayout);
    _content = new QStackedWidget;
    _content->setObjectName(QStringLiteral("branchContent"));
    // One page stack for each branch, added in order, so that a branch number is also its index in
    // _content. showBranch() relies on that. Switching branches swaps whole stacks and leaves the
    // pages in the others as they were.
    for (size_t i = 0; i < _navigators.size(); ++i) {
        _navigators[i] = new QStackedWidget;
        _navigators[i]->setObjectName(QStringLiteral("branchNavigator%1").arg(i));
        _content->addWidget(_navigators[i]);
    }
    column->addWidget(_content, 1);

    _bottomBar = new QWidget;
    _bottomBar->setObjectName(QStringLiteral("bottomNavigationBar"));
    auto *bottom = new QHBoxLayout(_bottomBar);
    bottom->setContentsMargins(8, 4, 8, 4);
    // The order is the branch numbering: the position in this table is what a click passes to
    // goBranch() and what showBranch() compares with. Moving an entry sends its button to another
    // branch.
    const std::array<std::tuple<const char *, const char *, const char *>, 5> destinations { {
        { "Home", "homeNavButton", "⌂" },
        { "POS", "posNavButton", "₹" },
        { "Inventory", "inventoryBottomButton", "▣" },
        { "Invoices", "invoicesBottomButton", "☰" },
        { "More", "moreNavButton", "⋯" },
    } };
    for (size_t i = 0; i < destinations.size(); ++i) {
        const auto &[label, name, icon] = destinations[i];
        auto *button = new QToolButton;
        button->setObjectName(QLatin1String(name));
        // The icons lie outside Latin-1 and need fromUtf8(), while the labels are plain ASCII. The
        // line break puts the icon above the label in a text-only button.
        button->setText(QString::fromUtf8(icon) + QLatin1Char('\n') + QLatin1String(label));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        // A copy for each round of the loop, captured by value, so that every button keeps its own
        // number.
        const int branch = int(i);
        connect(button, &QToolButton::clicked, this, [this, branch] { _router.goBranch(branch); });
        bottom->addWidget(button, 1);
        _bottomButtons[i] = button;
    }
    // What may be opened depends on who is signed in, so the buttons are set once now and again at
    // each change of the staff session. A forbidden branch loses its button, while the others keep
    // their numbers.
    const auto offerBranches = [this] {
        for (size_t i = 0; i < _bottomButtons.size(); ++i)
            _bottomButtons[i]->setVisible(RouterService::mayOpen(RouteTable::branchRoot(int(i))));
    };
    offerBranches();
    connect(&StaffSession::instance(), &StaffSession::changed, this, offerBranches);
    column->addWidget(_bottomBar);
    outer->addLayout(column, 1);

    // A child of the shell but in no layout, so that it can float over the content. applyLayout()
    // therefore has to place it and raise it itself.
    _quickActionsButton = new QToolButton(this);
    _quickActionsButton->setObjectName(QStringLiteral("quickActionsButton"));
    _quickActionsButton->setText(QStringLiteral("+"));
    _quickActionsButton->setToolTip(QStringLiteral("Quick actions"));
    _quickActionsButton->setFixedSize(56, 56);
    // The radius of 28 is half of the fixed 56, which makes the button a circle; the two must
    // change together.
    _quickActionsButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white;"
                                                      " border-radius: 28px; font-size: 22pt; }"
                                                      "QToolButton:focus { border: 2px solid white; }")
                                           .arg(palette::css(palette::kind::kNavigation)));
    connect(_quickActionsButton, &QToolButton::clicked, this, &MainNavigationWrapper::openQuickActions);

    // Installed on the application, because shortcuts and scans must be seen whichever widget has
    // the focus. eventFilter() then narrows the stream down to this window.
    qApp->installEventFilter(this);
    // The callback outlives this shell, since the destructor does not clear it. The guarded
    // pointer turns a late call into nothing, and a newly built shell puts its own callback in
    // place.
    dataReloadedCallback() = [self = QPointer<MainNavigationWrapper>(this)] {
        if (self)
            self->reloadAfterRestore();
    };
    // Last, because it shows, hides and moves widgets that must all exist by now.
    applyLayout();
}

MainNavigationWrapper::~MainNavigationWrapper()
{
    qApp->removeEventFilter(this);
}

void MainNavigationWrapper::showBranch(int branch)
{
    // Stored before applyLayout(), which hides the quick actions button on branch 1.
    _branch = branch;
    _content->setCurrentIndex(branch);
    // A checkable button toggles itself when clicked, so every button is set here and exactly the
    // current one ends up checked, also when its own branch was tapped again.
    for (size_t i = 0; i < _bottomButtons.size(); ++i)
        _bottomButtons[i]->setChecked(int(i) == branch);
    applyLayout();
}

void MainNavigationWrapper::setLocation(const QString &location)
{
    _location = location;
    // Passes the branch of the latest showBranch() call. When both change, showBranch() has to
    // come first, or the sidebar is given the old branch with the new location.
    _sidebar->update(location, _branch);
    _topBar->setLocation(location);
    applyLayout();
}

void MainNavigationWrapper::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void MainNavigationWrapper::applyLayout()
{
    _wide = width() >= wideLayoutMinWidth;
    _sidebar->setVisible(_wide);
    // Narrower than isCounterLocation(): a new sale hides the top bar, while editing a stored
    // invoice keeps it.
    const bool atCounter = _location.startsWith(QLatin1String("/finance/add"));
    _topBar->setVisible(_wide && !atCounter);
    _narrowStatus->setVisible(
        !_wide && !atCounter && ShellStatusBoard::instance().status().tone != ShellStatus::Tone::hidden);
    _bottomBar->setVisible(!_wide);
    // Branch 1 is the "POS" entry of the bottom bar. In the wide layout the button is hidden along
    // with that bar.
    _quickActionsButton->setVisible(!_wide && _branch != 1);
    // Centred just above the bottom bar.
    const int barHeight = _bottomBar->isHidden() ? 0 : qMax(_bottomBar->height(), _bottomBar->sizeHint().height());
    // In a shell 400 by 800 with a bar 60 high, the button goes to x = (400 - 56) / 2 = 172 and y
    // = 800 - 60 - 56 - 12 = 672. The bar height uses isHidden() because isVisible() is false
    // until the window itself is shown, and the size hint helps before the first layout pass.
    _quickActionsButton->move(
        (width() - _quickActionsButton->width()) / 2, height() - barHeight - _quickActionsButton->height() - 12);
    _quickActionsButton->raise();
}

void MainNavigationWrapper::openQuickActions()
{
    auto *sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("quickActionSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QStringLiteral("Quick Actions"));
    auto *layout = new QVBoxLayout(sheet);
    auto *handle = new QFrame;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: palette(mid); border-radius: 2px;"));
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    auto *heading = new QLabel(QStringLiteral("Quick Actions"));
    heading->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: 700;"));
    layout->addWidget(heading);
    auto *grid = new QGridLayout;
    const std::array<std::tuple<const char *, const char *, QRgb>, 4> tiles { {
        { "createInvoiceTile", "Create\nInvoice", palette::kind::kCreateInvoice },
        { "addCustomerTile", "Add\nCustomer", palette::kind::kAddCustomer },
        { "addItemTile", "Add\nItem", palette::kind::kAddItem },
        { "addExpenseTile", "Add\nExpense", palette::kind::kAddExpense },
    } };
    // The sheet deletes itself on closing. The tile handlers hold it through this pointer, which
    // becomes null once it is gone.
    QPointer<QDialog> guard(sheet);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const auto &[name, label, color] = tiles[i];
        auto *tile = new QPushButton(QString::fromUtf8(label));
        tile->setObjectName(QLatin1String(name));
        tile->setMinimumSize(120, 72);
        tile->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; }").arg(palette::css(color)));
        // Runs parallel to `tiles` and to the switch below: an entry added or moved in one must be
        // added or moved in the others, or a tile is checked against the permission of another.
        static const std::array<const char *, 4> tileTargets { "/finance/add", "/finance/contacts/add", "/items/add",
            "/finance/expenses/add" };
        if (!RouterService::mayOpen(QString::fromLatin1(tileTargets[i]))) {
            // Not yet in the grid and so without a parent; nothing else would delete it.
            delete tile;
            continue;
        }
        connect(tile, &QPushButton::clicked, this, [this, guard, i] {
            // The sheet is closed before navigating, so that it does not stay modal over the page
            // or dialog that opens. Closing only schedules its deletion, so the tile whose click
            // is being handled lives until control is back in the event loop.
            if (guard)
                guard->close();
            switch (i) {
            case 0:
                _router.push(QStringLiteral("/finance/add"));
                break;
            case 1:
                _router.go(QStringLiteral("/finance/contacts/add?type=customer"));
                break;
            case 2:
                _router.openAddItemDialog(_router.currentPage());
                break;
            default:
                _router.push(QStringLiteral("/finance/expenses/add"));
                break;
            }
        });
        // The place follows from the index, two to a row: tile 3 goes to row 1, column 1. A
        // skipped tile leaves its cell empty and the others do not move.
        grid->addWidget(tile, int(i / 2), int(i % 2));
    }
    layout->addLayout(grid);
    // Returns at once and blocks only the parent window, which is why the sheet lives on the heap
    // and deletes itself on closing.
    sheet->open();
}

bool MainNavigationWrapper::eventFilter(QObject *watched, QEvent *event)
{
    // A false return lets the event go on to its receiver. While the shell is hidden it takes no
    // keys at all.
    if (event->type() != QEvent::KeyPress || !isVisible())
        return false;
    // Every key event reaches the focused widget first and then climbs to its parents;
    // act once, where it is first delivered, and only inside this shell's window.
    auto *target = qobject_cast<QWidget *>(watched);
    // The window object behind the widgets also receives key presses; it is not a QWidget, so the
    // cast gives null and it is passed over. Keys typed in a dialog have another window() and stay
    // with that dialog.
    if (!target || target->window() != window())
        return false;
    QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget() : window();
    if (target != first)
        return false;
    // True consumes the key, so the focused widget never sees it; false lets it be handled as
    // usual.
    return handleKeyPress(static_cast<QKeyEvent &>(*event));
}

bool MainNavigationWrapper::handleKeyPress(QKeyEvent &event)
{
    const qint64 now = platform::clock().now().toMSecsSinceEpoch();
    const qint64 previous = _lastKeyTime;
    // Updated on every key press that gets here, shortcuts and typing included, so the gap tested
    // further down is always that between two neighbouring keys.
    _lastKeyTime = now;

    // Ctrl+L locks at once, wherever the keyboard is, as the security page says; the PIN
    // leads back here.
    if (event.key() == Qt::Key_L && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier
        && AppLockService::instance().isPinEnabled()) {
        // Drops characters gathered before the lock, so that they cannot become the start of a
        // code scanned after coming back.
        _scannerBuffer.clear();
        lockNowAndComeBack(_router);
        return true;
    }

    const bool onCounter = isCounterLocation(_location);
    const bool typing = KeyboardShortcutService::isAnyTextInputFocused();
    KeyboardShortcutService &shortcuts = KeyboardShortcutService::instance();
    // At the counter none of these three shortcuts is taken here, so their keys stay available to
    // the counter page.
    if (!onCounter) {
        // The permission is part of the condition: a shortcut the user may not use is not consumed
        // but runs on through the checks below like an ordinary key.
        if (shortcuts.matches(QStringLiteral("new_sale"), event, typing)
            && RouterService::mayOpen(QStringLiteral("/finance/add"))) {
            _scannerBuffer.clear();
            _router.go(QStringLiteral("/finance/add"));
            return true;
        }
        // Inventory is already open under "/items", so there the key is left for the page to use.
        if (!_location.startsWith(QLatin1String("/items"))
            && shortcuts.matches(QStringLiteral("open_inventory"), event, typing)
            && RouterService::mayOpen(QStringLiteral("/items"))) {
            _scannerBuffer.clear();
            _router.go(QStringLiteral("/items"));
            return true;
        }
        if (shortcuts.matches(QStringLiteral("quick_add_product"), event, typing)
            && RouterService::mayOpen(QStringLiteral("/items/add"))) {
            _scannerBuffer.clear();
            if (_location.startsWith(QLatin1String("/items"))) {
                _router.openAddItemDialog(_router.currentPage());
            } else {
                _router.go(QStringLiteral("/items"));
                // Waits for the next turn of the event loop, so that currentPage() is asked after
                // go() has returned and the dialog opens over the page shown then. The visibility
                // test skips it if the shell has been hidden in between.
                QTimer::singleShot(0, this, [self = QPointer<MainNavigationWrapper>(this)] {
                    if (self && self->isVisible())
                        self->_router.openAddItemDialog(self->_router.currentPage());
                });
            }
            return true;
        }
    }

    // A scan typed into a focused text field belongs to that field (its Enter included).
    if (typing) {
        _scannerBuffer.clear();
        return false;
    }
    // A scanner sends its characters in quick succession, while a person is slower. A pause longer
    // than the limit starts a new code, so slow typing keeps dropping what it gathered. This runs
    // before Enter is examined, so an Enter that comes late finds an empty buffer.
    if (now - previous > scannerGapMs && !_scannerBuffer.isEmpty())
        _scannerBuffer.clear();
    // Only the main Enter ends a scan. The keypad's Enter goes into the branch below, where its
    // unprintable text is not added and the buffer stays as it is.
    const bool mainEnter = event.key() == Qt::Key_Return && !(event.modifiers() & Qt::KeypadModifier);
    if (!mainEnter) {
        // Keys such as Shift have no text and control characters are not printable, so neither
        // breaks up a code. The key is still passed on, since at this point it cannot be known
        // whether a scan is under way.
        if (!event.text().isEmpty() && event.text().at(0).isPrint())
            _scannerBuffer.append(event.text());
        return false;
    }
    // "ABC" and Enter count as a scan, and the Enter is consumed so that it does not also press a
    // focused button. After "12" the buffer is just cleared and Enter goes to the focused widget.
    if (_scannerBuffer.size() >= 3) {
        const QString code = _scannerBuffer.trimmed();
        _scannerBuffer.clear();
        actOnScannedCode(code);
        return true;
    }
    _scannerBuffer.clear();
    return false;
}

void MainNavigationWrapper::actOnScannedCode(const QString &code)
{
    // On the billing counter (also while it edits a stored bill) its own handler takes the
    // scan into the open bill.
    if (isCounterLocation(_location) || !RouterService::mayOpen(QStringLiteral("/finance/add")))
        return;
    // The code is encoded because it becomes part of a query: "A&B" is sent as "A%26B", where a
    // bare "&" would start another parameter and cut the code short.
    _router.push(QStringLiteral("/finance/add?barcode=") + QString::fromUtf8(QUrl::toPercentEncoding(code)));
}

void MainNavigationWrapper::reloadAfterRestore()
{
    // Products, invoices, parties, expenses and finance first, then the settings.
    _router.reloadSharedHolders();
    // The router may have no settings holder, in which case only the shared holders are reloaded.
    if (SettingsBloc *settings = _router.settings())
        settings->add(LoadSettings {});
    auto *message
        = new QLabel(QStringLiteral("✔ Welcome back! Your business data has been automatically loaded."), this);
    message->setObjectName(QStringLiteral("restoreMessageLabel"));
    message->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 12px; padding: 10px 14px;")
                               .arg(palette::css(palette::brand::kLink)));
    // The label is in no layout, so it must be given its size before its width can be used for
    // centring: 300 wide in a shell of 400, it starts at 50.
    message->adjustSize();
    message->move((width() - message->width()) / 2, height() - message->height() - 24);
    message->show();
    message->raise();
    // The label itself is the timer's receiver. If the shell goes first and takes the label with
    // it as its child, the pending deletion is dropped with it.
    QTimer::singleShot(4000, message, &QObject::deleteLater);
}

} // namespace tarvello
