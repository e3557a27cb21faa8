// The invoice desk's actions as texts and values.
#include "features/invoices/domain/invoice_actions.h"

#include "core/utils/amount_parser.h"
#include "core/utils/money.h"
#include "core/utils/number_text.h"
#include "core/utils/whatsapp_link.h"
#include "features/invoices/domain/invoice_desk.h"

#include <cmath>

namespace tarvello::invoice_desk {

namespace {

// Turns an invoice, and what the user typed about it, into the texts and values the desk shows:
// menu entries, confirmation questions, payment notices, file names and a chat message. The
// functions write nothing and keep no state beyond a constant list of payment modes, so they can
// be called in any order. What is offered and asked depends on whether the invoice is cancelled, a
// draft or still has an amount remaining, and optional texts get a fallback when they are missing
// or empty.
bool blank(const std::optional<QString> &text)
{
    return !text || text->isEmpty();
}

// "#INV-7 (Ravi Traders, ₹1,500)": how the questions name an invoice.
QString invoiceName(const Invoice &invoice)
{
    // Trimmed first, so a name made only of spaces also falls back to the walk-in label.
    QString customer = invoice.customerName.value_or(QString()).trimmed();
    if (customer.isEmpty())
        customer = QStringLiteral("Walk-in Customer");
    return QStringLiteral("#") + invoice.invoiceNumber + QStringLiteral(" (") + customer + QStringLiteral(", ")
        + money(invoice.totalAmount) + QLatin1Char(')');
}

} // namespace

QList<SheetEntry> sheetEntries(const Invoice &invoice)
{
    const bool cancelled = isCancelled(invoice);
    // The same test as canCollectPayment(); the two must change together, or the menu would offer
    // a payment that the other check denies.
    const bool due = !cancelled && invoice.remainingAmount > 0;
    QList<SheetEntry> entries {
        { SheetAction::preview, QStringLiteral("View & Preview Bill"),
            QStringLiteral("Interactive document preview with live zoom, print & export"), true },
        { SheetAction::printA4, QStringLiteral("Print Standard Bill (A4)"),
            QStringLiteral("Standard tax invoice with selected business template"), false },
        { SheetAction::printA5, QStringLiteral("Print Half-Page Bill (A5)"),
            QStringLiteral("50% paper saver layout for laser & dot-matrix printers"), false },
        { SheetAction::printThermal, QStringLiteral("Print Thermal Receipt (80mm)"),
            QStringLiteral("Compact roll format for counter thermal printers"), true },
        { SheetAction::edit, QStringLiteral("Edit Invoice"),
            QStringLiteral("Modify items, discounts, customer or payments"), true },
    };
    // The first five entries are always there. An open invoice with money due gets nine in all, a
    // settled one seven, and a cancelled one six, since only deletion is added to it.
    if (due) {
        entries.append({ SheetAction::receivePayment, QStringLiteral("Receive Payment (Partial / Full)"),
            QStringLiteral("Record Udhar instalment with Cash / UPI / Bank"), false });
        entries.append({ SheetAction::markPaid, QStringLiteral("Mark as Paid in Full"), QString(), false });
    }
    if (!cancelled)
        entries.append({ SheetAction::cancel, QStringLiteral("Cancel Invoice"), QString(), false });
    entries.append({ SheetAction::remove, QStringLiteral("Delete Invoice"), QString(), false });
    return entries;
}

bool canCollectPayment(const Invoice &invoice)
{
    return !isCancelled(invoice) && invoice.remainingAmount > 0;
}

const QStringList &paymentModes()
{
    static const QStringList modes { QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank Transfer"),
        QStringLiteral("Card") };
    return modes;
}

QString amountFieldText(double due)
{
    // The whole-rupee test is made on integer paise, because a double may carry a tiny fraction. A
    // due of 1500.0 becomes 150000 paise and gives "1500", while 250.5 becomes 25050, leaves 50
    // over and goes through moneyText().
    const qint64 paise = rupeesToPaise(due);
    if (paise % 100 == 0)
        return QString::number(paise / 100);
    return moneyText(paiseToRupees(paise));
}

// On success the value is set and the message is empty; on refusal it is the other way round.
// Empty input is tested first, so an untouched field asks for an amount instead of being called
// invalid, and "0" parses but is refused by the last test.
TypedAmount readTypedAmount(const QString &text)
{
    const AmountParser::Result read = AmountParser::parse(text);
    if (read.status == AmountParser::Status::empty)
        return { std::nullopt, QStringLiteral("Enter the amount received.") };
    if (!read.ok() || !std::isfinite(read.value))
        return { std::nullopt, QStringLiteral("Enter a valid amount, like 1500 or 250.50.") };
    if (!(read.value > 0))
        return { std::nullopt, QStringLiteral("Enter an amount greater than ₹0.") };
    return { read.value, QString() };
}

QString wholeRupees(double amount)
{
    // Halves round away from zero, so 250.5 shows as ₹251; the paise are dropped from the text
    // only, not from the caller's amount.
    return QStringLiteral("₹") + QString::number(qint64(roundHalfAwayFromZero(amount)));
}

QString paymentMessage(double amount, double change, const QString &mode)
{
    // `amount` is what was handed over, change included: 2000 with a change of 500 reads "₹1500
    // settled via Cash (Change: ₹500)!". The threshold keeps a floating-point remainder of a paisa
    // or less from being announced as change.
    if (change > 0.01)
        return wholeRupees(amount - change) + QStringLiteral(" settled via ") + mode + QStringLiteral(" (Change: ")
            + wholeRupees(change) + QStringLiteral(")!");
    return wholeRupees(amount) + QStringLiteral(" received via ") + mode + QStringLiteral("! Reridar updated.");
}

Question cancelQuestion(const Invoice &invoice)
{
    QString text = QStringLiteral("Cancel invoice ") + invoiceName(invoice) + QStringLiteral("?");
    // A draft gets only the bare question, without the sentences on stock and payments.
    if (invoice.status != InvoiceStatus::draft)
        text += QStringLiteral("\n\nIts items go back into stock and nothing more can be collected on it. "
                               "Payments already received stay recorded.");
    return { QStringLiteral("Cancel Invoice?"), text, QStringLiteral("Cancel Invoice") };
}

Question deleteQuestion(const Invoice &invoice)
{
    QString text = QStringLiteral("Delete invoice ") + invoiceName(invoice) + QStringLiteral(" for good?");
    // The stock sentence is left out for a cancelled invoice, as cancelQuestion() already
    // announced that return, and for a draft, as it is there too.
    if (!isCancelled(invoice) && invoice.status != InvoiceStatus::draft)
        text += QStringLiteral("\n\nIts items go back into stock and its payments are removed with it.");
    else
        text += QStringLiteral("\n\nIts payments are removed with it.");
    text += QStringLiteral(" This cannot be undone.");
    return { QStringLiteral("Delete Invoice?"), text, QStringLiteral("Delete Invoice") };
}

QString printJobName(PrintKind kind, const QString &invoiceNumber)
{
    // A4 leaves the switch and shares the final return, which also gives a result for a value
    // outside the enum. Having no default lets compilers warn when a new kind is not handled.
    switch (kind) {
    case PrintKind::a5:
        return QStringLiteral("Invoice_A5_") + invoiceNumber;
    case PrintKind::thermal:
        return QStringLiteral("Purja_") + invoiceNumber;
    case PrintKind::a4:
        break;
    }
    return QStringLiteral("Invoice_") + invoiceNumber;
}

QString printNotice(PrintKind kind)
{
    switch (kind) {
    case PrintKind::a5:
        return QStringLiteral("Generating A5 Half-Page Invoice...");
    case PrintKind::thermal:
        return QStringLiteral("Generating Thermal Receipt...");
    case PrintKind::a4:
        break;
    }
    return QStringLiteral("Generating A4 Invoice...");
}

QString pdfFileName(const QString &prefix, const QString &number)
{
    QString name = prefix + QLatin1Char('_') + number;
    for (QChar &c : name) {
        // Replaces control characters and those that Windows forbids in file names, one for one.
        // With the prefix "Invoice", the number "A/24:7" gives "Invoice_A-24-7.pdf"; an unreplaced
        // slash would be taken as a folder separator.
        if (c.unicode() < 0x20 || c == QChar(0x7f) || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('-');
    }
    // A leading dot would make the file hidden on Unix-like systems. Since an underscore follows
    // the prefix, only dots that begin the prefix can be removed here.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name + QStringLiteral(".pdf");
}

QString billMessage(const Invoice &invoice, const std::optional<Contact> &contact,
    const std::optional<QString> &businessName, const std::optional<QString> &upiId)
{
    QString name;
    // The contact's name wins over the one stored on the invoice, and the general greeting is used
    // only when both are missing or empty.
    if (contact && !contact->name.isEmpty())
        name = contact->name;
    else if (!blank(invoice.customerName))
        name = *invoice.customerName;
    else
        name = QStringLiteral("Valued Customer");
    const QString store = blank(businessName) ? QStringLiteral("our store") : *businessName;
    const QString due = invoice.remainingAmount > 0 ? money(invoice.remainingAmount) : QStringLiteral("Nil");
    QString upi;
    if (!blank(upiId)) {
        const double amount = invoice.remainingAmount > 0 ? invoice.remainingAmount : invoice.totalAmount;
        // The business name is percent-encoded because a raw "&", as in "Ravi & Sons", would end
        // the pn parameter early. The amount uses numberText() instead of money(), as the link
        // needs a bare number without a currency sign.
        upi = QStringLiteral("UPI Payment Link:\nupi://pay?pa=") + *upiId + QStringLiteral("&pn=")
            + QString::fromLatin1(
                whatsapp::encodeUriComponent(blank(businessName) ? QStringLiteral("Store") : *businessName))
            + QStringLiteral("&am=") + numberText(amount) + QStringLiteral("&cu=INR\n");
    }
    // `upi` brings its own line breaks, so without a UPI id the whole block disappears and no
    // empty heading is left behind.
    return QStringLiteral("Namaste ") + name + QStringLiteral(" ji,\nHere is your bill from ") + store
        + QStringLiteral(":\n• Invoice #: ") + invoice.invoiceNumber + QStringLiteral("\n• Date: ")
        + dateText(invoice.date) + QStringLiteral("\n• Total Amount: ") + money(invoice.totalAmount)
        + QStringLiteral("\n• Reridar Due: ") + due + QStringLiteral("\n\n") + upi
        + QStringLiteral("\nThank you for your business!\n");
}

QUrl billLink(const std::optional<Contact> &contact, const QString &message)
{
    // The number comes from the contact alone; a missing contact and a contact without a phone
    // both pass an empty string on.
    const QString phone = contact ? contact->phone.value_or(QString()) : QString();
    return whatsapp::chatLink(whatsapp::recipientForPhone(phone), message);
}

} // namespace tarvello::invoice_desk
