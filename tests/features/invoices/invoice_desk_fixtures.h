// Small invoices and parties for the invoice desk's tests and benchmark.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarvello::test {

// Builds the small models the desk tests start from, setting a few fields and leaving the others
// at the model's defaults. deskInvoice works out number, remainder and status from its arguments,
// and cancelled turns such an invoice into a cancelled one.
inline Contact deskContact(const QString &id, const QString &name, std::optional<QString> phone = std::nullopt)
{
    Contact contact;
    contact.id = id;
    contact.name = name;
    contact.phone = std::move(phone);
    return contact;
}

inline InvoiceItem deskItem(const QString &name, double quantity)
{
    InvoiceItem item;
    item.id = name + QStringLiteral("_line");
    item.itemNameSnapshot = name;
    item.quantity = quantity;
    return item;
}

// An invoice dated `day` at noon, with total, paid and what remains of it.
inline Invoice deskInvoice(const QString &id, const QDate &day, double total, double paid,
    std::optional<QString> customerName = std::nullopt, std::optional<QString> contactId = std::nullopt)
{
    Invoice invoice;
    invoice.id = id;
    invoice.invoiceNumber = QStringLiteral("INV-") + id;
    invoice.date = QDateTime(day, QTime(12, 0));
    invoice.totalAmount = total;
    invoice.paidAmount = paid;
    invoice.remainingAmount = total - paid;
    // More than 0.01 must remain for an invoice to be due: 1500 with 500 paid is partially paid,
    // with 0 paid unpaid, and 200 with 199.995 paid is paid.
    invoice.status = total - paid > 0.01 ? (paid > 0 ? InvoiceStatus::partially_paid : InvoiceStatus::unpaid)
                                         : InvoiceStatus::paid;
    invoice.customerName = std::move(customerName);
    invoice.contactId = std::move(contactId);
    return invoice;
}

// Works on its own copy, so the caller's invoice keeps its state. The paid amount is left as it
// was.
inline Invoice cancelled(Invoice invoice)
{
    invoice.status = InvoiceStatus::cancelled;
    invoice.remainingAmount = 0;
    return invoice;
}

} // namespace tarvello::test
