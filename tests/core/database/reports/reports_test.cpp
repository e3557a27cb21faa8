// Report queries over a small business whose figures are worked out by hand.
#include "books_fixture.h"

#include "core/database/sale_totals.h"
#include "core/database/sale_totals_months.h"
#include "core/database/sale_totals_states.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"
#include "core/utils/money.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <map>
#include <random>
#include <string>
#include <vector>

using namespace tarvello;
using tarvello::books::RowMap;

namespace {

// Two months of a small shop (now is 15 March 2026, noon):
//   I1 1 Feb  paid            rice 10 kg @50, 5 %, stored split          525.00
//   I2 10 Feb partially paid  15 tablets of a 10-tablet strip @6, 12 %,   100.80 (50 paid on 14 Mar)
//                             sold to another state, whole-strip cost 50 stored
//   I3 20 Feb cancelled       rice 5 kg                                   262.50
//   I4 1 Mar  partially paid  rice 4 kg @50, 5 %, no place of supply      210.00 (100 paid)
//   I5 14 Mar 23:59:59.5 paid a service @100, 18 %, stored split          118.00
//   I6 14 Mar (date only)     rice 2 kg @50, 5 %, home state, pending     105.00
//   I7 15 Mar draft           rice 100 kg                                5250.00
// Expenses: rent 1000 (5 Feb), tea 50 without category (14 Mar), power 300 approved
// (2 Mar), a rejected 500 (10 Mar). A supplier bill of 3000 with 1000 paid, and a
// dispatched return of 5 kg rice worth 500 against it.
class ReportsTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 15), QTime(12, 0))));
        books.context.stateCodeFromGstin = [](const QString &gstin) -> std::optional<QString> { return gstin.left(2); };
        books.sql().exec(QStringLiteral(R"(
INSERT INTO settings (key, value) VALUES ('businessGstin', '21AAAAA0000A1Z5');
INSERT INTO products (id, name, unit, secondary_unit, conversion_rate, purchase_price, current_stock, category, created_at)
VALUES ('rice', 'Rice', 'kg', NULL, 1.0, 40, 100, 'Grocery', 'x'),
       ('para', 'Paracetamol', 'strip', 'tablet', 10, 50, 20, NULL, 'x'),
       ('svc', 'Repair', 'pcs', NULL, 1.0, 0, 0, 'Service', 'x');
INSERT INTO contacts (id, name, type, opening_reridar, opening_reridar_type, created_at) VALUES
       ('c1', 'Asha', 'customer', 200, 'dr', 'x'), ('c2', 'Bala', 'customer', 100, 'cr', 'x'),
       ('s1', 'Mehta Traders', 'vendor', 300, 'cr', 'x');
INSERT INTO invoices (id, invoice_number, date, contact_id, customer_name, subtotal, subtotal_basis_version, tax_amount,
                      total_amount, paid_amount, remaining_amount, status, place_of_supply_state_code, created_at) VALUES
 ('I1', 'INV-1', '2026-02-01T10:00:00.000', 'c1', 'Asha', 500, 2, 25, 525, 525, 0, 'paid', '21', 'x'),
 ('I2', 'INV-2', '2026-02-10T11:00:00.000', 'c2', 'Bala', 90, 2, 10.8, 100.8, 50, 50.8, 'partially_paid', '27', 'x'),
 ('I3', 'INV-3', '2026-02-20T11:00:00.000', 'c1', 'Asha', 250, 2, 12.5, 262.5, 0, 262.5, 'cancelled', '21', 'x'),
 ('I4', 'INV-4', '2026-03-01T09:00:00.000', NULL, 'Walk-in', 200, 2, 10, 210, 100, 110, 'partially_paid', NULL, 'x'),
 ('I5', 'INV-5', '2026-03-14T23:59:59.500', NULL, NULL, 100, 2, 18, 118, 118, 0, 'paid', '21', 'x'),
 ('I6', 'INV-6', '2026-03-14', 'c1', 'Asha', 100, 2, 5, 105, 0, 105, 'pending', '21', 'x'),
 ('I7', 'INV-7', '2026-03-15T10:00:00.000', 'c1', 'Asha', 5000, 2, 250, 5250, 0, 5250, 'draft', '21', 'x');
INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit, stock_quantity, unit_price, purchase_price_snapshot,
                           tax_rate, tax_amount, taxable_amount, cgst_amount, sgst_amount, total) VALUES
 ('l1', 'I1', 'rice', 10, 'kg', 10, 50, 40, 5, 25, 500, 12.5, 12.5, 525),
 ('l2', 'I2', 'para', 15, 'tablet', NULL, 6, 50, 12, 10.8, 90, 0, 0, 100.8),
 ('l3', 'I3', 'rice', 5, 'kg', 5, 50, 40, 5, 12.5, 250, 0, 0, 262.5),
 ('l4', 'I4', 'rice', 4, 'kg', 4, 50, 40, 5, 10, 200, 0, 0, 210),
 ('l5', 'I5', 'svc', 1, 'pcs', 1, 100, 0, 18, 18, 100, 9, 9, 118),
 ('l6', 'I6', 'rice', 2, 'kg', 2, 50, 40, 5, 5, 100, 0, 0, 105),
 ('l7', 'I7', 'rice', 100, 'kg', 100, 50, 40, 5, 250, 5000, 0, 0, 5250);
INSERT INTO invoice_payments (id, invoice_id, amount, date, created_at) VALUES
 ('p1', 'I1', 525, '2026-02-01T10:00:00.000', 'x'), ('p2', 'I2', 50, '2026-03-14T18:00:00.000', 'x'),
 ('p3', 'I4', 100, '2026-03-01T09:00:00.000', 'x'), ('p4', 'I5', 118, '2026-03-14T23:59:59.500', 'x');
INSERT INTO expense_categories (id, name) VALUES ('rent', 'Rent'), ('power', 'Power');
INSERT INTO expenses (id, description, amount, category_id, date, status, created_at) VALUES
 ('e1', 'Shop rent', 1000, 'rent', '2026-02-05T10:00:00.000', NULL, 'x'),
 ('e2', 'Tea', 50, NULL, '2026-03-14T08:00:00.000', NULL, 'x'),
 ('e3', 'Refused claim', 500, 'rent', '2026-03-10T08:00:00.000', 'Rejected', 'x'),
 ('e4', 'Electricity', 300, 'power', '2026-03-02T08:00:00.000', 'approved', 'x');
INSERT INTO purchases (id, supplier_id, supplier_name, date, total_amount, paid_amount, remaining_amount, status, created_at)
VALUES ('b1', 's1', 'Mehta Traders', '2026-02-02T10:00:00.000', 3000, 1000, 2000, 'partially_paid', 'x');
)"));
        RowMap item = RowMap::object();
        item["product_id"] = "rice";
        item["quantity"] = 5;
        item["unit_cost"] = 100;
        item["total"] = 500;
        RowMap header = RowMap::object();
        header["supplier_id"] = "s1";
        header["total_amount"] = 500;
        header["status"] = "dispatched";
        books::ReturnsBook(books.context).createPurchaseReturn({ item }, header);
    }

    static QDateTime at(int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute, second));
    }

    static double d(const RowMap &map, const char *key) { return map[key].get<double>(); }

    test::BooksDatabase books;
    books::ReportsBook reports { books.context };
};

TEST_F(ReportsTest, ProfitAndLossOverAllDates)
{
    const RowMap pl = reports.getProfitAndLossReport(std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(d(pl, "grossTurnover"), 1058.80);
    EXPECT_DOUBLE_EQ(d(pl, "taxableRevenue"), 990.0);
    EXPECT_DOUBLE_EQ(d(pl, "grossSales"), 990.0);
    EXPECT_DOUBLE_EQ(d(pl, "totalTaxes"), 68.80);
    EXPECT_EQ(pl["invoiceCount"].get<qint64>(), 5);
    // 400 + 75 (15 tablets at a whole-strip snapshot of 50) + 160 + 0 + 80.
    EXPECT_DOUBLE_EQ(d(pl, "cogs"), 715.0);
    EXPECT_DOUBLE_EQ(d(pl, "grossProfit"), 275.0);
    EXPECT_DOUBLE_EQ(d(pl, "totalExpenses"), 1350.0);
    EXPECT_DOUBLE_EQ(d(pl, "netProfit"), -1075.0);
    EXPECT_NEAR(d(pl, "netMarginPct"), -1075.0 / 990.0 * 100.0, 1e-9);
    const RowMap &byCategory = pl["expensesByCategory"];
    std::vector<std::string> order;
    for (auto it = byCategory.begin(); it != byCategory.end(); ++it)
        order.push_back(it.key());
    EXPECT_EQ(order, (std::vector<std::string> { "Rent", "Power", "General Expenses" }));
    EXPECT_DOUBLE_EQ(byCategory["General Expenses"].get<double>(), 50.0);
}

TEST_F(ReportsTest, ProfitAndLossBoundsEachSideOnItsOwn)
{
    const RowMap march = reports.getProfitAndLossReport(at(3, 1), at(3, 31, 23, 59, 59));
    EXPECT_DOUBLE_EQ(d(march, "grossSales"), 400.0); // I5 at 23:59:59.5 and the date-only I6 belong to their day
    EXPECT_DOUBLE_EQ(d(march, "cogs"), 240.0);
    EXPECT_DOUBLE_EQ(d(march, "netProfit"), -190.0);

    const RowMap untilFebruary = reports.getProfitAndLossReport(std::nullopt, at(2, 28, 23, 59, 59));
    EXPECT_DOUBLE_EQ(d(untilFebruary, "grossSales"), 590.0);
    EXPECT_DOUBLE_EQ(d(untilFebruary, "totalExpenses"), 1000.0);

    const RowMap fromFourteenth = reports.getProfitAndLossReport(at(3, 14), std::nullopt);
    EXPECT_DOUBLE_EQ(d(fromFourteenth, "grossSales"), 200.0);
    EXPECT_DOUBLE_EQ(d(fromFourteenth, "cogs"), 80.0);
}

// Whole days are read from the kept per-day totals. Oddly dated bills fall inside or outside
// a range as their stored value compares, the same as for any other range: a number is kept
// as its text (20260301 sorts after "2026-03-…"), a blob stays one and sorts after any text.
TEST_F(ReportsTest, ProfitAndLossOfWholeDaysCountsOddlyDatedBillsAsTheBillsDo)
{
    books.sql().exec(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, status, total_amount, subtotal, subtotal_basis_version, "
        "tax_amount, user_id, created_at) VALUES ('N1', 'N', 20260301, 'paid', 30, 30, 2, 0, NULL, 'c'), "
        "('B1', 'N', X'01', 'paid', 7, 7, 2, 0, NULL, 'c')"));
    struct Case
    {
        std::optional<QDateTime> from, to;
        double turnover;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt, 1058.80 + 30 + 7 }, // every bill
        { at(3, 1), at(3, 31, 23, 59, 59), 210.0 + 118.0 + 105.0 }, // a blob sorts after any text
        { std::nullopt, at(2, 28, 23, 59, 59), 525.0 + 100.80 },
        { at(3, 1), std::nullopt, 210.0 + 118.0 + 105.0 + 30 + 7 }, // both come after a start
        { at(3, 1, 0, 0, 1), at(3, 31, 12), 210.0 + 118.0 + 105.0 }, // not whole days: the bills
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.turnover);
        const RowMap pl = reports.getProfitAndLossReport(c.from, c.to);
        EXPECT_NEAR(d(pl, "grossTurnover"), c.turnover, 1e-9);
    }
}

TEST_F(ReportsTest, DayBookTakesTheDaysPaymentsAsMoneyIn)
{
    const RowMap book = reports.getDayBookReport(at(3, 14, 15));
    ASSERT_EQ(book["invoices"].size(), 2u);
    EXPECT_EQ(book["invoices"][0]["id"], "I6");
    EXPECT_EQ(book["invoices"][1]["id"], "I5");
    ASSERT_EQ(book["expenses"].size(), 1u);
    EXPECT_EQ(book["expenses"][0]["category"], "Expense");
    EXPECT_DOUBLE_EQ(d(book, "totalInflow"), 168.0); // 50 for the February bill and 118 at 23:59:59.5
    EXPECT_DOUBLE_EQ(d(book, "totalOutflow"), 50.0);
    EXPECT_DOUBLE_EQ(d(book, "netTarvello"), 118.0);

    const RowMap quiet = reports.getDayBookReport(at(3, 13, 9));
    EXPECT_EQ(quiet["invoices"].size(), 0u);
    EXPECT_DOUBLE_EQ(d(quiet, "totalInflow"), 0.0);
}

TEST_F(ReportsTest, ReridarSheetBalances)
{
    const RowMap sheet = reports.getTarvelloSheetReport();
    // 793 received, 1000 paid to the supplier in cash (the 500 debit note is no cash), 1350 spent.
    EXPECT_DOUBLE_EQ(d(sheet, "cashAndBank"), 0.0);
    EXPECT_DOUBLE_EQ(d(sheet, "accountsReceivable"), 465.80); // 50.80 + 110 + 105 + opening 200
    EXPECT_DOUBLE_EQ(d(sheet, "inventoryValuation"), 4800.0); // 95 kg at 40 + 20 strips at 50
    EXPECT_DOUBLE_EQ(d(sheet, "totalAssets"), 5265.80);
    EXPECT_DOUBLE_EQ(d(sheet, "accountsPayable"), 1900.0); // bill 1500 left + openings 300 and 100
    EXPECT_DOUBLE_EQ(d(sheet, "gstPayable"), 68.80); // the draft's 250 is no tax due
    EXPECT_DOUBLE_EQ(d(sheet, "totalLiabilities"), 1968.80);
    EXPECT_DOUBLE_EQ(d(sheet, "retainedEarnings"), -1075.0);
    EXPECT_DOUBLE_EQ(d(sheet, "openingCapital"), 4372.0);
    EXPECT_DOUBLE_EQ(d(sheet, "totalEquity"), 3297.0);
    EXPECT_DOUBLE_EQ(d(sheet, "totalLiabilitiesAndEquity"), d(sheet, "totalAssets"));
}

// A shop whose till is in credit: one paid bill, a customer's opening due and a
// supplier's, each partly paid on account (no bill behind the payment).
TEST(ReridarSheetOnAccount, MoneyPaidOnAccountIsInTheTill)
{
    test::BooksDatabase books;
    books.sql().exec(QStringLiteral(R"(
INSERT INTO contacts (id, name, type, opening_reridar, opening_reridar_type, created_at) VALUES
       ('c1', 'Asha', 'customer', 1000, 'dr', 'x'), ('s1', 'Mehta Traders', 'vendor', 600, 'cr', 'x');
INSERT INTO invoices (id, invoice_number, date, contact_id, customer_name, subtotal, subtotal_basis_version, tax_amount,
                      total_amount, paid_amount, remaining_amount, status, created_at) VALUES
 ('I1', 'INV-1', '2026-02-01T10:00:00.000', 'c1', 'Asha', 500, 2, 0, 500, 500, 0, 'paid', 'x');
INSERT INTO invoice_payments (id, invoice_id, amount, date, created_at) VALUES
 ('p1', 'I1', 500, '2026-02-01T10:00:00.000', 'x');
)"));
    books::ReportsBook reports { books.context };
    const RowMap before = reports.getTarvelloSheetReport();
    EXPECT_DOUBLE_EQ(before["cashAndBank"].get<double>(), 500.0);
    EXPECT_DOUBLE_EQ(before["accountsReceivable"].get<double>(), 1000.0);
    EXPECT_DOUBLE_EQ(before["accountsPayable"].get<double>(), 600.0);

    books.sql().exec(QStringLiteral(R"(
INSERT INTO invoice_payments (id, invoice_id, contact_id, customer_name, amount, note, date, created_at) VALUES
 ('p2', 'opening_reridar', 'c1', 'Asha', 300.40, 'On account (opening amount)', '2026-03-01T10:00:00.000', 'x');
INSERT INTO purchase_payments (id, purchase_id, supplier_id, supplier_name, amount, note, date, created_at) VALUES
 ('q1', 'opening_reridar', 's1', 'Mehta Traders', 200.10, 'On account (opening amount)', '2026-03-02T10:00:00.000', 'x');
)"));
    const RowMap after = reports.getTarvelloSheetReport();
    // 500 on the bill, 300.40 received on account, 200.10 paid out on account.
    EXPECT_DOUBLE_EQ(after["cashAndBank"].get<double>(), 600.30);
    EXPECT_DOUBLE_EQ(after["accountsReceivable"].get<double>(), 699.60);
    EXPECT_DOUBLE_EQ(after["accountsPayable"].get<double>(), 399.90);
    // A receipt only moves money from the debtors into the till; a payment lowers the
    // assets and the creditors alike.
    EXPECT_DOUBLE_EQ(after["totalAssets"].get<double>(), before["totalAssets"].get<double>() - 200.10);
    EXPECT_DOUBLE_EQ(after["totalLiabilities"].get<double>(), before["totalLiabilities"].get<double>() - 200.10);
    EXPECT_DOUBLE_EQ(after["totalLiabilitiesAndEquity"].get<double>(), after["totalAssets"].get<double>());
}

TEST_F(ReportsTest, FinancePage)
{
    const RowMap page = reports.getFinancePageData();
    EXPECT_DOUBLE_EQ(d(page, "profit"), 100.0);
    EXPECT_DOUBLE_EQ(d(page, "salesFromProfit"), 525.0);
    EXPECT_DOUBLE_EQ(d(page, "salesWithoutProfit"), 118.0);
    EXPECT_DOUBLE_EQ(d(page, "pendingAmount"), 265.80);
    EXPECT_DOUBLE_EQ(d(page, "monthlyExpenses"), 350.0);
    EXPECT_EQ(page["topExpenseCategory"], "Power");
    ASSERT_EQ(page["recentActivity"].size(), 10u);
    EXPECT_EQ(page["recentActivity"][0]["id"], "I7");
    EXPECT_EQ(page["recentActivity"][1]["id"], "I5");
}

TEST_F(ReportsTest, MonthComparison)
{
    const RowMap cmp = reports.getComparativeReport();
    EXPECT_DOUBLE_EQ(d(cmp["currentMonth"], "grossSales"), 400.0);
    EXPECT_DOUBLE_EQ(d(cmp["previousMonth"], "grossSales"), 590.0);
    EXPECT_NEAR(d(cmp, "salesGrowthPct"), (400.0 - 590.0) / 590.0 * 100.0, 1e-9);
    EXPECT_NEAR(d(cmp, "expensesGrowthPct"), -65.0, 1e-9);
    EXPECT_NEAR(d(cmp, "invoicesGrowthPct"), 50.0, 1e-9);
    // A loss shrinking from 885 to 190 is a rise, measured against the loss's size.
    EXPECT_NEAR(d(cmp, "profitGrowthPct"), (-190.0 + 885.0) / 885.0 * 100.0, 1e-9);
}

TEST(ReportGrowth, MeasuresAgainstTheMagnitudeOfTheBase)
{
    const struct
    {
        double current, previous, expected;
    } cases[] = {
        { 500, -1000, 150 }, // a loss turned into a profit rises
        { -1500, -1000, -50 }, // a deeper loss falls
        { 7500, 10000, -25 },
        { 12000, 10000, 20 },
        { 500, 0, 0 }, // no base: no change
        { 0, 0, 0 },
        { -200, 100, -300 },
    };
    for (const auto &c : cases)
        EXPECT_NEAR(books::growthPct(c.current, c.previous), c.expected, 1e-9) << c.current << " vs " << c.previous;
}

TEST_F(ReportsTest, GstSlabsOfPostedSales)
{
    const auto slabs = reports.getGstRateWiseSummaryReport(std::nullopt, std::nullopt);
    ASSERT_EQ(slabs.size(), 3u);
    EXPECT_EQ(slabs[0]["slabLabel"], "5% GST");
    EXPECT_EQ(slabs[0]["invoiceCount"].get<qint64>(), 3);
    EXPECT_DOUBLE_EQ(d(slabs[0], "taxableAmount"), 800.0);
    EXPECT_DOUBLE_EQ(d(slabs[0], "cgst"), 20.0);
    EXPECT_DOUBLE_EQ(d(slabs[0], "sgst"), 20.0);
    EXPECT_DOUBLE_EQ(d(slabs[0], "igst"), 0.0);
    EXPECT_DOUBLE_EQ(d(slabs[0], "totalInvoiced"), 840.0);
    EXPECT_DOUBLE_EQ(d(slabs[1], "igst"), 10.80); // sold to state 27 from home state 21
    EXPECT_DOUBLE_EQ(d(slabs[1], "cgst"), 0.0);
    EXPECT_DOUBLE_EQ(d(slabs[2], "cgst"), 9.0);
    EXPECT_EQ(slabs[2]["slabLabel"], "18% GST");

    const auto march = reports.getGstRateWiseSummaryReport(at(3, 14), std::nullopt);
    ASSERT_EQ(march.size(), 2u);
    EXPECT_DOUBLE_EQ(d(march[0], "taxableAmount"), 100.0);
}

TEST_F(ReportsTest, HomeStateFromTheProfileDecidesTheSplit)
{
    books.sql().exec(QStringLiteral("UPDATE settings SET value = '27BBBBB0000B1Z5' WHERE key = 'businessGstin'"));
    const auto slabs = reports.getGstRateWiseSummaryReport(std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(d(slabs[1], "igst"), 0.0);
    EXPECT_DOUBLE_EQ(d(slabs[1], "cgst"), 5.40);
    // I6 in state 21 is now another state's supply; I4 without a place of supply stays local.
    EXPECT_DOUBLE_EQ(d(slabs[0], "igst"), 5.0);
}

TEST_F(ReportsTest, SlabRoundingAndOddPaisa)
{
    test::BooksDatabase fresh;
    books::ReportsBook book(fresh.context);
    fresh.sql().exec(QStringLiteral(R"(
INSERT INTO invoices (id, invoice_number, date, status, place_of_supply_state_code, created_at) VALUES
 ('a', '1', '2026-01-01', 'paid', NULL, 'x'), ('b', '2', '2026-01-01', 'paid', '21', 'x');
INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, tax_rate, tax_amount, taxable_amount,
                           igst_amount, total) VALUES
 ('1', 'a', 'p', 1, 10, 5, 0.05, 1, 0, 1.05), ('2', 'b', 'p', 1, 10, 5.04, 0.5, 10, 0, 10.5),
 ('3', 'a', 'p', 1, 10, 2.5, 0.25, 10, 0, 10.25), ('4', 'b', 'p', 1, 10, 12, 1.2, 10, 1.2, 11.2);
)"));
    const auto slabs = book.getGstRateWiseSummaryReport(std::nullopt, std::nullopt);
    ASSERT_EQ(slabs.size(), 3u);
    EXPECT_EQ(slabs[0]["slabLabel"], "2.5% GST");
    EXPECT_EQ(slabs[1]["slabLabel"], "5% GST");
    EXPECT_EQ(slabs[1]["invoiceCount"].get<qint64>(), 2);
    // 0.05 splits 0.03 + 0.02, 0.50 splits 0.25 + 0.25: nothing is lost or made up.
    EXPECT_DOUBLE_EQ(d(slabs[1], "cgst"), 0.28);
    EXPECT_DOUBLE_EQ(d(slabs[1], "sgst"), 0.27);
    EXPECT_DOUBLE_EQ(d(slabs[2], "igst"), 1.2); // an IGST-only line keeps its stored split
    EXPECT_DOUBLE_EQ(d(slabs[2], "cgst"), 0.0);
}

TEST_F(ReportsTest, ItemProfitabilityQuadrants)
{
    const RowMap matrix = reports.getItemProfitabilityReport(std::nullopt, std::nullopt);
    const auto &all = matrix["allItems"];
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]["productId"], "rice");
    EXPECT_DOUBLE_EQ(d(all[0], "unitsSold"), 16.0);
    EXPECT_DOUBLE_EQ(d(all[0], "totalRevenue"), 800.0);
    EXPECT_DOUBLE_EQ(d(all[0], "totalCost"), 640.0);
    EXPECT_EQ(all[0]["quadrant"], "Star");
    EXPECT_EQ(all[1]["productId"], "svc");
    EXPECT_EQ(all[1]["quadrant"], "Hidden Gem");
    EXPECT_EQ(all[2]["productId"], "para");
    EXPECT_DOUBLE_EQ(d(all[2], "unitsSold"), 1.5); // 15 tablets are 1.5 strips
    EXPECT_DOUBLE_EQ(d(all[2], "totalCost"), 75.0);
    EXPECT_EQ(all[2]["quadrant"], "Volume Driver");
    EXPECT_EQ(all[2]["category"], "General");
    EXPECT_DOUBLE_EQ(d(matrix, "medianQty"), 1.5);
    EXPECT_DOUBLE_EQ(d(matrix, "medianMargin"), 20.0);
    EXPECT_EQ(matrix["stars"].size(), 1u);
    EXPECT_EQ(matrix["traps"].size(), 0u);

    const RowMap february = reports.getItemProfitabilityReport(std::nullopt, at(2, 28, 23, 59, 59));
    EXPECT_DOUBLE_EQ(d(february["allItems"][0], "unitsSold"), 10.0);
}

TEST_F(ReportsTest, UnsoldShopUsesDefaultThresholds)
{
    test::BooksDatabase fresh;
    books::ReportsBook book(fresh.context);
    fresh.sql().exec(QStringLiteral(R"(
INSERT INTO products (id, name, purchase_price, created_at) VALUES ('a', 'A', 10, 'x'), ('b', 'B', 10, 'x'),
       ('c', 'C', 10, 'x');
INSERT INTO invoices (id, invoice_number, date, status, created_at) VALUES ('i', '1', '2026-01-01', 'paid', 'x');
INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, purchase_price_snapshot, total)
VALUES ('l', 'i', 'a', 1, 20, 10, 20);
)"));
    const RowMap matrix = book.getItemProfitabilityReport(std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(d(matrix, "medianQty"), 0.0);
    EXPECT_DOUBLE_EQ(d(matrix, "medianMargin"), 0.0);
    EXPECT_EQ(matrix["allItems"][0]["quadrant"], "Star");
    EXPECT_EQ(matrix["traps"].size(), 2u);
}

// One account's catalogue beside another's. Only posted bills of the signed-in account
// (its id, no owner, or the local default) count; cancelled and draft bills in any
// letter case, the other account's bills and products, bills outside the period, and the
// supplier side (a bill and a return of the same product) change nothing. Per-line costs
// differ, so a product costed once from a single price would come out wrong.
TEST_F(ReportsTest, ItemProfitabilityCountsOnlyTheAccountsPostedLines)
{
    test::BooksDatabase fresh;
    fresh.userId = QStringLiteral("u1");
    books::ReportsBook book(fresh.context);
    fresh.sql().exec(QStringLiteral(R"(
INSERT INTO products (id, user_id, name, category, purchase_price, selling_price, current_stock, created_at) VALUES
 ('tea', 'u1', 'Tea', 'Beverages', 80, 100, 30, 'x'),
 ('salt', NULL, 'Salt', NULL, 10, 12, 50, 'x'),
 ('soap', 'local_default_user', 'Soap', 'Bath', 20, 25, 9, 'x'),
 ('ghee', 'u2', 'Ghee', 'Dairy', 400, 500, 5, 'x');
INSERT INTO contacts (id, name, type, created_at) VALUES ('v1', 'Mehta Traders', 'vendor', 'x');
INSERT INTO invoices (id, user_id, invoice_number, date, status, created_at) VALUES
 ('A', 'u1', '1', '2026-03-01T10:00:00.000', 'paid', 'x'),
 ('B', NULL, '2', '2026-03-02T10:00:00.000', 'Pending', 'x'),
 ('C', 'u1', '3', '2026-03-03T10:00:00.000', 'Cancelled', 'x'),
 ('D', 'u1', '4', '2026-03-04T10:00:00.000', 'DRAFT', 'x'),
 ('E', 'u2', '5', '2026-03-05T10:00:00.000', 'paid', 'x'),
 ('F', 'local_default_user', '6', '2026-01-15T10:00:00.000', 'paid', 'x');
INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit, unit_price, purchase_price_snapshot,
                           discount_amount, total) VALUES
 ('a1', 'A', 'tea', 2, 'pcs', 100, 80, 0, 200), ('a2', 'A', 'tea', 1, 'pcs', 100, 90, 0, 100),
 ('a3', 'A', 'salt', 10, 'pcs', 12, 10, 0, 120),
 ('b1', 'B', 'tea', 1, 'pcs', 100, 80, 10, 90),
 ('c1', 'C', 'tea', 50, 'pcs', 100, 80, 0, 5000), ('c2', 'C', 'soap', 5, 'pcs', 25, 20, 0, 125),
 ('d1', 'D', 'salt', 100, 'pcs', 12, 10, 0, 1200),
 ('e1', 'E', 'tea', 7, 'pcs', 100, 80, 0, 700), ('e2', 'E', 'ghee', 3, 'pcs', 500, 400, 0, 1500),
 ('f1', 'F', 'tea', 4, 'pcs', 100, 80, 0, 400);
INSERT INTO purchases (id, user_id, supplier_id, supplier_name, date, status, total_amount, created_at) VALUES
 ('pb', 'u1', 'v1', 'Mehta Traders', '2026-03-01T09:00:00.000', 'paid', 1600, 'x');
INSERT INTO purchase_items (id, purchase_id, product_id, quantity, unit_cost, total) VALUES
 ('pi', 'pb', 'tea', 20, 80, 1600);
INSERT INTO purchase_returns (id, user_id, return_number, supplier_id, date, status, total_amount, created_at) VALUES
 ('pr', 'u1', 'PR-1', 'v1', '2026-03-06T09:00:00.000', 'dispatched', 160, 'x');
INSERT INTO purchase_return_items (id, return_id, product_id, quantity, unit_cost, total) VALUES
 ('pri', 'pr', 'tea', 2, 80, 160);
)"));
    struct Expected
    {
        const char *id;
        double units, revenue, cost, margin;
        const char *quadrant;
    };
    const auto check = [](const RowMap &matrix, const std::vector<Expected> &expected) {
        const auto &all = matrix["allItems"];
        ASSERT_EQ(all.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const Expected &e = expected[i];
            SCOPED_TRACE(e.id);
            EXPECT_EQ(all[i]["productId"], e.id);
            EXPECT_DOUBLE_EQ(d(all[i], "unitsSold"), e.units);
            EXPECT_DOUBLE_EQ(d(all[i], "totalRevenue"), e.revenue);
            EXPECT_DOUBLE_EQ(d(all[i], "totalCost"), e.cost);
            EXPECT_DOUBLE_EQ(d(all[i], "grossProfit"), e.revenue - e.cost);
            EXPECT_NEAR(d(all[i], "profitMarginPct"), e.margin, 1e-9);
            EXPECT_EQ(all[i]["quadrant"], e.quadrant);
        }
        size_t listed = 0;
        for (const char *list : { "stars", "gems", "volumeDrivers", "traps" })
            listed += matrix[list].size();
        EXPECT_EQ(listed, expected.size());
    };

    // Tea: 2 @ 80 + 1 @ 90 + 1 (10 off) @ 80 + 4 @ 80; salt 10 @ 10; soap never sold.
    // Medians 8 units and 16.67 %: tea and salt reach both.
    const RowMap all = book.getItemProfitabilityReport(std::nullopt, std::nullopt);
    check(all,
        {
            { "tea", 8, 790, 650, 140.0 / 790 * 100, "Star" },
            { "salt", 10, 120, 100, 20.0 / 120 * 100, "Star" },
            { "soap", 0, 0, 0, 0, "Underperformer" },
        });
    EXPECT_EQ(all["allItems"][1]["category"], "General");
    EXPECT_EQ(all["allItems"][2]["category"], "Bath");
    EXPECT_DOUBLE_EQ(d(all, "medianQty"), 8.0);
    EXPECT_EQ(all["stars"].size(), 2u);
    EXPECT_EQ(all["traps"][0]["productId"], "soap");

    // March leaves January's four teas out: tea's own 4 units and 15.38 % become the
    // medians, which it meets.
    const RowMap march = book.getItemProfitabilityReport(
        QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
    check(march,
        {
            { "tea", 4, 390, 330, 60.0 / 390 * 100, "Star" },
            { "salt", 10, 120, 100, 20.0 / 120 * 100, "Star" },
            { "soap", 0, 0, 0, 0, "Underperformer" },
        });
}

// The all-time matrix reads the kept per-product totals; a range that holds every bill
// reads the lines themselves, the way all time was read before. Both must give the same
// items on lines of every kind: sub-unit lines of a pack (costed by the pack or the piece),
// lines without a stock quantity, a cost snapshot or a product row, and bills of other
// states and owners. Every figure is a sum of halves and quarters, so both add up exactly.
TEST_F(ReportsTest, AllTimeMatrixFromTheKeptTotalsMatchesTheLines)
{
    test::BooksDatabase fresh;
    fresh.userId = QStringLiteral("u1");
    books::ReportsBook book(fresh.context);
    fresh.sql().exec(QStringLiteral(R"(
INSERT INTO products (id, user_id, name, category, unit, secondary_unit, conversion_rate, purchase_price,
                      selling_price, current_stock, created_at) VALUES
 ('strip', 'u1', 'Paracetamol', 'Medicine', 'Strip', 'Tablet', 10, 40, 60, 12, 'x'),
 ('tea', NULL, 'Tea', NULL, 'pcs', NULL, 1, 80, 100, 30, 'x'),
 ('free', 'u1', 'Sample', 'Promo', 'pcs', NULL, 1, 0, 0, 3, 'x'),
 ('idle', 'local_default_user', 'Idle', 'Bath', 'pcs', NULL, 1, 20, 25, 9, 'x'),
 ('idle2', 'u1', 'Idle Two', 'Bath', 'pcs', NULL, 1, 20, 25, 4, 'x'),
 ('other', 'u2', 'Other', 'Dairy', 'pcs', NULL, 1, 400, 500, 5, 'x');
INSERT INTO invoices (id, user_id, invoice_number, date, status, created_at) VALUES
 ('A', 'u1', '1', '2026-03-01T10:00:00.000', 'paid', 'x'),
 ('B', NULL, '2', '2026-02-02T10:00:00.000', 'partially_paid', 'x'),
 ('C', 'u1', '3', '2026-03-03T10:00:00.000', 'CANCELLED', 'x'),
 ('D', 'u1', '4', '2026-03-04T10:00:00.000', 'Draft', 'x'),
 ('E', 'u2', '5', '2026-03-05T10:00:00.000', 'paid', 'x'),
 ('F', 'local_default_user', '6', '2025-06-15T10:00:00.000', 'overdue', 'x');
INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit, stock_quantity, unit_price,
                           purchase_price_snapshot, discount_amount, total) VALUES
 ('a1', 'A', 'strip', 2, 'Strip', 2, 60, 40, 0, 120),
 ('a2', 'A', 'strip', 5, ' tablet ', NULL, 6.5, 40, 0.5, 32),
 ('a3', 'A', 'strip', 4, 'Tablets', NULL, 6, 4, 0, 24),
 ('a4', 'A', 'tea', 1.5, 'pcs', 1.5, 100, NULL, 0, 150),
 ('a5', 'A', 'gone', 3, 'pcs', 3, 10, 5, 0, 30),
 ('b1', 'B', 'tea', 2, 'pcs', NULL, 100, 80, 12.5, 187.5),
 ('b2', 'B', 'free', 4, 'pcs', 4, 0, 0, 0, 0),
 ('c1', 'C', 'tea', 50, 'pcs', 50, 100, 80, 0, 5000),
 ('d1', 'D', 'idle', 5, 'pcs', 5, 25, 20, 0, 125),
 ('e1', 'E', 'tea', 7, 'pcs', 7, 100, 80, 0, 700),
 ('e2', 'E', 'other', 3, 'pcs', 3, 500, 400, 0, 1500),
 ('f1', 'F', 'strip', 1, 'Strip', 1, 60, 0, 0, 60);
)"));
    const RowMap kept = book.getItemProfitabilityReport(std::nullopt, std::nullopt);
    const RowMap lines = book.getItemProfitabilityReport(
        QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 12, 31), QTime(23, 59, 59)));
    const auto byId = [](const RowMap &matrix) {
        std::map<std::string, RowMap> items;
        for (const RowMap &item : matrix["allItems"])
            items.emplace(item["productId"].get<std::string>(), item);
        return items;
    };
    EXPECT_EQ(byId(kept), byId(lines));
    for (const char *figure : { "medianQty", "medianMargin" })
        EXPECT_EQ(kept[figure], lines[figure]) << figure;
    for (const char *list : { "stars", "gems", "volumeDrivers", "traps" })
        EXPECT_EQ(kept[list].size(), lines[list].size()) << list;

    // Highest revenue first; the unsold (equal at 0) in the catalogue's order.
    std::vector<std::string> order;
    for (const RowMap &item : kept["allItems"])
        order.push_back(item["productId"].get<std::string>());
    EXPECT_EQ(order, (std::vector<std::string> { "tea", "strip", "free", "idle", "idle2" }));
}

// All-time cost of goods and the finance page read the kept per-product totals. On a shop
// whose bills were posted, returned in part, re-priced, paid, cancelled and deleted, both
// must equal what the lines themselves give: cost of goods as a range over every date reads
// it, the finance page as its statement over the paid bills' lines gives it.
TEST_F(ReportsTest, AllTimeCostOfGoodsAndTheFinancePageFromTheKeptTotalsMatchTheLines)
{
    test::BooksDatabase fresh;
    fresh.userId = QStringLiteral("u1");
    books::ReportsBook book(fresh.context);
    fresh.sql().exec(QStringLiteral(R"(
INSERT INTO products (id, user_id, name, unit, secondary_unit, conversion_rate, purchase_price, created_at) VALUES
 ('strip', 'u1', 'Paracetamol', 'Strip', 'Tablet', 10, 40, 'x'),
 ('box', 'u1', 'Gauze', 'box', NULL, 1, 30, 'x'),
 ('tea', NULL, 'Tea', 'pcs', NULL, 1, 80, 'x'),
 ('svc', 'u1', 'Repair', 'pcs', NULL, 1, 0, 'x'),
 ('other', 'u2', 'Other', 'pcs', NULL, 1, 400, 'x');
INSERT INTO invoices (id, user_id, invoice_number, date, status, created_at) VALUES
 ('A', 'u1', '1', '2026-03-01T10:00:00.000', 'paid', 'x'),
 ('B', NULL, '2', '2026-02-02', 'Paid', 'x'),
 ('C', 'u1', '3', '2026-03-03T10:00:00.000', 'pending', 'x'),
 ('D', 'u1', '4', '2026-03-04T10:00:00.000', 'Draft', 'x'),
 ('E', 'u2', '5', '2026-03-05T10:00:00.000', 'paid', 'x'),
 ('F', 'local_default_user', '6', '', 'paid', 'x'),
 ('G', 'u1', '7', '2026-03-07T10:00:00.000', 'paid', 'x'),
 ('H', 'u1', '8', '2026-03-08T10:00:00.000', 'paid', 'x'),
 ('J', 'u1', '9', '2026-03-09T10:00:00.000', 'partially_paid', 'x');
INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit, stock_quantity, unit_price,
                           purchase_price_snapshot, discount_amount, total) VALUES
 ('a1', 'A', 'strip', 2, 'Strip', 2, 60, 40, 0, 120),
 ('a2', 'A', 'strip', 5, ' tablet ', NULL, 6.5, 40, 0.5, 32),
 ('a3', 'A', 'strip', 4, 'Tablets', NULL, 6, 4, 0, 24),
 ('a4', 'A', 'box', 6, 'pcs', NULL, 5, NULL, 0, 30),
 ('a5', 'A', 'gone', 3, 'pcs', 3, 10, 5, 0, 30),
 ('a6', 'A', 'svc', 1, 'pcs', 1, 250, 0, 25, 225),
 ('b1', 'B', 'tea', 2, 'pcs', NULL, 100, 80, 12.5, 187.5),
 ('b2', 'B', 'tea', 1, 'pcs', 1, 100, 90, 0, 100),
 ('c1', 'C', 'tea', 4, 'pcs', 4, 100, 80, 0, 400),
 ('d1', 'D', 'tea', 50, 'pcs', 50, 100, 80, 0, 5000),
 ('e1', 'E', 'other', 3, 'pcs', 3, 500, 400, 0, 1500),
 ('f1', 'F', 'strip', 1, 'Strip', 1, 60, 0, 0, 60),
 ('g1', 'G', 'tea', 9, 'pcs', 9, 100, 80, 0, 900),
 ('h1', 'H', 'box', 2, 'box', 2, 50, 30, 0, 100),
 ('j1', 'J', 'tea', 1, 'pcs', 1, 100, 80, 0, 100);
-- A part return, a line taken off, a re-priced line, a bill paid later, one cancelled, one deleted.
UPDATE invoice_items SET quantity = 1, stock_quantity = 1, total = 60 WHERE id = 'a1';
DELETE FROM invoice_items WHERE id = 'b2';
UPDATE invoice_items SET unit_price = 90, total = 360 WHERE id = 'c1';
UPDATE invoices SET status = 'paid' WHERE id = 'C';
UPDATE invoices SET status = 'cancelled' WHERE id = 'G';
DELETE FROM invoices WHERE id = 'H';
DELETE FROM invoice_items WHERE invoice_id = 'H';
)"));
    const RowMap allTime = book.getProfitAndLossReport(std::nullopt, std::nullopt);
    const RowMap everyDate = book.getProfitAndLossReport(
        QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 12, 31), QTime(23, 59, 59)));
    // The bill with an empty date counts in all time only: 1 strip at the product's cost, 40.
    EXPECT_DOUBLE_EQ(d(allTime, "cogs"), d(everyDate, "cogs") + 40.0);
    fresh.sql().exec(QStringLiteral("UPDATE invoices SET date = '2026-01-01' WHERE id = 'F'"));
    EXPECT_DOUBLE_EQ(d(book.getProfitAndLossReport(std::nullopt, std::nullopt), "cogs"),
        d(book.getProfitAndLossReport(
              QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 12, 31), QTime(23, 59, 59))),
            "cogs"));
    // By hand: 40 + 20 + 16 (tablets of a strip) + 180 (loose pieces of a box, at the box's
    // cost) + 15 + 0 + 160 + 320 + 40 + 80 (a bill not yet paid).
    EXPECT_DOUBLE_EQ(d(allTime, "cogs"), 871.0);

    const auto fromLines = fresh.sql().select(QStringLiteral(
        "WITH l AS (SELECT ii.product_id AS product_id, SUM(ii.quantity) AS q, SUM(ii.quantity * ii.unit_price) AS "
        "sold, SUM(CAST(ROUND(COALESCE(ii.total, 0) * 100) AS INTEGER)) AS total FROM invoices i JOIN invoice_items "
        "ii ON ii.invoice_id = i.id WHERE (i.user_id = 'u1' OR i.user_id IS NULL OR i.user_id = 'local_default_user') "
        "AND LOWER(i.status) = 'paid' GROUP BY ii.product_id) SELECT SUM(CASE WHEN p.purchase_price > 0 THEN l.sold - "
        "l.q * p.purchase_price END), SUM(CASE WHEN p.purchase_price > 0 THEN l.total END) / 100.0, SUM(CASE WHEN "
        "COALESCE(p.purchase_price, 0) <= 0 THEN l.total END) / 100.0 FROM l JOIN products p ON p.id = l.product_id"));
    const RowMap page = book.getFinancePageData();
    EXPECT_DOUBLE_EQ(d(page, "profit"), roundMoney(fromLines.front().value(0).toDouble()));
    EXPECT_DOUBLE_EQ(d(page, "salesFromProfit"), fromLines.front().value(1).toDouble());
    EXPECT_DOUBLE_EQ(d(page, "salesWithoutProfit"), fromLines.front().value(2).toDouble());
    // By hand, quantity at price less quantity at the product's cost: strip (60 + 32.5 + 24
    // + 60) − 11 × 40, box 30 − 6 × 30, tea (200 + 360) − 6 × 80; the repair costs nothing
    // and the product that is gone counts in neither.
    EXPECT_DOUBLE_EQ(d(page, "profit"), -333.5);
    EXPECT_DOUBLE_EQ(d(page, "salesFromProfit"), 60 + 32 + 24 + 30 + 187.5 + 360 + 60);
    EXPECT_DOUBLE_EQ(d(page, "salesWithoutProfit"), 225.0);
}

TEST_F(ReportsTest, AgeingOfTheFixture)
{
    const RowMap ageing = reports.getAgingReport();
    EXPECT_EQ(ageing["bucket0To30"].size(), 2u);
    EXPECT_EQ(ageing["bucket31To60"].size(), 1u);
    EXPECT_EQ(ageing["bucket31To60"][0]["days_overdue"].get<qint64>(), 33);
    EXPECT_EQ(ageing["bucket31To60"][0]["customer_name"], "Bala");
    EXPECT_DOUBLE_EQ(d(ageing, "total0To30"), 215.0);
    EXPECT_DOUBLE_EQ(d(ageing, "total31To60"), 50.80);
    EXPECT_DOUBLE_EQ(d(ageing, "grandTotalDue"), 265.80);
}

TEST_F(ReportsTest, AgeingBucketEdges)
{
    test::BooksDatabase fresh;
    books::ReportsBook book(fresh.context);
    const QDateTime now = platform::clock().now();
    const int ages[] = { 30, 31, 60, 61, 90, 91 };
    for (int age : ages) {
        fresh.sql().execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, remaining_amount, "
                                           "created_at) VALUES (?, ?, ?, 'pending', 1, 'x')"),
            { QString::number(age), QString::number(age), isoDateTimeText(now.addDays(-age)) });
    }
    fresh.sql().exec(
        QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, remaining_amount, created_at) VALUES "
                       "('paid', 'p', '2026-01-01', 'paid', 500, 'x'), ('zero', 'z', '2026-01-01', 'pending', 0, 'x'),"
                       "('bad', 'b', 'not a date', 'unpaid', 2, 'x')"));
    const RowMap ageing = book.getAgingReport();
    const auto ids = [&](const char *bucket) {
        QStringList list;
        for (const auto &row : ageing[bucket])
            list << books::text(row, "invoice_id");
        return list;
    };
    EXPECT_EQ(ids("bucket0To30"), (QStringList { QStringLiteral("30"), QStringLiteral("bad") }));
    EXPECT_EQ(ids("bucket31To60"), (QStringList { QStringLiteral("60"), QStringLiteral("31") })); // oldest first
    EXPECT_EQ(ids("bucket61To90"), (QStringList { QStringLiteral("90"), QStringLiteral("61") }));
    EXPECT_EQ(ids("bucket90Plus"), (QStringList { QStringLiteral("91") }));
}

// The age of a bill in whole days is what the time between its local date and now gives,
// whatever form its date is stored in, and also across a clock change: the zone below moves
// its clocks on 29 March 2026 and back on 25 October 2026.
TEST_F(ReportsTest, AgeingCountsWholeDaysAcrossClockChangesAndDateForms)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    struct RestoreZone
    {
        QByteArray zone;
        ~RestoreZone()
        {
            if (zone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", zone);
        }
    } restore { zone };
    for (const QDateTime &now : { QDateTime(QDate(2026, 3, 30), QTime(1, 15)),
             QDateTime(QDate(2026, 10, 27), QTime(0, 30)), QDateTime(QDate(2026, 4, 28), QTime(2, 30)) }) {
        platform::setClock(std::make_shared<ManualClock>(now));
        test::BooksDatabase fresh;
        books::ReportsBook book(fresh.context);
        const QStringList dates {
            QStringLiteral("2026-03-28T23:30:00.000"),
            QStringLiteral("2026-03-29T01:30:00.000"),
            QStringLiteral("2026-03-29T02:30:00.000"), // a time the clock change skips
            QStringLiteral("2026-03-29T03:30:00.000"),
            QStringLiteral("2026-03-29"),
            QStringLiteral("2026-03-30"),
            QStringLiteral("2026-10-25T02:30:00.000"), // a time the clocks show twice
            QStringLiteral("2026-10-25T23:59:59.999"),
            QStringLiteral("2026-10-26T00:30:00.000"),
            QStringLiteral("2026-02-28T01:15:00.000"),
            QStringLiteral("2026-03-29T01:15"),
            QStringLiteral("2026-03-29 01:15:00.000"),
            QStringLiteral("2026-03-29T01:15:00.000+05:30"),
            QStringLiteral("2026-02-30"),
            QStringLiteral("2026-03-29T24:00:00.000"),
            QStringLiteral("abcd-03-29"),
            QStringLiteral("+026-03-29"),
        };
        for (qsizetype at = 0; at < dates.size(); ++at) {
            fresh.sql().execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, "
                                               "remaining_amount, created_at) VALUES (?, ?, ?, 'pending', 1, 'x')"),
                { QString::number(at), QString::number(at), dates[at] });
        }
        std::map<std::string, qint64> ages;
        const RowMap ageing = book.getAgingReport();
        for (const char *bucket : { "bucket0To30", "bucket31To60", "bucket61To90", "bucket90Plus" }) {
            for (const RowMap &row : ageing[bucket])
                ages[row["invoice_id"].get<std::string>()] = row["days_overdue"].get<qint64>();
        }
        ASSERT_EQ(ages.size(), size_t(dates.size()));
        for (qsizetype at = 0; at < dates.size(); ++at) {
            const auto date = parseIsoDateTime(dates[at]);
            const qint64 expected = date ? date->msecsTo(now) / (24LL * 60 * 60 * 1000) : 0;
            EXPECT_EQ(ages[QString::number(at).toStdString()], expected)
                << dates[at].toStdString() << " at " << now.toString(Qt::ISODate).toStdString();
        }
    }
    // The zone is in force: a day the clocks moved on is an hour short.
    EXPECT_EQ(QDateTime(QDate(2026, 3, 29), QTime(0, 0)).secsTo(QDateTime(QDate(2026, 3, 30), QTime(0, 0))), 23 * 3600);
}

// The ageing report lists a page of the open bills and totals every one. Bills at random:
// dates across five months (times, dates alone, ties, a date that is no day), three owners,
// statuses in any case, amounts owed as numbers and as text, some paid off. Every page,
// taken in turn, holds the next bills of the order shown (the oldest bucket first, each by
// date, ties in the order written), and together they are the whole list; each page carries
// the totals and count of all of them.
TEST_F(ReportsTest, AgeingListsAPageOfTheOpenBillsWithTheTotalsOfAll)
{
    test::BooksDatabase shop;
    shop.userId = QStringLiteral("u1");
    books::ReportsBook book(shop.context);
    std::mt19937 random(7);
    const auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const char *const owners[] = { nullptr, "u1", "u2", "local_default_user" };
    const char *const statuses[] = { "pending", "partially_paid", "Pending", "paid", "cancelled", "draft", "unpaid" };
    const QVariant owed[] = { 10, 0.005, 12.345, 0, -3, QStringLiteral("7.5"), QVariant() };
    for (int n = 0; n < 300; ++n) {
        const QDateTime at
            = QDateTime(QDate(2025, 11, 1), QTime(9, 0)).addSecs(qint64(pick(135)) * 86400 + pick(3) * 3600);
        const QVariant date = pick(40) == 0 ? QVariant(QStringLiteral("2026-13-45"))
            : pick(4) == 0                  ? QVariant(isoDateText(at.date()))
                                            : QVariant(isoDateTimeText(at));
        const char *owner = owners[pick(4)];
        shop.sql().execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, user_id, "
                                          "total_amount, remaining_amount, created_at) VALUES (?, ?, ?, ?, ?, 100, ?, "
                                          "'x')"),
            { QStringLiteral("B%1").arg(n), QStringLiteral("N%1").arg(n), date, QString::fromLatin1(statuses[pick(7)]),
                owner ? QVariant(QString::fromLatin1(owner)) : QVariant(), owed[pick(7)] });
    }
    const char *const buckets[] = { "bucket90Plus", "bucket61To90", "bucket31To60", "bucket0To30" };
    const auto shown = [&](const RowMap &report) {
        std::vector<std::string> ids;
        for (const char *bucket : buckets) {
            for (const RowMap &row : report[bucket])
                ids.push_back(
                    row["invoice_id"].get<std::string>() + " " + std::to_string(row["days_overdue"].get<qint64>()));
        }
        return ids;
    };
    const RowMap whole = book.getAgingReport();
    const std::vector<std::string> all = shown(whole);
    // What the bills themselves say: the owner's posted, unpaid bills that owe something.
    const auto open = shop.sql().select(QStringLiteral(
        "SELECT id, date, remaining_amount FROM invoices WHERE (user_id = 'u1' OR user_id IS NULL OR user_id = "
        "'local_default_user') AND LOWER(status) NOT IN ('cancelled', 'draft', 'paid') AND remaining_amount > 0 "
        "ORDER BY date, rowid"));
    ASSERT_EQ(all.size(), open.size());
    ASSERT_GT(open.size(), size_t(60));
    EXPECT_EQ(whole["openInvoiceCount"].get<qint64>(), qint64(open.size()));
    const QDateTime now = platform::clock().now();
    std::vector<std::string> expected[4];
    qint64 paise[4] = { 0, 0, 0, 0 };
    for (const sqlite::Row &row : open) {
        const auto date = parseIsoDateTime(row.value(1).toString());
        const qint64 age = date ? date->msecsTo(now) / (24LL * 60 * 60 * 1000) : 0;
        const int bucket = age <= 30 ? 3 : age <= 60 ? 2 : age <= 90 ? 1 : 0;
        expected[bucket].push_back(row.value(0).toString().toStdString() + " " + std::to_string(age));
        paise[bucket] += rupeesToPaise(row.value(2).toDouble());
    }
    std::vector<std::string> inOrder;
    for (const auto &bucket : expected)
        inOrder.insert(inOrder.end(), bucket.begin(), bucket.end());
    EXPECT_EQ(all, inOrder);
    const char *const totals[] = { "total90Plus", "total61To90", "total31To60", "total0To30" };
    for (int bucket = 0; bucket < 4; ++bucket)
        EXPECT_EQ(rupeesToPaise(whole[totals[bucket]].get<double>()), paise[bucket]) << totals[bucket];
    for (const qint64 size : { 1, 7, 50, 1000 }) {
        std::vector<std::string> paged;
        for (qint64 from = 0; from < qint64(all.size()) + size; from += size) {
            RowMap page = book.getAgingReport({ from, size });
            const std::vector<std::string> rows = shown(page);
            EXPECT_EQ(qint64(rows.size()), std::clamp<qint64>(qint64(all.size()) - from, 0, size));
            paged.insert(paged.end(), rows.begin(), rows.end());
            for (const char *key :
                { "total0To30", "total31To60", "total61To90", "total90Plus", "grandTotalDue", "openInvoiceCount" })
                EXPECT_EQ(page[key], whole[key]) << key;
        }
        EXPECT_EQ(paged, all) << "pages of " << size;
    }
    // A page's rows are the report's own, field for field.
    EXPECT_EQ(book.getAgingReport({ 0, 1000 }).dump(), whole.dump());
}

// A shop written at random, step by step, as the books write it: bills posted with lines
// at several rates, units and costs, on dates across two years (times, dates alone, the
// first and last moment of a month, a date that is no day, an empty and a blob date), for
// three owners; lines edited, returned in part and taken off; bills cancelled, drafted,
// moved to another date or place, deleted; the kept totals rebuilt as a restore does.
class RandomShop
{
public:
    RandomShop(sqlite::Database &db, unsigned seed)
        : _db(db)
        , _random(seed)
    { }

    void step()
    {
        switch (pick(11)) {
        case 0:
        case 1:
        case 2:
            post();
            break;
        case 3:
            _db.execute(QStringLiteral("UPDATE invoice_items SET quantity = ?, unit_price = ?, tax_rate = ?, "
                                       "tax_amount = ?, taxable_amount = ? WHERE id = ?"),
                { quantity(), price(), rate(), tax(), taxable(), line() });
            break;
        case 4:
            // A part return, or a line taken off.
            if (pick(2) == 0)
                _db.execute(QStringLiteral("UPDATE invoice_items SET quantity = quantity / 2, stock_quantity = "
                                           "stock_quantity / 2, total = total / 2 WHERE id = ?"),
                    { line() });
            else
                _db.execute(QStringLiteral("DELETE FROM invoice_items WHERE id = ?"), { line() });
            break;
        case 5:
            _db.execute(QStringLiteral("UPDATE invoices SET status = ? WHERE id = ?"), { status(), bill() });
            break;
        case 6:
            _db.execute(QStringLiteral("UPDATE invoices SET date = ?, place_of_supply_state_code = ? WHERE id = ?"),
                { date(), place(), bill() });
            break;
        case 7: {
            const QString id = bill();
            _db.execute(QStringLiteral("DELETE FROM invoice_items WHERE invoice_id = ?"), { id });
            _db.execute(QStringLiteral("DELETE FROM invoices WHERE id = ?"), { id });
            break;
        }
        case 8:
            _db.execute(QStringLiteral("UPDATE invoices SET user_id = ? WHERE id = ?"), { owner(), bill() });
            break;
        case 9: {
            sqlite::Transaction restore(_db);
            pauseSaleTotals(_db);
            _db.exec(QStringLiteral("UPDATE invoices SET notes = 'restored'"));
            rebuildSaleTotals(_db);
            restore.commit();
            break;
        }
        case 10:
            // A payment, or a bill whose amounts were edited.
            _db.execute(QStringLiteral("UPDATE invoices SET paid_amount = ?, remaining_amount = ?, tax_amount = ? "
                                       "WHERE id = ?"),
                { amount(), amount(), tax(), bill() });
            break;
        }
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(_random); }
    template<typename T, std::size_t N> T any(const T (&values)[N]) { return values[pick(int(N))]; }
    static QVariant text(const char *value) { return value ? QVariant(QString::fromLatin1(value)) : QVariant(); }

    QString bill() { return QStringLiteral("B%1").arg(pick(std::max(_bills, 1))); }
    QString line() { return QStringLiteral("L%1").arg(pick(std::max(_lines, 1))); }
    QVariant owner()
    {
        const char *const owners[] = { nullptr, "local_default_user", "u1", "u1", "u2" };
        return text(any(owners));
    }
    QVariant status()
    {
        const char *const statuses[]
            = { "paid", "Paid", "pending", "partially_paid", "cancelled", "draft", "Unpaid", "PENDING" };
        return text(any(statuses));
    }
    QVariant date()
    {
        if (pick(20) == 0)
            return QByteArray("\x01");
        const char *const dates[] = { "2025-12-31T23:59:59.900", "2026-01-01", "2026-01-15T10:00:00.000", "2026-02-14",
            "2026-02-15T10:29:59.000", "2026-02-15T10:30:00.000", "2026-02-28T23:59:59.999", "2026-03-01",
            "2026-03-01T00:00:00.000", "2026-03-03T09:00:00.000", "2026-03-20T23:59:59.500", "2026-03-31T18:00:00.000",
            "2026-04-00", "2026-04", "2026-04-02T11:59:59.000", "2026-04-02T12:00:00.000", "2026-04-10", "2026-04-11",
            "2026-05-31T12:00:00.000", "2026-12-31", "2027-01-01", "" };
        return text(any(dates));
    }
    QVariant place()
    {
        const char *const places[] = { nullptr, "", "21", "27" };
        return text(any(places));
    }
    QVariant product()
    {
        const char *const products[] = { "strip", "box", "tea", "svc", "gone" };
        return text(any(products));
    }
    QVariant unit()
    {
        const char *const units[] = { nullptr, "pcs", "Strip", "tablet", " Tablets ", "box" };
        return text(any(units));
    }
    double quantity()
    {
        const double quantities[] = { 1, 2, 0.5, 3, 10 };
        return any(quantities);
    }
    double price()
    {
        const double prices[] = { 10, 12.5, 99.75, 60, 6.25 };
        return any(prices);
    }
    QVariant cost()
    {
        const double costs[] = { 0, 4.5, 40, 30 };
        return pick(5) == 0 ? QVariant() : QVariant(any(costs));
    }
    QVariant rate()
    {
        const double rates[] = { 0, 5, 12, 18, 0.04 };
        return pick(8) == 0 ? QVariant() : QVariant(any(rates));
    }
    QVariant tax()
    {
        const double taxes[] = { 0, 1.25, 9, 10.8, 0.005 };
        return pick(6) == 0 ? QVariant() : QVariant(any(taxes));
    }
    QVariant taxable()
    {
        const double values[] = { 100, 12.5, 0 };
        return pick(2) == 0 ? QVariant() : QVariant(any(values));
    }
    // Bill amounts: whole, with paise, half a paisa, nothing, negative, as text.
    QVariant amount()
    {
        const double values[] = { 0, 50, 100, 12.345, 0.005, -5 };
        switch (pick(8)) {
        case 0:
            return QVariant();
        case 1:
            return QStringLiteral("7.5");
        default:
            return any(values);
        }
    }
    QVariant split()
    {
        const double values[] = { 0, 4.5, 0.625 };
        return pick(2) == 0 ? QVariant() : QVariant(any(values));
    }

    void post()
    {
        const QString id = QStringLiteral("B%1").arg(_bills++);
        _db.execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, user_id, total_amount, "
                                   "subtotal, subtotal_basis_version, tax_amount, place_of_supply_state_code, "
                                   "paid_amount, remaining_amount, created_at) VALUES (?, ?, ?, ?, ?, 100, 90, 2, 10, "
                                   "?, ?, ?, 'x')"),
            { id, id, date(), status(), owner(), place(), amount(), amount() });
        for (int n = 1 + pick(3); n > 0; --n) {
            const double q = quantity();
            const double p = price();
            _db.execute(
                QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit, stock_quantity, "
                               "unit_price, purchase_price_snapshot, discount_amount, tax_rate, tax_amount, "
                               "taxable_amount, is_tax_inclusive, cgst_amount, sgst_amount, igst_amount, total) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { QStringLiteral("L%1").arg(_lines++), id, product(), q, unit(),
                    pick(2) == 0 ? QVariant() : QVariant(q), p, cost(), pick(3) == 0 ? 0.5 : 0.0, rate(), tax(),
                    taxable(), pick(3) == 0 ? 1 : 0, split(), split(), split(), q * p });
        }
    }

    sqlite::Database &_db;
    std::mt19937 _random;
    int _bills = 0;
    int _lines = 0;
};

struct Range
{
    const char *name;
    QDateTime from;
    QDateTime to;
};

// Every figure of the reports over a range of dates, as one text.
std::string rangedFigures(books::ReportsBook &book, const Range &range)
{
    RowMap all = RowMap::object();
    all["profitAndLoss"] = book.getProfitAndLossReport(range.from, range.to);
    all["items"] = book.getItemProfitabilityReport(range.from, range.to);
    RowMap slabs = RowMap::array();
    for (RowMap &slab : book.getGstRateWiseSummaryReport(range.from, range.to))
        slabs.push_back(std::move(slab));
    all["slabs"] = std::move(slabs);
    return all.dump();
}

// Reports over a range read its whole years and months from the kept per-period totals
// and its edges from the lines. After every step of a randomly written shop, the kept
// totals equal those recomputed from the lines, and every figure of profit and loss, item
// profitability and the GST slabs, over a whole month, months cut by days and by times, a
// year, ranges over the turn of a year and over whole and cut years, a range within one
// month, an empty range and a reversed one, equals the figure the lines alone give.
TEST_F(ReportsTest, RangedReportsFromTheKeptPeriodsMatchTheLinesAfterEveryWrite)
{
    const auto when = [](int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
    };
    const Range ranges[] = {
        { "March", when(2026, 3, 1), when(2026, 3, 31, 23, 59, 59) },
        { "15 February to 10 April", when(2026, 2, 15), when(2026, 4, 10, 23, 59, 59) },
        { "15 February 10:30 to 2 April noon", when(2026, 2, 15, 10, 30), when(2026, 4, 2, 12, 0) },
        { "the year 2026", when(2026, 1, 1), when(2026, 12, 31, 23, 59, 59) },
        { "December to May", when(2025, 12, 1), when(2026, 5, 31, 23, 59, 59) },
        { "15 November 2025 to 10 February 2027", when(2025, 11, 15), when(2027, 2, 10, 23, 59, 59) },
        { "the years 2025 to 2027", when(2025, 1, 1), when(2027, 12, 31, 23, 59, 59) },
        { "3 to 20 March", when(2026, 3, 3), when(2026, 3, 20, 23, 59, 59) },
        { "an empty year", when(2030, 1, 1), when(2030, 12, 31, 23, 59, 59) },
        { "reversed", when(2026, 4, 1), when(2026, 3, 1) },
    };
    int stepsWithFigures = 0;
    for (unsigned seed = 1; seed <= 2; ++seed) {
        SCOPED_TRACE(seed);
        test::BooksDatabase shop;
        shop.userId = QStringLiteral("u1");
        shop.context.stateCodeFromGstin = [](const QString &gstin) -> std::optional<QString> { return gstin.left(2); };
        books::ReportsBook book(shop.context);
        shop.sql().exec(QStringLiteral(R"(
INSERT INTO settings (key, value) VALUES ('businessGstin', '21AAAAA0000A1Z5');
INSERT INTO products (id, user_id, name, unit, secondary_unit, conversion_rate, purchase_price, created_at) VALUES
 ('strip', 'u1', 'Paracetamol', 'Strip', 'Tablet', 10, 40, 'x'), ('box', 'u1', 'Gauze', 'box', NULL, 1, 30, 'x'),
 ('tea', NULL, 'Tea', 'pcs', NULL, 1, 80, 'x'), ('svc', 'u1', 'Repair', 'pcs', NULL, 1, 0, 'x');
)"));
        RandomShop writer(shop.sql(), seed);
        for (int step = 0; step < 60; ++step) {
            writer.step();
            ASSERT_EQ(sale_totals_months::differences(shop.sql()), 0) << "after step " << step;
            ASSERT_TRUE(sale_totals_months::isKept(shop.sql()));
            std::vector<std::string> kept;
            for (const Range &range : ranges)
                kept.push_back(rangedFigures(book, range));
            // The same figures from the lines alone: without its upkeep the table is not read.
            sale_totals_months::dropTriggers(shop.sql());
            for (size_t at = 0; at < std::size(ranges); ++at)
                ASSERT_EQ(kept[at], rangedFigures(book, ranges[at])) << ranges[at].name << ", after step " << step;
            sale_totals_months::createTriggers(shop.sql());
            stepsWithFigures += kept[3].find("\"totalTax\"") != std::string::npos ? 1 : 0;
        }
        // The whole year is read from the kept rows: a kept figure gone wrong shows.
        const std::string year = rangedFigures(book, ranges[3]);
        shop.sql().exec(QStringLiteral("UPDATE sale_totals_years SET quantity = quantity + 1, revenue = revenue + 7; "
                                       "UPDATE sale_totals_slab_years SET tax_paise = tax_paise + 1"));
        EXPECT_EQ(sale_totals_months::differences(shop.sql()),
            2
                * shop.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM sale_totals_years) + (SELECT COUNT(*) FROM "
                                             "sale_totals_slab_years)"))
                      .toLongLong());
        EXPECT_NE(rangedFigures(book, ranges[3]), year);
    }
    EXPECT_GT(stepsWithFigures, 80); // most steps had sales in the year to report
}

// Every figure the reports page reads over all bills or up to now, as one text.
std::string pageFigures(books::ReportsBook &book)
{
    RowMap all = RowMap::object();
    all["sheet"] = book.getTarvelloSheetReport();
    all["finance"] = book.getFinancePageData();
    all["months"] = book.getComparativeReport();
    all["ageing"] = book.getAgingReport();
    return all.dump();
}

// The balance sheet and the finance page read every bill's paid, owed and tax amounts from
// the kept per-state totals, and the month comparison its months from the kept per-month
// totals. After every step of a randomly written shop (payments and edited amounts among
// the writes) the kept totals equal those recomputed from the bills, and every figure of
// the four reports, at a few moments (mid-month, on a bill's own time, a month's first
// moment, its last), equals what the bills and lines alone give.
TEST_F(ReportsTest, AllBillFiguresFromTheKeptTotalsMatchTheBillsAfterEveryWrite)
{
    const QDateTime moments[] = {
        QDateTime(QDate(2026, 3, 15), QTime(12, 0)),
        QDateTime(QDate(2026, 4, 2), QTime(12, 0)),
        QDateTime(QDate(2026, 3, 20), QTime(23, 59, 59, 500)),
        QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
        QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59, 999)),
    };
    int stepsWithDues = 0;
    for (unsigned seed = 3; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        test::BooksDatabase shop;
        shop.userId = QStringLiteral("u1");
        shop.context.stateCodeFromGstin = [](const QString &gstin) -> std::optional<QString> { return gstin.left(2); };
        books::ReportsBook book(shop.context);
        shop.sql().exec(QStringLiteral(R"(
INSERT INTO settings (key, value) VALUES ('businessGstin', '21AAAAA0000A1Z5');
INSERT INTO products (id, user_id, name, unit, secondary_unit, conversion_rate, purchase_price, created_at) VALUES
 ('strip', 'u1', 'Paracetamol', 'Strip', 'Tablet', 10, 40, 'x'), ('box', 'u1', 'Gauze', 'box', NULL, 1, 30, 'x'),
 ('tea', NULL, 'Tea', 'pcs', NULL, 1, 80, 'x'), ('svc', 'u1', 'Repair', 'pcs', NULL, 1, 0, 'x');
)"));
        RandomShop writer(shop.sql(), seed);
        for (int step = 0; step < 60; ++step) {
            writer.step();
            ASSERT_EQ(sale_totals_states::differences(shop.sql()), 0) << "after step " << step;
            ASSERT_TRUE(sale_totals_states::isKept(shop.sql()));
            std::vector<std::string> kept;
            for (const QDateTime &now : moments) {
                platform::setClock(std::make_shared<ManualClock>(now));
                kept.push_back(pageFigures(book));
            }
            // The same figures from the bills and lines alone: without their upkeep the kept
            // tables are not read.
            pauseSaleTotals(shop.sql());
            for (size_t at = 0; at < std::size(moments); ++at) {
                platform::setClock(std::make_shared<ManualClock>(moments[at]));
                ASSERT_EQ(kept[at], pageFigures(book))
                    << moments[at].toString(Qt::ISODateWithMs).toStdString() << ", after step " << step;
            }
            ensureSaleTotals(shop.sql());
            stepsWithDues += kept[0].find("\"grandTotalDue\":0") == std::string::npos ? 1 : 0;
        }
        // The sheet reads the kept rows: a kept figure gone wrong shows.
        const std::string figures = pageFigures(book);
        shop.sql().exec(QStringLiteral("UPDATE sale_totals_states SET tax_paise = tax_paise + 1"));
        EXPECT_EQ(sale_totals_states::differences(shop.sql()),
            2 * shop.scalar(QStringLiteral("SELECT COUNT(*) FROM sale_totals_states")).toLongLong());
        EXPECT_NE(pageFigures(book), figures);
    }
    EXPECT_GT(stepsWithDues, 60); // most steps had bills still owed
}

} // namespace
