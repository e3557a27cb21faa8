// The desktop top bar.
#include "core/presentation/app_top_bar.h"

#include "core/presentation/widgets/validated_form.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/app_back_button.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/shell_status_chip.h"
#include "core/presentation/universal_search_dialog.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/staff_session.h"
#include "core/services/update/desktop_update_service.h"
#include "core/theme/palette.h"

#include <QtGui/QShortcut>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace tarvello {

// Keeps the bar in step with the route, the signed-in person, the settings and the window's width.
// The constructor creates the widgets and wires their signals once; after that `refresh`
// recomputes the texts, the visibility of most parts and the whole profile menu from the current
// state. New locations, resizes, settings and staff changes and a click on the avatar all lead to
// `refresh`, so nothing it sets should be changed elsewhere. The static helpers work from their
// arguments alone: the location is cut to its path, and the path picks the greeting or a title
// with its way back.
QString AppTopBar::pathOf(const QString &location)
{
    const qsizetype question = location.indexOf(QLatin1Char('?'));
    return (question < 0 ? location : location.left(question)).trimmed();
}

// Expects a path already cut by `pathOf`; "/dashboard?x=1" would not match. An empty path counts
// as the dashboard.
bool AppTopBar::isDashboardPath(const QString &path)
{
    return path.isEmpty() || path == QLatin1String("/") || path == QLatin1String("/dashboard");
}

// The first match wins, so a longer prefix must stand above the shorter one it begins with: below
// "/finance/contacts", the test for "/finance/contacts/add" would never be reached. Each result
// holds the title, an optional subtitle and the route to go back to.
AppTopBar::Title AppTopBar::titleFor(const QString &path)
{
    const auto starts = [&path](const char *prefix) { return path.startsWith(QLatin1String(prefix)); };
    const QString home = QStringLiteral("/");
    // Compared whole, because as a prefix it would catch each of the finance pages below.
    if (path == QLatin1String("/finance"))
        return { QStringLiteral("Expenses"), {}, home };
    if (starts("/finance/invoices"))
        return { QStringLiteral("Invoices & Studio"), {}, home };
    if (starts("/finance/contacts/add"))
        return { QStringLiteral("Add New Party"), {}, QStringLiteral("/finance/contacts") };
    if (starts("/finance/contacts"))
        return { QStringLiteral("Parties & Directory"), {}, home };
    if (starts("/finance/expenses/add"))
        return { QStringLiteral("Expenses"), QStringLiteral("Add Expense"), QStringLiteral("/finance/expenses") };
    if (starts("/finance/expenses"))
        return { QStringLiteral("Expenses"), {}, home };
    if (starts("/finance/purchases/add"))
        return { QStringLiteral("Purchases"), QStringLiteral("Record Khareedi Bill"),
            QStringLiteral("/finance/purchases") };
    if (starts("/finance/purchases"))
        return { QStringLiteral("Purchases"), {}, home };
    // The back targets form a chain: returns lead to "/items/expiry", that leads to "/items", and
    // that leads home.
    if (starts("/items/expiry/returns"))
        return { QStringLiteral("Inventory & Items"),
            QStringLiteral("Expiry & Return › Supplier Returns & Debit Notes"), QStringLiteral("/items/expiry") };
    if (starts("/items/expiry"))
        return { QStringLiteral("Inventory & Items"), QStringLiteral("Expiry & Return"), QStringLiteral("/items") };
    if (starts("/items") || starts("/inventory"))
        return { QStringLiteral("Inventory & Items"), {}, home };
    if (starts("/reports"))
        return { QStringLiteral("Reports & Intelligence"), {}, home };
    if (starts("/more/migrate-data"))
        return { QStringLiteral("Data Migration"), QStringLiteral("Settings & More"), QStringLiteral("/more") };
    if (starts("/more"))
        return { QStringLiteral("Settings & More"), {}, home };
    if (starts("/team"))
        return { QStringLiteral("Staff & Team Management"), {}, QStringLiteral("/more") };
    // This and the edit page have to precede the plain "/profile" test, which would give them its
    // own title and send them home instead of to "/more".
    if (starts("/profile/shortcuts"))
        return { QStringLiteral("Hotkeys & Shortcuts"), {}, QStringLiteral("/more") };
    if (starts("/profile/edit"))
        return { QStringLiteral("Business Profile"), {}, QStringLiteral("/more") };
    if (starts("/profile"))
        return { QStringLiteral("My Profile"), {}, home };
    // An unlisted route is named after its last segment: "/tools/ledger" becomes "Ledger". Empty
    // parts are skipped, so a trailing slash does no harm.
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A path of slashes alone leaves no segments, and `last()` on an empty list is not allowed.
    if (segments.isEmpty())
        return { QStringLiteral("Tarvello"), {}, home };
    const QString last = segments.last();
    return { last.left(1).toUpper() + last.mid(1), {}, home };
}

// Measures the menu by its size hint, as it may not have been laid out yet. The menu must already
// be filled, which the avatar's click handler sees to by calling `refresh` first.
QPoint AppTopBar::profileMenuPosition() const
{
    // The avatar sits at the window's right edge: the menu opens leftwards under it, and
    // never past the window's edges.
    const QSize menu = _menu->sizeHint();
    const QRect inside(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    // Lines up the right edges of menu and avatar: with the avatar at x 946, 38 wide, and a menu
    // of 220, x becomes 946 + 38 − 220 = 764.
    QPoint at = _avatar->mapToGlobal(QPoint(_avatar->width() - menu.width(), _avatar->height()));
    // `QRect::right()` is one less than left plus width, hence the + 1. The inner `max` covers a
    // menu wider than the window: `std::clamp` is undefined when its upper limit lies below the
    // lower one, and the menu then starts at the left edge.
    at.setX(std::clamp(at.x(), inside.left(), std::max(inside.left(), inside.right() + 1 - menu.width())));
    return at;
}

// Works on whole hours, so 16:59 is still afternoon and 17:00 is evening. The hours 21 to 23 and 0
// to 3 fall through to the neutral greeting.
QString AppTopBar::greetingFor(int hour)
{
    if (hour >= 4 && hour <= 11)
        return QStringLiteral("Good Morning,");
    if (hour >= 12 && hour <= 16)
        return QStringLiteral("Good Afternoon,");
    if (hour >= 17 && hour <= 20)
        return QStringLiteral("Good Evening,");
    return QStringLiteral("Welcome back,");
}

// "My Store" and "User" count as names not yet set. With "My Store" and "asha" the letter is "A";
// with neither name set it is "M".
QString AppTopBar::avatarLetter(const QString &businessName, const QString &userName)
{
    if (!businessName.isEmpty() && businessName != QLatin1String("My Store"))
        return businessName.left(1).toUpper();
    if (!userName.isEmpty() && userName != QLatin1String("User"))
        return userName.left(1).toUpper();
    return QStringLiteral("M");
}

// `settings` may be null, and each use has to check for it; the router is held by reference and
// must outlive the bar. The closing `refresh` touches nearly every widget made here, so it has to
// stay last.
AppTopBar::AppTopBar(RouterService &router, SettingsBloc *settings, QWidget *parent)
    : QFrame(parent)
    , _router(router)
    , _settings(settings)
{
    setObjectName(QStringLiteral("appTopBar"));
    setFixedHeight(60);
    setStyleSheet(QStringLiteral("#appTopBar { border-bottom: 1px solid palette(mid); }"
                                 "QPushButton#searchBoxButton { text-align: left; border: 1px solid palette(mid);"
                                 " border-radius: 10px; padding: 0 10px; }"
                                 "QPushButton#searchBoxButton:focus, QToolButton#avatarButton:focus"
                                 " { border: 2px solid palette(highlight); }"
                                 "QToolButton#avatarButton { background: %1; color: white; border-radius: 19px;"
                                 " font-weight: 700; }")
                      .arg(palette::css(palette::kind::kOwner)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);

    _back = new AppBackButton;
    _back->setObjectName(QStringLiteral("topBarBackButton"));
    _title = new QLabel;
    _title->setObjectName(QStringLiteral("topBarTitleLabel"));
    // The title can hold the user's name, so markup in it must be shown as typed.
    _title->setTextFormat(Qt::PlainText);
    _title->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: 700;"));
    _title->setMinimumWidth(80);
    layout->addWidget(_back);
    // The only stretch in the row, so the title takes the spare width and the rest stays at the
    // right.
    layout->addWidget(_title, 1);

    _search = new QPushButton(QStringLiteral("⌕  Search anything...        Ctrl K"));
    _search->setObjectName(QStringLiteral("searchBoxButton"));
    _search->setFixedHeight(36);
    connect(_search, &QPushButton::clicked, this, &AppTopBar::openUniversalSearch);
    layout->addWidget(_search);

    auto *chip = new QFrame;
    chip->setObjectName(QStringLiteral("updateReadyChip"));
    chip->setStyleSheet(
        QStringLiteral("#updateReadyChip { background: %1; border-radius: 12px; }"
                       "QPushButton { color: %2; border: none; font-weight: 600; }")
            .arg(palette::css(palette::state::kSuccessTint), palette::css(palette::state::kSuccessInk)));
    auto *chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(8, 2, 4, 2);
    auto *chipOpen = new QPushButton(QStringLiteral("⟳ Update Ready"));
    chipOpen->setObjectName(QStringLiteral("updateReadyButton"));
    auto *chipClose = new QPushButton(QStringLiteral("✕"));
    chipClose->setObjectName(QStringLiteral("dismissUpdateButton"));
    chipLayout->addWidget(chipOpen);
    chipLayout->addWidget(chipClose);
    _updateChip = chip;
    layout->addWidget(chip);
    DesktopUpdateService &updates = DesktopUpdateService::instance();
    // Sets the state of the moment; the signal below reports later changes and passes its flag
    // straight to `setVisible`.
    chip->setVisible(updates.isReadyToInstall());
    connect(&updates, &DesktopUpdateService::isReadyToInstallChanged, chip, &QWidget::setVisible);
    connect(
        chipClose, &QPushButton::clicked, this, [] { DesktopUpdateService::instance().dismissUpdateNotification(); });
    // The box lives on the stack and `exec` waits for the answer, so its buttons are still valid
    // when they are compared below.
    connect(chipOpen, &QPushButton::clicked, this, [this] {
        QMessageBox box(this);
        box.setObjectName(QStringLiteral("updateReadyDialog"));
        box.setWindowTitle(QStringLiteral("Update Ready to Install"));
        box.setText(QStringLiteral("A new Tarvello update has been downloaded. All your local data and invoices will "
                                   "remain 100% safe. Would you like to restart now, or update tonight when closing?"));
        QPushButton *later = box.addButton(QStringLiteral("Dismiss for now"), QMessageBox::RejectRole);
        // A single "&" would mark a keyboard mnemonic; the doubled one shows as one ampersand.
        QPushButton *now = box.addButton(QStringLiteral("Restart && Update Now"), QMessageBox::AcceptRole);
        now->setStyleSheet(
            QStringLiteral("background: %1; color: white;").arg(palette::css(palette::state::kSuccessDeep)));
        box.exec();
        // Escape counts as the one button with the reject role, so it dismisses the notice just as
        // "Dismiss for now" does.
        if (box.clickedButton() == now)
            DesktopUpdateService::instance().userTriggeredInstallAndRestart();
        else if (box.clickedButton() == later)
            DesktopUpdateService::instance().dismissUpdateNotification();
    });

    // Whether the books reach the cloud, seen from every screen; a click tells more.
    layout->addWidget(new ShellStatusChip(this));

    _date = new QLabel;
    _date->setObjectName(QStringLiteral("dateLabel"));
    layout->addWidget(_date);

    // A shared counter PC: who is signed in, and the way back to the lock screen for the
    // next person.
    _counterUser = new QLabel;
    _counterUser->setObjectName(QStringLiteral("counterUserLabel"));
    // A member's name is typed by people too, so it is shown without reading markup.
    _counterUser->setTextFormat(Qt::PlainText);
    layout->addWidget(_counterUser);
    _switchUser = new QPushButton(QStringLiteral("⇄ Switch User"));
    _switchUser->setObjectName(QStringLiteral("switchUserButton"));
    _switchUser->setToolTip(QStringLiteral("Lock the counter for the next person"));
    // The lock comes before the sign-out, so whatever reacts to the sign-out runs after
    // `lockSession` has been called.
    connect(_switchUser, &QPushButton::clicked, this, [] {
        AppLockService::instance().lockSession();
        StaffSession::instance().signOut(); // the guard then shows the lock screen
    });
    layout->addWidget(_switchUser);
    // The name label, the switch button and the menu's edit entry all depend on who is signed in.
    connect(&StaffSession::instance(), &StaffSession::changed, this, &AppTopBar::refresh);

    _avatar = new QToolButton;
    _avatar->setObjectName(QStringLiteral("avatarButton"));
    _avatar->setFixedSize(38, 38);
    _avatar->setFocusPolicy(Qt::StrongFocus);
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("profileMenu"));
    // The order is needed: `refresh` refills the menu, and only then can its width be measured for
    // the position.
    connect(_avatar, &QToolButton::clicked, this, [this] {
        refresh();
        _menu->popup(profileMenuPosition());
    });
    layout->addWidget(_avatar);

    // On macOS Qt swaps the two modifiers, so CTRL means the Command key and META the Control key;
    // elsewhere META is the Windows key.
    for (const QKeySequence &keys : { QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::META | Qt::Key_K) }) {
        auto *shortcut = new QShortcut(keys, this);
        // These answer only while the focus is in the bar or one of its children, not from the
        // page below.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, &AppTopBar::openUniversalSearch);
    }
    if (_settings)
        connect(_settings, &SettingsBloc::stateChanged, this, &AppTopBar::refresh);
    refresh();
}

// The settings come first and the session's cached name second. A name of spaces only is trimmed
// to nothing and so falls back as well.
QString AppTopBar::businessName() const
{
    const QString fromSettings = _settings ? _settings->state().businessName.value_or(QString()).trimmed() : QString();
    return fromSettings.isEmpty() ? AuthSession::instance().cachedBusinessName() : fromSettings;
}

// Follows the same order as `businessName`, so both names switch from the cache to the settings in
// the same way.
QString AppTopBar::userName() const
{
    const QString fromSettings = _settings ? _settings->state().userName.value_or(QString()).trimmed() : QString();
    return fromSettings.isEmpty() ? AuthSession::instance().cachedUserName() : fromSettings;
}

// An empty location is allowed: `refresh` then asks the router where it is.
void AppTopBar::setLocation(const QString &location)
{
    _location = location;
    refresh();
}

// The title's form and the width of the search box depend on the window's width.
void AppTopBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    refresh();
}

// Can be repeated at any time once the constructor has built the widgets, as it sets each value
// anew and adds nothing to an earlier state. It also replaces the menu's actions, so no pointer to
// one may be kept across a call.
void AppTopBar::refresh()
{
    QString path = pathOf(_location);
    if (_location.isEmpty())
        path = pathOf(_router.currentLocation());
    // The window's width, not the bar's, decides between the wide and the narrow form.
    const int windowWidth = window()->width();
    const QString user = userName();
    if (isDashboardPath(path)) {
        _back->hide();
        const QDateTime now = platform::clock().now();
        const QString name = user.isEmpty() || user == QLatin1String("User") ? QStringLiteral("Welcome back!") : user;
        // The greeting already ends in a comma, so only a space is added: at 9 o'clock "Asha"
        // gives "Good Morning, Asha".
        _title->setText(greetingFor(now.time().hour()) + QLatin1Char(' ') + name);
    } else {
        const Title title = titleFor(path);
        _back->setFallbackRoute(title.backTarget);
        _back->show();
        if (title.subtitle.isEmpty())
            _title->setText(title.title);
        else if (windowWidth >= 1100)
            _title->setText(title.title + QStringLiteral(" › ") + title.subtitle);
        else
            _title->setText(title.subtitle);
    }
    // Uses the same limit as the title: at 1099 the box is 200 wide, at 1100 it is 300.
    _search->setFixedWidth(windowWidth < 1100 ? 200 : 300);
    // A fixed English locale keeps the names of days and months the same whatever the system's
    // language is.
    _date->setText(QLocale(QLocale::English, QLocale::UnitedStates)
                       .toString(platform::clock().now().date(), QStringLiteral("ddd, d MMM yyyy")));
    const QString business = businessName();
    _avatar->setText(avatarLetter(business, user));
    const StaffSession &counter = StaffSession::instance();
    _counterUser->setText(counter.isMember() ? QStringLiteral("👤 ") + counter.memberName() : QString());
    _counterUser->setVisible(counter.isMember());
    // Shown for a signed-in member even without a PIN, and with a PIN even when no member is
    // signed in.
    _switchUser->setVisible(counter.isMember() || AppLockService::instance().isPinEnabled());

    // Deletes the actions the menu owns, and their connections with them, so repeated calls do not
    // pile up entries.
    _menu->clear();
    // Names are free text, and a bare "&" in a menu would be taken as a mnemonic mark and vanish
    // from the name.
    QAction *header = _menu->addAction(escapeAmpersands(user + QLatin1Char('\n') + business));
    // Disabled because it only shows who is signed in and has nothing to trigger.
    header->setEnabled(false);
    _menu->addSeparator();
    // Without settings the bar assumes the dark theme and offers "Light Mode"; the action then
    // does nothing.
    const bool dark = _settings ? _settings->state().isDark() : true;
    // The action's object name is set here for each entry, and `this` as context ends the
    // connection if the bar goes first.
    const auto add = [this](const char *name, const QString &text, auto slot) {
        QAction *action = _menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("profileAction", QStringLiteral("☺  Business Profile"), [this] { _router.push(QStringLiteral("/profile")); });
    add("searchAction", QStringLiteral("⌕  Universal Search"), [this] { openUniversalSearch(); });
    // `dark` is copied as it was at this refresh. A settings change runs `refresh` again, so the
    // next action carries the new value.
    add("themeAction", dark ? QStringLiteral("☀  Light Mode") : QStringLiteral("☾  Dark Mode"), [this, dark] {
        if (_settings)
            _settings->add(ToggleTheme { !dark });
    });
    // Asked again at each refresh, so the entry comes and goes with the rights of the person
    // signed in.
    if (RouterService::mayOpen(QStringLiteral("/profile/edit"))) {
        add("editAction", QStringLiteral("✎  Edit Details"),
            [this] { _router.go(QStringLiteral("/profile/edit?tab=profile")); });
    }
    add("helpAction", QStringLiteral("?  Help && Support"), [this] { _router.push(QStringLiteral("/more/help")); });
    _menu->addSeparator();
    QAction *logout = add("logoutAction", QStringLiteral("⎋  Log Out"), [] { AuthSession::instance().logout(); });
    Q_UNUSED(logout);
}

// Reached from the search box, both shortcuts and the profile menu. Each call makes a new dialog
// that belongs to the window and deletes itself on closing.
void AppTopBar::openUniversalSearch()
{
    const QString symbol = _settings ? _settings->state().currencySymbol() : QStringLiteral("₹");
    // The lambda copies this pointer instead of `this`, so the dialog's search does not depend on
    // the bar, only on the router living long enough.
    RouterService *router = &_router;
    auto *dialog = new UniversalSearchDialog([router] { return router->searchData(); }, symbol, router, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Sent before the dialog opens, so directly connected listeners run while it is not yet on
    // screen.
    Q_EMIT searchOpened();
    // `open` returns at once, unlike `exec`, which is why the dialog is on the heap and not a
    // local variable.
    dialog->open();
}

} // namespace tarvello
