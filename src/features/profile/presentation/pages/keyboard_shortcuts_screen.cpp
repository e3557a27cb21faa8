// The keyboard shortcuts screen.
#include "features/profile/presentation/pages/keyboard_shortcuts_screen.h"

#include "core/presentation/widgets/validated_form.h"

#include "core/services/keyboard_shortcut_service.h"
#include "core/theme/palette.h"
#include "features/profile/presentation/pages/shortcut_remap_dialog.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Shows the shortcut actions as rows grouped by category, each with its current key combo, and
// lets the user rebind one or reset them all. The page keeps no copy of the bindings: each row is
// drawn from the service's action list and the combo the service returns for it. Both dialogs act
// on the service, and its change signal makes the page throw away its rows and build them again.
// The layout that holds the rows must therefore exist before the first rebuild, and the service
// must outlive the page.
QString iconGlyph(const QString &icon)
{
    // Built on the first call and shared by later ones, so drawing a row costs one lookup.
    static const QHash<QString, QString> glyphs = {
        { QStringLiteral("point_of_sale"), QStringLiteral("🧾") },
        { QStringLiteral("search"), QStringLiteral("🔍") },
        { QStringLiteral("person"), QStringLiteral("👤") },
        { QStringLiteral("medical_services"), QStringLiteral("🩺") },
        { QStringLiteral("save"), QStringLiteral("💾") },
        { QStringLiteral("print"), QStringLiteral("🖨") },
        { QStringLiteral("inventory"), QStringLiteral("📦") },
        { QStringLiteral("add_box"), QStringLiteral("➕") },
    };
    // An icon name without an entry falls back to the keyboard sign, so a new action still gets a
    // tile.
    return glyphs.value(icon, QStringLiteral("⌨"));
}

// The room around a text button's words; its colours come from the theme's role.
QString shortcutButtonPadding()
{
    return QStringLiteral("QPushButton { padding: %1px %2px; }")
        .arg(palette::spacing::kSmall)
        .arg(palette::spacing::kMedium);
}

} // namespace

// Builds the fixed frame once (title bar, tip card, scroll area) and leaves the rows to
// rebuildRows().
KeyboardShortcutsScreen::KeyboardShortcutsScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("keyboardShortcutsScreen"));
    // A null service is replaced by the shared instance here, before the connect and rebuild
    // below, because the rest of the class dereferences the pointer without checking it.
    if (!_deps.service)
        _deps.service = &KeyboardShortcutService::instance();

    auto *outer = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout();
    auto *title = new QLabel(QStringLiteral("Keyboard Shortcuts"), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    bar->addWidget(title);
    bar->addStretch(1);
    auto *reset = new QPushButton(QStringLiteral("⟲ Reset Defaults"), this);
    reset->setObjectName(QStringLiteral("resetDefaultsButton"));
    reset->setProperty("role", QStringLiteral("outline"));
    reset->setStyleSheet(shortcutButtonPadding());
    connect(reset, &QPushButton::clicked, this, &KeyboardShortcutsScreen::confirmResetDefaults);
    bar->addWidget(reset);
    outer->addLayout(bar);

    auto *scroll = new QScrollArea(this);
    // Lets the content follow the viewport's width, so the wrapped labels reflow; otherwise it
    // would keep its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setMaximumWidth(900);
    auto *column = new QVBoxLayout(content);
    auto *info = new QFrame(content);
    info->setObjectName(QStringLiteral("infoCard"));
    info->setProperty("role", QStringLiteral("infoPanel"));
    // The id selector keeps the rounding on the card itself; a bare declaration would also reach
    // the labels inside it.
    info->setStyleSheet(QStringLiteral("#infoCard { border-radius: 10px; }"));
    auto *infoLayout = new QVBoxLayout(info);
    auto *heading = new QLabel(QStringLiteral("💡 Smart Typing & Laptop Protection"), info);
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    infoLayout->addWidget(heading);
    auto *bullets = new QLabel(
        QStringLiteral("• Single-key shortcuts (like \"+\") are automatically silenced when typing inside customer "
                       "names, notes, or search boxes so your typing is never interrupted.\n"
                       "• If your laptop keyboard uses F1–F12 for volume/brightness, customize them here to any key "
                       "of your choice (e.g. \"+\", Space, or Ctrl combos)."),
        info);
    bullets->setWordWrap(true);
    infoLayout->addWidget(bullets);
    column->addWidget(info);
    // rebuildRows() empties only this inner layout, so the tip card above and the stretch below
    // survive each redraw.
    _sections = new QVBoxLayout();
    column->addLayout(_sections);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // Connected before init(), so a change signalled while the service initialises already redraws
    // the rows. The direct call to rebuildRows() fills the page even if no such signal comes.
    connect(_deps.service, &KeyboardShortcutService::changed, this, &KeyboardShortcutsScreen::rebuildRows);
    rebuildRows();
    _deps.service->init();
}

void KeyboardShortcutsScreen::rebuildRows()
{
    // The old rows leave at once: out of the layout they would still show, stacked at the
    // top corner, until their deletion comes round.
    while (QLayoutItem *item = _sections->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Deferred deletion lets an event handler still running on an old row finish before
            // its widget goes.
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, which must be deleted here; that does not delete
        // the widget it wraps.
        delete item;
    }
    // Categories keep the order in which the actions first name them: actions in A, B, A give the
    // headings A, B.
    QStringList categories;
    for (const ShortcutActionInfo &action : KeyboardShortcutService::actions()) {
        if (!categories.contains(action.category))
            categories.append(action.category);
    }
    for (const QString &category : categories) {
        // The page is only a first parent: adding the heading to the layout moves it under the
        // scrolled content, which also gets it shown on a page that is already visible.
        auto *heading = new QLabel(category.toUpper(), this);
        heading->setProperty("role", QStringLiteral("body"));
        heading->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 700; letter-spacing: 2px;"));
        _sections->addWidget(heading);
        // The theme's raised panel, rounded like the tip above it: the style's own frame
        // is a dark line in the light theme, and the page's grey leaves the descriptions
        // short of a readable contrast.
        auto *card = new QFrame(this);
        card->setObjectName(QStringLiteral("shortcutSectionCard"));
        card->setProperty("role", QStringLiteral("formCard"));
        card->setStyleSheet(
            QStringLiteral("#shortcutSectionCard { border-radius: %1px; }").arg(palette::radius::kCard));
        auto *rows = new QVBoxLayout(card);
        for (const ShortcutActionInfo &action : KeyboardShortcutService::actions()) {
            // Each category came from at least one action, so no card ends up empty, and rows keep
            // the service's order.
            if (action.category != category)
                continue;
            const QString combo = _deps.service->getShortcut(action.actionId);
            // Custom means different from the default, not edited: remapping an action back to its
            // default combo removes the badge.
            const bool custom = combo != action.defaultCombo;
            auto *row = new QWidget(card);
            auto *line = new QHBoxLayout(row);
            auto *icon = new QLabel(iconGlyph(action.icon), row);
            icon->setFixedSize(34, 34);
            icon->setAlignment(Qt::AlignCenter);
            icon->setProperty("role", QStringLiteral("accentTile"));
            icon->setStyleSheet(QStringLiteral("border-radius: 8px;"));
            line->addWidget(icon);
            auto *texts = new QVBoxLayout();
            auto *labelRow = new QHBoxLayout();
            auto *label = new QLabel(action.label, row);
            label->setStyleSheet(QStringLiteral("font-weight: 600;"));
            labelRow->addWidget(label);
            if (custom) {
                auto *badge = new QLabel(QStringLiteral("CUSTOM"), row);
                badge->setObjectName(action.actionId + QStringLiteral("CustomLabel"));
                badge->setStyleSheet(QStringLiteral("font-size: 9px; font-weight: 800; color: white; background: %1;"
                                                    "border-radius: 4px; padding: 1px 4px;")
                                         .arg(palette::css(palette::brand::kLink)));
                labelRow->addWidget(badge);
            }
            labelRow->addStretch(1);
            texts->addLayout(labelRow);
            auto *description = new QLabel(action.description, row);
            description->setProperty("role", QStringLiteral("body"));
            description->setWordWrap(true);
            texts->addWidget(description);
            // The stretch gives the texts the spare width and keeps the chip at the right edge.
            line->addLayout(texts, 1);
            // Button text treats a single & as a mnemonic mark and does not draw it, so a combo
            // containing one is escaped first.
            auto *chip = new QPushButton(escapeAmpersands(combo) + QStringLiteral("  ✎"), row);
            chip->setObjectName(action.actionId + QStringLiteral("ShortcutButton"));
            chip->setProperty("role", QStringLiteral("keyChip"));
            // Set before the chip is first styled, so style rules can select on it; the value
            // never changes afterwards because a redraw makes a new chip.
            chip->setProperty("custom", custom);
            // The click handler outlives this loop, so it holds its own copy of the id instead of
            // the loop's reference.
            const QString id = action.actionId;
            connect(chip, &QPushButton::clicked, this, [this, id] { openRemapDialog(id); });
            line->addWidget(chip);
            rows->addWidget(row);
        }
        _sections->addWidget(card);
    }
}

void KeyboardShortcutsScreen::openRemapDialog(const QString &actionId)
{
    // Created on the heap because open() returns at once; the dialog deletes itself when it
    // closes.
    auto *dialog = new ShortcutRemapDialog(*_deps.service, actionId, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ShortcutRemapDialog::saved, this, [this](const QString &id, const QString &combo) {
        // The id stands in for the label if no action matches. With the label "Search" and the
        // combo "F2" the message reads "Shortcut updated: Search → F2".
        QString label = id;
        for (const ShortcutActionInfo &action : KeyboardShortcutService::actions()) {
            if (action.actionId == id)
                label = action.label;
        }
        if (_deps.showMessage)
            _deps.showMessage(QStringLiteral("Shortcut updated: ") + label + QStringLiteral(" → ") + combo, 4000);
    });
    dialog->open();
}

// Asks before resetting; the bindings change only in the accepted handler, so the rows stay as
// they are while the dialog is open.
void KeyboardShortcutsScreen::confirmResetDefaults()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("resetShortcutsDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Reset All Shortcuts?"));
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(QStringLiteral("Reset All Shortcuts?"), dialog);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    layout->addWidget(title);
    auto *text
        = new QLabel(QStringLiteral("This will restore all hotkeys back to standard Marg ERP / POS factory defaults "
                                    "(Plus for Sale, F2 for Search, F4 for Print, Ctrl+S for Save)."),
            dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("role", QStringLiteral("quiet"));
    cancel->setStyleSheet(shortcutButtonPadding());
    auto *confirm = new QPushButton(QStringLiteral("Reset to Defaults"), dialog);
    confirm->setObjectName(QStringLiteral("confirmResetButton"));
    confirm->setStyleSheet(
        QStringLiteral("color: white; background: %1; padding: 4px 12px;").arg(palette::css(palette::state::kDeepRed)));
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    layout->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // Escape and closing the window reject the dialog just as Cancel does, so only the confirm
    // button gets here. The rows are not touched: they follow the service's change signal.
    connect(dialog, &QDialog::accepted, this, [this] {
        _deps.service->resetToDefaults();
        if (_deps.showMessage)
            _deps.showMessage(QStringLiteral("All shortcuts restored to factory defaults!"), 4000);
    });
    dialog->open();
    // Focus starts on Cancel, so pressing Enter or Space straight away dismisses the dialog
    // instead of resetting every shortcut.
    cancel->setFocus();
}

} // namespace tarvello
