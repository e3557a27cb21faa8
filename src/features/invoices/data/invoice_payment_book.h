// Where the invoice desk records a payment received against an invoice.
#pragma once

#include <QtCore/QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tarvello {

// A payment the books would not take; what() is the sentence the user sees.
class PaymentRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Synchronous; callable from any thread.
class InvoicePaymentBook
{
public:
    virtual ~InvoicePaymentBook() = default;
    // Records `amount` against the stored invoice `invoiceId` and returns the change (the
    // part above what was due). Throws PaymentRefused, writing nothing, when the invoice is
    // gone or nothing is due on it; throws the database's errors (a cancelled invoice:
    // "Cannot record payment on a cancelled invoice") otherwise.
    virtual double receive(
        const QString &invoiceId, double amount, const std::optional<QString> &note, const QString &mode)
        = 0;
};

// The book of the business database (DatabaseHelper::instance()): the check and the
// payment run in one transaction, and the change signal follows the commit.
std::shared_ptr<InvoicePaymentBook> databasePaymentBook();

} // namespace tarvello
