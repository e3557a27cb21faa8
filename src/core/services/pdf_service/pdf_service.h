// The document service: turns a sale (or a quotation presented as an unsaved Invoice)
// into PDF bytes in one of the 50 A4/A5 designs or as an 80 mm or 58 mm thermal
// receipt, and hands finished bytes to the print and preview dialog.
//
// It keeps no state: create one per print job. Generation is synchronous and safe on
// any thread; screens keep the UI thread free by running it through QtConcurrent::run.
#pragma once

#include "core/platform/native_services.h"
#include "core/services/pdf_service/document_request.h"
#include "core/utils/json_map.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace tarvello {

class PdfService
{
public:
    // The 52 templates in their fixed order, each a map of "id", "name", "tag", "desc",
    // "color" and "icon"; a new list on every call.
    static QList<JsonMap> getAvailableTemplates();

    // The document of `request.templateId`: the 80 mm or 58 mm receipt for the thermal
    // templates (whatever the page size), else the A4 or A5 document. A logo or
    // signature that does not load or decode is left out. Throws pdf::PdfError (a
    // std::runtime_error) when the PDF cannot be written.
    QByteArray generateInvoicePdf(const DocumentRequest &request) const;
    QByteArray generatePurjaReceiptPdf(const DocumentRequest &request) const;
    QByteArray generatePurja58ReceiptPdf(const DocumentRequest &request) const;

    // Hands the bytes to platform::printing() with the suggested paper (printPageFormat).
    // Returns when the dialog closes; a failing or throwing seam gives failed.
    PrintResult printOrPreview(const QByteArray &pdf, const QString &jobName, bool isThermal = false,
        const QString &pageSize = QStringLiteral("A4"), const QString &templateId = QString()) const;

    // The paper a document is printed on: the 80 mm roll for the thermal format; a roll of
    // the receipt's own width when `templateId` (of a document generateInvoicePdf made) is
    // a thermal receipt; else A5 landscape when the page size names A5, else A4.
    static PrintPageFormat printPageFormat(
        bool isThermal, const QString &pageSize, const QString &templateId = QString());
};

} // namespace tarvello
