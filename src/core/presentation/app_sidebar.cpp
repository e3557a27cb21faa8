// The desktop sidebar.
#include "core/presentation/app_sidebar.h"

#include "core/presentation/widgets/overlay_dialog.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/services/router_service.h"
#include "core/services/security/staff_session.h"
#include "core/services/update/desktop_update_service.h"
#include "core/theme/palette.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QUrl>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

// Builds the rail of navigation buttons once and afterwards changes only their highlight,
// visibility and tooltips. The constructor sends each navigation entry through `addEntry`, which
// files the button and its target route under the entry's number; the later passes walk those
// tables. A click hands the target to the router, and the highlight changes when `update` is
// called with a location. Staff session changes run the rights check again, and shortcut changes
// rename the two buttons that quote a key. The assistant button stands outside the tables and
// opens a sheet filled by a builder that all sidebars share.
QString pathOf(const QString &location)
{
    const QUrl url(location);
    return url.isValid() ? url.path() : location;
}

} // namespace

// A location decides alone when there is one; with an empty location the dashboard, inventory and
// settings entries fall back to the branch number and the others stay dark. Several entries may be
// active at once: "/finance/contacts?tab=customers" lights parties and customers, but not
// allParties.
bool AppSidebar::isEntryActive(Entry entry, const QString &location, int branchIndex)
{
    const auto byBranch = [&](int own) { return location.isEmpty() && branchIndex == own; };
    const QString path = pathOf(location);
    // The finance entries search the whole location, because the customers tab is named in the
    // query, which `path` no longer holds.
    const bool contacts = location.contains(QLatin1String("/finance/contacts"));
    switch (entry) {
    case Entry::dashboard:
        // Compared whole, since each absolute path starts with "/" and a prefix test would light
        // the dashboard everywhere. "/?tab=x" still counts, as its path is "/".
        return location.isEmpty() ? byBranch(0) : (path == QLatin1String("/") || path.isEmpty());
    case Entry::inventory:
        return location.isEmpty()
            ? byBranch(2)
            : (path.startsWith(QLatin1String("/items")) || path.startsWith(QLatin1String("/inventory")));
    case Entry::settings:
        return location.isEmpty()
            ? byBranch(4)
            : (path.startsWith(QLatin1String("/more")) || path.startsWith(QLatin1String("/settings")));
    case Entry::parties:
        return contacts;
    case Entry::customers:
        return contacts && location.contains(QLatin1String("customers"));
    case Entry::allParties:
        // The exact opposite of the customers test, so under contacts one of the two sub-entries
        // is lit and never both.
        return contacts && !location.contains(QLatin1String("customers"));
    case Entry::sales:
        // Covers both sub-entries of the group, so the frame stays lit whichever of them is open.
        // A route added to either must be added here too.
        return location.contains(QLatin1String("/finance/add"))
            || location.contains(QLatin1String("/finance/invoices"));
    case Entry::newBill:
        return location.contains(QLatin1String("/finance/add"));
    case Entry::invoices:
        return location.contains(QLatin1String("/finance/invoices"));
    case Entry::reports:
        return location.contains(QLatin1String("/reports"));
    case Entry::team:
        return location.contains(QLatin1String("/team"));
    }
    // Each enumerator returns above; this is reached only by a number cast to `Entry` that names
    // none of them.
    return false;
}

// Keeps a reference to the router, which must outlive the sidebar. The order matters: the rail's
// layout has to exist before the first `addEntry`, the settings button before the dot that sits on
// it, and all entries before the rights check.
AppSidebar::AppSidebar(RouterService &router, QWidget *parent)
    : QFrame(parent)
    , _router(router)
{
    setObjectName(QStringLiteral("appSidebar"));
    setFixedWidth(76);
    const QRgb active = palette::kind::kNavigation;
    // The same navigation colour at several strengths: alpha 46 of 255 is about 18 % for the fill,
    // 153 is 60 % for the rim, and 18, further down, is about 7 % for the group frame.
    const QString fill = palette::css(qRgba(qRed(active), qGreen(active), qBlue(active), 46));
    const QString rim = palette::css(qRgba(qRed(active), qGreen(active), qBlue(active), 153));
    // The look hangs on the dynamic properties "sub", "group" and "active". Rules naming two
    // properties are more specific than the plain active rule, so an active sub-entry gets a thin
    // left edge and a group's icon stays transparent inside its tinted frame.
    setStyleSheet(QStringLiteral(
        "#appSidebar { border-right: 1px solid palette(mid); }"
        "QToolButton { border: 1px solid transparent; border-radius: 12px; padding: 6px; font-size: 15pt; }"
        "QToolButton[sub=\"true\"] { font-size: 11pt; padding: 3px; }"
        "QToolButton[active=\"true\"] { background: %1; border: 1px solid %2;"
        " border-left: 3px solid %3; }"
        "QToolButton[sub=\"true\"][active=\"true\"] { border-left: 1px solid %2; }"
        // An active group frames its icon and its entries; only the active entry is tinted.
        "QFrame#navGroupFrame { border: 1px solid transparent; border-radius: 14px; }"
        "QFrame#navGroupFrame[active=\"true\"] { background: %4; border: 1px solid %2; }"
        "QToolButton[group=\"true\"][active=\"true\"] { background: transparent; border: 1px solid transparent; }"
        "QFrame#navGroupSeparator { background: %2; border: none; }"
        "QToolButton:focus { border: 2px solid palette(highlight); }")
                      .arg(fill, rim, palette::css(active),
                          palette::css(qRgba(qRed(active), qGreen(active), qBlue(active), 18))));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 12);
    layout->setSpacing(6);

    auto *logo = new QToolButton;
    logo->setObjectName(QStringLiteral("logoButton"));
    logo->setToolTip(QStringLiteral("Tarvello Home"));
    // From the program's resources, never a file beside wherever it was started from.
    const QPixmap image(QStringLiteral(":/assets/images/app_logo.png"));
    // A pixmap that could not be loaded is null; the letter then keeps the button visible and
    // clickable.
    if (!image.isNull()) {
        logo->setIcon(QIcon(image));
        logo->setIconSize(QSize(42, 42));
    } else {
        logo->setText(QStringLiteral("T"));
    }
    connect(logo, &QToolButton::clicked, this, [this] { _router.go(QStringLiteral("/")); });
    layout->addWidget(logo, 0, Qt::AlignHCenter);

    const auto divider = [layout] {
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        layout->addWidget(line);
    };
    divider();
    // The calls run in the order the entries appear from top to bottom.
    addEntry(Entry::dashboard, "dashboardNavButton", QStringLiteral("⌂"), QStringLiteral("Dashboard / Home"), 0,
        QStringLiteral("/"));
    addEntry(Entry::inventory, "inventoryNavButton", QStringLiteral("▣"), tooltip(Entry::inventory), 2,
        QStringLiteral("/items"));
    // A group's first entry must carry the same `Entry` as `beginGroup`: the rights check finds
    // the frame's button by that key and would dereference null otherwise.
    beginGroup(Entry::parties);
    addEntry(Entry::parties, "partiesNavButton", QStringLiteral("☷"), QStringLiteral("Parties Ledger"), 0,
        QStringLiteral("/finance/contacts"));
    addEntry(Entry::customers, "customersNavButton", QStringLiteral("☺"), QStringLiteral("Customers"), 0,
        QStringLiteral("/finance/contacts?tab=customers"), true);
    // Shares its target with the group's icon, so both light up on "/finance/contacts" and one
    // rights answer covers both.
    addEntry(Entry::allParties, "allPartiesNavButton", QStringLiteral("☎"), QStringLiteral("All Parties & Suppliers"),
        0, QStringLiteral("/finance/contacts"), true);
    endGroup();
    beginGroup(Entry::sales);
    addEntry(Entry::sales, "salesNavButton", QStringLiteral("₹"), QStringLiteral("Sales & Billing"), 3,
        QStringLiteral("/finance/invoices"));
    addEntry(Entry::newBill, "newBillNavButton", QStringLiteral("⊕"), tooltip(Entry::newBill), 1,
        QStringLiteral("/finance/add"), true);
    addEntry(Entry::invoices, "invoicesNavButton", QStringLiteral("☰"), QStringLiteral("Invoices & Quotations Studio"),
        3, QStringLiteral("/finance/invoices"), true);
    endGroup();
    addEntry(Entry::reports, "reportsNavButton", QStringLiteral("◔"), QStringLiteral("Reports & Analytics"), 0,
        QStringLiteral("/reports"));
    addEntry(Entry::team, "teamNavButton", QStringLiteral("♟"), QStringLiteral("Teams & Staff Management"), -1,
        QStringLiteral("/team"));
    divider();
    // Takes up the spare height, which pushes settings and the assistant to the bottom of the
    // rail.
    layout->addStretch(1);
    addEntry(Entry::settings, "settingsNavButton", QStringLiteral("⚙"), QStringLiteral("Settings & Cloud Storage"), 4,
        QStringLiteral("/more"));

    // The blinking red dot on the settings entry while an update waits to be installed.
    QToolButton *settings = button(Entry::settings);
    // A child of the button but in no layout, so it is placed by hand, and it disappears with the
    // button when the settings entry is not offered.
    _updateDot = new QWidget(settings);
    _updateDot->setObjectName(QStringLiteral("updateDot"));
    _updateDot->setFixedSize(10, 10);
    _updateDot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 5px;").arg(palette::css(palette::state::kError)));
    // Opacity is animated through an effect because a child widget has no opacity of its own. The
    // effect and the animation both belong to the dot and go with it.
    auto *opacity = new QGraphicsOpacityEffect(_updateDot);
    _updateDot->setGraphicsEffect(opacity);
    auto *blink = new QPropertyAnimation(opacity, "opacity", _updateDot);
    blink->setDuration(700);
    // Starts and ends at 0.3 with the peak halfway, at 350 ms, so the endless loop shows no jump
    // where it restarts.
    blink->setKeyValueAt(0, 0.3);
    blink->setKeyValueAt(0.5, 1.0);
    blink->setKeyValueAt(1, 0.3);
    blink->setLoopCount(-1);
    blink->start();
    const auto placeDot = [this, settings](bool ready) {
        _updateDot->move(settings->width() - 6 - 10, 4);
        _updateDot->setVisible(ready);
    };
    // Applied once by hand for the state the service is in now; later changes arrive through the
    // signal.
    placeDot(DesktopUpdateService::instance().isReadyToInstall());
    connect(&DesktopUpdateService::instance(), &DesktopUpdateService::isReadyToInstallChanged, this, placeDot);

    auto *assistant = new QToolButton;
    assistant->setObjectName(QStringLiteral("assistantButton"));
    assistant->setText(QStringLiteral("✦"));
    assistant->setToolTip(QStringLiteral("Dizodevi VO (Local Duruda Assistant)"));
    connect(assistant, &QToolButton::clicked, this, &AppSidebar::openAssistant);
    layout->addWidget(assistant, 0, Qt::AlignHCenter);

    // Needs the full tables, so it comes after the last `addEntry`; from then on the session's
    // signal repeats it.
    offerOnlyWhatMayOpen();
    connect(&StaffSession::instance(), &StaffSession::changed, this, &AppSidebar::offerOnlyWhatMayOpen);
    connect(&KeyboardShortcutService::instance(), &KeyboardShortcutService::changed, this, &AppSidebar::nameTheKeys);
}

// Reads the shortcut table at each call and keeps no copy, so the constructor and `nameTheKeys`
// share one wording. If the table holds "F2" for "new_sale", the result is "New Bill (Counter POS)
// [F2]".
QString AppSidebar::tooltip(Entry entry)
{
    // The keys the shell really answers (a shopkeeper may have changed them), not the
    // counter's own F-keys, which mean other things there.
    KeyboardShortcutService &keys = KeyboardShortcutService::instance();
    switch (entry) {
    case Entry::inventory:
        return QStringLiteral("Inventory & Items (%1)").arg(keys.getShortcut(QStringLiteral("open_inventory")));
    case Entry::newBill:
        return QStringLiteral("New Bill (Counter POS) [%1]").arg(keys.getShortcut(QStringLiteral("new_sale")));
    default:
        return {};
    }
}

void AppSidebar::nameTheKeys()
{
    // These must be the entries for which `tooltip` has a text; for another one it returns an
    // empty string, which would wipe that button's tooltip and accessible name.
    for (const Entry entry : { Entry::inventory, Entry::newBill }) {
        if (QToolButton *entryButton = button(entry)) {
            entryButton->setToolTip(tooltip(entry));
            entryButton->setAccessibleName(entryButton->toolTip());
        }
    }
}

// Places the button by whether a group is open: in the open group's frame, otherwise directly on
// the rail. The first button in a frame becomes the group's icon and brings the separator with it.
void AppSidebar::addEntry(Entry entry, const char *objectName, const QString &icon, const QString &tooltip, int branch,
    const QString &target, bool subEntry)
{
    auto *button = new QToolButton;
    button->setObjectName(QLatin1String(objectName));
    button->setText(icon);
    button->setToolTip(tooltip);
    // The button's text is only a symbol, so a screen reader needs the tooltip's words as the
    // name.
    button->setAccessibleName(tooltip);
    button->setProperty("sub", subEntry);
    button->setFocusPolicy(Qt::StrongFocus);
    // Going to the target switches the shell to the target's branch (`branch`); the team
    // entry (-1) leaves the shell.
    Q_UNUSED(branch);
    // `target` is captured by copy; the parameter is a reference that may be gone long before a
    // click.
    connect(button, &QToolButton::clicked, this, [this, target] { _router.go(target); });
    if (_group) {
        // The cast holds because `beginGroup` gives each frame a `QVBoxLayout`.
        auto *groupLayout = static_cast<QVBoxLayout *>(_group->layout());
        // Stands for "no entry yet". Qt treats a layout whose widgets are all hidden as empty too,
        // so entries must not be hidden while their group is still being built.
        if (groupLayout->isEmpty()) {
            // The group's own icon, then a short line above its entries.
            button->setProperty("group", true);
            groupLayout->addWidget(button, 0, Qt::AlignHCenter);
            auto *separator = new QFrame;
            separator->setObjectName(QStringLiteral("navGroupSeparator"));
            separator->setFixedSize(24, 1);
            groupLayout->addWidget(separator, 0, Qt::AlignHCenter);
        } else {
            groupLayout->addWidget(button, 0, Qt::AlignHCenter);
        }
    } else {
        static_cast<QVBoxLayout *>(layout())->addWidget(button, 0, Qt::AlignHCenter);
    }
    // A second button under the same entry would replace the first in the table, and the first
    // would then miss every highlight and rights update. Add each entry once.
    _buttons.insert(int(entry), button);
    _targets.insert(int(entry), target);
}

// Puts the frame on the rail at once, so the group's place is where this is called. It stays open
// for each following `addEntry` until `endGroup`.
void AppSidebar::beginGroup(Entry entry)
{
    _group = new QFrame;
    _group->setObjectName(QStringLiteral("navGroupFrame"));
    auto *groupLayout = new QVBoxLayout(_group);
    groupLayout->setContentsMargins(2, 4, 2, 4);
    groupLayout->setSpacing(4);
    static_cast<QVBoxLayout *>(layout())->addWidget(_group);
    _groups.insert(int(entry), _group);
}

// Forgets only the pointer used while building; the frame lives on as the sidebar's child and in
// `_groups`. Without this call the next entries would land in the same frame.
void AppSidebar::endGroup()
{
    _group = nullptr;
}

// Two passes in a fixed order: the buttons first, then the frames, which copy the result of their
// own icon. If the icon is hidden, the whole frame goes, with its sub-entries.
void AppSidebar::offerOnlyWhatMayOpen()
{
    // The person at the counter is offered only what their rights open (the owner's
    // screens to a member only behind the master PIN).
    for (auto it = _buttons.begin(); it != _buttons.end(); ++it)
        it.value()->setVisible(RouterService::mayOffer(_targets.value(it.key())));
    // `isHidden` tells what was set on the button itself. `isVisible` would also be false while
    // the window is not yet shown, as during construction, and would hide the frames.
    for (auto it = _groups.begin(); it != _groups.end(); ++it)
        it.value()->setVisible(!_buttons.value(it.key())->isHidden());
}

QToolButton *AppSidebar::button(Entry entry) const
{
    return _buttons.value(int(entry));
}

// Tells whether the dot itself is switched on, even before the window is shown.
bool AppSidebar::isUpdateDotShown() const
{
    return !_updateDot->isHidden();
}

// Hides `QWidget::update()` for calls made through `AppSidebar`; a repaint needs the base class
// named. On "/finance/add" it lights newBill, the sales icon and the sales frame, and clears the
// others.
void AppSidebar::update(const QString &location, int branchIndex)
{
    for (auto it = _buttons.begin(); it != _buttons.end(); ++it) {
        const bool active = isEntryActive(Entry(it.key()), location, branchIndex);
        // An unset property reads as false, so the first call leaves inactive buttons alone. Only
        // real changes pay for restyling.
        if (it.value()->property("active").toBool() != active) {
            it.value()->setProperty("active", active);
            // Style sheet rules on a dynamic property are not evaluated again when it changes;
            // without this the old look would stay.
            it.value()->style()->unpolish(it.value());
            it.value()->style()->polish(it.value());
        }
    }
    for (auto it = _groups.begin(); it != _groups.end(); ++it) {
        const bool active = isEntryActive(Entry(it.key()), location, branchIndex);
        if (it.value()->property("active").toBool() != active) {
            it.value()->setProperty("active", active);
            it.value()->style()->unpolish(it.value());
            it.value()->style()->polish(it.value());
        }
    }
}

// Null for an entry that heads no group.
QFrame *AppSidebar::groupFrame(Entry entry) const
{
    return _groups.value(int(entry));
}

// One builder for the whole program, created at first use, so it can be registered before any
// sidebar exists.
AppSidebar::AssistantBuilder &AppSidebar::assistantBuilder()
{
    static AssistantBuilder builder;
    return builder;
}

void AppSidebar::setAssistantBuilder(AssistantBuilder builder)
{
    assistantBuilder() = std::move(builder);
}

namespace {

// The assistant in a sheet along the bottom of the window, 70 % of its height, over the
// dimmed window; a click above it or Escape closes it.
class AssistantSheet final : public OverlayDialog
{
public:
    // Calls `build` during construction only, so holding it by reference is enough.
    AssistantSheet(QWidget *window, const std::function<QWidget *(QWidget *)> &build)
        : OverlayDialog(window, palette::dashboard::kAdvisorBarrier)
    {
        setObjectName(QStringLiteral("assistantSheet"));
        // The sheet frees itself on closing; no pointer to it may be kept past that.
        setAttribute(Qt::WA_DeleteOnClose);
        const palette::Colours &c = palette::colours(isDark(window));
        auto *panel = new QFrame;
        panel->setObjectName(QStringLiteral("assistantSheetPanel"));
        panel->setStyleSheet(QStringLiteral("QFrame#assistantSheetPanel { background: %1; border: 1px solid %2;"
                                            " border-bottom: none; border-top-left-radius: %3px;"
                                            " border-top-right-radius: %3px; }")
                                 .arg(palette::css(c.surface), palette::css(c.cardBorder))
                                 .arg(palette::radius::kSheet));
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, 0);
        // The builder must return a widget, not null: it goes into the layout here and is given
        // the focus later.
        _body = build(this);
        layout->addWidget(_body);
        setContentAlignment(Qt::AlignBottom);
        setContent(panel);
    }

    QWidget *body() const { return _body; }

protected:
    // An area of 1280 × 801 gives 1280 × 560, since the fraction of 560.7 is cut off.
    QSize contentSize(QSize area) const override { return { area.width(), int(area.height() * 0.7) }; }

private:
    QWidget *_body = nullptr;
};

} // namespace

// Builds a new sheet at each call and reads the builder at that moment, so one registered after
// the sidebar was built still counts. It covers the whole window, not just the rail.
void AppSidebar::openAssistant()
{
    auto *sheet = new AssistantSheet(window(), [this](QWidget *sheetWidget) {
        return assistantBuilder() ? assistantBuilder()(_router, sheetWidget)
                                  : new QLabel(QStringLiteral("ExecutionAiPanel"));
    });
    sheet->present();
    sheet->body()->setFocus();
}

} // namespace tarvello
