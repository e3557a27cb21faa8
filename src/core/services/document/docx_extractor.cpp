/*
 * Turns the bytes of a Word document into bill items with invoice details, or into plain text. The
 * document part is taken out of the zip, decoded, and the body's direct children are streamed in
 * document order to a visitor that handles tables and paragraphs. A table becomes a grid of cell
 * texts; its columns get their roles from a heading row or, failing that, from the look of the
 * values, and every row then passes the same completing rules. Paragraphs feed the invoice
 * details, may set the category that later items inherit, or are tried as a single item line.
 * Order matters for both: a category holds until the next one, and an invoice detail once found is
 * kept.
 */
#include "core/services/document/docx_extractor.h"

#include "core/services/document/docx_text_parser.h"
#include "core/services/document/universal_extraction_heuristics.h"
#include "libs/office_formats/office_archive_limits.h"
#include "libs/office_formats/office_package_reader.h"

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <cmath>
#include <memory>
#include <vector>

namespace tarvello::DocxExtractor {

namespace {

// Shared by the two steps that can fail on a damaged archive: opening the zip and unpacking the
// document part.
const QString kCorruptDocx
    = QStringLiteral("Failed to read DOCX file. The file may be corrupted or not a valid Word document.");

using Grid = std::vector<QStringList>;

// Direct child elements of `node` named `name` as written.
std::vector<const OfficeXmlNode *> childrenNamed(const OfficeXmlNode &node, QLatin1String name)
{
    // The pointers are borrowed from `node` and last no longer than it does. Since deeper levels
    // are not searched, the rows of a table nested in a cell do not mix with the outer table's
    // rows.
    std::vector<const OfficeXmlNode *> found;
    for (const auto &child : node.children) {
        if (child->isElement && child->qualifiedName == name)
            found.push_back(child.get());
    }
    return found;
}

// Walks the tree depth first and adds the text of each w:t, so runs wrapped in other elements,
// such as hyperlinks, are found too. Pieces are joined with nothing between them, because Word may
// split one word over several runs: "So" and "ap" must give "Soap".
void appendRunText(const OfficeXmlNode &node, QString &out)
{
    for (const auto &child : node.children) {
        if (!child->isElement)
            continue;
        if (child->qualifiedName == QLatin1String("w:t"))
            out += child->innerText();
        else
            appendRunText(*child, out);
    }
}

// A cell's paragraphs are joined with a space: "Bath Soap" above "100 g" reads "Bath Soap 100 g".
// Empty paragraphs are dropped first, so they leave no double spaces.
QString cellText(const OfficeXmlNode &cell)
{
    QStringList parts;
    for (const OfficeXmlNode *paragraph : childrenNamed(cell, QLatin1String("w:p"))) {
        const QString text = extractParagraphText(*paragraph);
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QLatin1Char(' ')).trimmed();
}

// Every row's cell texts; rows with no text are left out.
Grid readGrid(const OfficeXmlNode &table)
{
    Grid grid;
    for (const OfficeXmlNode *row : childrenNamed(table, QLatin1String("w:tr"))) {
        QStringList cells;
        bool any = false;
        for (const OfficeXmlNode *cell : childrenNamed(*row, QLatin1String("w:tc"))) {
            // An empty cell is added as well. Leaving it out would move the cells after it one
            // column to the left, away from their headings.
            cells << cellText(*cell);
            any = any || !cells.back().isEmpty();
        }
        // Grid indexes therefore count rows with text, not the rows of the Word table; the row
        // limits used further down count the same way.
        if (any)
            grid.push_back(cells);
    }
    return grid;
}

// The zero-based column of each role, absent when the table has none. Two roles may share a
// column, as selling and MRP do once a heading row has been settled.
struct ColumnMap
{
    std::optional<int> purchase, mrp, selling, cgst, sgst, igst, tax, quantity, unit, category, brand, barcode, hsn,
        batch, sku, expiry, lowStock, discount, name;
};

// A case-sensitive search inside the text, so callers pass it lower-cased. Short words also hit
// inside longer ones, which is why the order of the heading tests matters. The words are decoded
// as UTF-8 because some carry the rupee sign.
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QString::fromUtf8(word)))
            return true;
    }
    return false;
}

// For words too short or too common to be searched inside a heading: "no" would also be found in
// "notes".
bool equalsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text == QString::fromUtf8(word))
            return true;
    }
    return false;
}

// Built on first use and then shared. All entries are lower-case, so a cell has to be lower-cased
// before the lookup.
const QSet<QString> &unitWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *word : { "packet", "packets", "pkt", "pkts", "piece", "pieces", "pc", "pcs", "kg", "kgs",
                 "kilo", "kilogram", "kilograms", "g", "gm", "gms", "gram", "grams", "mg", "milligram", "bottle",
                 "bottles", "btl", "box", "boxes", "bx", "can", "cans", "carton", "cartons", "liter", "liters", "litre",
                 "litres", "l", "ltr", "ltrs", "ml", "milliliter", "meter", "meters", "metre", "m", "dozen", "dozens",
                 "dz", "bag", "bags", "tray", "trays", "strip", "strips", "tube", "tubes", "roll", "rolls", "pair",
                 "pairs", "set", "sets", "ream", "reams", "pack", "packs" })
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

// Classifies one heading cell into `map`.
void classifyHeading(const QString &raw, int column, ColumnMap &map)
{
    // "cp" counts only as a word of its own: "cp", "cp ₹" and "cp:" match, "cpu" does not.
    static const QRegularExpression cp(QStringLiteral("(^|\\s)cp(\\s|$|[₹:])"));
    const QString t = raw.trimmed().toLower();
    // A "CGST Amt" column holds money, not a percentage. With this flag it is kept out of the rate
    // roles.
    const bool amount = containsAny(t, { "amt", "amount" });
    // Serial-number columns leave before the tests below, where "item no" would be taken for the
    // product name because it contains "item".
    if (equalsAny(
            t, { "no", "no.", "s.no", "s.no.", "sr no", "sr. no", "sl no", "sl. no", "#", "item no", "sl", "sr" }))
        return;
    // The first test that fits wins, so narrow words must stay above the wider ones they contain.
    // "Max Retail Price" has to meet "max retail" before "retail", "CGST %" has to meet "cgst"
    // before "gst", "Low Stock" comes before "stock", and "Discount" before "count". When two
    // columns fit the same role, the one further right normally replaces the other.
    if (containsAny(t, { "purchase", "pur ", "pur.", "pur ₹" })
        || containsAny(t, { "pur price", "cost", "c.p", "buy", "inward rate", "inward price" })
        || cp.match(t).hasMatch())
        map.purchase = column;
    else if (containsAny(t, { "mrp", "m.r.p", "max retail" }))
        map.mrp = column;
    else if (containsAny(t, { "selling", "sell", "sale", "retail", "sp", "s.p", "outward rate", "outward price" }))
        map.selling = column;
    else if (t.contains(QLatin1String("cgst")) && !amount)
        map.cgst = column;
    else if (containsAny(t, { "sgst", "utgst" }) && !amount)
        map.sgst = column;
    else if (t.contains(QLatin1String("igst")) && !amount)
        map.igst = column;
    else if (containsAny(t, { "gst", "tax", "vat", "cess" })
        && !containsAny(t, { "amt", "amount", "val", "value", "taxable", "total" }))
        map.tax = column;
    else if (containsAny(t, { "qty", "quantity" }))
        map.quantity = column;
    else if (containsAny(t, { "min stock", "low stock" }))
        map.lowStock = column;
    else if (t.contains(QLatin1String("stock")))
        map.quantity = column;
    else if (t.contains(QLatin1String("discount")))
        map.discount = column;
    else if (containsAny(t, { "count", "opening", "bal", "units" }))
        map.quantity = column;
    else if (equalsAny(t, { "unit", "uom", "measure" }) || containsAny(t, { "packing", "pack" }))
        map.unit = column;
    else if (containsAny(t, { "category", "group", "dept", "department" }) || t == QLatin1String("cat"))
        map.category = column;
    else if (containsAny(t, { "brand", "make", "company", "mfg", "manufacturer" }))
        map.brand = column;
    else if (containsAny(t, { "barcode", "bar code", "upc", "ean", "scan" }))
        map.barcode = column;
    else if (containsAny(t, { "hsn", "sac" }))
        map.hsn = column;
    else if (containsAny(t, { "batch", "lot" }))
        map.batch = column;
    else if (containsAny(t, { "sku", "item code", "product code" })
        || (t.contains(QLatin1String("code")) && !containsAny(t, { "bar", "hsn" })))
        map.sku = column;
    else if (containsAny(t, { "expiry", "exp date", "exp.", "exp ", "best before", "validity", "use by" }))
        map.expiry = column;
    else if (containsAny(t, { "reorder", "threshold", "alert" }))
        map.lowStock = column;
    else if (t.contains(QLatin1String("disc")))
        map.discount = column;
    else if (equalsAny(t, { "price", "rate", "amount" }) || containsAny(t, { "price ₹", "rate ₹" })) {
        if (!map.selling && !map.purchase)
            map.selling = column;
    } else if (containsAny(t, { "item", "product", "particulars", "name" })
        || containsAny(t, { "desc", "title", "good" }))
        map.name = column;
}

// Gives nothing for "12.0", "12 pcs" or a figure beyond 64 bits.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> decimalNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Guesses the columns of a table without headings by counting what kinds of value each one holds.
// Rows such as "Bath Soap | 12 | 45.00" make column 0 the name, column 1 the quantity and column 2
// the selling price.
ColumnMap inferColumns(const Grid &grid)
{
    int columns = 0;
    // Sized by the widest row, so the counting loop can index by any cell's column; shorter rows
    // simply add less.
    for (const QStringList &row : grid)
        columns = std::max(columns, int(row.size()));
    enum Kind { barcodeLike, dateLike, unitLike, textLike, priceLike, wholeLike, kindCount };
    std::vector<std::array<int, kindCount>> counts(std::size_t(columns), std::array<int, kindCount> {});
    static const QRegularExpression barcode(QStringLiteral("^\\d{8,14}$"));
    static const QRegularExpression currency(
        QStringLiteral("[₹$€£]|rs\\.?"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression twoDecimals(QStringLiteral("^\\d+\\.\\d{2}$"));
    // The first 15 rows are enough for the guess and keep its cost flat for long tables.
    for (std::size_t r = 0; r < std::min<std::size_t>(grid.size(), 15); ++r) {
        const QStringList &row = grid[r];
        for (int c = 0; c < row.size(); ++c) {
            const QString &cell = row[c];
            // Blanks and dashes say nothing about a column and must not count for any kind.
            if (cell.isEmpty() || cell == QLatin1String("-")
                || cell.compare(QLatin1String("n/a"), Qt::CaseInsensitive) == 0)
                continue;
            auto &count = counts[std::size_t(c)];
            // Each cell counts for one kind at most, and the order decides which: a 13-digit code
            // is also a whole number, so the barcode test has to come first. "45.00" and "45.5"
            // count as prices, "45" as a whole number, and other text needs at least 6 characters
            // to count as a name.
            if (barcode.match(cell).hasMatch())
                ++count[barcodeLike];
            else if (parseDate(cell))
                ++count[dateLike];
            else if (unitWords().contains(cell.toLower()))
                ++count[unitLike];
            else if (currency.match(cell).hasMatch() || twoDecimals.match(cell).hasMatch())
                ++count[priceLike];
            else if (wholeNumber(cell))
                ++count[wholeLike];
            else if (decimalNumber(cell))
                ++count[priceLike];
            else if (cell.size() >= 6)
                ++count[textLike];
        }
    }
    std::vector<bool> taken(std::size_t(columns), false);
    // Picks the free column with the most cells of a kind. Starting from 0 means a column without
    // a single such cell is not chosen, and the strict comparison keeps the leftmost column on a
    // tie.
    const auto best = [&](Kind kind, std::optional<int> excluded = std::nullopt) -> std::optional<int> {
        std::optional<int> chosen;
        int highest = 0;
        for (int c = 0; c < columns; ++c) {
            if (taken[std::size_t(c)] || c == excluded)
                continue;
            if (counts[std::size_t(c)][kind] > highest) {
                highest = counts[std::size_t(c)][kind];
                chosen = c;
            }
        }
        return chosen;
    };
    ColumnMap map;
    // Marks the column as used, so a later role cannot claim it as well.
    const auto give = [&](Kind kind, std::optional<int> &role) {
        role = best(kind);
        if (role)
            taken[std::size_t(*role)] = true;
    };
    // The most recognisable kinds choose first and the name picks from what they leave.
    give(barcodeLike, map.barcode);
    give(dateLike, map.expiry);
    give(unitLike, map.unit);
    give(textLike, map.name);
    map.selling = best(priceLike);
    // The selling column was not marked as taken, so it is excluded here by hand; one column must
    // not serve as both price and quantity.
    map.quantity = best(wholeLike, map.selling);
    return map;
}

// Rows can be shorter than the heading row, so the index is checked against each row. A missing
// column, a short row and an empty cell all come back as empty text.
QString cellAt(const QStringList &row, const std::optional<int> &column)
{
    return column && *column < row.size() ? row[*column] : QString();
}

// Tells a cell that exists but is empty from one that is not there, which cellAt() cannot.
bool hasCell(const QStringList &row, const std::optional<int> &column)
{
    return column && *column < row.size();
}

// The discount travels beside the item's input because it is used up in completeRow(), where it
// lowers the purchase price.
struct RowValues
{
    SmartExtractedItemInput input;
    std::optional<double> discount;
};

// Reads one row by its column roles. Values that are missing or unreadable stay absent, apart from
// quantity and unit, which fall back to 1 and "pcs".
RowValues readMappedRow(const QStringList &row, const ColumnMap &map, const std::optional<QString> &category)
{
    RowValues values;
    SmartExtractedItemInput &in = values.input;
    in.name = cellAt(row, map.name).trimmed();
    in.quantity = 1;
    in.unit = QStringLiteral("pcs");
    if (hasCell(row, map.quantity)) {
        const ParsedQty qty = extractNumberAndUnit(cellAt(row, map.quantity));
        // A quantity of 0 or one that cannot be read keeps the default of 1, so the row still
        // yields an item.
        if (qty.matched && qty.value > 0) {
            in.quantity = qty.value;
            in.unit = qty.unit.value_or(QStringLiteral("pcs"));
        }
    }
    // Must follow the quantity, whose text may bring its own unit: "10 box" with "Strip" in the
    // unit column ends as 10 strip.
    if (const QString unit = cellAt(row, map.unit).trimmed(); !unit.isEmpty())
        in.unit = unit.toLower();
    const auto price = [&](const std::optional<int> &column) {
        return hasCell(row, column) ? parsePrice(cellAt(row, column)) : std::nullopt;
    };
    const auto rate = [&](const std::optional<int> &column) {
        return hasCell(row, column) ? UniversalExtractionHeuristics::parseTaxRate(cellAt(row, column)) : std::nullopt;
    };
    const auto field = [&](const std::optional<int> &column) {
        return hasCell(row, column) ? cleanField(cellAt(row, column)) : std::nullopt;
    };
    in.purchasePrice = price(map.purchase);
    in.sellingPrice = price(map.selling);
    in.mrp = price(map.mrp);
    // Read as a percentage by the same reader as the tax rates, not as an amount of money.
    values.discount = rate(map.discount);
    in.cgstRate = rate(map.cgst);
    in.sgstRate = rate(map.sgst);
    in.igstRate = rate(map.igst);
    in.taxRate = rate(map.tax);
    // Comes after the four rates are stored; called earlier, it would be handed an item without
    // them.
    UniversalExtractionHeuristics::fillTotalTaxRate(in);
    in.barcode = field(map.barcode);
    in.sku = field(map.sku);
    in.hsnCode = field(map.hsn);
    in.batchNumber = field(map.batch);
    if (hasCell(row, map.expiry))
        in.expiryDate = parseDate(cellAt(row, map.expiry));
    if (const QString brand = cellAt(row, map.brand).trimmed(); !brand.isEmpty())
        in.brand = brand;
    const QString ownCategory = cellAt(row, map.category).trimmed();
    // The row's own category wins; otherwise it inherits the one passed in by the caller.
    in.category = ownCategory.isEmpty() ? category : std::optional<QString>(ownCategory);
    if (hasCell(row, map.lowStock)) {
        // The range is checked before the cast because converting a double that does not fit
        // qint64 is undefined behaviour; 9.0e18 lies just below the type's limit of about 9.22e18.
        // Fractions are cut, not rounded: 5.8 becomes 5.
        if (const auto threshold = parsePrice(cellAt(row, map.lowStock));
            threshold && std::isfinite(*threshold) && std::fabs(*threshold) < 9.0e18)
            in.lowStockThreshold = qint64(std::trunc(*threshold));
    }
    return values;
}

// For tables where neither a heading nor a name column was found, so every cell is judged by its
// own look. In "Soap | 12 | ₹45" the name is too short for the column guess but long enough here;
// 12 becomes the quantity and ₹45 goes to the price reader.
RowValues readFreeFormRow(const QStringList &row, const std::optional<QString> &category)
{
    RowValues values;
    SmartExtractedItemInput &in = values.input;
    in.quantity = 1;
    in.unit = QStringLiteral("pcs");
    in.category = category;
    for (const QString &raw : row) {
        const QString cell = raw.trimmed();
        if (cell.isEmpty())
            continue;
        const QString lower = cell.toLower();
        // Currency cells are tested before plain numbers. If the price cannot be read, the field
        // stays empty and the next currency cell gets its turn.
        if (!in.sellingPrice
            && (cell.startsWith(QStringLiteral("₹")) || cell.startsWith(QLatin1Char('$'))
                || lower.startsWith(QLatin1String("rs")))) {
            in.sellingPrice = parsePrice(cell);
            continue;
        }
        if (const auto number = decimalNumber(cell)) {
            // Numbers of 0 or less and from 50000 up are passed over. Of several that fit, the
            // last one stays as the quantity.
            if (*number > 0 && *number < 50000)
                in.quantity = *number;
            continue;
        }
        if (unitWords().contains(lower)) {
            in.unit = lower;
            continue;
        }
        // The first text of at least 4 characters that is not a known heading becomes the name;
        // later texts do not replace it.
        if (in.name.isEmpty() && cell.size() >= 4 && !isIgnoredHeader(cell))
            in.name = cell;
    }
    return values;
}

// The completing rules every row goes through; nothing for rows that name no product.
std::optional<SmartExtractedItem> completeRow(RowValues values)
{
    // The label is optional, so a bare run of 8 to 14 digits inside the name is enough; group 1
    // holds just the digits.
    static const QRegularExpression barcodeInName(
        QStringLiteral("(?:barcode|ean|code|upc)?[:\\s-]*([0-9]{8,14})"), QRegularExpression::CaseInsensitiveOption);
    // Two shapes are accepted, "15-Mar-2026" and "03/27", again with an optional label.
    // parseDate() then decides whether the text is a date.
    static const QRegularExpression expiryInName(
        QStringLiteral(
            "(?:exp|expiry|validity)?[:\\s-]*([0-9]{1,2}[-/][a-zA-Z]{3,9}[-/][0-9]{2,4}|[0-9]{1,2}[-/][0-9]{2,4})"),
        QRegularExpression::CaseInsensitiveOption);
    SmartExtractedItemInput &in = values.input;
    // Drops rows that are not products, such as repeated headings, and quantities from 100000 up;
    // 99999 still passes.
    if (in.name.isEmpty() || isIgnoredHeader(in.name) || !UniversalExtractionHeuristics::isValidProductName(in.name)
        || in.quantity >= 100000)
        return std::nullopt;
    if (!in.barcode) {
        // The name is searched only when the row gave no barcode of its own. The number found
        // serves as both barcode and SKU.
        if (const auto match = barcodeInName.match(in.name); match.hasMatch()) {
            in.barcode = match.captured(1);
            in.sku = match.captured(1);
        }
    }
    if (!in.expiryDate) {
        if (const auto match = expiryInName.match(in.name); match.hasMatch())
            in.expiryDate = parseDate(match.captured(1));
    }
    const PackDetails pack = extractPackDetailsAndTax(in.name);
    in.secondaryUnit = pack.secondaryUnit;
    in.conversionRate = pack.packCount;
    // A rate from the table's own columns outranks one read out of the product name.
    if (!in.taxRate)
        in.taxRate = pack.taxRate;
    // A purchase price of 200 with a discount of 10 becomes 200 * (1 - 10 / 100) = 180. This runs
    // before the selling price is settled, so a fallback to the purchase price sees the reduced
    // figure.
    if (in.purchasePrice && values.discount && *values.discount > 0)
        in.purchasePrice = *in.purchasePrice * (1 - *values.discount / 100);
    // An MRP above 0 replaces any selling price: with MRP 50 and selling 45 the item sells at 50.
    // Without one, the row's selling price stands, and the purchase price is the last resort.
    if (in.mrp && *in.mrp > 0)
        in.sellingPrice = in.mrp;
    else if (!in.sellingPrice)
        in.sellingPrice = in.mrp ? in.mrp : in.purchasePrice;
    in.confidence = 1.0;
    in.needsReview = false;
    return SmartExtractedItem(std::move(in));
}

// The opened package's document part as text; throws the sentences of the package reader.
QString documentText(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw BillExtractionError(QStringLiteral("DOCX file is empty."));
    // Held by pointer so that the constructor can run inside the try block while the archive lives
    // on for the lookup and the read below.
    std::unique_ptr<MemoryZip> zip;
    try {
        zip = std::make_unique<MemoryZip>(bytes, kOfficeZipMemberLimit);
    } catch (const std::exception &) {
        throw BillExtractionError(kCorruptDocx);
    }
    const MemoryZip::Entry *entry = office_package::findMember(*zip, QStringLiteral("word/document.xml"));
    if (!entry)
        throw BillExtractionError(QStringLiteral("Invalid Word document: missing word/document.xml."));
    QByteArray raw;
    try {
        // Opening the archive does not unpack its members, so damage inside this one can first
        // show here and needs its own catch.
        raw = zip->read(*entry);
    } catch (const std::exception &) {
        throw BillExtractionError(kCorruptDocx);
    }
    const std::optional<QString> text = office_package::decodeUtf8(raw);
    if (!text)
        throw BillExtractionError(QStringLiteral("The Word document's text is not valid UTF-8."));
    return *text;
}

// Streams the body's direct children to `visit`, one at a time; false when there is no body.
template<typename Visit> bool forEachBodyChild(const QString &text, Visit visit)
{
    // Set when the first w:body opens and kept after it closes, so it also answers whether there
    // was a body at all.
    std::optional<std::size_t> bodyDepth;
    bool bodyClosed = false;
    try {
        office_package::streamElements(
            text,
            [&](const office_package::OpenedElement &element) {
                // Once the body has closed nothing more is picked, so a second w:body further on
                // is ignored.
                if (bodyClosed)
                    return false;
                if (!bodyDepth) {
                    if (element.qualifiedName == QLatin1String("w:body"))
                        bodyDepth = element.depth;
                    return false;
                }
                // Exactly one level below the body: with the body at depth 1, a table at depth 2
                // is picked, while the paragraphs in its cells lie deeper and arrive as part of
                // the table instead of being visited twice.
                return element.depth == *bodyDepth + 1;
            },
            visit, [&](std::size_t depth) { bodyClosed = bodyClosed || (bodyDepth && depth == *bodyDepth); });
    } catch (const BillExtractionError &) {
        // BillExtractionError is itself a std::exception, so it has to be caught first to pass
        // through unchanged; the handler below wraps other failures in it, so callers have one
        // type to catch.
        throw;
    } catch (const std::exception &error) {
        throw BillExtractionError(QString::fromUtf8(error.what()));
    }
    return bodyDepth.has_value();
}

} // namespace

// Trims the two ends of the joined text and leaves the spacing inside as written. Cells use it for
// each of their paragraphs too.
QString extractParagraphText(const OfficeXmlNode &node)
{
    QString text;
    appendRunText(node, text);
    return text.trimmed();
}

// One line per row with " | " between cells. An empty cell keeps its place, so the columns can
// still be told apart in the text.
QString extractTableRawText(const OfficeXmlNode &table)
{
    QString text;
    for (const QStringList &row : readGrid(table))
        text += row.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    return text.trimmed();
}

// Finds or guesses the column roles, reads each remaining row and keeps those that completeRow()
// accepts. An empty list is a normal answer here; the caller decides whether the whole document
// gave nothing.
QList<SmartExtractedItem> extractItemsFromTable(const OfficeXmlNode &table, const std::optional<QString> &category)
{
    const Grid grid = readGrid(table);
    QList<SmartExtractedItem> items;
    if (grid.empty())
        return items;
    ColumnMap map;
    std::optional<std::size_t> header;
    // Looks at five rows at most, since title or address rows may stand above the headings.
    for (std::size_t r = 0; r < std::min<std::size_t>(grid.size(), 5) && !header; ++r) {
        // Starts afresh for every candidate, so a word in a title row cannot leave a column behind
        // for the real heading row.
        map = ColumnMap {};
        for (int c = 0; c < grid[r].size(); ++c)
            classifyHeading(grid[r][c], c, map);
        // With an MRP column the MRP becomes the selling price, and a selling column found beside
        // it is taken as the purchase price if there is no other. "Item | Rate | MRP" gives
        // purchase 1 and selling 2.
        if (map.mrp) {
            if (!map.purchase && map.selling && map.selling != map.mrp)
                map.purchase = map.selling;
            map.selling = map.mrp;
        } else if (!map.selling && map.purchase) {
            map.selling = map.purchase;
        }
        // A name heading is enough by itself; without one, a quantity and some price column must
        // appear together.
        if (map.name || (map.quantity && (map.purchase || map.selling || map.mrp)))
            header = r;
    }
    // Also replaces whatever the last candidate row left in the map.
    if (!header)
        map = inferColumns(grid);
    const bool mapped = header || map.name;
    // Without a heading row the first row is data already, so reading starts at 0.
    for (std::size_t r = header ? *header + 1 : 0; r < grid.size(); ++r) {
        RowValues values = mapped ? readMappedRow(grid[r], map, category) : readFreeFormRow(grid[r], category);
        if (auto item = completeRow(std::move(values)))
            items << *item;
    }
    return items;
}

// Meant to be called line by line. Each detail is looked for only while it is missing, so the
// first find stays, and one line can fill several of them.
void inspectMetadataLine(const QString &rawLine, DocxInvoiceMetadata &metadata)
{
    // 15 characters in capitals: two digits, five letters, four digits, a letter, one more
    // character, "Z" and a last character. The word boundaries keep it from matching inside a
    // longer code.
    static const QRegularExpression gstin(
        QStringLiteral("\\b[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z]{1}[1-9A-Z]{1}Z[0-9A-Z]{1}\\b"));
    static const QRegularExpression labelledPhone(
        QStringLiteral(
            "(?:phone|mobile|tel|telephone|contact)(?:\\s+(?:number|no\\.?))?\\s*[:#-]?\\s*((?:\\+?91[\\s-]?)?"
            "(?:[6-9]\\d{4}[\\s-]?\\d{5}|[6-9]\\d{9}))\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // The checks on both sides refuse ten digits cut out of a longer number, such as a 13-digit
    // barcode.
    static const QRegularExpression barePhone(QStringLiteral("(?<!\\d)(?:\\+?91[\\s-]?)?([6-9]\\d{9})(?!\\d)"));
    static const QRegularExpression tenDigits(QStringLiteral("^[6-9]\\d{9}$"));
    static const QRegularExpression nonDigit(QStringLiteral("\\D"));
    static const QRegularExpression billNumber(
        QStringLiteral("(?:invoice|bill|receipt|memo|challan)\\s*(?:no\\.?|#|number)?[:\\s\\-]*([A-Za-z0-9\\-_/]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression billDate(
        QStringLiteral("(?:date|dated)[:\\s\\-]*(\\d{1,2}[\\/\\-\\.]\\d{1,2}[\\/\\-\\.]\\d{2,4})"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression supplierLabel(
        QStringLiteral("^(?:supplier|vendor|wholesaler|distributor|seller|from|m/s)\\s*[:\\-]?\\s*(.+)$"),
        QRegularExpression::CaseInsensitiveOption);

    const QString line = rawLine.trimmed();
    // A line of exactly 1000 characters is still read; a longer one is skipped for all details.
    if (line.isEmpty() || line.size() > bill_text::kLongestLine)
        return;
    if (!metadata.supplierGstin) {
        if (const auto match = gstin.match(line); match.hasMatch())
            metadata.supplierGstin = match.captured(0);
    }
    if (!metadata.supplierPhone) {
        QString found;
        // A number with a label beats a bare one that stands earlier in the same line.
        if (const auto match = labelledPhone.match(line); match.hasMatch())
            found = match.captured(1);
        else if (const auto bare = barePhone.match(line); bare.hasMatch())
            found = bare.captured(0);
        QString digits = found.remove(nonDigit);
        // Both patterns may bring the country code along: 12 digits starting with 91 lose the
        // first two, so the stored number has ten digits with or without the prefix. If nothing
        // was found, the text is empty and fails the length test.
        if (digits.size() == 12 && digits.startsWith(QLatin1String("91")))
            digits = digits.mid(2);
        if (digits.size() == 10 && tenDigits.match(digits).hasMatch())
            metadata.supplierPhone = digits;
    }
    if (!metadata.billNumber) {
        if (const auto match = billNumber.match(line); match.hasMatch()) {
            const QString number = match.captured(1).trimmed();
            const QString lower = number.toLower();
            // "Invoice Date: 15/03/25" also fits the pattern and captures "Date"; the word tests
            // refuse that. One-character numbers are refused too, and a later line can still
            // supply the number.
            if (number.size() >= 2 && !lower.contains(QLatin1String("date")) && !lower.contains(QLatin1String("gst"))
                && !lower.contains(QLatin1String("tax")))
                metadata.billNumber = number;
        }
    }
    if (!metadata.billDate) {
        if (const auto match = billDate.match(line); match.hasMatch()) {
            QString text = match.captured(1);
            // With one separator left, "15-03-25" and "15.03.25" split into three parts just like
            // "15/03/25".
            text.replace(QLatin1Char('-'), QLatin1Char('/')).replace(QLatin1Char('.'), QLatin1Char('/'));
            const QStringList parts = text.split(QLatin1Char('/'));
            if (parts.size() == 3) {
                // The parts are read day first: "05/04/25" is 5 April 2025, since years below 100
                // count from 2000.
                int year = parts[2].toInt();
                if (year < 100)
                    year += 2000;
                // A day or month that does not exist gives no date rather than a later one.
                const QDate date(year, parts[1].toInt(), parts[0].toInt());
                if (date.isValid())
                    metadata.billDate = QDateTime(date, QTime(0, 0));
            }
        }
    }
    if (!metadata.supplierName) {
        // A line that starts with a label is settled here, even when its name is refused for being
        // under 3 characters or a heading word; the guess below is for lines without a label.
        if (const auto match = supplierLabel.match(line); match.hasMatch()) {
            const QString name = match.captured(1).trimmed();
            if (name.size() >= 3 && !isIgnoredHeader(name))
                metadata.supplierName = name;
        } else if (!isIgnoredHeader(line) && !line.contains(QLatin1Char(':')) && line.size() >= 3 && line.size() <= 45
            && !line.contains(QLatin1String("http")) && !line.contains(QLatin1Char('@'))
            && containsAny(line.toLower(),
                { "enterprises", "traders", "distributor", "wholesale", "footwear", "agency", "pvt ltd", "corp",
                    "company" })) {
            // Without a label, a line counts as the supplier when it has 3 to 45 characters, no
            // colon, no "http" or "@", and a business word such as "traders" or "agency".
            metadata.supplierName = line;
        }
    }
}

DocxPackageResult extractPackageFromDocx(const QByteArray &bytes)
{
    const QString text = documentText(bytes);
    DocxPackageResult result;
    // Set by a heading paragraph and passed to the tables and item lines after it, until the next
    // heading replaces it.
    std::optional<QString> category;
    const bool hasBody = forEachBodyChild(text, [&](const OfficeXmlNode &child) {
        DocxInvoiceMetadata &meta = result.metadata;
        if (child.localName == QLatin1String("tbl")) {
            result.items += extractItemsFromTable(child, category);
            // The table is read a second time as plain lines because some bills keep the supplier
            // and bill number in table cells. This is skipped once all four details are known.
            if (!meta.supplierName || !meta.supplierGstin || !meta.billNumber || !meta.supplierPhone) {
                for (const QString &line : extractTableRawText(child).split(QLatin1Char('\n')))
                    inspectMetadataLine(line, meta);
            }
        } else if (child.localName == QLatin1String("p")) {
            const QString paragraph = extractParagraphText(child);
            if (paragraph.isEmpty())
                return;
            // Runs before the heading and item tests, both of which can return early, so a
            // paragraph can give invoice details whatever else it turns out to be.
            inspectMetadataLine(paragraph, meta);
            QString title = paragraph;
            title.remove(QLatin1Char(':'));
            title = title.trimmed();
            // A heading ends in a colon and has fewer than five words: "Cold Drinks:" sets the
            // category "Cold Drinks" and is not tried as an item.
            if (paragraph.endsWith(QLatin1Char(':')) && paragraph.split(QLatin1Char(' ')).size() < 5
                && !isIgnoredHeader(title)) {
                category = title;
                return;
            }
            if (UniversalExtractionHeuristics::isIgnoredInvoiceLine(paragraph))
                return;
            if (auto item = parseItemLine(paragraph, category))
                result.items << *item;
        }
    });
    // A missing body and a body without items get different sentences. Invoice details alone do
    // not save the result: without an item the whole document counts as unreadable.
    if (!hasBody)
        throw BillExtractionError(QStringLiteral("Empty document body in Word file."));
    if (result.items.isEmpty())
        throw BillExtractionError(
            QStringLiteral("No inventory items or stock quantities could be detected in this Word document."));
    // The total is worked out from the items, not read from the bill, and items without a purchase
    // price add 0. Two at 50 and three without a price give 100; a sum of 0 leaves the total
    // absent.
    double total = 0;
    for (const SmartExtractedItem &item : result.items)
        total += item.purchasePrice.value_or(0) * item.quantity;
    if (total > 0)
        result.metadata.totalAmount = total;
    return result;
}

// Takes the full package path, so it throws in the same cases, including when no item is found.
QList<SmartExtractedItem> extractItemsFromDocx(const QByteArray &bytes)
{
    return extractPackageFromDocx(bytes).items;
}

// Milder than the package reader: a document without a body, or with an empty one, gives empty
// text. A file that cannot be opened or decoded still throws.
QString extractTextFromDocx(const QByteArray &bytes)
{
    const QString text = documentText(bytes);
    QString out;
    forEachBodyChild(text, [&](const OfficeXmlNode &child) {
        if (child.localName == QLatin1String("p")) {
            if (const QString paragraph = extractParagraphText(child); !paragraph.isEmpty())
                out += paragraph + QLatin1Char('\n');
        } else if (child.localName == QLatin1String("tbl")) {
            // The markers let a reader of the plain text see where a table's rows begin and end; a
            // table without text leaves no markers behind.
            if (const QString table = extractTableRawText(child); !table.isEmpty())
                out += QStringLiteral("\n[TABLE START]\n") + table + QStringLiteral("\n[TABLE END]\n\n");
        }
    });
    return out.trimmed();
}

} // namespace tarvello::DocxExtractor
