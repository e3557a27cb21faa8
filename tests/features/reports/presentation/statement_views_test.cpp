// The profit and loss and sheet views: figures, texts and colour rules, from result maps.
#include "features/reports/presentation/profit_and_loss_view.h"
#include "features/reports/presentation/report_widgets.h"
#include "features/reports/presentation/statement_row.h"
#include "features/reports/presentation/tarvello_sheet_view.h"

#include "support/test_support.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Matches the whole label, so the leading spaces and bullet of an expense line count. A miss
// records a failure that names the label and returns null. ADD_FAILURE does not end the test,
// which is why the row loop further down asserts the pointer before using it.
StatementRow *rowNamed(QWidget &view, const QString &label)
{
    // findChildren searches at every depth, so rows nested in cards or frames are found too. When
    // two rows share a label, the first one met is returned.
    for (StatementRow *row : view.findChildren<StatementRow *>()) {
        if (row->label() == label)
            return row;
    }
    ADD_FAILURE() << "no statement row " << label.toStdString();
    return nullptr;
}

// Gives a visible placeholder for an absent label, so the comparison in the calling test fails
// with a readable text instead of dereferencing null.
QString labelText(QWidget &view, const char *objectName)
{
    auto *label = view.findChild<QLabel *>(QLatin1String(objectName));
    return label ? label->text() : QStringLiteral("<missing>");
}

} // namespace

// The table pins the order of the rules. A highlighted row is Loss below zero and Accent
// otherwise, whatever its other flags; after that isNegative gives Loss, then isPositive gives
// Gain, and the rest is Normal. Only the highlighted rule looks at the amount: -5 with isPositive
// is still Gain.
TEST(StatementRowTone, FirstRuleThatAppliesWins)
{
    const struct
    {
        double amount;
        StatementFlags flags;
        AmountTone tone;
    } cases[] = {
        { 0.0, { .isHighlighted = true }, AmountTone::Accent }, // zero is not a loss
        { 10.0, { .isHighlighted = true, .isNegative = true }, AmountTone::Accent },
        { -0.01, { .isHighlighted = true, .isPositive = true }, AmountTone::Loss },
        { 5.0, { .isNegative = true, .isPositive = true }, AmountTone::Loss },
        { -5.0, { .isPositive = true }, AmountTone::Gain },
        { -500.0, { .isMuted = true }, AmountTone::Normal },
        { 100.0, { .isBold = true }, AmountTone::Normal },
    };
    // No two cases share an amount, so the amount in the message is enough to identify the failing
    // one.
    for (const auto &c : cases)
        EXPECT_EQ(statementAmountTone(c.amount, c.flags), c.tone) << c.amount;
}

// An empty map stands for a period with no data: every figure falls back to zero, and a net profit
// of exactly zero counts as profit, not loss.
TEST(ProfitAndLossView, ZeroStateIsAGreenHeadline)
{
    ProfitAndLossView view({});
    view.setReport(JsonMap::object(), QStringLiteral("This Month"));
    EXPECT_FALSE(view.isLossShown());
    EXPECT_EQ(labelText(view, "netMarginPillLabel"), QStringLiteral("0.0% Net Margin"));
    EXPECT_EQ(labelText(view, "netProfitAmountLabel"), q("₹0.00"));
    EXPECT_EQ(labelText(view, "invoiceBasisLabel"), QStringLiteral("Calculated from 0 invoices across This Month"));
    EXPECT_EQ(labelText(view, "noExpensesLabel"), QStringLiteral("No operating expenses recorded for this period."));
    EXPECT_EQ(view.findChild<QFrame *>(QStringLiteral("netProfitHeadlineFrame"))->property("tone").toString(),
        QStringLiteral("profit"));
}

// The margins are shares of sales: 400 / 1,000 is 40% for gross profit and 100 / 1,000 is 10% for
// net profit.
TEST(ProfitAndLossView, TheStatementFollowsTheDeductedNetProfit)
{
    // Sales 1,000, cost 600, expenses 300: the landed figures deduct the expenses.
    JsonMap report = JsonMap::object();
    report["grossSales"] = 1000.0;
    report["cogs"] = 600.0;
    report["grossProfit"] = 400.0;
    report["grossMarginPct"] = 40.0;
    report["totalExpenses"] = 300.0;
    // A list of pairs that each start with a string becomes a JSON object. The categories add up
    // to totalExpenses, and Rent comes before General Expenses on purpose: sorting by name would
    // swap them and fail the order check at the end.
    report["expensesByCategory"] = { { "Rent", 200.0 }, { "General Expenses", 100.0 } };
    report["netProfit"] = 100.0;
    report["netMarginPct"] = 10.0;
    report["invoiceCount"] = 3;
    ProfitAndLossView view({});
    view.setReport(report, QStringLiteral("This FY"));

    EXPECT_EQ(labelText(view, "netProfitAmountLabel"), q("₹100.00"));
    EXPECT_EQ(labelText(view, "netMarginPillLabel"), QStringLiteral("10.0% Net Margin"));
    EXPECT_EQ(labelText(view, "invoiceBasisLabel"), QStringLiteral("Calculated from 3 invoices across This FY"));

    // Cost and category amounts enter the map as positive numbers and are shown with a minus sign,
    // while the expenses total stays unsigned. An empty subtitle here means the row must have
    // none.
    const struct
    {
        const char *label;
        const char *amount;
        AmountTone tone;
        const char *subtitle;
    } rows[] = {
        { "Gross Sales Turnover", "₹1,000.00", AmountTone::Gain, "Taxable value (excl. GST)" },
        { "Cost of Goods Sold (COGS)", "-₹600.00", AmountTone::Loss, "" },
        { "Gross Profit", "₹400.00", AmountTone::Normal, "Gross Margin: 40.0%" },
        { "  • Rent", "-₹200.00", AmountTone::Normal, "" },
        { "  • General Expenses", "-₹100.00", AmountTone::Normal, "" },
        { "Recorded Expenses Log", "₹300.00", AmountTone::Normal, "Deducted from gross profit" },
        { "Net Business Profit", "₹100.00", AmountTone::Accent, "Gross profit minus recorded expenses" },
    };
    for (const auto &r : rows) {
        StatementRow *row = rowNamed(view, q(r.label));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->amountText(), q(r.amount)) << r.label;
        EXPECT_EQ(row->tone(), r.tone) << r.label;
        EXPECT_EQ(row->subtitle(), q(r.subtitle)) << r.label;
    }
    // Muting explains the tone expected above: a category line shows a minus sign yet stays
    // Normal, unlike the cost line, which is Loss.
    EXPECT_TRUE(rowNamed(view, q("  • Rent"))->flags().isMuted);
    EXPECT_FALSE(view.findChild<QLabel *>(QStringLiteral("noExpensesLabel")));
    // In the map's order.
    QStringList order;
    for (StatementRow *row : view.findChildren<StatementRow *>())
        order << row->label();
    // indexOf gives -1 for a missing label, which would also compare as less; the loop above has
    // already proved that both rows exist.
    EXPECT_LT(order.indexOf(q("  • Rent")), order.indexOf(q("  • General Expenses")));
}

// -1,075.50 on sales of 500 is a margin of -215.1%, so margins may pass -100%. Sales less cost
// would be 50 and the map holds no expenses, so the net figure shown must be the one in the map
// and not a recalculation.
TEST(ProfitAndLossView, ALossTurnsTheHeadlineAndTheNetLineRed)
{
    JsonMap report = JsonMap::object();
    report["grossSales"] = 500.0;
    report["cogs"] = 450.0;
    report["netProfit"] = -1075.5;
    report["netMarginPct"] = -215.1;
    ProfitAndLossView view({});
    view.setReport(report, QStringLiteral("Today"));
    EXPECT_TRUE(view.isLossShown());
    EXPECT_EQ(view.findChild<QFrame *>(QStringLiteral("netProfitHeadlineFrame"))->property("tone").toString(),
        QStringLiteral("loss"));
    EXPECT_EQ(labelText(view, "netProfitAmountLabel"), q("-₹1,075.50"));
    EXPECT_EQ(labelText(view, "netMarginPillLabel"), QStringLiteral("-215.1% Net Margin"));
    // The same row is Accent when in profit; as a highlighted row it turns to Loss once its amount
    // drops below zero.
    EXPECT_EQ(rowNamed(view, QStringLiteral("Net Business Profit"))->tone(), AmountTone::Loss);
    EXPECT_EQ(rowNamed(view, QStringLiteral("Cost of Goods Sold (COGS)"))->amountText(), q("-₹450.00"));
}

// Covers a string where a number belongs, a null count and an array in place of the category
// object. The view has to check types before converting, because nlohmann's get throws on a
// mismatch.
TEST(ProfitAndLossView, UnreadableValuesReadAsZero)
{
    JsonMap report = JsonMap::object();
    report["netProfit"] = "lots";
    report["invoiceCount"] = nullptr;
    report["expensesByCategory"] = JsonMap::array();
    ProfitAndLossView view({});
    view.setReport(report, QStringLiteral("All Time"));
    EXPECT_EQ(labelText(view, "netProfitAmountLabel"), q("₹0.00"));
    EXPECT_EQ(labelText(view, "invoiceBasisLabel"), QStringLiteral("Calculated from 0 invoices across All Time"));
    EXPECT_TRUE(view.findChild<QLabel *>(QStringLiteral("noExpensesLabel")));
}

// 500 + 1,234,567.5 gives 1,235,067.5, grouped the Indian way as 12,35,067.50: the last three
// digits, then pairs. Total assets stay at 1,500, so the view shows both totals as they are and
// does not force them to agree.
TEST(TarvelloSheetView, TheClosingLineIsLiabilitiesPlusEquityAsRead)
{
    // Capital held at zero: assets fall short of liabilities plus retained earnings.
    JsonMap sheet = JsonMap::object();
    sheet["cashAndBank"] = 0.0;
    sheet["accountsReceivable"] = 1000.0;
    sheet["inventoryValuation"] = 500.0;
    sheet["totalAssets"] = 1500.0;
    sheet["accountsPayable"] = 300.0;
    sheet["gstPayable"] = 200.0;
    sheet["totalLiabilities"] = 500.0;
    sheet["openingCapital"] = 0.0;
    sheet["retainedEarnings"] = 1234567.5;
    sheet["totalEquity"] = 1234567.5;
    TarvelloSheetView view;
    view.setSheet(sheet);
    EXPECT_EQ(rowNamed(view, QStringLiteral("Total Liabilities & Equity"))->amountText(), q("₹12,35,067.50"));
    EXPECT_EQ(rowNamed(view, QStringLiteral("Total Assets"))->amountText(), q("₹1,500.00"));
    EXPECT_EQ(rowNamed(view, QStringLiteral("Total Assets"))->tone(), AmountTone::Accent);
    EXPECT_EQ(rowNamed(view, QStringLiteral("Accounts Receivable (Debtors)"))->subtitle(),
        QStringLiteral("Pending due from customers"));
    EXPECT_EQ(labelText(view, "accountingEquationLabel"),
        q("Fundamental Accounting Equation: Assets (₹1,500.00) = Liabilities (₹500.00) + Equity (₹12,34,567.50)"));
}

// The 768 limit applies to the width of the card row, not of the window, so the test works out how
// much wider the view must be.
TEST(TarvelloSheetView, CardsStackBelow768AndStandSideBySideFromIt)
{
    TarvelloSheetView view;
    view.resize(1000, 900);
    // Layouts settle for a shown widget once its events are processed; the widths read below
    // depend on both steps.
    view.show();
    ResponsiveRow *row = view.cardRow();
    QApplication::processEvents();
    const int chrome = view.width() - row->width(); // the view's own margins
    // Resizes the view so that the row itself gets the wanted width, confirms that it did, and
    // reports the arrangement. With a chrome of 40, for example, 768 asks for a view 808 wide.
    const auto cardsAt = [&](int available) {
        view.resize(available + chrome, 900);
        QApplication::processEvents();
        EXPECT_EQ(row->width(), available);
        return row->isSideBySide();
    };
    EXPECT_FALSE(cardsAt(767));
    EXPECT_TRUE(cardsAt(768));
    // Going narrow again after the wide step shows that the switch works in both directions.
    EXPECT_FALSE(cardsAt(500));
    // Side by side, the assets card is on the left and the tops align.
    cardsAt(900);
    // Another pass through the event queue lets the cards take their final positions before their
    // coordinates are compared.
    QApplication::processEvents();
    auto *assets = view.findChild<QFrame *>(QStringLiteral("assetsCard"));
    auto *liabilities = view.findChild<QFrame *>(QStringLiteral("liabilitiesEquityCard"));
    EXPECT_LT(assets->x(), liabilities->x());
    EXPECT_EQ(assets->y(), liabilities->y());
    cardsAt(700);
    QApplication::processEvents();
    EXPECT_LT(assets->y(), liabilities->y());
}
