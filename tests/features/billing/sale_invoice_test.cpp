// The sale built from the counter: paid amount without the change, a real payment mode,
// the matched party and its place of supply, the batch tag written once.
#include "features/billing/domain/billing_cart.h"
#include "features/billing/domain/sale_invoice.h"

#include "billing_fixtures.h"
#include "support/test_support.h"

using namespace tarvello;
using tarvello::test::product;

namespace {

// Builds a sale invoice from a cart holding one unit at 1000 with 18% tax and a 10% discount, and
// checks the amounts, the party and the tax split on the result. Each test first resolves the
// draft's place of supply, then derives the bill inputs from it through inputs(), and last calls
// build(), which joins the draft with the totals of those inputs. That order matters because
// inputs() copies the state code as it stands at the call; a place resolved later would not reach
// the totals. The draft, the cart and the inputs are shared members, so a test may adjust them
// between the steps.
class SaleInvoiceTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        Product p = product(QStringLiteral("p1"), QStringLiteral("Paracip 500"), 1000, 10);
        p.taxRate = 18;
        cart.addOrUpdateItem(p, 1);
        // The batch is set before the draft takes its lines below, so that the lines carry it into
        // the invoice.
        cart.setBatch(p.id, QStringLiteral("B1"), QStringLiteral("31/12/2026"), 120, 700);
        draft.id = QStringLiteral("sale-1");
        draft.invoiceNumber = QStringLiteral("INV-123456");
        draft.now = QDateTime(QDate(2026, 6, 15), QTime(12, 0));
        draft.date = draft.createdAt = draft.dueDate = draft.now;
        draft.lines = cart.lines();
        city.id = QStringLiteral("c1");
        city.name = QStringLiteral("City Medicals");
        // A GSTIN starts with the state code of its holder, here 29, which differs from the
        // seller's 27 in inputs().
        city.gstin = QStringLiteral("29AABCU9603R1ZM");
    }
    BillInputs inputs(const PlaceOfSupply &pos) const
    {
        BillInputs in;
        in.items = cart.items();
        // The plain number is read as a percentage: the first test expects the discount type
        // "percentage" and the value 10.
        in.discountText = QStringLiteral("10");
        in.sellerStateCode = QStringLiteral("27");
        in.placeOfSupplyStateCode = pos.stateCode;
        return in;
    }
    Invoice build()
    {
        // The counter is local, so the ids start again at "line-1" with each build. The lambda
        // holds it by reference and must not be called after build() has returned.
        int n = 0;
        return buildSaleInvoice(draft, BillTotals(billInputs), [&n] { return QStringLiteral("line-%1").arg(++n); });
    }

    BillingCart cart;
    SaleDraft draft;
    Contact city;
    BillInputs billInputs;
};

} // namespace

// 1000 less 10% is 900, and 18% tax of 162 brings the total to 1062. Of the 2000 received, 938
// goes back as change, so the paid amount stops at the total and nothing remains.
TEST_F(SaleInvoiceTest, ChangeHandedBackIsNotPaidAndTheModeIsReal)
{
    // Without a contact the place of supply falls back to the seller's own state, which makes the
    // sale a local one.
    draft.placeOfSupply.autoResolve(nullptr, QStringLiteral("27"));
    billInputs = inputs(draft.placeOfSupply);
    billInputs.amountReceivedEdited = true;
    billInputs.amountReceivedText = QStringLiteral("2000");
    const Invoice sale = build();
    EXPECT_DOUBLE_EQ(sale.totalAmount, 1062.0);
    EXPECT_DOUBLE_EQ(sale.paidAmount, 1062.0);
    EXPECT_DOUBLE_EQ(sale.remainingAmount, 0.0);
    EXPECT_EQ(sale.status, InvoiceStatus::paid);
    EXPECT_EQ(sale.paymentMethod, std::optional<QString>(QStringLiteral("Cash")));
    EXPECT_EQ(sale.customerName, std::optional<QString>(QStringLiteral("Cash Sale")));
    EXPECT_FALSE(sale.contactId);
    // The note states the discount with its tax: 10% of 1180 is 118, while the line's own
    // allocation is 100 before tax.
    EXPECT_EQ(sale.notes, std::optional<QString>(QStringLiteral("Discount: ₹118.00.")));
    EXPECT_EQ(sale.discountType, std::optional<QString>(QStringLiteral("percentage")));
    EXPECT_DOUBLE_EQ(sale.discountPercent.value_or(-1), 10.0);
    EXPECT_EQ(sale.supplierStateCode, std::optional<QString>(QStringLiteral("27")));
    EXPECT_EQ(sale.supplierStateName, std::optional<QString>(QStringLiteral("Maharashtra")));
}

TEST_F(SaleInvoiceTest, LinesCarryTheBatchTagOnceAndTheirSplit)
{
    draft.placeOfSupply.autoResolve(nullptr, QStringLiteral("27"));
    billInputs = inputs(draft.placeOfSupply);
    const Invoice sale = build();
    // Asserted rather than expected, because the next line indexes the first item.
    ASSERT_EQ(sale.items.size(), 1);
    const InvoiceItem &line = sale.items[0];
    EXPECT_EQ(line.id, QStringLiteral("line-1"));
    EXPECT_EQ(line.invoiceId, QStringLiteral("sale-1"));
    EXPECT_EQ(line.itemNameSnapshot, QStringLiteral("Paracip 500 [Batch: B1, Exp: 31/12/2026, MRP: 120]"));
    // The single line bears the whole discount: 10% of 1000 is 100, leaving 900 taxable. Within
    // the state the 18% splits into two halves of 9%, 81 each, which add up to 162.
    EXPECT_DOUBLE_EQ(line.invoiceDiscountAllocation, 100.0);
    EXPECT_DOUBLE_EQ(line.taxableAmount(), 900.0);
    EXPECT_DOUBLE_EQ(line.cgstAmount, 81.0);
    EXPECT_DOUBLE_EQ(line.sgstAmount, 81.0);
    EXPECT_DOUBLE_EQ(line.taxAmount, 162.0);
    EXPECT_DOUBLE_EQ(line.total, 1062.0);
}

TEST_F(SaleInvoiceTest, TypedNameOfAnOutOfStatePartyLinksItAndTaxesIgst)
{
    const QList<Contact> contacts { city };
    // The leading space and the lower case must not stop the typed name from matching the contact
    // "City Medicals"; no contact was picked, hence the null.
    draft.customer = effectiveCustomer(nullptr, QStringLiteral(" city medicals"), contacts);
    draft.typedCustomerName = QStringLiteral(" city medicals");
    draft.placeOfSupply.autoResolve(draft.customer, QStringLiteral("27"));
    billInputs = inputs(draft.placeOfSupply);
    const Invoice sale = build();
    EXPECT_EQ(sale.contactId, std::optional<QString>(QStringLiteral("c1")));
    // The invoice takes the contact's stored name, not the text as typed.
    EXPECT_EQ(sale.customerName, std::optional<QString>(QStringLiteral("City Medicals")));
    EXPECT_EQ(sale.placeOfSupplyStateCode, std::optional<QString>(QStringLiteral("29")));
    // State 29 against the seller's 27 makes the sale interstate, so the full 162 goes to IGST and
    // none to CGST.
    EXPECT_DOUBLE_EQ(sale.items[0].igstAmount, 162.0);
    EXPECT_DOUBLE_EQ(sale.items[0].cgstAmount, 0.0);
}

TEST_F(SaleInvoiceTest, WithoutGstLinesCarryNoTax)
{
    draft.placeOfSupply.autoResolve(nullptr, QStringLiteral("27"));
    billInputs = inputs(draft.placeOfSupply);
    billInputs.applyGst = false;
    // Text that is no number counts as a discount of 0, so the line stays at 1000 and no discount
    // note is written.
    billInputs.discountText = QStringLiteral("abc");
    const Invoice sale = build();
    EXPECT_DOUBLE_EQ(sale.items[0].taxRate, 0.0);
    EXPECT_DOUBLE_EQ(sale.items[0].taxAmount, 0.0);
    EXPECT_DOUBLE_EQ(sale.items[0].total, 1000.0);
    // The fallback of -1 tells a missing percentage apart from a stored 0.
    EXPECT_DOUBLE_EQ(sale.discountPercent.value_or(-1), 0.0);
    EXPECT_FALSE(sale.notes);
}
