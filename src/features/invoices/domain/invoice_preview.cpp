// What the document preview shows of its invoice or quotation.
#include "features/invoices/domain/invoice_preview.h"

#include "core/utils/number_text.h"
#include "core/utils/whatsapp_link.h"
#include "features/invoices/domain/invoice_actions.h"

#include <QtCore/QLocale>

namespace tarvello::invoice_desk {

// Turns one invoice or quotation into the texts, total, file name and WhatsApp link of its
// preview. An invoice decides wherever both documents are present, and a quotation is used only in
// its absence. The subject's methods store nothing: each works from the three optional fields when
// called, so a changed field shows at the next call. Subtitle and message both draw on the same
// customer name and total, which keeps them in agreement.
QString formatValue(PreviewFormat format)
{
    switch (format) {
    case PreviewFormat::a5:
        return QStringLiteral("A5");
    case PreviewFormat::thermal:
        return QStringLiteral("Thermal");
    case PreviewFormat::a4:
        break;
    }
    return QStringLiteral("A4");
}

QString formatLabel(PreviewFormat format)
{
    switch (format) {
    case PreviewFormat::a5:
        return QStringLiteral("A5 Compact");
    case PreviewFormat::thermal:
        return QStringLiteral("Thermal 80mm");
    case PreviewFormat::a4:
        break;
    }
    return QStringLiteral("A4 Standard");
}

QString PreviewSubject::documentTitle() const
{
    if (isQuotation())
        return QStringLiteral("Quotation #") + quotation->quotationNumber;
    return QStringLiteral("Invoice #") + (invoice ? invoice->invoiceNumber : QString());
}

QString PreviewSubject::customerDisplayName() const
{
    // A customer record with an empty name falls through to the document's name. That one is
    // tested for presence only, so a name stored as empty text is returned empty, not as the
    // walk-in text.
    if (customer && !customer->name.isEmpty())
        return customer->name;
    const std::optional<QString> name
        = invoice ? invoice->customerName : (quotation ? quotation->customerName : std::nullopt);
    return name ? *name : QStringLiteral("Walk-in Customer");
}

bool PreviewSubject::isPaid() const
{
    // The margin absorbs floating-point residue: 0.0005 left counts as paid, 0.01 does not. An
    // overpaid invoice, with a negative remainder, is paid too.
    return invoice && invoice->remainingAmount <= 0.001;
}

QString PreviewSubject::statusText() const
{
    if (isQuotation())
        return QStringLiteral("ESTIMATE");
    return isPaid() ? QStringLiteral("PAID") : QStringLiteral("DUE / UDHAR");
}

double PreviewSubject::totalAmount() const
{
    if (invoice)
        return invoice->totalAmount;
    return quotation ? quotation->totalAmount : 0.0;
}

QString PreviewSubject::subtitle() const
{
    // This locale groups by thousands, so 123456.5 reads 123,456.50 and not 1,23,456.50.
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return customerDisplayName() + QStringLiteral(" • Total: ₹") + grouped.toString(totalAmount(), 'f', 2);
}

Invoice PreviewSubject::effectiveInvoice(const QDateTime &now) const
{
    if (invoice)
        return *invoice;
    // With neither document the result is a default Invoice, so callers get a value in every case.
    return quotation ? quotation->toInvoice(quotation->quotationNumber, now) : Invoice {};
}

QString PreviewSubject::fileName() const
{
    const QString number = invoice ? invoice->invoiceNumber : (quotation ? quotation->quotationNumber : QString());
    return pdfFileName(isQuotation() ? QStringLiteral("Quotation") : QStringLiteral("Invoice"), number);
}

QString PreviewSubject::renderKey(PreviewFormat format) const
{
    // The key carries no content: a document changed under the same id keeps its key.
    return formatValue(format) + QLatin1Char('_') + (invoice ? invoice->id : (quotation ? quotation->id : QString()));
}

QString PreviewSubject::whatsAppMessage() const
{
    const QString number = invoice ? invoice->invoiceNumber : (quotation ? quotation->quotationNumber : QString());
    return QStringLiteral("Hello ") + customerDisplayName() + QStringLiteral(",\nYour ")
        + (isQuotation() ? QStringLiteral("Quotation") : QStringLiteral("Bill")) + QStringLiteral(" #") + number
        + QStringLiteral(" for amount Rs. ") + moneyText(totalAmount())
        + QStringLiteral(" is ready.\nThank you for choosing us!");
}

QUrl PreviewSubject::whatsAppLink() const
{
    QString phone = customer ? customer->phone.value_or(QString()) : QString();
    // An empty stored phone is treated like an absent one.
    if (phone.isEmpty() && quotation)
        phone = quotation->customerPhone.value_or(QString());
    return whatsapp::chatLink(whatsapp::recipientForPhone(phone), whatsAppMessage());
}

} // namespace tarvello::invoice_desk
