// The period figures (sales, profit, expenses, GST) and the best sellers over a small real
// database under a standing clock (Sunday 15 March 2026, noon): a table of edge cases per
// answer, and the texts of each answer in the three languages.
#include "answer_cases.h"

#include "features/assistant/services/answers/figure_answers.h"
#include "features/assistant/services/execution_ai_executor.h"

namespace tarvello {
namespace {

using test::utf8;
using Books = test::AnswerCaseTest;

// The fixture adds nothing of its own: seeding and asking come from AnswerCaseTest, and Books is
// another name for that base, so a setup lambda receives the same helpers the test bodies call
// directly. A case gives its name, a setup, the answer to ask and a check of the card, with a
// question text and a timeframe after them when needed. No case builds on an earlier one: the GST
// table uses the bill id s three times, and its second case still collects ₹180.
class FigureAnswersTest : public test::AnswerCaseTest
{
};

TEST_F(FigureAnswersTest, SalesCountPostedBillsOfThePeriod)
{
    run({
        { "empty books: zero, no rows, the two buttons", nullptr, &detail::_executeSales,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, QStringLiteral("Today's Sales"));
                EXPECT_EQ(card.headline, utf8("₹0"));
                EXPECT_EQ(card.description, utf8("0 invoices recorded • excl. GST • ₹0 with GST"));
                EXPECT_TRUE(card.breakdownItems.isEmpty());
                EXPECT_EQ(card.color, 0xFF4F46E5u);
                ASSERT_EQ(card.actions.size(), 2);
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/add"));
                EXPECT_EQ(card.actions[0].colorOn(0), 0xFF4F46E5u);
                EXPECT_EQ(card.actions[1].target, QStringLiteral("/finance/invoices"));
                EXPECT_FALSE(card.actions[1].color);
            } },
        { "today runs to its last instant, as in the report; drafts, cancelled bills and other owners are left out",
            [](Books &t) {
                t.sale(QStringLiteral("a"), t.today("00:00:00"), 100, QStringLiteral("paid"), QStringLiteral("UPI"));
                t.sale(QStringLiteral("b"), t.today("23:59:59"), 250, QStringLiteral("pending"));
                // Bill c lies half a second after the 23:59:59.000 that _getDateRange gives as the
                // end of a day, and the total still has to hold it. An end bound taken straight
                // from that range would lose its ₹1,000. Bill d, in the last second of the day
                // before, marks the other side.
                t.sale(QStringLiteral("c"), QStringLiteral("2026-03-15T23:59:59.500"), 1000);
                t.sale(QStringLiteral("d"), QStringLiteral("2026-03-14T23:59:59.000"), 1000);
                t.sale(QStringLiteral("e"), t.today(), 1000, QStringLiteral("draft"));
                t.sale(QStringLiteral("f"), t.today(), 1000, QStringLiteral("Cancelled"));
                t.sale(
                    QStringLiteral("g"), t.today(), 1000, QStringLiteral("paid"), {}, 0, 0, QStringLiteral("owner-b"));
                // Bills under local_default_user count for the asking owner as well, while the one
                // of owner-b does not.
                t.sale(QStringLiteral("h"), t.today(), 40, QStringLiteral("paid"), QStringLiteral("upi"), 0, 0,
                    QStringLiteral("local_default_user"));
            },
            &detail::_executeSales,
            [](const AiQueryResult &card) {
                // Bills a, b, c and h count: 100 + 250 + 1,000 + 40 = 1,390. None of them carries
                // tax, so the figure with GST is the same.
                EXPECT_EQ(card.headline, utf8("₹1,390"));
                EXPECT_EQ(card.description, utf8("4 invoices recorded • excl. GST • ₹1,390 with GST"));
                // A bill without a method is cash; methods group as stored.
                EXPECT_EQ(labels(card), list({ "CASH", "UPI", "UPI" }));
                // Bills b and c form the cash row, 250 + 1,000. UPI and upi remain two rows of
                // ₹100 and ₹40 although the label is put in capitals, and the rows run from the
                // largest amount down.
                EXPECT_EQ(values(card), list({ "₹1,250", "₹100", "₹40" }));
                EXPECT_EQ(details(card),
                    list({ "Payment Mode (incl. GST)", "Payment Mode (incl. GST)", "Payment Mode (incl. GST)" }));
            } },
        { "the headline is the taxable value, as home and the profit and loss report count it",
            [](Books &t) {
                t.sale(QStringLiteral("gst"), t.today("10:00:00"), 118, QStringLiteral("paid"), QStringLiteral("UPI"),
                    0, 18);
                t.sale(QStringLiteral("cash"), t.today("11:00:00"), 590, QStringLiteral("pending"), {}, 0, 90);
            },
            &detail::_executeSales,
            [](const AiQueryResult &card) {
                // Tax comes off each bill's total: 118 − 18 = 100 and 590 − 90 = 500 make ₹600.
                // The rows by payment mode keep the tax in, so ₹590 and ₹118 add up to the ₹708 of
                // the description and not to the headline.
                EXPECT_EQ(card.headline, utf8("₹600"));
                EXPECT_EQ(card.description, utf8("2 invoices recorded • excl. GST • ₹708 with GST"));
                EXPECT_EQ(values(card), list({ "₹590", "₹118" }));
            } },
        { "this week asked on a Monday is that Monday only",
            [](Books &t) {
                t.clock->set(QDateTime(QDate(2026, 3, 16), QTime(9, 0)));
                // Moving the clock does not move today(): it still writes Sunday 15 March,
                // otherwise this bill would count and the headline would be ₹570. Weeks start on
                // Monday, so on Monday the 16th the day before already belongs to last week.
                t.sale(QStringLiteral("sun"), t.today(), 500);
                t.sale(QStringLiteral("mon"), QStringLiteral("2026-03-16T08:00:00.000"), 70);
            },
            &detail::_executeSales,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, QStringLiteral("This Week's Sales"));
                EXPECT_EQ(card.headline, utf8("₹70"));
            },
            "question", AiTimeframe::thisWeek },
        { "all time has no date condition",
            [](Books &t) {
                t.sale(QStringLiteral("old"), QStringLiteral("2019-01-01T10:00:00.000"), 1234567);
                // As text this sorts after dates that start with a digit, so an end bound would
                // shut the bill out. All time sets no bounds, and both bills count.
                t.sale(QStringLiteral("odd"), QStringLiteral("not a date"), 1);
            },
            &detail::_executeSales,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, QStringLiteral("All Time Sales"));
                EXPECT_EQ(card.headline, utf8("₹1,234,568"));
                EXPECT_EQ(card.description, utf8("2 invoices recorded • excl. GST • ₹1,234,568 with GST"));
            },
            "question", AiTimeframe::allTime },
    });
}

// The one profit of the books, as the profit and loss report states it: every posted bill
// of the period at its taxable value, less each line's cost (as stored with the line, else
// the product's purchase price), less the period's expenses.
TEST_F(FigureAnswersTest, ProfitIsTheBooksNetProfit)
{
    run({
        { "paid and unpaid bills, known and unknown costs, less the day's expenses",
            [](Books &t) {
                t.product(QStringLiteral("costed"), {}, {}, 10, 60);
                t.product(QStringLiteral("free"), {}, {}, 10, 0);
                t.sale(QStringLiteral("p"), t.today(), 250);
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("p"),
                    .productId = QStringLiteral("costed"),
                    .quantity = 2,
                    .unitPrice = 100 });
                // A product with a purchase price of 0 adds its ₹50 to the sales and nothing to
                // the cost of goods; the line is not dropped.
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("p"),
                    .productId = QStringLiteral("free"),
                    .quantity = 1,
                    .unitPrice = 50 });
                t.sale(QStringLiteral("part"), t.today(), 500, QStringLiteral("pending"));
                // This line stores its own cost of 55, which wins over the product's 60: 5 × 55 =
                // 275. Its bill is still pending, and unpaid bills count in the profit like paid
                // ones.
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("part"),
                    .productId = QStringLiteral("costed"),
                    .quantity = 5,
                    .unitPrice = 100,
                    .cost = 55 });
                // A draft has to stay out of both sides: counted, it would add to the sales and
                // put 9 × 60 of goods into the cost.
                t.sale(QStringLiteral("draft"), t.today(), 900, QStringLiteral("draft"));
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("draft"),
                    .productId = QStringLiteral("costed"),
                    .quantity = 9,
                    .unitPrice = 100 });
                t.books.addExpense(30, t.today());
            },
            &detail::_executeProfit,
            [](const AiQueryResult &card) {
                // 750 of sales; 2 × 60 + 5 × 55 = 395 of goods; 30 of expenses.
                EXPECT_EQ(card.title, QStringLiteral("Today's Net Profit"));
                // 750 − 395 − 30 = 325. The margin is that profit over the sales without GST, 325
                // / 750 = 43.3%.
                EXPECT_EQ(card.headline, utf8("₹325"));
                EXPECT_EQ(card.description, utf8("Sales excl. GST − cost of goods − expenses • Margin: 43.3%"));
                EXPECT_EQ(labels(card), list({ "Sales (excl. GST)", "Cost of Goods Sold", "Expenses" }));
                EXPECT_EQ(values(card), list({ "₹750", "₹395", "₹30" }));
                EXPECT_EQ(card.color, 0xFF10B981u);
                ASSERT_EQ(card.actions.size(), 1);
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance"));
            } },
        { "the invoice's date decides the period",
            [](Books &t) {
                t.product(QStringLiteral("costed"), {}, {}, 10, 60);
                t.sale(QStringLiteral("y"), QStringLiteral("2026-03-14T10:00:00.000"), 100);
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("y"),
                    .productId = QStringLiteral("costed"),
                    .quantity = 1,
                    .unitPrice = 100 });
            },
            &detail::_executeProfit,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, QStringLiteral("Yesterday's Net Profit"));
                EXPECT_EQ(card.headline, utf8("₹40"));
            },
            "question", AiTimeframe::yesterday },
    });
}

TEST_F(FigureAnswersTest, ExpensesLeaveRejectedOnesOut)
{
    run({
        { "rejected in any case is out, no status counts; categories largest first, at most five",
            [](Books &t) {
                for (int i = 1; i <= 6; ++i)
                    t.books.sql().execute(QStringLiteral("INSERT INTO expense_categories (id, name) VALUES (?, ?)"),
                        { QStringLiteral("k%1").arg(i), QStringLiteral("Cat %1").arg(i) });
                for (int i = 1; i <= 6; ++i)
                    t.books.addExpense(i * 10, t.today(), {}, QStringLiteral("approved"), QStringLiteral("k%1").arg(i));
                // The category id has no row in expense_categories, and the status is left empty.
                // The expense still counts and lands under Uncategorized; a join that demands a
                // category row would lose it.
                t.books.addExpense(1000, t.today(), {}, {}, QStringLiteral("missing"));
                t.books.addExpense(5000, t.today(), {}, QStringLiteral("REJECTED"), QStringLiteral("k1"));
                t.books.addExpense(5000, t.today(), {}, QStringLiteral("Rejected"));
                t.books.addExpense(5000, QStringLiteral("2026-03-14T10:00:00.000"), {}, {});
            },
            &detail::_executeExpenses,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, QStringLiteral("Today's Expenses"));
                // The six categories, 10 to 60, make 210, and the expense without a category adds
                // 1,000. Headline and count cover all seven items, while the five rows add up to
                // ₹1,180: Cat 1 and Cat 2 fall off the list but not out of the total.
                EXPECT_EQ(card.headline, utf8("₹1,210"));
                EXPECT_EQ(card.description, QStringLiteral("7 expense items recorded"));
                EXPECT_EQ(labels(card), list({ "Uncategorized", "Cat 6", "Cat 5", "Cat 4", "Cat 3" }));
                EXPECT_EQ(values(card), list({ "₹1,000", "₹60", "₹50", "₹40", "₹30" }));
                EXPECT_EQ(card.color, 0xFFF59E0Bu);
                ASSERT_EQ(card.actions.size(), 1);
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/expenses"));
                EXPECT_EQ(card.actions[0].colorOn(0), 0xFFF59E0Bu);
            } },
        { "empty books", nullptr, &detail::_executeExpenses,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, utf8("₹0"));
                EXPECT_EQ(card.description, QStringLiteral("0 expense items recorded"));
                EXPECT_TRUE(card.breakdownItems.isEmpty());
            } },
    });
}

TEST_F(FigureAnswersTest, TopSellersCoverPostedBillsOfAllTime)
{
    run({
        { "empty books: 0 Best Sellers, no rows", nullptr, &detail::_executeTopSelling,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, QStringLiteral("Top Selling Products"));
                EXPECT_EQ(card.headline, QStringLiteral("0 Best Sellers"));
                EXPECT_EQ(card.description, QStringLiteral("Sorted by total quantity sold"));
                EXPECT_TRUE(card.breakdownItems.isEmpty());
                EXPECT_EQ(card.color, 0xFF8B5CF6u);
            } },
        { "largest quantity first, at most five; a gone product sells under its snapshot name",
            [](Books &t) {
                t.item({ .id = QStringLiteral("rice"), .name = QStringLiteral("Rice") });
                // The clock stands in 2026, so a bill of 2020 shows that this answer looks at no
                // period.
                t.sale(QStringLiteral("old"), QStringLiteral("2020-01-01T10:00:00.000"), 100);
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("old"),
                    .productId = QStringLiteral("rice"),
                    .quantity = 2.6,
                    .unitPrice = 10 });
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("old"),
                    .productId = QStringLiteral("gone"),
                    .name = QStringLiteral("Old Soap"),
                    .quantity = 9,
                    .unitPrice = 5 });
                // This line has neither a product record nor a name: its row is called Item, and
                // without a unit price it earns ₹0 yet still ranks by its quantity.
                t.books.add(test::SeedLine {
                    .invoiceId = QStringLiteral("old"), .productId = QStringLiteral("nameless"), .quantity = 7 });
                // The four lines share the id x, which has no product record, and still make four
                // rows, since lines of a missing product are kept apart by their names. Small 1
                // and Small 2 rank behind the 2.6 of Rice and fall off the list.
                for (int i = 1; i <= 4; ++i)
                    t.books.add(test::SeedLine { .invoiceId = QStringLiteral("old"),
                        .productId = QStringLiteral("x"),
                        .name = QStringLiteral("Small %1").arg(i),
                        .quantity = static_cast<double>(i) });
                t.sale(QStringLiteral("draft"), t.today(), 100, QStringLiteral("draft"));
                // With the draft or the cancelled bill counted, Rice would have over 100 sold and
                // come first instead of last.
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("draft"),
                    .productId = QStringLiteral("rice"),
                    .quantity = 100,
                    .unitPrice = 10 });
                t.sale(QStringLiteral("cx"), t.today(), 100, QStringLiteral("cancelled"));
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("cx"),
                    .productId = QStringLiteral("rice"),
                    .quantity = 100,
                    .unitPrice = 10 });
            },
            &detail::_executeTopSelling,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, QStringLiteral("5 Best Sellers"));
                EXPECT_EQ(labels(card), list({ "Old Soap", "Item", "Small 4", "Small 3", "Rice" }));
                EXPECT_EQ(
                    details(card), list({ "9 pcs sold", "7 pcs sold", "4 pcs sold", "3 pcs sold", "2.6 pcs sold" }));
                // Revenue is quantity times unit price of the lines, 9 × 5 and 2.6 × 10; the rows
                // at ₹0 come from lines seeded without a price.
                EXPECT_EQ(values(card), list({ "₹45", "₹0", "₹0", "₹0", "₹26" }));
            } },
        { "one product is one row whatever its lines were named, in its own unit",
            [](Books &t) {
                t.item({ .id = QStringLiteral("butter"),
                    .name = QStringLiteral("Amul Butter"),
                    .unit = QStringLiteral("kg") });
                t.sale(QStringLiteral("s"), t.today(), 300);
                // The line names differ by the batch suffix, but both lines carry the id of an
                // existing product, so they are summed under its name: 0.5 + 0.25 = 0.75 kg, which
                // at 400 each is ₹300. Grouped by line name, the one product would take two of the
                // five places.
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("s"),
                    .productId = QStringLiteral("butter"),
                    .name = QStringLiteral("Amul Butter [Batch: B1]"),
                    .quantity = 0.5,
                    .unitPrice = 400 });
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("s"),
                    .productId = QStringLiteral("butter"),
                    .name = QStringLiteral("Amul Butter"),
                    .quantity = 0.25,
                    .unitPrice = 400 });
            },
            &detail::_executeTopSelling,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Amul Butter" }));
                EXPECT_EQ(details(card), list({ "0.75 kg sold" }));
                EXPECT_EQ(values(card), list({ "₹300" }));
            } },
    });
}

TEST_F(FigureAnswersTest, GstNetsCountedPurchaseTaxAgainstSalesTax)
{
    run({
        { "more input than output: nothing owed, net 0, NIL",
            [](Books &t) {
                t.sale(QStringLiteral("s"), t.today(), 118, QStringLiteral("paid"), {}, 0, 18);
                t.purchase(QStringLiteral("pb"), 50);
                // Purchases are seeded without a date, so the update moves the whole table into
                // today's period. It has no WHERE and must come after the last purchase it is
                // meant to reach.
                t.books.sql().execute(QStringLiteral("UPDATE purchases SET date = ?"), { t.today() });
            },
            &detail::_executeGst,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, QStringLiteral("Today's GST Summary"));
                // The headline is the tax collected, 18. The credit of 50 exceeds it, and the net
                // row stops at 0 instead of showing −32; its badge says NIL and its detail names
                // the surplus.
                EXPECT_EQ(card.headline, utf8("₹18"));
                EXPECT_EQ(card.description, utf8("Total GST collected • No pending tax liability"));
                EXPECT_EQ(values(card), list({ "₹18", "₹50", "₹0", "₹0" }));
                EXPECT_EQ(badges(card), list({ "", "", "NIL", "" }));
                EXPECT_EQ(card.breakdownItems[2].detail, QStringLiteral("ITC Surplus / Zero Liability"));
                EXPECT_EQ(card.color, 0xFF0EA5E9u);
            } },
        { "tax owed; draft and cancelled purchases give no credit, a purchase without status does",
            [](Books &t) {
                // The invoice is seeded in full here to give it a subtotal: the fourth row shows
                // that as a turnover of ₹1,000, where the bill from sale() in the case above shows
                // ₹0.
                t.books.add(test::SeedInvoice { .id = QStringLiteral("s"),
                    .date = t.today(),
                    .total = 1180,
                    .subtotal = 1000,
                    .tax = 180,
                    .userId = QStringLiteral("owner-a") });
                t.sale(QStringLiteral("d"), t.today(), 1180, QStringLiteral("draft"), {}, 0, 180);
                t.purchase(QStringLiteral("ok"), 30);
                t.purchase(QStringLiteral("none"), 20, QVariant());
                // Neither the spaces and capital here nor the capitals of the next line hide the
                // status, so the credit is 30 + 20 = 50. Counted, each of the two purchases would
                // add another ₹500 and wipe out the tax owed.
                t.purchase(QStringLiteral("dr"), 500, QStringLiteral(" Draft "));
                t.purchase(QStringLiteral("cx"), 500, QStringLiteral("CANCELLED"));
                t.books.sql().execute(QStringLiteral("UPDATE purchases SET date = ?"), { t.today() });
            },
            &detail::_executeGst,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, utf8("₹180"));
                EXPECT_EQ(card.description, utf8("Net GST Payable: ₹130 • ITC: ₹50"));
                EXPECT_EQ(values(card), list({ "₹180", "₹50", "₹130", "₹1,000" }));
                EXPECT_EQ(details(card),
                    list({ "Tax collected across 1 invoice", "Tax paid on purchases (Credit)", "Payable to Govt",
                        "Gross: ₹1,180" }));
                EXPECT_EQ(badges(card), list({ "", "", "PAYABLE", "" }));
            } },
        { "a purchase register that cannot be read gives no credit",
            [](Books &t) {
                t.sale(QStringLiteral("s"), t.today(), 118, QStringLiteral("paid"), {}, 0, 18);
                // The purchase side alone is forgiven: its failed read becomes a credit of 0, and
                // the answer still shows the 18 of tax owed. When the bills themselves cannot be
                // read the GST answer throws, as AFailingQueryFailsTheAnswerWithNoCard checks.
                t.books.sql().exec(QStringLiteral("ALTER TABLE purchases RENAME TO purchases_gone"));
            },
            &detail::_executeGst,
            [](const AiQueryResult &card) {
                EXPECT_EQ(values(card)[1], utf8("₹0"));
                EXPECT_EQ(card.description, utf8("Net GST Payable: ₹18 • ITC: ₹0"));
            } },
    });
}

TEST_F(FigureAnswersTest, AFailingQueryFailsTheAnswerWithNoCard)
{
    // The bills and the totals kept from their lines.
    books.sql().exec(QStringLiteral(
        "ALTER TABLE invoices RENAME TO invoices_gone; ALTER TABLE sale_totals RENAME TO sale_totals_gone"));
    // The expenses answer is missing from this loop because the renames above do not touch its
    // table; it is asked after the second rename. Profit takes in expenses too, but fails here
    // already on the bills.
    for (const Handler handler :
        { &detail::_executeSales, &detail::_executeProfit, &detail::_executeTopSelling, &detail::_executeGst })
        EXPECT_THROW(ask(handler), std::exception);
    books.sql().exec(QStringLiteral("ALTER TABLE expenses RENAME TO expenses_gone"));
    EXPECT_THROW(ask(&detail::_executeExpenses), std::exception);
}

TEST_F(FigureAnswersTest, TheExecutorAnswersAHinglishQuestionFromTheBooks)
{
    sale(QStringLiteral("a"), today(), 1500);
    // The other tests call a handler directly; this one goes through the executor, which has to
    // find the language, the period and the answer in the words of the question. Database and
    // owner are handed over as functions, and the first captures the fixture, so the executor must
    // not outlive it.
    const ExecutionAiExecutor executor(
        { .database = [this] { return books.database(); }, .ownerId = [] { return QStringLiteral("owner-a"); } });
    QFuture<AiQueryResult> future = executor.execute(QStringLiteral("aaj ka sales batao"), QStringLiteral("₹"));
    future.waitForFinished();
    const AiQueryResult card = future.result();
    EXPECT_EQ(card.title, QStringLiteral("Aaj Ka Sales"));
    EXPECT_EQ(card.headline, utf8("₹1,500"));
    EXPECT_EQ(card.description, utf8("1 bill record huye • GST chhodkar • ₹1,500 GST ke saath"));
}

// Each answer's texts in the three languages: Hinglish takes its own forms where it has
// them and the English ones elsewhere; Hindi takes the Hindi ones throughout.
TEST_F(FigureAnswersTest, TextsFollowTheQuestionsLanguage)
{
    // The texts must appear somewhere on the card, in no checked order, and a row may leave some
    // out: the Hindi sales entry names no headline.
    struct Expected
    {
        Handler handler;
        AiLanguage language;
        std::vector<const char *> texts; // title, headline, description, then row labels and details, buttons
    };
    // One set of books serves the whole table: sales of 118 − 18 = 100, a cost of 50 and expenses
    // of 10 give a profit of ₹40 at 40.0%, and the GST is ₹18 with no credit against it.
    sale(QStringLiteral("s"), today(), 118, QStringLiteral("paid"), {}, 0, 18);
    product(QStringLiteral("p"), {}, {}, 1, 50);
    books.add(test::SeedLine {
        .invoiceId = QStringLiteral("s"), .productId = QStringLiteral("p"), .quantity = 1, .unitPrice = 100 });
    books.addExpense(10, today());
    // The payment mode CASH and the unit pcs read the same in the Hindi rows; it is the texts
    // around them that change.
    const std::vector<Expected> table = {
        { &detail::_executeSales, AiLanguage::hinglish,
            { "Aaj Ka Sales", "₹100", "1 bill record huye • GST chhodkar • ₹118 GST ke saath", "CASH",
                "Payment Mode (incl. GST)", "Create Invoice", "View Invoices" } },
        { &detail::_executeSales, AiLanguage::hindi,
            { "आज की कुल बिक्री", "1 बिल दर्ज किए गए • जीएसटी छोड़कर • ₹118 जीएसटी सहित", "CASH",
                "भुगतान माध्यम (जीएसटी सहित)", "नया बिल बनाएं", "सभी बिल देखें" } },
        { &detail::_executeProfit, AiLanguage::hinglish,
            { "Aaj Ka Net Profit", "₹40", "Sales excl. GST − cost of goods − expenses • Margin: 40.0%",
                "Sales (excl. GST)", "Cost of Goods Sold", "Expenses", "View Finance" } },
        { &detail::_executeProfit, AiLanguage::hindi,
            { "आज की शुद्ध मुनाफा", "जीएसटी छोड़कर बिक्री − माल की लागत − खर्चे • मार्जिन: 40.0%", "बिक्री (जीएसटी छोड़कर)",
                "बेचे गए माल की लागत", "खर्चे", "वित्तीय स्थिति" } },
        { &detail::_executeExpenses, AiLanguage::hinglish,
            { "Aaj Ka Expenses", "1 expense item recorded", "Uncategorized", "Add Expense" } },
        { &detail::_executeExpenses, AiLanguage::hindi, { "आज की कुल खर्चे", "1 खर्चे दर्ज किए गए", "अन्य", "खर्चा जोड़ें" } },
        { &detail::_executeTopSelling, AiLanguage::hinglish,
            { "Top Selling Products", "1 Best Sellers", "Sorted by total quantity sold", "1 pcs sold",
                "View Inventory" } },
        { &detail::_executeTopSelling, AiLanguage::hindi,
            { "सबसे ज्यादा बिकने वाला सामान", "1 सबसे ज्यादा बिकने वाले सामान", "कुल बिक्री मात्रा के अनुसार", "1 pcs बिकीं",
                "स्टॉक देखें" } },
        { &detail::_executeGst, AiLanguage::hinglish,
            { "Aaj Ka GST Summary", "Net GST Payable: ₹18 • ITC: ₹0", "Output GST (Bikri par Tax)",
                "Tax collected across 1 invoice", "Input Tax Credit (ITC)", "Net GST Liability", "Payable to Govt",
                "Taxable Sales Turnover", "View Invoices", "Finance Reports" } },
        { &detail::_executeGst, AiLanguage::hindi,
            { "आज की जीएसटी रिपोर्ट", "देय जीएसटी: ₹18 • आईटीसी: ₹0", "बिक्री पर टैक्स (Output GST)", "1 बिलों पर एकत्रित टैक्स",
                "खरीद पर छूट (ITC)", "खरीद पर चुकाया गया टैक्स (छूट)", "शुद्ध देय जीएसटी", "सरकार को देय",
                "कर योग्य बिक्री कारोबार", "बिल देखें", "वित्तीय रिपोर्ट" } },
    };
    for (const Expected &expected : table) {
        const AiQueryResult card = ask(expected.handler, expected.language);
        QStringList shown { card.title, card.headline, card.description };
        // Amounts and badges of the rows are not collected, so an expected text that occurs only
        // there would be reported as absent.
        shown << labels(card) << details(card) << buttonLabels(card);
        for (const char *text : expected.texts) {
            SCOPED_TRACE(text);
            EXPECT_TRUE(shown.contains(utf8(text))) << shown.join(QStringLiteral(" | ")).toStdString();
        }
    }
}

} // namespace
} // namespace tarvello
