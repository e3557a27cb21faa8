// The GST calculator: worked bills, rounding, discount spread and unusual input.
#include "core/services/gst_tax_calculator.h"

#include "support/test_support.h"

#include <cmath>
#include <limits>
#include <random>

using namespace tarvello;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Turns rupees into whole paise so that amounts compare exactly, without binary fractions getting
// in the way. Halves go away from zero: 0.125 gives 13 and -0.125 gives -13. Rounding follows the
// multiplication, so 1.005, which becomes slightly less than 100.5, gives 100.
qint64 paise(double rupees)
{
    return std::llround(rupees * 100.0);
}

// Expected figures of one line, in paise: allocation, taxable, CGST, SGST, UTGST, IGST, reverse charge.
struct LinePaise
{
    // An intra-state line splits its tax into two halves, with an odd paisa going to CGST: 25
    // paise at 18% is 4.5, rounded to 5, split as 3 and 2. Under reverse charge the whole tax
    // moves to `reverse` and the other four tax figures are zero.
    qint64 allocation, taxable, cgst, sgst, utgst, igst, reverse;
};

// One row of the table: the arguments for the calculator, then the figures expected back. Tax
// totals are not stored, since the test adds them up from the expected lines.
struct BillCase
{
    const char *name;
    QList<GstTaxLineInput> lines;
    // Compared with the supplier's code to choose the split: equal codes give CGST with SGST, or
    // with UTGST in a union territory, and different codes give IGST. A blank or unknown code on
    // either side leaves the line untaxed.
    QString placeOfSupply;
    bool reverseCharge;
    QString supplier;
    bool applyTax;
    // In rupees, unlike the expected figures, which are in paise. It is spread in proportion to
    // the line amounts: 1 rupee over lines of 1 and 2 rupees gives 33.33 and 66.67 paise, floors
    // of 33 and 66, and the leftover paisa goes to the larger remainder, making 67.
    double discount;
    // One entry for each input line, in the same order.
    QList<LinePaise> expected;
    qint64 taxableTotal;
};

const QString mh = QStringLiteral("27"); // Maharashtra
const QString chd = QStringLiteral("04"); // Chandigarh, a union territory

// GoogleTest finds this by its name and namespace, and then prints a failing case by name instead
// of dumping its contents.
void PrintTo(const BillCase &c, std::ostream *os)
{
    *os << c.name;
}

class WorkedBills : public ::testing::TestWithParam<BillCase>
{
};

// Checks each line first and then the bill totals, all in whole paise.
TEST_P(WorkedBills, SplitAsExpected)
{
    const BillCase &c = GetParam();
    const auto result = GstInvoiceTaxBreakdown::calculate(
        c.lines, c.placeOfSupply, c.reverseCharge, c.supplier, c.applyTax, c.discount);
    // Ends the case on a mismatch, because the loop below indexes both lists by the same counter.
    ASSERT_EQ(result.lines.size(), c.expected.size());
    qint64 cgst = 0, sgst = 0, utgst = 0, igst = 0, reverse = 0;
    for (qsizetype i = 0; i < c.expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i);
        const GstLineTaxBreakdown &got = result.lines[i];
        const LinePaise &want = c.expected[i];
        EXPECT_EQ(paise(got.invoiceDiscountAllocation), want.allocation);
        EXPECT_EQ(paise(got.taxableAmount), want.taxable);
        EXPECT_EQ(paise(got.cgstAmount), want.cgst);
        EXPECT_EQ(paise(got.sgstAmount), want.sgst);
        EXPECT_EQ(paise(got.utgstAmount), want.utgst);
        EXPECT_EQ(paise(got.igstAmount), want.igst);
        EXPECT_EQ(paise(got.reverseChargeTaxAmount), want.reverse);
        // The sums are built from the expected figures, not from the results, so a wrong line
        // cannot also shift the total it is measured against.
        cgst += want.cgst;
        sgst += want.sgst;
        utgst += want.utgst;
        igst += want.igst;
        reverse += want.reverse;
    }
    // Taxable value is after discount and before tax: lines of 100 and 50 rupees with a discount
    // of 15 come to 13500 paise.
    EXPECT_EQ(paise(result.taxableAmount), c.taxableTotal);
    EXPECT_EQ(paise(result.cgstAmount), cgst);
    EXPECT_EQ(paise(result.sgstAmount), sgst);
    EXPECT_EQ(paise(result.utgstAmount), utgst);
    EXPECT_EQ(paise(result.igstAmount), igst);
    EXPECT_EQ(paise(result.reverseChargeTaxAmount), reverse);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(GstInvoiceTaxBreakdown, WorkedBills, ::testing::Values(
    BillCase{"EmptyBill", {}, mh, false, mh, true, 10.0, {}, 0},
    BillCase{"ThreeEqualLinesShareTenRupees", {{10, 0}, {10, 0}, {10, 0}}, mh, false, mh, true, 10.0,
             {{334, 666, 0, 0, 0, 0, 0}, {333, 667, 0, 0, 0, 0, 0}, {333, 667, 0, 0, 0, 0, 0}}, 2000},
    BillCase{"LargestRemainderTakesLeftoverPaisa", {{1, 0}, {2, 0}}, mh, false, mh, true, 1.0,
             {{33, 67, 0, 0, 0, 0, 0}, {67, 133, 0, 0, 0, 0, 0}}, 200},
    BillCase{"DiscountAboveBillIsCutToIt", {{10, 18}, {20, 18}}, mh, false, mh, true, 50.0,
             {{1000, 0, 0, 0, 0, 0, 0}, {2000, 0, 0, 0, 0, 0, 0}}, 0},
    BillCase{"NegativeDiscountAppliesNone", {{100, 18}}, mh, false, mh, true, -5.0,
             {{0, 10000, 900, 900, 0, 0, 0}}, 10000},
    BillCase{"NonFiniteDiscountAppliesNone", {{100, 18}}, mh, false, mh, true, nan,
             {{0, 10000, 900, 900, 0, 0, 0}}, 10000},
    BillCase{"IntraStateCgstSgst", {{100, 18}}, mh, false, mh, true, 0.0,
             {{0, 10000, 900, 900, 0, 0, 0}}, 10000},
    BillCase{"UnionTerritoryCgstUtgst", {{100, 18}}, chd, false, chd, true, 0.0,
             {{0, 10000, 900, 0, 900, 0, 0}}, 10000},
    BillCase{"InterStateIgst", {{100, 18}}, chd, false, mh, true, 0.0,
             {{0, 10000, 0, 0, 0, 1800, 0}}, 10000},
    BillCase{"FortyPercentSlab", {{100, 40}}, mh, false, mh, true, 0.0,
             {{0, 10000, 2000, 2000, 0, 0, 0}}, 10000},
    BillCase{"OddPaisaLandsOnCgst", {{0.25, 18}}, mh, false, mh, true, 0.0,
             {{0, 25, 3, 2, 0, 0, 0}}, 25},
    BillCase{"NegativeLineRoundsAwayFromZero", {{-0.25, 18}}, mh, false, mh, true, 0.0,
             {{0, -25, -3, -2, 0, 0, 0}}, -25},
    BillCase{"DiscountedLinesTaxedOnNet", {{100, 18}, {50, 5}}, mh, false, mh, true, 15.0,
             {{1000, 9000, 810, 810, 0, 0, 0}, {500, 4500, 113, 112, 0, 0, 0}}, 13500},
    BillCase{"ReverseChargeIntraState", {{100, 18}}, mh, true, mh, true, 0.0,
             {{0, 10000, 0, 0, 0, 0, 1800}}, 10000},
    BillCase{"ReverseChargeInterState", {{100, 18}}, chd, true, mh, true, 0.0,
             {{0, 10000, 0, 0, 0, 0, 1800}}, 10000},
    BillCase{"NoSuchStateCode25", {{10, 18}, {20, 18}}, mh, false, QStringLiteral("25"), true, 3.0,
             {{100, 900, 0, 0, 0, 0, 0}, {200, 1800, 0, 0, 0, 0, 0}}, 2700},
    BillCase{"NullSupplier", {{100, 18}}, mh, false, QString(), true, 0.0, {{0, 10000, 0, 0, 0, 0, 0}}, 10000},
    BillCase{"BlankPlaceOfSupply", {{100, 18}}, QStringLiteral("  "), false, mh, true, 0.0,
             {{0, 10000, 0, 0, 0, 0, 0}}, 10000},
    BillCase{"CodesAreTrimmed", {{100, 18}}, QStringLiteral(" 27\t"), false, mh, true, 0.0,
             {{0, 10000, 900, 900, 0, 0, 0}}, 10000},
    BillCase{"ApplyTaxOff", {{100, 18}}, mh, false, mh, false, 0.0, {{0, 10000, 0, 0, 0, 0, 0}}, 10000},
    BillCase{"BadRatesTaxNothing", {{100, -5}, {100, inf}, {100, nan}}, mh, false, mh, true, 0.0,
             {{0, 10000, 0, 0, 0, 0, 0}, {0, 10000, 0, 0, 0, 0, 0}, {0, 10000, 0, 0, 0, 0, 0}}, 30000},
    BillCase{"PaiseRoundAfterMultiplying", {{1.005, 0}, {0.125, 0}, {-0.125, 0}}, mh, false, mh, true, 0.0,
             {{0, 100, 0, 0, 0, 0, 0}, {0, 13, 0, 0, 0, 0, 0}, {0, -13, 0, 0, 0, 0, 0}}, 100},
    BillCase{"NonFiniteAmountsCountAsZero", {{inf, 18}, {nan, 18}, {10, 18}}, mh, false, mh, true, 0.0,
             {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 1000, 90, 90, 0, 0, 0}}, 1000},
    BillCase{"ZeroLinesGetNoShare", {{0, 18}, {10, 0}}, mh, false, mh, true, 1.0,
             {{0, 0, 0, 0, 0, 0, 0}, {100, 900, 0, 0, 0, 0, 0}}, 900},
    BillCase{"LinesSummingBelowZeroTakeNoDiscount", {{10, 0}, {-20, 0}}, mh, false, mh, true, 5.0,
             {{0, 1000, 0, 0, 0, 0, 0}, {0, -2000, 0, 0, 0, 0, 0}}, -1000},
    BillCase{"LinesSummingToZeroTakeNoDiscount", {{10, 0}, {-10, 0}}, mh, false, mh, true, 5.0,
             {{0, 1000, 0, 0, 0, 0, 0}, {0, -1000, 0, 0, 0, 0, 0}}, 0},
    // 7 paise and four lines of -1: shares 4.67 and -0.67 each, floors 4 and -1, two
    // paise left over but only one positive line to take one.
    BillCase{"NegativeLinesStillSumToDiscount", {{0.07, 0}, {-0.01, 0}, {-0.01, 0}, {-0.01, 0}, {-0.01, 0}},
             mh, false, mh, true, 0.02,
             {{5, 2, 0, 0, 0, 0, 0}, {0, -1, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0},
              {-1, 0, 0, 0, 0, 0, 0}}, 1}),
    [](const ::testing::TestParamInfo<BillCase> &row) { return std::string(row.param.name); });
// clang-format on

// Allocation shares add up to the discount in paise on any bill, whatever its lines.
TEST(GstInvoiceTaxBreakdown, DiscountSharesAlwaysSumToTheDiscount)
{
    // The fixed seed makes the bills repeat from run to run with the same standard library, so a
    // reported bill number can be found again.
    std::mt19937 random(20250922);
    std::uniform_int_distribution<int> lineCount(1, 40);
    // In paise, so from -500 to 5,000 rupees.
    std::uniform_int_distribution<qint64> amount(-50'000, 500'000);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int bill = 0; bill < 2000; ++bill) {
        QList<GstTaxLineInput> lines;
        qint64 total = 0;
        const int count = lineCount(random);
        for (int i = 0; i < count; ++i) {
            const int k = kind(random);
            // Roughly one line in ten is zero and two in ten are small, mostly negative amounts
            // under 50 rupees in size; the rest are zero or more. The mix produces bills whose
            // total is zero or negative as well as ordinary ones.
            const qint64 p = k == 0 ? 0 : (k <= 2 ? -amount(random) % 5000 : std::abs(amount(random)));
            lines.append({ static_cast<double>(p) / 100.0, 18.0 });
            total += p;
        }
        // The range runs from a negative discount to 10 rupees above the bill, so both ends of the
        // limiting are exercised. Raising a negative total to zero keeps the upper bound above the
        // lower one, which the distribution requires.
        std::uniform_int_distribution<qint64> discountPaise(-100, std::max<qint64>(total, 0) + 1000);
        const qint64 asked = discountPaise(random);
        const auto result = GstInvoiceTaxBreakdown::calculate(lines, mh, false, mh, true, asked / 100.0);

        // A bill of zero or less takes no discount; otherwise the request is cut to lie between
        // zero and the bill. On a bill of 3000 paise, a request of 5000 gives 3000 and one of -100
        // gives 0.
        const qint64 expected = total <= 0 ? 0 : std::clamp<qint64>(asked, 0, total);
        qint64 allocated = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto &line = result.lines[i];
            allocated += paise(line.invoiceDiscountAllocation);
            // Each line must balance on its own, so that a paisa gained in one line cannot hide a
            // paisa lost in another.
            EXPECT_EQ(paise(line.taxableAmount), paise(lines[i].taxableAmount) - paise(line.invoiceDiscountAllocation));
            // A positive line never goes below zero and a negative one never above it.
            if (lines[i].taxableAmount > 0) {
                EXPECT_GE(line.taxableAmount, 0.0);
            } else if (lines[i].taxableAmount < 0) {
                EXPECT_LE(line.taxableAmount, 0.0);
            }
            // The tax is rounded once for the full rate and then split. Rounding each half by
            // itself would lose money: 9% of 25 paise is 2.25, so two halves would give 4 where
            // 18% gives 5.
            EXPECT_EQ(paise(line.cgstAmount) + paise(line.sgstAmount),
                std::llround(static_cast<double>(paise(line.taxableAmount)) * 18.0 / 100.0));
        }
        // Leaves the test at the first bill that does not add up, rather than repeating the
        // failure for the bills after it.
        ASSERT_EQ(allocated, expected) << "bill " << bill;
        EXPECT_EQ(paise(result.taxableAmount), total - expected);
    }
}

TEST(GstInvoiceTaxBreakdown, HugeAmountsAreLimitedWithoutOverflow)
{
    // Amounts of this size do not fit a 64-bit count of paise, and converting such a double to an
    // integer is undefined, so limiting has to come before conversion. The second line also
    // carries a huge rate, which must still give a finite tax.
    const QList<GstTaxLineInput> lines = { { 1e300, 18 }, { 1e300, 1e300 }, { -1e300, 18 }, { 5, 18 } };
    const auto result = GstInvoiceTaxBreakdown::calculate(lines, mh, false, mh, true, 1e300);
    ASSERT_EQ(result.lines.size(), 4);
    for (const auto &line : result.lines) {
        EXPECT_TRUE(std::isfinite(line.taxableAmount));
        EXPECT_TRUE(std::isfinite(line.cgstAmount));
    }
    // The lines are limited to ±₹10^13; the discount is limited to their sum.
    EXPECT_DOUBLE_EQ(result.lines[0].taxableAmount + result.lines[0].invoiceDiscountAllocation, 1e13);
    // After limiting, the lines sum to 10^13 + 10^13 - 10^13 + 5 rupees, and the discount is cut
    // to that sum, so the bill must not drop below zero.
    EXPECT_GE(result.taxableAmount, 0.0);
}

TEST(GstInvoiceTaxBreakdown, ManyLargeLinesDoNotOverflowTheTotal)
{
    // Each line is 10^15 paise and fits in 64 bits, but 20,000 of them make 2 × 10^19, above the
    // signed 64-bit maximum of about 9.2 × 10^18. The total therefore needs a wider type than the
    // single lines do.
    const QList<GstTaxLineInput> lines(20'000, GstTaxLineInput { 1e13, 18 });
    const auto result = GstInvoiceTaxBreakdown::calculate(lines, mh, false, mh, true, 1e13);
    EXPECT_DOUBLE_EQ(result.taxableAmount, 2e17 - 1e13);
    double allocated = 0;
    for (const auto &line : result.lines)
        allocated += line.invoiceDiscountAllocation;
    // An even spread is 5 × 10^8 rupees for each line, so the shares must add up to the full
    // discount even where the bill total exceeds 64 bits.
    EXPECT_DOUBLE_EQ(allocated, 1e13);
}

} // namespace
