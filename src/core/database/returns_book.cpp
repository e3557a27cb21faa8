// Returns to suppliers: drafts, dispatch with stock out and debit-note offsets, registers.
#include "core/database/returns_book.h"
#include "core/database/database_helper.h"
#include "core/database/database_rows.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvello::books {

namespace {

// Largest unpaid amount that still counts as settled. The SQL filter in offsetSupplierDues repeats
// it as the literal 0.01, so change both together: with different values, a bill could be marked
// paid and still be picked up as open.
constexpr double kSettled = 0.01;

// A missing key gives an invalid QVariant, so that an absent field stays distinct from an empty
// text when it is bound. The check has to come before the lookup, since reading an absent key from
// a const map is not allowed. It serves return items as well as the header.
QVariant fromHeader(const RowMap &map, const char *key)
{
    return map.contains(key) ? toVariant(map[key]) : QVariant();
}

// Sets the return's value off against the supplier's open bills, newest first, each
// bill taking at most what it still owes. Each applied amount is recorded as a debit
// note payment on its bill. Returns the amount applied.
double offsetSupplierDues(sqlite::Database &db, const QString &userId, const QString &supplierId,
    const QString &supplierName, const QString &reference, double total, const QString &now)
{
    // remaining_amount only selects the bills here; the amount owed is worked out again below from
    // total and paid. Runs inside the caller's transaction and neither commits nor rolls back
    // itself.
    const auto bills = db.select(QStringLiteral("SELECT id, total_amount, paid_amount, remaining_amount FROM purchases "
                                                "WHERE supplier_id = ? AND remaining_amount > 0.01 ORDER BY date DESC"),
        { supplierId });
    double left = total;
    double applied = 0.0;
    // With 800 to set off and bills owing 500 and 600, the first takes 500 and is paid, the second
    // takes 300 and keeps 300 open. If the bills owe less than the total, the rest stays in `left`
    // and the returned amount is smaller than `total`.
    for (const auto &bill : bills) {
        if (left <= 0.0)
            break;
        const double billTotal = bill.value(1).toDouble();
        const double paid = bill.value(2).toDouble();
        const double owed = std::max(0.0, billTotal - paid);
        const double amount = std::min(left, owed);
        // Reached when paid_amount already covers the bill although remaining_amount still shows a
        // balance. Such a bill is left as it is and gets no payment row, and the loop goes on to
        // the next.
        if (amount <= 0.0)
            continue;
        // The inner max keeps the upper bound from dropping below 0 for a negative bill total;
        // std::clamp is undefined when the upper bound is below the lower one. For a bill of 1,000
        // with 400 paid and 250 applied, newPaid is 650, remaining is 350 and the status is
        // partially_paid.
        const double newPaid = std::clamp(paid + amount, 0.0, std::max(0.0, billTotal));
        const double remaining = std::clamp(billTotal - newPaid, 0.0, std::max(0.0, billTotal));
        db.execute(
            QStringLiteral("UPDATE purchases SET paid_amount = ?, remaining_amount = ?, status = ? WHERE id = ?"),
            { newPaid, remaining, remaining > kSettled ? QStringLiteral("partially_paid") : QStringLiteral("paid"),
                bill.value(0) });
        // The payment row carries the same amount that was just added to paid_amount, so the bill
        // and its payment history have to be written together. The return's reference ties the row
        // back to the debit note.
        db.execute(
            QStringLiteral("INSERT INTO purchase_payments (id, user_id, purchase_id, supplier_id, supplier_name, "
                           "amount, payment_method, reference_number, note, date, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, 'Debit Note', ?, ?, ?, ?)"),
            { newId(), userId, bill.value(0), supplierId, supplierName, amount, reference,
                QString(QStringLiteral("Debit Note / Return deduction for ") + reference), now, now });
        left -= amount;
        applied += amount;
    }
    return applied;
}

} // namespace

// Stores the return as a draft whatever status the header asks for, then dispatches it in a second
// step if that status is "dispatched". Totals and tax are taken from the header as given, not
// summed from the items. Returns the id, which is the caller's own when the header has one.
QString ReturnsBook::createPurchaseReturn(
    const std::vector<RowMap> &items, const RowMap &header, ReturnDispatch *dispatch)
{
    // Read once, so that created_at, updated_at and a defaulted return date are identical.
    const QString now = nowText();
    // Fixed before the insert because the item rows refer to it as return_id and the dispatch
    // below looks the return up by it.
    const QString id = isBlank(header, "id") ? newId() : text(header, "id");
    auto &db = _ctx.database();
    {
        WriteScope scope(db);
        // This local hides the function of the same name, which is why the numeric fields below
        // are read through the qualified books::number.
        const auto number = optionalText(header, "return_number");
        db.execute(
            QStringLiteral("INSERT INTO purchase_returns (id, user_id, return_number, supplier_id, supplier_name, "
                           "supplier_phone, supplier_gstin, date, status, total_amount, tax_amount, notes, "
                           "settlement_type, created_at, updated_at, dispatched_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'draft', ?, ?, ?, ?, ?, ?, NULL)"),
            { id, optionalText(header, "user_id").value_or(_ctx.userId()),
                number.value_or(
                    QString(QStringLiteral("DN-") + QString::number(platform::clock().now().toMSecsSinceEpoch()))),
                fromHeader(header, "supplier_id"), fromHeader(header, "supplier_name"),
                fromHeader(header, "supplier_phone"), fromHeader(header, "supplier_gstin"),
                optionalText(header, "date").value_or(now), books::number(header, "total_amount"),
                books::number(header, "tax_amount"), fromHeader(header, "notes"),
                optionalText(header, "settlement_type").value_or(QStringLiteral("credit_note")), now, now });
        // The items share the header's transaction, so a failing item also undoes the header.
        // Their insertion order matters: dispatch and getPurchaseReturnItems both read them back
        // by rowid.
        for (const RowMap &item : items) {
            db.execute(QStringLiteral("INSERT INTO purchase_return_items (id, return_id, product_id, product_name, "
                                      "purchase_id, purchase_item_id, batch_number, expiry_date, quantity, unit_cost, "
                                      "tax_rate, total, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { isBlank(item, "id") ? newId() : text(item, "id"), id, fromHeader(item, "product_id"),
                    fromHeader(item, "product_name"), fromHeader(item, "purchase_id"),
                    fromHeader(item, "purchase_item_id"), fromHeader(item, "batch_number"),
                    fromHeader(item, "expiry_date"), books::number(item, "quantity"), books::number(item, "unit_cost"),
                    books::number(item, "tax_rate"), books::number(item, "total"),
                    optionalText(item, "reason").value_or(QStringLiteral("expired")) });
        }
        scope.commit();
    }
    // The draft is committed by now and dispatch opens its own transaction, so an exception from
    // it leaves the stored draft behind. `dispatch` may be null, and it is left untouched when no
    // dispatch was asked for.
    if (text(header, "status") == QLatin1String("dispatched")) {
        const ReturnDispatch done = dispatchPurchaseReturn(id);
        if (dispatch)
            *dispatch = done;
    }
    return id;
}

// Moves each item out of stock, lowers the note's total where stock falls short, sets the final
// total off against the supplier's bills and marks the return dispatched. An unknown id or a
// return already dispatched changes no rows and gives back a default outcome, so a second call
// cannot take the stock twice.
ReturnDispatch ReturnsBook::dispatchPurchaseReturn(const QString &returnId)
{
    ReturnDispatch outcome;
    const QString now = nowText();
    const QString userId = _ctx.userId();
    auto &db = _ctx.database();
    {
        WriteScope scope(db);
        const auto found
            = db.select(QStringLiteral("SELECT * FROM purchase_returns WHERE id = ? LIMIT 1"), { returnId });
        if (!found.empty() && found.front().value(QStringLiteral("status")).toString() != QLatin1String("dispatched")) {
            const RowMap ret = rowToMap(found.front());
            const QString reference = optionalText(ret, "return_number").value_or(returnId);
            // Starts as the stored total and only shrinks when an item is capped. It must be final
            // before the dues are offset and the return row is updated.
            double total = number(ret, "total_amount");
            const QString supplierId = text(ret, "supplier_id");
            const QString supplierName = optionalText(ret, "supplier_name").value_or(QStringLiteral("Supplier"));

            const auto items = db.select(
                QStringLiteral("SELECT * FROM purchase_return_items WHERE return_id = ? ORDER BY rowid"), { returnId });
            for (const auto &row : items) {
                const RowMap item = rowToMap(row);
                const QString productId = text(item, "product_id");
                const double quantity = number(item, "quantity");
                // Lines without a product or a positive quantity move no stock, but their value
                // stays in the total. Written as a negated comparison so that NaN is skipped too.
                if (productId.isEmpty() || !(quantity > 0))
                    continue;
                // What left the shelf: the quantity asked, or the stock on hand when less. The
                // movement, the ledger and the batch all take this, so the history adds up.
                double taken = quantity;
                // Read again for each item because one product may appear on several lines. With 5
                // in stock and two lines of 3, the first takes 3 and the second finds 2 and is
                // capped to that.
                const auto products = db.select(
                    QStringLiteral("SELECT current_stock, tags FROM products WHERE id = ? LIMIT 1"), { productId });
                if (!products.empty()) {
                    const double previous = products.front().value(0).toDouble();
                    const double next = std::max(0.0, previous - quantity);
                    taken = previous - next;
                    // The tolerance absorbs floating-point rounding from the two subtractions, so
                    // a fully covered quantity is not taken for a shortfall. With 4 on hand, 10
                    // asked, a unit cost of 50 and a line total of 500, taken is 4, the line
                    // becomes 200 and the note's total drops by 300.
                    if (taken + 1e-9 < quantity) {
                        // Only what was on hand left the shop: the item and the note say so.
                        const double unitCost = number(item, "unit_cost");
                        const double oldTotal = number(item, "total");
                        const double newTotal = taken * unitCost;
                        db.execute(
                            QStringLiteral("UPDATE purchase_return_items SET quantity = ?, total = ? WHERE id = ?"),
                            { taken, newTotal, text(item, "id") });
                        total = std::max(0.0, total - (oldTotal - newTotal));
                        outcome.capped = true;
                    }
                    const QVariant storedTags = products.front().value(1);
                    // Starts from the stored value because the update below writes tags every
                    // time; a product whose tag needs no change keeps what it had, including NULL.
                    QVariant tags = storedTags;
                    const QString tagText = storedTags.toString();
                    // The returned tag follows the stock: it is dropped while some stock is left
                    // and added once when none is. If nothing remains after dropping it, tags
                    // becomes NULL rather than an empty text.
                    if (next > 0 && tagText.contains(QLatin1String(kReturnedTag))) {
                        const auto kept = tagsWithoutReturned(tagText);
                        tags = kept ? QVariant(*kept) : QVariant();
                    } else if (next <= 0) {
                        if (tagText.isEmpty())
                            tags = QString::fromLatin1(kReturnedTag);
                        else if (!tagText.contains(QLatin1String(kReturnedTag)))
                            tags = QString(tagText + u',' + QLatin1String(kReturnedTag));
                    }
                    db.execute(
                        QStringLiteral("UPDATE products SET current_stock = ?, tags = ?, updated_at = ? WHERE id = ?"),
                        { next, tags, now, productId });
                    // Movements are signed and the inventory ledger is not. For 4 units leaving a
                    // stock of 4, the movement holds -4 with 4 before and 0 after, while the
                    // ledger holds 4 and shows the direction through "Return Out".
                    insertStockMovement(db,
                        { userId, productId, QStringLiteral("return_to_supplier"), -taken, reference, previous, next,
                            now,
                            QStringLiteral("Supplier return: ") + reference + QStringLiteral(" (")
                                + optionalText(item, "reason").value_or(QStringLiteral("return")) + u')' });
                    insertInventoryTransaction(db,
                        { productId, taken, QStringLiteral("Return Out"), now, reference,
                            optionalNumber(item, "unit_cost"), optionalText(item, "batch_number"),
                            optionalText(item, "expiry_date") });
                }
                // Batch numbers are compared trimmed and in upper case, so " ab12" finds "AB12". A
                // product without such a batch simply skips this step; the product's own stock has
                // already been reduced. The batch quantity stops at 0.
                const QString batch = text(item, "batch_number").trimmed();
                if (!batch.isEmpty()) {
                    const auto batches
                        = db.select(QStringLiteral("SELECT id, quantity FROM product_batches WHERE product_id = ? "
                                                   "AND UPPER(TRIM(batch_number)) = ? LIMIT 1"),
                            { productId, batch.toUpper() });
                    if (!batches.empty())
                        db.execute(
                            QStringLiteral("UPDATE product_batches SET quantity = ?, updated_at = ? WHERE id = ?"),
                            { std::max(0.0, batches.front().value(1).toDouble() - taken), now,
                                batches.front().value(0) });
                }
            }

            // Comes after the loop so that the supplier is charged only for what really left.
            if (!supplierId.isEmpty() && total > 0) {
                // All or nothing: a failure here leaves no half-applied offset behind.
                try {
                    sqlite::Transaction offset(db);
                    // Set before the commit, so the handler has to reset it to 0 when the commit
                    // itself fails. The exception goes no further: the stock changes and the
                    // dispatched status are still saved, and the caller learns of the failure from
                    // offsetFailed and offsetError.
                    outcome.offsetApplied
                        = offsetSupplierDues(db, userId, supplierId, supplierName, reference, total, now);
                    offset.commit();
                } catch (const std::exception &error) {
                    outcome.offsetApplied = 0.0;
                    outcome.offsetFailed = true;
                    outcome.offsetError = QString::fromUtf8(error.what());
                    qCWarning(lcBooks) << "Supplier dues offset failed:" << error.what();
                }
            }
            // Writes the total after any capping, so the note agrees with its corrected items. The
            // status set here is what the check at the top relies on to refuse a repeat.
            db.execute(QStringLiteral("UPDATE purchase_returns SET status = 'dispatched', total_amount = ?, "
                                      "dispatched_at = ?, updated_at = ? WHERE id = ?"),
                { total, now, now, returnId });
            outcome.dispatched = true;
            outcome.total = total;
        }
        scope.commit();
    }
    // Outside the write scope, so listeners that read the tables again see committed data. It also
    // runs when nothing was dispatched.
    _ctx.notify({ tables::kPurchaseReturns, tables::kPurchaseReturnItems, tables::kPurchases, tables::kPurchasePayments,
        tables::kProducts, tables::kProductBatches, tables::kStockMovements, tables::kInventoryTransactions });
    return outcome;
}

// Includes rows stored under 'local_default_user' besides the current user's own, latest created
// first. Drafts and dispatched returns both appear.
RowList ReturnsBook::getPurchaseReturns()
{
    return rowsToMaps(_ctx.database().select(
        QStringLiteral("SELECT * FROM purchase_returns WHERE user_id = ? OR user_id = 'local_default_user' "
                       "ORDER BY created_at DESC"),
        { _ctx.userId() }));
}

RowList ReturnsBook::getPurchaseReturnItems(const QString &returnId)
{
    return rowsToMaps(_ctx.database().select(
        QStringLiteral("SELECT * FROM purchase_return_items WHERE return_id = ? ORDER BY rowid"), { returnId }));
}

// Gives one row per purchased line, as the source for choosing what to send back. The left joins
// keep lines whose contact or product no longer exists; the supplier name then falls back to the
// one on the bill, then to "Supplier". current_batch_stock sums batches with the same number,
// ignoring case and outer spaces, and the same expiry day or no expiry on either side. It is 0
// when the line has no batch number or no batch matches.
RowList ReturnsBook::getSupplierReturnSourceRows()
{
    return rowsToMaps(_ctx.database().select(
        QStringLiteral(
            "SELECT pi.id AS purchase_item_id, pi.purchase_id, pi.product_id, pi.item_name_snapshot, "
            "pi.quantity AS purchased_quantity, pi.stock_quantity AS purchased_stock_quantity, "
            "pi.unit AS purchase_unit, pi.unit_cost, pi.tax_rate, pi.total AS line_total, pi.batch_number, "
            "pi.expiry_date, pi.mrp AS purchase_mrp, p.date AS purchase_date, p.reference_number AS bill_number, "
            "p.supplier_id, "
            "COALESCE(NULLIF(c.name, ''), NULLIF(p.supplier_name, ''), 'Supplier') AS supplier_name, "
            "c.phone AS supplier_phone, c.gstin AS supplier_gstin, pr.name AS catalog_product_name, pr.barcode, "
            "pr.sku, pr.unit AS catalog_unit, pr.current_stock AS product_current_stock, "
            "CASE WHEN pi.batch_number IS NULL OR TRIM(pi.batch_number) = '' THEN 0 ELSE COALESCE(("
            "  SELECT SUM(b.quantity) FROM product_batches b WHERE b.product_id = pi.product_id "
            "  AND UPPER(TRIM(b.batch_number)) = UPPER(TRIM(pi.batch_number)) "
            "  AND ((b.expiry_date IS NULL AND pi.expiry_date IS NULL) "
            "       OR date(b.expiry_date) = date(pi.expiry_date))), 0) END AS current_batch_stock "
            "FROM purchase_items pi JOIN purchases p ON p.id = pi.purchase_id "
            "LEFT JOIN contacts c ON c.id = p.supplier_id LEFT JOIN products pr ON pr.id = pi.product_id "
            "WHERE COALESCE(p.user_id, 'local_default_user') = ? "
            "ORDER BY p.date DESC, LOWER(supplier_name), LOWER(pr.name)"),
        { _ctx.userId() }));
}

// Sums dispatched quantities per product, batch, reason and note; drafts do not count because
// their goods have not left. A database error is logged and gives an empty list, the same result
// as having no returns.
RowList ReturnsBook::getProductReturnsForProducts(const QStringList &productIds)
{
    if (productIds.isEmpty())
        return {};
    try {
        RowList result;
        // The statement stops right after IN and the grouping is passed separately, because the id
        // list has to go between the two.
        db::selectMapsOfIds(_ctx.database(),
            QStringLiteral("SELECT i.product_id, i.batch_number, SUM(i.quantity) AS returned_qty, i.reason, "
                           "r.return_number, r.status FROM purchase_return_items i "
                           "JOIN purchase_returns r ON r.id = i.return_id "
                           "WHERE LOWER(COALESCE(r.status, '')) = 'dispatched' AND i.product_id IN "),
            productIds, QStringLiteral(" GROUP BY i.product_id, i.batch_number, i.reason, r.return_number, r.status"),
            [&result](RowMap &row) { result.push_back(std::move(row)); });
        return result;
    } catch (const std::exception &error) {
        qCDebug(lcBooks) << "getProductReturnsForProducts error:" << error.what();
        return {};
    }
}

// Lines of one note that share batch and reason become one row, with the quantities added and the
// highest unit cost kept: 2 at 10 and 3 at 12 show as 5 at 12. The quantities are those left after
// capping. No order is requested, so callers that need one must sort. Errors give an empty list,
// as above.
RowList ReturnsBook::getBatchReturnHistory(const QString &productId)
{
    try {
        return rowsToMaps(_ctx.database().select(
            QStringLiteral("SELECT i.batch_number, SUM(i.quantity) AS returned_qty, MAX(i.unit_cost) AS unit_cost, "
                           "i.reason, r.return_number, r.date, r.supplier_name FROM purchase_return_items i "
                           "JOIN purchase_returns r ON r.id = i.return_id WHERE i.product_id = ? "
                           "AND LOWER(COALESCE(r.status, '')) = 'dispatched' "
                           "GROUP BY i.batch_number, i.reason, r.return_number, r.date, r.supplier_name"),
            { productId }));
    } catch (const std::exception &error) {
        qCDebug(lcBooks) << "getBatchReturnHistory error:" << error.what();
        return {};
    }
}

} // namespace tarvello::books

namespace tarvello {

// The pattern of all the forwarders below: the database handle stays in a local for the whole
// call, and the book is built and used within one statement. A context returned as a temporary
// lives only until that statement ends, so the book must not be kept beyond it.
QString DatabaseHelper::createPurchaseReturn(
    const std::vector<JsonMap> &items, const JsonMap &header, ReturnDispatch *dispatch)
{
    const auto db = database();
    return books::ReturnsBook(books::helperContext(*db)).createPurchaseReturn(items, header, dispatch);
}
// Entry point for a draft saved earlier. createPurchaseReturn reaches the same book method
// directly, so both routes pass the same status check.
ReturnDispatch DatabaseHelper::dispatchPurchaseReturn(const QString &returnId)
{
    const auto db = database();
    return books::ReturnsBook(books::helperContext(*db)).dispatchPurchaseReturn(returnId);
}
// The book's RowList is returned as a vector of JsonMap with no conversion code, so the two types
// have to stay compatible.
std::vector<JsonMap> DatabaseHelper::getPurchaseReturns()
{
    const auto db = database();
    return books::ReturnsBook(books::helperContext(*db)).getPurchaseReturns();
}
std::vector<JsonMap> DatabaseHelper::getPurchaseReturnItems(const QString &returnId)
{
    const auto db = database();
    return books::ReturnsBook(books::helperContext(*db)).getPurchaseReturnItems(returnId);
}
std::vector<JsonMap> DatabaseHelper::getSupplierReturnSourceRows()
{
    const auto db = database();
    return books::ReturnsBook(books::helperContext(*db)).getSupplierReturnSourceRows();
}
// Only the query is covered by the book's error handling; an exception from database() itself
// still reaches the caller. The same holds for getBatchReturnHistory.
std::vector<JsonMap> DatabaseHelper::getProductReturnsForProducts(const QStringList &productIds)
{
    const auto db = database();
    return books::ReturnsBook(books::helperContext(*db)).getProductReturnsForProducts(productIds);
}
std::vector<JsonMap> DatabaseHelper::getBatchReturnHistory(const QString &productId)
{
    const auto db = database();
    return books::ReturnsBook(books::helperContext(*db)).getBatchReturnHistory(productId);
}

} // namespace tarvello
