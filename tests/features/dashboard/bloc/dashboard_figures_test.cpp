// The figures of one load on a small real database, under a fixed clock (1 April 2026, 10:00).
#include "dashboard_fixture.h"

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;

using DashboardFigures = DashboardDatabaseTest;

// The clock stands on a Wednesday, so the seven days run from Thursday 26 March to Wednesday 1
// April and the labels end with Wed.
TEST_F(DashboardFigures, AnEmptyDatabaseGivesAWeekOfZerosEndingToday)
{
    const DashboardLoaded figures = loaded();
    EXPECT_EQ(figures.timeframe, QStringLiteral("Weekly"));
    // The margin is in this list too: with no sales there is nothing to divide by, and it must
    // come out as 0 rather than as not-a-number.
    for (const double value : { figures.netProfit, figures.totalSales, figures.totalPurchases, figures.customerDues,
             figures.cashInHand, figures.onlineCollections, figures.supplierDues, figures.netMarginPercent })
        EXPECT_EQ(value, 0.0);
    EXPECT_EQ(figures.lowStockCount, 0);
    EXPECT_EQ(figures.outOfStockCount, 0);
    EXPECT_TRUE(figures.lowStockProducts.empty());
    EXPECT_TRUE(figures.outOfStockProducts.empty());
    EXPECT_TRUE(figures.recentInvoices.empty());
    EXPECT_EQ(figures.salesChartValues, QList<double>(7, 0.0));
    EXPECT_EQ(figures.salesChartLabels,
        (QStringList { QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun"),
            QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed") }));
}

// The sale is dated 09:00 today. Pending is enough to open on Today, whereas a cancelled bill or a
// draft falls back to Weekly. A requested window is taken as it is, even with a live sale today.
TEST_F(DashboardFigures, TheDefaultWindowIsTodayOnlyForALiveSaleOfToday)
{
    const struct
    {
        const char *status;
        std::optional<QString> requested;
        const char *window;
    } cases[] = {
        { "pending", std::nullopt, "Today" },
        { "cancelled", std::nullopt, "Weekly" },
        { "draft", std::nullopt, "Weekly" },
        { "pending", QStringLiteral("Weekly"), "Weekly" },
    };
    for (const auto &c : cases) {
        // Each case reuses the id t1 and must be the only bill, since one live sale left over from
        // the first case would turn the next ones into Today.
        db()->exec(QStringLiteral("DELETE FROM invoices"));
        addInvoice(QStringLiteral("t1"), at(0, -3600), QString::fromLatin1(c.status), 100);
        EXPECT_EQ(loaded(c.requested).timeframe, QString::fromLatin1(c.window)) << c.status;
    }
}

// A name the holder does not know is passed through to the figures unchanged. Without a start date
// the sums cover the whole history, and without buckets both chart lists stay empty.
TEST_F(DashboardFigures, AnUnknownWindowHasNoStartAndNoChart)
{
    addInvoice(QStringLiteral("old"), QStringLiteral("2020-01-05T10:00:00.000"), QStringLiteral("paid"), 1000, 1000);
    addInvoice(QStringLiteral("now"), at(0, -60), QStringLiteral("paid"), 500, 500);
    addInvoice(QStringLiteral("void"), at(0, -60), QStringLiteral("cancelled"), 700, 700);
    // Older than the oldest sale, so the purchases must reach back on their own and not merely to
    // the first invoice.
    addPurchase(QStringLiteral("p-old"), QStringLiteral("2019-06-01T10:00:00.000"), QStringLiteral("received"), 300);
    const DashboardLoaded figures = loaded(QStringLiteral("Yearly"));
    EXPECT_EQ(figures.timeframe, QStringLiteral("Yearly"));
    EXPECT_TRUE(figures.salesChartValues.isEmpty());
    EXPECT_TRUE(figures.salesChartLabels.isEmpty());
    // The report and the purchases reach back to the first bill.
    EXPECT_DOUBLE_EQ(figures.totalSales, 1500);
    // Sales are 1000 + 500, with the cancelled 700 left out. The one purchase of 2019 makes up the
    // 300 here.
    EXPECT_DOUBLE_EQ(figures.totalPurchases, 300);
    EXPECT_DOUBLE_EQ(figures.cashInHand, 1500);
}

// The status decides first: paid, cancelled and draft owe nothing, whatever the amounts say and
// however the status is capitalised. For the others the recorded remainder or the amounts decide.
TEST_F(DashboardFigures, CustomerDuesCountOnlyWhatIsStillOpen)
{
    const struct
    {
        // A remainder of 0 is read as not recorded, and the due is then total less paid: 500 - 200
        // = 300. A remainder of 250 stands as recorded although 500 - 100 would give 400, and 500
        // - 700 is cut off at 0.
        double total, paid, remaining;
        const char *status;
        double due;
    } cases[] = {
        { 500, 200, 0, "pending", 300 }, { 500, 500, 0, "pending", 0 }, // paid in full but never marked paid
        { 500, 0, 0, "PAID", 0 }, { 500, 100, 250, "partial", 250 }, // the recorded remainder wins
        { 500, 0, 0, "cancelled", 0 }, { 500, 0, 0, "draft", 0 },
        { 500, 700, 0, "pending", 0 }, // overpaid owes nothing
    };
    for (const auto &c : cases) {
        db()->exec(QStringLiteral("DELETE FROM invoices"));
        // A month old: dues are not limited to the window.
        addInvoice(QStringLiteral("d1"), at(-40), QString::fromLatin1(c.status), c.total, c.paid, c.remaining);
        EXPECT_DOUBLE_EQ(loaded().customerDues, c.due)
            << c.total << "/" << c.paid << "/" << c.remaining << " " << c.status;
    }
}

// With the minimum left to the helper's default, 5 is low and 6 is not. With a minimum of 10, 8 is
// low and 11 is not. Zero and negative stock appear in both lists, so the low count of 4 includes
// the 2 that are out.
TEST_F(DashboardFigures, StockAtOrBelowTheReorderLevelIsLowAndNoneIsAlsoOut)
{
    addProduct(QStringLiteral("six"), 6);
    addProduct(QStringLiteral("five"), 5);
    addProduct(QStringLiteral("zero"), 0);
    addProduct(QStringLiteral("minus"), -2);
    addProduct(QStringLiteral("eight-of-ten"), 8, 10);
    addProduct(QStringLiteral("eleven-of-ten"), 11, 10);
    const DashboardLoaded figures = loaded();
    QStringList low;
    for (const JsonMap &row : figures.lowStockProducts)
        low << QString::fromStdString(row["id"].get<std::string>());
    // The order is part of the check: ascending stock, here -2, 0, 5, 8, which puts the most
    // urgent items on top.
    EXPECT_EQ(low,
        (QStringList {
            QStringLiteral("minus"), QStringLiteral("zero"), QStringLiteral("five"), QStringLiteral("eight-of-ten") }));
    QStringList out;
    for (const JsonMap &row : figures.outOfStockProducts)
        out << QString::fromStdString(row["id"].get<std::string>());
    // Sorted by id because the order of this list is not what the test is about.
    out.sort();
    EXPECT_EQ(out, (QStringList { QStringLiteral("minus"), QStringLiteral("zero") }));
    EXPECT_EQ(figures.lowStockCount, 4);
    EXPECT_EQ(figures.outOfStockCount, 2);
}

// A product whose stock is not tracked stays out of both lists. The repair row, with stock -1
// against a minimum of 10, would otherwise count as low and as out.
TEST_F(DashboardFigures, AServiceIsNeverLowNorOut)
{
    addProduct(QStringLiteral("goods"), 0);
    addProduct(QStringLiteral("visit"), 0);
    addProduct(QStringLiteral("repair"), -1, 10);
    // addProduct has no argument for this column, so the two services are marked after they are
    // inserted.
    db()->execute(QStringLiteral("UPDATE products SET track_stock = 0 WHERE id IN ('visit', 'repair')"), {});
    const DashboardLoaded figures = loaded();
    // The size is asserted first because front() on an empty list is undefined behaviour.
    ASSERT_EQ(figures.lowStockProducts.size(), 1U);
    EXPECT_EQ(figures.lowStockProducts.front().at("id").get<std::string>(), "goods");
    EXPECT_EQ(figures.outOfStockCount, 1);
    EXPECT_EQ(figures.lowStockCount, 1);
}

// The dues are 1000 from the vendor plus the open expenses 120 + 30, so 1150. The supplier and
// customer rows add nothing; addContact stores both with an opening amount of type dr. The expense
// from January 2025 counts, so these dues are not limited to the window.
TEST_F(DashboardFigures, SupplierDuesAreVendorsAndExpensesStillOwed)
{
    addContact(QStringLiteral("v1"), QStringLiteral("Vendor"), 1000);
    addContact(QStringLiteral("s1"), QStringLiteral("supplier"), 400);
    addContact(QStringLiteral("c1"), QStringLiteral("customer"), 250);
    addExpense(
        QStringLiteral("e-pending"), QStringLiteral("2025-01-10T10:00:00.000"), 120, {}, QStringLiteral("pending"));
    addExpense(QStringLiteral("e-unpaid"), at(-1), 30, QStringLiteral("UPI"), QStringLiteral("Unpaid"));
    addExpense(QStringLiteral("e-paid"), at(-1), 999, {}, QStringLiteral("paid"));
    const DashboardLoaded figures = loaded();
    EXPECT_DOUBLE_EQ(figures.supplierDues, 1150);
    // What is still owed has not left the till.
    EXPECT_DOUBLE_EQ(figures.cashInHand, -999);
    // The unpaid UPI expense of 30 lies within the week, so this stays 0 only because an expense
    // still owed is left out of the online side as well.
    EXPECT_DOUBLE_EQ(figures.onlineCollections, 0);
}

// Cash is recognised in any capitalisation, while UPI, Card and Bank Transfer go to the online
// side. What counts is the amount received, not the total: the partial card bill brings 200 of its
// 500, and the credit bill brings nothing.
TEST_F(DashboardFigures, ReceiptsAndExpensesOfTheWindowSplitIntoCashAndOnline)
{
    addInvoice(QStringLiteral("cash-paid"), at(-1), QStringLiteral("paid"), 400); // nothing recorded: the total
    addInvoice(QStringLiteral("upi"), at(-2), QStringLiteral("paid"), 300, 300, 0, QStringLiteral("UPI"));
    addInvoice(QStringLiteral("card"), at(-2), QStringLiteral("partial"), 500, 200, 300, QStringLiteral("Card"));
    addInvoice(QStringLiteral("cash"), at(-3), QStringLiteral("partial"), 100, 60, 40, QStringLiteral("CASH"));
    addInvoice(QStringLiteral("credit"), at(-3), QStringLiteral("pending"), 250, 0, 250, QStringLiteral("Cash"));
    addInvoice(QStringLiteral("void"), at(-1), QStringLiteral("cancelled"), 900, 900);
    addInvoice(QStringLiteral("old"), at(-9), QStringLiteral("paid"), 800, 800);
    addExpense(QStringLiteral("rent"), at(-1), 50);
    addExpense(QStringLiteral("net"), at(-2), 20, QStringLiteral("Bank Transfer"));
    // A rejected expense was not paid out, so its 70 is missing from the cash side although it
    // falls within the week.
    addExpense(QStringLiteral("rejected"), at(-1), 70, {}, QStringLiteral("rejected"));
    // Same day and month as today but a year earlier, so it drops out only if the year is compared
    // too.
    addExpense(QStringLiteral("last-year"), QStringLiteral("2025-04-01T10:00:00.000"), 5000);
    const DashboardLoaded figures = loaded(QStringLiteral("Weekly"));
    // Cash comes to 410 and online to 480. The cancelled 900 and the nine-day-old 800 would show
    // up here at once if they slipped in.
    EXPECT_DOUBLE_EQ(figures.cashInHand, 400 + 60 - 50);
    EXPECT_DOUBLE_EQ(figures.onlineCollections, 300 + 200 - 20);
}

TEST_F(DashboardFigures, ProfitAndMarginAreTheReportsNetFiguresAndPurchasesSkipDraftsAndCancelled)
{
    addInvoice(QStringLiteral("s1"), at(-1), QStringLiteral("paid"), 1000, 1000);
    addExpense(QStringLiteral("rent"), at(-1), 100);
    addContact(QStringLiteral("v0"), QStringLiteral("vendor"), 0);
    addPurchase(QStringLiteral("p1"), at(-1), QStringLiteral("received"), 200);
    addPurchase(QStringLiteral("p2"), at(-1), QStringLiteral("Draft"), 4000);
    addPurchase(QStringLiteral("p3"), at(-1), QStringLiteral("cancelled"), 8000);
    // The purchase amounts differ widely, so a total other than 200 tells which row was wrongly
    // counted: the draft, the cancelled one or this one from 30 days ago.
    addPurchase(QStringLiteral("p4"), at(-30), QStringLiteral("received"), 16000);
    const DashboardLoaded figures = loaded(QStringLiteral("Weekly"));
    // The report is asked for directly over the same week, so the tile is held against its source
    // as well as against the number worked out by hand.
    const JsonMap report = helper().getProfitAndLossReport(clock->now().addDays(-7), clock->now());
    EXPECT_DOUBLE_EQ(figures.totalSales, 1000);
    EXPECT_DOUBLE_EQ(figures.netProfit, report["netProfit"].get<double>());
    EXPECT_DOUBLE_EQ(figures.netProfit, 900); // no cost recorded, less the rent
    // Net profit over sales, in percent: 900 / 1000 * 100.
    EXPECT_DOUBLE_EQ(figures.netMarginPercent, 90);
    EXPECT_DOUBLE_EQ(figures.totalPurchases, 200);
}

// The amounts are powers of two, so a sum shows exactly which bills went into it.
TEST_F(DashboardFigures, TodayBucketsByHourAndLeavesTomorrowOut)
{
    // A date without a time counts as midnight and lands in the first bucket.
    addInvoice(QStringLiteral("midnight"), QStringLiteral("2026-04-01"), QStringLiteral("paid"), 1, 1);
    addInvoice(QStringLiteral("late"), QStringLiteral("2026-04-01T23:59:00.000"), QStringLiteral("paid"), 2, 2);
    addInvoice(QStringLiteral("nine"), QStringLiteral("2026-04-01T09:30:00.000"), QStringLiteral("paid"), 4, 4);
    addInvoice(QStringLiteral("tomorrow"), QStringLiteral("2026-04-02T08:15:00.000"), QStringLiteral("paid"), 8, 8);
    addInvoice(QStringLiteral("yesterday"), QStringLiteral("2026-03-31T22:00:00.000"), QStringLiteral("paid"), 16, 16);
    const DashboardLoaded figures = loaded();
    EXPECT_EQ(figures.timeframe, QStringLiteral("Today"));
    EXPECT_EQ(figures.salesChartLabels,
        (QStringList { QStringLiteral("00:00"), QStringLiteral("04:00"), QStringLiteral("08:00"),
            QStringLiteral("12:00"), QStringLiteral("16:00"), QStringLiteral("20:00") }));
    // Six buckets of four hours each: 00:00 holds the 1, 09:30 falls into the one from 08:00 with
    // 4, and 23:59 into the one from 20:00 with 2. Tomorrow's 8 and yesterday's 16 appear nowhere.
    EXPECT_EQ(figures.salesChartValues, (QList<double> { 1, 0, 4, 0, 0, 2 }));
    EXPECT_DOUBLE_EQ(figures.cashInHand, 7);
}

// The window ends with today, as the report over it does: a bill dated later today counts
// in the tile and in the chart, one dated tomorrow (a date typed ahead, a clock set wrong)
// in neither, nor in the receipts or the window's choice.
TEST_F(DashboardFigures, TheChartAndTheTilesEndWithToday)
{
    // The same two bills of today, 4 and 2, are plotted three ways: apart in the hourly buckets of
    // Today, but together as 6 in the last bucket of Weekly and Monthly, which is the one that
    // contains today.
    const struct
    {
        const char *window;
        QList<double> chart;
    } cases[] = {
        { "Today", { 0, 0, 4, 0, 0, 2 } },
        { "Weekly", { 0, 0, 0, 0, 0, 0, 6 } },
        { "Monthly", { 0, 0, 0, 0, 0, 6 } },
    };
    addInvoice(QStringLiteral("nine"), QStringLiteral("2026-04-01T09:30:00.000"), QStringLiteral("paid"), 4, 4);
    addInvoice(QStringLiteral("later"), QStringLiteral("2026-04-01T23:59:00.000"), QStringLiteral("paid"), 2, 2);
    // Paid by UPI, so that counting it by mistake would show in the online figure and not only in
    // the sales.
    addInvoice(QStringLiteral("tomorrow"), QStringLiteral("2026-04-02T08:15:00.000"), QStringLiteral("paid"), 8, 8, 0,
        QStringLiteral("UPI"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        const DashboardLoaded figures = loaded(QString::fromLatin1(c.window));
        EXPECT_EQ(figures.salesChartValues, c.chart);
        double plotted = 0;
        for (const double value : figures.salesChartValues)
            plotted += value;
        EXPECT_DOUBLE_EQ(figures.totalSales, 6);
        EXPECT_DOUBLE_EQ(plotted, figures.totalSales);
        EXPECT_DOUBLE_EQ(figures.cashInHand, 6);
        EXPECT_DOUBLE_EQ(figures.onlineCollections, 0);
    }
    // Only a bill dated tomorrow: nothing was sold today.
    db()->exec(QStringLiteral("DELETE FROM invoices WHERE id IN ('nine', 'later')"));
    EXPECT_EQ(loaded().timeframe, QStringLiteral("Weekly"));
}

// The bucket index is 6 minus the age in days. Six days ago is index 0 with 80, two days ago is
// index 4 with 20 + 40 = 60, and today is index 6 with 10. The pending 40 counts in full, because
// the chart plots sales and not receipts.
TEST_F(DashboardFigures, WeeklyChartSumsEachOfTheLastSevenDays)
{
    addInvoice(QStringLiteral("today"), at(0, -3600), QStringLiteral("paid"), 10, 10);
    addInvoice(QStringLiteral("two-days"), at(-2), QStringLiteral("paid"), 20, 20);
    addInvoice(QStringLiteral("two-days-b"), at(-2, 3600), QStringLiteral("pending"), 40, 0, 40);
    addInvoice(QStringLiteral("six-days"), at(-6, 60), QStringLiteral("paid"), 80, 80);
    // Two days beyond the oldest bucket, so it must be dropped and not added to the first one.
    addInvoice(QStringLiteral("eight-days"), at(-8), QStringLiteral("paid"), 160, 160);
    const DashboardLoaded figures = loaded(QStringLiteral("Weekly"));
    EXPECT_EQ(figures.salesChartValues, (QList<double> { 80, 0, 0, 0, 60, 0, 10 }));
}

// One bill a day, r00 today back to r11. The newest two are cancelled and draft, yet they are
// listed. With no live sale today the window is Weekly, and r09 is nine days old, so the list does
// not follow the window.
TEST_F(DashboardFigures, RecentInvoicesAreTheTenNewestOfAnyStatus)
{
    for (int i = 0; i < 12; ++i)
        addInvoice(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')), at(-i),
            i == 0       ? QStringLiteral("cancelled")
                : i == 1 ? QStringLiteral("draft")
                         : QStringLiteral("paid"),
            10, 10);
    const DashboardLoaded figures = loaded();
    ASSERT_EQ(figures.recentInvoices.size(), 10u);
    EXPECT_EQ(figures.recentInvoices.front()["id"].get<std::string>(), "r00");
    EXPECT_EQ(figures.recentInvoices.back()["id"].get<std::string>(), "r09");
}

// Uses load() and not loaded(), because loaded() would record a test failure for the very error
// expected here.
TEST_F(DashboardFigures, TextWhereANumberBelongsFailsTheLoad)
{
    addInvoice(QStringLiteral("bad"), at(0, -60), QStringLiteral("pending"), 100);
    db()->exec(QStringLiteral("UPDATE invoices SET total_amount = 'lots'"));
    const DashboardState state = load();
    ASSERT_TRUE(std::holds_alternative<DashboardError>(state));
    EXPECT_TRUE(std::get<DashboardError>(state).message.startsWith(QStringLiteral("Failed to load dashboard data: ")))
        << std::get<DashboardError>(state).message.toStdString();
}

// The chart plots what the sales tile counts, the taxable value (excl. GST), bill by bill,
// so its points add up to the tile whichever way the books kept that value.
TEST_F(DashboardFigures, TheChartPlotsTheTaxableValueTheSalesTileCounts)
{
    // Both bills hold 18% tax: 118 / 1.18 = 100 and 590 / 1.18 = 500. Each case must lead back to
    // these values: the subtotal as it stands, the subtotal less the discount (110 - 10 = 100),
    // or, with no subtotal, the total less the tax (118 - 18 = 100).
    const struct
    {
        const char *books;
        const char *update; // how these books keep the two bills
        QList<double> chart;
    } cases[] = {
        { "subtotal after discount",
            "UPDATE invoices SET subtotal_basis_version = 2, tax_amount = total_amount * 0.18 / 1.18, "
            "subtotal = total_amount / 1.18",
            { 500, 0, 100, 0, 0, 0 } },
        { "subtotal before discount",
            "UPDATE invoices SET subtotal_basis_version = 1, discount_amount = 10, subtotal = total_amount / 1.18 + 10",
            { 500, 0, 100, 0, 0, 0 } },
        { "no taxable value kept", "UPDATE invoices SET subtotal = NULL, tax_amount = total_amount * 0.18 / 1.18",
            { 500, 0, 100, 0, 0, 0 } },
    };
    for (const auto &c : cases) {
        db()->exec(QStringLiteral("DELETE FROM invoices"));
        addInvoice(QStringLiteral("nine"), QStringLiteral("2026-04-01T09:30:00.000"), QStringLiteral("paid"), 118, 118);
        addInvoice(
            QStringLiteral("early"), QStringLiteral("2026-04-01T02:00:00.000"), QStringLiteral("pending"), 590, 0, 590);
        // addInvoice stores the subtotal equal to the total, so the rows are rewritten here into
        // the shape that the case describes.
        db()->exec(QString::fromLatin1(c.update));
        const DashboardLoaded figures = loaded(QStringLiteral("Today"));
        // The sizes must match before the loop, which indexes both lists by the same position.
        ASSERT_EQ(figures.salesChartValues.size(), c.chart.size()) << c.books;
        // The division by 1.18 leaves floating-point remainders, so the buckets are compared
        // within half a hundredth and not exactly.
        for (qsizetype i = 0; i < c.chart.size(); ++i)
            EXPECT_NEAR(figures.salesChartValues[i], c.chart[i], 0.005) << c.books << " bucket " << i;
        EXPECT_NEAR(figures.totalSales, 600, 0.005) << c.books;
    }
}
