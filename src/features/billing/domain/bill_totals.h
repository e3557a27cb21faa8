// The amounts of the bill being rung up: line amounts, the bill discount, the GST split,
// the rounded total and the payment figures, all derived from the cart and the entry texts.
#pragma once

#include "core/models/invoice.h"
#include "core/services/gst_tax_calculator.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

// The payment chip values.
namespace payment_status {
inline const QString paid = QStringLiteral("Paid");
inline const QString partial = QStringLiteral("Partial");
inline const QString unpaid = QStringLiteral("Unpaid");
} // namespace payment_status

// What the totals are worked out from: the cart lines and the checkout entries as typed.
struct BillInputs
{
    QList<InvoiceItem> items;
    bool applyGst = true;
    QString discountText;
    bool isDiscountPercent = true;
    QString additionalChargesText;
    QString amountReceivedText;
    bool amountReceivedEdited = false;
    QString paymentStatus = payment_status::paid;
    std::optional<QString> placeOfSupplyStateCode; // none: the seller's default "21" is taxed
    // With no state code: a supply to another state whose state is not known (IGST).
    bool interStateWithoutCode = false;
    bool isReverseCharge = false;
    QString sellerStateCode = QStringLiteral("21");
};

// One snapshot of the bill's figures. Computed once from the inputs; cheap enough to make
// afresh at every change (a 300-line cart takes well under a millisecond).
class BillTotals
{
public:
    explicit BillTotals(BillInputs inputs);

    const BillInputs &inputs() const { return _in; }

    // Per line, before the bill discount.
    static double lineTotal(const InvoiceItem &line, bool applyGst);
    static double lineTaxable(const InvoiceItem &line, bool applyGst);
    static double lineTax(const InvoiceItem &line, bool applyGst);

    double grossBillTotal() const { return _grossBillTotal; }
    double grossTaxable() const { return _grossTaxable; }
    double discountAmount() const { return _discountAmount; }
    double taxableDiscountAmount() const { return _taxableDiscountAmount; }
    double discountRatio() const { return _discountRatio; }
    const GstInvoiceTaxBreakdown &gstBreakdown() const { return _breakdown; }
    double subtotal() const { return _breakdown.taxableAmount; }
    double taxTotal() const { return _taxTotal; }
    double reverseChargeTaxTotal() const { return _breakdown.reverseChargeTaxAmount; }
    double additionalCharges() const { return _additionalCharges; }
    double rawTotal() const { return _rawTotal; }
    double grandTotal() const { return _grandTotal; }
    double roundOff() const { return _grandTotal - _rawTotal; }
    double amountReceived() const { return _amountReceived; }
    double remainingDue() const;
    double changeToReturn() const;
    // What the sale stores as paid: the received amount less the change handed back.
    double paidAmount() const;
    // Settled when at most 0.01 remains.
    bool isSettled() const { return remainingDue() <= 0.01; }
    // The stored invoice status: "paid", "partially_paid" or "pending".
    InvoiceStatus invoiceStatus() const;

    // The text the received field takes after a change of the total, or none when the
    // field keeps its text (typed by hand, or a status other than "Paid").
    std::optional<QString> receivedFieldRefresh() const;

private:
    BillInputs _in;
    double _grossBillTotal = 0;
    double _grossTaxable = 0;
    double _discountAmount = 0;
    double _taxableDiscountAmount = 0;
    double _discountRatio = 1;
    GstInvoiceTaxBreakdown _breakdown;
    double _taxTotal = 0;
    double _additionalCharges = 0;
    double _rawTotal = 0;
    double _grandTotal = 0;
    double _amountReceived = 0;
};

// An amount for the counter's texts: no decimals when whole, else two; no grouping.
QString formatExactAmount(double amount);

// A typed number of the counter's fields (trimmed; grouping commas allowed), or nothing.
std::optional<double> parseCounterNumber(const QString &text);

// The stored payment mode of a sale. The chips say how much was paid, not how; until the
// counter asks for a mode the sale is recorded as a cash sale.
inline const QString kDefaultPaymentMethod = QStringLiteral("Cash");
// The mode of a bill on which nothing was taken: the whole of it is owed.
inline const QString kUdharPaymentMethod = QStringLiteral("Udhar");

} // namespace tarvello
