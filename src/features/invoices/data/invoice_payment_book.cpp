// Payments against invoices in the business database.
#include "features/invoices/data/invoice_payment_book.h"

#include "core/database/database_helper.h"
#include "core/database/database_postings.h"
#include "core/database/database_rows.h"
#include "core/database/sqlite/sqlite_database.h"
#include "features/invoices/domain/invoice_actions.h"

namespace tarvello {

namespace {

class DatabasePaymentBook final : public InvoicePaymentBook
{
public:
    double receive(
        const QString &invoiceId, double amount, const std::optional<QString> &note, const QString &mode) override
    {
        if (!(amount > 0))
            throw PaymentRefused("Enter an amount greater than ₹0.");
        std::shared_ptr<sqlite::Database> database = DatabaseHelper::instance().database();
        double change = 0;
        {
            sqlite::Transaction transaction(*database);
            // The posting answers 0 for an invoice that is gone and writes a row of 0 for
            // one with nothing due; neither is a payment, so both are refused first, on
            // the same transaction as the write.
            const std::optional<JsonMap> row = db::selectOne(*database,
                QStringLiteral("SELECT status, total_amount, paid_amount FROM invoices WHERE id = ?"), { invoiceId });
            if (!row)
                throw PaymentRefused(invoice_desk::kInvoiceGone.toStdString());
            const bool cancelled
                = db::optText(*row, "status").value_or(QString()).toLower() == QLatin1String("cancelled");
            if (!cancelled && !(db::num(*row, "total_amount") - db::num(*row, "paid_amount") > 0))
                throw PaymentRefused(invoice_desk::kCannotCollect.toStdString());
            change = db::recordInvoicePaymentIn(*database, invoiceId, note, mode, amount);
            transaction.commit();
        }
        DatabaseHelper::notifyChanged({ tables::kInvoices, tables::kInvoicePayments });
        return change;
    }
};

} // namespace

std::shared_ptr<InvoicePaymentBook> databasePaymentBook()
{
    return std::make_shared<DatabasePaymentBook>();
}

} // namespace tarvello
