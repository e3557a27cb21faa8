// Printing the counter's saved bill.
#include "features/billing/presentation/counter_printing.h"

#include "core/net/async_task.h"
#include "core/presentation/settings/document_settings.h"
#include "core/presentation/settings/settings_state.h"
#include "core/services/pdf_service/pdf_service.h"
#include "features/billing/domain/counter_bill.h"

#include <QtConcurrent/QtConcurrent>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QPromise>

#include <memory>

namespace tarvello {

// Builds the document request of a saved bill, makes its PDF on a pool thread and passes the bytes
// on to printing or preview. The request is complete before the worker starts, so the worker needs
// nothing from the caller. Success, a vanished context and an exception all settle one shared
// promise, whose future the caller already holds.
DocumentRequest counterDocumentRequest(
    const AddInvoiceScreen::PrintJob &job, const SettingsState &settings, const QList<Product> *products)
{
    // The counter prints with the template its print dialog chose, and with the service's
    // own QR position and bank order.
    DocumentRequest request = pageDocumentRequest(settings);
    const DocumentRequest defaults;
    request.qrPosition = defaults.qrPosition;
    request.bankOrder = defaults.bankOrder;
    request.invoice = job.invoice;
    request.customer = job.customer;
    if (products)
        for (const Product &product : *products)
            request.products.insert(product.id, product);
    request.templateId = job.templateId;
    // A format without "A5" in its text gets A4, including a thermal one that names no page size.
    request.pageSize = job.printFormat.contains(QLatin1String("A5")) ? QStringLiteral("A5") : QStringLiteral("A4");
    return request;
}

QFuture<PrintResult> printCounterSale(QObject *context, const AddInvoiceScreen::PrintJob &job,
    const SettingsState &settings, const QList<Product> *products)
{
    const DocumentRequest request = counterDocumentRequest(job, settings, products);
    const bool thermal = job.printFormat.contains(QLatin1String("Thermal"));
    const QString jobName = job.invoice.invoiceNumber;
    // QPromise can only be moved, while settle is copied into two continuations, so the promise is
    // held through a shared pointer.
    auto promise = std::make_shared<QPromise<PrintResult>>();
    promise->start();
    QFuture<PrintResult> answer = promise->future();
    auto settle = [promise](PrintResult result) {
        promise->addResult(result);
        promise->finish();
    };
    if (!context)
        context = qApp;
    QPointer<QObject> guard(context);
    // The captures are copies, so the worker does not depend on job or settings outliving this
    // call.
    QtConcurrent::run([request, thermal] {
        const PdfService service;
        return thermal ? service.generatePurjaReceiptPdf(request) : service.generateInvoicePdf(request);
    })
        .then(lifetimeSafeContext(),
            [guard, settle, thermal, jobName, pageSize = request.pageSize, templateId = request.templateId](
                const QByteArray &pdf) {
                if (!guard) {
                    settle(PrintResult::failed);
                    return;
                }
                settle(PdfService().printOrPreview(pdf, jobName, thermal, pageSize, templateId));
            })
        .onFailed(lifetimeSafeContext(), [settle](const std::exception &error) {
            // Exceptions from making the PDF and from printOrPreview both arrive here, because a
            // failed step passes its exception down the chain.
            qDebug() << "AddInvoiceScreen::printCounterSale: Printing error:" << error.what();
            settle(PrintResult::failed);
        });
    return answer;
}

} // namespace tarvello
