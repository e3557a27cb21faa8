// Changes to a posted sale: edit, status change, cancel and delete.
//
// Each book is a set of operations over one BooksContext; DatabaseHelper owns the context
// and forwards its methods here. Write operations run in one transaction, throw the
// errors of database_errors.h with a user-facing sentence on refusal or failure, write
// nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

#include <optional>

namespace tarvello::books {

class InvoiceChangesBook
{
public:
    explicit InvoiceChangesBook(const BooksContext &context)
        : _ctx(context)
    { }

    void updateInvoice(
        const JsonMap &invoice, const std::vector<JsonMap> &items, const std::optional<JsonMap> &prescription);
    void updateInvoiceStatus(const QString &invoiceId, const QString &status);
    void cancelInvoice(const QString &invoiceId);
    void deleteInvoice(const QString &invoiceId);

private:
    const BooksContext &_ctx;
};

} // namespace tarvello::books
