// Codes, bill figures and review texts of an extracted bill.
#include "features/item_editor/domain/smart_import.h"

#include <QtCore/QHash>

#include <cmath>

namespace tarvello::smart_import {

namespace {

// Folds a blank value into an absent one, so callers test one condition: " 890 " becomes "890" and
// "  " becomes nothing.
std::optional<QString> trimmedCode(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString wholeText(double value)
{
    return QString::number(value, 'f', 0);
}

} // namespace

std::optional<QString> itemCode(const SmartExtractedItem &item)
{
    const std::optional<QString> &code = item.barcode ? item.barcode : item.sku;
    if (!code || code->trimmed().isEmpty())
        return std::nullopt;
    return code;
}

std::optional<QString> shownCode(const SmartExtractedItem &item)
{
    if (std::optional<QString> barcode = trimmedCode(item.barcode))
        return barcode;
    return trimmedCode(item.sku);
}

int countWithoutCode(const QList<SmartExtractedItem> &items)
{
    int count = 0;
    for (const SmartExtractedItem &item : items)
        if (!itemCode(item))
            ++count;
    return count;
}

// Works in two passes: the catalogue first fills a map from code to product name, then each line
// is checked against that map and against the codes kept so far. With "ABC1" on the product
// "Soap", a line " soap " with "abc1" keeps its code, a second line with "ABC1" loses it as taken,
// and a line "Salt" with "ABC1" would lose it to the other product.
CodeRelease releaseConflictingCodes(QList<SmartExtractedItem> &items, const std::optional<QList<Product>> &loaded)
{
    CodeRelease release;
    QHash<QString, QString> namesByCode; // lower-cased code to lower-cased product name
    if (loaded) {
        for (const Product &product : *loaded) {
            const QString name = product.name.trimmed().toLower();
            for (const std::optional<QString> &code : { product.barcode, product.sku }) {
                if (const std::optional<QString> trimmed = trimmedCode(code)) {
                    release.used.insert(*trimmed);
                    // When two products share a code, the later one in the list replaces the name,
                    // so it decides whose code this is.
                    namesByCode.insert(trimmed->toLower(), name);
                }
            }
        }
    }
    // Holds lower-cased keys for the comparison, while release.used receives the codes in their
    // own case.
    QSet<QString> taken;
    for (SmartExtractedItem &item : items) {
        const std::optional<QString> code = shownCode(item);
        if (!code) {
            ++release.missing;
            continue;
        }
        const QString key = code->toLower();
        const auto owner = namesByCode.constFind(key);
        const bool otherProduct = owner != namesByCode.constEnd() && *owner != item.name.trimmed().toLower();
        if (taken.contains(key) || otherProduct) {
            // Both fields go, even an SKU that differs from the rejected barcode. itemCode falls
            // back to the SKU, so one left behind would count as the line's code and giveNewCodes
            // would pass over the line.
            item.barcode.reset();
            item.sku.reset();
            ++release.missing;
            continue;
        }
        taken.insert(key);
        release.used.insert(*code);
    }
    return release;
}

// A line that already has a code uses up none of the new ones. With three bare lines and two
// codes, the first two are filled, the third stays bare and the result is 2.
int giveNewCodes(QList<SmartExtractedItem> &items, const QStringList &codes)
{
    int next = 0;
    for (SmartExtractedItem &item : items) {
        if (next >= codes.size())
            break;
        if (itemCode(item))
            continue;
        item.barcode = codes.at(next);
        item.sku = codes.at(next);
        ++next;
    }
    return next;
}

QSet<QString> codesInUse(const QList<SmartExtractedItem> &items, const std::optional<QList<Product>> &loaded)
{
    // A set, because a product or line may carry the same code as barcode and SKU, as giveNewCodes
    // writes it.
    QSet<QString> used;
    for (const SmartExtractedItem &item : items)
        if (const std::optional<QString> code = itemCode(item))
            used.insert(*code);
    if (loaded) {
        for (const Product &product : *loaded) {
            if (product.barcode && !product.barcode->isEmpty())
                used.insert(*product.barcode);
            if (product.sku && !product.sku->isEmpty())
                used.insert(*product.sku);
        }
    }
    return used;
}

BillFigures billFigures(const QList<SmartExtractedItem> &items, const std::optional<DocxInvoiceMetadata> &metadata)
{
    BillFigures figures;
    for (const SmartExtractedItem &item : items) {
        // A quantity of zero or less counts as one piece, so the line's price still enters the
        // sums.
        const double quantity = item.quantity > 0 ? item.quantity : 1;
        const double gross = quantity * item.purchasePrice.value_or(0);
        // A tax rate on the line wins over the sum of its two halves, even when it is 0.
        const double rate = item.taxRate ? *item.taxRate : item.cgstRate.value_or(0) + item.sgstRate.value_or(0);
        double taxable = gross;
        double tax = 0;
        if (item.isTaxInclusive) {
            if (rate > 0) {
                // Takes the tax out of a price that contains it: two pieces at 118 with 18 percent
                // give a gross of 236, a taxable amount of 200 and a tax of 36. A price without
                // tax of 100 reaches the same three figures by adding.
                taxable = gross / (1 + rate / 100);
                tax = gross - taxable;
            }
        } else {
            tax = gross * rate / 100;
        }
        const double cgstRate = item.cgstRate.value_or(0);
        const double sgstRate = item.sgstRate.value_or(0);
        if (item.cgstRate && item.sgstRate && cgstRate > 0 && sgstRate > 0) {
            // The rates serve as weights for sharing out the tax, so both parts still add up to it
            // when their sum differs from the line's own rate. If either rate is absent or not
            // above 0, the tax is halved.
            figures.cgst += tax * cgstRate / (cgstRate + sgstRate);
            figures.sgst += tax * sgstRate / (cgstRate + sgstRate);
        } else {
            figures.cgst += tax / 2;
            figures.sgst += tax / 2;
        }
        figures.taxable += taxable;
        figures.total += item.isTaxInclusive ? gross : gross + tax;
    }
    if (metadata) {
        // Must come before the percent labels, which are worked out from the figures finally shown
        // and not from the line sums.
        figures.taxable = metadata->taxableAmount.value_or(figures.taxable);
        figures.cgst = metadata->cgstAmount.value_or(figures.cgst);
        figures.sgst = metadata->sgstAmount.value_or(figures.sgst);
        figures.total = metadata->totalAmount.value_or(figures.total);
    }
    if (figures.taxable > 0) {
        figures.cgstPercent = oneDecimalText(figures.cgst / figures.taxable * 100);
        figures.sgstPercent = oneDecimalText(figures.sgst / figures.taxable * 100);
    } else {
        figures.cgstPercent = QStringLiteral("6");
        figures.sgstPercent = QStringLiteral("6");
    }
    return figures;
}

BillHeader billHeader(const std::optional<DocxInvoiceMetadata> &metadata, const BillFigures &figures)
{
    // A supplier name or GSTIN wins over the figures, so a bill with both gets the card.
    if (metadata && (metadata->supplierName || metadata->supplierGstin))
        return BillHeader::supplierCard;
    if (figures.taxable > 0 || figures.total > 0)
        return BillHeader::totalsBar;
    return BillHeader::none;
}

QString oneDecimalText(double value)
{
    // Whole once rounded to the one decimal shown: 9.0000001 reads "9", not "9.0".
    const double rounded = std::round(value * 10) / 10;
    if (rounded == std::floor(rounded))
        return wholeText(rounded);
    return QString::number(rounded, 'f', 1);
}

QString rowTitle(const SmartExtractedItem &item)
{
    if (item.brand && !item.brand->isEmpty())
        return item.name + QStringLiteral(" [") + *item.brand + QLatin1Char(']');
    return item.name;
}

QString rowSubtitle(const SmartExtractedItem &item, const QString &currencySymbol)
{
    QString text = QStringLiteral("Qty: ") + oneDecimalText(item.quantity) + QLatin1Char(' ') + item.unit;
    if (item.conversionRate && *item.conversionRate > 1 && item.secondaryUnit && !item.secondaryUnit->isEmpty())
        text += QStringLiteral(" · Pack: 1 ") + item.unit + QStringLiteral(" = ") + wholeText(*item.conversionRate)
            + QLatin1Char(' ') + *item.secondaryUnit;
    if (item.purchasePrice && *item.purchasePrice > 0)
        text += QStringLiteral(" · Cost: ") + currencySymbol + wholeText(*item.purchasePrice);
    // An absent selling price is shown as 0, and the MRP is left out when it equals the price
    // shown.
    const double selling = item.sellingPrice.value_or(0);
    text += QStringLiteral(" · Sell: ") + currencySymbol + wholeText(selling);
    if (item.mrp && *item.mrp > 0 && *item.mrp != selling)
        text += QStringLiteral(" · MRP: ") + currencySymbol + wholeText(*item.mrp);
    const QString tax = item.formattedTaxDisplay();
    if (!tax.isEmpty())
        text += QStringLiteral(" · ") + tax;
    if (item.batchNumber && !item.batchNumber->isEmpty())
        text += QStringLiteral(" · B: ") + *item.batchNumber;
    return text;
}

QString selectedFileSizeText(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB · Ready to scan");
}

QString amountText(const QString &currencySymbol, double amount)
{
    return currencySymbol + QLatin1Char(' ') + QString::number(amount, 'f', 2);
}

} // namespace tarvello::smart_import
