// The counter's database reads, run on worker threads.
#include "features/billing/presentation/bloc/counter_books.h"

#include "core/database/database_errors.h"
#include "core/database/database_helper.h"
#include "core/database/sales_book.h"

#include <QtConcurrent/QtConcurrent>

namespace tarvello::counter_books {

// Each function hands its database work to QtConcurrent::run and returns the future at once, so
// the calling thread does not wait. Arguments are captured by value, because the caller's
// references may be gone when the worker runs. An exception thrown in a worker is kept in the
// future and rethrown to whoever takes its result.
QFuture<bool> isInvoiceStored(const QString &invoiceId)
{
    return QtConcurrent::run([invoiceId] {
        const auto db = DatabaseHelper::instance().database();
        // The selected 1 carries no meaning; only whether a row came back counts.
        return db->scalar(QStringLiteral("SELECT 1 FROM invoices WHERE id = ?"), { invoiceId }).isValid();
    });
}

QFuture<QString> storedInvoiceNumber(const QString &invoiceId)
{
    return QtConcurrent::run([invoiceId] {
        const auto db = DatabaseHelper::instance().database();
        const QVariant number
            = db->scalar(QStringLiteral("SELECT invoice_number FROM invoices WHERE id = ?"), { invoiceId });
        // Throwing keeps the caller from taking the empty text of an invalid value for a real
        // invoice number.
        if (!number.isValid())
            throw DatabaseStateError(QStringLiteral("The saved invoice could not be read back."));
        return number.toString();
    });
}

QFuture<QString> previewInvoiceNumber(const QDateTime &date)
{
    return QtConcurrent::run([date] {
        const auto db = DatabaseHelper::instance().database();
        return books::previewInvoiceNumber(*db, date.toString(Qt::ISODate));
    });
}

QFuture<std::vector<Doctor>> loadDoctors()
{
    return QtConcurrent::run([] {
        std::vector<Doctor> doctors;
        for (const JsonMap &row : DatabaseHelper::instance().getDoctors())
            doctors.push_back(Doctor::fromMap(row));
        return doctors;
    });
}

QFuture<void> insertDoctor(const Doctor &doctor)
{
    return QtConcurrent::run([doctor] { DatabaseHelper::instance().insertDoctor(doctor.toMap()); });
}

} // namespace tarvello::counter_books
