// Steps that several postings share: stock checks, batch deductions and returns, reversals.
#include "core/database/database_postings.h"

#include "core/database/database_errors.h"
#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/models/unit_definition.h"

#include <QtCore/QMap>
#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvello::db {

// Refuses bills that exceed stock, shapes sale lines for storage, moves quantities in and out of
// product batches and undoes stored sale lines. An entered quantity is converted to the product's
// stock unit before it is compared with stock, and the figure stored as stock_quantity is what
// reverseSaleLine later gives back. reverseSaleLine finds the batch again from the item name text
// through batchFromName. products.current_stock is the total, and the batches of a product may add
// up to less. Status text must already be lower case when it is tested here.
bool isPostedStatus(const QString &statusLowerCase)
{
    return statusLowerCase != QLatin1String("draft") && statusLowerCase != QLatin1String("cancelled");
}

// A product field that a posting starts to read has to be added to this list. Otherwise the map
// lacks the key and the readers use their fallback without complaint; without track_stock, for
// example, every product would count as tracked.
std::optional<JsonMap> productRow(sqlite::Database &db, const QString &productId)
{
    // The columns the postings read (a whole product row costs three times as much).
    return selectOne(db,
        QStringLiteral("SELECT id, user_id, name, unit, secondary_unit, conversion_rate, current_stock, "
                       "track_stock, purchase_price, selling_price, mrp, batch_number, expiry_date, "
                       "created_at FROM products WHERE id = ?"),
        { productId });
}

// An empty text counts as given, so an empty product_id is returned as it is and item_id is not
// tried.
QString lineProductId(const JsonMap &line)
{
    if (const auto id = optText(line, "product_id"))
        return *id;
    if (const auto id = optText(line, "item_id"))
        return *id;
    throw DatabaseArgumentError(QStringLiteral("A bill line has no product."));
}

std::optional<QString> batchFromName(const QString &itemName)
{
    // The label must follow an opening bracket, and the value ends at a comma, whitespace or
    // closing bracket: "Syrup [Exp: 05/27, Batch: B12]" gives "B12". The static pattern is
    // compiled once.
    static const QRegularExpression pattern(
        QStringLiteral("\\[.*?Batch:\\s*([^,\\s\\]]+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(itemName);
    if (!match.hasMatch())
        return std::nullopt;
    const QString batch = match.captured(1).trimmed();
    return batch.isEmpty() ? std::nullopt : std::optional<QString>(batch);
}

// An absent or null track_stock means the product is tracked; only a numeric 0 turns tracking off.
bool tracksStock(const JsonMap &product)
{
    return !has(product, "track_stock") || num(product, "track_stock", 1) != 0;
}

// Adds up each product's demand first and compares afterwards, since lines that fit singly may not
// fit together: two lines of 6 against a stock of 10 ask for 12 and are refused. Lines whose
// product row is gone are passed over. It writes nothing, so it has to run before the stock is
// changed.
void checkStockForLines(sqlite::Database &db, const std::vector<JsonMap> &lines)
{
    struct Demand
    {
        JsonMap product;
        double stockQuantity = 0;
        double enteredQuantity = 0;
        QString unit;
        // Chooses the figure reported on refusal: the entered total while the lines share one
        // unit, else the stock total, because quantities in different units cannot be added.
        bool oneUnit = true;
    };
    QMap<QString, Demand> demands;
    // QMap iterates by key, so this list keeps the order of the bill and the first short product
    // on it is the one reported.
    QStringList order;
    for (const JsonMap &line : lines) {
        const QString productId = lineProductId(line);
        const auto product = productRow(db, productId);
        if (!product)
            continue;
        const QString unit = optText(line, "unit").value_or(QStringLiteral("pcs")).toLower();
        const double quantity = num(line, "quantity");
        auto it = demands.find(productId);
        if (it == demands.end()) {
            it = demands.insert(productId, Demand { *product, 0, 0, UnitCatalog::normalize(unit), true });
            order.append(productId);
        }
        it->stockQuantity += DatabaseHelper::_quantityInStockUnit(*product, unit, quantity);
        it->enteredQuantity += quantity;
        if (UnitCatalog::normalize(unit) != it->unit)
            it->oneUnit = false;
    }
    for (const QString &productId : order) {
        const Demand &demand = demands.value(productId);
        if (!tracksStock(demand.product))
            continue; // services and other items without stock
        const double available = num(demand.product, "current_stock");
        // A hair of tolerance only for the binary sums of several lines (0.1 + 0.2).
        if (available < demand.stockQuantity - 1e-9)
            throw InsufficientStockException(optText(demand.product, "name").value_or(QStringLiteral("Item")),
                available, demand.oneUnit ? demand.enteredQuantity : demand.stockQuantity);
    }
}

// The passed values overwrite whatever the item held under the same keys, so the row carries the
// resolved product and unit and the cost at the time of sale.
JsonMap saleLineRow(const JsonMap &item, const QString &invoiceId, const QString &productId, const QString &name,
    const QString &unit, double stockQuantity, double costSnapshot)
{
    JsonMap line = item;
    // invoice_items has none of these three columns, and insertRow refuses a row with an unknown
    // key.
    line.erase("secondary_unit");
    line.erase("conversion_rate");
    line.erase("item_id");
    line["invoice_id"] = invoiceId.toStdString();
    line["product_id"] = productId.toStdString();
    line["item_name_snapshot"] = name.toStdString();
    line["unit"] = unit.toStdString();
    line["stock_quantity"] = stockQuantity;
    line["purchase_price_snapshot"] = costSnapshot;
    if (!has(line, "id"))
        line["id"] = newId().toStdString();
    return line;
}

// A stored 0 is returned as it stands; only an absent or null stock_quantity is converted, using
// the product's present unit data.
double storedLineStockQuantity(const JsonMap &line, const JsonMap &product)
{
    if (has(line, "stock_quantity"))
        return num(line, "stock_quantity");
    const QString unit = optText(line, "unit").value_or(QStringLiteral("pcs")).toLower();
    return DatabaseHelper::_quantityInStockUnit(product, unit, num(line, "quantity"));
}

namespace {

// The status follows the quantity left, so a batch written down to 0 or below becomes 'depleted'
// with exactly 0.
void writeBatchQuantity(sqlite::Database &db, const JsonMap &batch, double quantity, const QString &now)
{
    const double remaining = std::max(0.0, quantity);
    db.execute(QStringLiteral("UPDATE product_batches SET quantity = ?, status = ?, updated_at = ? WHERE id = ?"),
        { remaining, remaining > 0 ? QStringLiteral("active") : QStringLiteral("depleted"), now,
            bindValue(batch.at("id")) });
}

// Batch numbers may repeat within a product. Taking the lowest rowid makes a deduction and its
// later return find the same row, provided the name still matches.
std::optional<JsonMap> namedBatch(sqlite::Database &db, const QString &productId, const QString &batchNumber)
{
    return selectOne(db,
        QStringLiteral("SELECT * FROM product_batches WHERE product_id = ? AND UPPER(batch_number) = UPPER(?) "
                       "ORDER BY rowid LIMIT 1"),
        { productId, batchNumber });
}

} // namespace

// Without a batch number, or with one the product does not have, no batch is touched. For 10 units
// with 4 in the named batch and 5 and 8 in the others, it takes 4, 5 and 1.
void deductFromBatches(sqlite::Database &db, const QString &productId, const std::optional<QString> &batchNumber,
    double stockQuantity, const QString &now)
{
    if (!batchNumber)
        return;
    const auto named = namedBatch(db, productId, *batchNumber);
    if (!named)
        return;
    double remaining = stockQuantity;
    const double held = num(*named, "quantity");
    // The lower bound keeps a negative held quantity from raising what remains to be taken.
    const double taken = std::max(0.0, std::min(remaining, held));
    writeBatchQuantity(db, *named, held - taken, now);
    remaining -= taken;
    if (remaining <= 0)
        return;
    // "expiry_date IS NULL" sorts as 0 or 1, which puts undated batches after the dated ones. The
    // named batch is excluded because it has already given its share.
    const auto others = selectMaps(db,
        QStringLiteral("SELECT * FROM product_batches WHERE product_id = ? AND id <> ? AND quantity > 0 "
                       "AND (expiry_date IS NULL OR expiry_date >= date('now')) AND COALESCE(status, '') <> 'expired' "
                       "ORDER BY (expiry_date IS NULL), expiry_date, created_at"),
        { productId, bindValue(named->at("id")) });
    for (const JsonMap &batch : others) {
        if (remaining <= 0)
            break;
        const double quantity = num(batch, "quantity");
        const double take = std::min(remaining, quantity);
        writeBatchQuantity(db, batch, quantity - take, now);
        remaining -= take;
    }
    // Whatever no batch could take is carried by the product's stock alone.
}

// The split made by deductFromBatches is not looked up: after the 4, 5 and 1 above, all 10 go to
// the named batch.
void returnToNamedBatch(sqlite::Database &db, const QString &productId, const std::optional<QString> &batchNumber,
    double stockQuantity, const QString &now)
{
    if (!batchNumber)
        return;
    const auto named = namedBatch(db, productId, *batchNumber);
    if (!named)
        return;
    db.execute(QStringLiteral("UPDATE product_batches SET quantity = COALESCE(quantity, 0) + ?, status = 'active', "
                              "updated_at = ? WHERE id = ?"),
        { stockQuantity, now, bindValue(named->at("id")) });
}

// Stock, batch and both ledgers use the same stockQuantity, so they tell one story: with 7 in
// stock and 3 returned, the movement shows 7 before and 10 after.
void reverseSaleLine(sqlite::Database &db, const JsonMap &storedLine, const QString &owner, const QString &invoiceId,
    const QString &movementNote, const QString &inventoryReference, const QString &now)
{
    const QString productId = optText(storedLine, "product_id").value_or(QString());
    const auto product = productRow(db, productId);
    // A service's sale took no stock, so its reversal gives none back.
    if (!product || !tracksStock(*product))
        return;
    const double stockQuantity = storedLineStockQuantity(storedLine, *product);
    // Read before the update, because the movement row below needs the old figure too.
    const double before = num(*product, "current_stock");
    db.execute(QStringLiteral("UPDATE products SET current_stock = ?, updated_at = ? WHERE id = ?"),
        { before + stockQuantity, now, productId });
    returnToNamedBatch(db, productId, batchFromName(optText(storedLine, "item_name_snapshot").value_or(QString())),
        stockQuantity, now);
    db.execute(QStringLiteral("INSERT INTO stock_movements (id, user_id, item_id, type, quantity, reference_id, "
                              "previous_quantity, new_quantity, created_at, note, sync_status, sync_version) "
                              "VALUES (?, ?, ?, 'sale_reversal', ?, ?, ?, ?, ?, ?, 'local_only', 1)"),
        { newId(), owner, productId, stockQuantity, invoiceId, before, before + stockQuantity, now, movementNote });
    db.execute(QStringLiteral("INSERT INTO inventory_transactions (id, product_id, quantity, type, date, reference) "
                              "VALUES (?, ?, ?, 'Return In', ?, ?)"),
        { newId(), productId, stockQuantity, now, inventoryReference });
}

// std::clamp is undefined when low exceeds high, so that case is refused first.
double clampAmount(double value, double low, double high)
{
    if (low > high)
        throw DatabaseArgumentError(QStringLiteral("The stored bill total is below zero."));
    return std::clamp(value, low, high);
}

} // namespace tarvello::db
