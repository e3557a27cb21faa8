// The counter's own reads and writes of the business database, each off the UI thread:
// whether an invoice is stored, the number a posting gave it, the next number's preview,
// and the doctor directory.
#pragma once

#include "core/models/doctor.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QString>

#include <vector>

namespace tarvello::counter_books {

QFuture<bool> isInvoiceStored(const QString &invoiceId);
// The stored invoice's number; fails when there is no such invoice.
QFuture<QString> storedInvoiceNumber(const QString &invoiceId);
QFuture<QString> previewInvoiceNumber(const QDateTime &date);
QFuture<std::vector<Doctor>> loadDoctors();
QFuture<void> insertDoctor(const Doctor &doctor);

} // namespace tarvello::counter_books
