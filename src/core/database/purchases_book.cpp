// Purchase posting (supplier, new products, bill, first payment, stock and batches in, one
// transaction), purchase reads, and the supplier link of the item editor.
#include "core/database/purchases_book.h"
#include "core/database/database_helper.h"

#include "core/database/database_errors.h"
#include "core/database/database_postings.h"
#include "core/database/database_rows.h"
#include "core/database/record_owner.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello {

namespace {

// Brings bought goods into the books and answers who supplied them. insertPurchaseWithItems fills
// in the bill's defaults, then writes supplier, new products, bill, payment and lines in that
// order, because each line looks up its product row. A line with a known product and a quantity
// raises the stock, logs the movement and, if it names a batch, passes through receiveBatch.
// linkProductToSupplier works apart from this: it records a supplier for goods already in stock
// and moves none. An exception inside either transaction leaves the commit unreached.
const QString kSupplierLinkNote = QStringLiteral("Supplier link from item edit");

// An expiry as a calendar date ("2027-03-31") when it reads as ISO text, else as typed.
std::optional<QString> normalizedExpiry(const std::optional<QString> &text)
{
    // Blank text means that the expiry is unknown, which receiveBatch treats as compatible with
    // any date.
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (const auto date = parseIsoDate(trimmed))
        return date->toString(QStringLiteral("yyyy-MM-dd"));
    // Text that does not parse is compared exactly as typed, letter case included.
    return trimmed;
}

// An absent value and a blank one both come back as an empty string, so callers need only one
// isEmpty() test.
QString trimmedText(const JsonMap &map, const char *key)
{
    return db::optText(map, key).value_or(QString()).trimmed();
}

// An invalid QVariant is how this code binds SQL NULL, so a blank batch, expiry or reference is
// stored as no value and not as an empty text.
QVariant nullIfEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// One bill line with its defaults filled in. Quantity and cost stay in the unit of the bill; the
// figures in the stock unit are computed beside it and passed separately.
struct PurchaseLine
{
    QString id;
    QString productId;
    QString name;
    double quantity = 0;
    QString unit;
    // Cost for one `unit`. Zero means that the bill gave no cost, and the product's purchase price
    // is then left as it is.
    double unitCost = 0;
    double taxRate = 0;
    double total = 0;
    QString batch;
    // Kept as typed apart from trimming; it is normalized only for comparison with saved batches.
    QString expiry;
    // Zero means not stated, which never conflicts with the MRP of a saved batch.
    double mrp = 0;
};

// Puts a line's stock into one batch row, either the single saved batch that fits or a new one. It
// runs inside the caller's transaction, so each refusal here abandons the whole bill and not just
// the line. `product` is the row as it was before this line raised the stock.
void receiveBatch(sqlite::Database &db, const JsonMap &product, const PurchaseLine &line, double stockQuantity,
    double stockCost, double previousStock, const QString &owner, const JsonMap &purchase, const QString &now)
{
    // Batch numbers are compared in upper case, so "ab1" on a bill finds a saved "AB1".
    const QString key = line.batch.toUpper();
    const QString ownBatch = trimmedText(product, "batch_number");
    // Applies when the product carries a different batch number that has no row yet. A product
    // with own batch A1 and 40 in stock that receives 10 of B2 first gets a row A1 with 40; B2
    // then gets its 10, and the two add up to the new stock of 50.
    if (!ownBatch.isEmpty() && ownBatch.toUpper() != key
        && !db.scalar(QStringLiteral("SELECT 1 FROM product_batches WHERE product_id = ? AND UPPER(batch_number) = ?"),
                  { line.productId, ownBatch.toUpper() })
                .isValid()) {
        // The stock held before this bill stays with the product's own batch.
        db.execute(
            QStringLiteral("INSERT INTO product_batches (id, user_id, product_id, batch_number, quantity, "
                           "initial_quantity, purchase_price, mrp, selling_price, expiry_date, status, created_at, "
                           "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { db::newId(), owner, line.productId, ownBatch, previousStock, previousStock,
                db::num(product, "purchase_price"), db::num(product, "mrp"), db::num(product, "selling_price"),
                db::bindValue(product.value("expiry_date", JsonMap(nullptr))),
                previousStock > 0 ? QStringLiteral("active") : QStringLiteral("depleted"),
                db::optText(product, "created_at").value_or(now), now });
    }

    const auto candidates = db::selectMaps(db,
        QStringLiteral("SELECT * FROM product_batches WHERE product_id = ? AND UPPER(batch_number) = ? ORDER BY rowid"),
        { line.productId, key });
    const std::optional<QString> lineExpiry = normalizedExpiry(line.expiry);
    std::vector<JsonMap> matches;
    // An expiry missing on either side still counts as a match. A saved 2027-03-31 fits a line
    // without a date, but not a line with 2027-04-30.
    for (const JsonMap &candidate : candidates) {
        const auto expiry = normalizedExpiry(db::optText(candidate, "expiry_date"));
        if (!expiry || !lineExpiry || *expiry == *lineExpiry)
            matches.push_back(candidate);
    }
    const QString quotedName = QLatin1Char('"') + line.name + QLatin1Char('"');
    // The batch number is known but each saved row has another expiry, so adding the stock would
    // mix goods with different dates.
    if (matches.empty() && !candidates.empty())
        throw DatabaseStateError(QStringLiteral("Batch ") + line.batch + QStringLiteral(" for ") + quotedName
            + QStringLiteral(" already exists with a different expiry date. Check the bill before saving."));
    // With several fitting rows there is no rule for choosing one, so the bill is refused instead
    // of crediting the first.
    if (matches.size() > 1)
        throw DatabaseStateError(QStringLiteral("More than one saved record exists for batch ") + line.batch
            + QStringLiteral(" of ") + quotedName + QStringLiteral(". Review the batch before receiving stock."));

    const QVariant supplierId = db::bindValue(purchase.value("supplier_id", JsonMap(nullptr)));
    const QVariant supplierName = db::bindValue(purchase.value("supplier_name", JsonMap(nullptr)));
    // No row has this batch number yet. Cost, MRP and expiry come from the line where it states
    // them and otherwise from the product; the selling price is taken from the product in either
    // case.
    if (matches.empty()) {
        db.execute(QStringLiteral("INSERT INTO product_batches (id, user_id, product_id, supplier_id, supplier_name, "
                                  "batch_number, quantity, initial_quantity, purchase_price, mrp, selling_price, "
                                  "expiry_date, status, created_at, updated_at) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'active', ?, ?)"),
            { db::newId(), owner, line.productId, supplierId, supplierName, line.batch, stockQuantity, stockQuantity,
                line.unitCost > 0 ? stockCost : db::num(product, "purchase_price"),
                line.mrp > 0 ? line.mrp : db::num(product, "mrp"), db::num(product, "selling_price"),
                !line.expiry.isEmpty() ? QVariant(line.expiry)
                                       : db::bindValue(product.value("expiry_date", JsonMap(nullptr))),
                now, now });
        return;
    }

    const JsonMap &batch = matches.front();
    const double batchMrp = db::num(batch, "mrp");
    // Only two stated prices can conflict. A saved 100 against a billed 110 is refused, while a
    // saved 0 accepts the 110 and is filled in further down.
    if (line.mrp > 0 && batchMrp > 0 && std::abs(line.mrp - batchMrp) > 0.01)
        throw DatabaseStateError(QStringLiteral("Batch ") + line.batch + QStringLiteral(" for ") + quotedName
            + QStringLiteral(" already has a different MRP. Check the batch details before saving."));
    JsonMap update = JsonMap::object();
    const double quantity = db::num(batch, "quantity");
    update["quantity"] = quantity + stockQuantity;
    // The initial quantity grows with each receipt. If the row has none, its present quantity is
    // the base: 5 on hand plus 10 received gives 15 in both columns.
    update["initial_quantity"] = db::num(batch, "initial_quantity", quantity) + stockQuantity;
    // From here on, details are only filled in where the batch has none. A batch bought at 20
    // keeps that price when more arrives at 22, although the product row takes the new price.
    if (trimmedText(batch, "expiry_date").isEmpty() && !line.expiry.isEmpty())
        update["expiry_date"] = line.expiry.toStdString();
    if (!(batchMrp > 0) && line.mrp > 0)
        update["mrp"] = line.mrp;
    if (!(db::num(batch, "purchase_price") > 0) && stockCost > 0)
        update["purchase_price"] = stockCost;
    if (!db::has(batch, "supplier_id") && db::has(purchase, "supplier_id"))
        update["supplier_id"] = purchase.at("supplier_id");
    if (!db::has(batch, "supplier_name") && db::has(purchase, "supplier_name"))
        update["supplier_name"] = purchase.at("supplier_name");
    // A batch that had been marked depleted becomes usable again once stock arrives.
    update["status"] = "active";
    update["updated_at"] = now.toStdString();
    db::updateRow(db, QStringLiteral("product_batches"), update, QStringLiteral("id"), db::bindValue(batch.at("id")));
}

} // namespace

// Posts a new bill. The map is completed before the transaction opens; all writes, the duplicate
// check and the product codes then share that one transaction. `items` may refer to products that
// arrive in `extras.newProducts`, which is why those are inserted first.
void books::PurchasesBook::insertPurchaseWithItems(
    const JsonMap &purchaseMap, const std::vector<JsonMap> &items, const books::PurchaseExtras &extras)
{
    sqlite::Database *db = &_ctx.database();
    const QString owner = newRecordOwner(_ctx.userId(), db::optText(purchaseMap, "user_id"));
    const QString now = db::nowText();
    const QString purchaseId = db::optText(purchaseMap, "id").value_or(db::newId());

    JsonMap purchase = purchaseMap.is_object() ? purchaseMap : JsonMap::object();
    // These two values belong to the payment row. They are read and then removed, because the rest
    // of the map is inserted as the columns of `purchases`.
    const QString paymentReference = trimmedText(purchase, "payment_reference");
    const QString paymentNote = trimmedText(purchase, "payment_note");
    purchase.erase("payment_reference");
    purchase.erase("payment_note");
    purchase["id"] = purchaseId.toStdString();
    purchase["user_id"] = owner.toStdString();
    if (!db::has(purchase, "date"))
        purchase["date"] = now.toStdString();
    if (!db::has(purchase, "created_at"))
        purchase["created_at"] = now.toStdString();
    const double total = db::num(purchase, "total_amount");
    const std::optional<QString> status = db::optText(purchase, "status");
    // A stated paid amount wins. Without one, a bill that has no status or the status "paid"
    // counts as fully paid, and any other status as unpaid: 500 with "pending" gives 0 paid and
    // 500 remaining.
    const double paid = db::has(purchase, "paid_amount")
        ? db::num(purchase, "paid_amount")
        : (!status || status->toLower() == QLatin1String("paid") ? total : 0.0);
    const double remaining
        = db::has(purchase, "remaining_amount") ? db::num(purchase, "remaining_amount") : std::max(0.0, total - paid);
    purchase["paid_amount"] = paid;
    purchase["remaining_amount"] = remaining;
    const QString purchaseDate = db::optText(purchase, "date").value_or(now);
    // The bill number shown in messages and stock notes; the purchase id takes its place when the
    // bill has none.
    const QString reference = db::optText(purchase, "reference_number").value_or(purchaseId);

    {
        sqlite::Transaction transaction(*db);
        // Saving the same bill twice must not bring its stock in twice.
        if (db->scalar(QStringLiteral("SELECT 1 FROM purchases WHERE id = ?"), { purchaseId }).isValid())
            throw DatabaseStateError(
                QStringLiteral("Purchase bill %1 is already saved. Open it to make changes.").arg(reference));

        // A new supplier takes precedence, and an updated one is considered only without it. The
        // new row goes in with Replace, so a contact that already has the same id is overwritten.
        if (extras.newSupplier) {
            JsonMap supplier = *extras.newSupplier;
            supplier["user_id"] = owner.toStdString();
            if (!db::has(supplier, "created_at"))
                supplier["created_at"] = now.toStdString();
            supplier["updated_at"] = now.toStdString();
            db::insertRow(*db, QStringLiteral("contacts"), supplier, db::Conflict::Replace);
        } else if (extras.updatedSupplier) {
            JsonMap supplier = *extras.updatedSupplier;
            supplier["updated_at"] = now.toStdString();
            db::updateRow(*db, QStringLiteral("contacts"), supplier, QStringLiteral("id"),
                db::bindValue(supplier.value("id", JsonMap(nullptr))));
        }

        for (const JsonMap &newProduct : extras.newProducts) {
            JsonMap product = newProduct;
            // Runs on the copy before it is inserted, so the stored row has the normalized units
            // and a rejected configuration stops the whole bill.
            DatabaseHelper::_normalizeAndValidateUnitConfiguration(product);
            product["user_id"] = owner.toStdString();
            if (!db::has(product, "created_at"))
                product["created_at"] = now.toStdString();
            if (!db::has(product, "updated_at"))
                product["updated_at"] = now.toStdString();
            if (!db::has(product, "is_active"))
                product["is_active"] = 1;
            const QString batch = trimmedText(product, "batch_number");
            db::insertRow(*db, QStringLiteral("products"), product, db::Conflict::Replace);
            // Gives the opening stock its batch row now, so that a line for the same batch adds to
            // it. Opening stock 5 in A1 followed by a line of 10 for A1 ends as one row with 15,
            // provided that the expiry dates agree.
            if (!batch.isEmpty()) {
                const double stock = db::num(product, "current_stock");
                const QString expiry = trimmedText(product, "expiry_date");
                db->execute(
                    QStringLiteral("INSERT OR REPLACE INTO product_batches (id, user_id, product_id, supplier_id, "
                                   "supplier_name, batch_number, quantity, initial_quantity, purchase_price, mrp, "
                                   "selling_price, expiry_date, status, created_at, updated_at) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    { db::newId(), owner, db::bindValue(product.value("id", JsonMap(nullptr))),
                        db::bindValue(purchase.value("supplier_id", JsonMap(nullptr))),
                        db::bindValue(purchase.value("supplier_name", JsonMap(nullptr))), batch, stock, stock,
                        db::num(product, "purchase_price"), db::num(product, "mrp"), db::num(product, "selling_price"),
                        nullIfEmpty(expiry), stock > 0 ? QStringLiteral("active") : QStringLiteral("depleted"), now,
                        now });
            }
        }

        db::insertRow(*db, QStringLiteral("purchases"), purchase);

        // An unpaid bill gets no payment row. The payment carries the bill's date, while
        // created_at is the moment of saving.
        if (paid > 0) {
            db->execute(
                QStringLiteral("INSERT INTO purchase_payments (id, user_id, purchase_id, supplier_id, supplier_name, "
                               "amount, payment_method, reference_number, note, date, created_at) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { db::newId(), owner, purchaseId, db::bindValue(purchase.value("supplier_id", JsonMap(nullptr))),
                    db::bindValue(purchase.value("supplier_name", JsonMap(nullptr))), paid,
                    db::optText(purchase, "payment_method").value_or(QStringLiteral("Cash")),
                    nullIfEmpty(paymentReference), nullIfEmpty(paymentNote), purchaseDate, now });
        }

        for (const JsonMap &item : items) {
            PurchaseLine line;
            line.id = db::optText(item, "id").value_or(db::newId());
            line.productId = db::lineProductId(item);
            line.quantity = db::num(item, "quantity");
            line.unit = db::optText(item, "unit").value_or(QStringLiteral("pcs"));
            line.unitCost = db::num(item, "unit_cost");
            line.taxRate = db::num(item, "tax_rate");
            line.total = db::num(item, "total", line.quantity * line.unitCost);
            line.batch = trimmedText(item, "batch_number");
            line.expiry = trimmedText(item, "expiry_date");
            line.mrp = db::num(item, "mrp");

            // Read afresh for each line, after the previous lines were written. Two lines of 5 and
            // 3 for a product with 10 in stock therefore go 10 to 15 and 15 to 18; a row read once
            // before the loop would lose the first receipt.
            const std::optional<JsonMap> product = db::productRow(*db, line.productId);
            line.name = db::optText(item, "item_name_snapshot").value_or(QString());
            if (line.name.isEmpty() && product)
                line.name = db::optText(*product, "name").value_or(QStringLiteral("Item"));
            const double previousStock = product ? db::num(*product, "current_stock") : 0.0;
            // Stock is kept in the product's own unit, so quantity and cost are both converted. If
            // a box holds 10 pieces, 2 boxes at 100 come in as 20 pieces at 10 each. Without a
            // product row there is nothing to convert by, and the figures stay as billed.
            const double stockQuantity
                = product ? DatabaseHelper::_quantityInStockUnit(*product, line.unit, line.quantity) : line.quantity;
            const double stockCost = product && line.unitCost > 0
                ? DatabaseHelper::_unitCostInStockUnit(*product, line.unit, line.unitCost)
                : line.unitCost;

            // The line is saved even when its product is unknown. It keeps the billed quantity and
            // unit next to the stock quantity, so the bill can be shown as it was entered.
            db->execute(
                QStringLiteral("INSERT OR REPLACE INTO purchase_items (id, purchase_id, product_id, "
                               "item_name_snapshot, quantity, unit, stock_quantity, unit_cost, tax_rate, total, "
                               "batch_number, expiry_date, mrp) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { line.id, purchaseId, line.productId, line.name, line.quantity, line.unit, stockQuantity,
                    line.unitCost, line.taxRate, line.total, nullIfEmpty(line.batch), nullIfEmpty(line.expiry),
                    line.mrp });

            // A line without a product row or without a positive quantity stays on the bill but
            // moves no stock and touches no batch.
            if (!product || !(line.quantity > 0))
                continue;
            const double newStock = previousStock + stockQuantity;
            // Goods billed without a cost must not overwrite the last known purchase price with
            // zero.
            if (line.unitCost > 0)
                db->execute(QStringLiteral("UPDATE products SET current_stock = ?, updated_at = ?, purchase_price = ? "
                                           "WHERE id = ?"),
                    { newStock, now, stockCost, line.productId });
            else
                db->execute(QStringLiteral("UPDATE products SET current_stock = ?, updated_at = ? WHERE id = ?"),
                    { newStock, now, line.productId });
            QString note = QStringLiteral("Purchase Bill #") + reference;
            if (!line.batch.isEmpty())
                note += QStringLiteral(" [Batch: ") + line.batch + QLatin1Char(']');
            // The movement links to the bill by purchase id, and its previous and new quantities
            // are the same figures that were just used for the product's stock.
            db->execute(
                QStringLiteral("INSERT INTO stock_movements (id, user_id, item_id, type, quantity, reference_id, "
                               "previous_quantity, new_quantity, created_at, note, sync_status, sync_version) "
                               "VALUES (?, ?, ?, 'purchase', ?, ?, ?, ?, ?, ?, 'local_only', 1)"),
                { db::newId(), owner, line.productId, stockQuantity, purchaseId, previousStock, newStock, purchaseDate,
                    note });
            // This second log carries the bill number instead of the id, and the cost for one
            // stock unit.
            db->execute(QStringLiteral("INSERT INTO inventory_transactions (id, product_id, quantity, type, date, "
                                       "reference, unit_cost, batch_number, expiry_date) "
                                       "VALUES (?, ?, ?, 'Purchase', ?, ?, ?, ?, ?)"),
                { db::newId(), line.productId, stockQuantity, purchaseDate, reference, stockCost,
                    db::has(item, "batch_number") ? QVariant(line.batch) : QVariant(),
                    db::has(item, "expiry_date") ? QVariant(line.expiry) : QVariant() });
            // Comes last for the line and receives the stock from before it, which receiveBatch
            // needs to credit the goods already held to the product's own batch.
            if (!line.batch.isEmpty())
                receiveBatch(*db, *product, line, stockQuantity, stockCost, previousStock, owner, purchase, now);
        }
        // Part of the same transaction, so the codes are written only together with the bill.
        writeMissingProductCodes(*db, extras.productCodes, now);
        transaction.commit();
    }
    _ctx.notify({ tables::kPurchases, tables::kPurchaseItems, tables::kPurchasePayments, tables::kContacts,
        tables::kProducts, tables::kProductBatches, tables::kStockMovements, tables::kInventoryTransactions });
}

// The range applies only when both ends are given; with just one of them every purchase is
// returned.
std::vector<JsonMap> books::PurchasesBook::getPurchases(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    sqlite::Database *db = &_ctx.database();
    // Housekeeping of older files; writes no change signal, and a failure skips it only.
    try {
        db->exec(QString::fromLatin1(db::kEnsurePurchasePayments));
        db->exec(QStringLiteral("UPDATE purchases SET supplier_name = (SELECT c.name FROM contacts c WHERE c.id = "
                                "purchases.supplier_id) WHERE (supplier_name IS NULL OR supplier_name = '') AND EXISTS "
                                "(SELECT 1 FROM contacts c WHERE c.id = purchases.supplier_id)"));
    } catch (const sqlite::SqliteError &) { }
    // The contact's present name comes first, then the name stored on the bill, then "Supplier".
    // The reference is the first non-blank one among the bill's payments by date.
    QString sql = QStringLiteral(
        "SELECT p.*, COALESCE(c.name, p.supplier_name, 'Supplier') AS resolved_supplier_name, c.phone AS "
        "supplier_phone, "
        "c.gstin AS supplier_gstin, (SELECT pp.reference_number FROM purchase_payments pp WHERE pp.purchase_id = p.id "
        "AND TRIM(COALESCE(pp.reference_number, '')) <> '' ORDER BY pp.date LIMIT 1) AS payment_reference "
        "FROM purchases p LEFT JOIN contacts c ON c.id = p.supplier_id");
    QVariantList values;
    if (from && to) {
        // Both ends are inclusive and are bound as ISO text, so the comparison relies on dates
        // being stored in that same form.
        sql += QStringLiteral(" WHERE p.date BETWEEN ? AND ?");
        values = { isoDateTimeText(*from), isoDateTimeText(*to) };
    }
    std::vector<JsonMap> rows = db::selectMaps(*db, sql + QStringLiteral(" ORDER BY p.date DESC"), values);
    for (JsonMap &row : rows) {
        // The resolved name needed its own alias because `p.*` already brings a supplier_name
        // column. Here it replaces that value and the helper key is dropped, so readers see a
        // single name.
        row["supplier_name"] = row["resolved_supplier_name"];
        row.erase("resolved_supplier_name");
    }
    return rows;
}

std::vector<JsonMap> books::PurchasesBook::getPurchaseItems(const QString &purchaseId)
{
    sqlite::Database *db = &_ctx.database();
    // Ordering by rowid returns the lines in the order in which they were written.
    return db::selectMaps(
        *db, QStringLiteral("SELECT * FROM purchase_items WHERE purchase_id = ? ORDER BY rowid"), { purchaseId });
}

// Finds or creates the supplier, then rewrites the item's earlier link record or creates one. Both
// steps share a transaction, so a refusal also undoes a contact that was just added.
void books::PurchasesBook::linkProductToSupplier(const QDate &billDate, const QString &billNumber,
    const QString &paymentMethod, const QString &productId, const std::optional<QString> &supplierGstin,
    double amountPaid, double unitCost, double /*quantity: already in stock*/, const QString &supplierName,
    const std::optional<QString> &supplierPhone)
{
    sqlite::Database *db = &_ctx.database();
    const QString owner = _ctx.userId();
    const QString now = db::nowText();
    const QString name = supplierName.trimmed();
    const QString date = isoDateTimeText(QDateTime(billDate, QTime(0, 0)));
    {
        sqlite::Transaction transaction(*db);
        QString supplierId;
        // The name is matched without regard to letter case or outer spaces, among the user's own
        // contacts and those of the default local user. This keeps a retyped name from creating a
        // second contact.
        const auto found = db::selectOne(*db,
            QStringLiteral("SELECT * FROM contacts WHERE LOWER(TRIM(name)) = LOWER(?) AND "
                           "(user_id = ? OR user_id = 'local_default_user') LIMIT 1"),
            { name, owner });
        if (found) {
            supplierId = db::optText(*found, "id").value_or(QString());
            // Phone and GSTIN only fill gaps: a value already saved on the contact wins over the
            // one typed here, and with nothing to fill the contact is not written at all.
            JsonMap fill = JsonMap::object();
            if (supplierPhone && !supplierPhone->isEmpty()
                && db::optText(*found, "phone").value_or(QString()).isEmpty())
                fill["phone"] = supplierPhone->toStdString();
            if (supplierGstin && !supplierGstin->isEmpty()
                && db::optText(*found, "gstin").value_or(QString()).isEmpty())
                fill["gstin"] = supplierGstin->toStdString();
            if (!fill.empty()) {
                fill["updated_at"] = now.toStdString();
                db::updateRow(*db, QStringLiteral("contacts"), fill, QStringLiteral("id"), supplierId);
            }
        } else {
            supplierId = db::newId();
            db->execute(
                QStringLiteral("INSERT INTO contacts (id, user_id, name, phone, gstin, type, created_at, updated_at) "
                               "VALUES (?, ?, ?, ?, ?, 'vendor', ?, ?)"),
                { supplierId, owner, name, supplierPhone ? QVariant(*supplierPhone) : QVariant(),
                    supplierGstin ? QVariant(*supplierGstin) : QVariant(), now, now });
        }

        // The goods of an edited item are in the shop already and were never billed here:
        // the link is a record that names the supplier, with a line of no quantity (the
        // item's cost kept for reference) and, as its amount, only what the user typed as
        // paid. It leaves nothing owing, so no stock x cost payable appears in the dues.
        if (unitCost < 0)
            throw DatabaseException(QStringLiteral("The purchase price cannot be negative."));
        // The total is set to the amount paid, never to stock times cost. For 50 pieces at 20 with
        // 300 paid, the record shows 300 total, 300 paid and 0 remaining, not a bill of 1000. A
        // negative amount counts as 0.
        const double paid = amountPaid > 0 ? amountPaid : 0.0;
        const double total = paid;
        const double remaining = 0.0;
        const QString status = QStringLiteral("paid");
        const QString method = paymentMethod.isEmpty() ? QStringLiteral("Cash") : paymentMethod;
        const double units = 0.0;
        const double lineTotal = 0.0;

        // Only a record this link made earlier is rewritten; a real purchase bill of the
        // shop is never touched by the item editor.
        const auto linked = db::selectOne(*db,
            QStringLiteral("SELECT pi.id AS item_id, p.id AS purchase_id FROM purchase_items pi JOIN purchases p ON "
                           "p.id = pi.purchase_id WHERE pi.product_id = ? AND p.notes = ? AND "
                           "(SELECT COUNT(*) FROM purchase_items other WHERE other.purchase_id = p.id) = 1 "
                           "ORDER BY p.date DESC LIMIT 1"),
            { productId, kSupplierLinkNote });
        // The record has to carry the link note and have this product as its only line; of
        // several, the one with the latest date is taken.
        if (linked) {
            const QString purchaseId = db::optText(*linked, "purchase_id").value_or(QString());
            JsonMap update = JsonMap::object();
            update["supplier_id"] = supplierId.toStdString();
            update["supplier_name"] = name.toStdString();
            // A blank bill number keeps the reference the record already has, including one
            // generated earlier.
            if (!billNumber.isEmpty())
                update["reference_number"] = billNumber.toStdString();
            update["date"] = date.toStdString();
            update["subtotal"] = total;
            update["total_amount"] = total;
            update["paid_amount"] = paid;
            update["remaining_amount"] = remaining;
            update["status"] = status.toStdString();
            update["payment_method"] = method.toStdString();
            db::updateRow(*db, QStringLiteral("purchases"), update, QStringLiteral("id"), purchaseId);
            db->execute(QStringLiteral("UPDATE purchase_items SET unit_cost = ?, quantity = ?, total = ? WHERE id = ?"),
                { unitCost, units, lineTotal, db::optText(*linked, "item_id").value_or(QString()) });
        } else {
            const QString purchaseId = db::newId();
            // Without a bill number the reference is made from the current time in milliseconds,
            // prefixed with "PUR-".
            const QString reference = billNumber.isEmpty()
                ? QStringLiteral("PUR-") + QString::number(platform::clock().now().toMSecsSinceEpoch())
                : billNumber;
            db->execute(QStringLiteral("INSERT INTO purchases (id, user_id, supplier_id, supplier_name, date, "
                                       "reference_number, status, subtotal, tax_amount, total_amount, paid_amount, "
                                       "remaining_amount, payment_method, notes, created_at) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)"),
                { purchaseId, owner, supplierId, name, date, reference, status, total, total, paid, remaining, method,
                    kSupplierLinkNote, now });
            db->execute(QStringLiteral("INSERT INTO purchase_items (id, purchase_id, product_id, quantity, unit_cost, "
                                       "total, tax_rate) VALUES (?, ?, ?, ?, ?, ?, 0)"),
                { db::newId(), purchaseId, productId, units, unitCost, lineTotal });
        }
        transaction.commit();
    }
    // Products and stock tables are left out of the signal because linking changes neither.
    _ctx.notify({ tables::kPurchases, tables::kPurchaseItems, tables::kContacts });
}

// Takes the latest purchase by date that has the product on a line, whether a posted bill or a
// supplier link. The left join keeps the answer when the contact is gone, with phone and GSTIN
// then null. A purchase without a user counts as the default local user's.
std::optional<JsonMap> books::PurchasesBook::getSupplierForProduct(const QString &productId)
{
    sqlite::Database *db = &_ctx.database();
    return db::selectOne(*db,
        QStringLiteral("SELECT p.supplier_id, p.supplier_name, c.phone AS supplier_phone, c.gstin AS supplier_gstin, "
                       "p.reference_number AS bill_number, p.date AS bill_date, p.payment_method, p.paid_amount, "
                       "p.total_amount FROM purchase_items pi JOIN purchases p ON p.id = pi.purchase_id "
                       "LEFT JOIN contacts c ON c.id = p.supplier_id "
                       "WHERE pi.product_id = ? AND COALESCE(p.user_id, 'local_default_user') = ? "
                       "ORDER BY p.date DESC LIMIT 1"),
        { productId, _ctx.userId() });
}

// DatabaseHelper's entry points: the book over the current connection.

void DatabaseHelper::insertPurchaseWithItems(
    const JsonMap &purchase, const std::vector<JsonMap> &items, const PurchaseExtras &extras)
{
    // Held for the duration of the call, because the book works on a reference to this connection.
    std::shared_ptr<sqlite::Database> db = database();
    books::PurchasesBook(books::helperContext(*db)).insertPurchaseWithItems(purchase, items, extras);
}

std::vector<JsonMap> DatabaseHelper::getPurchases(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    std::shared_ptr<sqlite::Database> db = database();
    return books::PurchasesBook(books::helperContext(*db)).getPurchases(from, to);
}

std::vector<JsonMap> DatabaseHelper::getPurchaseItems(const QString &purchaseId)
{
    std::shared_ptr<sqlite::Database> db = database();
    return books::PurchasesBook(books::helperContext(*db)).getPurchaseItems(purchaseId);
}

void DatabaseHelper::linkProductToSupplier(const QDate &billDate, const QString &billNumber,
    const QString &paymentMethod, const QString &productId, const std::optional<QString> &supplierGstin,
    double amountPaid, double unitCost, double quantity, const QString &supplierName,
    const std::optional<QString> &supplierPhone)
{
    std::shared_ptr<sqlite::Database> db = database();
    // `quantity` is handed on only to match the book's signature; the book does not use it.
    books::PurchasesBook(books::helperContext(*db))
        .linkProductToSupplier(billDate, billNumber, paymentMethod, productId, supplierGstin, amountPaid, unitCost,
            quantity, supplierName, supplierPhone);
}

std::optional<JsonMap> DatabaseHelper::getSupplierForProduct(const QString &productId)
{
    std::shared_ptr<sqlite::Database> db = database();
    return books::PurchasesBook(books::helperContext(*db)).getSupplierForProduct(productId);
}

} // namespace tarvello
