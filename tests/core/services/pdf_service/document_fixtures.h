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

// The bill a new user rings up at the counter, saved as the counter saves it: 2 strips of
// Dolo 650 at Rs. 32 with 12 % GST, 0.75 kg of Ajwain Loose at Rs. 400 with 5 %, less a
// flat Rs. 14 — Rs. 350 when the prices hold the tax. The variants move the figures
// that the documents stack over the total.
struct CounterBill
{
    bool taxInclusive = true;
    bool interState = false; // sold to a party in Karnataka
    double extraCharges = 0.0;
};
DocumentRequest counterBillRequest(const QString &templateId, const CounterBill &bill = {});

// A sale of `lines` lines of Rs. 100 + 18 % each.
Invoice longInvoice(int lines);

} // namespace tarvello::test
