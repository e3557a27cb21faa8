// The documents the invoice desk makes: the requests of its three prints and of the
// preview's three formats, and the print job that makes one off the UI thread and hands
// it to the print and preview dialog.
#pragma once

#include "core/services/pdf_service/document_request.h"
#include "features/invoices/domain/invoice_actions.h"
#include "features/invoices/domain/invoice_preview.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QString>

class QObject;

namespace tarvello {

struct SettingsState;

namespace desk_documents {

// The request of a print of `invoice` from the settings as they are now: A4 keeps the
// service's page size, A5 asks for "A5", the thermal receipt takes no template, title,
// accent, bank details or signature.
DocumentRequest printRequest(invoice_desk::PrintKind kind, const Invoice &invoice,
    const std::optional<Contact> &contact, const SettingsState &settings, const ProductsById &products);

// The request of one preview format: a quotation gets the estimate title, the corporate
// design, its own notes (the settings' terms when it has none), no bank details and no
// UPI QR; the A4 and A5 pages always print the terms.
DocumentRequest previewRequest(invoice_desk::PreviewFormat format, const invoice_desk::PreviewSubject &subject,
    const SettingsState &settings, const ProductsById &products, const QDateTime &now);

// The request of a quotation's print: the quotation's number in the invoice-number place,
// the estimate title, the settings' template, terms always printed, and the quotation's
// own notes whenever it has them (empty ones too), else the settings' terms. Bank
// account, logo and signature stay out.
DocumentRequest quotationPrintRequest(
    const Quotation &quotation, const SettingsState &settings, const ProductsById &products, const QDateTime &now);

// The bytes of a request: the thermal receipt, else the invoice document. Throws the
// document service's errors. Safe on any thread.
QByteArray render(const DocumentRequest &request, bool thermal);

// How a print ended.
struct PrintOutcome
{
    bool ok = false;
    QString error; // the sentence to show when not ok
};

// Makes the document of `kind` on a worker and hands it to PdfService::printOrPreview
// with its job name and paper on the thread of `context`. The future finishes with the
// outcome once the dialog is done (not ok when `context` is gone first).
QFuture<PrintOutcome> print(QObject *context, invoice_desk::PrintKind kind, const DocumentRequest &request);
// The same with the job name and paper given; `thermal` picks the receipt renderer.
QFuture<PrintOutcome> print(
    QObject *context, const QString &jobName, const QString &pageSize, bool thermal, const DocumentRequest &request);

} // namespace desk_documents
} // namespace tarvello
