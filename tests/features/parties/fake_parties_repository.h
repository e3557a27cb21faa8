// An in-memory party book for the holders' and screens' tests: rows as given, failures
// on request, and a count of every read.
#pragma once

#include "core/database/database_errors.h"
#include "core/database/sale_totals.h"
#include "core/models/opening_payments.h"
#include "features/parties/presentation/bloc/parties_repository.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace tarvello::test {

// Keeps the party data in plain public fields, which a test fills before the code under test calls
// the repository methods. Reads hand back copies of those fields, and writes either throw the
// message set in a fail field or log their arguments for the test to look at. Contact, expense and
// doctor writes also change the rows that later reads return, whereas bills and payments against a
// bill are just logged. One mutex guards the rows and logs inside the methods, and the two read
// counters are atomic.
class FakePartiesRepository final : public PartiesRepository
{
public:
    std::vector<JsonMap> getContacts() override
    {
        // Counted before anything else, so reads answered by contactsReader, or ending in its
        // exception, are included.
        ++contactReads;
        // The reader runs without the mutex, so it may block, throw or call other methods of the
        // fake without a deadlock. The function object itself is read unlocked too, so set it
        // before other threads start reading.
        if (contactsReader)
            return contactsReader();
        QMutexLocker lock(&mutex);
        // The copy is made before the lock is released, so the caller's rows do not change with
        // later writes.
        return contacts;
    }
    void insertContact(const JsonMap &contact) override
    {
        QMutexLocker lock(&mutex);
        // The throw comes before both lists are touched, so a failed insert leaves no trace in
        // them.
        if (!failInsert.isEmpty())
            throw DatabaseException(failInsert);
        inserted.push_back(contact);
        JsonMap row = contact;
        // The new row shows up in the next getContacts. Ids are not compared, so inserting the
        // same id twice gives two rows.
        contacts.push_back(row);
    }
    void updateContact(const JsonMap &contact) override
    {
        QMutexLocker lock(&mutex);
        if (!failUpdate.isEmpty())
            throw DatabaseException(failUpdate);
        // Logged even when no row has this id; contacts then stays as it was.
        updated.push_back(contact);
        for (JsonMap &row : contacts) {
            // A missing id reads as an empty string, so a contact without an id replaces rows that
            // have none either. An id that is present but not a string makes value() throw. The
            // match replaces the whole row, so fields absent from the new contact are lost, and
            // the loop goes on to further matches.
            if (row.value("id", std::string()) == contact.value("id", std::string()))
                row = contact;
        }
    }
    std::vector<JsonMap> getExpenses() override
    {
        QMutexLocker lock(&mutex);
        return expenses;
    }
    void insertExpense(const JsonMap &expense) override
    {
        QMutexLocker lock(&mutex);
        // New expenses go to the front, so the latest insert is read first. Contacts and doctors
        // are appended instead.
        expenses.insert(expenses.begin(), expense);
    }
    void deleteExpense(const QString &expenseId) override
    {
        QMutexLocker lock(&mutex);
        if (!failDelete.isEmpty())
            throw DatabaseException(failDelete);
        // An unknown id removes nothing and raises no error.
        std::erase_if(
            expenses, [&](const JsonMap &row) { return row.value("id", std::string()) == expenseId.toStdString(); });
    }
    JsonMap getFinancePageData() override
    {
        QMutexLocker lock(&mutex);
        // The error type differs from the DatabaseException of the other failures, so callers can
        // tell "not ready yet" from "failed". It repeats on each call until the test resets the
        // flag.
        if (financePreparing)
            throw SaleTotalsPreparingError();
        return finance;
    }
    std::vector<JsonMap> getInvoicePayments(const QString &, const QString &) override
    {
        QMutexLocker lock(&mutex);
        // Both arguments are ignored: a test gets the same rows whichever ids it asks for.
        return invoicePayments;
    }
    std::vector<JsonMap> getPurchases() override
    {
        ++purchaseReads;
        QMutexLocker lock(&mutex);
        return purchases;
    }
    std::vector<JsonMap> getPurchaseItems(const QString &purchaseId) override
    {
        QMutexLocker lock(&mutex);
        // Ids are logged in call order with repeats, so a test can see which bill was read and how
        // often.
        itemReads.append(purchaseId);
        // QHash::value gives an empty list for an id that was not set up.
        return purchaseItems.value(purchaseId);
    }
    std::vector<JsonMap> getPurchasePayments(const QString &, const QString &) override
    {
        QMutexLocker lock(&mutex);
        return purchasePayments;
    }
    double recordInvoicePayment(const QString &invoiceId, const std::optional<QString> &note,
        const QString &paymentMethod, double amount) override
    {
        QMutexLocker lock(&mutex);
        // Checked before the log is written, so a refused payment does not appear in receipts. The
        // other methods that use failWrite keep the same order.
        if (!failWrite.isEmpty())
            throw DatabaseException(failWrite);
        // A missing note is stored as null under its key, which keeps it apart from an empty note.
        // The optional texts in the logs below are kept the same way.
        receipts.push_back(JsonMap { { "invoice_id", invoiceId.toStdString() },
            { "note", note ? JsonMap(note->toStdString()) : JsonMap(nullptr) },
            { "payment_method", paymentMethod.toStdString() }, { "amount", amount } });
        // The change is whatever the test set; it is not worked out from the amount.
        return receiptChange;
    }
    void recordPurchasePayment(const std::optional<QString> &note, const QString &paymentMethod,
        const QString &purchaseId, const std::optional<QString> &reference, double amount) override
    {
        QMutexLocker lock(&mutex);
        if (!failWrite.isEmpty())
            throw DatabaseException(failWrite);
        // This is a log entry only: purchases and purchasePayments stay as they were, so a reload
        // after the payment still shows the old figures unless the test changes them.
        supplierPayments.push_back(JsonMap { { "purchase_id", purchaseId.toStdString() },
            { "note", note ? JsonMap(note->toStdString()) : JsonMap(nullptr) },
            { "reference", reference ? JsonMap(reference->toStdString()) : JsonMap(nullptr) },
            { "payment_method", paymentMethod.toStdString() }, { "amount", amount } });
    }
    void updatePurchasePaymentStatus(const std::optional<QString> &notes, const QString &paymentMethod,
        const QString &purchaseId, double paidAmount) override
    {
        QMutexLocker lock(&mutex);
        if (!failWrite.isEmpty())
            throw DatabaseException(failWrite);
        // The edit is logged without touching the bill's row in purchases.
        paymentEdits.push_back(JsonMap { { "purchase_id", purchaseId.toStdString() },
            { "notes", notes ? JsonMap(notes->toStdString()) : JsonMap(nullptr) },
            { "payment_method", paymentMethod.toStdString() }, { "paid_amount", paidAmount } });
    }
    void insertPurchaseWithItems(
        const JsonMap &purchase, const std::vector<JsonMap> &items, const std::optional<JsonMap> &newSupplier) override
    {
        QMutexLocker lock(&mutex);
        if (!failWrite.isEmpty())
            throw DatabaseException(failWrite);
        // The bill is kept as one record, with its items as a JSON array and new_supplier as null
        // when no supplier came along. It is not added to purchases.
        savedBills.push_back(JsonMap { { "purchase", purchase }, { "items", items },
            { "new_supplier", newSupplier ? *newSupplier : JsonMap(nullptr) } });
    }
    void recordOnAccountPayment(const QString &contactId, double amount, const QString &paymentMethod,
        const std::optional<QString> &reference, const std::optional<QString> &note) override
    {
        QMutexLocker lock(&mutex);
        if (!failWrite.isEmpty())
            throw DatabaseException(failWrite);
        onAccount.push_back(JsonMap { { "contact_id", contactId.toStdString() }, { "amount", amount },
            { "payment_method", paymentMethod.toStdString() },
            { "reference", reference ? JsonMap(reference->toStdString()) : JsonMap(nullptr) },
            { "note", note ? JsonMap(note->toStdString()) : JsonMap(nullptr) } });
        // As the books keep it: a payment row naming the opening amount, the opening as
        // entered (the fake does not know the party's side, so both histories get it).
        const JsonMap row { { "invoice_id", books::kOpeningPaymentRef }, { "purchase_id", books::kOpeningPaymentRef },
            { "contact_id", contactId.toStdString() }, { "supplier_id", contactId.toStdString() }, { "amount", amount },
            { "payment_method", paymentMethod.toStdString() }, { "date", "2026-04-01T10:00:00.000" } };
        // Unlike the payments against a bill, this row comes back from the next read of either
        // history. Its date is fixed, so results do not depend on the clock.
        invoicePayments.push_back(row);
        purchasePayments.push_back(row);
    }
    std::vector<JsonMap> getProducts() override
    {
        QMutexLocker lock(&mutex);
        return products;
    }
    std::vector<JsonMap> getDoctors() override
    {
        QMutexLocker lock(&mutex);
        return doctors;
    }
    void insertDoctor(const JsonMap &doctor) override
    {
        QMutexLocker lock(&mutex);
        doctors.push_back(doctor);
    }
    void deleteDoctor(const QString &doctorId) override
    {
        QMutexLocker lock(&mutex);
        std::erase_if(
            doctors, [&](const JsonMap &row) { return row.value("id", std::string()) == doctorId.toStdString(); });
    }

    // QMutex is not recursive, so a method holding it must not call another one that locks. Tests
    // that touch the fields while other threads use the fake need to take it themselves.
    QMutex mutex;
    std::vector<JsonMap> contacts;
    std::function<std::vector<JsonMap>()> contactsReader; // replaces the rows when set
    // Holds the contacts whose insert went through; failed ones are not in it.
    std::vector<JsonMap> inserted;
    std::vector<JsonMap> updated;
    QString failInsert; // a DatabaseException with this message when not empty
    QString failUpdate;
    QString failDelete; // deleteExpense throws a DatabaseException with this message when set
    std::vector<JsonMap> expenses;
    // An empty object rather than null, because looking up a key with value() on a null JSON value
    // throws.
    JsonMap finance = JsonMap::object();
    bool financePreparing = false; // getFinancePageData finds the kept sale totals being filled
    std::vector<JsonMap> invoicePayments;
    std::vector<JsonMap> purchases;
    QHash<QString, std::vector<JsonMap>> purchaseItems;
    std::vector<JsonMap> purchasePayments;
    std::vector<JsonMap> doctors;
    std::vector<JsonMap> products;
    QString failWrite; // every money write throws a DatabaseException with this message when set
    double receiptChange = 0;
    // No getter returns this log or the four after it up to onAccount; a test reads the fields
    // directly.
    std::vector<JsonMap> receipts;
    std::vector<JsonMap> supplierPayments;
    std::vector<JsonMap> paymentEdits;
    std::vector<JsonMap> savedBills;
    std::vector<JsonMap> onAccount;
    QStringList itemReads;
    // Atomic because the counters are raised outside the mutex, possibly from several threads.
    std::atomic<int> contactReads { 0 };
    std::atomic<int> purchaseReads { 0 };
};

} // namespace tarvello::test
