// Sale and line values of the documents.
#include "core/services/pdf_service/document_values.h"

#include "core/models/gst_state.h"
#include "core/models/unit_definition.h"
#include "core/utils/indian_gst_utils.h"
#include "core/utils/money.h"
#include "core/utils/quantity_formatter.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>

namespace tarvello {

namespace {

// Derives what the documents print from a sale, its lines and the product catalogue, without
// changing any of them. Line helpers take the product found by lineProduct(), which may be null,
// and prefer what the line itself stores before falling back to the product. Bill totals build on
// the line amounts, so that rows and sums agree. The tax totals read the lines' stored split or
// else divide the bill's tax, and isInterState() supplies the choice between IGST and the local
// pair that collectedTaxRows() needs.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// The pack size of a line: its own conversion rate, else the product's.
double conversionRateOf(const InvoiceItem &item, const Product *product)
{
    // A stored rate of 1 or less counts as no pack size, so the product's rate is tried next. The
    // result is never below 1.
    if (item.conversionRate && *item.conversionRate > 1)
        return *item.conversionRate;
    return product && product->conversionRate > 1 ? product->conversionRate : 1.0;
}

// "2 strips": the catalogue's plural spelling when it lists one, else the unit as typed.
QString unitLabel(const QString &unit, double quantity)
{
    const UnitDefinition *known = UnitCatalog::find(unit);
    if (!known)
        return unit.trimmed();
    // The plural is only a guess until the catalogue confirms it: code plus "s" is used when
    // listed among the aliases, otherwise the plain code prints at any quantity.
    const QString plural = known->code + QLatin1Char('s');
    if (quantity != 1 && known->aliases.contains(plural))
        return plural;
    return known->code;
}

// A bill prints counted units as a bare number; the unit goes after it ("2 strips").
QString withUnit(const QString &amount, const QString &unit, double quantity)
{
    // Letters in the amount mean the formatter has already written units, as in "1 kg 250 gm"; a
    // second unit must not follow.
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    if (amount.contains(letter))
        return amount;
    const QString label = unitLabel(unit, quantity);
    if (label.isEmpty() || label == QStringLiteral("-"))
        return amount;
    return amount + QLatin1Char(' ') + label;
}

} // namespace

const Product *lineProduct(const InvoiceItem &item, const ProductsById &products)
{
    // The pointer leads into the caller's hash, with no copy made. It is valid only while that
    // hash lives and is not modified.
    const auto found = products.constFind(item.productId);
    return found == products.constEnd() ? nullptr : &*found;
}

QString lineDisplayName(const InvoiceItem &item, const Product *product)
{
    if (!item.itemNameSnapshot.isEmpty())
        return item.itemNameSnapshot;
    if (product && !product->name.isEmpty())
        return product->name;
    return QStringLiteral("Item");
}

QString stripNameTags(const QString &name)
{
    // The lazy match ends at the first closing bracket, so text between two tags survives: "Syrup
    // [Batch: B1] 100ml [Exp: 1/26]" becomes "Syrup 100ml". The blanks before a tag go with it.
    static const QRegularExpression tags(QStringLiteral("\\s*\\[.*?\\]"));
    return QString(name).remove(tags).trimmed();
}

NameTags readNameTags(const QString &displayName)
{
    // Each part is optional but the order is fixed. "[Batch: B12, Exp: 12/26, MRP: 50]" yields B12
    // and 12/26; the MRP is matched only so that the pattern can reach the closing bracket, and
    // computeDisplayMrp() reads it on its own.
    static const QRegularExpression pattern(
        QStringLiteral("\\[(?:Batch:\\s*([^,\\s\\]]+))?(?:,?\\s*Exp:\\s*([^,\\]]+))?(?:,?\\s*MRP:\\s*([^\\]]+))?\\]"),
        QRegularExpression::CaseInsensitiveOption);
    NameTags tags;
    const QRegularExpressionMatch match = pattern.match(displayName);
    if (!match.hasMatch())
        return tags;
    if (match.hasCaptured(1) && !match.captured(1).trimmed().isEmpty())
        tags.batch = match.captured(1).trimmed();
    if (match.hasCaptured(2) && !match.captured(2).trimmed().isEmpty())
        tags.expiry = match.captured(2).trimmed();
    return tags;
}

LineBatch lineBatch(const QString &displayName, const Product *product)
{
    LineBatch batch = readNameTags(displayName);
    // Batch and expiry fall back separately: a tag with only a batch keeps it and takes the expiry
    // from the product.
    if (!batch.batch && product && product->batchNumber && !product->batchNumber->isEmpty())
        batch.batch = product->batchNumber;
    if (!batch.expiry && product && product->expiryDate)
        batch.expiry
            = QLocale(QLocale::English, QLocale::UnitedStates).toString(*product->expiryDate, QStringLiteral("MM/yy"));
    return batch;
}

double computeDisplayMrp(const InvoiceItem &item, const Product *product)
{
    // The tag is read from the saved name, so the price noted at the sale wins over the
    // catalogue's current one. Text that is no number, such as "1.2.3", or a value of 0 falls
    // through to the next source.
    static const QRegularExpression tagged(
        QStringLiteral("MRP:\\s*([0-9.]+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = tagged.match(item.itemNameSnapshot);
    if (match.hasMatch()) {
        bool ok = false;
        const double mrp = match.captured(1).toDouble(&ok);
        if (ok && mrp > 0)
            return mrp;
    }
    if (!product)
        return item.unitPrice;
    if (product->mrp > 0)
        return product->mrp;
    // Units are compared in normalized form, so that different spellings of one unit match.
    const bool soldBySubUnit = product->conversionRate > 1 && !isBlank(product->secondaryUnit)
        && UnitCatalog::normalize(item.unit) == UnitCatalog::normalize(*product->secondaryUnit);
    // The line's price is for one sub-unit here, while the MRP is for the pack: with no selling
    // price, a tablet at 5 from a strip of 10 gives 50.
    if (soldBySubUnit)
        return product->sellingPrice > 0 ? product->sellingPrice : item.unitPrice * product->conversionRate;
    if (product->sellingPrice > 0)
        return product->sellingPrice;
    return item.unitPrice;
}

QString formatItemQuantity(const InvoiceItem &item, const Product *product)
{
    // Rate and secondary unit are each taken from the product only when the line stores none, so a
    // line keeps the units it was sold in.
    std::optional<double> rate = item.conversionRate;
    if (!rate && product)
        rate = product->conversionRate;
    std::optional<QString> secondary = item.secondaryUnit;
    if (!secondary && product)
        secondary = product->secondaryUnit;
    return withUnit(
        QuantityFormatter::formatQuantity(item.unit, rate, secondary, item.quantity, true), item.unit, item.quantity);
}

QString resolvePackingDisplay(const InvoiceItem &item, const Product *product, const QString &displayName)
{
    // The name comes first in the searched text, so its size wins over one in the description. The
    // closing word boundary keeps strengths out: "Syrup 200ML" gives "200ml", while "500mg" does
    // not match.
    static const QRegularExpression size(
        QStringLiteral("\\b(\\d+(?:\\.\\d+)?\\s*(?:ml|l|ltr|g|gm|kg))\\b"), QRegularExpression::CaseInsensitiveOption);
    const QString haystack
        = displayName + QLatin1Char(' ') + (product ? product->description.value_or(QString()) : QString());
    const QRegularExpressionMatch match = size.match(haystack);
    if (match.hasMatch())
        return match.captured(1).trimmed().toLower();

    if (product && product->tags) {
        for (const QString &tag : product->tags->split(QLatin1Char(','))) {
            const QString trimmed = tag.trimmed();
            // The prefix is five characters long, so "Size: 10x15" gives "10x15". The first such
            // tag ends the search.
            if (trimmed.startsWith(QStringLiteral("size:"), Qt::CaseInsensitive))
                return trimmed.mid(5).trimmed();
        }
    }

    const double packCount = conversionRateOf(item, product);
    // A count of 10 with the secondary unit "Tablets" gives "10 Tab", with "capsule" "10 Cap", and
    // with none "10's". The word is searched for anywhere in the unit, in lower case.
    if (packCount > 1) {
        QString secondary;
        if (!isBlank(item.secondaryUnit))
            secondary = *item.secondaryUnit;
        else if (product && !isBlank(product->secondaryUnit))
            secondary = *product->secondaryUnit;
        secondary = secondary.trimmed().toLower();
        const QString count
            = packCount == std::floor(packCount) ? QString::number(qint64(packCount)) : QString::number(packCount);
        if (secondary.contains(QStringLiteral("tab")))
            return count + QStringLiteral(" Tab");
        if (secondary.contains(QStringLiteral("cap")))
            return count + QStringLiteral(" Cap");
        return count + QStringLiteral("'s");
    }

    // The product's unit comes before the line's here, as the text describes the pack on the shelf
    // and not the unit sold.
    const QString unit
        = (product && !product->unit.trimmed().isEmpty() ? product->unit : item.unit).trimmed().toLower();
    if (unit == QStringLiteral("bottle") || unit == QStringLiteral("btl"))
        return QStringLiteral("1 Bottle");
    if (unit == QStringLiteral("strip"))
        return QStringLiteral("1 Strip");
    if (unit == QStringLiteral("tube"))
        return QStringLiteral("1 Tube");
    if (unit == QStringLiteral("vial"))
        return QStringLiteral("1 Vial");
    if (unit == QStringLiteral("ampoule"))
        return QStringLiteral("1 Amp");
    if (!unit.isEmpty() && unit != QStringLiteral("-"))
        return unit;
    return QStringLiteral("1 Unit");
}

QString localTaxName(const Invoice &invoice)
{
    const GstState *state = GstState::fromCode(invoice.placeOfSupplyStateCode.value_or(QString()));
    // A missing code or one that names no state ends as "SGST".
    return state && state->isUnionTerritory ? QStringLiteral("UTGST") : QStringLiteral("SGST");
}

double lineAmount(const Invoice &invoice, const InvoiceItem &item)
{
    // Reverse charge is tested first, so that no tax enters the amount even when a bill discount
    // was spread over the line.
    if (invoice.reverseCharge.value_or(false))
        return item.taxableAmount();
    // Taxable value and tax already carry the line's share of the bill discount, so the amount is
    // rebuilt from the price. For 2 x 100 less 10 at 18%, the base is 190: a tax-inclusive line
    // shows 190, a tax-exclusive one 224.20.
    if (invoice.discountAmount > 0 && item.invoiceDiscountAllocation > 0) {
        const double base = item.quantity * item.unitPrice - item.discountAmount;
        if (item.isTaxInclusive || !(item.taxRate > 0))
            return base;
        return base + base * item.taxRate / 100.0;
    }
    return item.taxableAmount() + item.taxAmount;
}

double linesTotal(const Invoice &invoice)
{
    double sum = 0.0;
    for (const InvoiceItem &item : invoice.items)
        sum += lineAmount(invoice, item);
    return sum;
}

double billGross(const Invoice &invoice)
{
    const double lines = linesTotal(invoice);
    // The subtotal stands after the discount, so the discount is added back: 900 with a discount
    // of 100 gives 1000. A negative discount is ignored.
    return lines > 0 ? lines : invoice.subtotal + std::max(0.0, invoice.discountAmount);
}

double grossLineSum(const Invoice &invoice)
{
    double sum = 0.0;
    // No tax is added and the bill discount is not taken off, which sets this sum apart from
    // linesTotal().
    for (const InvoiceItem &item : invoice.items)
        sum += item.quantity * item.unitPrice - item.discountAmount;
    return sum;
}

double totalQuantity(const Invoice &invoice)
{
    double sum = 0.0;
    for (const InvoiceItem &item : invoice.items)
        sum += item.quantity;
    return sum;
}

bool hasStoredTaxBreakdown(const Invoice &invoice)
{
    if (invoice.reverseChargeTaxAmount > 0)
        return true;
    for (const InvoiceItem &item : invoice.items) {
        // One component above 0 on a single line is enough: from then on the tax totals use stored
        // amounts for the whole bill.
        if (item.cgstAmount > 0 || item.sgstAmount > 0 || item.utgstAmount > 0 || item.igstAmount > 0)
            return true;
    }
    return false;
}

namespace {

// A component total: the lines' stored amounts, else what the bill's tax gives.
double componentTotal(const Invoice &invoice, double InvoiceItem::*component, double unsplitShare)
{
    // Without a stored split, a bill tax of 180 gives CGST 90, SGST 90, UTGST 0 and IGST 180. The
    // local pair and IGST are alternatives, so the caller must choose between them and not add up
    // all four.
    if (hasStoredTaxBreakdown(invoice)) {
        double sum = 0.0;
        for (const InvoiceItem &item : invoice.items)
            sum += item.*component;
        return sum;
    }
    if (invoice.reverseCharge.value_or(false))
        return 0.0;
    return invoice.taxAmount * unsplitShare;
}

} // namespace

double cgstTotal(const Invoice &invoice)
{
    return componentTotal(invoice, &InvoiceItem::cgstAmount, 0.5);
}

double sgstTotal(const Invoice &invoice)
{
    return componentTotal(invoice, &InvoiceItem::sgstAmount, 0.5);
}

double utgstTotal(const Invoice &invoice)
{
    // The share is 0 because sgstTotal() already holds the local half of an unsplit tax;
    // collectedTaxRows() adds the two and would count it twice.
    return componentTotal(invoice, &InvoiceItem::utgstAmount, 0.0);
}

double igstTotal(const Invoice &invoice)
{
    return componentTotal(invoice, &InvoiceItem::igstAmount, 1.0);
}

double computeEffectiveDiscount(const Invoice &invoice)
{
    return invoice.discountAmount > 0 ? invoice.discountAmount : 0.0;
}

std::vector<TaxRow> collectedTaxRows(const Invoice &invoice, bool interState)
{
    if (!(invoice.taxAmount > 0))
        return {};
    if (interState)
        return { { QStringLiteral("IGST"), igstTotal(invoice) } };
    // SGST and UTGST share one row, so the local tax appears in full under whichever name the
    // place of supply gives it.
    return { { QStringLiteral("CGST"), cgstTotal(invoice) },
        { localTaxName(invoice), sgstTotal(invoice) + utgstTotal(invoice) } };
}

std::optional<QString> quantityPerUnit(const Invoice &invoice, int maxUnits)
{
    QStringList units;
    QList<QString> spelled;
    QList<double> sums;
    for (const InvoiceItem &item : invoice.items) {
        // Lines are grouped by normalized unit, and the three lists share one index. The first
        // spelling met is kept for printing.
        const QString code = UnitCatalog::normalize(item.unit);
        qsizetype at = units.indexOf(code);
        if (at < 0) {
            units.append(code);
            spelled.append(item.unit);
            sums.append(0.0);
            at = units.size() - 1;
        }
        sums[at] += item.quantity;
    }
    // The limit counts distinct units and not lines; a bill without lines also gives none.
    if (units.isEmpty() || units.size() > maxUnits)
        return std::nullopt;
    QStringList parts;
    for (qsizetype i = 0; i < units.size(); ++i) {
        parts.append(withUnit(QuantityFormatter::formatQuantity(spelled[i], std::nullopt, std::nullopt, sums[i], true),
            spelled[i], sums[i]));
    }
    return parts.join(QStringLiteral(", "));
}

bool isSettled(const Invoice &invoice)
{
    return !invoice.isUdhar();
}

double upiAmountDue(const Invoice &invoice)
{
    // An overpaid bill, or a remaining amount that is no number, asks for 0.
    return invoice.remainingAmount > 0 ? roundMoney(invoice.remainingAmount) : 0.0;
}

std::optional<QString> placeOfSupplyText(const Invoice &invoice)
{
    if (invoice.placeOfSupply && !invoice.placeOfSupply->trimmed().isEmpty())
        return invoice.placeOfSupply;
    if (invoice.placeOfSupplyStateCode && !invoice.placeOfSupplyStateCode->trimmed().isEmpty())
        return IndianGstUtils::formatPlaceOfSupply(invoice.placeOfSupplyStateCode->trimmed());
    return std::nullopt;
}

bool isInterState(
    const Invoice &invoice, const std::optional<QString> &businessGstin, const std::optional<Contact> &customer)
{
    QString supplier = invoice.supplierStateCode.value_or(QString()).trimmed();
    if (supplier.isEmpty() && businessGstin)
        supplier = IndianGstUtils::extractStateCodeFromGstin(*businessGstin).value_or(QString());
    // The stored-split check matters because igstTotal() returns the whole tax of an unsplit bill,
    // which would make every such bill look inter-state.
    if (supplier.isEmpty()) {
        // No seller state to compare with: the bill's own split says which tax it bears.
        return igstTotal(invoice) > 0 && hasStoredTaxBreakdown(invoice)
            && cgstTotal(invoice) + sgstTotal(invoice) + utgstTotal(invoice) <= 0;
    }
    QString place = invoice.placeOfSupplyStateCode.value_or(QString()).trimmed();
    if (place.isEmpty() && customer && customer->gstin)
        place = IndianGstUtils::extractStateCodeFromGstin(*customer->gstin).value_or(QString());
    if (place.isEmpty() && customer && customer->address) {
        if (const auto state = IndianGstUtils::resolveStateFromPincode(*customer->address))
            place = state->code;
    }
    // With no known place the seller's own code stands on both sides of the comparison, so the
    // sale is treated as local.
    if (place.isEmpty())
        place = supplier;
    return IndianGstUtils::isInterStateSupply(place, supplier);
}

} // namespace tarvello
