// The invoice desk's documents.
#include "features/invoices/presentation/desk_documents.h"

#include "core/net/async_task.h"
#include "core/presentation/settings/document_settings.h"
#include "core/presentation/settings/settings_state.h"
#include "core/services/pdf_service/pdf_service.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtCore/QPromise>

#include <memory>

namespace tarvello::desk_documents {

namespace {

// Everything the A4 and A5 documents share with the settings.
DocumentRequest pageRequest(const Invoice &invoice, const std::optional<Contact> &contact,
    const SettingsState &settings, const ProductsById &products)
{
    // The settings fill the request first and the document's own data goes on top, so a caller
    // that wants a different size, title or template has to set it on the returned request.
    DocumentRequest request = pageDocumentRequest(settings);
    request.invoice = invoice;
    request.customer = contact;
    request.products = products;
    return request;
}

// The 80 mm receipt's request: only what the receipt prints.
DocumentRequest receiptRequest(const Invoice &invoice, const std::optional<Contact> &contact,
    const SettingsState &settings, const ProductsById &products)
{
    DocumentRequest request;
    request.invoice = invoice;
    request.customer = contact;
    request.products = products;
    // Settings are copied field by field here instead of through pageDocumentRequest, so whatever
    // is not listed, such as the accent colour, title and page size, keeps the default of
    // DocumentRequest.
    request.currencySymbol = settings.currencySymbol();
    request.businessAddress = settings.businessAddress;
    request.businessGstin = settings.businessGstin;
    request.businessLogoPath = settings.businessLogoPath;
    request.businessName = settings.businessName;
    request.businessPhone = settings.businessPhone;
    request.showAddress = settings.invoiceShowAddress;
    request.showDiscount = settings.invoiceShowDiscount;
    request.showBatchExpiry = settings.invoiceShowBatchExpiry;
    request.showGstin = settings.invoiceShowGstin;
    request.showLogo = settings.invoiceShowLogo;
    request.showPhone = settings.invoiceShowPhone;
    request.showTerms = settings.invoiceShowTerms;
    request.showUpiQr = settings.invoiceShowUpiQr;
    request.terms = settings.invoiceTerms;
    request.upiId = settings.upiId;
    // The receipt's template is fixed and ignores settings.invoiceTemplateId; print() later hands
    // this id on to printOrPreview.
    request.templateId = QStringLiteral("thermal_80mm");
    return request;
}

} // namespace

// Thermal returns early with the receipt request. The other kinds start from the page request, and
// only A5 replaces its page size; the rest keep the size that came from the settings.
DocumentRequest printRequest(invoice_desk::PrintKind kind, const Invoice &invoice,
    const std::optional<Contact> &contact, const SettingsState &settings, const ProductsById &products)
{
    if (kind == invoice_desk::PrintKind::thermal)
        return receiptRequest(invoice, contact, settings, products);
    DocumentRequest request = pageRequest(invoice, contact, settings, products);
    if (kind == invoice_desk::PrintKind::a5)
        request.pageSize = QStringLiteral("A5");
    return request;
}

// Builds the request for an invoice or a quotation in the chosen format. The shared builders run
// first and the preview's own values are written over theirs, so the order matters.
DocumentRequest previewRequest(invoice_desk::PreviewFormat format, const invoice_desk::PreviewSubject &subject,
    const SettingsState &settings, const ProductsById &products, const QDateTime &now)
{
    const bool quotation = subject.isQuotation();
    const Invoice invoice = subject.effectiveInvoice(now);
    // The settings' terms are the fallback. A quotation's notes replace them only when present and
    // not empty: notes of "" still show the settings' terms.
    std::optional<QString> notes = settings.invoiceTerms;
    if (quotation && subject.quotation->notes && !subject.quotation->notes->isEmpty())
        notes = subject.quotation->notes;
    if (format == invoice_desk::PreviewFormat::thermal) {
        DocumentRequest request = receiptRequest(invoice, subject.customer, settings, products);
        // receiptRequest has already copied the UPI setting; a quotation turns it off, an invoice
        // keeps it. showTerms stays as set in the settings, unlike the page formats below, which
        // force it on.
        request.showUpiQr = !quotation && settings.invoiceShowUpiQr;
        request.terms = notes;
        return request;
    }
    DocumentRequest request = pageRequest(invoice, subject.customer, settings, products);
    // These must follow pageRequest, which would otherwise bring back the values from the
    // settings.
    if (quotation) {
        request.invoiceTitle = QStringLiteral("ESTIMATE / QUOTATION");
        request.templateId = QStringLiteral("corporate_gst_audit");
        request.showBankDetails = false;
        request.showUpiQr = false;
    }
    request.showTerms = true;
    request.terms = notes;
    // Set for both sizes so that the previewed format, not the settings, decides the page.
    request.pageSize = format == invoice_desk::PreviewFormat::a5 ? QStringLiteral("A5") : QStringLiteral("A4");
    return request;
}

DocumentRequest quotationPrintRequest(
    const Quotation &quotation, const SettingsState &settings, const ProductsById &products, const QDateTime &now)
{
    DocumentRequest request;
    // The quotation is turned into an invoice that carries the quotation number, since the PDF
    // service works from an invoice.
    request.invoice = quotation.toInvoice(quotation.quotationNumber, now);
    request.products = products;
    request.currencySymbol = settings.currencySymbol();
    request.accentColor = settings.invoiceAccentColor;
    request.businessAddress = settings.businessAddress;
    request.businessGstin = settings.businessGstin;
    request.businessName = settings.businessName;
    request.businessPhone = settings.businessPhone;
    request.invoiceTitle = QStringLiteral("ESTIMATE / QUOTATION");
    request.showAddress = settings.invoiceShowAddress;
    request.showBankDetails = settings.invoiceShowBankDetails;
    request.showGstin = settings.invoiceShowGstin;
    request.showLogo = settings.invoiceShowLogo;
    request.showPhone = settings.invoiceShowPhone;
    request.showTerms = true;
    request.showUpiQr = settings.invoiceShowUpiQr;
    request.templateId = settings.invoiceTemplateId;
    // The settings' terms are used only when the quotation has no notes value at all.
    request.terms = quotation.notes ? quotation.notes : settings.invoiceTerms;
    request.upiId = settings.upiId;
    request.pageSize = QStringLiteral("A4");
    return request;
}

// Runs on a worker thread when called from print(), so it makes its own PdfService. `thermal`
// alone picks the generator, whatever template or page size the request names.
QByteArray render(const DocumentRequest &request, bool thermal)
{
    const PdfService service;
    return thermal ? service.generatePurjaReceiptPdf(request) : service.generateInvoicePdf(request);
}

// Takes the job name and page size from `kind`, not from the request, so the request should be
// built for the same kind. Thermal passes "A4" too, together with the thermal flag.
QFuture<PrintOutcome> print(QObject *context, invoice_desk::PrintKind kind, const DocumentRequest &request)
{
    const bool thermal = kind == invoice_desk::PrintKind::thermal;
    return print(context, invoice_desk::printJobName(kind, request.invoice.invoiceNumber),
        kind == invoice_desk::PrintKind::a5 ? QStringLiteral("A5") : QStringLiteral("A4"), thermal, request);
}

// Renders in the background, then opens the print dialog in a continuation. The returned future
// reports a standard exception from either step as an outcome with ok false and a message, not as
// an exception.
QFuture<PrintOutcome> print(
    QObject *context, const QString &jobName, const QString &pageSize, bool thermal, const DocumentRequest &request)
{
    // QPromise can only be moved, while `settle` is copied into both continuations, so they share
    // one promise through the pointer.
    auto promise = std::make_shared<QPromise<PrintOutcome>>();
    promise->start();
    QFuture<PrintOutcome> answer = promise->future();
    auto settle = [promise](PrintOutcome outcome) {
        promise->addResult(std::move(outcome));
        promise->finish();
    };
    // `context` is only watched, not used as the continuations' context object, so the answer is
    // still settled after it is destroyed.
    QPointer<QObject> guard(context);
    // The request is captured by value because the caller's reference may be gone before the
    // worker runs.
    QtConcurrent::run([request, thermal] { return render(request, thermal); })
        .then(lifetimeSafeContext(),
            [guard, settle, thermal, jobName, pageSize, templateId = request.templateId](const QByteArray &pdf) {
                // With the context gone, or null from the start, no dialog opens; the empty
                // message sets this apart from a real failure.
                if (!guard) {
                    settle({ false, QString() });
                    return;
                }
                const PrintResult result = PdfService().printOrPreview(pdf, jobName, thermal, pageSize, templateId);
                // Only `failed` counts as a failure; any other result settles as success.
                if (result == PrintResult::failed)
                    settle(
                        { false, QStringLiteral("Could not open the print dialog for ") + jobName + QLatin1Char('.') });
                else
                    settle({ true, QString() });
            })
        .onFailed(lifetimeSafeContext(), [settle, jobName](const std::exception &error) {
            // A rendering exception skips the continuation above and arrives here, as does one
            // thrown inside it.
            qDebug() << "InvoiceListScreen::print: Printing error:" << error.what();
            settle({ false,
                QStringLiteral("Could not make ") + jobName + QStringLiteral(": ") + QString::fromUtf8(error.what()) });
        });
    return answer;
}

} // namespace tarvello::desk_documents
