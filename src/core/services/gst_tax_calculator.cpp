// The GST calculator, in whole paise.
#include "core/services/gst_tax_calculator.h"

#include "core/models/gst_state.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarvello {

namespace {

// Sums of line paise and the products of the discount spread need more than 64 bits.
__extension__ typedef __int128 Wide;

constexpr qint64 paiseLimit = 1'000'000'000'000'000; // 10^15 paise: ₹10^13

qint64 limitedRound(double paise)
{
    if (!std::isfinite(paise))
        return 0;
    const double rounded = std::round(paise); // halves away from zero
    if (rounded >= static_cast<double>(paiseLimit))
        return paiseLimit;
    if (rounded <= -static_cast<double>(paiseLimit))
        return -paiseLimit;
    return static_cast<qint64>(rounded);
}

// Floor division (towards minus infinity) for a positive divisor.
Wide floorDivide(Wide numerator, Wide divisor)
{
    Wide quotient = numerator / divisor;
    if (numerator % divisor != 0 && numerator < 0)
        --quotient;
    return quotient;
}

qint64 roundHalfAwayDivideBy2(qint64 paise)
{
    // paise / 2 with halves away from zero: 5 -> 3, -5 -> -3.
    return paise >= 0 ? (paise + 1) / 2 : -((-paise + 1) / 2);
}

double rupees(qint64 paise)
{
    return static_cast<double>(paise) / 100.0;
}

} // namespace

qint64 GstInvoiceTaxBreakdown::_toCents(double rupees)
{
    if (!std::isfinite(rupees))
        return 0;
    return limitedRound(rupees * 100.0);
}

QList<qint64> GstInvoiceTaxBreakdown::_allocateDiscount(const QList<qint64> &linePaise, qint64 discount)
{
    QList<qint64> allocation(linePaise.size(), 0);
    const Wide total = std::accumulate(linePaise.begin(), linePaise.end(), Wide(0));
    if (discount <= 0 || total <= 0)
        return allocation;

    // Exact shares discount × line ÷ total: the floor now, the remainder decides who
    // gets the paise left over. All remainders share the denominator `total`, so
    // comparing them as integers ranks the fractions exactly.
    struct Candidate
    {
        qsizetype line;
        Wide remainder;
    };
    QList<Candidate> positive;
    QList<Candidate> negative;
    Wide floors = 0;
    for (qsizetype i = 0; i < linePaise.size(); ++i) {
        const Wide product = Wide(discount) * linePaise[i];
        const Wide share = floorDivide(product, total);
        allocation[i] = static_cast<qint64>(share);
        floors += share;
        const Wide remainder = product - share * total;
        if (linePaise[i] > 0)
            positive.append({ i, remainder });
        else if (remainder > 0)
            negative.append({ i, remainder });
    }
    const auto largestFirst = [](const Candidate &a, const Candidate &b) { return a.remainder > b.remainder; };
    std::stable_sort(positive.begin(), positive.end(), largestFirst);
    std::stable_sort(negative.begin(), negative.end(), largestFirst);

    // Each line takes at most one extra paisa; the lines of positive value come first.
    // Only when a bill holds negative lines can the leftover outnumber them: the
    // negative lines with a fraction then take the rest (their share moves towards
    // zero), so the shares always add up to the discount.
    Wide leftover = Wide(discount) - floors;
    for (const QList<Candidate> *candidates : { &positive, &negative }) {
        for (const Candidate &candidate : *candidates) {
            if (leftover <= 0)
                break;
            ++allocation[candidate.line];
            --leftover;
        }
    }
    return allocation;
}

GstInvoiceTaxBreakdown GstInvoiceTaxBreakdown::calculate(const QList<GstTaxLineInput> &lines,
    const QString &placeOfSupplyStateCode, bool reverseCharge, const QString &supplierStateCode, bool applyTax,
    double invoiceDiscount)
{
    const GstState *placeOfSupply = GstState::fromCode(placeOfSupplyStateCode);
    const GstState *supplier = GstState::fromCode(supplierStateCode);
    GstSupplyType supplyType = GstSupplyType::unknown;
    if (placeOfSupply && supplier)
        supplyType = placeOfSupply->code == supplier->code ? GstSupplyType::intraState : GstSupplyType::interState;
    const bool localIsUtgst = placeOfSupply && placeOfSupply->isUnionTerritory;
    const bool taxed = applyTax && supplyType != GstSupplyType::unknown;

    QList<qint64> linePaise;
    linePaise.reserve(lines.size());
    Wide totalPaise = 0;
    for (const GstTaxLineInput &line : lines) {
        linePaise.append(_toCents(line.taxableAmount));
        totalPaise += linePaise.last();
    }

    // The discount lies in 0 … total. Lines summing to 0 or less leave no such range:
    // then no discount applies.
    qint64 discountPaise = _toCents(invoiceDiscount);
    if (discountPaise < 0 || totalPaise <= 0)
        discountPaise = 0;
    else if (Wide(discountPaise) > totalPaise)
        discountPaise = static_cast<qint64>(totalPaise); // the total is at most 10^15 here

    const QList<qint64> allocation = _allocateDiscount(linePaise, discountPaise);

    GstInvoiceTaxBreakdown result;
    result.lines.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qint64 net = linePaise[i] - allocation[i];
        const double rate = std::isfinite(lines[i].taxRate) && lines[i].taxRate > 0 ? lines[i].taxRate : 0.0;
        const qint64 tax = taxed ? limitedRound(static_cast<double>(net) * rate / 100.0) : 0;

        qint64 cgst = 0, sgst = 0, utgst = 0, igst = 0, reverse = 0;
        if (taxed) {
            if (reverseCharge) {
                reverse = tax;
            } else if (supplyType == GstSupplyType::interState) {
                igst = tax;
            } else {
                cgst = roundHalfAwayDivideBy2(tax); // an odd paisa lands on CGST
                (localIsUtgst ? utgst : sgst) = tax - cgst;
            }
        }

        GstLineTaxBreakdown line { rupees(allocation[i]), rupees(net), rupees(cgst), rupees(sgst), rupees(utgst),
            rupees(igst), rupees(reverse) };
        result.cgstAmount += line.cgstAmount;
        result.sgstAmount += line.sgstAmount;
        result.utgstAmount += line.utgstAmount;
        result.igstAmount += line.igstAmount;
        result.reverseChargeTaxAmount += line.reverseChargeTaxAmount;
        result.lines.append(line);
    }
    result.taxableAmount = static_cast<double>(totalPaise - discountPaise) / 100.0;
    return result;
}

} // namespace tarvello
