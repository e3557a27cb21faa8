// The bill's figures: line amounts, discounts, GST, rounding and the payment figures.
#include "core/presentation/settings/settings_state.h"
#include "core/utils/indian_gst_utils.h"
#include "features/billing/domain/bill_totals.h"

#include "billing_fixtures.h"
#include "support/test_support.h"

using namespace tarvello;
using tarvello::test::line;

namespace {

// A bill with the seller and buyer in Maharashtra unless told otherwise.
BillInputs bill(QList<InvoiceItem> items)
{
    // Equal state codes make the bill intra-state, so its tax splits into CGST and SGST.
    // Everything not set here keeps the default of BillInputs, and tests change single fields
    // afterwards.
    BillInputs in;
    in.items = std::move(items);
    in.sellerStateCode = QStringLiteral("27");
    in.placeOfSupplyStateCode = QStringLiteral("27");
    return in;
}

} // namespace

TEST(BillTotalsTest, ExclusiveLineAddsItsTax)
{
    // The tax on 100 at 18 % is 18, halved into 9 CGST and 9 SGST because both state codes are 27.
    const BillTotals t(bill({ line(100, 1, 18) }));
    EXPECT_DOUBLE_EQ(BillTotals::lineTotal(t.inputs().items[0], true), 118.0);
    EXPECT_DOUBLE_EQ(t.grossTaxable(), 100.0);
    EXPECT_DOUBLE_EQ(t.taxTotal(), 18.0);
    EXPECT_DOUBLE_EQ(t.gstBreakdown().cgstAmount, 9.0);
    EXPECT_DOUBLE_EQ(t.gstBreakdown().sgstAmount, 9.0);
    EXPECT_DOUBLE_EQ(t.grandTotal(), 118.0);
}

TEST(BillTotalsTest, InclusiveLineCarriesItsTaxAndCountsFullWithGstOff)
{
    // The price of 118 already holds the tax: 118 / 1.18 = 100 taxable and 18 tax, so the grand
    // total stays 118.
    BillInputs in = bill({ line(118, 1, 18, true) });
    const BillTotals on(in);
    // Taking the tax out divides by 1.18, which binary doubles cannot do exactly, hence the small
    // tolerance.
    EXPECT_NEAR(on.subtotal(), 100.0, 1e-9);
    EXPECT_NEAR(on.taxTotal(), 18.0, 1e-9);
    EXPECT_DOUBLE_EQ(on.grandTotal(), 118.0);
    // With GST off nothing is taken out of the inclusive price, so the subtotal is the full 118
    // and not 100.
    in.applyGst = false;
    const BillTotals off(in);
    EXPECT_DOUBLE_EQ(off.subtotal(), 118.0);
    EXPECT_DOUBLE_EQ(off.taxTotal(), 0.0);
    EXPECT_DOUBLE_EQ(off.grandTotal(), 118.0);
}

TEST(BillTotalsTest, InterStateBillIsAllIgst)
{
    BillInputs in = bill({ line(100, 1, 18) });
    // A place of supply (29) that differs from the seller's state (27) makes the sale inter-state,
    // and the whole 18 goes to IGST instead of being halved.
    in.placeOfSupplyStateCode = QStringLiteral("29");
    const BillTotals t(in);
    EXPECT_DOUBLE_EQ(t.gstBreakdown().igstAmount, 18.0);
    EXPECT_DOUBLE_EQ(t.gstBreakdown().cgstAmount, 0.0);
}

// One typed discount and the figures it must give. The discount is measured on the gross with tax,
// while its taxable share is what comes off the value before tax: 118 / 1.18 = 100.
struct DiscountCase
{
    const char *name;
    bool percent;
    const char *text;
    double discountAmount;
    double taxableDiscount;
    double grandTotal;
};

class BillDiscountTest : public ::testing::TestWithParam<DiscountCase>
{
};

// One line of 1000 at 18 % exclusive: gross 1180, taxable 1000.
TEST_P(BillDiscountTest, LimitsAndTaxableShare)
{
    const DiscountCase &c = GetParam();
    BillInputs in = bill({ line(1000, 1, 18) });
    in.isDiscountPercent = c.percent;
    // The discount goes in as text, just as typed, so the cases also cover surrounding blanks,
    // words and an empty field.
    in.discountText = QString::fromUtf8(c.text);
    const BillTotals t(in);
    EXPECT_NEAR(t.discountAmount(), c.discountAmount, 1e-9);
    EXPECT_NEAR(t.taxableDiscountAmount(), c.taxableDiscount, 1e-9);
    // With 100 off, the taxable value is 900 and its tax 162, which gives 1062.
    EXPECT_DOUBLE_EQ(t.grandTotal(), c.grandTotal);
}

// Ten percent of the gross 1180 is 118, so the first two cases must agree. Anything above the
// gross is cut to 1180 and leaves a bill of 0, while negative, unreadable and blank entries count
// as no discount. GoogleTest needs the generated case names to be unique.
INSTANTIATE_TEST_SUITE_P(Cases, BillDiscountTest,
    ::testing::Values(DiscountCase { "ten_percent", true, "10", 118, 100, 1062 },
        DiscountCase { "amount_118", false, " 118 ", 118, 100, 1062 },
        DiscountCase { "percent_above_100", true, "150", 1180, 1000, 0 },
        DiscountCase { "amount_above_gross", false, "5000", 1180, 1000, 0 },
        DiscountCase { "negative_percent", true, "-5", 0, 0, 1180 },
        DiscountCase { "negative_amount", false, "-50", 0, 0, 1180 },
        DiscountCase { "not_a_number", true, "abc", 0, 0, 1180 }, DiscountCase { "blank", false, "", 0, 0, 1180 }),
    tarvello::test::CaseNamed());

TEST(BillTotalsTest, AmountDiscountWithoutTaxIsTakenAsIs)
{
    // Both lines are at 0 % tax, so gross and taxable value are the same 800 and the discount of
    // 80 comes off undivided: 800 - 80 = 720.
    BillInputs in = bill({ line(500), line(300, 1, 0, false, QStringLiteral("p2")) });
    in.isDiscountPercent = false;
    in.discountText = QStringLiteral("80");
    const BillTotals t(in);
    EXPECT_DOUBLE_EQ(t.taxableDiscountAmount(), 80.0);
    EXPECT_DOUBLE_EQ(t.grandTotal(), 720.0);
    // Spread over the lines in proportion, in whole paise.
    EXPECT_DOUBLE_EQ(t.gstBreakdown().lines[0].invoiceDiscountAllocation, 50.0);
    // The shares are 80 × 500 / 800 = 50 and 80 × 300 / 800 = 30, and together they give back the
    // 80.
    EXPECT_DOUBLE_EQ(t.gstBreakdown().lines[1].invoiceDiscountAllocation, 30.0);
}

TEST(BillTotalsTest, EmptyCartAmountDiscountHasNoUpperLimitButNothingToTake)
{
    BillInputs in = bill({});
    in.isDiscountPercent = false;
    in.discountText = QStringLiteral("50");
    in.additionalChargesText = QStringLiteral("10.4");
    const BillTotals t(in);
    // With no lines there is no gross to cap against, so the typed 50 is reported as it stands.
    // Its taxable share is still 0, which leaves only the charge of 10.4, rounded to 10.
    EXPECT_DOUBLE_EQ(t.discountAmount(), 50.0);
    EXPECT_DOUBLE_EQ(t.taxableDiscountAmount(), 0.0);
    EXPECT_DOUBLE_EQ(t.grandTotal(), 10.0);
    // A negative charge would bring the total to -30; the grand total stops at 0.
    in.additionalChargesText = QStringLiteral("-30");
    EXPECT_DOUBLE_EQ(BillTotals(in).grandTotal(), 0.0);
}

TEST(BillTotalsTest, ReverseChargeAddsNoTaxButKeepsItsFigure)
{
    BillInputs in = bill({ line(100, 1, 18) });
    // Under reverse charge the 18 moves from the tax total to its own figure and is not billed:
    // 100 plus the charge of 5 gives 105.
    in.isReverseCharge = true;
    in.additionalChargesText = QStringLiteral("5");
    const BillTotals t(in);
    EXPECT_DOUBLE_EQ(t.taxTotal(), 0.0);
    EXPECT_DOUBLE_EQ(t.reverseChargeTaxTotal(), 18.0);
    EXPECT_DOUBLE_EQ(t.grandTotal(), 105.0);
}

TEST(BillTotalsTest, RoundsToWholeRupeesHalfAwayFromZero)
{
    // The round-off is the rounded total minus the exact one, so it is positive when rounding up
    // (1062 - 1061.50 = 0.50) and negative when rounding down (1061 - 1061.49 = -0.49).
    BillInputs in = bill({ line(1061.50) });
    BillTotals up(in);
    EXPECT_DOUBLE_EQ(up.grandTotal(), 1062.0);
    EXPECT_NEAR(up.roundOff(), 0.50, 1e-9);
    in.items = { line(1061.49) };
    BillTotals down(in);
    EXPECT_DOUBLE_EQ(down.grandTotal(), 1061.0);
    EXPECT_NEAR(down.roundOff(), -0.49, 1e-9);
}

// A bill of 1062 (1000 at 18 % less 10 %).
BillInputs bill1062(const QString &status, bool edited, const QString &received)
{
    BillInputs in = bill({ line(1000, 1, 18) });
    // The percent flag is not set here, so the 1062 depends on the default of BillInputs being
    // percent. A flat 10 off would give a different total.
    in.discountText = QStringLiteral("10");
    in.paymentStatus = status;
    // This flag separates a received amount that was typed, or cleared by hand, from a field
    // nobody has touched.
    in.amountReceivedEdited = edited;
    in.amountReceivedText = received;
    return in;
}

TEST(BillTotalsTest, PaymentFigures)
{
    // An untouched field on a partial payment counts as the full 1062 received, so nothing is due.
    const BillTotals partialUntyped(bill1062(payment_status::partial, false, QString()));
    EXPECT_DOUBLE_EQ(partialUntyped.amountReceived(), 1062.0);
    EXPECT_DOUBLE_EQ(partialUntyped.remainingDue(), 0.0);

    const BillTotals partial500(bill1062(payment_status::partial, true, QStringLiteral("500")));
    EXPECT_DOUBLE_EQ(partial500.remainingDue(), 562.0);
    EXPECT_EQ(partial500.invoiceStatus(), InvoiceStatus::partially_paid);

    // A field cleared by hand counts as 0 received, unlike the untouched one above, and with
    // nothing received the status is pending instead of partially paid.
    const BillTotals partialCleared(bill1062(payment_status::partial, true, QString()));
    EXPECT_DOUBLE_EQ(partialCleared.amountReceived(), 0.0);
    EXPECT_EQ(partialCleared.invoiceStatus(), InvoiceStatus::pending);

    // The unpaid status wins over the typed 900: nothing counts as received and the full 1062
    // stays due.
    const BillTotals unpaid(bill1062(payment_status::unpaid, true, QStringLiteral("900")));
    EXPECT_DOUBLE_EQ(unpaid.amountReceived(), 0.0);
    EXPECT_DOUBLE_EQ(unpaid.remainingDue(), 1062.0);
}

TEST(BillTotalsTest, PaidAmountLeavesOutTheChangeHandedBack)
{
    // The received figure keeps the 2000 handed over. The change is 2000 - 1062 = 938, and the
    // paid amount stops at the bill's total.
    const BillTotals t(bill1062(payment_status::paid, true, QStringLiteral("2000")));
    EXPECT_DOUBLE_EQ(t.amountReceived(), 2000.0);
    EXPECT_DOUBLE_EQ(t.changeToReturn(), 938.0);
    EXPECT_DOUBLE_EQ(t.paidAmount(), 1062.0);
    EXPECT_EQ(t.invoiceStatus(), InvoiceStatus::paid);
}

TEST(BillTotalsTest, SettledWithinOnePaisa)
{
    // The line of 100.005 rounds to a bill of 100, so 99.995 leaves half a paisa due, which counts
    // as settled. With 99.98 two paise are due, enough to make it partially paid, and with 0
    // received it is pending.
    BillInputs in = bill({ line(100.005) });
    in.paymentStatus = payment_status::partial;
    in.amountReceivedEdited = true;
    in.amountReceivedText = QStringLiteral("99.995");
    EXPECT_EQ(BillTotals(in).invoiceStatus(), InvoiceStatus::paid); // 0.005 due
    in.amountReceivedText = QStringLiteral("99.98");
    EXPECT_EQ(BillTotals(in).invoiceStatus(), InvoiceStatus::partially_paid);
    in.amountReceivedText = QStringLiteral("0");
    EXPECT_EQ(BillTotals(in).invoiceStatus(), InvoiceStatus::pending);
}

TEST(BillTotalsTest, ReceivedFieldFollowsTheTotalOnlyWhilePaidAndUntyped)
{
    // The stale 5 is to be replaced by the total. An empty result, as in the next two checks,
    // means the field is left as it is.
    EXPECT_EQ(BillTotals(bill1062(payment_status::paid, false, QStringLiteral("5"))).receivedFieldRefresh(),
        std::optional<QString>(QStringLiteral("1062")));
    EXPECT_FALSE(BillTotals(bill1062(payment_status::paid, true, QStringLiteral("5"))).receivedFieldRefresh());
    EXPECT_FALSE(BillTotals(bill1062(payment_status::partial, false, QString())).receivedFieldRefresh());
}

TEST(BillTotalsTest, ExactAmountText)
{
    EXPECT_EQ(formatExactAmount(1250), QStringLiteral("1250"));
    EXPECT_EQ(formatExactAmount(1250.5), QStringLiteral("1250.50"));
    // Whether to show decimals is decided on the unrounded value: 99.999 is not whole, so it keeps
    // them and reads 100.00, not 100.
    EXPECT_EQ(formatExactAmount(99.999), QStringLiteral("100.00"));
    EXPECT_EQ(formatExactAmount(-0.49), QStringLiteral("-0.49"));
}

TEST(BillTotalsTest, SellerStateFromGstinThenPincodeThenOdisha)
{
    // Fresh settings hold neither a GSTIN nor a PIN code, so the fallback 21 shows first. Each
    // later step adds a stronger source that must take over.
    SettingsState settings;
    EXPECT_EQ(settings.sellerStateCode(), QStringLiteral("21"));
    settings.businessPincode = QStringLiteral("400001");
    EXPECT_EQ(settings.sellerStateCode(), QStringLiteral("27"));
    // The first two digits of the GSTIN, 29, outrank the state found from the PIN code.
    settings.businessGstin = QStringLiteral("29ABCDE1234F1Z5");
    EXPECT_EQ(settings.sellerStateCode(), QStringLiteral("29"));
    settings.businessGstin = QStringLiteral("99ABCDE1234F1Z5"); // no state: the PIN code decides
    EXPECT_EQ(settings.sellerStateCode(), QStringLiteral("27"));
    EXPECT_EQ(IndianGstUtils::homeStateCode(QString(), QStringLiteral("not a pin")), QStringLiteral("21"));
}

TEST(BillTotalsTest, ThreeHundredLinesAddUpInPaise)
{
    // The prices run from 10.01 to 309.01, with inclusive and exclusive lines in turn and a
    // distinct product for each, so that rounding differences would have many chances to pile up.
    QList<InvoiceItem> items;
    for (int i = 0; i < 300; ++i)
        items.append(line(10.01 + i, 1, 12, i % 2 == 0, QStringLiteral("p%1").arg(i)));
    BillInputs in = bill(items);
    in.discountText = QStringLiteral("7");
    const BillTotals t(in);
    double lineSum = 0;
    // The sum leaves out IGST, which works only because the bill helper makes an intra-state bill.
    for (const GstLineTaxBreakdown &l : t.gstBreakdown().lines)
        lineSum += l.cgstAmount + l.sgstAmount;
    // The tax of the separate lines, after the discount is spread over them, must match the bill's
    // tax. The tolerance only absorbs the error of adding hundreds of doubles.
    EXPECT_NEAR(lineSum, t.taxTotal(), 1e-6);
    EXPECT_EQ(t.gstBreakdown().lines.size(), 300);
}
