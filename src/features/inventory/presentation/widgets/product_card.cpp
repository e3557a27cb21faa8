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
        if (i % perRow == 0) {
            row = new QHBoxLayout;
            row->setSpacing(palette::spacing::kTight);
            rows->addLayout(row);
        }
        pills[i]->setParent(box);
        row->addWidget(pills[i]);
        if (i % perRow == perRow - 1 || i == pills.size() - 1)
            row->addStretch(1);
    }
    return box;
}

} // namespace

ProductCard::ProductCard(Facts facts, Actions actions, QWidget *parent)
    : QFrame(parent)
    , _facts(std::move(facts))
    , _actions(std::move(actions))
{
    setObjectName(QStringLiteral("productCard"));
    setProperty("productId", _facts.product.id);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(card_rules::title(_facts.product));
    setStyleSheet(inventory_style::cardStyle(_facts.dark, QStringLiteral("#productCard")));
    if (_facts.compact)
        buildCompact();
    else
        buildWide();
}

QWidget *ProductCard::statusTile()
{
    const Product &p = _facts.product;
    const PillTone tone = card_rules::stockTone(p);
    const QString glyph = isOutOfStock(p) ? QStringLiteral("⊗")
        : isCardLowStock(p)               ? QStringLiteral("⚠")
                                          : QStringLiteral("▦");
    QColor tint = inventory_style::toneColour(tone);
    const QColor ink = tint;
    tint.setAlpha(40);
    auto *tile = new QLabel(glyph, this);
    tile->setObjectName(QStringLiteral("statusTileLabel"));
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; font-size: 20px; border: none; }")
            .arg(palette::css(ink.rgba()), palette::css(tint.rgba()))
            .arg(palette::radius::kSmall));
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
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("cardMenu"));
    if (_actions.restock)
        menu->addAction(QStringLiteral("⊕  Quick Restock (Add Batch)"), this, [this] { _actions.restock(); })
            ->setObjectName(QStringLiteral("restockAction"));
    if (_actions.batches)
        menu->addAction(QStringLiteral("▤  Batches && Returns"), this, [this] { _actions.batches(); })
            ->setObjectName(QStringLiteral("batchesAction"));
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
    _menuButton = button;
    return button;
}

QWidget *ProductCard::restockButton()
{
    if (!_actions.restock)
        return nullptr;
    auto *button = new QPushButton(QStringLiteral("🛒 + Restock"), this);
    button->setObjectName(QStringLiteral("restockButton"));
    const QColor colour
        = QColor::fromRgba(isCardLowStock(_facts.product) ? palette::accent::kOrange : palette::state::kSuccess);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: %2px; "
                                         "padding: 4px 10px; background: transparent; }")
                              .arg(palette::css(colour.rgba()))
                              .arg(palette::radius::kSmall));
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
    title->setStyleSheet(QStringLiteral("font-weight: %1; font-size: %2px; border: none;")
                             .arg(palette::font::kBold)
                             .arg(palette::font::kBody + 2));
    column->addWidget(title);
    QList<QWidget *> pills;
    if (const auto code = card_rules::code(p)) {
        QLabel *codePill = pill(QStringLiteral("▥ ") + *code, PillTone::neutral, this, QStringLiteral("codePill"));
        codePill->setStyleSheet(codePill->styleSheet() + QStringLiteral(" QLabel { font-family: monospace; }"));
        pills << codePill;
    }
    const QString stockSign = isOutOfStock(p) ? QStringLiteral("✕ ")
        : isCardLowStock(p)                   ? QStringLiteral("⚠ ")
                                              : QStringLiteral("✓ ");
    if (p.trackStock)
        pills << pill(
            stockSign + card_rules::stockText(p), card_rules::stockTone(p), this, QStringLiteral("stockPill"));
    pills << (_facts.sold > 0 ? pill(QStringLiteral("🔥 ") + quantityOneDecimal(_facts.sold) + QStringLiteral(" sold"),
                  PillTone::orange, this, QStringLiteral("salesPill"))
                              : pill(QStringLiteral("0 sold"), PillTone::muted, this, QStringLiteral("salesPill")));
    for (const QString &batch : card_rules::batchPills(p, _facts.batches, false))
        pills << pill(batch, PillTone::blue, this, QStringLiteral("batchPill"));
    if (const auto expiry = card_rules::expiryPill(p, _facts.today))
        pills << pill(expiry->text, expiry->tone, this, QStringLiteral("expiryPill"));
    if (card_rules::showsReturned(p))
        pills << pill(QStringLiteral("↩ RETURNED"), PillTone::red, this, QStringLiteral("returnedPill"));
    if (p.purchasePrice > 0 && StaffSession::instance().allows(StaffSession::kViewPurchasePrice))
        pills << pill(QStringLiteral("Purchase: ") + money(p.purchasePrice, _facts.currencySymbol), PillTone::neutral,
            this, QStringLiteral("purchasePill"));
    if (card_rules::showsTax(p))
        pills << pill(QStringLiteral("GST: ") + quantityOneDecimal(p.taxRate) + QLatin1Char('%'), PillTone::neutral,
            this, QStringLiteral("taxPill"));
    column->addWidget(pillRows(pills, this, 5));
    row->addLayout(column, 1);

    auto *prices = new QVBoxLayout;
    auto *price = new QLabel(money(p.sellingPrice, _facts.currencySymbol), this);
    price->setObjectName(QStringLiteral("sellingPriceLabel"));
    price->setAlignment(Qt::AlignRight);
    price->setStyleSheet(QStringLiteral("font-weight: %1; font-size: %2px; border: none;")
                             .arg(palette::font::kHeavy)
                             .arg(palette::font::kTitle));
    prices->addWidget(price);
    prices->addWidget(
        pill(QStringLiteral("per ") + card_rules::unitText(p), PillTone::neutral, this, QStringLiteral("unitChip")), 0,
        Qt::AlignRight);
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
    title->setWordWrap(true);
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    title->setStyleSheet(QStringLiteral("font-weight: %1; border: none;").arg(palette::font::kBold));
    column->addWidget(title);
    QList<QWidget *> tags;
    if (const auto code = card_rules::code(p))
        tags << pill(QStringLiteral("SKU: ") + *code, PillTone::neutral, this, QStringLiteral("codePill"));
    if (p.trackStock)
        tags << pill(card_rules::stockText(p), card_rules::stockTone(p), this, QStringLiteral("stockPill"));
    tags << pill(QStringLiteral("🔥 ") + quantityOneDecimal(_facts.sold) + QStringLiteral(" sold"), PillTone::orange,
        this, QStringLiteral("salesPill"));
    for (const QString &batch : card_rules::batchPills(p, _facts.batches, true))
        tags << pill(batch, PillTone::blue, this, QStringLiteral("batchPill"));
    if (const auto expiry = card_rules::expiryPill(p, _facts.today))
        tags << pill(expiry->text, expiry->tone, this, QStringLiteral("expiryPill"));
    if (card_rules::showsReturned(p))
        tags << pill(QStringLiteral("↩ RETURNED TO SUPPLIER"), PillTone::red, this, QStringLiteral("returnedPill"));
    if (p.purchasePrice > 0 && StaffSession::instance().allows(StaffSession::kViewPurchasePrice))
        tags << pill(QStringLiteral("Cost: ") + money(p.purchasePrice, _facts.currencySymbol), PillTone::neutral, this,
            QStringLiteral("purchasePill"));
    if (card_rules::showsTax(p))
        tags << pill(QStringLiteral("GST: ") + quantityOneDecimal(p.taxRate) + QLatin1Char('%'), PillTone::neutral,
            this, QStringLiteral("taxPill"));
    column->addWidget(pillRows(tags, this, 3));
    top->addLayout(column, 1);
    top->addWidget(buildMenu(), 0, Qt::AlignTop);
    outer->addLayout(top);
    auto *bottom = new QHBoxLayout;
    auto *prices = new QVBoxLayout;
    auto *price = new QLabel(money(p.sellingPrice, _facts.currencySymbol), this);
    price->setObjectName(QStringLiteral("sellingPriceLabel"));
    price->setStyleSheet(QStringLiteral("font-weight: %1; border: none;").arg(palette::font::kHeavy));
    prices->addWidget(price);
    prices->addWidget(
        pill(QStringLiteral("per ") + card_rules::unitText(p), PillTone::neutral, this, QStringLiteral("unitChip")));
    bottom->addLayout(prices);
    bottom->addStretch(1);
    if (QWidget *restock = restockButton())
        bottom->addWidget(restock);
    outer->addLayout(bottom);
}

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

void ProductCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (_actions.open)
        _actions.open();
    QFrame::mouseReleaseEvent(event);
}

} // namespace tarvello
