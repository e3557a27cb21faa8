// Each book is a set of operations over one BooksContext; DatabaseHelper owns the context
// and forwards its methods here. Write operations run in one transaction (unless stated
// otherwise), throw std::runtime_error with a user-facing sentence on refusal or failure,
// write nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

#include <optional>
#include <vector>

namespace tarvello::books {

// One party's computed balance, read without a row map.
struct PartyDue
{
    QString id;
    QString name;
    QString type;
    std::optional<QString> phone;
    double pendingDue = 0.0; // `pending_due` as getContacts() computes it
};

// Customers and suppliers, doctors, expenses and quotations.
class PartiesBook
{
public:
    explicit PartiesBook(const BooksContext &context)
        : _ctx(context)
    { }

    // Every owned party by name with `pending_due`, `total_invoices`,
    // `total_purchases` and `total_paid`. Reading never merges or deletes parties.
    RowList getContacts();
    // The same parties and figures with only `id`, `name`, `type`, `phone` and the opening
    // amount's columns, for readers that need no other column.
    RowList getPartyDues();
    // The same parties in the same order with the same balances, for readers of every party.
    std::vector<PartyDue> getPartyBalances();
    // The parties whose type may read "vendor" (in any case and spacing: the caller applies
    // its own rule), by name, with the balances getPartyBalances() gives them. Only their
    // rows are read, and only the ids of the others: a bill that names a party's id is that
    // party's alone, so a customer's bill never counts for a supplier of the same name.
    std::vector<PartyDue> getSupplierBalances();
    void insertContact(const RowMap &contact);
    void updateContact(const RowMap &contact);

    RowList getDoctors();
    void insertDoctor(const RowMap &doctor);
    void updateDoctor(const RowMap &doctor);
    void deleteDoctor(const QString &doctorId);

    RowList getExpenses();
    // The expenses home's figures can count, newest date first: every one dated from
    // `fromDate` (an ISO day) on or whose date does not read as one (spaces first, not a
    // text), and every one whose status may mark it still owed. The caller applies its
    // own rules to these rows.
    RowList getExpenseFigureRows(const QString &fromDate);
    void insertExpense(const RowMap &expense);
    void deleteExpense(const QString &expenseId);

    // Quotation rows (column maps; `items_json` holds the lines).
    RowList getQuotations();
    qint64 insertQuotation(const RowMap &quotation);
    int updateQuotation(const RowMap &quotation);
    int deleteQuotation(const QString &quotationId);
    // "QUO-YYMM-NNN", one above the highest number in use.
    QString getNextQuotationNumber();

private:
    // The owned parties' `columns` (which hold the opening amount's) with their figures.
    RowList contactsWithDues(const QString &columns);
    struct Sums;
    // Sums every bill of the account into the parties keyed by `ids` and `names` (lower case,
    // trimmed), both in UTF-8.
    Sums sumBills(const QList<QByteArray> &ids, const QList<QByteArray> &names);

    const BooksContext &_ctx;
};

} // namespace tarvello::books
