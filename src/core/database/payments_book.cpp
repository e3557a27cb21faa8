// Customer payments against sale invoices, supplier payments against purchase bills, and
// the payment lists of a party.
#include "core/database/payments_book.h"
#include "core/database/database_helper.h"

#include "core/database/database_errors.h"
#include "core/database/database_postings.h"
#include "core/database/database_rows.h"
#include "core/database/record_owner.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/number_text.h"

#include <nlohmann/json.hpp>

namespace tarvello {

namespace db {

// Books money against a bill's stored totals and writes a matching payment row, never booking more
// than is still owed. recordInvoicePaymentIn opens no transaction, so its caller must hold one;
// recordInvoicePayment does that, commits and then signals the change. recordPurchasePayment
// follows the same path with its work inline, while updatePurchasePaymentStatus sets the totals
// and writes no payment row. The two readers select rows by party id, by name or without a filter.
// The DatabaseHelper methods fetch the current connection and build a short-lived book for each
// call.
double recordInvoicePaymentIn(sqlite::Database &database, const QString &invoiceId, const std::optional<QString> &note,
    const QString &paymentMethod, double amount)
{
    const auto invoice = selectOne(database, QStringLiteral("SELECT * FROM invoices WHERE id = ?"), { invoiceId });
    if (!invoice)
        return 0;
    if (optText(*invoice, "status").value_or(QString()).toLower() == QLatin1String("cancelled"))
        throw DatabaseException(QStringLiteral("Cannot record payment on a cancelled invoice"));
    // The payment row belongs to the invoice's own user; the current user stands in only when the
    // invoice names none.
    const QString owner = optText(*invoice, "user_id").value_or(DatabaseHelper::_currentUserId());
    const QString now = nowText();

    const double total = num(*invoice, "total_amount");
    const double paid = num(*invoice, "paid_amount");
    // The tendered amount splits into what the invoice still needs and what goes back. With a
    // total of 1000, 400 paid and 700 tendered, due is 600, applied 600 and change 100, so the
    // invoice ends at 1000 paid and 0 remaining.
    const double due = clampAmount(total - paid, 0, total);
    const double applied = amount > due ? due : amount;
    const double change = amount > due ? amount - due : 0.0;
    const double newPaid = clampAmount(paid + applied, 0, total);
    const double newRemaining = clampAmount(total - newPaid, 0, total);
    // A remainder of up to 0.01 counts as settled, so a residue of floating-point arithmetic does
    // not leave the invoice partially paid. The same word goes into both `status` and
    // `payment_status`.
    const QString status = newRemaining > 0.01 ? QStringLiteral("partially_paid") : QStringLiteral("paid");

    database.execute(QStringLiteral("UPDATE invoices SET paid_amount = ?, remaining_amount = ?, status = ?, "
                                    "payment_status = ?, payment_method = ?, updated_at = ? WHERE id = ?"),
        { newPaid, newRemaining, status, status, paymentMethod, now, invoiceId });

    // Only an absent note gets the default text; a note that is given but empty stays empty.
    QString text = note.value_or(
        QStringLiteral("Payment received for Invoice #") + optText(*invoice, "invoice_number").value_or(QString()));
    // The payment row holds the applied amount alone, so the note is the one place that keeps the
    // cash tendered and the change returned.
    if (change > 0.01)
        text += QStringLiteral(" (Tendered: ₹") + moneyText(amount) + QStringLiteral(", Change: ₹") + moneyText(change)
            + QLatin1Char(')');
    // The amount stored is `applied`, not the money tendered, so the row adds up with the
    // invoice's paid figure. The contact id is copied from the invoice, null included, and
    // getInvoicePayments then falls back on the customer name.
    database.execute(
        QStringLiteral("INSERT INTO invoice_payments (id, user_id, invoice_id, contact_id, customer_name, "
                       "amount, payment_method, note, date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { newId(), owner, invoiceId, bindValue(invoice->value("contact_id", JsonMap(nullptr))),
            optText(*invoice, "customer_name").value_or(QStringLiteral("Walk-in Customer")), applied, paymentMethod,
            text, now, now });
    return change;
}

} // namespace db

double books::PaymentsBook::recordInvoicePayment(
    const QString &invoiceId, const std::optional<QString> &note, const QString &paymentMethod, double amount)
{
    // Written as a negation so that NaN is turned away along with zero and negative amounts.
    // Nothing is written or signalled in that case.
    if (!(amount > 0))
        return 0;
    sqlite::Database *db = &_ctx.database();
    double change = 0;
    {
        sqlite::Transaction transaction(*db);
        change = db::recordInvoicePaymentIn(*db, invoiceId, note, paymentMethod, amount);
        transaction.commit();
    }
    // Stands outside the transaction's block, so the signal goes out only once the commit has
    // succeeded. It is also raised when the invoice id was unknown and no row changed.
    _ctx.notify({ tables::kInvoices, tables::kInvoicePayments });
    return change;
}

// Adds a payment to a bill and, unlike the invoice side, reports no change: whatever exceeds the
// open amount is simply not booked. An unknown purchase id writes nothing and raises no error.
void books::PaymentsBook::recordPurchasePayment(const std::optional<QString> &note, const QString &paymentMethod,
    const QString &purchaseId, const std::optional<QString> &reference, double amount)
{
    if (!(amount > 0))
        return;
    sqlite::Database *db = &_ctx.database();
    const QString now = db::nowText();
    {
        sqlite::Transaction transaction(*db);
        const auto purchase
            = db::selectOne(*db, QStringLiteral("SELECT * FROM purchases WHERE id = ?"), { purchaseId });
        if (purchase) {
            const double total = db::num(*purchase, "total_amount");
            const double paid = db::num(*purchase, "paid_amount");
            // The new paid figure is capped at the total first, and the booked part is the
            // difference. With a total of 1000, 400 paid and 700 offered, newPaid is 1000 and
            // applied 600.
            const double newPaid = db::clampAmount(amount + paid, 0, total);
            const double applied = db::clampAmount(newPaid - paid, 0, amount);
            // A bill with nothing left to pay gets neither an update nor a payment row.
            if (applied > 0) {
                const double remaining = db::clampAmount(total - newPaid, 0, total);
                const QString status = remaining > 0.01 ? QStringLiteral("partially_paid") : QStringLiteral("paid");
                const QString trimmedReference = reference.value_or(QString()).trimmed();
                const QString trimmedNote = note.value_or(QString()).trimmed();
                QStringList detail;
                if (!trimmedReference.isEmpty())
                    detail.append(QStringLiteral("Ref: ") + trimmedReference);
                if (!trimmedNote.isEmpty())
                    detail.append(trimmedNote);
                QString notes = db::optText(*purchase, "notes").value_or(QString());
                // The bill's notes grow only when the payment carries a reference or a note.
                // Reference A1 with note "part" gives "(Ref: A1 • part)" in the new line, which is
                // put below the earlier notes so that they are kept.
                if (!detail.isEmpty()) {
                    const QString line = QStringLiteral("Payment of ₹") + moneyText(applied) + QStringLiteral(" via ")
                        + paymentMethod + QStringLiteral(" (") + detail.join(QStringLiteral(" • "))
                        + QStringLiteral(") on ")
                        + platform::clock().now().date().toString(QStringLiteral("dd/MM/yyyy"));
                    notes = notes.isEmpty() ? line : notes + QStringLiteral("\r\n") + line;
                }
                db->execute(QStringLiteral("UPDATE purchases SET paid_amount = ?, remaining_amount = ?, status = ?, "
                                           "payment_method = ?, notes = ? WHERE id = ?"),
                    { newPaid, remaining, status, paymentMethod, notes, purchaseId });
                // Part of the same whole: a payment row that cannot be written fails the payment.
                db->execute(QStringLiteral("INSERT INTO purchase_payments (id, user_id, purchase_id, supplier_id, "
                                           "supplier_name, amount, payment_method, reference_number, note, date, "
                                           "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    { db::newId(), db::optText(*purchase, "user_id").value_or(QString::fromLatin1(kLocalDefaultUser)),
                        purchaseId, db::bindValue(purchase->value("supplier_id", JsonMap(nullptr))),
                        db::bindValue(purchase->value("supplier_name", JsonMap(nullptr))), applied, paymentMethod,
                        reference ? QVariant(trimmedReference) : QVariant(), note ? QVariant(trimmedNote) : QVariant(),
                        now, now });
            }
        }
        transaction.commit();
    }
    _ctx.notify({ tables::kPurchases, tables::kPurchasePayments });
}

// Replaces the paid figure instead of adding to it: 300 on a bill of 1000 leaves 300 paid and 700
// remaining, whatever was paid before. A figure below zero or above the total is held to that
// range.
void books::PaymentsBook::updatePurchasePaymentStatus(
    const std::optional<QString> &notes, const QString &paymentMethod, const QString &purchaseId, double paidAmount)
{
    sqlite::Database *db = &_ctx.database();
    {
        sqlite::Transaction transaction(*db);
        const auto purchase
            = db::selectOne(*db, QStringLiteral("SELECT * FROM purchases WHERE id = ?"), { purchaseId });
        if (purchase) {
            const double total = db::num(*purchase, "total_amount");
            const double paid = db::clampAmount(paidAmount, 0, total);
            const double remaining = db::clampAmount(total - paid, 0, total);
            // The remainder is tested before the paid figure, so a bill with a total of 0 reads as
            // paid even though nothing was paid. A bill of 500 with 0 paid is pending.
            const QString status = remaining <= 0.01 ? QStringLiteral("paid")
                : paid > 0                           ? QStringLiteral("partially_paid")
                                                     : QStringLiteral("pending");
            // Absent notes leave the stored ones alone; given notes replace them, even with an
            // empty text.
            if (notes)
                db->execute(QStringLiteral("UPDATE purchases SET paid_amount = ?, remaining_amount = ?, status = ?, "
                                           "payment_method = ?, notes = ? WHERE id = ?"),
                    { paid, remaining, status, paymentMethod, *notes, purchaseId });
            else
                db->execute(QStringLiteral("UPDATE purchases SET paid_amount = ?, remaining_amount = ?, status = ?, "
                                           "payment_method = ? WHERE id = ?"),
                    { paid, remaining, status, paymentMethod, purchaseId });
        }
        transaction.commit();
    }
    _ctx.notify({ tables::kPurchases, tables::kPurchasePayments });
}

std::vector<JsonMap> books::PaymentsBook::getInvoicePayments(const QString &contactId, const QString &customerName)
{
    sqlite::Database *db = &_ctx.database();
    // Without a contact id the customer name is not looked at, and every payment is returned.
    if (contactId.isEmpty())
        return db::selectMaps(*db, QStringLiteral("SELECT * FROM invoice_payments ORDER BY date DESC"));
    if (customerName.isEmpty())
        return db::selectMaps(*db,
            QStringLiteral("SELECT * FROM invoice_payments WHERE contact_id = ? ORDER BY date DESC"), { contactId });
    // A payment that names a party is that party's alone: the name finds only payments
    // whose contact is empty or no longer in the books, so two customers of one name keep
    // their receipts apart.
    return db::selectMaps(*db,
        QStringLiteral("SELECT * FROM invoice_payments WHERE contact_id = ? OR ((contact_id IS NULL OR contact_id = "
                       "'' OR contact_id NOT IN (SELECT id FROM contacts)) AND LOWER(TRIM(customer_name)) = "
                       "LOWER(TRIM(?))) ORDER BY date DESC"),
        { contactId, customerName });
}

// The supplier id decides when there is one; the name is used only without an id, and with neither
// all payments are listed. Unlike getInvoicePayments, the two are never combined.
std::vector<JsonMap> books::PaymentsBook::getPurchasePayments(const QString &supplierId, const QString &supplierName)
{
    sqlite::Database *db = &_ctx.database();
    // The statement runs before every read. An error in it is dropped, and the query below then
    // succeeds or fails by itself.
    try {
        db->exec(QString::fromLatin1(db::kEnsurePurchasePayments));
    } catch (const sqlite::SqliteError &) { }
    if (!supplierId.isEmpty())
        return db::selectMaps(*db,
            QStringLiteral("SELECT * FROM purchase_payments WHERE supplier_id = ? ORDER BY date DESC"), { supplierId });
    if (!supplierName.isEmpty())
        return db::selectMaps(*db,
            QStringLiteral("SELECT * FROM purchase_payments WHERE LOWER(supplier_name) = ? ORDER BY date DESC"),
            { supplierName.trimmed().toLower() });
    return db::selectMaps(*db, QStringLiteral("SELECT * FROM purchase_payments ORDER BY date DESC"));
}

// DatabaseHelper's entry points: the book over the current connection.

double DatabaseHelper::recordInvoicePayment(
    const QString &invoiceId, const std::optional<QString> &note, const QString &paymentMethod, double amount)
{
    // The shared pointer keeps the connection alive for the whole call, since the context is built
    // from a plain reference to it.
    std::shared_ptr<sqlite::Database> db = database();
    // The book stores its context by reference, and a temporary context lasts only to the end of
    // the statement. Building the book and calling it therefore belong in one expression.
    return books::PaymentsBook(books::helperContext(*db)).recordInvoicePayment(invoiceId, note, paymentMethod, amount);
}

void DatabaseHelper::recordPurchasePayment(const std::optional<QString> &note, const QString &paymentMethod,
    const QString &purchaseId, const std::optional<QString> &reference, double amount)
{
    std::shared_ptr<sqlite::Database> db = database();
    books::PaymentsBook(books::helperContext(*db))
        .recordPurchasePayment(note, paymentMethod, purchaseId, reference, amount);
}

void DatabaseHelper::updatePurchasePaymentStatus(
    const std::optional<QString> &notes, const QString &paymentMethod, const QString &purchaseId, double paidAmount)
{
    // As with the other entry points, the connection is fetched anew for each call and not kept in
    // a book between calls.
    std::shared_ptr<sqlite::Database> db = database();
    books::PaymentsBook(books::helperContext(*db))
        .updatePurchasePaymentStatus(notes, paymentMethod, purchaseId, paidAmount);
}

std::vector<JsonMap> DatabaseHelper::getInvoicePayments(const QString &contactId, const QString &customerName)
{
    std::shared_ptr<sqlite::Database> db = database();
    return books::PaymentsBook(books::helperContext(*db)).getInvoicePayments(contactId, customerName);
}

std::vector<JsonMap> DatabaseHelper::getPurchasePayments(const QString &supplierId, const QString &supplierName)
{
    std::shared_ptr<sqlite::Database> db = database();
    return books::PaymentsBook(books::helperContext(*db)).getPurchasePayments(supplierId, supplierName);
}

} // namespace tarvello
