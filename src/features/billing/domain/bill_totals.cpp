// The bill's derived amounts.
#include "features/billing/domain/bill_totals.h"

#include "core/models/gst_state.h"
#include "core/utils/amount_parser.h"
#include "core/utils/money.h"

#include <algorithm>
#include <cmath>

namespace tarvello {
namespace {

// Derives the figures of a bill from its lines and the typed entries. The static line functions
// share one base amount, and the constructor sums them, works out the bill discount on both the
// full and the taxable amount, has the GST split calculated and ends with the total and the amount
// received. The steps build on each other, so their order matters. The remaining methods read the
// finished figures and change nothing.
double lineBase(const InvoiceItem &line)
{
    return line.unitPrice * line.quantity - line.discountAmount;
}

bool isTaxed(const InvoiceItem &line, bool applyGst)
{
    return applyGst && line.taxRate > 0;
}

// The state the tax is worked out for. A supply to another state that is not known is
// taxed as going to any state but the seller's: the head is IGST whichever state it is.
QString taxedStateCode(const BillInputs &in)
{
    // A known place of supply wins over the inter-state flag, and the default applies when neither
    // is given.
    if (in.placeOfSupplyStateCode)
        return *in.placeOfSupplyStateCode;
    if (in.interStateWithoutCode) {
        for (const GstState &state : GstState::all()) {
            if (state.code != in.sellerStateCode.trimmed())
                return state.code;
        }
    }
    return QStringLiteral("21");
}

} // namespace

std::optional<double> parseCounterNumber(const QString &text)
{
    return AmountParser::value(text);
}

QString formatExactAmount(double amount)
{
    // Infinity and NaN have no useful text, so they are written as zero.
    if (!std::isfinite(amount))
        return QStringLiteral("0");
    if (amount == std::floor(amount))
        return QString::number(amount, 'f', 0);
    // Wholeness is tested before rounding: 120 gives "120" and 99.5 gives "99.50", but 99.999
    // gives "100.00".
    return QString::number(roundToDecimals(amount, 2), 'f', 2);
}

// For each line the total equals lineTaxable() plus lineTax(). At 18 percent, a base of 100
// without tax gives 100 + 18 = 118, and a base of 118 with tax included gives the same three
// figures.
double BillTotals::lineTotal(const InvoiceItem &line, bool applyGst)
{
    const double base = lineBase(line);
    if (isTaxed(line, applyGst) && !line.isTaxInclusive)
        return base + base * line.taxRate / 100.0;
    return base;
}

double BillTotals::lineTaxable(const InvoiceItem &line, bool applyGst)
{
    const double base = lineBase(line);
    if (isTaxed(line, applyGst) && line.isTaxInclusive)
        return base / (1.0 + line.taxRate / 100.0);
    return base;
}

double BillTotals::lineTax(const InvoiceItem &line, bool applyGst)
{
    if (!isTaxed(line, applyGst))
        return 0;
    const double base = lineBase(line);
    if (line.isTaxInclusive)
        return base - base / (1.0 + line.taxRate / 100.0);
    return base * line.taxRate / 100.0;
}

BillTotals::BillTotals(BillInputs inputs)
    : _in(std::move(inputs))
{
    QList<GstTaxLineInput> lineInputs;
    lineInputs.reserve(_in.items.size());
    for (const InvoiceItem &line : _in.items) {
        _grossBillTotal += lineTotal(line, _in.applyGst);
        const double taxable = lineTaxable(line, _in.applyGst);
        _grossTaxable += taxable;
        lineInputs.append(GstTaxLineInput { taxable, line.taxRate });
    }

    // An empty or unreadable discount counts as 0, and a negative one is ignored.
    const double v = parseCounterNumber(_in.discountText).value_or(0.0);
    if (v > 0) {
        if (_in.isDiscountPercent)
            _discountAmount = std::clamp(v / 100.0 * _grossBillTotal, 0.0, std::max(0.0, _grossBillTotal));
        else
            _discountAmount = _grossBillTotal > 0 ? std::clamp(v, 0.0, _grossBillTotal) : v;
        if (_grossTaxable > 0) {
            double taxable = 0;
            if (_in.isDiscountPercent)
                taxable = _grossTaxable * (v / 100.0);
            else if (_grossBillTotal > 0 && std::abs(_grossBillTotal - _grossTaxable) > 0.01)
                taxable = v * (_grossTaxable / _grossBillTotal);
            else
                taxable = v;
            _taxableDiscountAmount = std::clamp(taxable, 0.0, _grossTaxable);
        }
    }
    if (_grossTaxable > 0 && _taxableDiscountAmount > 0)
        _discountRatio = std::clamp(1.0 - _taxableDiscountAmount / _grossTaxable, 0.0, 1.0);

    // The lines go in before the bill discount, which is passed separately as its taxable part.
    // subtotal() reads this result, so it has to be ready before the raw total.
    _breakdown = GstInvoiceTaxBreakdown::calculate(lineInputs, taxedStateCode(_in), _in.isReverseCharge,
        _in.sellerStateCode, _in.applyGst, _taxableDiscountAmount);
    // Reverse-charge tax is not added here and so does not raise the total.
    _taxTotal = _breakdown.cgstAmount + _breakdown.sgstAmount + _breakdown.utgstAmount + _breakdown.igstAmount;
    _additionalCharges = parseCounterNumber(_in.additionalChargesText).value_or(0.0);
    // Charges may be typed as a negative number, but the total never falls below 0.
    _rawTotal = std::max(0.0, (subtotal() + _taxTotal) + _additionalCharges);
    _grandTotal = roundHalfAwayFromZero(_rawTotal);

    // "Unpaid" overrides a typed amount. An untouched field counts as the full total, and a field
    // edited into something unreadable counts as the total for "Paid" and as 0 otherwise.
    if (_in.paymentStatus == payment_status::unpaid) {
        _amountReceived = 0;
    } else if (!_in.amountReceivedEdited) {
        _amountReceived = _grandTotal;
    } else if (const auto typed = parseCounterNumber(_in.amountReceivedText)) {
        _amountReceived = std::max(0.0, *typed);
    } else {
        _amountReceived = _in.paymentStatus == payment_status::paid ? _grandTotal : 0.0;
    }
}

double BillTotals::remainingDue() const
{
    return _amountReceived >= _grandTotal ? 0.0 : _grandTotal - _amountReceived;
}

double BillTotals::changeToReturn() const
{
    return _amountReceived > _grandTotal ? _amountReceived - _grandTotal : 0.0;
}

double BillTotals::paidAmount() const
{
    // Against a total of 1062, 1100 received stores 1062 with 38 as change, while 1000 received
    // stores 1000 with 62 due.
    return std::min(_amountReceived, _grandTotal);
}

InvoiceStatus BillTotals::invoiceStatus() const
{
    // A bill with a total of 0 has nothing due and so counts as paid, even under "Unpaid".
    if (remainingDue() > 0.01)
        return _amountReceived > 0 ? InvoiceStatus::partially_paid : InvoiceStatus::pending;
    return InvoiceStatus::paid;
}

std::optional<QString> BillTotals::receivedFieldRefresh() const
{
    if (_in.amountReceivedEdited || _in.paymentStatus != payment_status::paid)
        return std::nullopt;
    return formatExactAmount(_grandTotal);
}

} // namespace tarvello
