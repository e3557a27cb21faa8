// Printing the bill the counter just saved: the format card picks the 80 mm receipt or an
// A4 or A5 page in the chosen design; the document is made off the UI thread and handed
// to the print dialog.
#pragma once

#include "core/platform/native_services.h"
#include "core/services/pdf_service/document_request.h"
#include "features/billing/presentation/pages/add_invoice_screen.h"

#include <QtCore/QFuture>

namespace tarvello {

struct SettingsState;

// The document of a print job from the settings (QR position and bank order keep the
// service's defaults).
DocumentRequest counterDocumentRequest(
    const AddInvoiceScreen::PrintJob &job, const SettingsState &settings, const QList<Product> *products);

// Makes the document and hands it to the print dialog. A failure to make it, or a failing
// dialog, gives failed (written to the debug log as "Printing error: ").
QFuture<PrintResult> printCounterSale(QObject *context, const AddInvoiceScreen::PrintJob &job,
    const SettingsState &settings, const QList<Product> *products);

} // namespace tarvello
