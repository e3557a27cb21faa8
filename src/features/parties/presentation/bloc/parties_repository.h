// What the party, expense and finance holders and the party screens read and write of
// the books.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarvello {

// Synchronous and callable from any thread. Writes throw the database service's errors
// (what() is the user-facing sentence); reads throw when the database cannot answer.
class PartiesRepository
{
public:
    virtual ~PartiesRepository() = default;

    // The account's parties by name, each with its pending due, bill count, billed and
    // paid totals.
    virtual std::vector<JsonMap> getContacts() = 0;
    virtual void insertContact(const JsonMap &contact) = 0;
    virtual void updateContact(const JsonMap &contact) = 0;

    // Every expense row, newest date first.
    virtual std::vector<JsonMap> getExpenses() = 0;
    virtual void insertExpense(const JsonMap &expense) = 0;
    virtual void deleteExpense(const QString &expenseId) = 0;

    // The finance summary map (profit, sales split, month's expenses, pending, activity).
    virtual JsonMap getFinancePageData() = 0;

    // The ledger's reads.
    virtual std::vector<JsonMap> getInvoicePayments(const QString &contactId, const QString &customerName) = 0;
    virtual std::vector<JsonMap> getPurchases() = 0; // no date range, newest first
    virtual std::vector<JsonMap> getPurchaseItems(const QString &purchaseId) = 0;
    virtual std::vector<JsonMap> getPurchasePayments(const QString &supplierId, const QString &supplierName) = 0;

    // Money in and out. Each write is one transaction and raises the change signal after
    // its commit.
    // Applies at most the invoice's due; returns the change handed back.
    virtual double recordInvoicePayment(
        const QString &invoiceId, const std::optional<QString> &note, const QString &paymentMethod, double amount)
        = 0;
    // Applies at most what the bill still owes and keeps a payment history row.
    virtual void recordPurchasePayment(const std::optional<QString> &note, const QString &paymentMethod,
        const QString &purchaseId, const std::optional<QString> &reference, double amount)
        = 0;
    // Rewrites what was paid on a bill (held within 0 and its total), with no history row.
    virtual void updatePurchasePaymentStatus(
        const std::optional<QString> &notes, const QString &paymentMethod, const QString &purchaseId, double paidAmount)
        = 0;
    // Stores a bill with its lines and raises stock; `newSupplier` is stored in the same
    // transaction, so a refused bill leaves no supplier behind.
    virtual void insertPurchaseWithItems(
        const JsonMap &purchase, const std::vector<JsonMap> &items, const std::optional<JsonMap> &newSupplier)
        = 0;
    // A payment towards a party's opening amount, with no invoice or bill behind it: a
    // payment row naming the opening amount is kept in the party's history, and the
    // opening stays as entered (balances take such payments off it). Refuses more than the
    // opening amount still due.
    virtual void recordOnAccountPayment(const QString &contactId, double amount, const QString &paymentMethod,
        const std::optional<QString> &reference, const std::optional<QString> &note)
        = 0;
    // The catalogue's product rows (expiring items first, then by name).
    virtual std::vector<JsonMap> getProducts() = 0;

    // The prescribing doctors.
    virtual std::vector<JsonMap> getDoctors() = 0;
    virtual void insertDoctor(const JsonMap &doctor) = 0;
    virtual void deleteDoctor(const QString &doctorId) = 0;
};

// The repository of the business database (DatabaseHelper::instance()).
std::shared_ptr<PartiesRepository> databasePartiesRepository();

} // namespace tarvello
