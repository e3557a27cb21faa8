// What the document preview shows of an invoice or a quotation: its title, customer,
// status, total, file name and the WhatsApp message.
// No widgets; the dialog renders what these give.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"
#include "core/models/quotation.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace tarvello::invoice_desk {

// The three formats, in the order of the switch.
enum class PreviewFormat { a4, a5, thermal };
// "A4", "A5" or "Thermal".
QString formatValue(PreviewFormat format);
// "A4 Standard", "A5 Compact" or "Thermal 80mm".
QString formatLabel(PreviewFormat format);

// The document a preview shows: an invoice, or (quotation mode) a quotation.
struct PreviewSubject
{
    std::optional<Invoice> invoice;
    std::optional<Quotation> quotation; // used when no invoice is given
    std::optional<Contact> customer;

    bool isQuotation() const { return !invoice && quotation.has_value(); }
    // "Quotation #…" or "Invoice #…".
    QString documentTitle() const;
    // The customer's name when not empty, else the document's customer name, else
    // "Walk-in Customer".
    QString customerDisplayName() const;
    // An invoice with at most 0.001 remaining.
    bool isPaid() const;
    // "ESTIMATE", "PAID" or "DUE / UDHAR".
    QString statusText() const;
    double totalAmount() const;
    // The customer line under the title: name, " • Total: " and the total as ₹1,234.50.
    QString subtitle() const;
    // The invoice, or the quotation as an unsaved invoice carrying its own number.
    Invoice effectiveInvoice(const QDateTime &now) const;
    // "Invoice_…pdf" or "Quotation_…pdf", safe for the file system.
    QString fileName() const;
    // The key of one rendering: the format and the document's id.
    QString renderKey(PreviewFormat format) const;

    // "Hello …,\nYour Bill #… for amount Rs. 1234.50 is ready.\nThank you for choosing us!"
    QString whatsAppMessage() const;
    // The chat link with that message, to the customer's phone or else the quotation's.
    QUrl whatsAppLink() const;
};

} // namespace tarvello::invoice_desk
