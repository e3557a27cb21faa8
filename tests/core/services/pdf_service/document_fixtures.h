// A fixed sample sale, its party and products, and the document request built on them.
#pragma once

#include "core/services/pdf_service/document_request.h"

namespace tarvello::test {

// Three lines (a tagged medicine strip, rice by the kilogram, bottles), intra-state in
// Maharashtra, total Rs. 1,141.00 with Rs. 500.00 paid.
Invoice sampleInvoice();
Contact sampleCustomer();
ProductsById sampleProducts();

// The sample sale with every section shown, a UPI id, bank details and the template
// in its own accent colour.
DocumentRequest sampleRequest(const QString &templateId = QStringLiteral("corporate_gst_audit"));

// A sale of `lines` lines of Rs. 100 + 18 % each.
Invoice longInvoice(int lines);

} // namespace tarvello::test
