// The document service.
#include "core/services/pdf_service/pdf_service.h"

#include "core/platform/platform_services.h"
#include "core/services/pdf_service/invoice_document.h"
#include "core/services/pdf_service/template_catalog.h"

#include <QtCore/QLoggingCategory>

namespace tarvello {

namespace {

// Routes a document request to the renderer for its template and sends finished bytes to the
// platform's print dialog. The template id drives both halves: generateInvoicePdf uses it to
// choose between the receipts and the page document, and printPageFormat uses it to suggest
// matching paper. A caller therefore passes the same id to both steps.
Q_LOGGING_CATEGORY(lcDocuments, "tarvello.documents")

} // namespace

QList<JsonMap> PdfService::getAvailableTemplates()
{
    QList<JsonMap> templates;
    // Walks the catalogue in its own order, so the list shown to the user follows the order of the
    // table.
    for (const TemplateEntry &entry : templateCatalog()) {
        JsonMap map = JsonMap::object();
        map["id"] = toJson(entry.id);
        map["name"] = toJson(entry.name);
        map["tag"] = toJson(entry.tag);
        map["desc"] = toJson(entry.desc);
        map["color"] = toJson(entry.color);
        map["icon"] = toJson(entry.icon);
        templates.append(std::move(map));
    }
    return templates;
}

// Ids are matched exactly, and any id other than the two thermal ones goes to the page renderer.
QByteArray PdfService::generateInvoicePdf(const DocumentRequest &request) const
{
    if (request.templateId == QStringLiteral("thermal_80mm"))
        return generatePurjaReceiptPdf(request);
    if (request.templateId == QStringLiteral("thermal_58mm"))
        return generatePurja58ReceiptPdf(request);
    return documents::renderInvoiceDocument(request);
}

QByteArray PdfService::generatePurjaReceiptPdf(const DocumentRequest &request) const
{
    return documents::renderReceipt80mm(request);
}

QByteArray PdfService::generatePurja58ReceiptPdf(const DocumentRequest &request) const
{
    return documents::renderReceipt58mm(request);
}

PrintPageFormat PdfService::printPageFormat(bool isThermal, const QString &pageSize, const QString &templateId)
{
    // The flag is tested before the id, so isThermal with "thermal_58mm" still gives the 80 mm
    // roll. To get the 58 mm roll, pass the id and leave the flag false.
    if (isThermal || templateId == QStringLiteral("thermal_80mm"))
        return PrintPageFormat::roll80mm();
    if (templateId == QStringLiteral("thermal_58mm"))
        return PrintPageFormat::roll58mm();
    // Accepts A5 anywhere in the text and in either case, so "a5 landscape" matches too.
    if (pageSize.toUpper().contains(QStringLiteral("A5")))
        return PrintPageFormat::a5Landscape();
    return PrintPageFormat::a4Portrait();
}

PrintResult PdfService::printOrPreview(const QByteArray &pdf, const QString &jobName, bool isThermal,
    const QString &pageSize, const QString &templateId) const
{
    // Covers the choice of paper as well as the dialog. An exception derived from std::exception
    // is logged and becomes failed, so callers handle one kind of result.
    try {
        const PrintResult result
            = platform::printing().printDocument(pdf, jobName, printPageFormat(isThermal, pageSize, templateId));
        if (result == PrintResult::failed)
            qCDebug(lcDocuments) << "PdfService::printOrPreview: printing failed for" << jobName;
        return result;
    } catch (const std::exception &error) {
        qCDebug(lcDocuments) << "PdfService::printOrPreview: printing failed:" << error.what();
        return PrintResult::failed;
    }
}

} // namespace tarvello
