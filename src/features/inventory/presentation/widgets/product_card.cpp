// The product card.
#include "features/inventory/presentation/widgets/product_card.h"

#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "features/inventory/domain/product_list_rules.h"
#include "features/inventory/presentation/widgets/inventory_style.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {
namespace {

// A wrapping row would need a flow layout; two short rows of pills keep the card compact
// and readable at every width the list uses.
QWidget *pillRows(const QList<QWidget *> &pills, QWidget *parent, int perRow)
{
    auto *box = new QWidget(parent);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(palette::spacing::kTight);
    QHBoxLayout *row = nullptr;
    for (int i = 0; i < pills.size(); ++i) {
        // Starts a row at each multiple of perRow, which must be above zero: 7 pills at 5 per row
        // open rows at index 0 and 5.
        if (i % perRow == 0) {
            row = new QHBoxLayout;
            row->setSpacing(palette::spacing::kTight);
            rows->addLayout(row);
        }
        pills[i]->setParent(box);
        row->addWidget(pills[i]);
        // One stretch closes each row, full or not, and keeps its pills at the left at their own
        // width; with 7 pills at 5 per row that happens after index 4 and 6.
        if (i % perRow == perRow - 1 || i == pills.size() - 1)
            row->addStretch(1);
    }
    return box;
}

} // namespace

// Facts and actions are stored before building because the builders read them from the members.
// The wide or compact layout is chosen once here; update refuses facts that would need the other
// one.
ProductCard::ProductCard(Facts facts, Actions actions, QWidget *parent)
    : QFrame(parent)
    , _facts(std::move(facts))
    , _actions(std::move(actions))
{
    setObjectName(QStringLiteral("productCard"));
    setProperty("productId", _facts.product.id);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(card_rules::title(_facts.product));
    // The selector is the object name set above, so the card's border and surface apply to this
    // frame and not to the labels inside it.
    setStyleSheet(inventory_style::cardStyle(_facts.dark, QStringLiteral("#productCard")));
    if (_facts.compact)
        buildCompact();
    else
        buildWide();
}

// Describes the pills as name, text and style without creating widgets. buildPills makes labels
// from the list and update compares a new list with those labels, so the order here is also the
// order of _pills. Besides the facts it reads the staff session, so the same facts can give
// another list after a change of permission.
QList<ProductCard::Pill> ProductCard::pillsOf(const Facts &facts)
{
    using namespace inventory_style;
    const Product &p = facts.product;
    const bool compact = facts.compact;
    QList<Pill> pills;
    // The extra text is a further rule behind the pill's own sheet, so the code pill gains its
    // monospace font and keeps its colours and padding.
    const auto add = [&pills](const QString &name, const QString &text, PillTone tone, const QString &extra = {}) {
        pills.append({ name, text, pillStyle(tone) + extra });
    };
    if (const auto code = card_rules::code(p)) {
        if (compact)
            add(QStringLiteral("codePill"), QStringLiteral("SKU: ") + *code, PillTone::neutral);
        else
            add(QStringLiteral("codePill"), QStringLiteral("▥ ") + *code, PillTone::neutral,
                QStringLiteral(" QLabel { font-family: monospace; }"));
    }
    if (p.trackStock) {
        // Out of stock is tested before low stock, so a product that meets both gets the cross.
        // Compact cards leave the sign out and rely on the text and the tone.
        const QString sign = compact ? QString()
            : isOutOfStock(p)        ? QStringLiteral("✕ ")
            : isCardLowStock(p)      ? QStringLiteral("⚠ ")
                                     : QStringLiteral("✓ ");
        add(QStringLiteral("stockPill"), sign + card_rules::stockText(p), card_rules::stockTone(p));
    }
    // A compact card shows the flame even for nothing sold, a wide one then gets a muted "0 sold".
    // Both carry the same name, so update can turn one into the other in place.
    if (compact || facts.sold > 0)
        add(QStringLiteral("salesPill"),
            QStringLiteral("🔥 ") + quantityOneDecimal(facts.sold) + QStringLiteral(" sold"), PillTone::orange);
    else
        add(QStringLiteral("salesPill"), QStringLiteral("0 sold"), PillTone::muted);
    // One pill per returned batch text, all with the same name. A different number of them changes
    // the length of the list, and update then reports false.
    for (const QString &batch : card_rules::batchPills(p, facts.batches, compact))
        add(QStringLiteral("batchPill"), batch, PillTone::blue);
    if (const auto expiry = card_rules::expiryPill(p, facts.today))
        add(QStringLiteral("expiryPill"), expiry->text, expiry->tone);
    if (card_rules::showsReturned(p))
        add(QStringLiteral("returnedPill"),
            compact ? QStringLiteral("↩ RETURNED TO SUPPLIER") : QStringLiteral("↩ RETURNED"), PillTone::red);
    // The purchase price needs both a value above zero and the staff permission. The permission is
    // asked on each call, so withdrawing it removes the pill from the list and makes the next
    // update ask for a new card.
    if (p.purchasePrice > 0 && StaffSession::instance().allows(StaffSession::kViewPurchasePrice))
        add(QStringLiteral("purchasePill"),
            (compact ? QStringLiteral("Cost: ") : QStringLiteral("Purchase: "))
                + money(p.purchasePrice, facts.currencySymbol),
            PillTone::neutral);
    if (card_rules::showsTax(p))
        add(QStringLiteral("taxPill"), QStringLiteral("GST: ") + quantityOneDecimal(p.taxRate) + QLatin1Char('%'),
            PillTone::neutral);
    return pills;
}

void ProductCard::setTextIfChanged(QLabel *label, const QString &text)
{
    if (label && label->text() != text)
        label->setText(text);
}

// Setting a style sheet makes Qt parse it and polish the widget again even when the string is
// equal, which adds up over a long list. Null is accepted because restockButton creates no button
// when there is no restock action.
void ProductCard::setStyleIfChanged(QWidget *widget, const QString &style)
{
    if (widget && widget->styleSheet() != style)
        widget->setStyleSheet(style);
}

// Refreshes the card in place and returns true, or returns false with the card untouched when its
// set of widgets would have to differ. All checks therefore come before the first change, and on
// false the caller needs a newly built card.
bool ProductCard::update(Facts facts, Actions actions)
{
    // Function objects cannot be compared, so only their presence is. Presence matters because
    // restock and batches decide which button and menu entries were built.
    const auto sameActions = [](const Actions &a, const Actions &b) {
        return bool(a.open) == bool(b.open) && bool(a.restock) == bool(b.restock) && bool(a.batches) == bool(b.batches)
            && bool(a.history) == bool(b.history) && bool(a.remove) == bool(b.remove);
    };
    if (facts.product.id != _facts.product.id || facts.compact != _facts.compact || facts.dark != _facts.dark
        || !sameActions(actions, _actions))
        return false;
    const QList<Pill> pills = pillsOf(facts);
    // The equal size makes the index into _pills valid in the loop below. The names must match by
    // position too: losing the expiry pill while gaining the returned pill keeps the count but is
    // still refused.
    if (pills.size() != _pills.size())
        return false;
    for (qsizetype i = 0; i < pills.size(); ++i)
        if (pills[i].name != _pills[i]->objectName())
            return false;
    // The pill list was made from the argument before this move and holds its own strings; from
    // here on the product is read from the member only.
    _facts = std::move(facts);
    _actions = std::move(actions); // they hold the product as it is now
    const Product &p = _facts.product;
    for (qsizetype i = 0; i < pills.size(); ++i) {
        setTextIfChanged(_pills[i], pills[i].text);
        setStyleIfChanged(_pills[i], pills[i].style);
    }
    const QString title = card_rules::title(p);
    setTextIfChanged(_title, title);
    if (accessibleName() != title)
        setAccessibleName(title);
    setTextIfChanged(_tile, tileGlyph(p));
    setStyleIfChanged(_tile, tileStyle(p));
    setTextIfChanged(_price, inventory_style::money(p.sellingPrice, _facts.currencySymbol));
    setTextIfChanged(_unit, QStringLiteral("per ") + card_rules::unitText(p));
    setStyleIfChanged(_restock, restockStyle(p));
    return true;
}

// Tests out of stock before low stock, in the same order as the stock pill, so the tile and the
// pill agree on the state.
QString ProductCard::tileGlyph(const Product &p)
{
    return isOutOfStock(p) ? QStringLiteral("⊗") : isCardLowStock(p) ? QStringLiteral("⚠") : QStringLiteral("▦");
}

QString ProductCard::tileStyle(const Product &p)
{
    QColor tint = inventory_style::toneColour(card_rules::stockTone(p));
    const QColor ink = tint;
    // 40/255 is about 16 % of the stock tone behind a glyph in the full colour.
    tint.setAlpha(40);
    return QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; font-size: 20px; border: none; }")
        .arg(palette::css(ink.rgba()), palette::css(tint.rgba()))
        .arg(palette::radius::kSmall);
}

QString ProductCard::restockStyle(const Product &p)
{
    const QColor colour = QColor::fromRgba(isCardLowStock(p) ? palette::accent::kOrange : palette::state::kSuccess);
    // The first argument fills both places marked %1, so the text and the border share one colour.
    return QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: %2px; "
                          "padding: 4px 10px; background: transparent; }")
        .arg(palette::css(colour.rgba()))
        .arg(palette::radius::kSmall);
}

QWidget *ProductCard::statusTile()
{
    auto *tile = new QLabel(tileGlyph(_facts.product), this);
    tile->setObjectName(QStringLiteral("statusTileLabel"));
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(tileStyle(_facts.product));
    // Kept so that update can change the glyph and the tint without building the tile again.
    _tile = tile;
    return tile;
}

QToolButton *ProductCard::buildMenu()
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("cardMenuButton"));
    button->setText(QStringLiteral("⋮"));
    button->setToolTip(QStringLiteral("More"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFocusPolicy(Qt::StrongFocus);
    // The button owns the menu through this parent; setMenu alone does not take ownership.
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("cardMenu"));
    // The entry exists only when the action does, so its handler calls it without a test. That
    // holds later too, because update refuses actions whose presence differs. The handler reads
    // the member when triggered and so runs the action stored by the latest update.
    if (_actions.restock)
        menu->addAction(QStringLiteral("⊕  Quick Restock (Add Batch)"), this, [this] { _actions.restock(); })
            ->setObjectName(QStringLiteral("restockAction"));
    // The doubled ampersand shows as a single "&"; a lone one would be taken as a keyboard
    // mnemonic.
    if (_actions.batches)
        menu->addAction(QStringLiteral("▤  Batches && Returns"), this, [this] { _actions.batches(); })
            ->setObjectName(QStringLiteral("batchesAction"));
    // Edit, history and delete are listed whatever actions were given, so each handler tests its
    // action when triggered and does nothing if it is empty.
    menu->addAction(QStringLiteral("✎  Edit Item"), this,
            [this] {
                if (_actions.open)
                    _actions.open();
            })
        ->setObjectName(QStringLiteral("editAction"));
    menu->addAction(QStringLiteral("⟲  Stock History"), this,
            [this] {
                if (_actions.history)
                    _actions.history();
            })
        ->setObjectName(QStringLiteral("historyAction"));
    QAction *remove = menu->addAction(QStringLiteral("🗑  Delete Item"), this, [this] {
        if (_actions.remove)
            _actions.remove();
    });
    remove->setObjectName(QStringLiteral("deleteAction"));
    button->setMenu(menu);
    // keyPressEvent opens the menu through this pointer.
    _menuButton = button;
    return button;
}

// Returns null when there is no restock action, so both layouts test the result before adding it.
QWidget *ProductCard::restockButton()
{
    if (!_actions.restock)
        return nullptr;
    auto *button = new QPushButton(QStringLiteral("🛒 + Restock"), this);
    button->setObjectName(QStringLiteral("restockButton"));
    button->setStyleSheet(restockStyle(_facts.product));
    _restock = button;
    connect(button, &QPushButton::clicked, this, [this] { _actions.restock(); });
    return button;
}

void ProductCard::buildWide()
{
    const Product &p = _facts.product;
    using namespace inventory_style;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    row->setSpacing(palette::spacing::kMedium);
    row->addWidget(statusTile(), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    auto *title = new QLabel(card_rules::title(p), this);
    title->setObjectName(QStringLiteral("cardTitleLabel"));
    _title = title;
    title->setStyleSheet(QStringLiteral("font-weight: %1; font-size: %2px; border: none;")
                             .arg(palette::font::kBold)
                             .arg(palette::font::kBody + 2));
    column->addWidget(title);
    column->addWidget(pillRows(buildPills(), this, 5));
    // The stretch factor gives the spare width to the title and pills, which keeps prices and
    // buttons at the right edge.
    row->addLayout(column, 1);

    auto *prices = new QVBoxLayout;
    auto *price = new QLabel(money(p.sellingPrice, _facts.currencySymbol), this);
    price->setObjectName(QStringLiteral("sellingPriceLabel"));
    _price = price;
    price->setAlignment(Qt::AlignRight);
    price->setStyleSheet(QStringLiteral("font-weight: %1; font-size: %2px; border: none;")
                             .arg(palette::font::kHeavy)
                             .arg(palette::font::kTitle));
    prices->addWidget(price);
    // The unit chip is made with the pill look but is not added to _pills; update sets its text
    // separately, and it takes no part in the comparison of pill names.
    _unit = pill(QStringLiteral("per ") + card_rules::unitText(p), PillTone::neutral, this, QStringLiteral("unitChip"));
    prices->addWidget(_unit, 0, Qt::AlignRight);
    row->addLayout(prices);
    if (QWidget *restock = restockButton())
        row->addWidget(restock);
    auto *edit = new QToolButton(this);
    edit->setObjectName(QStringLiteral("editItemButton"));
    edit->setText(QStringLiteral("✎"));
    edit->setToolTip(QStringLiteral("Edit Item"));
    connect(edit, &QToolButton::clicked, this, [this] {
        if (_actions.open)
            _actions.open();
    });
    row->addWidget(edit);
    row->addWidget(buildMenu());
}

// Creates one label for each described pill and records it in _pills in the same order, which
// update relies on. It appends without clearing, so it may run only once per card. The labels
// start as children of the card, and pillRows then moves them into its box.
QList<QWidget *> ProductCard::buildPills()
{
    QList<QWidget *> labels;
    for (const Pill &described : pillsOf(_facts)) {
        auto *label = new QLabel(described.text, this);
        label->setObjectName(described.name);
        label->setStyleSheet(described.style);
        _pills << label;
        labels << label;
    }
    return labels;
}

// Stacks two bands: tile, title with pills, and menu above; price, unit and restock below. It sets
// the same label members as buildWide, so update works on either layout. There is no separate edit
// button here; editing is reached through the menu, a click or the Space key.
void ProductCard::buildCompact()
{
    const Product &p = _facts.product;
    using namespace inventory_style;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(
        palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium, palette::spacing::kMedium);
    auto *top = new QHBoxLayout;
    top->addWidget(statusTile(), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    auto *title = new QLabel(card_rules::title(p), this);
    title->setObjectName(QStringLiteral("cardTitleLabel"));
    _title = title;
    title->setWordWrap(true);
    // Caps the wrapped title at two lines plus 4 pixels, so a long name cannot stretch the card: a
    // line spacing of 17 allows 38 pixels.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    title->setStyleSheet(QStringLiteral("font-weight: %1; border: none;").arg(palette::font::kBold));
    column->addWidget(title);
    // Three pills to a row instead of five, for the narrower card.
    column->addWidget(pillRows(buildPills(), this, 3));
    top->addLayout(column, 1);
    top->addWidget(buildMenu(), 0, Qt::AlignTop);
    outer->addLayout(top);
    auto *bottom = new QHBoxLayout;
    auto *prices = new QVBoxLayout;
    auto *price = new QLabel(money(p.sellingPrice, _facts.currencySymbol), this);
    price->setObjectName(QStringLiteral("sellingPriceLabel"));
    _price = price;
    price->setStyleSheet(QStringLiteral("font-weight: %1; border: none;").arg(palette::font::kHeavy));
    prices->addWidget(price);
    _unit = pill(QStringLiteral("per ") + card_rules::unitText(p), PillTone::neutral, this, QStringLiteral("unitChip"));
    prices->addWidget(_unit);
    bottom->addLayout(prices);
    // Pushes the restock button to the right edge, away from the prices.
    bottom->addStretch(1);
    if (QWidget *restock = restockButton())
        bottom->addWidget(restock);
    outer->addLayout(bottom);
}

// Reads the texts from the labels themselves, so it reports what the card shows after an update
// too. The search goes through all descendants because the pills sit in the box made by pillRows,
// and the name list leaves out the title, tile, price and unit labels.
QStringList ProductCard::pillTexts() const
{
    QStringList texts;
    for (const QLabel *label : findChildren<QLabel *>()) {
        static const QStringList pills { QStringLiteral("codePill"), QStringLiteral("stockPill"),
            QStringLiteral("salesPill"), QStringLiteral("batchPill"), QStringLiteral("expiryPill"),
            QStringLiteral("returnedPill"), QStringLiteral("purchasePill"), QStringLiteral("taxPill") };
        if (pills.contains(label->objectName()))
            texts << label->text();
    }
    return texts;
}

// Handles keys while the card has the focus: Space opens the item and the Menu key drops the
// card's menu. Space without an open action, and other keys, go on to the base class, so list
// navigation in a parent can still see them.
void ProductCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && _actions.open) {
        _actions.open();
        return;
    }
    if (event->key() == Qt::Key_Menu && _menuButton) {
        _menuButton->showMenu();
        return;
    }
    QFrame::keyPressEvent(event);
}

// Labels let mouse events through to their parent, so a click on the title or a pill also ends
// here, while the buttons keep their own clicks.
void ProductCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (_actions.open)
        _actions.open();
    QFrame::mouseReleaseEvent(event);
}

} // namespace tarvello
