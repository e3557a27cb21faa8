// Product catalogue storage: products, batches, sold quantities and stock movements.
#include "core/database/catalogue_book.h"
#include "core/database/database_helper.h"

#include "core/utils/date_text.h"

#include <QtCore/QSet>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello::books {

namespace {

const QString kProducts = QStringLiteral("products");

// The configuration compared by the unit-change guard.
struct UnitConfiguration
{
    QString unit;
    QString subUnit;
    // Units per pack as the guard compares them. It stays at 1.0 or above, so "no pack" has just
    // one value.
    double rate = 1.0;
};

UnitConfiguration configurationOf(const BooksContext &ctx, const RowMap &row)
{
    UnitConfiguration c;
    const auto unit = optionalText(row, "unit");
    c.unit = unit ? ctx.units.normalizeUnit(*unit) : QStringLiteral("pcs");
    const auto sub = optionalText(row, "secondary_unit");
    c.subUnit = sub ? ctx.units.normalizeUnit(*sub) : QString();
    const double rate = number(row, "conversion_rate", 1.0);
    // Everything not above 1 becomes 1: a missing rate, 0 and 0.5 all compare as 1, while 12 stays
    // 12. A NaN also fails the comparison and becomes 1.
    c.rate = rate > 1.0 ? rate : 1.0;
    return c;
}

bool sameConfiguration(const UnitConfiguration &a, const UnitConfiguration &b)
{
    // Rates pass through floating point, so they match within a small tolerance: 12 and 12.0000005
    // count as the same pack, 12 and 12.5 do not.
    return a.unit == b.unit && a.subUnit == b.subUnit && std::abs(a.rate - b.rate) <= 0.000001;
}

// The batch row a product's own batch columns describe (first read of its batches).
// The id of the batch made from a product's own columns: the same for every fetch, so
// fetches that overlap store it once.
QString ownBatchId(const QString &productId)
{
    return QStringLiteral("own_batch_") + productId;
}

// Builds the batch row in memory only; the caller stores it. The whole current stock of the
// product becomes both the remaining and the initial quantity, since the product's columns hold no
// earlier figure. A stock of 24 gives an active batch of 24 out of 24, and a stock of 0 gives a
// depleted one.
RowMap materialisedBatch(const RowMap &product, const QString &now)
{
    const double stock = number(product, "current_stock");
    RowMap batch = RowMap::object();
    batch["id"] = ownBatchId(text(product, "id")).toStdString();
    batch["product_id"] = text(product, "id").toStdString();
    batch["supplier_id"] = nullptr;
    batch["supplier_name"] = nullptr;
    batch["batch_number"] = text(product, "batch_number").trimmed().toStdString();
    batch["quantity"] = stock;
    batch["initial_quantity"] = stock;
    batch["purchase_price"] = number(product, "purchase_price");
    batch["mrp"] = number(product, "mrp");
    batch["selling_price"] = number(product, "selling_price");
    // The date is parsed and written out again, so a batch carries either the uniform ISO text or
    // null, never the raw text of a date that could not be parsed.
    const auto expiry = parseIsoDateTime(text(product, "expiry_date"));
    batch["expiry_date"] = expiry ? JsonMap(isoDateTimeText(*expiry).toStdString()) : JsonMap(nullptr);
    batch["manufacturing_date"] = nullptr;
    batch["status"] = stock > 0 ? "active" : "depleted";
    // This is the time of the fetch that makes the batch, not the product's own creation time, and
    // it is what the newest-first order of the batch queries sorts by.
    batch["created_at"] = now.toStdString();
    batch["updated_at"] = nullptr;
    return batch;
}

// Fills the columns a new product must have. An explicit null counts as missing, because a
// caller's map may carry the key without a value. `updated_at` is the exception: it is overwritten
// even when the caller supplied one.
void fillInsertDefaults(RowMap &map, const QString &now)
{
    if (!map.contains("unit") || map["unit"].is_null())
        map["unit"] = "pcs";
    if (!map.contains("created_at") || map["created_at"].is_null())
        map["created_at"] = now.toStdString();
    map["updated_at"] = now.toStdString();
    if (!map.contains("is_active") || map["is_active"].is_null())
        map["is_active"] = 1;
    if (!map.contains("sync_status") || map["sync_status"].is_null())
        map["sync_status"] = "local_only";
    if (!map.contains("sync_version") || map["sync_version"].is_null())
        map["sync_version"] = 1;
}

// Writes the same opening quantity to both ledgers, the stock movements and the inventory
// transactions, and the two must stay in step. The movement runs from 0.0 before to `stock` after,
// so an opening of 40 reads as 0 + 40 = 40. It opens no transaction itself: call it inside the
// scope that inserts the product, or a failure could leave a product without its ledger.
void writeOpeningStock(sqlite::Database &db, const QString &owner, const QString &productId, double stock,
    const QString &now, const QString &reference, const QString &note)
{
    insertStockMovement(
        db, { owner, productId, QStringLiteral("opening_stock"), stock, reference, 0.0, stock, now, note });
    insertInventoryTransaction(db, { productId, stock, QStringLiteral("Opening"), now, reference, {}, {}, {} });
}

// Puts the place in the list in front of the original message. Callers pass a position counted
// from 1, so index 2 gives "Row 3: ". The caught exception's own type is lost here; what goes on
// is a RowError.
RowError rowError(const QString &what, int position, const std::exception &error)
{
    return RowError(
        QString(what + QStringLiteral(" %1: ").arg(position) + QString::fromUtf8(error.what())).toStdString());
}

} // namespace

void CatalogueBook::insertProduct(const RowMap &product, double initialStock)
{
    const QString now = nowText();
    RowMap map = product;
    // Normalising works on the copy and comes before the write scope, so a refused unit ends the
    // call before the transaction opens and the caller's map stays as it was.
    _ctx.units.normalizeAndValidate(map);
    const QString owner = ownerFor(_ctx.userId(), optionalText(map, "user_id"));
    map["user_id"] = owner.toStdString();
    // Replaces whatever the map held, so that the stored stock equals the quantity the opening
    // ledger rows record.
    map["current_stock"] = initialStock;
    fillInsertDefaults(map, now);

    auto &db = _ctx.database();
    {
        WriteScope scope(db);
        insertRow(db, kProducts, map, true);
        // An opening stock of 0 moves nothing and leaves no ledger rows. This matters later: a
        // product without history can still change its unit and can be deleted outright.
        if (initialStock > 0)
            writeOpeningStock(db, owner, text(map, "id"), initialStock, now, QStringLiteral("Initial Stock"),
                QStringLiteral("Opening Stock"));
        scope.commit();
    }
    // Sent after the inner block has ended, so listeners that read the tables again find the
    // committed rows.
    _ctx.notify(
        { tables::kProducts, tables::kProductBatches, tables::kStockMovements, tables::kInventoryTransactions });
}

// Shared by the plain batch insert and the stock import. It neither opens nor commits a
// transaction: an exception leaves through the caller's WriteScope before its commit, and that is
// what makes one bad row undo the rows before it.
void CatalogueBook::insertProductRows(sqlite::Database &db, const std::vector<RowMap> &products,
    const std::vector<double> &initialStocks, const QString &now)
{
    const QString userId = _ctx.userId();
    // The column list is the same for every row, so it is read once here and handed to each insert
    // rather than looked up per product.
    const QStringList columns = tableColumns(db, kProducts);
    for (size_t i = 0; i < products.size(); ++i) {
        try {
            RowMap map = products[i];
            _ctx.units.normalizeAndValidate(map);
            // The position decides, not the value. With three products and stocks {5, 0}, the
            // first gets 5, the second gets an explicit 0 and only the third falls back to its own
            // `current_stock`.
            const double stock = i < initialStocks.size() ? initialStocks[i] : number(map, "current_stock");
            const QString owner = ownerFor(userId, optionalText(map, "user_id"));
            map["user_id"] = owner.toStdString();
            map["current_stock"] = stock;
            fillInsertDefaults(map, now);
            insertRowWithColumns(db, kProducts, columns, map, true);
            if (stock > 0) {
                const QString reference = QStringLiteral("Smart Import Initial Stock");
                writeOpeningStock(
                    db, owner, text(map, "id"), stock, now, reference, QStringLiteral("Smart Import Opening Stock"));
            }
        } catch (const std::exception &error) {
            // The position is known only here, so each failure, whether from normalising, the
            // insert or the ledger, is renamed at this point. Rethrowing also stops the loop, and
            // the caller never reaches its commit.
            throw rowError(QStringLiteral("Row"), int(i) + 1, error);
        }
    }
}

void CatalogueBook::insertProductsBatch(const std::vector<RowMap> &products, const std::vector<double> &initialStocks)
{
    const QString now = nowText();
    auto &db = _ctx.database();
    {
        WriteScope scope(db);
        insertProductRows(db, products, initialStocks, now);
        scope.commit();
    }
    _ctx.notify(
        { tables::kProducts, tables::kProductBatches, tables::kStockMovements, tables::kInventoryTransactions });
}

void CatalogueBook::importStock(const std::vector<RowMap> &products, const std::vector<double> &initialStocks,
    const std::vector<StockAddition> &additions, const QString &note)
{
    const QString now = nowText();
    const QString userId = _ctx.userId();
    auto &db = _ctx.database();
    {
        WriteScope scope(db);
        // New products go in first, so an addition further down may refer to a product created by
        // this same call, as long as the ownership check below accepts it.
        insertProductRows(db, products, initialStocks, now);
        for (size_t i = 0; i < additions.size(); ++i) {
            const StockAddition &addition = additions[i];
            try {
                // Both tests are needed. NaN is not `<= 0` and infinity is above 0, so the
                // comparison alone would let either into the stock column and the ledgers.
                if (!std::isfinite(addition.change) || addition.change <= 0)
                    throw DatabaseArgumentError(QStringLiteral("The quantity to add must be above 0."));
                // The stock is read afresh for each addition, inside the transaction. Two
                // additions of 5 and 3 to a product holding 10 therefore chain: 10 to 15, then 15
                // to 18. Rows of the default local user are accepted beside the account's own.
                const auto found = db.select(QStringLiteral("SELECT current_stock FROM products WHERE id = ? AND "
                                                            "(user_id = ? OR user_id = 'local_default_user') LIMIT 1"),
                    { addition.productId, userId });
                if (found.empty())
                    throw DatabaseStateError(QStringLiteral("This item is no longer in the inventory."));
                const double stock = found.front().value(0).toDouble();
                const double after = stock + addition.change;
                // Filtering by id alone is enough here, because the select above has already
                // established that the row belongs to the account or to the default local user.
                db.execute(QStringLiteral("UPDATE products SET current_stock = ?, updated_at = ? WHERE id = ?"),
                    { after, now, addition.productId });
                // The movement records the stock before and after, so each entry must join up with
                // the last one. `note` serves both as the reference and as the note.
                insertStockMovement(db,
                    { userId, addition.productId, QStringLiteral("manual_adjustment"), addition.change, note, stock,
                        after, now, note });
                insertInventoryTransaction(
                    db, { addition.productId, addition.change, QStringLiteral("Adjustment"), now, note, {}, {}, {} });
            } catch (const std::exception &error) {
                throw rowError(QStringLiteral("Addition"), int(i) + 1, error);
            }
        }
        scope.commit();
    }
    _ctx.notify(
        { tables::kProducts, tables::kProductBatches, tables::kStockMovements, tables::kInventoryTransactions });
}

void CatalogueBook::updateProduct(const RowMap &product)
{
    const QString id = text(product, "id");
    if (id.isEmpty())
        throw DatabaseArgumentError(QStringLiteral("Product id is required to update a product."));
    const QString now = nowText();
    RowMap map = product;
    auto &db = _ctx.database();
    {
        WriteScope scope(db);
        // The stored row is read inside the write scope, so the comparison and the update that
        // depends on it belong to one transaction.
        const auto stored = db.select(QStringLiteral("SELECT * FROM products WHERE id = ? LIMIT 1"), { id });
        if (stored.empty())
            throw DatabaseStateError(QString(QStringLiteral("Product ") + id + QStringLiteral(" was not found.")));
        const RowMap old = rowToMap(stored.front());
        // A partial map, for example one that changes only the name, takes its unit columns from
        // the stored row. Without this the missing keys would turn into "pcs" with a rate of 1 and
        // look like a change of unit. `old` is const, and nlohmann's const `operator[]` requires
        // the key to exist, hence the `contains` test.
        for (const char *key : { "unit", "secondary_unit", "conversion_rate" }) {
            if (!map.contains(key))
                map[key] = old.contains(key) ? old[key] : JsonMap(nullptr);
        }
        _ctx.units.normalizeAndValidate(map);
        const UnitConfiguration before = configurationOf(_ctx, old);
        const UnitConfiguration after = configurationOf(_ctx, map);
        if (!sameConfiguration(before, after)) {
            // Stored quantities are plain numbers in the product's unit, so a new unit would
            // change the meaning of every one already recorded. The query returns a row if at
            // least one table mentions the product and no row otherwise, which is why `isValid()`
            // is the answer. `?1` is used repeatedly, so one bound id serves all five tests. A
            // batch row alone counts as history here.
            const bool hasHistory
                = db.scalar(QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM invoice_items WHERE product_id = ?1) "
                                           "OR EXISTS (SELECT 1 FROM purchase_items WHERE product_id = ?1) "
                                           "OR EXISTS (SELECT 1 FROM inventory_transactions WHERE product_id = ?1) "
                                           "OR EXISTS (SELECT 1 FROM stock_movements WHERE item_id = ?1) "
                                           "OR EXISTS (SELECT 1 FROM product_batches WHERE product_id = ?1)"),
                        { id })
                      .isValid();
            // Stock is tested on its own as well, since a product can hold a quantity without a
            // single ledger row. A negative stock blocks the change too.
            if (number(old, "current_stock") != 0.0 || hasHistory)
                throw DatabaseStateError(QStringLiteral(
                    "Stock unit and pack conversion cannot be changed after stock or transaction history "
                    "exists. Use a controlled stock migration/adjustment instead."));
        }
        // The compared form is what gets stored, so the next update starts from the normalised
        // names. An empty sub-unit is written as null, not as an empty string.
        map["unit"] = after.unit.toStdString();
        map["secondary_unit"] = after.subUnit.isEmpty() ? JsonMap(nullptr) : JsonMap(after.subUnit.toStdString());
        map["updated_at"] = now.toStdString();
        // A form opened before a sale still holds the old stock; writing it back would
        // undo that sale. Stock moves only through the stock operations and their ledger.
        map.erase("current_stock");
        updateRow(db, kProducts, id, map);

        // Keeps the matching batch row in line with the product's prices and expiry. It runs only
        // if the map names a batch, and a batch that is not found is not created. Quantities are
        // left alone, because those belong to the stock operations.
        const QString batch = text(map, "batch_number").trimmed();
        if (!batch.isEmpty()) {
            // Both sides are trimmed and upper-cased, so " ab12 " on the form finds a stored
            // "AB12".
            const QVariant batchId = db.scalar(
                QStringLiteral("SELECT id FROM product_batches WHERE product_id = ? AND UPPER(TRIM(batch_number)) = ? "
                               "LIMIT 1"),
                { id, batch.toUpper() });
            if (batchId.isValid()) {
                // Only values that are present are copied. A missing price or a null expiry leaves
                // the batch's own value standing instead of clearing it.
                RowMap prices = RowMap::object();
                for (const char *key : { "mrp", "selling_price", "purchase_price" }) {
                    if (const auto value = optionalNumber(map, key))
                        prices[key] = *value;
                }
                if (map.contains("expiry_date") && !map["expiry_date"].is_null())
                    prices["expiry_date"] = map["expiry_date"];
                prices["updated_at"] = now.toStdString();
                updateRow(db, QStringLiteral("product_batches"), batchId.toString(), prices);
            }
        }
        scope.commit();
    }
    _ctx.notify({ tables::kProducts, tables::kProductBatches });
}

void CatalogueBook::deleteProduct(const QString &productId)
{
    auto &db = _ctx.database();
    {
        WriteScope scope(db);
        // A product that was sold, bought or moved stays in the books behind its history:
        // it is only deactivated, so its ledger, returns and reports still add up.
        const bool hasHistory
            = db.scalar(QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM invoice_items WHERE product_id = ?1) "
                                       "OR EXISTS (SELECT 1 FROM purchase_items WHERE product_id = ?1) "
                                       "OR EXISTS (SELECT 1 FROM inventory_transactions WHERE product_id = ?1) "
                                       "OR EXISTS (SELECT 1 FROM stock_movements WHERE item_id = ?1)"),
                    { productId })
                  .isValid();
        if (hasHistory) {
            db.execute(QStringLiteral("UPDATE products SET is_active = 0, updated_at = ? WHERE id = ?"),
                { nowText(), productId });
        } else {
            db.execute(QStringLiteral("DELETE FROM product_batches WHERE product_id = ?"), { productId });
            db.execute(QStringLiteral("DELETE FROM products WHERE id = ?"), { productId });
        }
        scope.commit();
    }
    _ctx.notify({ tables::kProducts, tables::kProductBatches });
}

// Runs ahead of the product list reads and covers the rows of all users, not just the current one.
// A failure is logged and dropped, so the list can still be read with its old tags.
void CatalogueBook::clearStaleReturnTags()
{
    try {
        // Removing the tag from the middle leaves two commas, which the outer REPLACE joins:
        // "a,returned_to_supplier,b" becomes "a,,b" and then "a,b". At either end a single comma
        // is left over, and TRIM takes it off.
        _ctx.database().execute(QStringLiteral(
            "UPDATE products SET tags = TRIM(REPLACE(REPLACE(tags, 'returned_to_supplier', ''), ',,', ','), ',') "
            "WHERE current_stock > 0 AND instr(LOWER(tags), 'returned_to_supplier') > 0"));
    } catch (const std::exception &error) {
        qCDebug(lcBooks) << "DatabaseHelper::getProducts: tag clean-up skipped:" << error.what();
    }
}

namespace {

// Starts with AND, so it must follow a WHERE condition. A null `is_active` counts as active.
// SQLite sorts nulls first in ascending order, so the CASE is what moves products without an
// expiry date, or with a blank one, behind the dated ones.
const QString kActiveProductsOrder = QStringLiteral(
    " AND (is_active = 1 OR is_active IS NULL) ORDER BY "
    "CASE WHEN expiry_date IS NOT NULL AND TRIM(expiry_date) != '' THEN 0 ELSE 1 END, expiry_date ASC, name ASC");

} // namespace

RowList CatalogueBook::getProducts()
{
    clearStaleReturnTags();
    return rowsToMaps(
        _ctx.database().select(QStringLiteral("SELECT *, current_stock AS calculated_stock FROM products WHERE ")
                + ownerFilter() + kActiveProductsOrder,
            { _ctx.userId() }));
}

void CatalogueBook::forEachProduct(
    const std::function<void(qsizetype count)> &expect, const std::function<void(const RowMap &row)> &take)
{
    clearStaleReturnTags();
    sqlite::Database &db = _ctx.database();
    // Held across both the count and the read, so another user of this connection that takes the
    // lock cannot change the table between them and make the announced count wrong. Both callbacks
    // run under this lock, so a slow `take` keeps others waiting. The guard also releases it if a
    // callback throws.
    const QMutexLocker guard(&db.lock());
    const QString owned = QStringLiteral(" FROM products WHERE ") + ownerFilter();
    // Called exactly once and before the first row, with 0 when there are no products; `take` is
    // then never called.
    expect(qsizetype(
        db.scalar(QStringLiteral("SELECT COUNT(*)") + owned + kActiveProductsOrder, { _ctx.userId() }).toLongLong()));
    sqlite::Statement rows
        = db.prepare(QStringLiteral("SELECT *, current_stock AS calculated_stock") + owned + kActiveProductsOrder);
    rows.bindAll({ _ctx.userId() });
    while (rows.step())
        take(rowToMap(rows.row()));
}

RowList CatalogueBook::getStockAlertCandidates()
{
    clearStaleReturnTags();
    // Only rows whose every column the alerts read is a number (or an allowed null) are
    // left out here; the rest are the caller's to judge.
    const QString numeric = QStringLiteral("IN ('integer', 'real')");
    // The `typeof` test also settles nulls. For a null `track_stock` it is false, and false AND
    // null is false, so the NOT further down yields true and the row is kept. A bare `track_stock
    // = 0` would give null and drop the row.
    const QString service = QStringLiteral("(typeof(track_stock) ") + numeric + QStringLiteral(" AND track_stock = 0)");
    // Matches products that are plainly well stocked. With `min_stock` at 10, a stock of 11 is
    // left out and 10 is kept. With a null or 0 `min_stock` the limit is 5, so 6 is left out and 5
    // is kept. A text value in any of these columns makes the whole condition false, and the row
    // comes along.
    const QString stocked = QStringLiteral("((track_stock IS NULL OR typeof(track_stock) ") + numeric
        + QStringLiteral(") AND typeof(current_stock) ") + numeric
        + QStringLiteral(" AND (min_stock IS NULL OR typeof(min_stock) ") + numeric
        + QStringLiteral(") AND current_stock > CASE WHEN min_stock > 0 THEN min_stock ELSE 5 END)");
    return rowsToMaps(_ctx.database().select(QStringLiteral("SELECT *, current_stock AS calculated_stock FROM products "
                                                            "WHERE NOT ")
            + service + QStringLiteral(" AND NOT ") + stocked + QStringLiteral(" AND ") + ownerFilter()
            + kActiveProductsOrder,
        { _ctx.userId() }));
}

// Looks up by id alone, without the owner and active filters of the lists, so a deactivated
// product is still found.
std::optional<RowMap> CatalogueBook::getProductById(const QString &productId)
{
    const auto rows
        = _ctx.database().select(QStringLiteral("SELECT * FROM products WHERE id = ? LIMIT 1"), { productId });
    if (rows.empty())
        return std::nullopt;
    return rowToMap(rows.front());
}

QHash<QString, double> CatalogueBook::getProductSalesQuantities()
{
    QHash<QString, double> sold;
    try {
        // A line counts only if its invoice exists and has a status other than cancelled or draft,
        // in any letter case. A null status fails NOT IN as well and is left out. Products with no
        // counted lines have no entry in the result.
        const auto rows = _ctx.database().select(QStringLiteral(
            "SELECT ii.product_id, SUM(ii.quantity) FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id "
            "WHERE LOWER(i.status) NOT IN ('cancelled', 'draft') AND ii.product_id IS NOT NULL "
            "AND ii.product_id != '' GROUP BY ii.product_id"));
        for (const auto &row : rows)
            sold.insert(row.value(0).toString(), row.value(1).isNull() ? 0.0 : row.value(1).toDouble());
    } catch (const std::exception &error) {
        qCDebug(lcBooks) << "DatabaseHelper::getProductSalesQuantities:" << error.what();
        return {};
    }
    return sold;
}

RowList CatalogueBook::getProductBatches(const QString &productId)
{
    return getProductBatchesForProducts(QStringList { productId });
}

// A read that may also write: products without batch rows can get one stored here, and no change
// signal is raised for it. Newest-first order holds within each group of rows a query returns, not
// over the whole result, because chunks and newly made batches are appended in turn.
RowList CatalogueBook::getProductBatchesForProducts(const QStringList &productIds)
{
    RowList result;
    if (productIds.isEmpty())
        return result;
    auto &db = _ctx.database();
    const QString now = nowText();
    constexpr int kChunk = 900;
    // Splitting the ids keeps the number of bound values per statement bounded. 2000 ids are
    // handled as 900, 900 and 200, and each chunk does its own filling in of missing batches.
    for (int start = 0; start < productIds.size(); start += kChunk) {
        const QStringList chunk = productIds.mid(start, kChunk);
        QVariantList values;
        for (const QString &id : chunk)
            values.append(id);
        const QString marks = QStringList(QList<QString>(chunk.size(), QStringLiteral("?"))).join(u',');
        const auto rows = db.select(QStringLiteral("SELECT * FROM product_batches WHERE product_id IN (") + marks
                + QStringLiteral(") ORDER BY created_at DESC"),
            values);
        QSet<QString> withBatches;
        for (const auto &row : rows) {
            RowMap batch = rowToMap(row);
            const QString productId = text(batch, "product_id");
            if (productId.isEmpty() || text(batch, "id").isEmpty()) {
                qCDebug(lcBooks) << "Error parsing ProductBatch: a batch row without id or product";
                continue;
            }
            withBatches.insert(productId);
            result.push_back(std::move(batch));
        }
        QVariantList missing;
        for (const QString &id : chunk) {
            if (!withBatches.contains(id))
                missing.append(id);
        }
        // The usual case ends here, before a write transaction is opened.
        if (missing.isEmpty())
            continue;
        // The products without batch rows get one made from their own columns. The check
        // and the insert share one transaction, and the batch id is fixed per product, so
        // two fetches that overlap never store two batches for one product; a batch stored
        // meanwhile by a restock is kept and returned instead.
        WriteScope scope(db);
        const QString missingMarks = QStringList(QList<QString>(missing.size(), QStringLiteral("?"))).join(u',');
        // The id list appears twice in this statement, so the values are bound twice: three
        // missing ids need six values. The inner IN list also keeps null product ids out of the
        // subquery, since a single null there would make NOT IN match nothing. Products with a
        // blank batch number get no batch.
        const auto stillMissing = db.select(QStringLiteral("SELECT * FROM products WHERE id IN (") + missingMarks
                + QStringLiteral(") AND batch_number IS NOT NULL AND TRIM(batch_number) != '' "
                                 "AND id NOT IN (SELECT product_id FROM product_batches WHERE product_id IN (")
                + missingMarks + QStringLiteral("))"),
            missing + missing);
        // Picks up rows stored between the first read and the start of this transaction. It must
        // run before the inserts below, or the new batches would be returned twice.
        const auto raced = db.select(QStringLiteral("SELECT * FROM product_batches WHERE product_id IN (")
                + missingMarks + QStringLiteral(") ORDER BY created_at DESC"),
            missing);
        for (const auto &row : raced)
            result.push_back(rowToMap(row));
        if (stillMissing.empty()) {
            scope.commit();
            continue;
        }
        const QStringList columns = tableColumns(db, QStringLiteral("product_batches"));
        for (const auto &row : stillMissing) {
            RowMap batch = materialisedBatch(rowToMap(row), now);
            // Caught per product, so one failing insert is logged and the others are still stored.
            // The batch joins the result only after its insert went through without an exception.
            try {
                insertRowOrIgnore(db, QStringLiteral("product_batches"), columns, batch);
                result.push_back(std::move(batch));
            } catch (const std::exception &error) {
                qCDebug(lcBooks) << "DatabaseHelper::getProductBatchesForProducts: materialise failed:" << error.what();
            }
        }
        scope.commit();
    }
    return result;
}

RowList CatalogueBook::getStockMovements(const QString &productId)
{
    // `item_id` is this table's column for the product id. A product without movements gives an
    // empty list.
    return rowsToMaps(_ctx.database().select(
        QStringLiteral("SELECT * FROM stock_movements WHERE item_id = ? ORDER BY created_at DESC"), { productId }));
}

} // namespace tarvello::books

namespace tarvello {

void DatabaseHelper::insertProduct(const JsonMap &product, double initialStock)
{
    // The handle is kept in a local for the whole call, because the context is made from `*db`.
    // The book itself holds only a reference to its context, so it is built and used within one
    // expression and never kept. The forwarding methods below follow the same pattern.
    const auto db = database();
    books::CatalogueBook(books::helperContext(*db)).insertProduct(product, initialStock);
}
void DatabaseHelper::insertProductsBatch(const std::vector<JsonMap> &products, const std::vector<double> &initialStocks)
{
    const auto db = database();
    books::CatalogueBook(books::helperContext(*db)).insertProductsBatch(products, initialStocks);
}
void DatabaseHelper::updateProduct(const JsonMap &product)
{
    const auto db = database();
    books::CatalogueBook(books::helperContext(*db)).updateProduct(product);
}
void DatabaseHelper::deleteProduct(const QString &productId)
{
    const auto db = database();
    books::CatalogueBook(books::helperContext(*db)).deleteProduct(productId);
}
std::vector<JsonMap> DatabaseHelper::getProducts()
{
    const auto db = database();
    return books::CatalogueBook(books::helperContext(*db)).getProducts();
}
std::vector<JsonMap> DatabaseHelper::getStockAlertCandidates()
{
    const auto db = database();
    return books::CatalogueBook(books::helperContext(*db)).getStockAlertCandidates();
}
std::optional<JsonMap> DatabaseHelper::getProductById(const QString &productId)
{
    const auto db = database();
    return books::CatalogueBook(books::helperContext(*db)).getProductById(productId);
}
QHash<QString, double> DatabaseHelper::getProductSalesQuantities()
{
    // The book's method already catches its own query errors. This outer catch adds failures in
    // obtaining the database or its context, so callers get an empty result in those cases too.
    try {
        const auto db = database();
        return books::CatalogueBook(books::helperContext(*db)).getProductSalesQuantities();
    } catch (const std::exception &error) {
        qCDebug(books::lcBooks) << "DatabaseHelper::getProductSalesQuantities:" << error.what();
        return {};
    }
}
std::vector<JsonMap> DatabaseHelper::getProductBatches(const QString &productId)
{
    const auto db = database();
    return books::CatalogueBook(books::helperContext(*db)).getProductBatches(productId);
}
std::vector<JsonMap> DatabaseHelper::getProductBatchesForProducts(const QStringList &productIds)
{
    const auto db = database();
    return books::CatalogueBook(books::helperContext(*db)).getProductBatchesForProducts(productIds);
}
std::vector<JsonMap> DatabaseHelper::getStockMovements(const QString &productId)
{
    const auto db = database();
    return books::CatalogueBook(books::helperContext(*db)).getStockMovements(productId);
}

} // namespace tarvello
