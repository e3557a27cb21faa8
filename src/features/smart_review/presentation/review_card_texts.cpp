/*
 * Builds the texts of a line's card and of the bill's captions from the values passed in, keeping
 * no state between calls. Money is written in the default locale, while quantities and rates use
 * the C locale, so their decimal mark stays a dot whatever the user's settings. The tax captions
 * look at all lines together; the band and the chips look at one line and leave out what it does
 * not have.
 */
#include "features/smart_review/presentation/review_card_texts.h"

#include "features/smart_review/domain/smart_review_rules.h"

#include <QtCore/QLocale>

#include <cmath>

namespace tarvello::smart_review {
namespace {

// An infinity equals its own floor, so without the finite check it would count as whole.
bool isWhole(double value)
{
    return std::isfinite(value) && value == std::floor(value);
}

// The common CGST share of the taxed lines, when they all have one.
std::optional<double> sharedHalfRate(const QList<SmartExtractedItem> &lines)
{
    // A line with a tax rate of 18 and no CGST rate gives 9, which agrees with a line whose CGST
    // rate is 9; a further line taxed at 12 gives 6 and ends the search with no shared rate.
    std::optional<double> shared;
    for (const SmartExtractedItem &line : lines) {
        // Untaxed lines have no say: an exempt line beside 18% ones would bring in 0 and drop the
        // percentage from the caption.
        if (lineAmounts(line).tax <= 0)
            continue;
        const double half = line.cgstRate.value_or(line.taxRate.value_or(0) / 2);
        // The small tolerance lets a stated share and a halved rate agree despite floating-point
        // rounding.
        if (shared && std::abs(*shared - half) > 1e-9)
            return std::nullopt;
        shared = half;
    }
    return shared;
}

QString rateCaption(const QString &name, const QList<SmartExtractedItem> &lines)
{
    const std::optional<double> half = sharedHalfRate(lines);
    if (!half)
        return name;
    return name + QStringLiteral(" (") + QLocale::c().toString(*half, 'g', 6) + QStringLiteral("%)");
}

} // namespace

QString money(const QString &symbol, double amount)
{
    return symbol + QLocale().toString(amount, 'f', 2);
}

// Only an exactly whole value loses its decimal, so 2.04 reads "2.0" and not "2".
QString wholeOrOneDecimal(double value)
{
    return QLocale::c().toString(value, 'f', isWhole(value) ? 0 : 1);
}

QString wholeOrTwoDecimals(double value)
{
    return QLocale::c().toString(value, 'f', isWhole(value) ? 0 : 2);
}

// Adding a half and taking the floor sends halves upwards for negatives too: -2.5 becomes "-2". A
// value that is not finite reads "0".
QString noDecimals(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return QLocale::c().toString(std::floor(value + 0.5), 'f', 0);
}

// A match wins over the review flag, so a flagged line that has a product still shows the restock
// text. With 10 pcs in stock and a line of 2.5 pcs it reads "10 pcs ➔ +2.5 pcs = 12.5 pcs".
CardBand cardBand(const SmartExtractedItem &line, const std::optional<Product> &match)
{
    if (match) {
        const double stock = match->currentStock;
        return { BandKind::matched,
            QStringLiteral("Auto-Restock: Current Stock ") + wholeOrOneDecimal(stock) + QLatin1Char(' ') + match->unit
                + QStringLiteral(" ➔ +") + wholeOrOneDecimal(line.quantity) + QLatin1Char(' ') + line.unit
                + QStringLiteral(" = ") + wholeOrOneDecimal(stock + line.quantity) + QLatin1Char(' ') + match->unit };
    }
    if (line.needsReview) {
        // An empty reason counts as none, so the band never appears without words.
        const QString reason = line.reviewReason.value_or(QString());
        return { BandKind::review, reason.isEmpty() ? QStringLiteral("Please verify item details.") : reason };
    }
    return { BandKind::created, QStringLiteral("✨ New Product (Will be created in Inventory)") };
}

// The order of appending is the order of the list. The quantity and tax mode chips are there for
// every line, the others only when their value is set, which makes two to ten chips.
QList<CardChip> cardChips(const SmartExtractedItem &line, bool matched, const QString &symbol)
{
    using Kind = CardChip::Kind;
    QList<CardChip> chips;
    chips.append(
        { Kind::quantity, QStringLiteral("Qty: ") + wholeOrTwoDecimals(line.quantity) + QLatin1Char(' ') + line.unit });
    if (line.purchasePrice && *line.purchasePrice > 0)
        chips.append({ Kind::cost,
            QStringLiteral("Cost: ") + money(symbol, *line.purchasePrice)
                + (matched ? QStringLiteral(" (Updates Cost)") : QString()) });
    if (line.sellingPrice && *line.sellingPrice > 0)
        chips.append({ Kind::sale, QStringLiteral("Sell: ") + money(symbol, *line.sellingPrice) });
    // An empty barcode is treated as missing and falls through to the SKU.
    QString code;
    if (line.barcode && !line.barcode->isEmpty())
        code = *line.barcode;
    else if (line.sku && !line.sku->isEmpty())
        code = *line.sku;
    if (!code.isEmpty())
        chips.append({ Kind::code, code });
    const QString tax = line.formattedTaxDisplay();
    if (!tax.isEmpty())
        chips.append({ Kind::tax, tax });
    chips.append({ Kind::taxMode,
        line.isTaxInclusive ? QStringLiteral("✓ With GST (Incl)") : QStringLiteral("+ Without GST (Excl)") });
    // An MRP equal to the selling price would repeat the sale chip: 100 and 100 show one price,
    // 100 and 90 show both.
    if (line.mrp && *line.mrp > 0 && (!line.sellingPrice || *line.mrp != *line.sellingPrice))
        chips.append({ Kind::mrp, QStringLiteral("MRP: ") + money(symbol, *line.mrp) });
    if (line.batchNumber && !line.batchNumber->isEmpty())
        chips.append({ Kind::batch, QStringLiteral("Batch: ") + *line.batchNumber });
    if (line.expiryDate)
        chips.append(
            { Kind::expiry, QStringLiteral("Exp: ") + line.expiryDate->toString(QStringLiteral("dd/MM/yyyy")) });
    if (line.brand && !line.brand->isEmpty())
        chips.append({ Kind::brand, *line.brand });
    return chips;
}

QString cgstCaption(const QList<SmartExtractedItem> &lines)
{
    return rateCaption(QStringLiteral("CGST"), lines);
}

QString sgstCaption(const QList<SmartExtractedItem> &lines)
{
    return rateCaption(QStringLiteral("SGST"), lines);
}

// Cash, credit and unknown modes share the general label at the end.
QString referenceLabel(const QString &mode)
{
    if (mode == QLatin1String("upi"))
        return QStringLiteral("UPI / UTR Reference (Optional)");
    if (mode == QLatin1String("cheque"))
        return QStringLiteral("Cheque Number (Optional)");
    if (mode == QLatin1String("bank_transfer"))
        return QStringLiteral("Bank UTR / Reference (Optional)");
    return QStringLiteral("Payment Reference (Optional)");
}

QString decimalText(double value)
{
    QString text = QString::number(value, 'g', 17);
    // The shortest form that reads back the same.
    for (int precision = 1; precision <= 17; ++precision) {
        // Low precisions may round or switch to an exponent, and both are rejected: 18 gives
        // "2e+01" at one digit, then "18" at two, which ends as "18.0".
        const QString candidate = QString::number(value, 'g', precision);
        if (!candidate.contains(QLatin1Char('e')) && candidate.toDouble() == value) {
            text = candidate;
            break;
        }
    }
    // A value such as 0.00001 has only exponent forms here, so it is written with six fixed
    // decimals, "0.000010".
    if (text.contains(QLatin1Char('e')))
        text = QString::number(value, 'f', 6);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace tarvello::smart_review
