// The day book tab.
#include "features/reports/presentation/day_book_view.h"

#include "core/models/payment_mode.h"
#include "core/theme/palette.h"
#include "core/utils/indian_money_format.h"
#include "features/reports/presentation/metric_tile.h"
#include "features/reports/presentation/report_row_list.h"
#include "features/reports/presentation/report_widgets.h"

#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// Fills one day's page from a single JSON map. setDayBook takes the three totals as the map gives
// them and passes its two lists through the row builders here, so the totals are not summed from
// the rows. The constructor builds each widget first and then calls both setters with empty
// values, giving the page a valid state before data arrives. The buttons only emit signals, so the
// owner decides what they open. The sign of the net figure is kept between calls, which lets a
// theme change recolour the closing tile without the data.
QString textOf(const JsonMap &row, const char *key)
{
    return textOr(row, key, QString());
}

// A null list gives no rows, and setDayBook then shows the empty card in place of the list. The
// trailing figure is what was paid on the invoice, read from "paid_amount".
QList<ReportListRow> inflowRows(const JsonMap *invoices)
{
    QList<ReportListRow> rows;
    if (!invoices)
        return rows;
    // The JSON size is unsigned while QList counts in the signed qsizetype, hence the cast.
    rows.reserve(qsizetype(invoices->size()));
    for (const JsonMap &invoice : *invoices) {
        ReportListRow row;
        row.badge = QStringLiteral("↓");
        row.badgeColour = palette::reports::kGain;
        row.title = textOr(invoice, "customer_name", QStringLiteral("Walk-in Customer"));
        // With number 12 and the fallback mode this reads "Invoice #12 • Mode: Cash". The mode
        // goes through takenPaymentMode, whereas the expense rows read their "payment_method"
        // field directly.
        row.subtitle = QStringLiteral("Invoice #") + textOf(invoice, "invoice_number") + QStringLiteral(" • Mode: ")
            + takenPaymentMode(invoice, QStringLiteral("Cash"));
        row.trailing = QStringLiteral("+") + formatIndianMoney(readDouble(invoice, "paid_amount"));
        row.trailingColour = palette::reports::kGain;
        rows.append(row);
    }
    return rows;
}

// The counterpart of inflowRows with the same null rule. An expense holding nothing but an amount
// gets the title "Expense" and the subtitle "Category: General • Mode: Cash".
QList<ReportListRow> outflowRows(const JsonMap *expenses)
{
    QList<ReportListRow> rows;
    if (!expenses)
        return rows;
    rows.reserve(qsizetype(expenses->size()));
    for (const JsonMap &expense : *expenses) {
        ReportListRow row;
        row.badge = QStringLiteral("↑");
        row.badgeColour = palette::reports::kLoss;
        row.title = textOr(expense, "description", QStringLiteral("Expense"));
        row.subtitle = QStringLiteral("Category: ") + textOr(expense, "category", QStringLiteral("General"))
            + QStringLiteral(" • Mode: ") + textOr(expense, "payment_method", QStringLiteral("Cash"));
        row.trailing = QStringLiteral("-") + formatIndianMoney(readDouble(expense, "amount"));
        row.trailingColour = palette::reports::kLoss;
        rows.append(row);
    }
    return rows;
}

// The label is made without a parent; the layout it is added to hands it to the page widget, which
// then owns it.
QLabel *dayBookHeading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }")
                             .arg(palette::reports::kStatementLabelBold + 1)
                             .arg(palette::font::kBold));
    label->setWordWrap(true);
    return label;
}

QPushButton *dayBookButton(const QString &text, const QString &objectName, const QString &style)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    // Inside a dialog an auto-default button can be pressed by Enter from another field; turning
    // it off keeps these buttons to explicit presses.
    button->setAutoDefault(false);
    button->setMinimumHeight(34);
    button->setStyleSheet(style);
    return button;
}

} // namespace

DayBookView::DayBookView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dayBookView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(
        palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge, palette::spacing::kLarge);
    column->setSpacing(palette::spacing::kMedium);

    // The brighter accent reads on the light and the dark page alike.
    const QString accent = palette::css(palette::reports::kAccentBright);
    // Appended to each button's own rule below. Those rules replace the native border, so keyboard
    // focus needs a visible mark of its own.
    const QString focusRing
        = QStringLiteral("QPushButton:focus { border: 2px solid %1; }").arg(palette::css(palette::brand::kAccentDeep));

    QFrame *headCard = reportCard(QStringLiteral("dayBookHeadCard"));
    // Relies on reportCard giving its frame a QVBoxLayout: the cast yields null for any other
    // layout type, and the rows below are added through it.
    auto *head = qobject_cast<QVBoxLayout *>(headCard->layout());
    auto *titleRow = new QHBoxLayout;
    _heading = dayBookHeading(QString());
    _heading->setObjectName(QStringLiteral("dayBookHeadingLabel"));
    titleRow->addWidget(_heading, 1);
    QPushButton *change = dayBookButton(QStringLiteral("📅 Change Date"), QStringLiteral("changeDateButton"),
        QStringLiteral("QPushButton { border: 1px solid %1; background: transparent; border-radius: %2px;"
                       " padding: 0 12px; font-weight: %3; }")
                .arg(accent)
                .arg(palette::radius::kSmall)
                .arg(palette::font::kBold)
            + focusRing);
    // A signal joined straight to a signal: the click is passed on and this view neither opens a
    // picker nor changes its date. The owner answers with setDay and setDayBook.
    connect(change, &QPushButton::clicked, this, &DayBookView::changeDateRequested);
    titleRow->addWidget(change, 0, Qt::AlignRight);
    head->addLayout(titleRow);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(palette::spacing::kMedium);
    // The zeros here are placeholders; setDayBook at the end of the constructor writes the first
    // real values.
    _inflow = new MetricTile(
        QStringLiteral("Total Cash Inflow"), formatIndianMoney(0), QStringLiteral("↓"), palette::reports::kGain);
    _inflow->setObjectName(QStringLiteral("inflowMetricTile"));
    _outflow = new MetricTile(
        QStringLiteral("Total Cash Outflow"), formatIndianMoney(0), QStringLiteral("↑"), palette::reports::kLoss);
    _outflow->setObjectName(QStringLiteral("outflowMetricTile"));
    _closing = new MetricTile(
        QStringLiteral("Net Day Closing"), formatIndianMoney(0), QStringLiteral("👛"), palette::reports::kAccent);
    _closing->setObjectName(QStringLiteral("closingMetricTile"));
    // Equal stretch factors share the width evenly between the three tiles.
    tiles->addWidget(_inflow, 1);
    tiles->addWidget(_outflow, 1);
    tiles->addWidget(_closing, 1);
    head->addLayout(tiles);
    column->addWidget(headCard);

    QLabel *inHeading = dayBookHeading(QStringLiteral("Inflows (Customer Collections & Sales)"));
    inHeading->setObjectName(QStringLiteral("inflowsHeadingLabel"));
    column->addWidget(inHeading);
    _inflows = new ReportRowList;
    _inflows->setObjectName(QStringLiteral("inflowRowList"));
    _inflows->setAccessibleName(QStringLiteral("Inflows"));
    column->addWidget(_inflows);
    // The list and this card occupy neighbouring places in the column, and setDayBook shows
    // exactly one of the two. The outflows below work the same way.
    _noInflows = emptyCard(QStringLiteral("noInflowsCard"), QStringLiteral("No sales inflow recorded on this date."));
    column->addWidget(_noInflows);

    auto *outRow = new QHBoxLayout;
    QLabel *outHeading = dayBookHeading(QStringLiteral("Outflows (Expenses & Payments)"));
    outHeading->setObjectName(QStringLiteral("outflowsHeadingLabel"));
    outRow->addWidget(outHeading, 1);
    QPushButton *manage = dayBookButton(QStringLiteral("🧾 Manage Expenses"), QStringLiteral("manageExpensesButton"),
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; padding: 0 10px;"
                       " font-weight: %2; border-radius: %3px; }")
                .arg(accent)
                .arg(palette::font::kBold)
                .arg(palette::radius::kSmall)
            + focusRing);
    connect(manage, &QPushButton::clicked, this, &DayBookView::manageExpensesRequested);
    // In the style, the two-string arg fills %1 and %2 in one pass, and the numbers then take %3
    // and %4, so the order of the calls matters.
    QPushButton *add = dayBookButton(QStringLiteral("+ Add"), QStringLiteral("addExpenseButton"),
        QStringLiteral("QPushButton { border: none; background: %1; color: %2; padding: 0 14px;"
                       " font-weight: %3; border-radius: %4px; }")
                .arg(palette::css(palette::state::kSuccessTint), palette::css(palette::reports::kAccent))
                .arg(palette::font::kBold)
                .arg(palette::radius::kSmall)
            + focusRing);
    connect(add, &QPushButton::clicked, this, &DayBookView::addExpenseRequested);
    outRow->addWidget(manage);
    outRow->addWidget(add);
    column->addLayout(outRow);
    _outflows = new ReportRowList;
    _outflows->setObjectName(QStringLiteral("outflowRowList"));
    _outflows->setAccessibleName(QStringLiteral("Outflows"));
    column->addWidget(_outflows);
    _noOutflows = emptyCard(QStringLiteral("noOutflowsCard"), QStringLiteral("No expenses recorded on this date."));
    column->addWidget(_noOutflows);
    // Takes up the spare height, so short days stay at the top and the cards do not spread out.
    column->addStretch();

    // Must stay last, since the two setters use the heading, the tiles, the lists and the empty
    // cards. The empty object gives zero totals and shows both empty cards.
    setDay(QDate());
    setDayBook(JsonMap::object());
}

// Changes the heading only. The figures come from setDayBook, so a caller moving to another day
// has to call both.
void DayBookView::setDay(const QDate &day)
{
    _heading->setText(QStringLiteral("Day Book for ") + reportDateText(day));
}

QString DayBookView::headingText() const
{
    return _heading->text();
}

void DayBookView::setDayBook(const JsonMap &dayBook)
{
    // The net is read under its own key and not worked out from the other two. With 1000 in, 1250
    // out and a net of -250 in the map, the closing tile shows -250 in the loss colour; a net of
    // exactly 0 counts as not negative.
    const double in = readDouble(dayBook, "totalInflow");
    const double out = readDouble(dayBook, "totalOutflow");
    const double net = readDouble(dayBook, "netTarvello");
    _inflow->setValue(formatIndianMoney(in));
    _outflow->setValue(formatIndianMoney(out));
    _closing->setValue(formatIndianMoney(net));
    _negative = net < 0;
    // Runs after _negative is set, as the colour is chosen from it.
    colourClosing();

    _inflows->setRows(inflowRows(readArray(dayBook, "invoices")));
    _outflows->setRows(outflowRows(readArray(dayBook, "expenses")));
    // The rows are read back from the lists, so both setRows calls have to come before these four
    // lines.
    _inflows->setVisible(!_inflows->rows().isEmpty());
    _noInflows->setVisible(_inflows->rows().isEmpty());
    _outflows->setVisible(!_outflows->rows().isEmpty());
    _noOutflows->setVisible(_outflows->rows().isEmpty());
}

void DayBookView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive while the constructor is still running, before the closing tile
    // exists; the null test covers that.
    if (event->type() == QEvent::PaletteChange && _closing)
        colourClosing();
}

// Picks the colour from the sign kept by setDayBook and the current window colour, so it can be
// run again at any time. Lightness runs from 0 to 255: a window of #202020 has 32 and counts as
// dark, one of #f5f5f5 has 245 and counts as light.
void DayBookView::colourClosing()
{
    // The deep accent green does not read on a dark page.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    // The sign is tested first: a negative net has the same loss colour on both themes, and only
    // the accent differs between them.
    _closing->setColour(
        _negative ? palette::reports::kLoss : (dark ? palette::reports::kAccentOnDark : palette::reports::kAccent));
}

} // namespace tarvello
