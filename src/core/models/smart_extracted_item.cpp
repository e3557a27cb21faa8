// The extracted bill line: construction rules, the tolerant JSON reader, its JSON form, the
// conversion into a catalogue product and the tax label.
#include "core/models/smart_extracted_item.h"

#include "core/models/record_fields.h"
#include "core/utils/date_text.h"
#include "core/utils/record_format_error.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello {

namespace {

// Turns one loosely structured JSON line of a bill into a consistent item, and that item into a
// catalogue product. SmartExtractedItem::fromJson collects values under several key spellings,
// normalises the unit and flags doubtful lines; the constructor then fills the gaps in id, codes,
// selling price, tax rate and tax basis. copyWith passes through the same constructor, so those
// rules live in one place. Quantity and conversion rate tolerate text, whereas prices and tax
// rates of the wrong kind raise RecordFormatError. toProduct tidies texts and numbers once more
// before they reach the catalogue.
constexpr const char *kExtractedLineRecord = "extracted bill line";

// Blank and absent codes become the same thing, so that the fallback between SKU and barcode can
// rely on a plain presence test.
std::optional<QString> extractedTrimmedCode(const std::optional<QString> &code)
{
    if (!code)
        return std::nullopt;
    const QString trimmed = code->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Treats infinity and NaN as no value, which lets callers attach their default with value_or.
std::optional<double> extractedFinite(const std::optional<double> &value)
{
    if (value && std::isfinite(*value))
        return value;
    return std::nullopt;
}

// The first of `keys` whose value is there and not null.
const JsonMap *extractedFirstOf(const JsonMap &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (const JsonMap *value = fields::valueOf(map, key))
            return value;
    }
    return nullptr;
}

// A text under a key where only text or null is accepted.
std::optional<QString> extractedStrictText(const JsonMap &map, const char *key)
{
    const JsonMap *value = fields::valueOf(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string()) {
        throw RecordFormatError(QStringLiteral("The %1 holds a value that is not text under \"%2\".")
                                    .arg(QLatin1String(kExtractedLineRecord), QLatin1String(key))
                                    .toStdString());
    }
    return fromStdString(value->get_ref<const std::string &>());
}

std::optional<double> extractedParseReal(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

double extractedQuantity(const JsonMap &map)
{
    // The first key holding a non-null value wins, even if that value turns out unreadable; later
    // spellings are not tried after it.
    const JsonMap *value = extractedFirstOf(map, { "quantity", "qty", "currentStock" });
    if (!value)
        return 1.0;
    if (value->is_number()) {
        const double number = value->get<double>();
        return std::isfinite(number) ? number : 1.0;
    }
    if (value->is_string()) {
        static const QRegularExpression notNumeric(QStringLiteral("[^0-9.]"));
        QString digits = fromStdString(value->get_ref<const std::string &>());
        // Dropping everything but digits and points lets "10 pcs" read as 10 and "1,200" as 1200.
        // Text left with no digits, or with two points as in "1.2.3", fails to parse and gives 1.
        digits.remove(notNumeric);
        return extractedParseReal(digits).value_or(1.0);
    }
    return 1.0;
}

// Gives nothing instead of a default, so that fromJson can tell a rate stated on the bill from one
// it has to derive from the unit. Unlike a quantity, text here is not stripped first: "10 tab"
// gives nothing.
std::optional<double> extractedConversionRate(const JsonMap &map)
{
    const JsonMap *value = extractedFirstOf(map, { "conversionRate", "conversion_rate" });
    if (!value)
        return std::nullopt;
    if (value->is_number()) {
        const double number = value->get<double>();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value->is_string())
        return extractedParseReal(fromStdString(value->get_ref<const std::string &>()));
    return std::nullopt;
}

// The result can be present yet empty when the value was only blanks, so callers have to test for
// emptiness as well.
std::optional<QString> extractedTrimmedText(const JsonMap &map, std::initializer_list<const char *> keys)
{
    const JsonMap *value = extractedFirstOf(map, keys);
    if (!value)
        return std::nullopt;
    return fields::textForm(*value).trimmed();
}

// A rate as a whole number, halves away from zero.
QString extractedWholeRate(double rate)
{
    if (!std::isfinite(rate))
        return QStringLiteral("0");
    return QString::number(std::round(rate), 'f', 0);
}

// A rate with one decimal when it has a fraction, none otherwise.
QString extractedShortRate(double rate)
{
    if (!std::isfinite(rate))
        return QStringLiteral("0");
    // A whole rate prints without a decimal, so 9 gives "9" while 2.5 gives "2.5".
    if (rate == std::trunc(rate))
        return QString::number(rate, 'f', 0);
    return QString::number(rate, 'f', 1);
}

std::optional<QString> extractedTrimmedOrAbsent(const std::optional<QString> &text)
{
    return extractedTrimmedCode(text);
}

// The expiry of a line. A bill's lines share a handful of expiry dates, and reading one as
// local time asks the system for its time zone every time (a file check on Linux), so the
// dates read last are remembered per thread.
std::optional<QDateTime> extractedExpiry(const JsonMap &map)
{
    const std::optional<QString> text = fields::text(map, "expiryDate");
    if (!text)
        return std::nullopt;
    constexpr qsizetype kRemembered = 256;
    // Being thread-local, the cache needs no lock; each thread fills its own. Unreadable dates are
    // remembered too, as an empty optional, so a repeated bad text is parsed once as well.
    thread_local QHash<QString, std::optional<QDateTime>> recent;
    const auto known = recent.constFind(*text);
    if (known != recent.constEnd())
        return *known;
    // The whole cache is emptied once it holds 256 texts. That bounds the memory without tracking
    // the age of entries, and the dates still in use are simply parsed again.
    if (recent.size() >= kRemembered)
        recent.clear();
    const std::optional<QDateTime> parsed = parseIsoDateTime(*text);
    recent.insert(*text, parsed);
    return parsed;
}

double extractedFiniteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

// The initialiser list moves several texts out of `input`, so the body may read only the fields
// that were not moved: id, the two codes, the prices, the rates and the tax basis. The members
// missing from the list are the ones derived below.
SmartExtractedItem::SmartExtractedItem(SmartExtractedItemInput input)
    : name(std::move(input.name))
    , quantity(input.quantity)
    , unit(std::move(input.unit))
    , secondaryUnit(std::move(input.secondaryUnit))
    , conversionRate(input.conversionRate)
    , category(std::move(input.category))
    , brand(std::move(input.brand))
    , description(std::move(input.description))
    , purchasePrice(input.purchasePrice)
    , mrp(input.mrp)
    , cgstRate(input.cgstRate)
    , sgstRate(input.sgstRate)
    , igstRate(input.igstRate)
    , hsnCode(std::move(input.hsnCode))
    , batchNumber(std::move(input.batchNumber))
    , expiryDate(std::move(input.expiryDate))
    , lowStockThreshold(input.lowStockThreshold)
    , confidence(input.confidence)
    , needsReview(input.needsReview)
    , reviewReason(std::move(input.reviewReason))
{
    // A blank id would make every such line the same product once saved.
    if (input.id && !input.id->trimmed().isEmpty())
        id = std::move(*input.id);
    else
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);

    // Each code fills in for the other: a line with only a barcode gets it as SKU too, and the
    // reverse. Two different codes are both kept, and with neither both stay absent.
    const std::optional<QString> givenSku = extractedTrimmedCode(input.sku);
    const std::optional<QString> givenBarcode = extractedTrimmedCode(input.barcode);
    sku = givenSku ? givenSku : givenBarcode;
    barcode = givenBarcode ? givenBarcode : givenSku;

    // The selling price falls back to the MRP, then to the purchase price. With a purchase price
    // of 80 and an MRP of 100 it becomes 100; with no price at all it stays absent.
    if (input.sellingPrice)
        sellingPrice = input.sellingPrice;
    else if (input.mrp)
        sellingPrice = input.mrp;
    else
        sellingPrice = input.purchasePrice;

    // Presence decides, not size: a given rate of 0 beats an IGST of 18. Otherwise CGST 9 and SGST
    // 9 add up to 18, and a missing half counts as 0. With no rate given, taxRate stays absent,
    // which differs from 0.
    if (input.taxRate)
        taxRate = input.taxRate;
    else if (input.igstRate)
        taxRate = input.igstRate;
    else if (input.cgstRate || input.sgstRate)
        taxRate = input.cgstRate.value_or(0) + input.sgstRate.value_or(0);

    // An explicit choice comes first. After that a positive MRP settles it, since a maximum retail
    // price includes the taxes; with neither an MRP nor a choice the price counts as before tax.
    if (input.isTaxInclusive)
        isTaxInclusive = *input.isTaxInclusive;
    else if (input.mrp && *input.mrp > 0)
        isTaxInclusive = true;
    else if (input.mrp && input.sellingPrice)
        isTaxInclusive = *input.sellingPrice >= *input.mrp;
    else
        isTaxInclusive = false;
}

// The order of steps matters: the unit rules need the bill's own secondary unit and conversion
// rate first, and the quality checks need the name before a placeholder replaces it. A value that
// is not an object, or a strict field of the wrong kind, raises RecordFormatError for the whole
// line.
SmartExtractedItem SmartExtractedItem::fromJson(const JsonMap &map)
{
    if (!map.is_object())
        throw RecordFormatError("An extracted bill line must be a JSON object.");

    SmartExtractedItemInput input;
    const QString name = extractedTrimmedText(map, { "name", "itemName", "item_name" }).value_or(QString());
    input.quantity = extractedQuantity(map);

    // The text as read goes to the pack pattern, which ignores case by itself; the lower-cased
    // copy serves the plain comparisons and is what gets stored.
    const QString unitAsRead = fields::text(map, "unit", QStringLiteral("pcs")).trimmed();
    QString unit = unitAsRead.toLower();
    input.secondaryUnit = fields::text(map, "secondaryUnit");
    // The snake_case spelling is consulted only when the camelCase one is absent or null.
    if (!input.secondaryUnit)
        input.secondaryUnit = fields::text(map, "secondary_unit");
    input.conversionRate = extractedConversionRate(map);

    // Pack forms: "10's", "15 TAB", a bare count.
    static const QRegularExpression packForm(
        QStringLiteral("^(\\d+)['\\s]*(s|tab|caps|cap)?$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch pack = packForm.match(unitAsRead);
    // "15 TAB" becomes the unit strip with tab as secondary unit and a conversion rate of 15. A
    // rate or secondary unit stated on the bill is kept. A count of 1 describes no pack and leaves
    // everything as it was.
    if (pack.hasMatch()) {
        const double count = pack.captured(1).toDouble();
        if (count > 1) {
            // A very long run of digits can overflow to infinity, which must not become a
            // conversion rate.
            if (!input.conversionRate && std::isfinite(count))
                input.conversionRate = count;
            if (!input.secondaryUnit)
                input.secondaryUnit = QStringLiteral("tab");
            unit = QStringLiteral("strip");
        }
    } else if (unit.contains(QLatin1String("strip"))) {
        // A strip whose size is not stated is taken as 10 tablets.
        if (!input.conversionRate)
            input.conversionRate = 10.0;
        if (!input.secondaryUnit)
            input.secondaryUnit = QStringLiteral("tab");
        unit = QStringLiteral("strip");
    } else if (unit == QLatin1String("kg") && !input.secondaryUnit) {
        // This branch runs only when the bill named no secondary unit. Because gm is chosen here,
        // the rate has to be 1000 to match it and replaces any rate already read.
        input.secondaryUnit = QStringLiteral("gm");
        input.conversionRate = 1000.0;
    } else if (unit == QLatin1String("liter") || unit == QLatin1String("ltr")) {
        // "ltr" and "liter" end up as the same unit, with 1000 ml to the liter unless the bill
        // says otherwise.
        if (!input.conversionRate)
            input.conversionRate = 1000.0;
        if (!input.secondaryUnit)
            input.secondaryUnit = QStringLiteral("ml");
        unit = QStringLiteral("liter");
    }

    // Only a JSON true sets the flag; the text "true" or the number 1 reads as false.
    if (const JsonMap *review = fields::valueOf(map, "needsReview"))
        input.needsReview = review->is_boolean() && review->get<bool>();
    input.reviewReason = extractedStrictText(map, "reviewReason");
    input.confidence = fields::strictNumber(map, "confidence", kExtractedLineRecord).value_or(1.0);

    // These checks run after the review fields were read, so their verdict overrides whatever the
    // map claimed. Being an else-if chain, it reports the name problem alone when both apply, with
    // the lower confidence of 0.3 against 0.5. A one-character name is flagged but kept.
    if (name.size() < 2) {
        input.reviewReason = QStringLiteral("Item name could not be confidently identified.");
        input.needsReview = true;
        input.confidence = 0.3;
    } else if (input.quantity <= 0) {
        input.reviewReason = QStringLiteral("Extracted quantity is zero or invalid.");
        input.needsReview = true;
        input.confidence = 0.5;
    }

    input.expiryDate = extractedExpiry(map);

    // The barcode is preferred, and a blank one counts as missing, so the search moves on to the
    // SKU keys. Whichever is found goes into both fields, which means a SKU beside a usable
    // barcode is not kept.
    std::optional<QString> code = extractedTrimmedText(map, { "barcode", "bar_code" });
    if (!code || code->isEmpty()) {
        code = extractedTrimmedText(map, { "sku", "item_code" });
        // Without the reset an empty text would pass on as a present code.
        if (code && code->isEmpty())
            code.reset();
    }
    input.sku = code;
    input.barcode = code;

    // Id, category, brand and description must be real text; a number there raises an error and is
    // not converted.
    input.id = extractedStrictText(map, "id");
    input.category = extractedStrictText(map, "category");
    input.brand = extractedStrictText(map, "brand");
    input.description = extractedStrictText(map, "description");
    input.purchasePrice = fields::strictNumber(map, "purchasePrice", kExtractedLineRecord);
    input.sellingPrice = fields::strictNumber(map, "sellingPrice", kExtractedLineRecord);
    input.mrp = fields::strictNumber(map, "mrp", kExtractedLineRecord);
    input.taxRate = fields::strictNumber(map, "taxRate", kExtractedLineRecord);
    input.cgstRate = fields::strictNumber(map, "cgstRate", kExtractedLineRecord);
    input.sgstRate = fields::strictNumber(map, "sgstRate", kExtractedLineRecord);
    input.igstRate = fields::strictNumber(map, "igstRate", kExtractedLineRecord);
    // HSN and batch codes are often bare digits, so a JSON number such as 3004 is accepted and
    // becomes "3004".
    input.hsnCode = fields::text(map, "hsnCode");
    input.batchNumber = fields::text(map, "batchNumber");
    input.lowStockThreshold = fields::strictInteger(map, "lowStockThreshold", kExtractedLineRecord);

    // The placeholder is set only now. Put in before the checks above, its twelve characters would
    // pass the length test and the missing name would go unflagged.
    input.name = name.isEmpty() ? QStringLiteral("Unnamed Item") : name;
    input.unit = unit.isEmpty() ? QStringLiteral("pcs") : unit;
    // No tax basis is read from the map, so the constructor works it out from the prices.
    return SmartExtractedItem(std::move(input));
}

// Absent values are left out and not written as null. The keys are the first spellings fromJson
// looks for, so the output can be read back by it.
JsonMap SmartExtractedItem::toJson() const
{
    JsonMap map = JsonMap::object();
    // The namespace has to be spelled out: inside this member function a plain toJson would find
    // the member of the same name, which takes no argument.
    map["id"] = tarvello::toJson(id);
    map["name"] = tarvello::toJson(name);
    map["quantity"] = quantity;
    map["unit"] = tarvello::toJson(unit);
    auto putText = [&map](const char *key, const std::optional<QString> &value) {
        if (value)
            map[key] = tarvello::toJson(*value);
    };
    auto putNumber = [&map](const char *key, const std::optional<double> &value) {
        if (value)
            map[key] = *value;
    };
    putText("secondaryUnit", secondaryUnit);
    putNumber("conversionRate", conversionRate);
    putText("sku", sku);
    putText("barcode", barcode);
    putText("category", category);
    putText("brand", brand);
    putText("description", description);
    putNumber("purchasePrice", purchasePrice);
    putNumber("sellingPrice", sellingPrice);
    putNumber("mrp", mrp);
    putNumber("taxRate", taxRate);
    putNumber("cgstRate", cgstRate);
    putNumber("sgstRate", sgstRate);
    putNumber("igstRate", igstRate);
    putText("hsnCode", hsnCode);
    putText("batchNumber", batchNumber);
    if (expiryDate)
        map["expiryDate"] = tarvello::toJson(isoDateTimeText(*expiryDate));
    if (lowStockThreshold)
        map["lowStockThreshold"] = *lowStockThreshold;
    map["confidence"] = confidence;
    map["needsReview"] = needsReview;
    putText("reviewReason", reviewReason);
    return map;
}

// Builds a new input and runs the constructor again. An absent change keeps the old value, so a
// field cannot be cleared by leaving it unset.
SmartExtractedItem SmartExtractedItem::copyWith(const SmartExtractedItemChanges &changes) const
{
    SmartExtractedItemInput input;
    // Passing the id on is what keeps the copy the same item; without it the constructor would
    // generate a new one.
    input.id = id;
    input.name = changes.name.value_or(name);
    input.quantity = changes.quantity.value_or(quantity);
    input.unit = changes.unit.value_or(unit);
    input.secondaryUnit = secondaryUnit;
    input.conversionRate = conversionRate;
    // A blank replacement is treated by the constructor as no code, and the barcode then takes its
    // place.
    input.sku = changes.sku ? changes.sku : sku;
    input.barcode = changes.barcode ? changes.barcode : barcode;
    input.category = changes.category ? changes.category : category;
    input.brand = changes.brand ? changes.brand : brand;
    input.description = changes.description ? changes.description : description;
    input.purchasePrice = changes.purchasePrice ? changes.purchasePrice : purchasePrice;
    // The current price goes in as an explicit one, derived or not, so it does not follow other
    // changes. If it came from an MRP of 100 and only the MRP is changed to 120, the selling price
    // remains 100.
    input.sellingPrice = changes.sellingPrice ? changes.sellingPrice : sellingPrice;
    input.mrp = changes.mrp ? changes.mrp : mrp;
    // The same holds for the tax rate: once set it is passed as given and not summed again from
    // its parts.
    input.taxRate = changes.taxRate ? changes.taxRate : taxRate;
    input.cgstRate = cgstRate;
    input.sgstRate = sgstRate;
    input.igstRate = igstRate;
    input.hsnCode = hsnCode;
    input.batchNumber = changes.batchNumber ? changes.batchNumber : batchNumber;
    input.expiryDate = changes.expiryDate ? changes.expiryDate : expiryDate;
    input.lowStockThreshold = lowStockThreshold;
    input.confidence = confidence;
    // Any copy counts as reviewed, even one without changes. The reason and the confidence stay as
    // a record of the original reading.
    input.needsReview = false;
    input.reviewReason = reviewReason;
    // Always handing over a value keeps the constructor from deriving the basis anew when the MRP
    // changes.
    input.isTaxInclusive = changes.isTaxInclusive.value_or(isTaxInclusive);
    return SmartExtractedItem(std::move(input));
}

// The constructor keeps most texts and numbers as given, so they are tidied here: blank optional
// texts become absent, and prices or rates that are missing or not finite become 0. Both
// timestamps take the same `now`.
Product SmartExtractedItem::toProduct(const QDateTime &now) const
{
    Product product;
    product.id = id;
    product.userId = QStringLiteral("local_default_user");
    product.name = name.trimmed();
    const std::optional<QString> trimmedSku = extractedTrimmedCode(sku);
    const std::optional<QString> trimmedBarcode = extractedTrimmedCode(barcode);
    product.sku = trimmedSku ? trimmedSku : trimmedBarcode;
    product.barcode = trimmedBarcode ? trimmedBarcode : trimmedSku;
    product.category = extractedTrimmedOrAbsent(category);
    product.brand = extractedTrimmedOrAbsent(brand);
    product.description = extractedTrimmedOrAbsent(description);
    product.unit = unit.trimmed().toLower();
    product.tags = isTaxInclusive ? QStringLiteral("tax_inclusive") : QStringLiteral("tax_exclusive");
    const std::optional<double> selling = extractedFinite(sellingPrice);
    product.purchasePrice = extractedFinite(purchasePrice).value_or(0);
    product.sellingPrice = selling.value_or(0);
    // Without a usable MRP the selling price stands in. An MRP of 0 is a usable value and stays 0.
    product.mrp = extractedFinite(mrp) ? *extractedFinite(mrp) : selling.value_or(0);
    product.taxRate = extractedFinite(taxRate).value_or(0);
    product.hsnCode = extractedTrimmedOrAbsent(hsnCode);
    product.expiryDate = expiryDate;
    product.minStock = lowStockThreshold;
    product.maxStock = std::nullopt;
    // The quantity on the bill becomes the product's stock, and a non-finite one counts as none.
    product.currentStock = extractedFiniteOr(quantity, 0);
    product.trackStock = true;
    product.imagePath = std::nullopt;
    product.createdAt = now;
    product.updatedAt = now;
    product.isActive = true;
    product.wholesalePrice = 0;
    product.minWholesaleQty = 0;
    product.secondaryUnit = secondaryUnit;
    // A factor of 1 is neutral, so an item without a known conversion is neither scaled up nor
    // down.
    product.conversionRate = extractedFinite(conversionRate).value_or(1);
    product.batchNumber = extractedTrimmedOrAbsent(batchNumber);
    product.syncStatus = QStringLiteral("local_only");
    product.syncVersion = 1;
    return product;
}

// Tries the most detailed label first and returns at the first match, so the order of the tests is
// part of the result. The text is empty when no rate is above zero.
QString SmartExtractedItem::formattedTaxDisplay() const
{
    if (cgstRate && sgstRate && (*cgstRate > 0 || *sgstRate > 0)) {
        // A stated overall rate is preferred to the sum. CGST 2.5, SGST 2.5 and a tax rate of 5
        // give "CGST: 2.5% + SGST: 2.5% (5% GST)".
        const double total = taxRate ? *taxRate : *cgstRate + *sgstRate;
        return QStringLiteral("CGST: ") + extractedShortRate(*cgstRate) + QStringLiteral("% + SGST: ")
            + extractedShortRate(*sgstRate) + QStringLiteral("% (") + extractedWholeRate(total)
            + QStringLiteral("% GST)");
    }
    // Reaching this with a positive CGST means the SGST is absent, as the pair was handled above.
    if (cgstRate && *cgstRate > 0)
        return QStringLiteral("CGST: ") + extractedWholeRate(*cgstRate) + QStringLiteral("%");
    if (sgstRate && *sgstRate > 0)
        return QStringLiteral("SGST: ") + extractedWholeRate(*sgstRate) + QStringLiteral("%");
    if (igstRate && *igstRate > 0)
        return QStringLiteral("IGST: ") + extractedWholeRate(*igstRate) + QStringLiteral("%");
    // The plain GST label comes last, for items that carry an overall rate but no positive
    // component.
    if (taxRate && *taxRate > 0)
        return QStringLiteral("GST: ") + extractedWholeRate(*taxRate) + QStringLiteral("%");
    return {};
}

} // namespace tarvello
