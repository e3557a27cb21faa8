// What the invoice desk does to one invoice, as texts and values: the actions sheet's
// entries, the payment dialog's prefill, checks and messages, the document names of the
// three prints, the WhatsApp bill and the questions asked before cancelling or deleting.
// No widgets and no database; the screens show and send what these give.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace tarvello::invoice_desk {

// One entry of the actions sheet, top to bottom.
enum class SheetAction { preview, printA4, printA5, printThermal, edit, receivePayment, markPaid, cancel, remove };

struct SheetEntry
{
    SheetAction action;
    QString title;
    QString subtitle; // empty: none
    bool dividerAfter = false;
};

// The entries an invoice's sheet offers: payment and mark-paid only while something is
// due on an invoice that is not cancelled, cancel only while it is not cancelled.
QList<SheetEntry> sheetEntries(const Invoice &invoice);

// Whether a payment can be collected on the invoice as loaded: not cancelled and more
// than 0 remaining.
bool canCollectPayment(const Invoice &invoice);
inline const QString kCannotCollect = QStringLiteral("Cannot collect payment on a cancelled or fully paid invoice.");

// The payment modes of the dialog, in order; the first is chosen when it opens.
const QStringList &paymentModes();

// The due amount as the amount field holds it: to the paisa, without decimals when it
// is whole (1500 gives "1500", 100.4 gives "100.40").
QString amountFieldText(double due);

// The amount typed into the payment dialog, or the sentence the field shows under itself
// when it cannot be taken: empty, not an amount ("abc", "NaN", "Infinity"), or not above 0.
struct TypedAmount
{
    std::optional<double> amount;
    QString error;
};
TypedAmount readTypedAmount(const QString &text);

// "₹" and the amount rounded to whole rupees, halves away from zero, no grouping.
QString wholeRupees(double amount);

// The green message after a stored payment of `amount` with `change` handed back:
// "₹1500 settled via UPI (Change: ₹500)!" or "₹800 received via Cash! Reridar updated.".
QString paymentMessage(double amount, double change, const QString &mode);

// The sentences of the sheet's three changes once they are stored.
inline const QString kMarkedPaid = QStringLiteral("Invoice marked as Paid!");
inline const QString kCancelled = QStringLiteral("Invoice cancelled.");
inline const QString kDeleted = QStringLiteral("Invoice deleted.");
// When the invoice a payment was meant for is no longer stored.
inline const QString kInvoiceGone = QStringLiteral("This invoice no longer exists.");

// The question asked before a change that cannot be taken back, naming the invoice.
struct Question
{
    QString title;
    QString text;
    QString yes; // the button that goes ahead
    QString no = QStringLiteral("Keep Invoice"); // the button that backs out
};
Question cancelQuestion(const Invoice &invoice);
Question deleteQuestion(const Invoice &invoice);

// The three prints of an invoice.
enum class PrintKind { a4, a5, thermal };
// "Invoice_", "Invoice_A5_" or "Purja_" and the invoice number.
QString printJobName(PrintKind kind, const QString &invoiceNumber);
// "Generating A4 Invoice..." and its siblings, shown while the document is made.
QString printNotice(PrintKind kind);

// `prefix` + "_" + `number` + ".pdf" with every character a file name may not hold
// (path separators, : * ? " < > |, control characters) written "-", and no leading dot:
// "INV/24/7" gives Invoice_INV-24-7.pdf.
QString pdfFileName(const QString &prefix, const QString &number);

// The WhatsApp bill of an invoice and its card contact; `businessName` absent or empty
// reads "our store", the UPI lines come only with a UPI id.
QString billMessage(const Invoice &invoice, const std::optional<Contact> &contact,
    const std::optional<QString> &businessName, const std::optional<QString> &upiId);
// The chat link that carries it, to the contact's phone (the desk's phone rule).
QUrl billLink(const std::optional<Contact> &contact, const QString &message);

} // namespace tarvello::invoice_desk
