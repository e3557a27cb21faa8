// Each book is a set of operations over one BooksContext; DatabaseHelper owns the context
// and forwards its methods here. Write operations run in one transaction (unless stated
// otherwise), throw std::runtime_error with a user-facing sentence on refusal or failure,
// write nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

namespace tarvello::books {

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
    void insertContact(const RowMap &contact);
    void updateContact(const RowMap &contact);

    RowList getDoctors();
    void insertDoctor(const RowMap &doctor);
    void updateDoctor(const RowMap &doctor);
    void deleteDoctor(const QString &doctorId);

    RowList getExpenses();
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

    const BooksContext &_ctx;
};

} // namespace tarvello::books
