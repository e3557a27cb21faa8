// The party books of the business database behind the parties repository.
#include "features/parties/presentation/bloc/parties_repository.h"

#include "core/database/database_errors.h"
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/models/opening_payments.h"
#include "core/utils/money.h"
#include "features/parties/domain/ledger_rules.h"
#include "features/parties/domain/money_flow_rules.h"

#include <QtCore/QDateTime>
#include <QtCore/QUuid>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Puts the parties repository on top of the business database. Most repository calls go straight
// to the shared DatabaseHelper, while a payment on account runs its own SQL here: in one
// transaction it reads the party, works out what is still due of the opening amount, checks the
// payment against that and inserts one payment row. Change listeners are told only after the
// commit. The repository object keeps no data of its own, so the state its calls share is the
// database itself.
void payOnAccount(const QString &contactId, double amount, const QString &paymentMethod,
    const std::optional<QString> &reference, const std::optional<QString> &note)
{
    // Written as a negation so that NaN is turned away along with zero and negative amounts. The
    // call then ends quietly: no row, no exception and no change notice.
    if (!(amount > 0))
        return;
    std::shared_ptr<sqlite::Database> db = DatabaseHelper::instance().database();
    // Taken once, so the date and created_at of the new row are identical.
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    {
        // The sum of earlier payments and the insert that relies on it belong to the same
        // transaction. Each throw below leaves the block before commit is reached.
        sqlite::Transaction transaction(*db);
        const auto rows = db->select(
            QStringLiteral("SELECT user_id, name, type, opening_reridar, opening_reridar_type FROM contacts "
                           "WHERE id = ?"),
            { contactId });
        if (rows.empty())
            throw DatabaseException(QStringLiteral("This party is no longer in the books."));
        const sqlite::Row &party = rows.front();
        const QString owner = party.value(0).toString();
        const QString name = party.value(1).toString();
        const QString type = party.value(2).toString();
        const double opening = party.value(3).toDouble();
        // The match ignores case, and any other type, an empty one included, takes the customer
        // path through invoice_payments.
        const bool vendor = type.toLower() == QLatin1String("vendor");
        // The opening stays as entered: what is still due of it is the opening less the
        // payments made towards it so far.
        const double paidBefore = vendor
            ? db->scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM purchase_payments WHERE supplier_id = ? "
                                        "AND purchase_id = ?"),
                    { contactId, QLatin1String(books::kOpeningPaymentRef) })
                  .toDouble()
            : db->scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM invoice_payments WHERE contact_id = ? "
                                        "AND invoice_id = ?"),
                    { contactId, QLatin1String(books::kOpeningPaymentRef) })
                  .toDouble();
        // Rounding to whole paise removes floating-point residue from the subtraction, and the
        // floor of zero covers an opening that is already overpaid. With an opening due of 500 and
        // 200 paid before, 300 remains.
        const double due = std::max(0.0,
            paiseToRupees(
                rupeesToPaise(money_flow::openingDue(vendor, party.value(4).toString(), opening) - paidBefore)));
        // A remainder of one paisa or less counts as settled, so every payment is then refused.
        // Otherwise the amount may exceed the due by up to about 0.01: with 300 due, 300.005
        // passes and 300.50 throws.
        if (!(due > 0.01) || amount > due + 0.01)
            throw DatabaseException(
                QStringLiteral("Payment cannot exceed the opening due of ") + ledger::money(due) + QLatin1Char('.'));
        // Cuts off the excess the tolerance let through, so 300.005 against 300 due is stored as
        // 300 and the opening is not overpaid.
        const double applied = std::min(amount, due);
        const QString trimmedNote = note.value_or(QString()).trimmed();
        // A missing note and one of blanks only give the same plain label.
        const QString shownNote = trimmedNote.isEmpty()
            ? QStringLiteral("On account (opening amount)")
            : QStringLiteral("On account (opening amount) • ") + trimmedNote;
        // The payment is filed under the owner of the contact row, and a fixed local id stands in
        // when that is empty.
        const QVariant ownerValue = owner.isEmpty() ? QVariant(QStringLiteral("local_default_user")) : QVariant(owner);
        // The sums above filter on this same reference, so the row written now lowers the due of
        // the next call. Change both together.
        const QString openingRef = QLatin1String(books::kOpeningPaymentRef);
        // A reference that was not given is stored as NULL; a given one is trimmed first.
        if (vendor) {
            // No bill stands behind it: the payment row names the opening amount instead.
            db->execute(QStringLiteral("INSERT INTO purchase_payments (id, user_id, purchase_id, supplier_id, "
                                       "supplier_name, amount, payment_method, reference_number, note, date, "
                                       "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { QUuid::createUuid().toString(QUuid::WithoutBraces), ownerValue, openingRef, contactId, name, applied,
                    paymentMethod, reference ? QVariant(reference->trimmed()) : QVariant(), shownNote, now, now });
        } else {
            db->execute(QStringLiteral("INSERT INTO invoice_payments (id, user_id, invoice_id, contact_id, "
                                       "customer_name, amount, payment_method, note, date, created_at) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { QUuid::createUuid().toString(QUuid::WithoutBraces), ownerValue, openingRef, contactId, name, applied,
                    paymentMethod, shownNote, now, now });
        }
        transaction.commit();
    }
    // Sent after the transaction's block has closed, so listeners that read again find the
    // committed row. Both tables are named whichever one was written.
    DatabaseHelper::notifyChanged({ tables::kInvoicePayments, tables::kPurchasePayments });
}

class DatabasePartiesRepository final : public PartiesRepository
{
public:
    std::vector<JsonMap> getContacts() override { return db().getContacts(); }
    void insertContact(const JsonMap &contact) override { db().insertContact(contact); }
    void updateContact(const JsonMap &contact) override { db().updateContact(contact); }
    std::vector<JsonMap> getExpenses() override { return db().getExpenses(); }
    void insertExpense(const JsonMap &expense) override { db().insertExpense(expense); }
    void deleteExpense(const QString &expenseId) override { db().deleteExpense(expenseId); }
    JsonMap getFinancePageData() override { return db().getFinancePageData(); }
    std::vector<JsonMap> getInvoicePayments(const QString &contactId, const QString &customerName) override
    {
        return db().getInvoicePayments(contactId, customerName);
    }
    std::vector<JsonMap> getPurchases() override { return db().getPurchases(); }
    std::vector<JsonMap> getPurchaseItems(const QString &purchaseId) override
    {
        return db().getPurchaseItems(purchaseId);
    }
    std::vector<JsonMap> getPurchasePayments(const QString &supplierId, const QString &supplierName) override
    {
        return db().getPurchasePayments(supplierId, supplierName);
    }
    double recordInvoicePayment(const QString &invoiceId, const std::optional<QString> &note,
        const QString &paymentMethod, double amount) override
    {
        return db().recordInvoicePayment(invoiceId, note, paymentMethod, amount);
    }
    void recordPurchasePayment(const std::optional<QString> &note, const QString &paymentMethod,
        const QString &purchaseId, const std::optional<QString> &reference, double amount) override
    {
        db().recordPurchasePayment(note, paymentMethod, purchaseId, reference, amount);
    }
    void updatePurchasePaymentStatus(const std::optional<QString> &notes, const QString &paymentMethod,
        const QString &purchaseId, double paidAmount) override
    {
        db().updatePurchasePaymentStatus(notes, paymentMethod, purchaseId, paidAmount);
    }
    void insertPurchaseWithItems(
        const JsonMap &purchase, const std::vector<JsonMap> &items, const std::optional<JsonMap> &newSupplier) override
    {
        // Only the new supplier is filled in; the other extras keep their defaults.
        DatabaseHelper::PurchaseExtras extras;
        extras.newSupplier = newSupplier;
        db().insertPurchaseWithItems(purchase, items, extras);
    }
    void recordOnAccountPayment(const QString &contactId, double amount, const QString &paymentMethod,
        const std::optional<QString> &reference, const std::optional<QString> &note) override
    {
        payOnAccount(contactId, amount, paymentMethod, reference, note);
    }
    std::vector<JsonMap> getProducts() override { return db().getProducts(); }
    std::vector<JsonMap> getDoctors() override { return db().getDoctors(); }
    void insertDoctor(const JsonMap &doctor) override { db().insertDoctor(doctor); }
    void deleteDoctor(const QString &doctorId) override { db().deleteDoctor(doctorId); }

private:
    static DatabaseHelper &db() { return DatabaseHelper::instance(); }
};

} // namespace

// The class is local to this file, so callers get it only through this function. Each call makes a
// new object, yet all of them work on the same DatabaseHelper instance.
std::shared_ptr<PartiesRepository> databasePartiesRepository()
{
    return std::make_shared<DatabasePartiesRepository>();
}

} // namespace tarvello
