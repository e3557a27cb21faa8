// Stock inward and corrections: quick restock into a batch, adjustments, bill imports.
#include "core/database/stock_book.h"
#include "core/database/database_helper.h"

#include "core/database/catalogue_book.h"
#include "core/database/database_errors.h"
#include "core/database/database_postings.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"
#include "core/utils/number_text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello::books {

namespace {

// Reads the row afresh on each call, so a caller inside a write scope also sees changes made
// earlier in that scope. An unknown id gives nullopt rather than an error, and each caller decides
// what that means.
std::optional<RowMap> productRow(sqlite::Database &db, const QString &productId)
{
    const auto rows = db.select(QStringLiteral("SELECT * FROM products WHERE id = ? LIMIT 1"), { productId });
    if (rows.empty())
        return std::nullopt;
    return rowToMap(rows.front());
}

// The first batch of a product whose number, upper-cased, is `upperNumber`.
std::optional<RowMap> batchByKey(sqlite::Database &db, const QString &productId, const QString &upperNumber)
{
    // Both sides of the comparison are upper-cased: the column by SQL, the argument by the caller.
    // A number stored as "b7" is therefore found by "B7", while passing "b7" here would find
    // nothing. With LIMIT 1 and no ORDER BY, SQLite is free to choose which of several matching
    // rows comes back.
    const auto rows = db.select(
        QStringLiteral("SELECT * FROM product_batches WHERE product_id = ? AND UPPER(batch_number) = ? LIMIT 1"),
        { productId, upperNumber });
    if (rows.empty())
        return std::nullopt;
    return rowToMap(rows.front());
}

// The key must be checked before reading, because operator[] on a const JSON object requires the
// key to exist. A missing column gives an invalid QVariant, which binds as NULL.
QVariant storedOrNull(const RowMap &row, const char *key)
{
    return row.contains(key) ? toVariant(row[key]) : QVariant();
}

// The product's own batch as a batch row, as it stood before this inward.
void insertOwnBatch(sqlite::Database &db, const QString &owner, const RowMap &product, const QString &ownNumber,
    double stock, const QString &now)
{
    // The batch takes the product's creation time when there is one, since this stock was there
    // before the current inward; only a blank value falls back to the present time.
    const QString created = isBlank(product, "created_at") ? now : text(product, "created_at");
    // The same stock figure goes into quantity and initial_quantity. A product with 10 in stock
    // gets an active batch of 10 out of 10; one with 0 or less gets a depleted batch, so its
    // number and prices are still kept.
    db.execute(QStringLiteral("INSERT INTO product_batches (id, user_id, product_id, batch_number, quantity, "
                              "initial_quantity, purchase_price, mrp, selling_price, expiry_date, status, created_at, "
                              "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { newId(), owner, text(product, "id"), ownNumber, stock, stock, number(product, "purchase_price"),
            number(product, "mrp"), number(product, "selling_price"), storedOrNull(product, "expiry_date"),
            stock > 0 ? QStringLiteral("active") : QStringLiteral("depleted"), created, now });
}

// A missing key, a JSON null and a text of spaces only all become nullopt, so callers have a
// single test for "no expiry given" and do not overwrite a stored date with blank text.
std::optional<QString> expiryText(const RowMap &line)
{
    if (!line.contains("expiry_date") || line["expiry_date"].is_null())
        return std::nullopt;
    const QString value = text(line, "expiry_date").trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

// Adds stock to one batch of one product inside a single write scope. The order matters: the
// supplier is resolved first because the batch and the purchase refer to it, then the batches are
// written, then the purchase when a supplier is named, then the product row, and last the two
// history records. `product` stays the copy read at the start, so fallbacks and the "before" stock
// come from the state ahead of this inward.
void StockBook::restockProductBatch(const Restock &r)
{
    const QString now = nowText();
    const QString owner = _ctx.userId();
    // Trimmed and upper-cased once, then used for the lookup, the stored number and the
    // references, so " b7 " and "B7" lead to the same batch.
    const QString batchKey = r.batchNumber.trimmed().toUpper();
    const double quantity = r.quantity;
    auto &db = _ctx.database();
    {
        // The stock is read inside the scope that later writes stock + quantity, so that the read
        // and the write belong to one unit. Leaving before scope.commit() means none of the steps
        // is committed.
        WriteScope scope(db);
        const auto found = productRow(db, r.productId);
        if (found) {
            const RowMap &product = *found;
            const double stock = number(product, "current_stock");
            const QString ownNumber = text(product, "batch_number").trimmed();
            const QString supplierName = r.supplierName ? r.supplierName->trimmed() : QString();

            std::optional<QString> supplierId;
            if (!supplierName.isEmpty()) {
                // Names are compared trimmed and in lower case, among the user's own contacts and
                // those of 'local_default_user'. The contact's type is not part of the test, so an
                // existing contact of another type is reused rather than doubled.
                const QVariant existing
                    = db.scalar(QStringLiteral("SELECT id FROM contacts WHERE LOWER(TRIM(name)) = ? "
                                               "AND (user_id = ? OR user_id = 'local_default_user') LIMIT 1"),
                        { supplierName.toLower(), owner });
                // scalar() returns an invalid QVariant when no row matches. Both branches set
                // supplierId, so it has a value whenever supplierName is not empty; the purchase
                // below dereferences it on that ground.
                if (existing.isValid()) {
                    supplierId = existing.toString();
                } else {
                    supplierId = newId();
                    db.execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, created_at, updated_at) "
                                              "VALUES (?, ?, ?, 'supplier', ?, ?)"),
                        { *supplierId, owner, supplierName, now, now });
                }
            }

            // Must run before the target lookup and before the product's batch_number is replaced,
            // or the stock held under the old number would have no batch row. With 10 in stock
            // under "A1" and no such row, restocking 5 into "B2" gives A1 = 10 and B2 = 5.
            // Restocking 5 into "A1" itself first creates A1 = 10, which the lookup then finds and
            // raises to 15.
            if (!ownNumber.isEmpty() && !batchByKey(db, r.productId, ownNumber.toUpper()))
                insertOwnBatch(db, owner, product, ownNumber, stock, now);

            const QVariant givenExpiry = r.expiryDate ? QVariant(isoDateTimeText(*r.expiryDate)) : QVariant();
            // A price counts as given only when it is above zero; an absent, zero or negative one
            // leaves the stored price alone or falls back to the product's.
            const auto positive = [](const std::optional<double> &v) { return v && *v > 0; };
            if (const auto target = batchByKey(db, r.productId, batchKey)) {
                // Only the fields named here are put in the update, so values that were not given
                // keep what the batch has. initial_quantity is left out on purpose of the sum: it
                // stays at the amount the batch began with while quantity grows.
                RowMap update = RowMap::object();
                update["quantity"] = number(*target, "quantity") + quantity;
                if (supplierId)
                    update["supplier_id"] = supplierId->toStdString();
                if (!supplierName.isEmpty())
                    update["supplier_name"] = supplierName.toStdString();
                if (positive(r.purchasePrice))
                    update["purchase_price"] = *r.purchasePrice;
                if (positive(r.mrp))
                    update["mrp"] = *r.mrp;
                if (positive(r.sellingPrice))
                    update["selling_price"] = *r.sellingPrice;
                if (r.expiryDate)
                    update["expiry_date"] = isoDateTimeText(*r.expiryDate).toStdString();
                // A batch that had been marked depleted becomes active again once stock is added
                // to it.
                update["status"] = "active";
                update["updated_at"] = now.toStdString();
                updateRow(db, QStringLiteral("product_batches"), text(*target, "id"), update);
            } else {
                // The selling price falls back in two steps: to the given MRP, then to the
                // product's price. With no selling price and an MRP of 120 the batch sells at 120;
                // with neither, it takes the product's selling_price.
                const double selling = positive(r.sellingPrice) ? *r.sellingPrice
                    : positive(r.mrp)                           ? *r.mrp
                                                                : number(product, "selling_price");
                db.execute(QStringLiteral("INSERT INTO product_batches (id, user_id, product_id, supplier_id, "
                                          "supplier_name, batch_number, quantity, initial_quantity, purchase_price, "
                                          "mrp, selling_price, expiry_date, status, created_at, updated_at) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'active', ?, ?)"),
                    { newId(), owner, r.productId, supplierId ? QVariant(*supplierId) : QVariant(),
                        supplierName.isEmpty() ? QVariant() : QVariant(supplierName), batchKey, quantity, quantity,
                        positive(r.purchasePrice) ? *r.purchasePrice : number(product, "purchase_price"),
                        positive(r.mrp) ? *r.mrp : number(product, "mrp"), selling,
                        r.expiryDate ? givenExpiry : storedOrNull(product, "expiry_date"), now, now });
            }

            // A purchase is recorded only when a supplier is named, and it is booked as fully paid
            // with no tax. For 10 pieces at a cost of 12.5, subtotal, total and paid are all 125
            // and the remaining amount is 0.
            if (!supplierName.isEmpty()) {
                const double cost = positive(r.purchasePrice) ? *r.purchasePrice : number(product, "purchase_price");
                const double subtotal = quantity * cost;
                const QString purchaseId = newId();
                // The reference ends in the clock's milliseconds modulo 100000, without leading
                // zeros: for batch B7, 1700000012345 gives INW-B7-12345 and 1700000000042 gives
                // INW-B7-42. The remainder repeats every 100 seconds, so the item row is linked
                // through purchaseId and not through this text.
                const qint64 millis = platform::clock().now().toMSecsSinceEpoch();
                db.execute(QStringLiteral("INSERT INTO purchases (id, user_id, supplier_id, supplier_name, "
                                          "reference_number, date, subtotal, tax_amount, total_amount, paid_amount, "
                                          "remaining_amount, status, created_at, notes) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, 0.0, ?, ?, 0.0, 'paid', ?, ?)"),
                    { purchaseId, owner, *supplierId, supplierName,
                        QString(QStringLiteral("INW-") + batchKey + u'-' + QString::number(millis % 100000)), now,
                        subtotal, subtotal, subtotal, now,
                        QString(QStringLiteral("Inward stock for batch #") + batchKey) });
                const QString name = optionalText(product, "name").value_or(QStringLiteral("Item"));
                // The item carries the expiry only if one was given for this inward. This differs
                // from a new batch, which falls back to the product's stored date.
                db.execute(
                    QStringLiteral("INSERT INTO purchase_items (id, purchase_id, product_id, "
                                   "item_name_snapshot, quantity, stock_quantity, unit, unit_cost, total, "
                                   "batch_number, expiry_date, mrp) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    { newId(), purchaseId, r.productId, name, quantity, quantity,
                        optionalText(product, "unit").value_or(QStringLiteral("pcs")), cost, subtotal, batchKey,
                        givenExpiry, r.mrp ? *r.mrp : number(product, "mrp") });
            }

            // The product row follows the latest inward: its batch number becomes this batch, and
            // given prices and expiry replace its own. current_stock covers all batches, so it
            // grows by the quantity and is not set to the batch's figure.
            RowMap update = RowMap::object();
            update["current_stock"] = stock + quantity;
            update["batch_number"] = batchKey.toStdString();
            update["updated_at"] = now.toStdString();
            const QString tags = text(product, "tags");
            // Restocking takes the returned tag off the product. When tagsWithoutReturned gives no
            // value, the column is set to null; a product without the tag has its tags column left
            // out of the update.
            if (tags.contains(QLatin1String(kReturnedTag))) {
                const auto kept = tagsWithoutReturned(tags);
                update["tags"] = kept ? JsonMap(kept->toStdString()) : JsonMap(nullptr);
            }
            if (positive(r.purchasePrice))
                update["purchase_price"] = *r.purchasePrice;
            if (positive(r.mrp))
                update["mrp"] = *r.mrp;
            if (positive(r.sellingPrice))
                update["selling_price"] = *r.sellingPrice;
            if (r.expiryDate)
                update["expiry_date"] = isoDateTimeText(*r.expiryDate).toStdString();
            updateRow(db, QStringLiteral("products"), r.productId, update);

            const QString reference = QStringLiteral("BATCH-") + batchKey;
            // A note that was passed in is used as it is, even when empty; the text is built only
            // when there is none.
            const QString note = r.note ? *r.note
                                        : QStringLiteral("Restocked +") + numberText(quantity)
                    + QStringLiteral(" pcs under Batch #") + batchKey;
            // These records are filled by position, so the order of the values is part of the
            // meaning. The movement stores the change with the stock before and after it, for
            // example 5, 10 and 15, and the three must agree.
            insertStockMovement(db,
                { owner, r.productId, QStringLiteral("purchase"), quantity, reference, stock, stock + quantity, now,
                    note });
            insertInventoryTransaction(db,
                { r.productId, quantity, QStringLiteral("Restock / Inward"), now, reference,
                    r.purchasePrice ? r.purchasePrice : optionalNumber(product, "purchase_price"), batchKey,
                    r.expiryDate ? std::optional<QString>(isoDateTimeText(*r.expiryDate))
                                 : optionalText(product, "expiry_date") });
        }
        scope.commit();
    }
    // Sent after the scope has closed, so listeners that read the tables again find the committed
    // rows. An exception above skips it.
    _ctx.notify({ tables::kPurchases, tables::kPurchaseItems, tables::kContacts, tables::kProducts,
        tables::kProductBatches, tables::kStockMovements, tables::kInventoryTransactions });
}

// Changes the stock by a signed amount, not to a target: -3 on a stock of 10 stores 7 and records
// 10 and 7 as before and after. updateProductWithStock also calls this inside its own write scope,
// with a context that holds the signals back.
void StockBook::insertStockAdjustment(const QString &productId, const std::optional<QString> &note, double change)
{
    const QString now = nowText();
    auto &db = _ctx.database();
    {
        WriteScope scope(db);
        const auto product = productRow(db, productId);
        const double stock = product ? number(*product, "current_stock") : 0.0;
        db.execute(QStringLiteral("UPDATE products SET current_stock = ?, updated_at = ? WHERE id = ?"),
            { stock + change, now, productId });
        // The note is passed twice, as the movement's reference and as its note.
        insertStockMovement(db,
            { _ctx.userId(), productId, QStringLiteral("manual_adjustment"), change, note, stock, stock + change, now,
                note });
        insertInventoryTransaction(db, { productId, change, QStringLiteral("Adjustment"), now, note, {}, {}, {} });
        scope.commit();
    }
    _ctx.notify(
        { tables::kProducts, tables::kProductBatches, tables::kStockMovements, tables::kInventoryTransactions });
}

// Imports new products and restock lines as one unit: a failure in any row throws before the
// commit. Products come first because a line may refer to one inserted just above, and productRow
// finds it within the same scope. Each line reads its product again, so two lines of 5 and 3 on a
// stock of 10 give 15 and then 18.
void StockBook::executeBatchRestockDirect(const std::vector<RowMap> &newProducts, const std::vector<RowMap> &lines,
    const std::vector<std::pair<QString, QString>> &productCodes)
{
    const QString now = nowText();
    const QString owner = _ctx.userId();
    auto &db = _ctx.database();
    {
        WriteScope scope(db);
        // Read once ahead of the loop and passed to each insert, as the columns do not change
        // between rows.
        const QStringList productColumns = tableColumns(db, QStringLiteral("products"));
        for (size_t i = 0; i < newProducts.size(); ++i) {
            try {
                // Works on a copy, because the defaults are filled in here and the caller's list
                // is const.
                RowMap map = newProducts[i];
                _ctx.units.normalizeAndValidate(map);
                map["user_id"] = owner.toStdString();
                for (const char *key : { "created_at", "updated_at" }) {
                    // Missing and null are treated alike, while a value brought by the import is
                    // kept.
                    if (!map.contains(key) || map[key].is_null())
                        map[key] = now.toStdString();
                }
                if (!map.contains("is_active") || map["is_active"].is_null())
                    map["is_active"] = 1;
                insertRowWithColumns(db, QStringLiteral("products"), productColumns, map, true);
                const double opening = number(map, "current_stock");
                // The inserted row already holds the opening stock, so this block only explains
                // it, with a movement from 0 to the opening amount and, if a batch number is
                // given, a matching batch. A product that starts at zero or below gets none of
                // these records.
                if (opening > 0) {
                    const QString id = text(map, "id");
                    insertStockMovement(db,
                        { owner, id, QStringLiteral("opening_stock"), opening,
                            QStringLiteral("Smart Import Initial Stock"), 0.0, opening, now,
                            QStringLiteral("Initial stock from Smart Import") });
                    insertInventoryTransaction(db,
                        { id, opening, QStringLiteral("Stock In"), now, QStringLiteral("Smart Import"),
                            number(map, "purchase_price"), optionalText(map, "batch_number"),
                            optionalText(map, "expiry_date") });
                    const QString batch = text(map, "batch_number").trimmed();
                    if (!batch.isEmpty()) {
                        const auto expiry = expiryText(map);
                        db.execute(QStringLiteral("INSERT OR REPLACE INTO product_batches (id, user_id, product_id, "
                                                  "batch_number, quantity, initial_quantity, purchase_price, mrp, "
                                                  "selling_price, expiry_date, status, created_at, updated_at) "
                                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'active', ?, ?)"),
                            { newId(), owner, id, batch, opening, opening, number(map, "purchase_price"),
                                number(map, "mrp"), number(map, "selling_price"),
                                expiry ? QVariant(*expiry) : QVariant(), now, now });
                    }
                }
            } catch (const std::exception &error) {
                // Adds the position, counted from 1, to the message so that the user can find the
                // row; the rethrow also leaves the scope before its commit.
                throw RowError(QString(QStringLiteral("New product ") + QString::number(i + 1) + QStringLiteral(": ")
                    + QString::fromUtf8(error.what()))
                                   .toStdString());
            }
        }

        for (size_t i = 0; i < lines.size(); ++i) {
            try {
                const RowMap &line = lines[i];
                const double quantity = number(line, "quantity");
                double cost = number(line, "unit_cost");
                // Keeps the price as the line gave it, because cost is converted below. Later
                // tests on givenCost ask whether the line had a price at all, so that a line
                // without one does not overwrite stored prices with 0.
                const double givenCost = cost;
                const QString batch = text(line, "batch_number").trimmed();
                const auto expiry = expiryText(line);
                const QString productId = text(line, "product_id");
                const auto found = productRow(db, productId);
                // A line whose product is not in the table is passed over without an error, and
                // the lines after it still run.
                if (!found)
                    continue;
                const RowMap &product = *found;
                const double stock = number(product, "current_stock");
                // The line's unit comes first, then the product's, then "pcs".
                const QString unit = optionalText(line, "unit")
                                         .value_or(optionalText(product, "unit").value_or(QStringLiteral("pcs")));
                // Quantity and cost must be converted together, since stock and prices are kept
                // per stock unit. If a box is 10 pcs, 2 boxes at 50 each correspond to 20 pcs at
                // 5, and the value stays 100.
                const double added = _ctx.units.quantityInStockUnit(product, unit, quantity);
                if (cost > 0)
                    cost = _ctx.units.unitCostInStockUnit(product, unit, cost);

                RowMap update = RowMap::object();
                update["current_stock"] = stock + added;
                update["updated_at"] = now.toStdString();
                if (givenCost > 0)
                    update["purchase_price"] = cost;
                if (!batch.isEmpty())
                    update["batch_number"] = batch.toStdString();
                if (expiry)
                    update["expiry_date"] = expiry->toStdString();
                // This changes the table but not `product` and `stock`, which still hold the
                // values from before the line; the movement and the old batch below depend on
                // that.
                updateRow(db, QStringLiteral("products"), productId, update);

                // The note shows the quantity and unit as the line gave them, while the movement
                // itself holds the converted amount.
                QString note
                    = QStringLiteral("Restocked from Smart Import (") + numberText(quantity) + u' ' + unit + u')';
                if (!batch.isEmpty())
                    note += QStringLiteral(" [Batch: ") + batch + u']';
                const QString reference = QStringLiteral("DOCX Bulk Restock");
                insertStockMovement(db,
                    { owner, productId, QStringLiteral("manual_adjustment"), added, reference, stock, stock + added,
                        now, note });
                insertInventoryTransaction(db,
                    { productId, added, QStringLiteral("Stock In"), now, reference, cost,
                        batch.isEmpty() ? std::nullopt : std::optional<QString>(batch), expiry });

                if (!batch.isEmpty()) {
                    const QString own = text(product, "batch_number").trimmed();
                    // Saves the stock under the product's previous number before the new batch is
                    // written, with `stock` and not the raised total. With 10 under "A1" and a
                    // line of 5 for "B2", A1 gets 10, B2 gets 5 and the product stands at 15.
                    if (!own.isEmpty() && own.toUpper() != batch.toUpper() && !batchByKey(db, productId, own.toUpper()))
                        insertOwnBatch(db, owner, product, own, stock, now);
                    if (const auto target = batchByKey(db, productId, batch.toUpper())) {
                        RowMap change = RowMap::object();
                        change["quantity"] = number(*target, "quantity") + added;
                        if (givenCost > 0)
                            change["purchase_price"] = cost;
                        if (expiry)
                            change["expiry_date"] = expiry->toStdString();
                        change["status"] = "active";
                        change["updated_at"] = now.toStdString();
                        updateRow(db, QStringLiteral("product_batches"), text(*target, "id"), change);
                    } else {
                        // The number is stored trimmed but in the case the line used, unlike
                        // restockProductBatch, which stores it in upper case. batchByKey
                        // upper-cases the column, so lookups do not depend on that difference.
                        db.execute(QStringLiteral("INSERT INTO product_batches (id, user_id, product_id, batch_number, "
                                                  "quantity, initial_quantity, purchase_price, mrp, selling_price, "
                                                  "expiry_date, status, created_at, updated_at) "
                                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'active', ?, ?)"),
                            { newId(), owner, productId, batch, added, added,
                                givenCost > 0 ? cost : number(product, "purchase_price"), number(product, "mrp"),
                                number(product, "selling_price"),
                                expiry ? QVariant(*expiry) : storedOrNull(product, "expiry_date"), now, now });
                    }
                }
            } catch (const std::exception &error) {
                throw RowError(QString(QStringLiteral("Line ") + QString::number(i + 1) + QStringLiteral(": ")
                    + QString::fromUtf8(error.what()))
                                   .toStdString());
            }
        }
        // Runs after both loops so that products inserted by this import are already in place, and
        // before the commit so that the codes are kept or dropped with the rest.
        writeMissingProductCodes(db, productCodes, now);
        scope.commit();
    }
    _ctx.notify({ tables::kPurchases, tables::kPurchaseItems, tables::kContacts, tables::kProducts,
        tables::kProductBatches, tables::kStockMovements, tables::kInventoryTransactions });
}

// Edits the prices and expiry of one batch and leaves its quantity alone. The two kinds of value
// differ: an absent price keeps the stored one, but an absent expiry date clears it, so a caller
// that wants to keep the date must pass it.
void StockBook::updateProductBatch(const QString &batchId, const std::optional<double> &mrp,
    const std::optional<double> &sellingPrice, const std::optional<double> &purchasePrice,
    const std::optional<QDateTime> &expiryDate)
{
    const QString now = nowText();
    auto &db = _ctx.database();
    {
        WriteScope scope(db);
        // A batch is matched through its product's owner, so one that belongs to another user's
        // product is reported in the same way as one that does not exist, before anything is
        // written.
        const auto found = db.select(QStringLiteral("SELECT b.id FROM product_batches b JOIN products p ON p.id = "
                                                    "b.product_id WHERE b.id = ? AND (p.user_id = ? OR p.user_id = "
                                                    "'local_default_user') LIMIT 1"),
            { batchId, _ctx.userId() });
        if (found.empty())
            throw std::runtime_error("This batch no longer exists.");
        // An absent, negative, infinite or NaN price becomes NULL, and COALESCE then keeps the
        // column's value. Zero passes, unlike in restockProductBatch: an MRP of 0 is stored as 0,
        // while -1 changes nothing.
        const auto keep = [](const std::optional<double> &value) {
            return value && std::isfinite(*value) && *value >= 0 ? QVariant(*value) : QVariant();
        };
        db.execute(QStringLiteral("UPDATE product_batches SET mrp = COALESCE(?, mrp), "
                                  "selling_price = COALESCE(?, selling_price), "
                                  "purchase_price = COALESCE(?, purchase_price), expiry_date = ?, updated_at = ? "
                                  "WHERE id = ?"),
            { keep(mrp), keep(sellingPrice), keep(purchasePrice),
                expiryDate ? QVariant(isoDateTimeText(*expiryDate)) : QVariant(), now, batchId });
        scope.commit();
    }
    _ctx.notify({ tables::kProductBatches });
}

} // namespace tarvello::books

namespace tarvello {

void DatabaseHelper::updateProductBatch(const QString &batchId, const std::optional<double> &mrp,
    const std::optional<double> &sellingPrice, const std::optional<double> &purchasePrice,
    const std::optional<QDateTime> &expiryDate)
{
    const auto db = database();
    books::StockBook(books::helperContext(*db))
        .updateProductBatch(batchId, mrp, sellingPrice, purchasePrice, expiryDate);
}

void DatabaseHelper::restockProductBatch(const QString &productId, double quantity, const QString &batchNumber,
    const std::optional<QDateTime> &expiryDate, const std::optional<double> &mrp,
    const std::optional<double> &purchasePrice, const std::optional<double> &sellingPrice,
    const std::optional<QString> &supplierName, const std::optional<QString> &note)
{
    const auto db = database();
    // The values fill the Restock fields by position. The three prices share one type, so swapping
    // MRP, purchase and selling price here would still compile.
    books::StockBook(books::helperContext(*db))
        .restockProductBatch(
            { productId, quantity, batchNumber, expiryDate, mrp, purchasePrice, sellingPrice, supplierName, note });
}
void DatabaseHelper::insertStockAdjustment(const QString &productId, const std::optional<QString> &note, double change)
{
    const auto db = database();
    books::StockBook(books::helperContext(*db)).insertStockAdjustment(productId, note, change);
}
void DatabaseHelper::updateProductWithStock(
    const JsonMap &product, const std::optional<double> &stockTarget, const std::optional<QString> &note)
{
    const auto db = database();
    // The two books write inside the one transaction; their own signals wait for its commit.
    QStringList touched;
    // The books get a context whose notifier only collects table names, each once. `touched` is
    // captured by reference and must therefore be declared before this context and outlive it.
    books::BooksContext quiet = books::helperContext(*db);
    quiet.notifyMutation = [&touched](const QStringList &tables) {
        for (const QString &table : tables)
            if (!touched.contains(table))
                touched.append(table);
    };
    {
        books::WriteScope scope(*db);
        books::CatalogueBook(quiet).updateProduct(product);
        // The stock is read after updateProduct, which may have changed the row, and the target is
        // turned into a difference: target 12 on a stock of 10 records +2. No difference means no
        // history entry. Without a target the stock step is skipped altogether.
        if (stockTarget) {
            const QString productId = readString(product, "id");
            const std::optional<JsonMap> row = db::productRow(*db, productId);
            // Throwing here leaves the scope uncommitted, so the product edit made above is not
            // kept on its own.
            if (!row)
                throw DatabaseException(QStringLiteral("The product was not found."));
            const double change = *stockTarget - readDouble(*row, "current_stock");
            if (change != 0)
                books::StockBook(quiet).insertStockAdjustment(productId, note, change);
        }
        scope.commit();
    }
    // A fresh context brings back the real notifier, which may be unset and is checked before the
    // call. It runs once for both books, after the commit, and not at all if no table was
    // reported.
    const books::BooksContext books = books::helperContext(*db);
    if (!touched.isEmpty() && books.notifyMutation)
        books.notifyMutation(touched);
}
void DatabaseHelper::executeBatchRestockDirect(const std::vector<JsonMap> &newProducts,
    const std::vector<JsonMap> &lines, const std::vector<std::pair<QString, QString>> &productCodes)
{
    const auto db = database();
    books::StockBook(books::helperContext(*db)).executeBatchRestockDirect(newProducts, lines, productCodes);
}

} // namespace tarvello
