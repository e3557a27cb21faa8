// The item profit matrix tab.
#include "features/reports/presentation/item_profit_matrix_view.h"

#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "core/utils/indian_money_format.h"
#include "features/reports/presentation/report_row_list.h"
#include "features/reports/presentation/report_widgets.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello {

namespace {

// Presents product profit figures as four clickable quadrant cards above a list of rows, with a
// filter choosing which product list is shown. A new report, a card click and the reset button
// each change one piece of state, the shared report or the filter, and then call refresh(), which
// brings counts, selection, heading and rows in line with both. The row list receives a count and
// a function that makes the row for an index. The quadrant table ties cards and data together: the
// constructor and refresh() walk it by the same index.
constexpr int kQuadrantPad = 14;

// Joins what a card displays with the data behind it. The texts are UTF-8 and are decoded with
// fromUtf8() when the cards are made.
struct Quadrant
{
    const char *title;
    const char *subtitle;
    const char *icon;
    QRgb colour;
    // Key of the report array with this quadrant's products. refresh() passes the bare pointer on
    // to the row maker, which works because it points to a string literal that lives as long as
    // the program.
    const char *listKey;
    // Value of `_filter` while this card is active, also shown in the heading. It must be unique
    // in the table and must not be "All", which stands for no filter.
    const char *filter;
};

// The order fixes the places in the two-column grid: index 2, Volume Drivers, lands in row 1,
// column 0. The loops in the constructor and in refresh() both run to a literal 4, so a change in
// the number of entries has to reach them too.
const Quadrant kQuadrants[] = {
    { "Stars", "High Qty • High Margin", "★", palette::reports::kQuadrantStar, "stars", "Stars" },
    { "Hidden Gems", "Low Qty • High Margin", "◆", palette::reports::kQuadrantGem, "gems", "Gems" },
    { "Volume Drivers", "High Qty • Low Margin", "⛟", palette::reports::kQuadrantDriver, "volumeDrivers", "Drivers" },
    { "Underperformers", "Low Qty • Low Margin", "⚠", palette::reports::kQuadrantTrap, "traps", "Traps" },
};

// Returns the fallback for a row that is not an object and for a missing, null or blank value.
// Other text comes back untrimmed, as trimming is used only for the blank test.
QString matrixText(const JsonMap &row, const char *key, const QString &fallback)
{
    // The order of the tests matters: indexing a const JSON object with a key it lacks is not
    // allowed, so contains() has to be asked first.
    if (!row.is_object() || !row.contains(key) || row[key].is_null())
        return fallback;
    const QString text = toQString(row[key]);
    return text.trimmed().isEmpty() ? fallback : text;
}

ReportListRow productRow(const JsonMap &product)
{
    ReportListRow row;
    // The same text labels the chip and picks its colour, so "General" ends up with the colour for
    // other quadrants.
    const QString quadrant = matrixText(product, "quadrant", QStringLiteral("General"));
    row.leadingChip = quadrant;
    row.leadingChipColour = quadrantColour(quadrant);
    row.title = matrixText(product, "productName", QStringLiteral("Item"));
    // Units may be fractional in the data and are rounded to a whole count, halves away from zero:
    // 2.5 counts as 3.
    row.subtitle = matrixText(product, "category", QStringLiteral("General")) + QStringLiteral(" • Sold: ")
        + countedText(
            qint64(std::llround(readDouble(product, "unitsSold"))), QStringLiteral("unit"), QStringLiteral("units"));
    const double profit = readDouble(product, "grossProfit");
    // A profit of exactly zero counts as a gain here and on the next line: it gets the plus sign
    // and the gain colour.
    row.trailing = (profit >= 0 ? QStringLiteral("+") : QString()) + formatIndianMoney(profit);
    row.trailingColour = profit >= 0 ? palette::reports::kGain : palette::reports::kLoss;
    // The margin is shown with one decimal and taken as a percentage already, so 12.34 reads
    // "12.3% margin".
    row.note = QString::number(readDouble(product, "profitMarginPct"), 'f', 1) + QStringLiteral("% margin (Sales: ")
        + formatIndianMoney(readDouble(product, "totalRevenue")) + QStringLiteral(", Cost: ")
        + formatIndianMoney(readDouble(product, "totalCost")) + QStringLiteral(")");
    return row;
}

} // namespace

// Expects the singular names found in a product's "quadrant" field, matched exactly. The plural
// titles and filter values of the table, such as "Stars", do not match and get the colour for
// other quadrants.
QRgb quadrantColour(const QString &quadrant)
{
    if (quadrant == QLatin1String("Star"))
        return palette::reports::kQuadrantStar;
    if (quadrant == QLatin1String("Hidden Gem"))
        return palette::reports::kQuadrantGem;
    if (quadrant == QLatin1String("Volume Driver"))
        return palette::reports::kQuadrantDriver;
    if (quadrant == QLatin1String("Underperformer"))
        return palette::reports::kQuadrantTrap;
    return palette::reports::kQuadrantOther;
}

// The fixed vertical policy makes the height from sizeHint() binding, while the width stretches
// with the grid. Strong focus lets the card be reached by Tab as well as by click.
QuadrantCard::QuadrantCard(
    const QString &title, const QString &subtitle, const QString &icon, QRgb colour, QWidget *parent)
    : QAbstractButton(parent)
    , _title(title)
    , _subtitle(subtitle)
    , _icon(icon)
    , _colour(colour)
{
    setObjectName(QStringLiteral("quadrantCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(title); // what assistive tools read
    setAccessibleName(title);
}

// Takes finished text such as "3 Items". The accessible description is rebuilt with it, because
// the painted count and subtitle are not otherwise exposed to assistive tools.
void QuadrantCard::setCount(const QString &count)
{
    _count = count;
    setAccessibleDescription(count + QStringLiteral(", ") + _subtitle);
    update();
}

// Changes only how the card is drawn. It is separate from the button's checked state, and a click
// does not set it: the view does so in refresh().
void QuadrantCard::setSelected(bool selected)
{
    _selected = selected;
    update();
}

QSize QuadrantCard::sizeHint() const
{
    QFont big = font();
    big.setPixelSize(15);
    big.setBold(true);
    QFont small = font();
    small.setPixelSize(12);
    // Must match the layout in paintEvent(): padding above and below, two bold lines, one small
    // line, and 6 for the gaps of 4 and 2 between them. With line heights of 18 and 15 that is 28
    // + 36 + 6 + 15 = 85.
    const int height = 2 * kQuadrantPad + QFontMetrics(big).height() * 2 + 6 + QFontMetrics(small).height();
    return QSize(200, height);
}

// Draws the whole card by hand: tinted frame, focus ring, icon and count on one line, then title
// and subtitle. Fonts and gaps are repeated in sizeHint(), so a change here needs the same change
// there.
void QuadrantCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromRgba(_colour);
    QColor fill = colour;
    fill.setAlphaF(_selected ? 0.18f : 0.06f);
    QColor border = colour;
    border.setAlphaF(_selected ? 1.0f : 0.3f);
    const qreal line = _selected ? 2 : 1;
    painter.setPen(QPen(border, line));
    painter.setBrush(fill);
    // A pen is centred on its path, so the rectangle shrinks by half the line width. With the 2
    // pixel line of a selected card the inset is 1, which keeps the border from being cut off at
    // the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), palette::radius::kCard,
        palette::radius::kCard);
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(palette::reports::kAccent), 1, Qt::DashLine));
        // The brush still holds the card's fill; without clearing it the ring would tint the
        // inside a second time.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(4, 4, -4, -4), palette::radius::kSmall, palette::radius::kSmall);
    }

    const QRect inner = rect().adjusted(kQuadrantPad, kQuadrantPad, -kQuadrantPad, -kQuadrantPad);
    QFont big = font();
    big.setPixelSize(15);
    big.setBold(true);
    const QFontMetrics bigMetrics(big);
    painter.setFont(big);
    painter.setPen(colour);
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), bigMetrics.height()), Qt::AlignLeft, _icon);
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), bigMetrics.height()), Qt::AlignRight, _count);
    const int titleTop = inner.top() + bigMetrics.height() + 4;
    // Long titles are shortened with an ellipsis to the inner width, as the subtitle is below,
    // since the card may be narrower than its hint.
    painter.drawText(QRect(inner.left(), titleTop, inner.width(), bigMetrics.height()), Qt::AlignLeft,
        bigMetrics.elidedText(_title, Qt::ElideRight, inner.width()));
    QFont small = font();
    small.setPixelSize(12);
    painter.setFont(small);
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    painter.setPen(QColor::fromRgba(palette::colours(dark).secondaryText));
    painter.drawText(
        QRect(inner.left(), titleTop + bigMetrics.height() + 2, inner.width(), QFontMetrics(small).height()),
        Qt::AlignLeft, QFontMetrics(small).elidedText(_subtitle, Qt::ElideRight, inner.width()));
}

// The report starts as an empty object, never null, so refresh() can read it before any
// setReport().
ItemProfitMatrixView::ItemProfitMatrixView(QWidget *parent)
    : QWidget(parent)
    , _report(std::make_shared<const JsonMap>(JsonMap::object()))
{
    setObjectName(QStringLiteral("itemProfitMatrixView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kMedium);

    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("matrixInsightFrame"));
    banner->setStyleSheet(
        QStringLiteral("#matrixInsightFrame { border-radius: %1px; background:"
                       " qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 %3); }"
                       "#matrixInsightFrame QLabel { color: %4; background: transparent; }")
            .arg(palette::radius::kCard)
            .arg(palette::css(palette::reports::kAccent), palette::css(palette::reports::kAccentBright),
                palette::css(palette::reports::kOnAccent)));
    auto *bannerLayout = new QVBoxLayout(banner);
    bannerLayout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    auto *bannerTitle = new QLabel(QStringLiteral("💡 Profitability Matrix Insight"));
    bannerTitle->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: %1;").arg(palette::font::kBold));
    bannerLayout->addWidget(bannerTitle);
    auto *bannerText = new QLabel(QStringLiteral("Your highest-selling items may drive footfall, but not your highest "
                                                 "profit margins. Use this matrix to "
                                                 "protect high-margin stars and phase out low-margin traps."));
    bannerText->setWordWrap(true);
    bannerLayout->addWidget(bannerText);
    column->addWidget(banner);

    auto *grid = new QGridLayout;
    grid->setSpacing(palette::spacing::kMedium);
    for (int i = 0; i < 4; ++i) {
        const Quadrant &q = kQuadrants[i];
        auto *card = new QuadrantCard(
            QString::fromUtf8(q.title), QString::fromUtf8(q.subtitle), QString::fromUtf8(q.icon), q.colour);
        // Captured by value in the click handler, which runs long after this loop iteration has
        // ended.
        const QString value = QString::fromLatin1(q.filter);
        card->setProperty("filterValue", value);
        connect(card, &QAbstractButton::clicked, this, [this, value] { toggleFilter(value); });
        grid->addWidget(card, i / 2, i % 2);
        _cards.append(card);
    }
    column->addLayout(grid);

    auto *showingRow = new QHBoxLayout;
    _showing = new QLabel;
    _showing->setObjectName(QStringLiteral("matrixShowingLabel"));
    _showing->setStyleSheet(QStringLiteral("QLabel { font-size: 14px; font-weight: %1; }").arg(palette::font::kBold));
    showingRow->addWidget(_showing, 1);
    _reset = new QPushButton(QStringLiteral("Reset Filter"));
    _reset->setObjectName(QStringLiteral("resetFilterButton"));
    // Keeps the button from acting as the default that Enter triggers when the view sits inside a
    // dialog.
    _reset->setAutoDefault(false);
    _reset->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1;"
                                         " font-weight: %2; padding: 4px 10px; border-radius: %3px; }"
                                         "QPushButton:focus { border: 2px solid %4; }")
                              .arg(palette::css(palette::reports::kDocxBlue))
                              .arg(palette::font::kBold)
                              .arg(palette::radius::kSmall)
                              .arg(palette::css(palette::brand::kAccentDeep)));
    connect(_reset, &QPushButton::clicked, this, [this] {
        _filter = QStringLiteral("All");
        refresh();
    });
    showingRow->addWidget(_reset);
    column->addLayout(showingRow);

    _rows = new ReportRowList;
    _rows->setObjectName(QStringLiteral("matrixRowList"));
    _rows->setAccessibleName(QStringLiteral("Products"));
    column->addWidget(_rows);
    QFrame *none = reportCard(QStringLiteral("noMatrixProductsCard"));
    QLabel *noneText = secondaryLabel(QStringLiteral("No products found matching this quadrant."), 13);
    noneText->setObjectName(QStringLiteral("noMatrixProductsLabel"));
    noneText->setAlignment(Qt::AlignCenter);
    none->layout()->addWidget(noneText);
    _none = none;
    column->addWidget(_none);
    column->addStretch();

    // Has to come last, because refresh() writes to the cards, the heading, the reset button, the
    // list and the empty card.
    refresh();
}

ItemProfitMatrixView::~ItemProfitMatrixView() = default;

// Null or anything but an object is replaced by an empty object, which keeps `_report` safe to
// dereference and shows zero counts. The current filter is kept for the new report.
void ItemProfitMatrixView::setReport(std::shared_ptr<const JsonMap> itemProfitability)
{
    _report = itemProfitability && itemProfitability->is_object() ? std::move(itemProfitability)
                                                                  : std::make_shared<const JsonMap>(JsonMap::object());
    refresh();
}

// Copies the whole map into shared ownership; callers that already hold a shared pointer avoid
// that copy with the other overload.
void ItemProfitMatrixView::setReport(const JsonMap &itemProfitability)
{
    setReport(std::make_shared<const JsonMap>(itemProfitability));
}

// Clicking the active card switches the filter off: with "Gems" active, another click on it
// returns to "All", while a click on a different card moves straight to that one.
void ItemProfitMatrixView::toggleFilter(const QString &value)
{
    _filter = _filter == value ? QStringLiteral("All") : value;
    refresh();
}

void ItemProfitMatrixView::refresh()
{
    // Stays in force when no card matches the filter, which is the case for "All".
    const char *listKey = "allItems";
    for (int i = 0; i < 4; ++i) {
        const Quadrant &q = kQuadrants[i];
        // A null result means the report has no such list, and it counts as 0 items.
        const JsonMap *list = readArray(*_report, q.listKey);
        _cards[i]->setCount(
            countedText(list ? qint64(list->size()) : 0, QStringLiteral("Item"), QStringLiteral("Items")));
        const bool selected = _filter == QLatin1String(q.filter);
        _cards[i]->setSelected(selected);
        if (selected)
            listKey = q.listKey;
    }
    const JsonMap *list = readArray(*_report, listKey);
    const qsizetype count = list ? qsizetype(list->size()) : 0;
    const bool all = _filter == QLatin1String("All");
    // Shows the filter value, not the card's title, so three hidden gems read "Showing: Gems (3)".
    _showing->setText(QStringLiteral("Showing: ") + (all ? QStringLiteral("All Catalog Products") : _filter)
        + QStringLiteral(" (") + QString::number(count) + QStringLiteral(")"));
    _reset->setVisible(!all);
    // The maker holds the result it reads, so its rows stay for as long as the list may
    // still ask for them, also after a later setReport.
    _rows->setRows(count, [report = _report, listKey](qsizetype index) {
        // The index must lie below the count given to setRows(). That count came from this same
        // report and key, and the report is const, so for such an index the array is present and
        // long enough.
        return productRow((*readArray(*report, listKey))[size_t(index)]);
    });
    // Exactly one of the list and the "no products" card is shown, for an empty quadrant as well
    // as for an empty report.
    _rows->setVisible(count > 0);
    _none->setVisible(count == 0);
}

QString ItemProfitMatrixView::showingText() const
{
    return _showing->text();
}

bool ItemProfitMatrixView::isNoProductsShown() const
{
    // Reads the card's own hidden flag, so the answer is also right while the view itself is not
    // on screen.
    return !_none->isHidden();
}

} // namespace tarvello
