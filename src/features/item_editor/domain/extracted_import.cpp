// Matching a reviewed bill to the catalogue and collecting its one posting.
#include "features/item_editor/domain/extracted_import.h"

#include "core/utils/product_unit_math.h"

#include <cmath>

namespace tarvello::extracted_import {

namespace {

// Blank text counts as missing, so a value of only spaces yields nothing and callers need a single
// check.
std::optional<QString> trimmedText(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString key(const QString &value)
{
    return value.trimmed().toLower();
}

} // namespace

// The barcode wins over the SKU; a blank barcode falls through to the SKU, and a line with neither
// has no code.
std::optional<QString> itemCode(const SmartExtractedItem &line)
{
    if (std::optional<QString> barcode = trimmedText(line.barcode))
        return barcode;
    return trimmedText(line.sku);
}

// Stops at the first bad line and names only that one; nothing means every line passed. NaN and
// infinity are refused along with zero and negative quantities.
std::optional<QString> quantityRefusal(const QList<SmartExtractedItem> &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const SmartExtractedItem &line = lines.at(i);
        if (std::isfinite(line.quantity) && line.quantity > 0)
            continue;
        const QString name = line.name.trimmed().isEmpty() ? QStringLiteral("Line %1").arg(i + 1) : line.name.trimmed();
        return QStringLiteral("Quantity of %1 must be above 0. Correct it before saving the stock.").arg(name);
    }
    return std::nullopt;
}

// Multiplies by the factor between the two units: with a factor of 10, a quantity of 3 becomes 30.
// Without a factor there is no result, which addStock turns into a refusal.
std::optional<double> quantityInStockUnit(const Product &product, const SmartExtractedItem &line)
{
    const std::optional<double> factor = ProductUnitMath::stockUnitsPerUnit(product, line.unit);
    if (!factor)
        return std::nullopt;
    return line.quantity * *factor;
}

// Names both units, as in "Cannot add kg to pcs stock for Rice. Review the item unit."
QString unitRefusal(const Product &product, const SmartExtractedItem &line)
{
    return QStringLiteral("Cannot add ") + line.unit + QStringLiteral(" to ") + product.unit
        + QStringLiteral(" stock for ") + line.name + QStringLiteral(". Review the item unit.");
}

QString decimalText(double value)
{
    // Whole numbers keep one decimal however large they are ("1000000.0", not "1e+06").
    if (std::isfinite(value) && std::floor(value) == value && std::abs(value) < 1e15)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Codes are trimmed but keep their case, so look-ups in this set are case-sensitive, unlike those
// by lower-cased code in match().
QSet<QString> catalogueCodes(const std::optional<QList<Product>> &loaded)
{
    QSet<QString> used;
    if (!loaded)
        return used;
    used.reserve(loaded->size() * 2);
    for (const Product &product : *loaded)
        for (const std::optional<QString> &code : { product.barcode, product.sku })
            if (const std::optional<QString> trimmed = trimmedText(code))
                used.insert(*trimmed);
    return used;
}

// Counts the lines that cannot keep a code of their own. With "A1" in use, lines coded "A1", "B2"
// and blank need 2 codes.
int codesNeeded(const QList<SmartExtractedItem> &lines, const QSet<QString> &used)
{
    int needed = 0;
    for (const SmartExtractedItem &line : lines) {
        const std::optional<QString> code = itemCode(line);
        if (!code || used.contains(*code))
            ++needed;
    }
    return needed;
}

ImportRun::ImportRun(const std::optional<QList<Product>> &loaded)
    : ImportRun(loaded, catalogueCodes(loaded))
{ }

ImportRun::ImportRun(const std::optional<QList<Product>> &loaded, QSet<QString> used)
    : _used(std::move(used))
{
    if (!loaded)
        return;
    // The shop's products are looked up in place: only those the run changes are copied.
    _catalogue = *loaded;
    const qsizetype count = _catalogue.size();
    _catalogueAt.reserve(count);
    _byCode.reserve(count * 2);
    _byName.reserve(count);
    // Positions stay valid because the run never alters _catalogue. Walking forwards lets the last
    // product of a repeated code or name win the look-up.
    for (qsizetype at = 0; at < count; ++at) {
        const Product &product = _catalogue.at(at);
        _catalogueAt.insert(product.id, at);
        index(product);
    }
}

void ImportRun::reserveLines(qsizetype count)
{
    _newProducts.reserve(count);
    _initialStocks.reserve(count);
    _products.reserve(count);
    _imported.reserve(count);
}

// The run's own copies come first, since they carry stock already added by earlier lines. The
// pointer may dangle after a later insert into _products, so copy the product before changing that
// table.
const Product *ImportRun::find(const QString &id) const
{
    if (const auto own = _products.constFind(id); own != _products.constEnd())
        return &*own;
    if (const auto at = _catalogueAt.constFind(id); at != _catalogueAt.constEnd())
        return &_catalogue.at(*at);
    return nullptr;
}

void ImportRun::index(const Product &product)
{
    const std::optional<QString> barcode = trimmedText(product.barcode);
    const std::optional<QString> sku = trimmedText(product.sku);
    // A SKU equal to the barcode (as every code this program gives out) is the same key.
    for (const std::optional<QString> &code : { barcode, sku == barcode ? std::nullopt : sku })
        if (code)
            _byCode.insert(code->toLower(), product.id);
    _byName.insert(key(product.name), product.id);
}

int ImportRun::codesNeeded(const QList<SmartExtractedItem> &lines) const
{
    return extracted_import::codesNeeded(lines, _used);
}

// Starts at the front of the new pool and drops what was left of the old one; codes already used
// stay used.
void ImportRun::setPool(QStringList pool)
{
    _pool = std::move(pool);
    _cursor = 0;
}

// The cursor moves past skipped codes too, so none is tried twice. From A, B, C with B in use, the
// calls give A, then C, then nothing.
std::optional<QString> ImportRun::takePooledCode()
{
    while (_cursor < _pool.size()) {
        const QString code = _pool.at(_cursor++);
        // A pooled code taken meanwhile (a line's own code equal to it) is passed over.
        if (!_used.contains(code)) {
            // Marked before it is handed out, so no later call can give the same code again.
            _used.insert(code);
            return code;
        }
    }
    return std::nullopt;
}

void ImportRun::useCode(const QString &code)
{
    _used.insert(code);
}

// The name is tried only when the code finds no product. The result is a copy that includes the
// stock this run has added so far.
std::optional<Product> ImportRun::match(const SmartExtractedItem &line) const
{
    QString id;
    if (const std::optional<QString> code = itemCode(line))
        id = _byCode.value(code->toLower());
    // A missing hash key gives a null string, which is how a failed look-up shows here.
    if (id.isNull())
        id = _byName.value(key(line.name));
    if (id.isNull())
        return std::nullopt;
    if (const Product *found = find(id))
        return *found;
    return std::nullopt;
}

// Only checks the code; it becomes used when addNew, addSeparate or useCode receives it.
std::optional<QString> ImportRun::freeOwnCode(const SmartExtractedItem &line) const
{
    const std::optional<QString> code = itemCode(line);
    if (!code || _used.contains(*code))
        return std::nullopt;
    return code;
}

// Makes the product visible to match(), so a later line of the same bill can add to it instead of
// creating another.
void ImportRun::remember(const Product &product, double openingStock)
{
    _products.insert(product.id, product);
    index(product);
    // Must run before the append: the size at this point is the index the product gets in both
    // _newProducts and _initialStocks, which grow together.
    _newById.insert(product.id, static_cast<int>(_newProducts.size()));
    _newProducts.append(product);
    _initialStocks.append(openingStock);
}

// The code is also written back into the caller's line, before toProduct reads it.
Product ImportRun::addNew(SmartExtractedItem &line, const QString &code, const QDateTime &now)
{
    _used.insert(code);
    line.barcode = code;
    line.sku = code;
    Product product = line.toProduct(now);
    product.sku = code;
    product.barcode = code;
    product.currentStock = line.quantity;
    remember(product, line.quantity);
    return product;
}

// Leaves the line untouched and takes its id from the caller. The suffix gives "Rice" the name key
// "rice (imported)", so the existing "Rice" keeps its own entry.
Product ImportRun::addSeparate(
    const SmartExtractedItem &line, const QString &id, const QString &code, const QDateTime &now)
{
    _used.insert(code);
    Product product = line.toProduct(now);
    product.id = id;
    product.name = line.name + QStringLiteral(" (Imported)");
    product.sku = code;
    product.barcode = code;
    product.currentStock = line.quantity;
    remember(product, line.quantity);
    return product;
}

// Returns the refusal text, or nothing on success. The unit is checked before anything changes, so
// a refused line leaves the run as it was.
std::optional<QString> ImportRun::addStock(const Product &product, const SmartExtractedItem &line)
{
    const std::optional<double> added = quantityInStockUnit(product, line);
    if (!added)
        return unitRefusal(product, line);
    // The run's own copy shows the new figure to a later line of the same product.
    if (auto own = _products.find(product.id); own != _products.end()) {
        own->currentStock += *added;
    } else if (const Product *known = find(product.id)) {
        // Copied on first change, leaving the shared catalogue entry as loaded.
        Product changed = *known;
        changed.currentStock += *added;
        _products.insert(product.id, std::move(changed));
    }
    if (const auto made = _newById.constFind(product.id); made != _newById.constEnd()) {
        // Not stored yet: the addition becomes part of its opening stock.
        _initialStocks[*made] += *added;
        // Keeps the product in step with its opening stock: 5 on creation and 3 more from a later
        // line give 8 in both.
        _newProducts[*made].currentStock += *added;
        return std::nullopt;
    }
    // Each line adds its own entry, so 2 and then 3 for one stored product stay two additions.
    _additions.append({ product.id, *added });
    return std::nullopt;
}

} // namespace tarvello::extracted_import
