// The advisor over a real database: bundles, the GST scan, expected collections, festival
// demand, quick item entry and the reminder text.
#include "advisor_books.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/ai/advisor/prakoria_predictive_service.h"
#include "support/test_support.h"

#include <QtCore/QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvello {
namespace {

using test::SeedInvoice;
using test::SeedLine;
using test::SeedProduct;

// Runs the advisor against seeded books and compares the JSON it returns with figures worked out
// by hand. A fixture test first writes products, bills and lines through `books`, then asks a new
// service from advisor() to read that same database. The time is part of the input: the fixture
// installs a manual clock at noon on 15 March 2026, and a test that needs another day must move it
// before it calls the service. Bills are seeded under two owners, and the service answers for one
// of them. The quick-entry and reminder checks call static functions and need no rows.
class AdvisorTest : public test::PlatformTest
{
protected:
    // The manual clock goes in after the base set-up, so nothing done there can replace it. Bill
    // ages and days to a festival are counted from this moment unless a test moves the clock.
    void SetUp() override
    {
        PlatformTest::SetUp();
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 15), QTime(12, 0)));
        platform::setClock(clock);
    }

    // Builds a new service for each call, so the object carries nothing from one call to the next.
    // It reaches the books through a callable that captures this fixture, and so must not outlive
    // it. The owner is fixed as owner-a, which makes a bill seeded under owner-b another
    // account's.
    PrakoriaPredictiveService advisor()
    {
        return PrakoriaPredictiveService(
            { .database = [this] { return books.database(); }, .ownerId = [] { return QStringLiteral("owner-a"); } });
    }

    // `stars` products selling 10 units at half margin, `traps` that never sold.
    void seedQuadrants(int stars, int traps)
    {
        // Each star gets a product, one bill and one line, tied together by ids such as star0 and
        // inv-star0. The line sells 10 at 100, which gives the bill's total of 1000, and at a cost
        // of 50 the margin is 50 of 100, or half.
        for (int i = 0; i < stars; ++i) {
            const QString id = QStringLiteral("star%1").arg(i);
            books.add(SeedProduct { .id = id,
                .name = QStringLiteral("Star %1").arg(i),
                .stock = 50,
                .purchasePrice = 50,
                .sellingPrice = 100 });
            books.add(SeedInvoice {
                .id = QStringLiteral("inv-") + id, .date = QStringLiteral("2026-03-01T10:00:00.000"), .total = 1000 });
            books.add(SeedLine { .invoiceId = QStringLiteral("inv-") + id,
                .productId = id,
                .quantity = 10,
                .unitPrice = 100,
                .cost = 50 });
        }
        // A trap has stock but no bill line, and earns 10 on a price of 100, so it is weak in both
        // sales and margin beside a star.
        for (int i = 0; i < traps; ++i)
            books.add(SeedProduct { .id = QStringLiteral("trap%1").arg(i),
                .name = QStringLiteral("Trap %1").arg(i),
                .stock = 7,
                .purchasePrice = 90,
                .sellingPrice = 100 });
    }

    // Shared with the platform, so clock->set() in a test changes the time the service sees
    // without installing a clock again.
    std::shared_ptr<ManualClock> clock;
    // Holds the database that advisor() reads: a row has to be added here before the call that
    // should see it.
    test::AdvisorBooks books;
};

// With three sellers and eight idle products the count follows the sellers: three bundles, neither
// eight nor the ceiling of five.
TEST_F(AdvisorTest, BundlesPairStarsWithTrapsAtMostFive)
{
    seedQuadrants(3, 8);
    EXPECT_EQ(advisor().generateDeadStockCombos().size(), 3u);
}

TEST_F(AdvisorTest, BundlesStopAtFive)
{
    // Ten sell and ten never do: the medians fall on the sellers, which are still stars.
    seedQuadrants(10, 10);
    // Ten sellers and ten idle products would allow ten pairs, so the five here come from the
    // ceiling and not from a shortage on either side.
    EXPECT_EQ(advisor().generateDeadStockCombos().size(), 5u);
}

// The discount falls on the slow item alone. Basmati at 200 and Poha at 100 come to 300; 30 % of
// Poha's 100 is 30, so the pack sells at 270. Taking 30 % off the whole pack would give 210 and
// fail here.
TEST_F(AdvisorTest, BundlePricesGiveThirtyPercentOffTheSlowItem)
{
    books.add(SeedProduct { .id = QStringLiteral("a"),
        .name = QStringLiteral("Basmati"),
        .stock = 40,
        .purchasePrice = 100,
        .sellingPrice = 200 });
    books.add(
        SeedInvoice { .id = QStringLiteral("i1"), .date = QStringLiteral("2026-03-01T10:00:00.000"), .total = 2000 });
    books.add(SeedLine { .invoiceId = QStringLiteral("i1"),
        .productId = QStringLiteral("a"),
        .quantity = 10,
        .unitPrice = 200,
        .cost = 100 });
    // Poha has no bill line and earns 5 on 100, while Basmati sold 10 and earns 100 on 200. With
    // just these two products the roles of anchor and slow item are settled.
    books.add(SeedProduct { .id = QStringLiteral("b"),
        .name = QStringLiteral("Poha"),
        .stock = 12,
        .purchasePrice = 95,
        .sellingPrice = 100 });
    const auto combos = advisor().generateDeadStockCombos();
    // The size is asserted, not merely expected, because front() on an empty result would be
    // undefined.
    ASSERT_EQ(combos.size(), 1u);
    const JsonMap &combo = combos.front();
    EXPECT_EQ(combo["title"], "Basmati + Poha Saver Pack");
    EXPECT_EQ(combo["anchorProduct"], "Basmati");
    EXPECT_EQ(combo["deadStockProduct"], "Poha");
    // The units offered are the slow item's stock of 12, not the anchor's 40.
    EXPECT_DOUBLE_EQ(combo["deadStockUnitsAvailable"].get<double>(), 12.0);
    EXPECT_DOUBLE_EQ(combo["originalPrice"].get<double>(), 300.0);
    EXPECT_DOUBLE_EQ(combo["promoPrice"].get<double>(), 270.0);
    EXPECT_DOUBLE_EQ(combo["savings"].get<double>(), 30.0);
    EXPECT_EQ(combo["rationale"],
        "Pair high-velocity anchor (Basmati) with slow-moving stock (Poha) at a 30% bundle "
        "incentive to liquidate capital.");
}

// With nothing scanned there is no share of good bills to work out. The scan then has to report
// the full score of 100 and readiness for filing, rather than a score of 0 or a division by zero.
TEST_F(AdvisorTest, NoInvoicesIsFullyReady)
{
    const JsonMap scan = advisor().scanGstAnomalies(PredictiveAdvisor::kEveryAnomaly);
    EXPECT_EQ(scan["complianceScore"], 100);
    EXPECT_EQ(scan["totalScanned"], 0);
    EXPECT_EQ(scan["anomalyCount"], 0);
    EXPECT_EQ(scan["isReadyForFiling"], true);
}

// Four of the seven bills belong in the scan, and one of those has no issue, so the score is 1 of
// 4, or 25. The other three bills exist to be skipped; each is a large bill that would change the
// counts if it were read.
TEST_F(AdvisorTest, AnomalyScanFlagsEachRule)
{
    // This product has a code, so lines that use it raise no HSN issue and leave the tax
    // comparison as the one thing under test.
    books.add(SeedProduct { .id = QStringLiteral("p"), .name = QStringLiteral("Soap"), .hsn = QStringLiteral("3401") });
    // The code is two spaces, not an empty text or null: a code made of blanks has to count as
    // missing.
    books.add(
        SeedProduct { .id = QStringLiteral("blank"), .name = QStringLiteral("Comb"), .hsn = QStringLiteral("  ") });
    // Adds a bill for owner-a. When the last two arguments are left out, the bill has no party and
    // is paid, which is how the high-value case comes to lack a customer.
    const auto invoice = [&](const char *id, const char *date, double total, double subtotal, double tax,
                             QVariant contact = {}, const char *status = "paid") {
        books.add(SeedInvoice { .id = QString::fromUtf8(id),
            .date = QString::fromUtf8(date),
            .total = total,
            .status = QString::fromUtf8(status),
            .contactId = std::move(contact),
            .subtotal = subtotal,
            .tax = tax,
            .userId = QStringLiteral("owner-a") });
    };
    // 100 x 1 at 16.5 %: expected 16.50.
    invoice("ok", "2026-03-10T10:00:00.000", 118, 100, 18.0, QStringLiteral("c1"));
    // Together with the next bill this brackets the tolerance. Recorded 18.00 against 16.50 is a
    // gap of 1.50 and passes; against 15.50 the gap is 2.50 and is reported. A change to the
    // allowed gap must stay between those two.
    books.add(SeedLine { .invoiceId = QStringLiteral("ok"),
        .productId = QStringLiteral("p"),
        .name = QStringLiteral("Soap"),
        .unitPrice = 100,
        .taxRate = 16.5 });
    // Expected 15.50 against 18.00.
    invoice("off", "2026-03-11T10:00:00.000", 118, 100, 18.0, QStringLiteral("c1"));
    books.add(SeedLine { .invoiceId = QStringLiteral("off"),
        .productId = QStringLiteral("p"),
        .name = QStringLiteral("Soap"),
        .unitPrice = 100,
        .taxRate = 15.5 });
    // No lines: never a mismatch, but high value without a party and zero tax.
    invoice("big", "2026-03-12T10:00:00.000", 50000, 50000, 0);
    // A line whose product is gone and one whose HSN is blank.
    invoice("hsn", "2026-03-13T10:00:00.000", 200, 200, 0, QStringLiteral("c1"));
    // No product has the id "gone", so the code can't be looked up. The issue still has to name
    // the goods, which it does from the name stored on the line.
    books.add(SeedLine { .invoiceId = QStringLiteral("hsn"),
        .productId = QStringLiteral("gone"),
        .name = QStringLiteral("Old Shampoo"),
        .unitPrice = 100 });
    // This line sets no name, and the expected issue calls it "Item". The bill's total of 200 is
    // also below the ₹1,000 of the zero-tax rule, so its tax of 0 raises nothing.
    books.add(SeedLine { .invoiceId = QStringLiteral("hsn"), .productId = QStringLiteral("blank"), .unitPrice = 100 });
    // Never filed: not scanned.
    invoice("cancelled", "2026-03-14T10:00:00.000", 90000, 90000, 0, {}, "cancelled");
    // The capital D matters: the status has to be recognised whatever its case. Were this bill
    // scanned, its 90000 without party or tax would add a fourth entry to the list.
    invoice("draft", "2026-03-14T11:00:00.000", 90000, 90000, 0, {}, "Draft");
    // Another account's bill.
    books.add(SeedInvoice { .id = QStringLiteral("other"),
        .date = QStringLiteral("2026-03-14T12:00:00.000"),
        .total = 90000,
        .subtotal = 90000,
        .userId = QStringLiteral("owner-b") });

    const JsonMap scan = advisor().scanGstAnomalies(PredictiveAdvisor::kEveryAnomaly);
    EXPECT_EQ(scan["totalScanned"], 4);
    // Just "ok" passes; its gap of 1.50 in tax is within what is allowed.
    EXPECT_EQ(scan["cleanInvoices"], 1);
    EXPECT_EQ(scan["complianceScore"], 25);
    // Counts bills, not issues: the three listed bills hold five issues between them, two each for
    // "hsn" and "big" and one for "off".
    EXPECT_EQ(scan["anomalyCount"], 3);
    EXPECT_EQ(scan["isReadyForFiling"], false);
    const JsonMap &anomalies = scan["anomalies"];
    ASSERT_EQ(anomalies.size(), 3u);
    // Newest first.
    EXPECT_EQ(anomalies[0]["invoiceId"], "hsn");
    // The issues follow the order in which the bill's lines were added, and each line gets its own
    // sentence.
    EXPECT_EQ(anomalies[0]["issues"],
        JsonMap::array({ "Product \"Old Shampoo\" has missing HSN code.", "Product \"Item\" has missing HSN code." }));
    EXPECT_EQ(anomalies[1]["invoiceId"], "big");
    EXPECT_EQ(anomalies[1]["invoiceNumber"], "INV-big");
    EXPECT_EQ(anomalies[1]["customerName"], "Walk-in Customer");
    // One bill can break several rules, and the order of the sentences is part of the expected
    // result. The total here is exactly 50000, so the high-value rule has to include that figure.
    EXPECT_EQ(anomalies[1]["issues"],
        JsonMap::array({ "High value bill (₹50000) billed without registered party or GSTIN.",
            "Zero tax recorded on invoice > ₹1,000 (Verify if items are GST-exempt)." }));
    EXPECT_EQ(anomalies[2]["invoiceId"], "off");
    // Both amounts are printed with two decimals, so 18 reads as 18.00.
    EXPECT_EQ(anomalies[2]["issues"], JsonMap::array({ "Tax amount mismatch: Recorded ₹18.00, Calculated ₹15.50." }));
    EXPECT_DOUBLE_EQ(anomalies[2]["totalAmount"].get<double>(), 118.0);
    // The date comes back as the text that was stored, with its time and milliseconds.
    EXPECT_EQ(anomalies[2]["date"], "2026-03-11T10:00:00.000");
}

// Figures stored as text count when the whole text is a number; lines of a bill that is not
// scanned (another account's, cancelled) change nothing.
TEST_F(AdvisorTest, AnomalyScanReadsStoredFiguresAndSkipsLinesOfUnscannedBills)
{
    books.add(SeedProduct { .id = QStringLiteral("p"), .name = QStringLiteral("Soap"), .hsn = QStringLiteral("3401") });
    // The three bills are alike but for owner and status. Each records 18 of tax on 100, so what
    // separates them in the result is whether the scan takes them in.
    for (const char *id : { "text", "other", "void" })
        books.add(SeedInvoice { .id = QString::fromUtf8(id),
            .date = QStringLiteral("2026-03-10T10:00:00.000"),
            .total = 118,
            .status = QString::fromUtf8(std::string_view(id) == "void" ? "cancelled" : "paid"),
            .contactId = QStringLiteral("c1"),
            .subtotal = 100,
            .tax = 18,
            .userId = QString::fromUtf8(std::string_view(id) == "other" ? "owner-b" : "owner-a") });
    // Inserts through SQL so that quantity and price can be bound either as text or as numbers.
    // The tax rate is fixed at 18 for every line.
    const auto line = [&](const char *invoice, const char *product, QVariant quantity, QVariant price) {
        books.database()->execute(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, "
                                                 "item_name_snapshot, quantity, unit_price, tax_rate, total) "
                                                 "VALUES (?, ?, ?, 'x', ?, ?, 18, 0)"),
            { QUuid::createUuid().toString(), QString::fromUtf8(invoice), QString::fromUtf8(product), quantity,
                price });
    };
    line("text", "p", QStringLiteral("2"), QStringLiteral("50")); // 2 x 50 at 18 %: 18.00, as recorded
    // Reading the leading 3 would add 3 x 100 at 18 %, or 54, and turn the expected tax into 72
    // against the recorded 18. The bill would then be listed.
    line("text", "p", QStringLiteral("3 pcs"), 100.0); // not a number: counts 0
    // The product is unknown, so attaching this line to a scanned bill would show up at once as a
    // missing HSN code.
    line("other", "gone", 1, 1000.0); // another account's bill: ignored
    line("void", "gone", 1, 1000.0); // cancelled: ignored

    const JsonMap scan = advisor().scanGstAnomalies(PredictiveAdvisor::kEveryAnomaly);
    EXPECT_EQ(scan["totalScanned"], 1);
    EXPECT_EQ(scan["cleanInvoices"], 1);
    // The list is an empty array, not null or an absent key, when there is nothing to report.
    EXPECT_EQ(scan["anomalies"], JsonMap::array());
}

// Newest first whatever order the bills were stored in, and of one date the last stored
// first; each bill's lines in their stored order, wherever they lie among other bills' lines.
TEST_F(AdvisorTest, AnomalyScanOrdersBillsNewestFirstAndKeepsEachBillsLines)
{
    // Stored in the order b, a, c, d, which is not the order of their dates. Bills b and c share
    // 10 March, and c was stored later, so the expected order is a, d, c, b.
    for (const auto &[id, date] : { std::pair { "b", "2026-03-10T10:00:00.000" }, { "a", "2026-03-12T10:00:00.000" },
             { "c", "2026-03-10T10:00:00.000" }, { "d", "2026-03-11T10:00:00.000" } })
        books.add(SeedInvoice { .id = QString::fromUtf8(id),
            .date = QString::fromUtf8(date),
            .total = 100,
            .contactId = QStringLiteral("c1"),
            .subtotal = 100,
            .userId = QStringLiteral("owner-a") });
    // No product has a code: every line is named in its bill's issues.
    for (const auto &[invoice, name] :
        { std::pair { "d", "D1" }, { "b", "B1" }, { "a", "A1" }, { "d", "D2" }, { "c", "C1" }, { "a", "A2" } })
        books.add(SeedLine { .invoiceId = QString::fromUtf8(invoice),
            .productId = QStringLiteral("gone"),
            .name = QString::fromUtf8(name),
            .unitPrice = 100 });

    const JsonMap scan = advisor().scanGstAnomalies(PredictiveAdvisor::kEveryAnomaly);
    const JsonMap &anomalies = scan["anomalies"];
    ASSERT_EQ(anomalies.size(), 4u);
    // Builds the expected list from bare names, in the order given. A line that was lost, repeated
    // or moved to another bill makes the comparison fail.
    const auto issuesNaming = [](std::initializer_list<const char *> names) {
        JsonMap issues = JsonMap::array();
        for (const char *name : names)
            issues.push_back(std::string("Product \"") + name + "\" has missing HSN code.");
        return issues;
    };
    EXPECT_EQ(anomalies[0]["invoiceId"], "a");
    // A1 and A2 were stored with the line of another bill between them, and must still be gathered
    // in that order.
    EXPECT_EQ(anomalies[0]["issues"], issuesNaming({ "A1", "A2" }));
    EXPECT_EQ(anomalies[1]["invoiceId"], "d");
    EXPECT_EQ(anomalies[1]["issues"], issuesNaming({ "D1", "D2" }));
    EXPECT_EQ(anomalies[2]["invoiceId"], "c");
    EXPECT_EQ(anomalies[2]["issues"], issuesNaming({ "C1" }));
    EXPECT_EQ(anomalies[3]["invoiceId"], "b");
    EXPECT_EQ(anomalies[3]["issues"], issuesNaming({ "B1" }));

    // A scan asked for fewer lists the newest of them as the whole scan does, and still
    // counts every bill.
    for (const std::size_t listed : { std::size_t(0), std::size_t(2), std::size_t(4), std::size_t(10) }) {
        SCOPED_TRACE(listed);
        // The limits of 0, 2, 4 and 10 cover an empty list, a part of it, its exact length and
        // more than there is.
        JsonMap capped = advisor().scanGstAnomalies(listed);
        // Starting from a copy of the full scan means every key but the list must be equal: the
        // counts and the score may not shrink with the limit.
        JsonMap expected = scan;
        expected["anomalies"] = JsonMap::array();
        // The lower of the two bounds keeps a limit of 10 from reading past the four anomalies
        // there are.
        for (std::size_t at = 0; at < std::min(listed, anomalies.size()); ++at)
            expected["anomalies"].push_back(anomalies[at]);
        EXPECT_EQ(capped, expected);
    }
}

// Row ids far apart (an import may give them) or negative place the bills by date all the
// same, and lines find their bills wherever the ids lie.
TEST_F(AdvisorTest, AnomalyScanPlacesBillsWhateverTheirRowIds)
{
    // The row id is given explicitly, as the test is about where a bill lies in the table and not
    // about its text id.
    struct Bill
    {
        qint64 rowid;
        const char *id;
        const char *date;
    };
    // The dates are the same in both layouts, so the expected order is too. In the second the ids
    // lie 18'000'000'000'000'000'000 apart, more than a signed 64-bit number can hold, so neither
    // a difference of ids nor a table sized by their span would work.
    const std::vector<std::vector<Bill>> layouts = {
        { { 1, "a", "2026-03-10T10:00:00.000" }, { 2, "b", "2026-03-12T10:00:00.000" },
            { 3, "c", "2026-03-11T10:00:00.000" } },
        { { -9'000'000'000'000'000'000, "a", "2026-03-10T10:00:00.000" },
            { 40'000'000, "b", "2026-03-12T10:00:00.000" },
            { 9'000'000'000'000'000'000, "c", "2026-03-11T10:00:00.000" } },
    };
    for (const std::vector<Bill> &layout : layouts) {
        SCOPED_TRACE(layout[1].rowid);
        // Both layouts use the ids a, b and c, so the first must be cleared before the second is
        // stored. Lines go before bills, which leaves no line pointing at a removed bill.
        books.database()->exec(QStringLiteral("DELETE FROM invoice_items; DELETE FROM invoices;"));
        for (const Bill &bill : layout)
            books.database()->execute(QStringLiteral("INSERT INTO invoices (rowid, id, invoice_number, date, "
                                                     "total_amount, subtotal, tax_amount, status, contact_id, user_id, "
                                                     "created_at) VALUES (?, ?, ?, ?, 100, 100, 0, 'paid', 'c1', "
                                                     "'owner-a', ?)"),
                { QVariant(bill.rowid), QString::fromUtf8(bill.id),
                    QString(QStringLiteral("INV-") + QString::fromUtf8(bill.id)), QString::fromUtf8(bill.date),
                    QString::fromUtf8(bill.date) });
        // The lines are stored in an order that matches neither the row ids nor the dates. Each
        // takes its bill's id as its name, so the issue text shows which bill it was attached to.
        for (const char *id : { "c", "a", "b" })
            books.add(SeedLine { .invoiceId = QString::fromUtf8(id),
                .productId = QStringLiteral("gone"),
                .name = QString::fromUtf8(id),
                .unitPrice = 100 });

        const JsonMap scan = advisor().scanGstAnomalies(PredictiveAdvisor::kEveryAnomaly);
        EXPECT_EQ(scan["totalScanned"], 3);
        const JsonMap &anomalies = scan["anomalies"];
        ASSERT_EQ(anomalies.size(), 3u);
        for (std::size_t at = 0; at < 3; ++at) {
            // By date the order is b (12 March), c (11 March), a (10 March), so position 0 of the
            // string gives "b".
            const std::string id = std::string(1, "bca"[at]);
            EXPECT_EQ(anomalies[at]["invoiceId"], id);
            EXPECT_EQ(anomalies[at]["issues"], JsonMap::array({ "Product \"" + id + "\" has missing HSN code." }));
        }
    }
}

// The amounts all differ, so a bill put in the wrong bucket changes the sums. The ages sit on both
// sides of each edge: 7 and 8, 15 and 16, 30 and 31. The past bills are timed at 10:00, before the
// noon clock, so their last day is complete.
TEST_F(AdvisorTest, CashflowFollowsTheAgeBuckets)
{
    struct Case
    {
        const char *date;
        double amount;
    };
    // Now is 15 March noon. Ages: future (-5), 7, 8, 15, 16, 30, 31, 120 days.
    const Case cases[] = { { "2026-03-20T10:00:00.000", 100 }, { "2026-03-08T10:00:00.000", 200 },
        { "2026-03-07T10:00:00.000", 300 }, { "2026-02-28T10:00:00.000", 400 }, { "2026-02-27T10:00:00.000", 500 },
        { "2026-02-13T10:00:00.000", 600 }, { "2026-02-12T10:00:00.000", 700 }, { "2025-11-15T10:00:00.000", 800 } };
    int n = 0;
    for (const Case &c : cases)
        books.add(SeedInvoice { .id = QStringLiteral("d%1").arg(++n),
            .date = QString::fromUtf8(c.date),
            .total = c.amount,
            .status = QStringLiteral("pending"),
            .remaining = c.amount });
    // A paid bill must stay out of every figure: its 900 is missing from the dues of 3600 and it
    // is not the ninth in the count.
    books.add(SeedInvoice { .id = QStringLiteral("paid"),
        .date = QStringLiteral("2026-03-14T10:00:00.000"),
        .total = 900,
        .status = QStringLiteral("paid") });

    const JsonMap flow = advisor().getCashflowPredictions();
    // <=7: 100, 200; 8..15: 300, 400; 16..30: 500, 600; >30: 700, 800.
    EXPECT_NEAR(flow["next7DaysInflow"].get<double>(), 0.9 * 300 + 0.4 * 700, 1e-9);
    // Comes to 285 + 525 + 550 = 1360. The 1500 older than 30 days adds nothing to any of the
    // three forecasts.
    EXPECT_NEAR(flow["next15DaysInflow"].get<double>(), 0.95 * 300 + 0.75 * 700 + 0.5 * 1100, 1e-9);
    EXPECT_NEAR(flow["next30DaysInflow"].get<double>(), 300 + 0.9 * 700 + 0.75 * 1100, 1e-9);
    // The 700 and 800 aged 31 and 120 days; the bill of exactly 30 days is not among them.
    EXPECT_NEAR(flow["criticalOverdue"].get<double>(), 1500, 1e-9);
    EXPECT_NEAR(flow["totalPendingDues"].get<double>(), 3600, 1e-9);
    // The rate is the 30-day forecast over all dues: 1755 of 3600, or 48.75 %.
    EXPECT_NEAR(flow["predictedCollectionRate"].get<double>(), (300 + 630 + 825) / 3600.0 * 100, 1e-9);
    // The bills set no contact, and each of the eight still counts.
    EXPECT_EQ(flow["pendingCustomerCount"], 8);
}

TEST_F(AdvisorTest, CollectionRateIsLimitedToAHundred)
{
    // All that is due is expected within the month: the rate is the whole 100.
    books.add(SeedInvoice { .id = QStringLiteral("f"),
        .date = QStringLiteral("2026-03-18T10:00:00.000"),
        .total = 500,
        .status = QStringLiteral("pending"),
        .remaining = 500 });
    EXPECT_DOUBLE_EQ(advisor().getCashflowPredictions()["predictedCollectionRate"].get<double>(), 100.0);
    // A second service over books with no rows. Nothing is due, so the rate has no divisor and is
    // expected to be 0, unlike the GST scan, which gives its full score when it is empty.
    const JsonMap none = PrakoriaPredictiveService({ .database = [] {
        test::AdvisorBooks empty;
        return empty.database();
    } }).getCashflowPredictions();
    EXPECT_DOUBLE_EQ(none["predictedCollectionRate"].get<double>(), 0.0);
    EXPECT_EQ(none["pendingCustomerCount"], 0);
}

// Stock is chosen to show the reorder rule: 4 is low and filled up to 30, 25 is enough, and -5 is
// below zero. The inactive product must appear in none of the matched counts.
TEST_F(AdvisorTest, FestivalsWithinSixtyDaysSoonestFirst)
{
    books.add(SeedProduct { .id = QStringLiteral("kaju"), .name = QStringLiteral("Kaju Dry Fruit Box"), .stock = 4 });
    books.add(SeedProduct { .id = QStringLiteral("lamp"),
        .name = QStringLiteral("Clay Diya"),
        .category = QStringLiteral("Lamp"),
        .stock = 25 });
    books.add(SeedProduct { .id = QStringLiteral("minus"), .name = QStringLiteral("Mixed Fruit Jam"), .stock = -5 });
    books.add(SeedProduct { .id = QStringLiteral("off"), .name = QStringLiteral("Gift Card"), .active = 0 });

    struct Case
    {
        // The moment the clock is set to, then the festivals expected from it with their whole
        // days left, soonest first.
        QDateTime now;
        std::vector<std::pair<const char *, qint64>> festivals;
    };
    // Days are whole days to the festival's midnight. Diwali is dated 1 November, so noon on 31
    // October leaves twelve hours and gives 0, noon on the 30th gives 1, and one second past
    // midnight on the 1st drops it from the list.
    const Case cases[] = {
        { QDateTime(QDate(2026, 10, 31), QTime(12, 0)),
            { { "Diwali & Dhanteras", 0 }, { "Chhath Puja", 6 }, { "Christmas & New Year", 54 } } },
        { QDateTime(QDate(2026, 10, 30), QTime(12, 0)),
            { { "Diwali & Dhanteras", 1 }, { "Chhath Puja", 7 }, { "Christmas & New Year", 55 } } },
        { QDateTime(QDate(2026, 11, 1), QTime(0, 0, 1)), { { "Chhath Puja", 5 }, { "Christmas & New Year", 53 } } },
        { QDateTime(QDate(2026, 3, 1), QTime(9, 0)), { { "Holi Festival", 23 }, { "Eid ul-Fitr", 39 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        // The clock has to move before the service is asked, since the days are counted from the
        // time of the call.
        clock->set(c.now);
        const auto festivals = advisor().getFestivalDemandPredictions();
        ASSERT_EQ(festivals.size(), c.festivals.size());
        for (std::size_t i = 0; i < festivals.size(); ++i) {
            EXPECT_EQ(festivals[i]["festivalName"], c.festivals[i].first);
            EXPECT_EQ(festivals[i]["daysUntil"], c.festivals[i].second);
            // The cases stand clear of the limit on both sides: the longest urgent wait is 7 days
            // and the shortest calm one is 23.
            const bool urgent = c.festivals[i].second <= 15;
            EXPECT_EQ(QString::fromStdString(festivals[i]["actionAdvice"].get<std::string>())
                          .startsWith(QStringLiteral("Urgent")),
                urgent);
        }
    }

    clock->set(QDateTime(QDate(2026, 10, 31), QTime(12, 0)));
    const auto festivals = advisor().getFestivalDemandPredictions();
    const JsonMap &diwali = festivals[0];
    EXPECT_EQ(diwali["targetDate"], "2026-11-01T00:00:00.000");
    // Kaju (dry fruit) and the diya (its category) match Diwali; the jam and Kaju ("fruit") Chhath.
    ASSERT_EQ(diwali["matchedProductCount"], 2);
    // Kaju with 4 in stock is critical; the diya with 25 is not.
    EXPECT_EQ(diwali["criticalStockCount"], 1);
    // Items are told apart by id and not by position, so this loop does not depend on their order.
    for (const JsonMap &item : diwali["items"]) {
        if (item["id"] == "kaju") {
            EXPECT_EQ(item["isLowStock"], true);
            // 30 less the 4 in stock.
            EXPECT_EQ(item["recommendedReorder"], 26);
            // No category was seeded for Kaju, and the result fills in "General".
            EXPECT_EQ(item["category"], "General");
        } else {
            EXPECT_EQ(item["id"], "lamp");
            // Being short of 30 is not enough for a reorder: 25 would lack 5, yet nothing is
            // advised because the stock isn't low.
            EXPECT_EQ(item["recommendedReorder"], 0);
            EXPECT_EQ(item["category"], "Lamp");
        }
    }
    // For the jam, stock of -5 is used as it stands: 30 - (-5) gives 35, where treating it as zero
    // would give 30.
    const JsonMap &chhath = festivals[1];
    ASSERT_EQ(chhath["matchedProductCount"], 2);
    for (const JsonMap &item : chhath["items"])
        EXPECT_EQ(item["recommendedReorder"], item["id"] == "minus" ? 35 : 26);

    // Eid matches Kaju too.
    clock->set(QDateTime(QDate(2026, 3, 15), QTime(12, 0)));
    // From mid-March two festivals lie within sixty days, Holi first, so Eid is at position 1.
    const auto spring = advisor().getFestivalDemandPredictions();
    ASSERT_EQ(spring.size(), 2u);
    EXPECT_EQ(spring[1]["festivalName"], "Eid ul-Fitr");
    ASSERT_EQ(spring[1]["matchedProductCount"], 1);
    EXPECT_EQ(spring[1]["items"][0]["name"], "Kaju Dry Fruit Box");
}

// Names and categories match their festival's words in any case, in plain or accented
// text alike, each item once per festival in the catalogue's order.
TEST_F(AdvisorTest, FestivalWordsMatchInAnyCaseAndScript)
{
    // Each row carries its own expected answer, so a new spelling is one more row here. Row f is
    // written in Devanagari in both fields and is expected not to match.
    const struct
    {
        const char *id;
        const char *name;
        const char *category;
        bool diwali;
    } items[] = {
        { "a", "GIFT HAMPER", nullptr, true },
        { "b", "Mith\u0101\u012B Gift Set", "Sweets", true },
        { "c", "Kesar Pista", "SWEETS & Namkeen", true },
        { "d", "T\u00E9l Mustard OIL", nullptr, true },
        { "e", "Steel Tumbler", "Utensils", false },
        { "f", "\u0926\u0940\u092F\u093E", "\u0926\u0940\u092F\u093E", false },
    };
    // A null category in the table is stored as a null value, not as an empty text, so rows a and
    // d have to match by name alone.
    for (const auto &item : items)
        books.add(SeedProduct { .id = QString::fromLatin1(item.id),
            .name = QString::fromUtf8(item.name),
            .category = item.category ? QVariant(QString::fromUtf8(item.category)) : QVariant(),
            .stock = 12 });
    clock->set(QDateTime(QDate(2026, 10, 20), QTime(12, 0)));
    const auto festivals = advisor().getFestivalDemandPredictions();
    ASSERT_FALSE(festivals.empty());
    const JsonMap &diwali = festivals[0];
    ASSERT_EQ(diwali["festivalName"], "Diwali & Dhanteras");
    std::vector<std::string> matched;
    for (const JsonMap &item : diwali["items"])
        matched.push_back(item["id"].get<std::string>());
    std::vector<std::string> expected;
    for (const auto &item : items) {
        if (item.diwali)
            expected.emplace_back(item.id);
    }
    // Sorting takes the order of the result out of the comparison. The expected ids already run
    // from a to d, and an item listed twice would still show as an extra id.
    std::sort(matched.begin(), matched.end());
    EXPECT_EQ(matched, expected);
    for (const JsonMap &item : diwali["items"]) {
        if (item["id"] == "b") {
            // Ignoring case and accents is for matching; the name handed back keeps its accents.
            EXPECT_EQ(item["name"], "Mith\u0101\u012B Gift Set");
        }
    }
}

TEST(QuickItemInputTest, ReadsTheDescribedProduct)
{
    // Figures are told apart by the words around them. 500mg stays in the name, 10 goes to stock
    // because of "strips", and 12 is the tax because of the percent sign.
    const JsonMap tablets = PrakoriaPredictiveService::parseQuickItemInput(
        QStringLiteral("Paracetamol 500mg 10 strips buy 20 mrp 30 12% hsn 3004"));
    EXPECT_EQ(tablets["name"], "Paracetamol 500mg");
    EXPECT_DOUBLE_EQ(tablets["currentStock"].get<double>(), 10);
    EXPECT_EQ(tablets["unit"], "strips");
    EXPECT_DOUBLE_EQ(tablets["purchasePrice"].get<double>(), 20);
    EXPECT_DOUBLE_EQ(tablets["mrp"].get<double>(), 30);
    // No selling price was typed, so the MRP of 30 is used for it.
    EXPECT_DOUBLE_EQ(tablets["sellingPrice"].get<double>(), 30);
    EXPECT_DOUBLE_EQ(tablets["taxRate"].get<double>(), 12);
    EXPECT_EQ(tablets["hsnCode"], "3004");
    // The key is present with a null value when no batch was typed.
    EXPECT_TRUE(tablets["batchNumber"].is_null());

    const JsonMap rice = PrakoriaPredictiveService::parseQuickItemInput(QStringLiteral("rice buy 40"));
    EXPECT_EQ(rice["name"], "rice");
    EXPECT_DOUBLE_EQ(rice["purchasePrice"].get<double>(), 40);
    // With just a purchase price the selling price is a quarter more: 40 x 1.25 = 50. The MRP then
    // takes the same 50.
    EXPECT_DOUBLE_EQ(rice["sellingPrice"].get<double>(), 50);
    EXPECT_DOUBLE_EQ(rice["mrp"].get<double>(), 50);
    EXPECT_EQ(rice["unit"], "pcs");
    EXPECT_TRUE(rice["hsnCode"].is_null());

    // The hyphen and the comma must not end up in the name or the unit, KG is lowered to kg, and
    // the tax is found after "GST" without a percent sign.
    const JsonMap sugar = PrakoriaPredictiveService::parseQuickItemInput(
        QStringLiteral("Sugar - 50 KG, buy 40 sell 45 GST 5 hsn 1701 batch B-12"));
    EXPECT_EQ(sugar["name"], "Sugar");
    EXPECT_EQ(sugar["unit"], "kg");
    EXPECT_DOUBLE_EQ(sugar["currentStock"].get<double>(), 50);
    EXPECT_DOUBLE_EQ(sugar["sellingPrice"].get<double>(), 45);
    // An MRP that was not typed follows the selling price of 45, the reverse of the tablets above.
    EXPECT_DOUBLE_EQ(sugar["mrp"].get<double>(), 45);
    EXPECT_DOUBLE_EQ(sugar["taxRate"].get<double>(), 5);
    EXPECT_EQ(sugar["batchNumber"], "B-12");
}

// The whole object is compared, so a blank entry may carry no unit, stock or tax keys, unlike an
// entry with text. Spaces alone count as blank.
TEST(QuickItemInputTest, BlankTextGivesTheThreeKeys)
{
    for (const char *text : { "", "   " }) {
        const JsonMap blank = PrakoriaPredictiveService::parseQuickItemInput(QString::fromUtf8(text));
        EXPECT_EQ(blank, (JsonMap { { "name", "New Product" }, { "purchasePrice", 0.0 }, { "sellingPrice", 0.0 } }));
    }
}

// Once "buy 10" has been read as the price, no words are left for a name. The milliseconds of the
// clock supply one, so the fixture's manual clock is needed here even though no rows are.
TEST_F(AdvisorTest, OnlyFiguresLeftNamesTheProductByTheClock)
{
    clock->set(QDateTime(QDate(2026, 3, 15), QTime(12, 0, 0, 345)));
    EXPECT_EQ(PrakoriaPredictiveService::parseQuickItemInput(QStringLiteral("buy 10"))["name"], "Product 345");
}

// The text is compared character by character, line breaks and emoji included. The call passes no
// number of days, and the note then says 14.
TEST(ReminderTest, TextIsTheCourteousNote)
{
    EXPECT_EQ(PrakoriaPredictiveService::generatePoliteWhatsAppReminder(
                  QStringLiteral("Ramesh"), QStringLiteral("INV-101"), 3500),
        QString::fromUtf8("Namaste Ramesh ji 🙏,\n\nHope you are doing well!\n\nThis is a gentle, courteous note "
                          "regarding Invoice #INV-101 for ₹3500.00, which is currently due for payment (14 days).\n\n"
                          "We value your continued relationship with us. Kindly clear this at your earliest "
                          "convenience.\n\nIf you have already paid, please ignore this message.\nThank you for your "
                          "support! 🤝"));
    // Amounts are rounded to two decimals: 12.345 becomes 12.35.
    EXPECT_EQ(PrakoriaPredictiveService::_currency(12.345), QStringLiteral("₹12.35"));
}

} // namespace
} // namespace tarvello
