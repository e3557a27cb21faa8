// Customer payments against sale invoices and supplier payments against bills.
//
// Each book is a set of operations over one BooksContext; DatabaseHelper owns the context
// and forwards its methods here. Write operations run in one transaction, throw the
// errors of database_errors.h with a user-facing sentence on refusal or failure, write
// nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

#include <optional>

namespace tarvello::books {

class PaymentsBook
{
public:
    explicit PaymentsBook(const BooksContext &context)
        : _ctx(context)
    { }

    // Returns the change to hand back.
    double recordInvoicePayment(
        const QString &invoiceId, const std::optional<QString> &note, const QString &paymentMethod, double amount);
    void recordPurchasePayment(const std::optional<QString> &note, const QString &paymentMethod,
        const QString &purchaseId, const std::optional<QString> &reference, double amount);
    void updatePurchasePaymentStatus(const std::optional<QString> &notes, const QString &paymentMethod,
        const QString &purchaseId, double paidAmount);
    std::vector<JsonMap> getInvoicePayments(const QString &contactId, const QString &customerName);
    std::vector<JsonMap> getPurchasePayments(const QString &supplierId, const QString &supplierName);

private:
    const BooksContext &_ctx;
};

} // namespace tarvello::books
