// Sale posting (invoice, lines, stock and batch deduction, first payment, compliance
// snapshot, all in one transaction) and the plain reads of sales.
#include "core/database/sales_book.h"
#include "core/database/database_helper.h"

#include "core/database/compliance_record_store.h"
#include "core/database/database_errors.h"
#include "core/database/database_postings.h"
#include "core/database/database_rows.h"
#include "core/database/record_owner.h"
#include "core/database/sale_totals_days.h"

#include <QtCore/QDate>
#include <QtCore/QMutexLocker>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace tarvello {

namespace {

// The party of a sale without a contact: an existing contact of that name (any type),
// else a new customer. Walk-in and cash sales stay without a party.
void resolveParty(sqlite::Database &db, JsonMap &row, const QString &owner, const QString &now)
{
    // A sale that brings its own contact_id, or has no name left after trimming, keeps its row as
    // it came.
    const QString contactId = db::optText(row, "contact_id").value_or(QString());
    const QString name = db::optText(row, "customer_name").value_or(QString()).trimmed();
    if (!contactId.isEmpty() || name.isEmpty() || name == QLatin1String("Walk-in Customer")
        || name == QLatin1String("Cash Sale"))
        return;
    // Both names are lowercased and the stored one trimmed as well, so a contact kept as " Ravi "
    // is found for a sale to "ravi".
    const QVariant found
        = db.scalar(QStringLiteral("SELECT id FROM contacts WHERE LOWER(TRIM(name)) = LOWER(?) LIMIT 1"), { name });
    QString id;
    if (found.isValid() && !found.isNull()) {
        id = found.toString();
    } else {
        // The contact is written inside the posting's transaction, so a sale that fails further on
        // leaves no stray customer behind.
        id = db::newId();
        db.execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, opening_reridar, credit_limit, "
                                  "created_at, updated_at, sync_status, sync_version) "
                                  "VALUES (?, ?, ?, 'customer', 0.0, 0.0, ?, ?, 'local_only', 1)"),
            { id, owner, name, now, now });
    }
    // The row is changed in place, because the stored invoice, the first payment and the
    // compliance snapshot all take the contact from it.
    row["contact_id"] = id.toStdString();
}

// The financial year (from 1 April) of an ISO date text, as "2526" for 2025-26; the
// year of today when the text does not read as a date.
QString financialYearLabel(const QString &isoDate)
{
    // Only the first ten characters count, so a time behind the day does no harm:
    // "2025-04-01T09:30" reads as 2025-04-01.
    QDate date = QDate::fromString(isoDate.left(10), Qt::ISODate);
    if (!date.isValid())
        date = QDate::currentDate();
    // January to March belong to the year that began the April before: 2026-02-10 and 2025-04-01
    // both give 2025.
    const int start = date.month() >= 4 ? date.year() : date.year() - 1;
    // Each half is padded to two digits after the division by 100, so the label always has four: a
    // start of 2025 gives "2526", one of 2099 gives "9900".
    return QStringLiteral("%1%2")
        .arg(start % 100, 2, 10, QLatin1Char('0'))
        .arg((start + 1) % 100, 2, 10, QLatin1Char('0'));
}

// The next sale number of the year: one above the larger of the kept sequence and the
// highest number of that year already stored (a restored or merged database may hold
// numbers the sequence never saw).
std::pair<QString, qint64> nextInvoiceNumber(sqlite::Database &db, const QString &financialYear)
{
    const QString prefix = QStringLiteral("INV-") + financialYear + QLatin1Char('-');
    // Without a kept sequence the query finds no row and the empty value reads as 0, so the stored
    // numbers alone decide.
    const qint64 kept = db.scalar(QStringLiteral("SELECT CAST(value AS INTEGER) FROM settings WHERE key = ?"),
                              { QString(QStringLiteral("invoice_sequence_") + financialYear) })
                            .toLongLong();
    // SUBSTR counts from 1: behind the nine characters of "INV-2526-" the digits start at position
    // 10. The cast makes MAX compare numbers and not texts, so 10000 is above 9999. With no
    // invoice in that year MAX is NULL, read as 0.
    const qint64 stored = db.scalar(QStringLiteral("SELECT MAX(CAST(SUBSTR(invoice_number, ?) AS INTEGER)) FROM "
                                                   "invoices WHERE invoice_number LIKE ?"),
                                { qlonglong(prefix.size() + 1), QString(prefix + QLatin1Char('%')) })
                              .toLongLong();
    // With 12 kept and 15 stored the next is 16, written "INV-2526-0016". Four digits are a
    // minimum width, so 10000 simply takes five.
    const qint64 next = std::max(kept, stored) + 1;
    return { prefix + QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0')), next };
}

// Takes the next number inside the posting's transaction and keeps the sequence.
QString takeInvoiceNumber(sqlite::Database &db, const QString &financialYear)
{
    // The read and the store below must stay in one transaction; otherwise another connection
    // could read the same maximum in between and use the number as well.
    const auto [number, next] = nextInvoiceNumber(db, financialYear);
    // The nine-character prefix leaves room up to 9999999; one more makes 17 characters and
    // refuses the sale.
    if (number.size() > books::kMaxInvoiceNumberLength)
        throw DatabaseStateError(
            QStringLiteral("Invoice numbers for %1 are used up. Start a new series before billing.")
                .arg(financialYear));
    // The sequence is kept although the stored maximum is read too: when the newest invoice of a
    // year is deleted, its number is not handed out a second time. The first sale of a year
    // creates the key, later ones overwrite it.
    db.execute(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value "
                              "= excluded.value"),
        { QString(QStringLiteral("invoice_sequence_") + financialYear), QString::number(next) });
    return number;
}

// Throws when the quotation a sale converts is billed already.
void refuseBilledQuotation(sqlite::Database &db, const QString &quotationId)
{
    const std::optional<JsonMap> quotation = db::selectOne(db,
        QStringLiteral("SELECT quotation_number, status, converted_invoice_id, converted_invoice_number FROM "
                       "quotations WHERE id = ?"),
        { quotationId });
    if (!quotation)
        return;
    // A row that links an invoice is billed, whatever its status says (an editor's stale
    // copy may have written it back as open).
    const bool linked = !db::optText(*quotation, "converted_invoice_id").value_or(QString()).trimmed().isEmpty();
    // The quotation passes only when it links no invoice and its status is not "converted",
    // compared trimmed and in lower case.
    if (!linked
        && db::optText(*quotation, "status").value_or(QString()).trimmed().toLower() != QLatin1String("converted"))
        return;
    const QString number = db::optText(*quotation, "quotation_number").value_or(QString());
    // This number only words the message; a converted quotation without one is refused just the
    // same.
    const QString billed = db::optText(*quotation, "converted_invoice_number").value_or(QString());
    throw DatabaseStateError(billed.isEmpty()
            ? QStringLiteral("Quotation %1 is already converted to an invoice; it cannot be billed again.").arg(number)
            : QStringLiteral("Quotation %1 is already billed as invoice #%2; it cannot be billed again.")
                  .arg(number, billed));
}

} // namespace

// Works out the number as the posting does but stores nothing, so asking twice gives the same
// answer as long as no sale is posted in between. The lock spans both reads, so another thread on
// this connection cannot post between them.
QString books::previewInvoiceNumber(sqlite::Database &db, const QString &isoDate)
{
    // Only a look: the number is taken for real by the posting, and another counter may
    // take this one first.
    QMutexLocker lock(&db.lock());
    return nextInvoiceNumber(db, financialYearLabel(isoDate)).first;
}

// Works on a copy of the invoice, `row`, which gathers owner, id, number and contact before it is
// stored. The order matters: number, refusals, party, invoice, payment, lines with their stock,
// snapshot. A throw at any step undoes all of them, and listeners hear of the sale only after the
// commit.
void books::SalesBook::insertInvoice(const JsonMap &invoice, const std::vector<JsonMap> &items,
    const std::optional<JsonMap> &prescription, const QString &quotationId)
{
    sqlite::Database *db = &_ctx.database();
    // One moment serves all rows of the posting, so their update times agree.
    const QString now = db::nowText();
    const QString owner = newRecordOwner(_ctx.userId(), db::optText(invoice, "user_id"));
    // Anything but a JSON object is replaced by an empty one, so that the fields below can be set
    // by key.
    JsonMap row = invoice.is_object() ? invoice : JsonMap::object();
    row["user_id"] = owner.toStdString();
    // The id has to be settled here, since the lines, the payment, the stock movements and the
    // quotation's link all refer to it.
    if (!db::has(row, "id"))
        row["id"] = db::newId().toStdString();
    if (!db::has(row, "updated_at"))
        row["updated_at"] = now.toStdString();
    // A sale without a status is treated as paid; the default serves this decision and is not
    // written into the row.
    const QString status = db::optText(row, "status").value_or(QStringLiteral("paid")).toLower();
    // When the status is not a posted one, the invoice and its lines are still stored, but no
    // payment, stock change or movement is written.
    const bool movesStock = db::isPostedStatus(status);
    const QString invoiceId = db::optText(row, "id").value_or(QString());
    QString invoiceNumber = db::optText(row, "invoice_number").value_or(QString()).trimmed();
    // The sale's own date, not the time of saving, picks the financial year and dates the payment
    // and the movements. A bill dated 31 March and entered in April takes a number of the old
    // year.
    const QString postedAt = db::optText(row, "date").value_or(now);

    {
        // The transaction holds the connection's lock until this block ends, which is why the
        // notification stands behind the closing brace. Leaving the block without a commit rolls
        // everything back.
        sqlite::Transaction transaction(*db);
        // A sale without a number takes the next one of its financial year here, so that two
        // counters posting at once never share one.
        if (invoiceNumber.isEmpty()) {
            // The number goes into the variable, for notes and messages, and into the row, for the
            // stored invoice.
            invoiceNumber = takeInvoiceNumber(*db, financialYearLabel(postedAt));
            row["invoice_number"] = invoiceNumber.toStdString();
        }
        // Posting the same sale twice must not take its stock and payment twice.
        if (db->scalar(QStringLiteral("SELECT 1 FROM invoices WHERE id = ?"), { invoiceId }).isValid())
            throw DatabaseStateError(QStringLiteral("Invoice %1 is already saved. Open it to make changes.")
                                         .arg(invoiceNumber.isEmpty() ? invoiceId : invoiceNumber));
        // A quotation is billed once: the check and the mark below share the sale's
        // transaction, so two counters saving the same conversion cannot both pass.
        if (!quotationId.isEmpty())
            refuseBilledQuotation(*db, quotationId);
        // The check runs over the lines before the first deduction, so it sees the stock as it was
        // before this sale.
        if (movesStock)
            db::checkStockForLines(*db, items);

        // The party must be known before the insert, because the invoice row stores the contact's
        // id.
        resolveParty(*db, row, owner, now);
        db::insertRow(*db, QStringLiteral("invoices"), row);
        if (!quotationId.isEmpty())
            db->execute(QStringLiteral("UPDATE quotations SET status = 'converted', converted_invoice_id = ?, "
                                       "converted_invoice_number = ?, updated_at = ? WHERE id = ?"),
                { invoiceId, invoiceNumber, now, quotationId });

        const double paid = db::num(row, "paid_amount");
        // A sale wholly on credit has nothing paid and gets no payment row.
        if (movesStock && paid > 0) {
            const QString name
                = db::optText(row, "customer_name").value_or(QStringLiteral("Walk-in Customer")).trimmed();
            // The payment bears the sale's date, while created_at keeps the time of saving.
            db->execute(
                QStringLiteral("INSERT INTO invoice_payments (id, user_id, invoice_id, contact_id, customer_name, "
                               "amount, payment_method, note, date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { db::newId(), owner, invoiceId, db::bindValue(row.value("contact_id", JsonMap(nullptr))), name, paid,
                    db::optText(row, "payment_method").value_or(QStringLiteral("Cash")),
                    QString(QStringLiteral("Initial payment on Invoice #") + invoiceNumber), postedAt, now });
        }

        for (const JsonMap &item : items) {
            const QString productId = db::lineProductId(item);
            const double quantity = db::num(item, "quantity");
            // The product is read within the loop, so a second line of the same product starts
            // from the stock the first one left: from 10, lines of 3 and 4 leave 7 and then 3.
            const std::optional<JsonMap> product = db::productRow(*db, productId);

            QString name = db::optText(item, "item_name_snapshot").value_or(QString());
            // The name sent with the line wins, so that the bill keeps what was sold even when the
            // product is renamed later. A line with neither name nor product stays nameless.
            if (name.isEmpty() && product)
                name = db::optText(*product, "name").value_or(QStringLiteral("Item"));
            QString unit = db::optText(item, "unit").value_or(QString());
            if (!db::has(item, "unit"))
                unit = product ? db::optText(*product, "unit").value_or(QStringLiteral("pcs")) : QStringLiteral("pcs");
            const double stockBefore = product ? db::num(*product, "current_stock") : 0.0;
            // A batch number given with the line wins; otherwise one is looked for in the item's
            // name, and there may be none at all.
            const std::optional<QString> batchNumber = [&]() -> std::optional<QString> {
                const QString given = db::optText(item, "batch_number").value_or(QString());
                return given.isEmpty() ? db::batchFromName(name) : std::optional<QString>(given);
            }();

            // A positive cost sent with the line is kept as it is. Otherwise the batch's purchase
            // price is taken, and failing that the product's.
            double costSnapshot = db::num(item, "purchase_price_snapshot");
            if (costSnapshot <= 0 && product) {
                double stockCost = db::num(*product, "purchase_price");
                if (batchNumber) {
                    // Batch numbers match without regard to case; of several matches the one
                    // stored first is taken.
                    const QVariant batchCost = db->scalar(
                        QStringLiteral("SELECT purchase_price FROM product_batches WHERE product_id = ? AND "
                                       "UPPER(batch_number) = UPPER(?) ORDER BY rowid LIMIT 1"),
                        { productId, *batchNumber });
                    // A batch without a price, or with 0, leaves the product's price in place.
                    if (batchCost.isValid() && batchCost.toDouble() > 0)
                        stockCost = batchCost.toDouble();
                }
                // The stock price counts per stock unit, the line per unit sold, so the cost is
                // converted before it is kept.
                costSnapshot = DatabaseHelper::_unitCostInTransactionUnit(*product, unit, stockCost);
            }
            // Stock is deducted in the product's stock unit, whatever unit the line was sold in;
            // without a product there is nothing to convert by.
            const double stockQuantity
                = product ? DatabaseHelper::_quantityInStockUnit(*product, unit, quantity) : quantity;

            const JsonMap line = db::saleLineRow(item, invoiceId, productId, name, unit, stockQuantity, costSnapshot);
            db::insertRow(*db, QStringLiteral("invoice_items"), line);

            // Products that do not track stock end here, with their line stored. A line whose
            // product is not found goes on and gets its movement rows, counted from 0: a quantity
            // of 2 is written as 0 to -2.
            if (!movesStock || (product && !db::tracksStock(*product)))
                continue;
            const double stockAfter = stockBefore - stockQuantity;
            if (product) {
                // The product's total and its batches are lowered by the same quantity in stock
                // units, within the same transaction, so that the two do not drift apart.
                db->execute(QStringLiteral("UPDATE products SET current_stock = ?, updated_at = ? WHERE id = ?"),
                    { stockAfter, now, productId });
                db::deductFromBatches(*db, productId, batchNumber, stockQuantity, now);
            }
            // The movement keeps the stock before and after, so each change can be followed from
            // the one before it: 10, sold 2.5, then 7.5.
            db->execute(
                QStringLiteral("INSERT INTO stock_movements (id, user_id, item_id, type, quantity, reference_id, "
                               "previous_quantity, new_quantity, created_at, note, sync_status, sync_version) "
                               "VALUES (?, ?, ?, 'sale', ?, ?, ?, ?, ?, ?, 'local_only', 1)"),
                { db::newId(), owner, productId, stockQuantity, invoiceId, stockBefore, stockAfter, postedAt,
                    QString(QStringLiteral("Sale - Invoice #") + invoiceNumber) });
            // This second ledger refers to the sale by its invoice number, where the movement
            // above uses the invoice's id.
            db->execute(
                QStringLiteral("INSERT INTO inventory_transactions (id, product_id, quantity, type, date, reference) "
                               "VALUES (?, ?, ?, 'Sale', ?, ?)"),
                { db::newId(), productId, stockQuantity, postedAt, invoiceNumber });
        }

        // The snapshot comes last and takes the row with its final number and contact; inside the
        // transaction, so that neither invoice nor snapshot is stored without the other.
        ComplianceRecordStore::captureInvoice(*db, owner, row, items, prescription);
        transaction.commit();
    }
    // By now the rows are committed and the posting's lock is released, so a listener may read at
    // once. The list names the tables a posting can touch, including those this sale left alone.
    _ctx.notify({ tables::kInvoices, tables::kInvoiceItems, tables::kInvoicePayments, tables::kContacts,
        tables::kQuotations, tables::kSettings, tables::kCompliance, tables::kProducts, tables::kProductBatches,
        tables::kStockMovements, tables::kInventoryTransactions });
}

std::vector<JsonMap> books::SalesBook::getInvoices()
{
    sqlite::Database *db = &_ctx.database();
    // The owner filter brings the one placeholder that the user's id fills. Dates are kept as ISO
    // text, whose order is that of time.
    return db::selectMaps(*db,
        QStringLiteral("SELECT * FROM invoices WHERE ") + DatabaseHelper::ownerFilter()
            + QStringLiteral(" ORDER BY date DESC"),
        { _ctx.userId() });
}

std::vector<JsonMap> books::SalesBook::getInvoiceSummaries()
{
    sqlite::Database *db = &_ctx.database();
    return db::selectMaps(*db,
        QStringLiteral("SELECT id, invoice_number, user_id, date, created_at, status, total_amount, contact_id, "
                       "customer_name, notes FROM invoices WHERE ")
            + DatabaseHelper::ownerFilter() + QStringLiteral(" ORDER BY date DESC"),
        { _ctx.userId() });
}

// The paise are divided by 100.0 and not by 100, since a whole-number division would drop the
// paise: 12345 gives 123.45.
std::vector<JsonMap> books::SalesBook::getInvoiceFigureRows(const std::optional<QString> &fromDate)
{
    sqlite::Database *db = &_ctx.database();
    // The taxable value as the reports sum it, so that home's chart adds up to its sales tile.
    QString sql = QStringLiteral("SELECT id, date, status, total_amount, tax_amount, ")
        + sale_totals_days::taxablePaiseOf(QStringLiteral("invoices"))
        + QStringLiteral(
            " / 100.0 AS taxable_amount, paid_amount, remaining_amount, payment_method FROM invoices WHERE ")
        + DatabaseHelper::ownerFilter();
    QVariantList values = { _ctx.userId() };
    // With "2026-04-01", a paid bill of March is left out, while an unpaid one of March stays in,
    // because its balance still counts today.
    if (fromDate) {
        // A text below "0" starts with a space or a control character; the date reader
        // skips leading spaces, so such dates are left to the caller. Blobs sort above
        // every text and come along too.
        sql += QStringLiteral(" AND (date >= ? OR date < '0' OR status IS NULL OR lower(trim(status)) <> 'paid')");
        // Values are bound by position: the owner's id comes first, the day second, as their
        // placeholders stand in the text.
        values.append(*fromDate);
    }
    return db::selectMaps(*db, sql + QStringLiteral(" ORDER BY date DESC"), values);
}

std::vector<JsonMap> books::SalesBook::getRecentInvoices(int limit)
{
    sqlite::Database *db = &_ctx.database();
    return db::selectMaps(*db,
        QStringLiteral("SELECT * FROM invoices WHERE ") + DatabaseHelper::ownerFilter()
            + QStringLiteral(" ORDER BY date DESC LIMIT ?"),
        { _ctx.userId(), limit });
}

std::vector<JsonMap> books::SalesBook::getInvoiceItems(const QString &invoiceId)
{
    sqlite::Database *db = &_ctx.database();
    // Lines are inserted in the order of the sale, and rowid gives that order back.
    return db::selectMaps(
        *db, QStringLiteral("SELECT * FROM invoice_items WHERE invoice_id = ? ORDER BY rowid"), { invoiceId });
}

QHash<QString, std::vector<JsonMap>> books::SalesBook::getInvoiceItemsForInvoices(const QStringList &invoiceIds)
{
    QHash<QString, std::vector<JsonMap>> result;
    // Rows arrive in stored order within an invoice, so appending them is enough to keep each list
    // in order.
    db::selectMapsOfIds(_ctx.database(), QStringLiteral("SELECT * FROM invoice_items WHERE invoice_id IN "), invoiceIds,
        QStringLiteral(" ORDER BY invoice_id, rowid"), [&result](JsonMap &row) {
            // A row whose invoice_id is not text is passed over, as reading it as a string would
            // throw.
            const auto id = row.find("invoice_id");
            if (id != row.end() && id->is_string())
                result[QString::fromStdString(id->get<std::string>())].push_back(std::move(row));
        });
    return result;
}

bool books::SalesBook::isImeiAlreadySold(const QString &imei, const QString &excludedInvoiceId)
{
    // A blank IMEI never counts as sold; without this the pattern would match every line that
    // bears the label.
    const QString trimmed = imei.trimmed();
    if (trimmed.isEmpty())
        return false;
    // The IMEI is matched literally: % and _ typed into it are no wildcards.
    QString escaped = trimmed;
    // The backslash has to be doubled first, or the ones added for % and _ would be doubled too.
    // "A_1" becomes "A\_1".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    // The label may stand with or without a space before the number, hence two patterns; any text
    // may follow the number.
    const QString spaced = QStringLiteral("%IMEI: ") + escaped + QLatin1Char('%');
    const QString tight = QStringLiteral("%IMEI:") + escaped + QLatin1Char('%');
    sqlite::Database *db = &_ctx.database();
    // A cancelled invoice does not count, so its phone can be sold again; a draft does count.
    QString sql
        = QStringLiteral("SELECT 1 FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id "
                         "WHERE i.status <> 'cancelled' "
                         "AND (ii.item_name_snapshot LIKE ? ESCAPE '\\' OR ii.item_name_snapshot LIKE ? ESCAPE '\\')");
    QVariantList values = { spaced, tight };
    // Leaving out the invoice being edited keeps it from finding its own line and reporting the
    // phone as sold.
    if (!excludedInvoiceId.isEmpty()) {
        sql += QStringLiteral(" AND i.id <> ?");
        values.append(excludedInvoiceId);
    }
    return db->scalar(sql + QStringLiteral(" LIMIT 1"), values).isValid();
}

// DatabaseHelper's entry points: the book over the current connection.

void DatabaseHelper::insertInvoice(
    const JsonMap &invoice, const std::vector<JsonMap> &items, const std::optional<JsonMap> &prescription)
{
    // The local shared pointer keeps the connection alive until the call returns, even if the
    // helper lets go of it meanwhile. The other entry points do the same.
    std::shared_ptr<sqlite::Database> db = database();
    // The book holds only a reference to its context, so both are made and used within this one
    // expression; do not store the book. No quotation id is passed, so a sale posted this way
    // marks no quotation as billed.
    books::SalesBook(books::helperContext(*db)).insertInvoice(invoice, items, prescription);
}

std::vector<JsonMap> DatabaseHelper::getInvoices()
{
    std::shared_ptr<sqlite::Database> db = database();
    return books::SalesBook(books::helperContext(*db)).getInvoices();
}

std::vector<JsonMap> DatabaseHelper::getInvoiceSummaries()
{
    std::shared_ptr<sqlite::Database> db = database();
    return books::SalesBook(books::helperContext(*db)).getInvoiceSummaries();
}

std::vector<JsonMap> DatabaseHelper::getInvoiceFigureRows(const std::optional<QString> &fromDate)
{
    std::shared_ptr<sqlite::Database> db = database();
    return books::SalesBook(books::helperContext(*db)).getInvoiceFigureRows(fromDate);
}

std::vector<JsonMap> DatabaseHelper::getRecentInvoices(int limit)
{
    std::shared_ptr<sqlite::Database> db = database();
    return books::SalesBook(books::helperContext(*db)).getRecentInvoices(limit);
}

std::vector<JsonMap> DatabaseHelper::getInvoiceItems(const QString &invoiceId)
{
    std::shared_ptr<sqlite::Database> db = database();
    return books::SalesBook(books::helperContext(*db)).getInvoiceItems(invoiceId);
}

QHash<QString, std::vector<JsonMap>> DatabaseHelper::getInvoiceItemsForInvoices(const QStringList &invoiceIds)
{
    // With no ids there is nothing to read, so the connection is not even fetched.
    if (invoiceIds.isEmpty())
        return {};
    std::shared_ptr<sqlite::Database> db = database();
    return books::SalesBook(books::helperContext(*db)).getInvoiceItemsForInvoices(invoiceIds);
}

bool DatabaseHelper::isImeiAlreadySold(const QString &imei, const QString &excludedInvoiceId)
{
    std::shared_ptr<sqlite::Database> db = database();
    return books::SalesBook(books::helperContext(*db)).isImeiAlreadySold(imei, excludedInvoiceId);
}

} // namespace tarvello
