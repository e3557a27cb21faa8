// The free-text line parser.
#include "core/services/document/docx_text_parser.h"

#include "core/services/document/universal_extraction_heuristics.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace tarvello::DocxExtractor {

namespace {

using Heuristics = UniversalExtractionHeuristics;

// The pattern must hold its number in group 1. The result is empty both when the label is missing
// and when the captured text does not read as a number.
std::optional<double> firstNumberAfter(const QRegularExpression &pattern, const QString &line)
{
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    return bill_text::capturedNumber(m, 1);
}

std::optional<QString> firstWordAfter(const QRegularExpression &pattern, const QString &line)
{
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

// What every line item takes from its whole line: the labelled fields and the pack, with the
// pack's rates before the labelled ones.
void takeLineDetails(SmartExtractedItemInput &input, const QString &line, const PackDetails &pack)
{
    // The fields are read from the whole line, not from the name or the quantity part, so a price
    // or batch is found wherever it stands.
    const LineFields fields = extractPricesAndFieldsFromLine(line);
    input.sellingPrice = fields.sellingPrice;
    input.purchasePrice = fields.purchasePrice;
    input.mrp = fields.mrp;
    input.barcode = fields.barcode;
    // The line parser reads no separate stock code, so the barcode fills both fields, or leaves
    // both empty.
    input.sku = fields.barcode;
    input.batchNumber = fields.batch;
    input.expiryDate = fields.expiry;
    // Each rate falls back on its own: a pack that knows only the total rate still lets the
    // labelled CGST and SGST halves through.
    input.taxRate = pack.taxRate ? pack.taxRate : fields.taxRate;
    input.cgstRate = pack.cgstRate ? pack.cgstRate : fields.cgstRate;
    input.sgstRate = pack.sgstRate ? pack.sgstRate : fields.sgstRate;
    input.secondaryUnit = pack.secondaryUnit;
    input.conversionRate = pack.packCount;
}

// The limit of eight words keeps sentences from becoming products. separatedItem and spacedItem
// both ask this before they build an item; looseItem applies looser checks of its own.
bool isItemName(const QString &name)
{
    return !name.isEmpty() && !isIgnoredHeader(name) && bill_text::wordCount(name) <= 8
        && Heuristics::isValidProductName(name);
}

// Name and quantity are taken as given, so callers must have checked them with isItemName and for
// a quantity above zero.
SmartExtractedItem lineItem(const QString &line, const std::optional<QString> &category, const QString &name,
    double quantity, const QString &unit, double confidence)
{
    const PackDetails pack = extractPackDetailsAndTax(line);
    SmartExtractedItemInput input;
    input.name = name;
    input.quantity = quantity;
    // A pack overrides the unit written on the line: with "10's" present, the item is counted in
    // strips, and takeLineDetails records 10 tablets to the strip. Without a pack, a missing unit
    // becomes "pcs".
    input.unit = pack.secondaryUnit ? QStringLiteral("strip") : (unit.isEmpty() ? QStringLiteral("pcs") : unit);
    input.category = category;
    input.confidence = confidence;
    input.needsReview = false;
    takeLineDetails(input, line, pack);
    return SmartExtractedItem(std::move(input));
}

// "name — 10 strips", "name – 10", "name - 10", "name: 10": the first separator that gives a
// named, counted item.
std::optional<SmartExtractedItem> separatedItem(const QString &line, const std::optional<QString> &category)
{
    static const QRegularExpression priceWord(
        QStringLiteral("purchase|mrp"), QRegularExpression::CaseInsensitiveOption);
    // The order matters: dashes come before the colon, so in "Soap - 10 pcs MRP: 40" the dash
    // splits off the name and the colon stays with the price. The plain hyphen needs a space on
    // both sides, which keeps names such as "B-12" whole.
    for (const QString &separator :
        { QStringLiteral("—"), QStringLiteral("–"), QStringLiteral(" - "), QStringLiteral(":") }) {
        if (!line.contains(separator))
            continue;
        QStringList sides = line.split(separator);
        const QString name = sides.takeFirst().trimmed();
        // Only the first piece is the name; the others are joined again. "Soap - 10 pcs - MRP: 40"
        // leaves "10 pcs MRP: 40", from which 10 and "pcs" are read, while lineItem finds the
        // price in the full line.
        const QString rest = sides.join(QLatin1Char(' ')).trimmed();
        if (!isItemName(name))
            continue;
        // After a colon, a long rest is a description unless it carries prices.
        if (separator == QLatin1String(":") && bill_text::wordCount(rest) > 5 && !rest.contains(priceWord))
            continue;
        const ParsedQty quantity = extractNumberAndUnit(rest);
        // A rest that does not begin with a count, or counts zero, moves on to the next separator
        // instead of ending the search.
        if (!quantity.matched || !(quantity.value > 0))
            continue;
        return lineItem(line, category, name, quantity.value, quantity.unit.value_or(QString()), 1.0);
    }
    return std::nullopt;
}

// The pattern must capture the name, the number and the unit word, in that order. The last may be
// empty, and lineItem then fills in a unit.
std::optional<SmartExtractedItem> spacedItem(
    const QString &line, const std::optional<QString> &category, const QRegularExpression &pattern, double confidence)
{
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    const QString name = m.captured(1).trimmed();
    bool ok = false;
    double quantity = m.captured(2).toDouble(&ok);
    if (!ok)
        quantity = 1;
    if (!isItemName(name) || !(quantity > 0))
        return std::nullopt;
    return lineItem(line, category, name, quantity, m.captured(3).trimmed().toLower(), confidence);
}

// The loose second pass over one line: any count in it, with the rest of the line as name.
std::optional<SmartExtractedItem> looseItem(const QString &line, const std::optional<QString> &category)
{
    // The number is taken whole ("12 kg" is never read as 1 before "2 kg"), and a weight or
    // volume is no count.
    static const QRegularExpression count(
        QStringLiteral("(?<![a-zA-Z0-9])([0-9]+(?:\\.[0-9]+)?)(?![0-9]|\\.[0-9])"
                       "(?!\\s*(?:kg|kgs|g|gm|gms|ml|l|ltr|ltrs|oz|mg))\\s*([a-zA-Z]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dashes(QStringLiteral("[-—:|_]"));

    if (line.size() < 3 || isIgnoredHeader(line) || Heuristics::isIgnoredInvoiceLine(line))
        return std::nullopt;
    const QRegularExpressionMatch m = count.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    double quantity = m.captured(1).toDouble(&ok);
    // Unlike the stricter readers, this pass turns a zero count into 1 and keeps the line, since
    // the item is marked for review anyway.
    if (!ok || !(quantity > 0))
        quantity = 1;
    const QString word = m.captured(2).trimmed().toLower();

    QString name = line;
    name.remove(name.indexOf(m.captured(0)), m.capturedLength(0));
    name = name.replace(dashes, QStringLiteral(" ")).trimmed();
    // The removed text covers the number and the word after it, so "12 pcs" leaves no name and
    // gives no item. The heading and invoice tests run again because they may hold for the name
    // alone, once the count is gone.
    if (name.isEmpty() || isIgnoredHeader(name) || Heuristics::isIgnoredInvoiceLine(name))
        return std::nullopt;

    // The pack is read from the full line, since the name has already lost its count and marks.
    const PackDetails pack = extractPackDetailsAndTax(line);
    SmartExtractedItemInput input;
    input.name = name;
    input.quantity = quantity;
    // The word after the count becomes the unit only if it is a known one. Otherwise the pack
    // decides: tablets and capsules come in strips, other packs in boxes, and a line without a
    // pack is counted in "pcs".
    if (bill_text::isUnitWord(word))
        input.unit = word;
    else if (!pack.secondaryUnit)
        input.unit = QStringLiteral("pcs");
    else if (*pack.secondaryUnit == QLatin1String("tablet") || *pack.secondaryUnit == QLatin1String("capsule"))
        input.unit = QStringLiteral("strip");
    else
        input.unit = QStringLiteral("box");
    takeLineDetails(input, line, pack);
    input.category = category;
    // Any number in the line may have been taken as the count, so the item gets a lower confidence
    // than parseItemLine gives and is flagged for review.
    input.confidence = 0.85;
    input.needsReview = true;
    input.reviewReason = QStringLiteral("Extracted via on-device OCR. Please verify details.");
    return SmartExtractedItem(std::move(input));
}

} // namespace

LineFields extractPricesAndFieldsFromLine(const QString &line)
{
    constexpr auto ignoreCase = QRegularExpression::CaseInsensitiveOption;
    // A label's blanks and marks are one class ("[:=₹Rs\s]*", not "\s*[:=₹Rs\s]*"): the same
    // matches, without two quantifiers competing for every blank. "Expiry Date" is one label,
    // so the word "Date" is never taken for the expiry.
    static const QRegularExpression purchase(
        QStringLiteral("(?:purchase|cost|pur|cp|buy)[:=₹Rs\\s]*([0-9]+(?:\\.[0-9]+)?)"), ignoreCase);
    static const QRegularExpression mrp(
        QStringLiteral("(?:mrp|m\\.r\\.p)[:=₹Rs\\s]*([0-9]+(?:\\.[0-9]+)?)"), ignoreCase);
    static const QRegularExpression selling(
        QStringLiteral("(?:selling|sale|retail|sp|rate|price)[:=₹Rs\\s]*([0-9]+(?:\\.[0-9]+)?)"), ignoreCase);
    static const QRegularExpression labelledBarcode(
        QStringLiteral("(?:barcode|bar code|ean|upc)[:=\\s]*([0-9a-zA-Z]+)"), ignoreCase);
    // An unlabelled number is taken only when it stands alone and has 8 to 14 digits, which leaves
    // out ordinary quantities and prices. A labelled barcode goes first and may contain letters.
    static const QRegularExpression bareBarcode(QStringLiteral("\\b([0-9]{8,14})\\b"));
    static const QRegularExpression batch(QStringLiteral("(?:batch|lot)[:=#\\s]*([0-9a-zA-Z-]+)"), ignoreCase);
    // The value ends at the first blank, so "Exp: Mar-2026" reaches parseDate whole because it is
    // written without spaces.
    static const QRegularExpression expiry(
        QStringLiteral("(?:exp(?:iry)?(?:\\s*date)?|validity)[:=\\s]*([0-9a-zA-Z/-]+)"), ignoreCase);
    static const QRegularExpression cgstHalf(QStringLiteral("CGST\\s*[:=@-]?\\s*(\\d+(?:\\.\\d+)?)%"), ignoreCase);
    static const QRegularExpression sgstHalf(QStringLiteral("SGST\\s*[:=@-]?\\s*(\\d+(?:\\.\\d+)?)%"), ignoreCase);
    static const QRegularExpression totalRate(
        QStringLiteral("(?:GST|IGST|TAX)\\s*[:@-]?\\s*(\\d+(?:\\.\\d+)?)%"), ignoreCase);

    // By default \s matches only ASCII blanks, so no-break spaces must be replaced before the
    // patterns run, or a label and its number would not connect.
    const QString plain = bill_text::plainSpaces(line);
    LineFields fields;
    fields.purchasePrice = firstNumberAfter(purchase, plain);
    fields.mrp = firstNumberAfter(mrp, plain);
    fields.sellingPrice = firstNumberAfter(selling, plain);
    // The selling price falls back to the MRP first and the purchase price second: "MRP 40 cost
    // 30" sells at 40, and "Cost 30" alone at 30.
    if (!fields.sellingPrice)
        fields.sellingPrice = fields.mrp ? fields.mrp : fields.purchasePrice;
    fields.barcode = firstWordAfter(labelledBarcode, plain);
    if (!fields.barcode)
        fields.barcode = firstWordAfter(bareBarcode, plain);
    fields.batch = firstWordAfter(batch, plain);
    // An expiry that parseDate cannot read is left empty; its text is not kept.
    if (const auto expiryText = firstWordAfter(expiry, plain))
        fields.expiry = parseDate(*expiryText);
    // The split must be tried first, because the total pattern also matches the "GST" inside
    // "CGST". "CGST 6% SGST 6%" gives 6 + 6 = 12 here, where the total pattern would stop at the
    // first 6.
    if (const auto split = bill_text::findSplitTax(plain, cgstHalf, sgstHalf)) {
        fields.cgstRate = split->cgst;
        fields.sgstRate = split->sgst;
        fields.taxRate = split->cgst + split->sgst;
    } else {
        fields.taxRate = firstNumberAfter(totalRate, plain);
    }
    return fields;
}

std::optional<SmartExtractedItem> parseItemLine(const QString &line, const std::optional<QString> &category)
{
    static const QRegularExpression spacedColumns(
        QStringLiteral("^(.+?)(?:\\s{2,}|\\t+)([0-9]+(?:\\.[0-9]+)?)\\s*([a-zA-Z]*)$"));
    // The name is matched as short as possible, but the pattern must reach the line's end, so the
    // last number is the count: "Dolo 650 10 pcs" is split into "Dolo 650", 10 and "pcs".
    static const QRegularExpression spaced(QStringLiteral("^(.+?)\\s+([0-9]+(?:\\.[0-9]+)?)\\s*([a-zA-Z]*)$"));

    const QString plain = bill_text::plainSpaces(line);
    // These marks and a length above 200 characters point to prose, not to an item, so such a line
    // is given up before any pattern runs.
    if (isIgnoredHeader(plain) || plain.size() > 200 || plain.contains(QLatin1Char(';'))
        || plain.contains(QLatin1Char('?')) || plain.contains(QLatin1Char('!')))
        return std::nullopt;
    // Separators go before the spaced forms, which would also match "Soap - 10 pcs" but leave the
    // dash in the name, as "Soap -".
    if (auto item = separatedItem(plain, category))
        return item;
    // A gap of two or more blanks looks like a column edge and earns full confidence. The
    // single-space pattern would match such a line as well, so it comes last, with 0.9.
    if (auto item = spacedItem(plain, category, spacedColumns, 1.0))
        return item;
    return spacedItem(plain, category, spaced, 0.9);
}

QList<SmartExtractedItem> extractItemsFromText(const QString &text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    const QString plain = bill_text::plainSpaces(text);
    if (plain.trimmed().isEmpty())
        throw BillExtractionError(QStringLiteral("No readable text found in image."));

    QStringList lines;
    for (const QString &rawLine : plain.split(lineBreaks)) {
        const QString trimmed = rawLine.trimmed();
        // No bill line is this long; leaving such lines out keeps every pattern's work bounded.
        if (!trimmed.isEmpty() && trimmed.size() <= bill_text::kLongestLine)
            lines.append(trimmed);
    }

    QList<SmartExtractedItem> items;
    std::optional<QString> category;
    for (const QString &line : lines) {
        if (Heuristics::isIgnoredInvoiceLine(line))
            continue;
        // A heading needs fewer than five words and holds until the next one. An ignored phrase
        // such as "Total:" leaves the current category unchanged and goes on to the item readers.
        if (line.endsWith(QLatin1Char(':')) && bill_text::wordCount(line) < 5) {
            const QString heading = QString(line).remove(QLatin1Char(':')).trimmed();
            if (!isIgnoredHeader(heading)) {
                category = heading;
                continue;
            }
        }
        // The tabular reader sees each line first, and parseItemLine gets only what it refuses, so
        // a line never yields two items in this pass.
        if (auto item = Heuristics::parseTabularInvoiceLine(line, category))
            items.append(std::move(*item));
        else if (auto loneItem = parseItemLine(line, category))
            items.append(std::move(*loneItem));
    }
    // The loose pass runs only when the strict one found nothing in the whole text, so its guesses
    // never mix with firmer items.
    if (!items.isEmpty())
        return items;

    for (const QString &line : lines) {
        if (auto item = looseItem(line, category))
            items.append(std::move(*item));
    }
    // The function ends with at least one item or an exception, so callers never receive an empty
    // list.
    if (items.isEmpty())
        throw BillExtractionError(QStringLiteral("No recognizable product names and quantities found in this image."));
    return items;
}

} // namespace tarvello::DocxExtractor
