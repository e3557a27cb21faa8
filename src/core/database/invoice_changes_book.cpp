// Changes to a posted sale: edit, status change (mark paid), cancel and delete, each
// keeping stock, batches, ledgers and payments in step with the invoice's lines.
#include "core/database/invoice_changes_book.h"
#include "core/database/database_helper.h"

#include "core/database/compliance_record_store.h"
#include "core/database/database_errors.h"
#include "core/database/database_postings.h"
#include "core/database/database_rows.h"
#include "core/database/record_owner.h"
#include "core/utils/number_text.h"

#include <QtCore/QHash>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// Lower-cases without trimming; updateInvoiceStatus trims the result itself before comparing. A
// missing status gives an empty string.
QString statusOf(const JsonMap &row)
{
    return db::optText(row, "status").value_or(QString()).toLower();
}

std::vector<JsonMap> storedLines(sqlite::Database &db, const QString &invoiceId)
{
    return db::selectMaps(
        db, QStringLiteral("SELECT * FROM invoice_items WHERE invoice_id = ? ORDER BY rowid"), { invoiceId });
}

} // namespace

namespace db {

// Works inside the caller's transaction and does not commit. It can throw after old lines have
// been reversed or the header rewritten, so the caller must roll everything back on an exception.
// The order is: return old stock, check availability, settle the paid amount, replace the header
// and lines, then take the new stock line by line.
void updateInvoiceIn(sqlite::Database &database, const JsonMap &invoice, const std::vector<JsonMap> &items,
    const std::optional<JsonMap> &prescription)
{
    const QString invoiceId = optText(invoice, "id").value_or(QString());
    const QString owner = optText(invoice, "user_id").value_or(DatabaseHelper::_currentUserId());
    const QString now = nowText();

    const auto stored = selectOne(database, QStringLiteral("SELECT * FROM invoices WHERE id = ?"), { invoiceId });
    if (!stored)
        throw DatabaseException(QStringLiteral("Invoice ") + invoiceId + QStringLiteral(" not found"));
    const std::optional<QString> storedOwner = optText(*stored, "user_id");
    // A stored invoice without an owner is refused too, not treated as belonging to the caller.
    if (!storedOwner || *storedOwner != owner)
        throw DatabaseStateError(QStringLiteral("Invoice belongs to a different shop."));

    // Old and new status are judged separately. Going from unposted to posted only takes stock,
    // going from posted to unposted only returns it, and staying posted does both.
    const bool oldPosted = isPostedStatus(statusOf(*stored));
    // An invoice sent without a status counts as "paid".
    const QString newStatus = optText(invoice, "status").value_or(QStringLiteral("paid")).toLower();
    const bool newPosted = isPostedStatus(newStatus);
    const QString storedNumber = optText(*stored, "invoice_number").value_or(QString());
    const QString newNumber = optText(invoice, "invoice_number").value_or(storedNumber);

    // Earlier cost snapshots, by product and unit, so an edit keeps the margin it had.
    const std::vector<JsonMap> oldLines = storedLines(database, invoiceId);
    // Keys look like "p1|strip". If two old lines share product and unit, the later one's cost
    // wins; lines without a positive cost are left out, so they fall back to the product's current
    // price.
    QHash<QString, double> costs;
    for (const JsonMap &line : oldLines) {
        const double cost = num(line, "purchase_price_snapshot");
        if (cost > 0)
            costs.insert(optText(line, "product_id").value_or(QString()) + QLatin1Char('|')
                    + optText(line, "unit").value_or(QStringLiteral("pcs")).toLower(),
                cost);
    }

    // Put the old lines back, with their reversing ledger rows and batch returns.
    if (oldPosted) {
        for (const JsonMap &line : oldLines)
            reverseSaleLine(database, line, owner, invoiceId,
                QStringLiteral("Sale Reversal - Invoice #") + storedNumber + QStringLiteral(" edited"),
                QStringLiteral("Edited #") + storedNumber, now);
    }
    // Has to follow the reversal, so that the quantity this invoice already held counts as
    // available. With 2 left in stock and 5 on the old invoice, an edit to 7 can pass.
    if (newPosted)
        checkStockForLines(database, items);

    JsonMap row = invoice;
    row["updated_at"] = now.toStdString();
    // Money received is taken from the stored row, so a paid_amount sent by the caller is
    // overwritten in both branches below. An edit changes what is owed, not what was paid.
    const double paid = num(*stored, "paid_amount");
    const double total = num(invoice, "total_amount");
    // The new total is below what was already paid, so the difference is booked as a refund. With
    // 500 paid and a new total of 350, the header shows 350 paid and 0 remaining, and a payment
    // row of -150 is added, which keeps the payment rows in line with the header: 500 - 150 = 350.
    if (paid > total && paid > 0) {
        const double excess = paid - total;
        row["paid_amount"] = total;
        row["remaining_amount"] = 0.0;
        row["status"] = "paid";
        row["payment_status"] = "paid";
        // Takes the edited invoice's value first, then the stored one. With neither, the QVariant
        // is null, which lets the name and method fall back to defaults and binds contact_id as
        // NULL.
        const auto pick = [&](const char *key) -> QVariant {
            if (const auto value = optText(invoice, key))
                return *value;
            if (const auto value = optText(*stored, key))
                return *value;
            return {};
        };
        QVariant customer = pick("customer_name");
        if (customer.isNull())
            customer = QStringLiteral("Walk-in Customer");
        QVariant method = pick("payment_method");
        if (method.isNull())
            method = QStringLiteral("Cash");
        database.execute(
            QStringLiteral("INSERT INTO invoice_payments (id, user_id, invoice_id, contact_id, customer_name, amount, "
                           "payment_method, note, date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { newId(), owner, invoiceId, pick("contact_id"), customer, -excess, method,
                QString(QStringLiteral("Refund of ₹") + moneyText(excess)
                    + QStringLiteral(" issued due to items returned/edited on Invoice #") + newNumber),
                now, now });
    } else if (paid <= total) {
        // With a total of 350 and 100 paid, 250 remains and a posted invoice becomes
        // "partially_paid".
        const double remaining = clampAmount(total - paid, 0, total);
        row["paid_amount"] = paid;
        row["remaining_amount"] = remaining;
        if (newPosted) {
            // A remainder of up to 0.01 counts as paid, so rounding does not leave an invoice
            // open: 99.995 paid on 100 leaves 0.005. This replaces the status the caller sent; an
            // unposted invoice keeps its own.
            const char *status = remaining <= 0.01 ? "paid" : paid > 0 ? "partially_paid" : "unpaid";
            row["status"] = status;
            row["payment_status"] = status;
        }
    }
    updateRow(database, QStringLiteral("invoices"), row, QStringLiteral("id"), invoiceId);
    // All lines are replaced, not matched one by one. The old lines and their costs were read
    // earlier because they are gone from here on.
    database.execute(QStringLiteral("DELETE FROM invoice_items WHERE invoice_id = ?"), { invoiceId });

    for (const JsonMap &item : items) {
        const QString productId = lineProductId(item);
        const double quantity = num(item, "quantity");
        // The product is read afresh for every line, because an earlier line may have changed its
        // stock. With 10 in stock and two lines of 3 and 2 for the same product, the second line
        // starts from 7 and ends at 5. Reading the products once before the loop would lose the
        // first deduction.
        const std::optional<JsonMap> product = productRow(database, productId);
        QString name = optText(item, "item_name_snapshot").value_or(QString());
        if (name.isEmpty() && product)
            name = optText(*product, "name").value_or(QStringLiteral("Item"));
        QString unit = optText(item, "unit").value_or(QString());
        // A line without a unit is taken in the product's own unit, or in "pcs" when there is no
        // product or it has none.
        if (!has(item, "unit"))
            unit = product ? optText(*product, "unit").value_or(QStringLiteral("pcs")) : QStringLiteral("pcs");
        const double stockBefore = product ? num(*product, "current_stock") : 0.0;

        // The cost comes from the line itself if positive, then from the earlier snapshot for the
        // same product and unit, and last from the current purchase price converted from the stock
        // unit to the line's unit.
        double costSnapshot = num(item, "purchase_price_snapshot");
        if (costSnapshot <= 0 && product) {
            // Must be built exactly as the keys of the costs map above, or the earlier cost is not
            // found and the margin shifts to today's price.
            const QString key = productId + QLatin1Char('|') + unit.toLower();
            costSnapshot = costs.contains(key)
                ? costs.value(key)
                : DatabaseHelper::_unitCostInTransactionUnit(*product, unit, num(*product, "purchase_price"));
        }
        // Stock, batches and ledger rows all use this converted quantity. A unit that cannot be
        // converted throws, which ends the whole edit. Without a product there is no stock unit to
        // convert to, so the quantity is used as it stands.
        const double stockQuantity
            = product ? DatabaseHelper::_quantityInStockUnit(*product, unit, quantity) : quantity;

        const JsonMap line = saleLineRow(item, invoiceId, productId, name, unit, stockQuantity, costSnapshot);
        insertRow(database, QStringLiteral("invoice_items"), line, Conflict::Replace);

        // An unposted invoice, such as a draft, keeps its lines but moves no stock and writes no
        // ledger rows.
        if (!newPosted)
            continue;
        // When the product row no longer exists, stockBefore is 0, so the movement records 0 to
        // minus the quantity while no product or batch is touched.
        const double stockAfter = stockBefore - stockQuantity;
        if (product) {
            database.execute(QStringLiteral("UPDATE products SET current_stock = ?, updated_at = ? WHERE id = ?"),
                { stockAfter, now, productId });
            // An explicit batch number on the line wins; otherwise the batch is looked for in the
            // item name.
            const QString given = optText(item, "batch_number").value_or(QString());
            deductFromBatches(database, productId,
                given.isEmpty() ? batchFromName(name) : std::optional<QString>(given), stockQuantity, now);
        }
        database.execute(
            QStringLiteral("INSERT INTO stock_movements (id, user_id, item_id, type, quantity, reference_id, "
                           "previous_quantity, new_quantity, created_at, note, sync_status, sync_version) "
                           "VALUES (?, ?, ?, 'sale', ?, ?, ?, ?, ?, ?, 'local_only', 1)"),
            { newId(), owner, productId, stockQuantity, invoiceId, stockBefore, stockAfter, now,
                QString(QStringLiteral("Invoice #") + newNumber + QStringLiteral(" updated")) });
        database.execute(QStringLiteral("INSERT INTO inventory_transactions (id, product_id, quantity, type, date, "
                                        "reference) VALUES (?, ?, ?, 'Sale', ?, ?)"),
            { newId(), productId, stockQuantity, now, newNumber });
    }

    // Part of the same transaction, so if this throws, the stock, payment and header changes above
    // are undone with it.
    ComplianceRecordStore::captureInvoice(database, owner, invoice, items, prescription);
}

} // namespace db

void books::InvoiceChangesBook::updateInvoice(
    const JsonMap &invoice, const std::vector<JsonMap> &items, const std::optional<JsonMap> &prescription)
{
    if (!db::has(invoice, "id"))
        throw DatabaseArgumentError(QStringLiteral("An invoice to update needs its id."));
    sqlite::Database *db = &_ctx.database();
    {
        // The inner block ends the transaction before notify runs, so listeners that read again
        // see committed data. An exception leaves the method before the signal is raised.
        sqlite::Transaction transaction(*db);
        db::updateInvoiceIn(*db, invoice, items, prescription);
        transaction.commit();
    }
    _ctx.notify({ tables::kInvoices, tables::kInvoiceItems, tables::kInvoicePayments, tables::kCompliance,
        tables::kProducts, tables::kProductBatches, tables::kStockMovements, tables::kInventoryTransactions });
}

// "cancelled" is handed to cancelInvoice, "paid" settles whatever is due and first posts a draft,
// and other statuses are only written to the header.
void books::InvoiceChangesBook::updateInvoiceStatus(const QString &invoiceId, const QString &status)
{
    const QString requested = status.trimmed().toLower();
    sqlite::Database *db = &_ctx.database();
    if (requested == QLatin1String("cancelled")) {
        // Runs before a transaction is opened here, because cancelInvoice opens its own.
        cancelInvoice(invoiceId);
        return;
    }
    const QString now = db::nowText();
    {
        sqlite::Transaction transaction(*db);
        std::optional<JsonMap> stored;
        if (requested != QLatin1String("draft")) {
            stored = db::selectOne(*db, QStringLiteral("SELECT * FROM invoices WHERE id = ? AND user_id = ?"),
                { invoiceId, _ctx.userId() });
            if (!stored)
                throw DatabaseStateError(QStringLiteral("Invoice not found in this shop."));
            // Leaving the draft state needs prescription details if any of the draft's products
            // falls under a rule. This method has no prescription to pass on, so a single
            // non-empty list is enough to refuse.
            if (statusOf(*stored).trimmed() == QLatin1String("draft")) {
                QStringList productIds;
                for (const JsonMap &line : storedLines(*db, invoiceId))
                    productIds.append(db::optText(line, "product_id").value_or(QString()));
                const auto schedules = ComplianceRecordStore::rules(*db, _ctx.userId(), productIds, invoiceId);
                for (const QStringList &list : schedules)
                    if (!list.isEmpty())
                        throw DatabaseStateError(
                            QStringLiteral("Open and save this draft with prescription details before posting."));
            }
        }

        if (requested == QLatin1String("paid")) {
            // The lookup above has already filled stored, since "paid" is not "draft" and a
            // missing invoice has thrown.
            const QString storedStatus = statusOf(*stored).trimmed();
            // A cancelled sale took its stock back; it cannot be paid without being sold again.
            if (storedStatus == QLatin1String("cancelled"))
                throw DatabaseException(QStringLiteral("Cannot record payment on a cancelled invoice"));
            // A draft marked paid is posted like any sale first, so it takes its stock.
            if (storedStatus == QLatin1String("draft")) {
                JsonMap row = *stored;
                row["status"] = "paid";
                // Posts the draft with its own stored lines, so the stock check, deductions and
                // ledger rows are those of an ordinary edit. The status set here only marks the
                // row as posted: updateInvoiceIn recomputes it from the amounts, so a draft of 200
                // with nothing paid comes out as "unpaid" and is settled below.
                db::updateInvoiceIn(*db, row, storedLines(*db, invoiceId), std::nullopt);
                // The amounts must be read again, because posting has just rewritten the header.
                stored = db::selectOne(*db, QStringLiteral("SELECT * FROM invoices WHERE id = ?"), { invoiceId });
            }
            const double total = db::num(*stored, "total_amount");
            // With a total of 200 and 50 paid, 150 is due. The clamp keeps an overpaid invoice
            // from giving a negative payment.
            const double due = db::clampAmount(total - db::num(*stored, "paid_amount"), 0, total);
            // Only a positive amount creates a payment; with nothing due, just the header is
            // marked paid, so no payment of zero appears in the history.
            if (due > 0) {
                // "Udhar" says nothing was taken at the sale; the settlement itself is cash.
                QString mode = db::optText(*stored, "payment_method").value_or(QStringLiteral("Cash"));
                if (mode.compare(QLatin1String("Udhar"), Qt::CaseInsensitive) == 0)
                    mode = QStringLiteral("Cash");
                db::recordInvoicePaymentIn(*db, invoiceId, QStringLiteral("Full reridar settled"), mode, due);
            } else {
                db->execute(QStringLiteral("UPDATE invoices SET status = 'paid', payment_status = 'paid', "
                                           "remaining_amount = 0.0, updated_at = ? WHERE id = ?"),
                    { now, invoiceId });
            }
        } else {
            db->execute(QStringLiteral("UPDATE invoices SET status = ?, payment_status = 'unpaid', updated_at = ? "
                                       "WHERE id = ?"),
                { status, now, invoiceId });
        }
        transaction.commit();
    }
    _ctx.notify({ tables::kInvoices, tables::kInvoicePayments });
}

// An unknown or already cancelled invoice changes nothing, so cancelling twice does not return the
// stock twice; the change signal is raised all the same. The lines and payment rows stay, and only
// the header shows the cancellation.
void books::InvoiceChangesBook::cancelInvoice(const QString &invoiceId)
{
    sqlite::Database *db = &_ctx.database();
    const QString now = db::nowText();
    {
        sqlite::Transaction transaction(*db);
        const auto stored = db::selectOne(*db, QStringLiteral("SELECT * FROM invoices WHERE id = ?"), { invoiceId });
        if (stored && statusOf(*stored) != QLatin1String("cancelled")) {
            const QString owner = db::optText(*stored, "user_id").value_or(_ctx.userId());
            const QString number = db::optText(*stored, "invoice_number").value_or(QString());
            // A draft never took stock, so reversing its lines would add goods that were never
            // deducted.
            if (statusOf(*stored) != QLatin1String("draft")) {
                for (const JsonMap &line : storedLines(*db, invoiceId))
                    db::reverseSaleLine(*db, line, owner, invoiceId,
                        QStringLiteral("Sale Reversal - Invoice #") + number + QStringLiteral(" cancelled"),
                        QStringLiteral("Cancelled #") + number, now);
            }
            db->execute(QStringLiteral("UPDATE invoices SET status = 'cancelled', payment_status = 'cancelled', "
                                       "remaining_amount = 0.0, updated_at = ? WHERE id = ?"),
                { now, invoiceId });
        }
        transaction.commit();
    }
    _ctx.notify({ tables::kInvoices, tables::kInvoicePayments, tables::kCompliance, tables::kProducts,
        tables::kProductBatches, tables::kStockMovements, tables::kInventoryTransactions });
}

void books::InvoiceChangesBook::deleteInvoice(const QString &invoiceId)
{
    sqlite::Database *db = &_ctx.database();
    const QString now = db::nowText();
    {
        sqlite::Transaction transaction(*db);
        const auto stored = db::selectOne(*db, QStringLiteral("SELECT * FROM invoices WHERE id = ?"), { invoiceId });
        if (stored) {
            const QString owner = db::optText(*stored, "user_id").value_or(_ctx.userId());
            const QString number = db::optText(*stored, "invoice_number").value_or(QString());
            // A deleted sale leaves the books as if it had not happened: its stock comes back
            // with reversing ledger rows, its payments go, and its compliance record goes
            // (the audit trail keeps what it held).
            if (db::isPostedStatus(statusOf(*stored))) {
                // The lines have to be read and reversed before they are deleted further down, as
                // they are the record of what to give back.
                for (const JsonMap &line : storedLines(*db, invoiceId))
                    db::reverseSaleLine(*db, line, owner, invoiceId,
                        QStringLiteral("Sale Reversal - Invoice #") + number + QStringLiteral(" deleted"),
                        QStringLiteral("Deleted #") + number, now);
            }
            db->execute(QStringLiteral("DELETE FROM invoice_payments WHERE invoice_id = ?"), { invoiceId });
            // The records are read and audited before their deletion, so the audit entry can hold
            // the old tax and prescription data, with null as the state afterwards.
            const auto records = db::selectMaps(
                *db, QStringLiteral("SELECT * FROM compliance_invoice_records WHERE invoice_id = ?"), { invoiceId });
            for (const JsonMap &record : records) {
                JsonMap before = JsonMap::object();
                before["tax"] = ComplianceRecordStore::decode(record.value("tax_json", JsonMap(nullptr)));
                before["prescription"]
                    = ComplianceRecordStore::decode(record.value("prescription_json", JsonMap(nullptr)));
                JsonMap after = JsonMap::object();
                after["tax"] = nullptr;
                after["prescription"] = nullptr;
                // The entry goes under the record's own user, and under the invoice's owner only
                // when the record names none.
                ComplianceRecordStore::audit(*db, db::optText(record, "user_id").value_or(owner), invoiceId,
                    QStringLiteral("invoice_snapshot"), before, after, QStringLiteral("Invoice deleted"));
            }
            db->execute(QStringLiteral("DELETE FROM compliance_invoice_records WHERE invoice_id = ?"), { invoiceId });
        }
        // Outside the check for a stored invoice, so lines left behind by a missing header are
        // removed as well.
        db->execute(QStringLiteral("DELETE FROM invoice_items WHERE invoice_id = ?"), { invoiceId });
        db->execute(QStringLiteral("DELETE FROM invoices WHERE id = ?"), { invoiceId });
        transaction.commit();
    }
    _ctx.notify({ tables::kInvoices, tables::kInvoiceItems, tables::kInvoicePayments, tables::kCompliance,
        tables::kProducts, tables::kProductBatches, tables::kStockMovements, tables::kInventoryTransactions });
}

// DatabaseHelper's entry points: the book over the current connection.

void DatabaseHelper::updateInvoice(
    const JsonMap &invoice, const std::vector<JsonMap> &items, const std::optional<JsonMap> &prescription)
{
    // Holding the shared pointer here keeps the connection open for the whole call, since the
    // context is given only a reference to the database.
    std::shared_ptr<sqlite::Database> db = database();
    // The book keeps its context by reference, so it is built and used within one expression.
    // Storing the book in a variable could leave it pointing at a context that is already
    // destroyed. The entry points below follow the same pattern.
    books::InvoiceChangesBook(books::helperContext(*db)).updateInvoice(invoice, items, prescription);
}

void DatabaseHelper::updateInvoiceStatus(const QString &invoiceId, const QString &status)
{
    std::shared_ptr<sqlite::Database> db = database();
    books::InvoiceChangesBook(books::helperContext(*db)).updateInvoiceStatus(invoiceId, status);
}

void DatabaseHelper::cancelInvoice(const QString &invoiceId)
{
    std::shared_ptr<sqlite::Database> db = database();
    books::InvoiceChangesBook(books::helperContext(*db)).cancelInvoice(invoiceId);
}

void DatabaseHelper::deleteInvoice(const QString &invoiceId)
{
    std::shared_ptr<sqlite::Database> db = database();
    books::InvoiceChangesBook(books::helperContext(*db)).deleteInvoice(invoiceId);
}

} // namespace tarvello
