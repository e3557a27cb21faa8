// The compact top bar and its account pop-up.
#include "features/dashboard/presentation/widgets/dashboard_top_bar.h"

#include "core/theme/palette.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

// Shows a greeting, a theme button and an account badge whose pop-up offers the profile and
// signing out. The bar decides nothing itself: clicks end in the callbacks held in `_deps`, and an
// empty callback makes its button do nothing. A badge click opens DashboardAccountMenu, whose
// `chosen` signal carries a short text key back to the bar, which picks the callback. The
// constructor leaves the names, the theme icon and the badge blank, so refresh has to run before
// the bar is shown and again when the user, business or theme changes.
QString buttonText(const QString &text)
{
    QString escaped = text;
    // Button text treats a single "&" as the mark of a shortcut key and hides it; doubling it
    // shows the character.
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QString DashboardTopBar::initialsFor(const QString &userName, const QString &businessName)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Trimming first keeps leading blanks from yielding an empty first word. A blank name still
    // splits into one empty word, which the test below sends on to the business name.
    const QStringList words = userName.trimmed().split(spaces);
    const QString first = words.value(0);
    // "User" counts as no name, in exactly that spelling. Otherwise the first two words give the
    // letters, so "store owner" becomes "SO" and further words are ignored.
    if (!first.isEmpty() && first != QLatin1String("User")) {
        QString letters = first.left(1).toUpper();
        if (!words.value(1).isEmpty())
            letters += words.value(1).left(1).toUpper();
        return letters;
    }
    // The default store name is handled like an empty one; both give "M".
    if (businessName.isEmpty() || businessName == QLatin1String("My Store"))
        return QStringLiteral("M");
    return businessName.left(1).toUpper();
}

DashboardTopBar::DashboardTopBar(Deps deps, QWidget *parent)
    : QFrame(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("dashboardTopBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, palette::spacing::kSmall, 0, palette::spacing::kSmall);
    layout->setSpacing(palette::spacing::kMedium);

    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *greeting = new QLabel(QStringLiteral("Good Morning,"));
    greeting->setObjectName(QStringLiteral("greetingLabel"));
    greeting->setProperty("role", QStringLiteral("secondary"));
    auto *welcome = new QLabel(QStringLiteral("Welcome back!"));
    welcome->setObjectName(QStringLiteral("welcomeLabel"));
    welcome->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kTitle).arg(palette::font::kBold));
    _business = new QLabel;
    _business->setObjectName(QStringLiteral("businessNameLabel"));
    // Plain text shows a name containing markup characters as typed instead of interpreting it.
    _business->setTextFormat(Qt::PlainText);
    _business->setProperty("role", QStringLiteral("secondary"));
    names->addWidget(greeting);
    names->addWidget(welcome);
    names->addWidget(_business);
    layout->addLayout(names, 1);

    _theme = new QPushButton;
    _theme->setObjectName(QStringLiteral("themeToggleButton"));
    _theme->setFixedSize(40, 40);
    _theme->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 20px;"
                                         " font-size: %1px; }"
                                         "QPushButton:focus { border: 2px solid palette(highlight); }")
                              .arg(palette::font::kTitle));
    // The click does not touch the icon; that changes when refresh is called with the new theme.
    connect(_theme, &QPushButton::clicked, this, [this] {
        if (_deps.toggleTheme)
            _deps.toggleTheme();
    });
    layout->addWidget(_theme, 0, Qt::AlignVCenter);

    _badge = new QToolButton;
    _badge->setObjectName(QStringLiteral("accountBadgeButton"));
    _badge->setFixedSize(40, 40);
    // Tool buttons take focus by Tab alone by default; this lets a click focus the badge too.
    _badge->setFocusPolicy(Qt::StrongFocus);
    _badge->setStyleSheet(
        QStringLiteral("QToolButton { background: palette(highlight); color: palette(highlighted-text);"
                       " border-radius: 20px; font-weight: %1; }"
                       "QToolButton:focus { border: 2px solid palette(text); }")
            .arg(palette::font::kBold));
    layout->addWidget(_badge, 0, Qt::AlignVCenter);

    // The menu is owned by the bar but opens as a window of its own, because of its Qt::Popup
    // flag, so the bar's edges do not clip it.
    _menu = new DashboardAccountMenu(this);
    connect(_badge, &QToolButton::clicked, this, [this] { _menu->popUpBelow(_badge); });
    // These keys must match the ones DashboardAccountMenu passes to choose; an unknown key is
    // ignored.
    connect(_menu, &DashboardAccountMenu::chosen, this, [this](const QString &value) {
        if (value == QLatin1String("profile") && _deps.openProfile)
            _deps.openProfile();
        else if (value == QLatin1String("logout") && _deps.signOut)
            _deps.signOut();
    });
}

void DashboardTopBar::refresh(const QString &userName, const QString &businessName, bool dark)
{
    _business->setText(businessName);
    // The icon shows the theme a press switches to.
    _theme->setText(dark ? QStringLiteral("☀") : QStringLiteral("☾"));
    _theme->setToolTip(dark ? QStringLiteral("Light mode") : QStringLiteral("Dark mode"));
    _badge->setText(initialsFor(userName, businessName));
    _badge->setToolTip(userName);
    _menu->setUserName(userName);
}

QString DashboardTopBar::initials() const
{
    return _badge->text();
}

DashboardAccountMenu::DashboardAccountMenu(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("accountMenu"));
    setFrameShape(QFrame::StyledPanel);
    // "%3" is filled in at both places: the error colour is the sign-out text at rest and its
    // background when focused.
    setStyleSheet(
        QStringLiteral("#accountMenu { background: palette(base); border: 1px solid palette(mid);"
                       " border-radius: %1px; }"
                       "QPushButton { text-align: left; border: none; border-radius: %2px;"
                       " padding: 8px 18px; }"
                       "QPushButton:focus { background: palette(highlight); color: palette(highlighted-text); }"
                       "QPushButton#signOutMenuButton { color: %3; }"
                       "QPushButton#signOutMenuButton:focus { color: palette(highlighted-text);"
                       " background: %3; }")
            .arg(palette::radius::kCard)
            .arg(palette::radius::kSmall)
            .arg(palette::css(palette::state::kError)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(2);
    _profile = new QPushButton;
    _profile->setObjectName(QStringLiteral("profileMenuButton"));
    _signOut = new QPushButton(QStringLiteral("Sign Out"));
    _signOut->setObjectName(QStringLiteral("signOutMenuButton"));
    // `_current` is the entry Enter and Space click, so it must point at a button from the start
    // and move together with the focus.
    _current = _profile;
    for (QPushButton *entry : { _profile, _signOut }) {
        entry->setAutoDefault(false);
        layout->addWidget(entry);
    }
    connect(_profile, &QPushButton::clicked, this, [this] { choose(QStringLiteral("profile")); });
    connect(_signOut, &QPushButton::clicked, this, [this] { choose(QStringLiteral("logout")); });
}

void DashboardAccountMenu::setUserName(const QString &userName)
{
    _profile->setText(buttonText(userName));
}

void DashboardAccountMenu::popUpBelow(QWidget *anchor)
{
    // The size is settled before width() is used below, as a new user name may have changed it.
    adjustSize();
    const QPoint corner = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height() + 4));
    // Lines up the right edges: with the anchor's right edge at x = 1000 and a menu 180 wide, the
    // menu starts at 820, 4 pixels under the anchor.
    move(corner.x() - width(), corner.y());
    show();
    raise();
    activateWindow();
    // Each opening starts on the profile entry, whichever one was current when the menu last
    // closed.
    _current = _profile;
    _current->setFocus(Qt::PopupFocusReason);
}

void DashboardAccountMenu::choose(const QString &value)
{
    // Hidden before the signal goes out, so the pop-up no longer holds the input when a handler
    // opens a screen or signs out.
    hide();
    Q_EMIT chosen(value);
}

void DashboardAccountMenu::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // With two entries, going up or down both lead to the other one; a third entry would need
        // separate next and previous steps.
        _current = _current == _profile ? _signOut : _profile;
        _current->setFocus(Qt::TabFocusReason);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Goes through the button's own clicked signal, so the keyboard and the mouse share the
        // path into choose.
        _current->click();
        return;
    case Qt::Key_Escape:
        // Closes without emitting `chosen`, so no callback runs.
        hide();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

} // namespace tarvello
