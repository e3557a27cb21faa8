// Building the sale from the counter's state.
#include "features/billing/domain/sale_invoice.h"

#include "core/models/gst_state.h"
#include "features/billing/domain/billing_cart.h"

namespace tarvello {
namespace {

// Turns the counter's draft and its computed totals into one Invoice. The header figures are taken
// from BillTotals rather than worked out again, then each cart line becomes an InvoiceItem whose
// tax comes from the breakdown entry at the same index, so the two must describe the same cart in
// the same order. Blank notes and custom fields are stored as no value, not as empty text.
std::optional<QString> nonEmpty(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

QString saleCustomerName(const Contact *customer, const QString &typedName)
{
    if (customer)
        return customer->name;
    const QString typed = typedName.trimmed();
    // matchContactByName refuses this same text, so a sale stored under it is not linked to a
    // party by name later.
    return typed.isEmpty() ? QStringLiteral("Cash Sale") : typed;
}

Invoice buildSaleInvoice(const SaleDraft &draft, const BillTotals &totals, const std::function<QString()> &newLineId)
{
    const BillInputs &in = totals.inputs();
    Invoice invoice;
    invoice.id = draft.id;
    invoice.userId = draft.userId;
    invoice.invoiceNumber = draft.invoiceNumber;
    invoice.date = draft.date;
    invoice.dueDate = draft.dueDate;
    if (draft.customer)
        invoice.contactId = draft.customer->id;
    invoice.customerName = saleCustomerName(draft.customer, draft.typedCustomerName);
    invoice.subtotal = totals.subtotal();
    invoice.subtotalBasisVersion = 2;
    invoice.taxAmount = totals.taxTotal();
    invoice.discountAmount = totals.discountAmount();
    invoice.discountType = in.isDiscountPercent ? QStringLiteral("percentage") : QStringLiteral("amount");
    // Only a percentage discount stores its typed figure here, and text that does not parse counts
    // as 0. The discount in money is stored above in both cases.
    if (in.isDiscountPercent)
        invoice.discountPercent = parseCounterNumber(in.discountText).value_or(0.0);
    invoice.additionalCharges = totals.additionalCharges();
    invoice.roundOff = totals.roundOff();
    invoice.totalAmount = totals.grandTotal();
    invoice.paidAmount = totals.paidAmount();
    invoice.remainingAmount = totals.remainingDue();
    invoice.status = totals.invoiceStatus();
    // The mode is how money was taken, never the payment chip's word: receipts print it,
    // the first payment row and the cash figures read it. Nothing taken is udhar.
    if (invoice.paidAmount <= 0.001 && invoice.remainingAmount > 0.001)
        invoice.paymentMethod = kUdharPaymentMethod;
    else
        invoice.paymentMethod = draft.paymentMethod.isEmpty() ? kDefaultPaymentMethod : draft.paymentMethod;

    // Charges of 50 and a discount of 20 give "Additional Charges: ₹50.00. Discount: ₹20.00." once
    // nonEmpty has trimmed the last space. With neither, the text stays empty and no notes are
    // stored.
    QString notes;
    if (totals.additionalCharges() > 0)
        notes += QStringLiteral("Additional Charges: ") + draft.currencySymbol
            + QString::number(totals.additionalCharges(), 'f', 2) + QStringLiteral(". ");
    if (totals.discountAmount() > 0)
        notes += QStringLiteral("Discount: ") + draft.currencySymbol + QString::number(totals.discountAmount(), 'f', 2)
            + QStringLiteral(". ");
    invoice.notes = nonEmpty(notes);
    invoice.createdAt = draft.createdAt;
    invoice.updatedAt = draft.now;
    invoice.doctorName = draft.doctorName;
    invoice.doctorRegNo = draft.doctorRegNo;
    invoice.doctorId = draft.doctorId;
    invoice.customFieldLabel = nonEmpty(draft.customFieldLabel);
    invoice.customFieldValue = nonEmpty(draft.customFieldValue);
    invoice.placeOfSupply = draft.placeOfSupply.label;
    invoice.placeOfSupplyStateCode = draft.placeOfSupply.stateCode;
    invoice.placeOfSupplyStateName = draft.placeOfSupply.label;
    invoice.supplierStateCode = in.sellerStateCode;
    if (const auto state = GstState::fromCode(in.sellerStateCode))
        invoice.supplierStateName = state->name;
    invoice.isReverseCharge = in.isReverseCharge;
    invoice.reverseCharge = in.isReverseCharge;
    invoice.reverseChargeTaxAmount = totals.reverseChargeTaxTotal();

    const auto &breakdown = totals.gstBreakdown().lines;
    for (qsizetype i = 0; i < draft.lines.size(); ++i) {
        const CartLine &cartLine = draft.lines.at(i);
        // A copy of the cart's item: product, quantity, price and line discount carry over, and
        // the fields set below replace the cart's values.
        InvoiceItem item = cartLine.item;
        item.id = newLineId();
        item.invoiceId = invoice.id;
        item.itemNameSnapshot = cartLine.savedName();
        item.taxRate = in.applyGst ? cartLine.item.taxRate : 0.0;
        // The line after its own discount but before the bill's: 3 at 100 with 20 off gives 280.
        const double net = item.unitPrice * item.quantity - item.discountAmount;
        if (i < breakdown.size()) {
            const GstLineTaxBreakdown &split = breakdown.at(i);
            // Reverse-charge tax is left out of this sum, so it enters neither the line's tax nor
            // its total; it is only recorded in the split below.
            const double tax = split.cgstAmount + split.sgstAmount + split.utgstAmount + split.igstAmount;
            item.taxAmount = in.applyGst ? tax : 0.0;
            // With GST, a taxable amount of 252 and tax of 45.36 give 297.36. Without it, a net of
            // 280 less a bill discount share of 28 gives 252.
            item.total = in.applyGst ? split.taxableAmount + tax : net - split.invoiceDiscountAllocation;
            item = item.copyWith(
                InvoiceItemTaxSplit { split.taxableAmount, split.invoiceDiscountAllocation, split.cgstAmount,
                    split.sgstAmount, split.utgstAmount, split.igstAmount, split.reverseChargeTaxAmount });
        } else {
            // Used when the breakdown has no entry for this line: the line's own tax is scaled by
            // the bill's discount ratio, so a tax of 50 at a ratio of 0.9 becomes 45.
            item.taxAmount = BillTotals::lineTax(cartLine.item, in.applyGst) * totals.discountRatio();
            item.total = net;
        }
        invoice.items.append(item);
    }
    return Invoice::create(invoice);
}

} // namespace tarvello
