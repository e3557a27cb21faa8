// The A4 and A5 invoice document and the two thermal receipts, as PDF bytes.
#pragma once

#include "core/services/pdf_service/document_request.h"

#include <QtCore/QByteArray>

namespace tarvello::documents {

// The A4 multi-page or A5 single-page document of the request's design. Throws
// pdf::PdfError when the PDF cannot be written.
QByteArray renderInvoiceDocument(const DocumentRequest &request);

// The 80 mm and 58 mm roll receipts: endless pages, continued on a further page of
// the same width past the tallest page a PDF writer allows. Throw pdf::PdfError.
QByteArray renderReceipt80mm(const DocumentRequest &request);
QByteArray renderReceipt58mm(const DocumentRequest &request);

} // namespace tarvello::documents
