// The month comparison tab.
#include "features/reports/presentation/comparative_view.h"

#include "core/theme/palette.h"
#include "core/utils/indian_money_format.h"
#include "features/reports/presentation/report_widgets.h"

#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello {

// Compares two months of business figures on four cards, each with a coloured pill for the change.
// ComparativeView picks the values out of the report and passes them to its cards by position; a
// card formats them, and growthPill turns the percentage into direction, judgement and text. The
// percentage comes from the report and is not worked out from the two amounts. Each card keeps its
// last pill, so that stylePill can colour it again when the palette changes.
GrowthPill growthPill(double growthPct, bool higherIsBetter)
{
    GrowthPill pill;
    pill.up = growthPct >= 0;
    // Direction and judgement are separate: a rise of 12.34 in expenses points up but is
    // unfavourable. Exactly zero is favourable only where higher is better.
    pill.favourable = higherIsBetter ? growthPct >= 0 : growthPct < 0;
    // The sign is dropped because the arrow carries it: -12.34 becomes "12.3% MoM" with up set to
    // false.
    pill.text = QString::number(std::abs(growthPct), 'f', 1) + QStringLiteral("% MoM");
    return pill;
}

namespace {

QLabel *columnCaption(const QString &text)
{
    QLabel *label = secondaryLabel(text, 12);
    label->setWordWrap(false);
    return label;
}

} // namespace

// The two flags are fixed for the life of the card: one decides which direction counts as good,
// the other whether figures are shown as money or as whole numbers.
ComparisonCard::ComparisonCard(const QString &title, bool higherIsBetter, bool isCurrency, QWidget *parent)
    : QFrame(parent)
    , _higherIsBetter(higherIsBetter)
    , _isCurrency(isCurrency)
{
    setObjectName(QStringLiteral("comparisonCard"));
    setProperty("role", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    layout->setSpacing(palette::spacing::kMedium);

    auto *top = new QHBoxLayout;
    _title = new QLabel(title);
    _title->setObjectName(QStringLiteral("comparisonTitleLabel"));
    _title->setWordWrap(true);
    _title->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }")
                              .arg(palette::reports::kStatementLabelBold + 1)
                              .arg(palette::font::kBold));
    top->addWidget(_title, 1);
    _pillLabel = new QLabel;
    _pillLabel->setObjectName(QStringLiteral("growthPillLabel"));
    top->addWidget(_pillLabel, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(top);

    auto *bottom = new QHBoxLayout;
    auto *thisColumn = new QVBoxLayout;
    thisColumn->addWidget(columnCaption(QStringLiteral("This Month")));
    _thisMonth = new QLabel;
    _thisMonth->setObjectName(QStringLiteral("thisMonthLabel"));
    _thisMonth->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }")
                                  .arg(palette::reports::kStatementAmountBold + 2)
                                  .arg(palette::font::kBold));
    thisColumn->addWidget(_thisMonth);
    auto *lastColumn = new QVBoxLayout;
    lastColumn->addWidget(columnCaption(QStringLiteral("Last Month")));
    _lastMonth = secondaryLabel(QString(), palette::reports::kStatementAmountBold + 2);
    _lastMonth->setObjectName(QStringLiteral("lastMonthLabel"));
    _lastMonth->setWordWrap(false);
    lastColumn->addWidget(_lastMonth);
    bottom->addLayout(thisColumn, 1);
    bottom->addLayout(lastColumn, 1);
    layout->addLayout(bottom);

    // Runs last because it writes to all three figure labels, and it gives the card a complete
    // pill before any report arrives.
    setFigures(0, 0, 0);
}

void ComparisonCard::setFigures(double thisMonth, double lastMonth, double growthPct)
{
    // Figures that are not money are rounded to the nearest whole number, halves away from zero,
    // so 41.5 shows as 42.
    const auto shown = [this](double value) {
        return _isCurrency ? formatIndianMoney(value) : QString::number(qint64(std::llround(value)));
    };
    _thisMonth->setText(shown(thisMonth));
    _lastMonth->setText(shown(lastMonth));
    // Stored before stylePill runs, since that method takes its colours from _pill and not from an
    // argument.
    _pill = growthPill(growthPct, _higherIsBetter);
    _pillLabel->setText((_pill.up ? QStringLiteral("▲ ") : QStringLiteral("▼ ")) + _pill.text);
    _pillLabel->setProperty("favourable", _pill.favourable);
    stylePill();
}

// The pill's colours are written into a style sheet as fixed values, so they do not follow a
// switch between light and dark by themselves. The label is checked because the event may come
// before the constructor has created it.
void ComparisonCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && _pillLabel)
        stylePill();
}

void ComparisonCard::stylePill()
{
    // Lightness runs from 0 to 255, so a window colour in the lower half counts as dark and
    // selects the matching set of text and tint colours.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const palette::Colours &c = palette::colours(dark);
    const QRgb ink = _pill.favourable ? c.successText : c.errorText;
    const QRgb fill = _pill.favourable ? c.successTint : c.errorTint;
    const QString sheet = QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px;"
                                         " padding: 4px 10px; font-weight: %3; }")
                              .arg(palette::css(ink), palette::css(fill))
                              .arg(palette::font::kBold);
    // Setting a style sheet makes Qt style the label afresh, so an unchanged one is left alone,
    // for instance when new figures keep the same judgement.
    if (_pillLabel->styleSheet() != sheet)
        _pillLabel->setStyleSheet(sheet);
}

QString ComparisonCard::title() const
{
    return _title->text();
}

QString ComparisonCard::pillText() const
{
    return _pillLabel->text();
}

QString ComparisonCard::thisMonthText() const
{
    return _thisMonth->text();
}

QString ComparisonCard::lastMonthText() const
{
    return _lastMonth->text();
}

ComparativeView::ComparativeView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("comparativeView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kMedium);
    auto *heading = new QLabel(QStringLiteral("Month-on-Month Growth Analysis"));
    heading->setObjectName(QStringLiteral("comparativeHeadingLabel"));
    heading->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }")
                               .arg(palette::font::kTitle)
                               .arg(palette::font::kBold));
    column->addWidget(heading);
    column->addWidget(secondaryLabel(
        QStringLiteral("Compares current calendar month performance against the immediately preceding month."), 13));

    // The positions are a contract with setComparative, which fills the cards by index, and with
    // callers of cards(). Expenses are the one card where a fall is good, and the invoice count
    // the one not shown as money.
    _cards = { new ComparisonCard(QStringLiteral("Gross Sales Turnover"), true, true),
        new ComparisonCard(QStringLiteral("Total Operating Expenses"), false, true),
        new ComparisonCard(QStringLiteral("Net Bottom-Line Profit"), true, true),
        new ComparisonCard(QStringLiteral("Total Invoices Count"), true, false) };
    // Adding a card to the layout also makes this view its parent, which then owns it. The const
    // view of the list keeps the loop from detaching a shared copy.
    for (ComparisonCard *card : std::as_const(_cards))
        column->addWidget(card);
    column->addStretch();
}

void ComparativeView::setComparative(const JsonMap &comparative)
{
    // Stands in for a missing month, so its figures read as 0 while the other month still shows.
    // It is static, so the references below bind to it without a copy or a temporary.
    static const JsonMap empty = JsonMap::object();
    const JsonMap *current = readObject(comparative, "currentMonth");
    const JsonMap *previous = readObject(comparative, "previousMonth");
    const JsonMap &now = current ? *current : empty;
    const JsonMap &before = previous ? *previous : empty;
    _cards[0]->setFigures(
        readDouble(now, "grossSales"), readDouble(before, "grossSales"), readDouble(comparative, "salesGrowthPct"));
    _cards[1]->setFigures(readDouble(now, "totalExpenses"), readDouble(before, "totalExpenses"),
        readDouble(comparative, "expensesGrowthPct"));
    _cards[2]->setFigures(
        readDouble(now, "netProfit"), readDouble(before, "netProfit"), readDouble(comparative, "profitGrowthPct"));
    // The counts are read as integers and widened because setFigures takes doubles; the card turns
    // them back into whole numbers.
    _cards[3]->setFigures(double(readInt(now, "invoiceCount")), double(readInt(before, "invoiceCount")),
        readDouble(comparative, "invoicesGrowthPct"));
}

} // namespace tarvello
