// The home screen's key figure tiles and their arrangement.
#include "features/dashboard/presentation/widgets/key_figure_tiles.h"

#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "features/dashboard/presentation/bloc/dashboard_state.h"
#include "features/dashboard/presentation/widgets/dashboard_look.h"
#include "features/dashboard/presentation/widgets/dashboard_texts.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace tarvello {

// Turns one loaded dashboard state into four tappable tiles. The section fills a Look for each
// figure, builds a tile from it and connects the tile's activation to a page or to the stock
// sheet. Staff rights are settled while the Looks are filled, so a tile merely shows the text it
// is given, be it a figure or a lock. A tile sets up its labels once, in its constructor, and
// nothing here updates them later: new figures need a new section. Hover and focus are read at
// each paint, and the grid is dealt out again when the number of columns changes.
KeyFigureTile::KeyFigureTile(const Look &look, QWidget *parent)
    : TapTarget(parent)
    , _look(look)
{
    setMinimumHeight(128);
    // Tiles of one row share its height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(look.title);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kSmall);

    auto *top = new QHBoxLayout;
    top->setSpacing(palette::spacing::kSmall);
    top->addWidget(dashboard_look::iconTile(look.icon, look.accent, 32));
    auto *title = new QLabel(look.title);
    title->setObjectName(QStringLiteral("tileTitleLabel"));
    title->setProperty("role", QStringLiteral("body"));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    top->addWidget(title, 1);
    auto *arrow = new QLabel(QStringLiteral("↗"));
    arrow->setProperty("role", QStringLiteral("faint"));
    top->addWidget(arrow);
    layout->addLayout(top);

    auto *value = new QLabel(look.value);
    value->setObjectName(QStringLiteral("tileValueLabel"));
    value->setProperty("role", QStringLiteral("heading"));
    value->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: %2;").arg(palette::font::kHeadline).arg(palette::font::kHeavy));
    // Without a note the value goes straight into the column. With one, both share a row and a
    // text baseline, because their font sizes differ and centring would leave the small note off
    // the figure's line.
    if (look.note.isEmpty()) {
        layout->addWidget(value);
    } else {
        auto *figureRow = new QHBoxLayout;
        figureRow->setSpacing(palette::spacing::kSmall);
        figureRow->addWidget(value, 0, Qt::AlignBaseline);
        auto *note = new QLabel(look.note);
        note->setObjectName(QStringLiteral("tileNoteLabel"));
        note->setProperty("role", QStringLiteral("faint"));
        note->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kCaption));
        figureRow->addWidget(note, 0, Qt::AlignBaseline);
        figureRow->addStretch(1);
        layout->addLayout(figureRow);
    }

    auto *sub = new QLabel(look.subLabelIcon + QStringLiteral("  ") + look.subLabel);
    sub->setObjectName(QStringLiteral("tileSubLabel"));
    // The %2 and %3 marks are filled with replace() because arg() would fill the lowest mark
    // first, and that is %1, which must stay open for setInkSheet().
    dashboard_look::setInkSheet(sub, look.subLabelColour,
        QStringLiteral("QLabel { background: %2; color: %1; border-radius: 6px; padding: 2px 8px;"
                       " font-size: %3px; font-weight: 600; }")
            .replace(QStringLiteral("%2"), dashboard_look::tint(look.subLabelColour, 30))
            .replace(QStringLiteral("%3"), QString::number(palette::font::kCaption)),
        30);
    // Left alignment keeps the tinted pill as wide as its text instead of stretching it across the
    // tile.
    layout->addWidget(sub, 0, Qt::AlignLeft);
}

void KeyFigureTile::paintEvent(QPaintEvent *)
{
    const palette::Colours &c = palette::colours(dashboard_look::isDark(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 2 px pen reaches 1 px outside the line it follows, so the box is inset by 1 px to keep the
    // focus border within the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(QColor::fromRgba(hasFocus() ? _look.accent : c.cardBorder), hasFocus() ? 2 : 1));
    painter.setBrush(QColor::fromRgba(c.formPanel));
    painter.drawRoundedRect(box, palette::radius::kCard, palette::radius::kCard);
    if (isHovered() || hasFocus()) {
        // Alpha 18 of 255 is about 7 percent, so the panel colour shows through. Child labels
        // paint after their parent, which keeps the wash under the text.
        QColor wash = QColor::fromRgb(_look.accent);
        wash.setAlpha(18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(box, palette::radius::kCard, palette::radius::kCard);
    }
}

namespace {

// Copies both callbacks, so the result does not depend on the context staying alive. The location
// is held without copying its characters and must outlive the result, as string literals do. The
// reload is not run here but handed to push.
std::function<void()> pushThenReload(const DashboardSectionContext &context, const char *location)
{
    return [push = context.push, reload = context.requestReload, where = QLatin1String(location)] {
        if (push)
            push(where, reload);
    };
}

} // namespace

KeyFiguresSection::KeyFiguresSection(const DashboardSectionContext &context, QWidget *parent)
    : QWidget(parent)
    , _wide(context.wide)
{
    setObjectName(QStringLiteral("keyFiguresSection"));
    namespace texts = dashboard_texts;
    namespace colours = palette::dashboard;
    const DashboardLoaded &state = context.state;
    const QString &symbol = context.currencySymbol;

    // Starts with the settled look; the branches below fill the sub-label and, when dues are above
    // zero, swap its colour and icon as well.
    KeyFigureTile::Look sales { colours::kSales, symbol, texts::salesTitle(state.timeframe),
        texts::formatCurrency(state.totalSales, symbol), {}, colours::kSales, QStringLiteral("✓") };
    if (state.customerDues > 0) {
        sales.subLabel = texts::formatCurrency(state.customerDues, symbol) + QStringLiteral(" Udhar");
        sales.subLabelColour = colours::kDues;
        sales.subLabelIcon = QStringLiteral("◷");
    } else {
        sales.subLabel = QStringLiteral("All Settled");
    }
    sales.note = texts::salesNote();

    const bool loss = state.netProfit < 0;
    // Profit needs both rights (it is sales less costs); purchases are costs.
    const StaffSession &counter = StaffSession::instance();
    const bool costsShown = counter.allows(StaffSession::kViewPurchasePrice);
    // Staff with just the purchase price right see purchases but a locked profit; with just the
    // financials right both tiles stay locked.
    const bool profitShown = costsShown && counter.allows(StaffSession::kViewFinancials);
    const QString locked = QStringLiteral("🔒 Hidden");
    // Colour and arrow follow the loss only while profit is shown. For a hidden net profit of -200
    // the tile keeps the profit colour and the upward arrow, so it does not give away the sign.
    const KeyFigureTile::Look profitLook { colours::kProfit, QStringLiteral("▥"), QStringLiteral("Net Profit"),
        profitShown ? texts::formatCurrencyExact(state.netProfit, symbol) : locked,
        profitShown ? texts::profitSubLabel(state.totalSales, state.netProfit, state.netMarginPercent)
                    : QStringLiteral("Owner only"),
        profitShown && loss ? colours::kLoss : colours::kProfit,
        profitShown && loss ? QStringLiteral("↘") : QStringLiteral("↗"),
        profitShown ? texts::profitNote() : QString() };

    // The amount is rounded before formatting, so 1249.6 goes in as 1250. The sub-label tests the
    // unrounded total: 0.4 still counts as a purchase.
    const KeyFigureTile::Look purchases { colours::kPurchases, QStringLiteral("🛍"),
        texts::purchasesTitle(state.timeframe),
        costsShown ? texts::formatCurrency(std::round(state.totalPurchases), symbol) : locked,
        !costsShown                    ? QStringLiteral("Owner only")
            : state.totalPurchases > 0 ? QStringLiteral("Supplier Stock")
                                       : QStringLiteral("No purchases in period"),
        colours::kPurchases, QStringLiteral("🛍") };

    const bool healthy = state.lowStockCount == 0;
    const KeyFigureTile::Look lowStock { healthy ? colours::kHealthy : colours::kLoss,
        healthy ? QStringLiteral("▦") : QStringLiteral("⚠"), QStringLiteral("Low Stock Items"),
        QString::number(state.lowStockCount), texts::lowStockSubLabel(state.lowStockCount, state.outOfStockCount),
        healthy ? colours::kHealthy : colours::kLoss, healthy ? QStringLiteral("⛨") : QStringLiteral("⚠") };

    // The looks are held by reference, which works because they are locals that outlive this
    // array; each tile then copies its own.
    const struct
    {
        const KeyFigureTile::Look &look;
        const char *name;
        std::function<void()> action;
        QString definition; // what the figure is, as the tooltip and the description read
    } tiles[] = {
        { sales, "salesTile", pushThenReload(context, "/finance/invoices"), texts::salesDefinition() },
        { profitLook, "profitTile", pushThenReload(context, "/reports"),
            profitShown ? texts::profitDefinition() : QString() },
        { purchases, "purchasesTile", pushThenReload(context, "/finance/purchases"), {} },
        { lowStock, "lowStockTile",
            [show = context.showStockSheet, rows = state.lowStockProducts] {
                if (show)
                    show(rows, QStringLiteral("Low Stock Items"),
                        QStringLiteral("Items at or below minimum stock alert level."), palette::dashboard::kLoss);
            },
            {} },
    };
    for (const auto &tile : tiles) {
        auto *widget = new KeyFigureTile(tile.look, this);
        widget->setObjectName(QLatin1String(tile.name));
        widget->setToolTip(tile.definition);
        widget->setAccessibleDescription(tile.definition);
        connect(widget, &KeyFigureTile::activated, this, tile.action);
        // List order is reading order, since arrange() derives each cell from the index.
        _tiles << widget;
    }

    _grid = new QGridLayout(this);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(palette::spacing::kLarge);
    // _columns is still 0, so this first call cannot take the early return and places the tiles.
    arrange();
}

void KeyFiguresSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void KeyFiguresSection::arrange()
{
    // Measures the window, not the section: 600 px gives two columns, 599 px one. _wide is fixed
    // at construction and overrides the width.
    const int columns = _wide ? 4 : (window()->width() >= kTwoColumnWidth ? 2 : 1);
    if (columns == _columns)
        return;
    _columns = columns;
    // removeWidget() takes a tile out of the grid but leaves it a child of the section.
    for (KeyFigureTile *tile : std::as_const(_tiles))
        _grid->removeWidget(tile);
    // With two columns, tile 3 lands in row 1, column 1; with four, in row 0, column 3.
    for (int i = 0; i < _tiles.size(); ++i)
        _grid->addWidget(_tiles[i], i / columns, i % columns);
    // Columns no longer used go back to stretch 0; otherwise going from four to two would leave
    // empty columns claiming half the width.
    for (int c = 0; c < 4; ++c)
        _grid->setColumnStretch(c, c < columns ? 1 : 0);
}

} // namespace tarvello
