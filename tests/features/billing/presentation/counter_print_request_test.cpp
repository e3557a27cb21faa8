// The counter's print request: the settings' document details, the print dialog's
// template and page, and the service's own QR position and bank order.
#include "core/presentation/settings/settings_state.h"
#include "features/billing/presentation/counter_printing.h"

#include <gtest/gtest.h>

namespace tarvello {
namespace {

// Calls counterDocumentRequest directly, with no screen or printer, and checks which of its two
// sources each field came from.
TEST(CounterPrintRequest, TakesTheSettingsAndTheChosenTemplateAndPage)
{
    SettingsState settings;
    settings.businessName = QStringLiteral("Asha Stores");
    settings.upiId = QStringLiteral("asha@upi");
    // Set differently from the job's "modern_retail", so the check on templateId shows that the
    // dialog's choice wins.
    settings.invoiceTemplateId = QStringLiteral("classic");
    settings.invoiceQrPosition = QStringLiteral("top");
    settings.invoiceBankOrder = QStringLiteral("below_terms");
    AddInvoiceScreen::PrintJob job;
    job.invoice.invoiceNumber = QStringLiteral("INV-7");
    // The dialog's label goes in as "A5 Page" and has to come out as the page size "A5".
    job.printFormat = QStringLiteral("A5 Page");
    job.templateId = QStringLiteral("modern_retail");
    Product product;
    product.id = QStringLiteral("p1");
    const QList<Product> products { product };

    const DocumentRequest request = counterDocumentRequest(job, settings, &products);

    EXPECT_EQ(request.businessName, std::optional<QString>(QStringLiteral("Asha Stores")));
    EXPECT_EQ(request.upiId, std::optional<QString>(QStringLiteral("asha@upi")));
    EXPECT_EQ(request.invoice.invoiceNumber, QStringLiteral("INV-7"));
    EXPECT_EQ(request.templateId, QStringLiteral("modern_retail"));
    EXPECT_EQ(request.pageSize, QStringLiteral("A5"));
    EXPECT_TRUE(request.products.contains(QStringLiteral("p1")));
    // Compared with a freshly made request, not with fixed text: "top" and "below_terms" from the
    // settings must not be carried over, whatever the defaults are.
    EXPECT_EQ(request.qrPosition, DocumentRequest().qrPosition);
    EXPECT_EQ(request.bankOrder, DocumentRequest().bankOrder);
}

} // namespace
} // namespace tarvello
