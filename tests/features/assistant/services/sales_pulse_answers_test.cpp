// The sales pulse answers over a small real database: figures, periods, texts per language.
#include "answer_fixture.h"

#include "features/assistant/services/answers/sales_pulse_answers.h"

namespace tarvello {
namespace {

using test::SeedInvoice;

// Checks the five sales pulse answers by seeding invoices and expenses, running an answer's
// handler on a context and reading the card it returns. Each test writes its rows through `books`
// first, because the figures come from what is stored when the handler runs. The days are fixed
// around 15 March 2026, which the test clock treats as today until a test moves it. `sale` writes
// bills for the account being asked about, while `seedNeverCounted` adds large bills that would
// visibly upset a total if a filter let them through. The last test removes the invoice table to
// see that a failed read is not turned into an empty card.
class SalesPulseTest : public test::AnswerTest
{
protected:
    // A posted sale of owner-a.
    void sale(const QString &id, const QString &date, double total, QVariant method = {},
        const QString &status = QStringLiteral("paid"), double remaining = 0.0, double paid = 0.0)
    {
        // Designated initializers must name the fields in the order SeedInvoice declares them, so
        // `paid` stands before `remaining` here although the parameters come the other way round.
        // A call passes the owed amount first, then the paid amount.
        books.add(SeedInvoice { .id = id,
            .date = date,
            .total = total,
            .status = status,
            .paid = paid,
            .remaining = remaining,
            .paymentMethod = std::move(method),
            .userId = QStringLiteral("owner-a") });
    }

    // The three bills that must count nowhere: cancelled, draft and another account's.
    void seedNeverCounted(const QString &date, double total)
    {
        // The status is written with a capital here and in lower case for the draft, so the filter
        // has to match whatever the case. The full total is left open, so a leak would raise the
        // dues as well as the sales and the count.
        sale(QStringLiteral("x-cancelled"), date, total, {}, QStringLiteral("Cancelled"), total);
        sale(QStringLiteral("x-draft"), date, total, {}, QStringLiteral("draft"), total);
        // Built without `sale`, since that helper writes for owner-a. The status is an ordinary
        // open one, so only the account keeps this bill out.
        books.add(SeedInvoice { .id = QStringLiteral("x-other"),
            .date = date,
            .total = total,
            .status = QStringLiteral("pending"),
            .remaining = total,
            .userId = QStringLiteral("owner-b") });
    }
};

// The score moves on two thresholds: more than 10 bills today raises it by 4, and open dues above
// 50,000 lower it by 8. With 2 bills and 50,000 owed it is 92, with 11 bills it is 96, and with 11
// bills and 60,000 owed it is 88.
TEST_F(SalesPulseTest, PulseScoreFollowsCountAndOpenDues)
{
    struct Case
    {
        int bills;
        double dues;
        const char *score;
        const char *billCount;
    };
    // The rows sit on both sides of each limit: 10 and 11 bills, and 50,000 and 50,000.5 owed. The
    // counts 0, 1 and 2 also pin the singular "1 Bill" against the plural.
    for (const Case c : { Case { 11, 60000, "Pulse Score: 88 / 100", "11 Bills" },
             Case { 10, 50000, "Pulse Score: 92 / 100", "10 Bills" },
             Case { 11, 50000, "Pulse Score: 96 / 100", "11 Bills" },
             Case { 0, 50000.5, "Pulse Score: 84 / 100", "0 Bills" },
             Case { 1, 50000, "Pulse Score: 92 / 100", "1 Bill" },
             Case { 2, 50000, "Pulse Score: 92 / 100", "2 Bills" } }) {
        // Names the failing case in the output, as the assertions below are shared by the whole
        // loop.
        SCOPED_TRACE(c.score);
        // The books live as long as the test, so the bills of the previous case must go or they
        // would add to this case's count and dues.
        books.sql().exec(QStringLiteral("DELETE FROM invoices"));
        for (int i = 0; i < c.bills; ++i)
            sale(QStringLiteral("t%1").arg(i), today(), 100);
        // The dues: 1,000 with 600 paid and nothing stored as remaining counts 400.
        sale(QStringLiteral("old-part"), QStringLiteral("2026-01-10T10:00:00.000"), 1000, {},
            QStringLiteral("partially_paid"), 0, 600);
        // The 400 still open on the part-paid bill is taken off here, so both old bills together
        // owe exactly `c.dues`. For 60,000 this bill holds 59,600. Both are dated in January,
        // which shows that dues are counted from any date while the bill count is today's.
        sale(QStringLiteral("old-open"), QStringLiteral("2026-01-11T10:00:00.000"), c.dues, {},
            QStringLiteral("Unpaid"), c.dues - 400);
        // Dated today with 90,000 open, so a counted one would change the bill count, the sales
        // and the dues, and push the dues over the limit.
        seedNeverCounted(today(), 90000);
        const AiQueryResult card = detail::_executeDailyPulse(context(AiIntent::dailyPulse));
        EXPECT_EQ(card.headline, QString::fromUtf8(c.score));
        ASSERT_EQ(card.breakdownItems.size(), 3);
        EXPECT_EQ(card.breakdownItems[0].value, QString::fromUtf8(c.billCount));
        // Each of today's bills is 100, so 11 bills must read as 1,100. The two January bills stay
        // out of this row although they count in the dues.
        EXPECT_EQ(card.breakdownItems[1].value, CurrencyFormatter().format(100.0 * c.bills));
        EXPECT_EQ(card.breakdownItems[2].value, CurrencyFormatter().format(c.dues));
        ASSERT_EQ(card.actions.size(), 1);
        EXPECT_EQ(card.actions[0].label, QStringLiteral("View Day Book"));
        EXPECT_EQ(card.actions[0].target, QStringLiteral("/reports?tab=daybook"));
    }
}

// The same two bills are put into each language's title and description. The score line, the first
// row's label and the echoed question do not change with the language.
TEST_F(SalesPulseTest, PulseInEachLanguage)
{
    sale(QStringLiteral("a"), today(), 1500);
    // Stored as a bare date without a time. It must still fall within today, or the total would
    // read 1,500 from one bill.
    sale(QStringLiteral("b"), QStringLiteral("2026-03-15"), 500);
    struct Case
    {
        AiLanguage language;
        const char *title;
        const char *description;
    };
    for (const Case &c :
        { Case { AiLanguage::english, "Daily Business Pulse 💓", "2 invoices cut today with ₹2,000 in total billing." },
            Case { AiLanguage::hindi, "आज का व्यापार पल्स 💓", "आज 2 बिल बने। कुल बिक्री ₹2,000 दर्ज की गई।" },
            Case {
                AiLanguage::hinglish, "Aaj Ka Duruda Pulse 💓", "Aaj 2 bills bane. Total sales ₹2,000 record hui." } }) {
        const AiQueryResult card = detail::_executeDailyPulse(context(AiIntent::dailyPulse, c.language));
        EXPECT_EQ(card.title, QString::fromUtf8(c.title));
        EXPECT_EQ(card.description, QString::fromUtf8(c.description));
        // Two bills are not above 10 and nothing is owed, which gives the middle score of 92.
        EXPECT_EQ(card.headline, QStringLiteral("Pulse Score: 92 / 100"));
        EXPECT_EQ(card.breakdownItems[0].label, QStringLiteral("Daily Billing Count"));
        EXPECT_EQ(card.query, QStringLiteral("question"));
    }
}

// The drawer takes the cash bills and those with no payment method, 200 + 300 + 400 = 900. Other
// methods count as online with their full total, 100 + 500 = 600, even where part is still owed.
// The closing figure is the drawer less the day's expenses, 900 - 80 = 820.
TEST_F(SalesPulseTest, DayEndSplitsCashFromOnlineAndDeductsExpenses)
{
    sale(QStringLiteral("upi"), today("09:00:00"), 100, QStringLiteral("UPI"));
    sale(QStringLiteral("cash"), today("10:00:00"), 200, QStringLiteral("Cash"));
    // "ROKAD" is counted as cash, in capitals here, so the method is matched by more than the one
    // word "Cash".
    sale(QStringLiteral("rokad"), today("11:00:00"), 300, QStringLiteral("ROKAD"));
    sale(QStringLiteral("none"), today("11:30:00"), 400);
    // A credit sale by card today: online, with 250 of it still owed.
    sale(QStringLiteral("credit"), today("11:45:00"), 500, QStringLiteral("Card"), QStringLiteral("partially_paid"),
        250, 250);
    // The context below asks for this month, and yesterday lies within it. Leaving out these 7,000
    // shows that the closing looks at today whatever timeframe is asked.
    sale(QStringLiteral("yesterday"), QStringLiteral("2026-03-14T18:00:00.000"), 7000, QStringLiteral("Cash"));
    seedNeverCounted(today(), 90000);
    // Only this expense and the approved one of 30 are deducted, 80 in all. The rejected 2,000 and
    // yesterday's 900 must stay out, and the 30 counts although it has no payment method.
    books.addExpense(50, today("08:00:00"), QStringLiteral("Cash"));
    books.addExpense(2000, today("08:30:00"), QStringLiteral("Cash"), QStringLiteral("Rejected"));
    books.addExpense(30, today("09:30:00"), {}, QStringLiteral("approved"));
    books.addExpense(900, QStringLiteral("2026-03-14T10:00:00.000"), QStringLiteral("Cash"));

    const AiQueryResult card
        = detail::_executeDayEndSummary(context(AiIntent::dayEndSummary, AiLanguage::english, AiTimeframe::thisMonth));
    EXPECT_EQ(card.title, QStringLiteral("Day-End Business Closing"));
    EXPECT_EQ(card.headline, QStringLiteral("Drawer Cash: ₹900"));
    EXPECT_EQ(card.description, QStringLiteral("5 invoices • Total Sales: ₹1,500 • Online: ₹600"));
    ASSERT_EQ(card.breakdownItems.size(), 5);
    // In row order: drawer cash, online, expenses, open dues and closing cash. The loop reads
    // indexes 0 to 4, which is why the size is asserted first and stops the test if it differs.
    const QStringList values = { QStringLiteral("₹900"), QStringLiteral("₹600"), QStringLiteral("₹80"),
        QStringLiteral("₹250"), QStringLiteral("₹820") };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(card.breakdownItems[i].value, values[i]) << i;
    ASSERT_EQ(card.actions.size(), 2);
    EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance"));
    EXPECT_EQ(card.actions[1].target, QStringLiteral("/expenses"));
}

// Closing is 200 - 500 = -300 and is not cut off at zero. The headline keeps the 200 taken in,
// before expenses, so the two figures differ on purpose in this test.
TEST_F(SalesPulseTest, DayEndClosingCanGoNegativeAndSpeaksEachLanguage)
{
    sale(QStringLiteral("cash"), today(), 200, QStringLiteral("cash"));
    books.addExpense(500, today("11:00:00"));
    struct Case
    {
        AiLanguage language;
        const char *title;
        const char *headline;
        const char *closingLabel;
        const char *button;
    };
    for (const Case &c : {
             Case { AiLanguage::english, "Day-End Business Closing", "Drawer Cash: ₹200", "🏦 Day Closing Drawer Cash",
                 "View Invoices" },
             Case {
                 AiLanguage::hindi, "आज का गल्ला हिसाब (दिन बंदी)", "गल्ले में रोकड़: ₹200", "🏦 दिन बंदी गल्ला रोकड़", "बिल देखें" },
             Case { AiLanguage::hinglish, "आज का गल्ला हिसाब (Day-End Closing)", "Galla Cash: ₹200",
                 "🏦 Day Closing Drawer Cash", "View Invoices" },
         }) {
        const AiQueryResult card = detail::_executeDayEndSummary(context(AiIntent::dayEndSummary, c.language));
        EXPECT_EQ(card.title, QString::fromUtf8(c.title));
        EXPECT_EQ(card.headline, QString::fromUtf8(c.headline));
        EXPECT_EQ(card.breakdownItems[4].label, QString::fromUtf8(c.closingLabel));
        // The minus sign comes before the rupee sign, and the amount reads the same in each
        // language.
        EXPECT_EQ(card.breakdownItems[4].value, QStringLiteral("-₹300"));
        EXPECT_EQ(card.actions[0].label, QString::fromUtf8(c.button));
    }
}

// A missing expenses table is taken as no expenses, so the closing equals the drawer cash of 200.
// A missing invoices table is treated differently and throws, as the last test shows.
TEST_F(SalesPulseTest, DayEndWithoutExpensesTableCountsNoExpense)
{
    sale(QStringLiteral("cash"), today(), 200, QStringLiteral("cash"));
    books.sql().exec(QStringLiteral("DROP TABLE expenses"));
    const AiQueryResult card = detail::_executeDayEndSummary(context(AiIntent::dayEndSummary));
    EXPECT_EQ(card.breakdownItems[2].value, QStringLiteral("₹0"));
    EXPECT_EQ(card.breakdownItems[4].value, QStringLiteral("₹200"));
}

// Growth is the difference over the earlier sales: (750 - 1000) / 1000 gives -25.0%. With nothing
// earlier there is no divisor, so 500 reads as +100.0% and 0 as +0.0%. No change counts as up,
// with a plus sign and the green colour.
TEST_F(SalesPulseTest, ComparisonGrowthSignAndColour)
{
    struct Case
    {
        double previous;
        double current;
        const char *headline;
        const char *difference;
        bool up;
    };
    for (const Case &c : { Case { 0, 0, "+0.0% (₹0)", "+₹0", true }, Case { 0, 500, "+100.0% (₹500)", "+₹500", true },
             Case { 1000, 750, "-25.0% (₹750)", "-₹250", false }, Case { 400, 500, "+25.0% (₹500)", "+₹100", true } }) {
        SCOPED_TRACE(c.headline);
        books.sql().exec(QStringLiteral("DELETE FROM invoices"));
        // A zero is seeded as no bill at all, so those cases test an empty day and not a bill of
        // 0. The two times are one second apart across midnight, which pins where yesterday ends
        // and today begins.
        if (c.previous > 0)
            sale(QStringLiteral("prev"), QStringLiteral("2026-03-14T23:59:59.000"), c.previous);
        if (c.current > 0)
            sale(QStringLiteral("cur"), QStringLiteral("2026-03-15T00:00:00.000"), c.current);
        seedNeverCounted(today(), 90000);
        const AiQueryResult card = detail::_executeSalesComparison(context(AiIntent::salesComparison));
        EXPECT_EQ(card.title, QStringLiteral("Today vs Yesterday Sales Growth"));
        EXPECT_EQ(card.headline, QString::fromUtf8(c.headline));
        EXPECT_EQ(card.color, c.up ? 0xFF10B981u : 0xFFEF4444u);
        EXPECT_EQ(card.description,
            c.up ? QStringLiteral("Great progress! Sales are higher than previous period. 🚀")
                 : QStringLiteral("Sales are lower than previous period. Reach out to top buyers."));
        ASSERT_EQ(card.breakdownItems.size(), 3);
        EXPECT_EQ(card.breakdownItems[2].value, QString::fromUtf8(c.difference));
        EXPECT_EQ(card.breakdownItems[2].detail,
            c.up ? QStringLiteral("Growth in sales") : QStringLiteral("Decline in sales"));
    }
}

// One set of bills serves several periods. The bills on the first and last moments of a month
// count, and those just outside, such as 31 January and 30 November, carry large totals so that a
// wrong border shows at once.
TEST_F(SalesPulseTest, ComparisonPeriods)
{
    sale(QStringLiteral("d1"), QStringLiteral("2026-03-15T09:00:00.000"), 100);
    sale(QStringLiteral("d2"), QStringLiteral("2026-03-14T09:00:00.000"), 200);
    sale(QStringLiteral("m1"), QStringLiteral("2026-03-01T00:00:00.000"), 1000);
    sale(QStringLiteral("f1"), QStringLiteral("2026-02-01T00:00:00.000"), 3000);
    sale(QStringLiteral("f2"), QStringLiteral("2026-02-28T23:59:59.000"), 1000);
    sale(QStringLiteral("j1"), QStringLiteral("2026-01-31T23:00:00.000"), 9000);
    sale(QStringLiteral("n1"), QStringLiteral("2026-01-05T10:00:00.000"), 50);
    sale(QStringLiteral("n2"), QStringLiteral("2025-12-01T00:00:00.000"), 25);
    sale(QStringLiteral("n3"), QStringLiteral("2025-12-31T23:59:59.000"), 75);
    sale(QStringLiteral("n4"), QStringLiteral("2025-11-30T23:59:59.000"), 5000);

    // This week and all time compare today with yesterday.
    for (const AiTimeframe timeframe : { AiTimeframe::today, AiTimeframe::thisWeek, AiTimeframe::allTime }) {
        // Today's 100 against yesterday's 200 gives -50.0%, the same for each of the three
        // timeframes in the loop.
        const AiQueryResult card
            = detail::_executeSalesComparison(context(AiIntent::salesComparison, AiLanguage::english, timeframe));
        EXPECT_EQ(card.headline, QStringLiteral("-50.0% (₹100)"));
        EXPECT_EQ(card.breakdownItems[0].detail, QStringLiteral("1 invoice recorded"));
    }

    // 15 March: 1 to 15 March against the whole of February.
    const AiQueryResult march = detail::_executeSalesComparison(
        context(AiIntent::salesComparison, AiLanguage::hindi, AiTimeframe::thisMonth));
    EXPECT_EQ(march.title, QStringLiteral("इस महीने बनाम पिछले महीने बिक्री विकास"));
    // 100 + 200 + 1,000 from 1 to 15 March. February holds 3,000 + 1,000 = 4,000, so the change is
    // -2,700 / 4,000 = -67.5%.
    EXPECT_EQ(march.breakdownItems[0].value, QStringLiteral("₹1,300"));
    EXPECT_EQ(march.breakdownItems[0].detail, QStringLiteral("3 बिल दर्ज किए गए"));
    EXPECT_EQ(march.breakdownItems[1].value, QStringLiteral("₹4,000"));
    EXPECT_EQ(march.headline, QStringLiteral("-67.5% (₹1,300)"));
    EXPECT_EQ(march.breakdownItems[2].label, QStringLiteral("अंतर (फर्क)"));

    // 10 January: 1 to 10 January against December of the year before.
    clock->set(QDateTime(QDate(2026, 1, 10), QTime(18, 0)));
    // With the clock moved back, the 9,000 of 31 January lies in the future and must not count,
    // leaving 50. December gives 25 + 75 = 100, which needs the step from month 1 back to month 12
    // of the year before.
    const AiQueryResult january = detail::_executeSalesComparison(
        context(AiIntent::salesComparison, AiLanguage::hinglish, AiTimeframe::thisMonth));
    EXPECT_EQ(january.title, QStringLiteral("This Month vs Last Month Sales Growth"));
    EXPECT_EQ(january.breakdownItems[0].value, QStringLiteral("₹50"));
    EXPECT_EQ(january.breakdownItems[1].value, QStringLiteral("₹100"));
    EXPECT_EQ(january.description, QStringLiteral("Bikri pichhle period se kam hai. Top grahakon ko offers bhejein."));
}

TEST_F(SalesPulseTest, AverageOrderValue)
{
    // Asked before anything is seeded: average and highest bill must read as zero, without a
    // division by the count of 0.
    const AiQueryResult empty = detail::_executeAverageOrderValue(context(AiIntent::averageOrderValue));
    EXPECT_EQ(empty.title, QStringLiteral("Today's Average Order Value (AOV)"));
    EXPECT_EQ(empty.headline, QStringLiteral("₹0"));
    EXPECT_EQ(empty.description, QStringLiteral("No invoices recorded in this timeframe."));
    EXPECT_EQ(empty.breakdownItems[1].value, QStringLiteral("₹0"));
    EXPECT_EQ(empty.breakdownItems[3].value, QStringLiteral("0"));

    sale(QStringLiteral("a"), today("09:00:00"), 100);
    // The half rupee tests the rounding. The sum 1,400.5 shows as ₹1,401, the highest bill as
    // ₹1,301 and the average of 700.25 as ₹700, so rounding is done on each shown figure and not
    // on the bills beforehand.
    sale(QStringLiteral("b"), today("10:00:00"), 1300.5);
    sale(QStringLiteral("old"), QStringLiteral("2026-02-01T10:00:00.000"), 10000);
    seedNeverCounted(today(), 90000);
    struct Case
    {
        AiLanguage language;
        const char *title;
        const char *description;
        const char *totalDetail;
    };
    for (const Case &c : { Case { AiLanguage::english, "Today's Average Order Value (AOV)",
                               "Based on 2 total invoices.", "Total Sales: ₹1,401" },
             Case {
                 AiLanguage::hindi, "आज की औसत बिल राशि (AOV)", "कुल 2 बिलों के आधार पर औसत बिक्री।", "कुल बिक्री: ₹1,401" },
             Case { AiLanguage::hinglish, "Aaj Ka Average Bill (AOV)", "Kul 2 bills ke aadhar par average bikri.",
                 "Kul Bikri: ₹1,401" } }) {
        const AiQueryResult card = detail::_executeAverageOrderValue(context(AiIntent::averageOrderValue, c.language));
        EXPECT_EQ(card.title, QString::fromUtf8(c.title));
        EXPECT_EQ(card.headline, QStringLiteral("₹700"));
        EXPECT_EQ(card.description, QString::fromUtf8(c.description));
        ASSERT_EQ(card.breakdownItems.size(), 4);
        EXPECT_EQ(card.breakdownItems[1].value, QStringLiteral("₹1,301"));
        EXPECT_EQ(card.breakdownItems[2].value, QStringLiteral("₹100"));
        EXPECT_EQ(card.breakdownItems[3].value, QStringLiteral("2"));
        EXPECT_EQ(card.breakdownItems[3].detail, QString::fromUtf8(c.totalDetail));
        ASSERT_EQ(card.actions.size(), 2);
        EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/add"));
    }
    // All time brings in the February bill that today's answers left out: the count goes from 2 to
    // 3 and the highest bill to 10,000.
    const AiQueryResult all = detail::_executeAverageOrderValue(
        context(AiIntent::averageOrderValue, AiLanguage::english, AiTimeframe::allTime));
    EXPECT_EQ(all.breakdownItems[3].value, QStringLiteral("3"));
    EXPECT_EQ(all.breakdownItems[1].value, QStringLiteral("₹10,000"));
}

// Bills are grouped by hour of day across dates, so 23:10 on one day and 23:40 on the next share
// the hour 11 PM - 12 AM with 2 bills and ₹300. The day-part rows are summed separately from that
// peak.
TEST_F(SalesPulseTest, PeakHoursWindowAndDayParts)
{
    const AiQueryResult empty
        = detail::_executePeakHours(context(AiIntent::peakHours, AiLanguage::hinglish, AiTimeframe::allTime));
    EXPECT_EQ(empty.headline, QStringLiteral("Koi Data Nahi"));
    EXPECT_EQ(empty.description, QStringLiteral("Is samay me koi bill record nahi hua."));
    EXPECT_EQ(empty.breakdownItems[0].value, QStringLiteral("N/A"));

    sale(QStringLiteral("a"), QStringLiteral("2026-03-10T23:10:00.000"), 100);
    sale(QStringLiteral("b"), QStringLiteral("2026-03-11T23:40:00.000"), 200);
    sale(QStringLiteral("c"), QStringLiteral("2026-03-12T02:00:00.000"), 50);
    sale(QStringLiteral("d"), QStringLiteral("2026-03-12T09:15:00.000"), 70);
    sale(QStringLiteral("e"), QStringLiteral("2026-03-12T12:00:00.000"), 30);
    // Placed at 9 in the morning, where a counted one would both lift the ₹70 morning row and
    // rival the peak hour.
    seedNeverCounted(QStringLiteral("2026-03-12T09:00:00.000"), 90000);
    struct Case
    {
        AiLanguage language;
        const char *title;
        const char *description;
        const char *eveningLabel;
        const char *eveningDetail;
    };
    for (const Case &c : {
             Case { AiLanguage::english, "All Time Peak Business Hours ⏰",
                 "2 invoices and ₹300 sales recorded during peak hour.", "Evening / Night (5 PM - 11 PM)", "3 orders" },
             Case { AiLanguage::hindi, "कुल व्यस्ततम समय (Peak Hours) ⏰", "पीक समय पर 2 बिल और ₹300 की बिक्री दर्ज हुई।",
                 "शाम / रात (5 PM - 11 PM)", "3 बिल दर्ज" },
             Case { AiLanguage::hinglish, "All Time Busiest Hours (Rush Time) ⏰",
                 "Peak hour par 2 bills aur ₹300 sales record hui.", "Sham / Raat (5 PM - 11 PM)", "3 bills" },
         }) {
        const AiQueryResult card
            = detail::_executePeakHours(context(AiIntent::peakHours, c.language, AiTimeframe::allTime));
        EXPECT_EQ(card.title, QString::fromUtf8(c.title));
        // Hour 23 has to wrap its end to 12 AM.
        EXPECT_EQ(card.headline, QStringLiteral("11 PM - 12 AM"));
        EXPECT_EQ(card.description, QString::fromUtf8(c.description));
        ASSERT_EQ(card.breakdownItems.size(), 4);
        EXPECT_EQ(card.breakdownItems[0].value, QStringLiteral("11 PM - 12 AM"));
        EXPECT_EQ(card.breakdownItems[1].label, QString::fromUtf8(c.eveningLabel));
        EXPECT_EQ(card.breakdownItems[1].detail, QString::fromUtf8(c.eveningDetail));
        // The evening row takes 100 + 200 from the hour of 23 and the 50 of 2 AM, 350 from three
        // bills. The bill at exactly 12:00 goes to the afternoon row, and the one at 9:15 to the
        // morning.
        EXPECT_EQ(card.breakdownItems[1].value, QStringLiteral("₹350"));
        EXPECT_EQ(card.breakdownItems[2].value, QStringLiteral("₹30"));
        EXPECT_EQ(card.breakdownItems[3].value, QStringLiteral("₹70"));
    }
    // Today has none of them.
    EXPECT_EQ(detail::_executePeakHours(context(AiIntent::peakHours)).headline, QStringLiteral("No Sales Data"));
}

// A failing read must throw, so the caller can tell a broken database from a day without sales.
TEST_F(SalesPulseTest, FailingQueryReachesTheCaller)
{
    books.sql().exec(QStringLiteral("DROP TABLE invoices"));
    EXPECT_ANY_THROW(detail::_executeDailyPulse(context(AiIntent::dailyPulse)));
    EXPECT_ANY_THROW(detail::_executePeakHours(context(AiIntent::peakHours)));
}

} // namespace
} // namespace tarvello
