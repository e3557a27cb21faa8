// What the printed A4 and A5 documents take from the settings, in one place for every
// screen that prints a sale.
#pragma once

#include "core/presentation/settings/settings_state.h"
#include "core/services/pdf_service/document_request.h"

namespace tarvello {

// A request carrying the settings' business details, bank and UPI details, document
// switches, template, title, terms, accent colour, QR position and bank order; the
// caller adds the sale, its party, the products and the page size.
DocumentRequest pageDocumentRequest(const SettingsState &settings);

} // namespace tarvello
