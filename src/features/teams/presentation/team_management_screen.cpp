// The staff page.
#include "features/teams/presentation/team_management_screen.h"

#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/app_lock/recovery_key_dialog.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/presentation/widgets/toggle_switch.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/team_service.h"
#include "core/theme/palette.h"
#include "core/theme/team_palette.h"

#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Word wrap is on by default here, so a caller that needs a single line, such as a name or a chip,
// turns it off again afterwards. The banner passes an empty role and gets its colours from its own
// style sheet instead.
QLabel *textLabel(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    setRole(label, role);
    return label;
}

// The first arg call fills %1 and %2 together with the two colours; the second then fills the
// lowest marker left, %3, with the font size. The tag therefore carries its whole look itself and
// takes no theme role.
QLabel *tagLabel(const QString &text, QRgb tint, QRgb ink, QWidget *parent)
{
    auto *tag = new QLabel(text, parent);
    tag->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 2px 8px;"
                                      " font-size: %3px; font-weight: 700; }")
                           .arg(palette::css(tint), palette::css(ink))
                           .arg(palette::font::kCaption - 1));
    return tag;
}

// Only the quiet role leaves here with a style sheet of its own. setStyleSheet replaces what was
// set before, so a caller that wants more styling on a quiet button has to append to the existing
// sheet, as the remove button in buildMemberCard does.
QPushButton *actionButton(const QString &text, const QString &role, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    setRole(button, role);
    // The quiet look leaves no room of its own around a symbol: without it the frame
    // hugs the glyph like the style's bare one.
    if (role == QLatin1String("quiet")) {
        button->setStyleSheet(QStringLiteral("QPushButton { padding: %1px %2px; }")
                                  .arg(palette::spacing::kTight)
                                  .arg(palette::spacing::kSmall));
    }
    return button;
}

} // namespace

// The order matters: rebuild() reads the scroll bar of _scroll and raises _fab, so both must exist
// before it first runs. changed() is connected ahead of loadData(), so a list that arrives during
// or after the load redraws the page. The list is drawn once straight away and again when
// loadData() ends.
TeamManagementScreen::TeamManagementScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("teamManagementScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *add = actionButton(QStringLiteral("👤+"), QStringLiteral("quiet"), this);
    add->setObjectName(QStringLiteral("headerAddButton"));
    add->setToolTip(QStringLiteral("Add Staff Member"));
    add->setAccessibleName(QStringLiteral("Add Staff Member"));
    connect(add, &QPushButton::clicked, this, [this] { showMemberForm(); });
    ImmersiveScreenHeader::Options header;
    header.title = QStringLiteral("Staff & Team Management");
    header.backFallbackRoute = QStringLiteral("/more");
    header.actions = { add };
    header.hideOnWideLayout = false;
    layout->addWidget(new ImmersiveScreenHeader(header, this));

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("teamScrollArea"));
    // The list takes the width of the viewport, so wrapped labels break their lines to fit it and
    // the cards follow a resize without a rebuild.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(_scroll, 1);

    // The button is a child of the page but is put in no layout, which lets it float over the
    // scroll area. Its position is therefore worked out by placeFloatingButton().
    _fab = actionButton(QStringLiteral("+ Add Staff Member"), QStringLiteral("primary"), this);
    _fab->setObjectName(QStringLiteral("addStaffFab"));
    _fab->setMinimumWidth(200);
    connect(_fab, &QPushButton::clicked, this, [this] { showMemberForm(); });

    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, &TeamManagementScreen::loadData);

    connect(_deps.service, &TeamService::changed, this, &TeamManagementScreen::rebuild);
    rebuild();
    loadData();
}

// deleteLater leaves the deletion to the event loop, so a sheet or dialog whose own handler is
// still running is not destroyed underneath it.
TeamManagementScreen::~TeamManagementScreen()
{
    if (_sheet)
        _sheet->deleteLater();
    if (_removal)
        _removal->deleteLater();
}

// Gives the letters for the round badge on a member's card. "ravi kumar das" is cut into three
// parts, of which the first two give "RK"; "Anita" gives "A"; a name that is empty or only spaces
// gives "ST", so the badge is not left blank.
QString TeamManagementScreen::initialsOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("ST");
    // The first two parts: a double space makes the second one empty, giving one letter.
    const QStringList parts = trimmed.split(QLatin1Char(' '));
    QString initials;
    for (qsizetype i = 0; i < std::min<qsizetype>(parts.size(), 2); ++i) {
        if (!parts.at(i).isEmpty())
            initials += parts.at(i).at(0);
    }
    return initials.toUpper();
}

// The comparison is exact and case-sensitive, so "cashier" or a role not listed here gets the
// fallback pair. A new role needs its own branch to stand out. buildMemberCard uses the pair for
// both the initials badge and the role tag, which keeps them in one colour.
TeamManagementScreen::RoleColours TeamManagementScreen::roleColours(const QString &role)
{
    if (role == QLatin1String("Cashier"))
        return { palette::team::kCashierTint, palette::team::kCashierInk };
    if (role == QLatin1String("Billing Operator"))
        return { palette::team::kBillingTint, palette::team::kBillingInk };
    if (role == QLatin1String("Store Manager"))
        return { palette::team::kManagerTint, palette::team::kManagerInk };
    return { palette::team::kOtherTint, palette::team::kOtherInk };
}

// While _loading is set, rebuild() draws a single "Loading…" line in place of the cards, also when
// changed() triggers it during the call. The flag must be cleared before the last rebuild(), or
// that line would stay on the page.
void TeamManagementScreen::loadData()
{
    _loading = true;
    // The local copy is read at once; the backend's list arrives later through changed().
    _deps.service->loadTeamMembers();
    _loading = false;
    rebuild();
}

// The returned function can be kept by a sheet, a dialog or a pending future and called after the
// page is gone. It holds a guarded pointer that is checked at each call, and its own copy of the
// callback, so it reads nothing through the page. With the page gone or no callback set, the
// message is dropped.
TeamMessage TeamManagementScreen::messenger()
{
    QPointer<TeamManagementScreen> self(this);
    auto show = _deps.showMessage;
    return [self, show](const QString &text, const QColor &colour, int ms) {
        if (self && show)
            show(text, colour, ms);
    };
}

// With a member the form edits it, without one it adds a new one. One sheet is open at a time: a
// further call returns while _sheet is set. Nothing here clears _sheet by hand, so the check
// relies on it reading null once the finished sheet has been deleted.
void TeamManagementScreen::showMemberForm(const std::optional<TeamMember> &member)
{
    if (_sheet)
        return;
    _sheet = new MemberFormSheet(this, *_deps.service, member, messenger());
    connect(_sheet, &QDialog::finished, _sheet, &QObject::deleteLater);
    // The queued connection makes this run after the handlers of finished() have returned and the
    // deletion requested above has been posted first. Called directly, askForMasterLock() would
    // still find _sheet set and return without asking.
    connect(_sheet, &QDialog::finished, this, &TeamManagementScreen::askForMasterLock, Qt::QueuedConnection);
    _sheet->present();
}

// Runs after the member form closes, saved or not, and when a member is switched on. It does
// nothing without a lock service, while its own prompt or a member form is open, or once a master
// PIN is enabled, so calling it again costs nothing.
void TeamManagementScreen::askForMasterLock()
{
    // Staff sign in at the lock screen, which only a master PIN brings up.
    if (!_deps.lock || _lockPrompt || _sheet || _deps.lock->isPinEnabled())
        return;
    const QList<TeamMember> members = _deps.service->members();
    // none_of is also true for an empty list, so a page without staff stops here, as does one with
    // two blocked members. One blocked and one active member go on to the prompt.
    if (std::none_of(members.cbegin(), members.cend(), [](const TeamMember &m) { return m.isActive; }))
        return;
    const TeamMessage show = messenger();
    show(QStringLiteral("Staff sign in at the lock screen: set a Master PIN to switch it on."), message_colours::notice,
        4000);
    auto *dialog = new SetPinDialog(*_deps.lock, false, this);
    // Remembered so that a second call returns early while the prompt is open. As with _sheet, the
    // check counts on the pointer reading null after the dialog has deleted itself on closing.
    _lockPrompt = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Setting the PIN yields a recovery key, which is passed straight on to a second dialog. That
    // dialog gets the page as parent and not the PIN dialog, which deletes itself on closing and
    // would take a child with it. The inner lambda adapts the two-argument callback to the page's
    // messenger by adding the success colour.
    connect(dialog, &SetPinDialog::pinSet, this, [this](const QString &key) {
        const TeamMessage message = messenger();
        auto *shown = new RecoveryKeyDialog(
            key, [message](const QString &text, int ms) { message(text, message_colours::success, ms); }, this);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->open();
    });
    // open() returns at once and does not wait for an answer, so the result comes back through
    // pinSet. Closing the dialog without setting a PIN leaves nothing to undo here.
    dialog->open();
}

// Guarded against a second dialog in the same way as showMemberForm(). It does not go on to
// askForMasterLock(), since a removal cannot add an active member.
void TeamManagementScreen::confirmDelete(const TeamMember &member)
{
    if (_removal)
        return;
    _removal = new StaffRemovalDialog(this, *_deps.service, member, messenger());
    connect(_removal, &QDialog::finished, _removal, &QObject::deleteLater);
    _removal->present();
}

// The direction comes from the member as it was when its card was built: a blocked one (isActive
// false) gives activating true. This value picks the message and decides whether the master PIN is
// asked for; the change itself is made by the service, which is given only the id.
void TeamManagementScreen::toggleMember(const TeamMember &member)
{
    const bool activating = !member.isActive;
    const TeamMessage show = messenger();
    // The toggle is started before askForMasterLock(), which looks for an active member in the
    // service's list. Asked first, it would still see a sole blocked member as blocked and return.
    QFuture<bool> toggling = _deps.service->toggleActive(member.id);
    if (activating)
        askForMasterLock();
    // This part runs when the future finishes, which can be after this method has returned, so it
    // takes copies of the name and the messenger and not the member reference.
    toggling.then(lifetimeSafeContext(), [show, activating, name = member.name](bool) {
        if (activating)
            show(QStringLiteral("Staff \"%1\" Activated! Access allowed.").arg(name), message_colours::success, 2000);
        else
            show(QStringLiteral("🛑 Master Kill Switch: Staff \"%1\" Blocked!").arg(name), message_colours::error,
                2000);
    });
}

// Draws the whole list anew from the service's members and swaps it in, keeping no card from
// before. The focused widget is remembered by object name, so names must be unique and the same in
// each build: focus on editButton_7 goes to the new editButton_7. If that member is gone,
// findChild gives null and focus is not put back.
void TeamManagementScreen::rebuild()
{
    // Keyboard users keep their place across the redraw.
    QWidget *focused = QApplication::focusWidget();
    const QString focusName = focused && _list && _list->isAncestorOf(focused) ? focused->objectName() : QString();
    const int scrolled = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;

    // Created without a parent because the scroll area takes ownership in setWidget(). The build
    // methods use _list as the parent of what they create, so it has to point to the new widget
    // before they are called.
    _list = new QWidget;
    _list->setObjectName(QStringLiteral("teamList"));
    _listLayout = new QVBoxLayout(_list);
    // The extra 80 pixels at the bottom let the last card scroll clear of the floating button.
    _listLayout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, 80 + palette::spacing::kLarge);
    _listLayout->setSpacing(palette::spacing::kMedium);

    const QList<TeamMember> members = _deps.service->members();
    if (_loading) {
        _listLayout->addWidget(
            textLabel(QStringLiteral("Loading…"), QStringLiteral("faint"), _list), 0, Qt::AlignCenter);
    } else {
        _listLayout->addWidget(buildBanner());
        _listLayout->addWidget(buildOwnerCard());
        _listLayout->addWidget(buildFigures());

        auto *section = new QHBoxLayout;
        auto *title = textLabel(
            QStringLiteral("STORE COUNTER STAFF (%1)").arg(members.size()), QStringLiteral("caption"), _list);
        title->setObjectName(QStringLiteral("sectionLabel"));
        section->addWidget(title, 1);
        auto *addSmall = actionButton(QStringLiteral("+ Add Staff"), QStringLiteral("outline"), _list);
        addSmall->setObjectName(QStringLiteral("addStaffButton"));
        connect(addSmall, &QPushButton::clicked, this, [this] { showMemberForm(); });
        section->addWidget(addSmall);
        _listLayout->addLayout(section);

        if (members.isEmpty())
            _listLayout->addWidget(buildEmptyCard());
        for (const TeamMember &member : members)
            _listLayout->addWidget(buildMemberCard(member));
    }
    // Takes up the spare height, so a short list stays at the top and its cards are not stretched.
    _listLayout->addStretch(1);
    _scroll->setWidget(_list); // deletes the previous list
    // The offset was read before the swap, while the bar still belonged to the old list. The
    // scroll bar limits the value to its range, so an offset beyond a shorter list ends at its
    // bottom.
    _scroll->verticalScrollBar()->setValue(scrolled);
    if (!focusName.isEmpty()) {
        if (auto *again = _list->findChild<QWidget *>(focusName))
            again->setFocus(Qt::OtherFocusReason);
    }
    // The button and the scroll area are siblings, so the button has to be on top of it to be seen
    // and clicked.
    _fab->raise();
    placeFloatingButton();
}

// The rules name the frame's object name, so the gradient stays on the banner and is not repeated
// on the labels, which are frames too. Labels inside are transparent to let it show through; the
// badges set a background in their own sheet, which wins over the inherited rule.
QWidget *TeamManagementScreen::buildBanner()
{
    auto *banner = new QFrame(_list);
    banner->setObjectName(QStringLiteral("ownerBanner"));
    banner->setStyleSheet(
        QStringLiteral("QFrame#ownerBanner { border-radius: %1px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                       " stop:0 %2, stop:1 %3); } QFrame#ownerBanner QLabel { color: %4; background: transparent; }")
            .arg(palette::radius::kCard)
            .arg(palette::css(palette::team::kBannerStart), palette::css(palette::team::kBannerEnd),
                palette::css(palette::team::kOnBanner)));
    auto *layout = new QVBoxLayout(banner);
    layout->setContentsMargins(20, 18, 20, 18);
    auto *tag = new QLabel(QStringLiteral("OWNER MASTER CONTROL"), banner);
    tag->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: 800; letter-spacing: 1px;").arg(palette::font::kCaption - 1));
    layout->addWidget(tag);
    auto *title = textLabel(QStringLiteral("Anti-Theft Staff Access & 1-Click Master Kill Switch"), QString(), banner);
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 800;").arg(palette::font::kTitle));
    layout->addWidget(title);
    layout->addWidget(
        textLabel(QStringLiteral("Keep your purchase costs and net margins 100% hidden. Activate or block "
                                 "staff counter access instantly with the master switch."),
            QString(), banner));
    auto *badges = new QHBoxLayout;
    // The texts hold symbols outside Latin-1, so they are decoded as UTF-8.
    for (const char *badge :
        { "🛡️ Purchase Cost Hidden", "⚡ 4-Digit Quick PIN", "🔒 Net Margin Locked", "🛑 1-Click Kill Switch" }) {
        auto *label = new QLabel(QString::fromUtf8(badge), banner);
        label->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 3px 8px; }")
                                 .arg(palette::css(palette::team::kBannerBadge)));
        badges->addWidget(label);
    }
    badges->addStretch(1);
    layout->addLayout(badges);
    return banner;
}

// Both callbacks may be unset or give an empty text; either way the card falls back to "User" and
// "My Store". They are called at each rebuild, so a changed name shows up with the next redraw.
QWidget *TeamManagementScreen::buildOwnerCard()
{
    auto *card = new QFrame(_list);
    card->setObjectName(QStringLiteral("ownerCard"));
    setRole(card, QStringLiteral("card"));
    auto *layout = new QVBoxLayout(card);
    auto *top = new QHBoxLayout;
    const QString user = _deps.userName ? _deps.userName() : QString();
    auto *name = textLabel(user.isEmpty() ? QStringLiteral("User") : user, QStringLiteral("heading"), card);
    name->setObjectName(QStringLiteral("ownerNameLabel"));
    name->setWordWrap(false);
    top->addWidget(name);
    top->addWidget(
        tagLabel(QStringLiteral("STORE OWNER"), palette::team::kManagerTint, palette::team::kManagerInk, card));
    top->addStretch(1);
    layout->addLayout(top);
    const QString business = _deps.businessName ? _deps.businessName() : QString();
    auto *line = textLabel((business.isEmpty() ? QStringLiteral("My Store") : business)
            + QStringLiteral(" • Full System Administrator (All Access Unlocked)"),
        QStringLiteral("secondary"), card);
    line->setObjectName(QStringLiteral("ownerBusinessLabel"));
    layout->addWidget(line);
    return card;
}

// Only the active members are counted; the blocked figure is the rest. Five members with three
// active show 5, 3 and 2, so the last two always add up to the first.
QWidget *TeamManagementScreen::buildFigures()
{
    const QList<TeamMember> members = _deps.service->members();
    qsizetype active = 0;
    for (const TeamMember &member : members)
        active += member.isActive ? 1 : 0;
    auto *row = new QWidget(_list);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    struct Figure
    {
        const char *label;
        qsizetype value;
        const char *name;
        QRgb colour;
    };
    for (const Figure &figure : { Figure { "Store Staff", members.size(), "staffCountLabel", 0 },
             Figure { "Active Counters", active, "activeCountLabel", palette::state::kSuccess },
             Figure { "Blocked / Inactive", members.size() - active, "blockedCountLabel", palette::state::kError } }) {
        auto *box = new QFrame(row);
        setRole(box, QStringLiteral("card"));
        auto *boxLayout = new QVBoxLayout(box);
        auto *value = new QLabel(QString::number(figure.value), box);
        value->setObjectName(QLatin1String(figure.name));
        // The count of all staff takes the theme's heading colour; the other two their state's.
        if (figure.colour == 0)
            setRole(value, QStringLiteral("heading"));
        else
            value->setStyleSheet(QStringLiteral("color: %1; font-weight: 800;").arg(palette::css(figure.colour)));
        // font() gives a copy, so the larger size takes effect only through setFont() below.
        QFont big = value->font();
        big.setPixelSize(palette::font::kHeadline);
        big.setWeight(QFont::ExtraBold);
        value->setFont(big);
        boxLayout->addWidget(value);
        boxLayout->addWidget(textLabel(QLatin1String(figure.label), QStringLiteral("secondary"), box));
        layout->addWidget(box, 1);
    }
    return row;
}

// Appears below the figures when the service has no members. Its button opens the same form as the
// other add buttons, so the one-sheet check in showMemberForm() covers it as well.
QWidget *TeamManagementScreen::buildEmptyCard()
{
    auto *card = new QFrame(_list);
    card->setObjectName(QStringLiteral("emptyCard"));
    setRole(card, QStringLiteral("card"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    // Full width, centred inside: a wrapped label given only its own width would squeeze.
    auto *heading = textLabel(QStringLiteral("No Staff Members Added Yet"), QStringLiteral("heading"), card);
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);
    auto *text
        = textLabel(QStringLiteral("Add your billing cashiers, counter boys, or sales staff. Set a 4-digit PIN and "
                                   "keep purchase rates & profit margins protected."),
            QStringLiteral("secondary"), card);
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    auto *add = actionButton(QStringLiteral("Add First Staff Member"), QStringLiteral("primary"), card);
    add->setObjectName(QStringLiteral("addFirstStaffButton"));
    connect(add, &QPushButton::clicked, this, [this] { showMemberForm(); });
    layout->addWidget(add, 0, Qt::AlignHCenter);
    return card;
}

// The click handlers capture the member by value, because the reference is only good during the
// loop in rebuild(). They act on the state the card was drawn with until the next rebuild replaces
// the card.
QWidget *TeamManagementScreen::buildMemberCard(const TeamMember &member)
{
    const RoleColours colours = roleColours(member.role);
    auto *card = new QFrame(_list);
    // The id makes the name unique, which rebuild() needs to restore focus. The name also becomes
    // the selector of the blocked border below, which keeps that border off the labels inside, so
    // the id may hold only characters that a style sheet id selector accepts.
    card->setObjectName(QStringLiteral("memberCard_%1").arg(member.id));
    setRole(card, QStringLiteral("card"));
    // The theme's card, with a red-tinted border while the member is blocked.
    if (!member.isActive)
        card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 2px solid %2; }")
                                .arg(card->objectName(), palette::css(palette::team::kBlockedBorder)));
    card->setProperty("blocked", !member.isActive);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 12);

    auto *top = new QHBoxLayout;
    auto *initials = new QLabel(initialsOf(member.name), card);
    initials->setObjectName(QStringLiteral("initialsLabel_%1").arg(member.id));
    // The fixed 44 pixel square and the 22 pixel radius in the sheet below together make a circle;
    // change one and the other must follow.
    initials->setFixedSize(44, 44);
    initials->setAlignment(Qt::AlignCenter);
    initials->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 22px; font-weight: 800;"
                                           " font-size: %3px; }")
                                .arg(palette::css(colours.tint), palette::css(colours.ink))
                                .arg(palette::font::kBody + 2));
    top->addWidget(initials);
    auto *texts = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    auto *name = textLabel(member.name, QStringLiteral("heading"), card);
    name->setWordWrap(false);
    name->setObjectName(QStringLiteral("nameLabel_%1").arg(member.id));
    nameRow->addWidget(name);
    auto *role = tagLabel(member.role.toUpper(), colours.tint, colours.ink, card);
    role->setObjectName(QStringLiteral("roleTag_%1").arg(member.id));
    nameRow->addWidget(role);
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    auto *email = textLabel(
        member.email + (member.isEmailVerified ? QStringLiteral("  ✔") : QString()), QStringLiteral("secondary"), card);
    email->setObjectName(QStringLiteral("emailLabel_%1").arg(member.id));
    texts->addWidget(email);
    top->addLayout(texts, 1);

    auto *switchColumn = new QVBoxLayout;
    auto *toggle = new ToggleSwitch(card);
    toggle->setObjectName(QStringLiteral("activeSwitch_%1").arg(member.id));
    toggle->setAccessibleName(QStringLiteral("Active: %1").arg(member.name));
    toggle->setOnColour(QColor::fromRgba(palette::state::kSuccess));
    toggle->setChecked(member.isActive);
    // clicked() comes from the user's action and not from setChecked(), so showing a member's
    // state does not call the service.
    connect(toggle, &QAbstractButton::clicked, this, [this, member] { toggleMember(member); });
    switchColumn->addWidget(toggle, 0, Qt::AlignHCenter);
    auto *status = new QLabel(member.isActive ? QStringLiteral("Active") : QStringLiteral("Blocked"), card);
    status->setObjectName(QStringLiteral("statusLabel_%1").arg(member.id));
    status->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;")
                              .arg(palette::css(member.isActive ? palette::state::kSuccess : palette::state::kError)));
    switchColumn->addWidget(status, 0, Qt::AlignHCenter);
    top->addLayout(switchColumn);
    layout->addLayout(top);

    auto *bottom = new QHBoxLayout;
    // Only a hash of the PIN is kept, so there is nothing to reveal.
    auto *pin = textLabel(
        member.hasOwnPin ? QStringLiteral("PIN: ••••") : QStringLiteral("PIN: not set"), QStringLiteral("chip"), card);
    pin->setWordWrap(false);
    pin->setObjectName(QStringLiteral("pinChip_%1").arg(member.id));
    bottom->addWidget(pin);
    // A missing key reads as false, so a member with no stored permissions shows both this tag and
    // the finance one. A tag goes away only when its permission is stored as true.
    if (!member.permissions.value(QStringLiteral("can_view_purchase_price"), false)) {
        auto *tag = textLabel(QStringLiteral("🛡️ Cost Hidden"), QStringLiteral("chip"), card);
        tag->setWordWrap(false);
        tag->setObjectName(QStringLiteral("costHiddenTag_%1").arg(member.id));
        bottom->addWidget(tag);
    }
    if (!member.permissions.value(QStringLiteral("can_view_financials"), false)) {
        auto *tag = textLabel(QStringLiteral("🔒 Finance Locked"), QStringLiteral("chip"), card);
        tag->setWordWrap(false);
        tag->setObjectName(QStringLiteral("financeLockedTag_%1").arg(member.id));
        bottom->addWidget(tag);
    }
    bottom->addStretch(1);
    auto *edit = actionButton(QStringLiteral("✎"), QStringLiteral("quiet"), card);
    edit->setObjectName(QStringLiteral("editButton_%1").arg(member.id));
    edit->setToolTip(QStringLiteral("Edit Staff"));
    edit->setAccessibleName(QStringLiteral("Edit Staff"));
    connect(edit, &QPushButton::clicked, this, [this, member] { showMemberForm(member); });
    bottom->addWidget(edit);
    auto *remove = actionButton(QStringLiteral("🗑"), QStringLiteral("quiet"), card);
    remove->setObjectName(QStringLiteral("removeButton_%1").arg(member.id));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAccessibleName(QStringLiteral("Remove"));
    // Appended to the sheet that actionButton() set, since replacing it would lose the padding
    // around the symbol.
    remove->setStyleSheet(remove->styleSheet()
        + QStringLiteral(" QPushButton { color: %1; }").arg(palette::css(palette::state::kDeepRed)));
    connect(remove, &QPushButton::clicked, this, [this, member] { confirmDelete(member); });
    bottom->addWidget(remove);
    layout->addLayout(bottom);
    return card;
}

// Puts the button 24 pixels from the right and bottom edges, at its preferred size but no narrower
// than its minimum width. On a 1000 by 700 page, a preferred size of 180 by 40 is widened to 200
// by 40 and placed at x = 776, y = 636.
void TeamManagementScreen::placeFloatingButton()
{
    const QSize size = _fab->sizeHint().expandedTo(QSize(_fab->minimumWidth(), 0));
    _fab->setGeometry(QRect(QPoint(width() - size.width() - 24, height() - size.height() - 24), size));
}

// No layout moves the button, so each resize has to place it again; width() and height() already
// give the new size here. The list needs no rebuild, as the scroll area resizes it.
void TeamManagementScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

} // namespace tarvello
