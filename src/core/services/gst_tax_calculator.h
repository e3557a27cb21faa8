// The GST calculator: one bill's lines to its CGST/SGST/UTGST, IGST or reverse-charge
// split, computed in whole paise so that the line figures add up to the bill figures.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace tarvello {

// One line handed to the calculator.
struct GstTaxLineInput
{
    double taxableAmount = 0.0; // rupees, after the line discount and without tax
    double taxRate = 0.0; // percent: 18 means 18 %
};

// The result for one line. Every amount is whole paise divided by 100.
struct GstLineTaxBreakdown
{
    double invoiceDiscountAllocation = 0.0; // this line's share of the bill discount
    double taxableAmount = 0.0; // line value after that share: the base of the tax
    double cgstAmount = 0.0;
    double sgstAmount = 0.0;
    double utgstAmount = 0.0;
    double igstAmount = 0.0;
    double reverseChargeTaxAmount = 0.0; // the whole tax when the buyer pays it

    bool operator==(const GstLineTaxBreakdown &) const = default;
};

// The result for a bill.
struct GstInvoiceTaxBreakdown
{
    QList<GstLineTaxBreakdown> lines; // one per input line, same order
    double taxableAmount = 0.0; // the line values less the discount applied
    double cgstAmount = 0.0; // the five totals: sums of the line figures
    double sgstAmount = 0.0;
    double utgstAmount = 0.0;
    double igstAmount = 0.0;
    double reverseChargeTaxAmount = 0.0;

    // Splits the tax of a bill. Both state codes are looked up in the GST state table;
    // when either is unknown (null, blank, "25") no line is taxed, but the discount is
    // still spread and the taxable values computed. Equal codes give CGST with SGST, or
    // with UTGST when the place of supply is a union territory; different codes give
    // IGST; reverse charge puts each line's whole tax into reverseChargeTaxAmount.
    // `applyTax` false computes no tax at all. The bill discount is limited to 0 … the
    // sum of the lines (none applies when the lines sum to 0 or less) and spread over
    // the lines by largest remainders, so that the shares add up to it in paise exactly.
    // Rates that are not finite or not above 0 count as 0; amounts that are not finite
    // count as 0. Never fails; safe on any thread.
    static GstInvoiceTaxBreakdown calculate(const QList<GstTaxLineInput> &lines, const QString &placeOfSupplyStateCode,
        bool reverseCharge, const QString &supplierStateCode, bool applyTax, double invoiceDiscount);

private:
    // Rupees to whole paise: value × 100, rounded halves away from zero (1.005 gives
    // 100, as its product is just below the half). Not finite gives 0; amounts are
    // limited to ±10^15 paise so that the sums and products below cannot overflow.
    static qint64 _toCents(double rupees);

    // One share of `discount` per line, in proportion to its paise, adding up to
    // `discount` exactly. Needs 0 <= discount <= the sum of `linePaise`.
    static QList<qint64> _allocateDiscount(const QList<qint64> &linePaise, qint64 discount);
};

} // namespace tarvello
