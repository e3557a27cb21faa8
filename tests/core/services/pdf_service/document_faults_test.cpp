// Faults the documents mend: fixed tax-invoice wording on quotations, payment QR codes
// on settled bills and for the full total, paise from unrounded amounts, undecodable
// images, text the built-in face cannot show, and a made-up place of supply.
#include "core/models/quotation.h"
#include "core/services/pdf_service/amount_in_words.h"
#include "core/services/pdf_service/document_frame.h"
#include "core/services/pdf_service/pdf_service.h"
#include "document_fixtures.h"
#include "support/poppler_reader.h"
#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvello {
namespace {

// Builds the PDF and returns its text, for checks on wording. Tests that look at images or file
// size use the raw bytes instead.
QString render(const DocumentRequest &request)
{
    return test::flatText(PdfService().generateInvoicePdf(request));
}

// Sends a quotation down the invoice path: it is converted with `toInvoice` and replaces the
// invoice in the sample request, whose business details and settings stay as they are.
DocumentRequest quotationRequest(const QString &templateId)
{
    Quotation quotation;
    quotation.id = QStringLiteral("q1");
    quotation.quotationNumber = QStringLiteral("QT-77");
    quotation.customerName = QStringLiteral("Meena Stores");
    // The amounts are set by hand and have to agree with the line below: 500 at 18% is 90 in tax
    // and 590 in total.
    quotation.totalAmount = 590;
    quotation.subtotal = 500;
    quotation.taxAmount = 90;
    QuotationItem line;
    line.itemName = QStringLiteral("Ceiling Fan");
    line.quantity = 1;
    line.unitPrice = 500;
    line.taxRate = 18;
    line.taxAmount = 90;
    line.total = 590;
    quotation.items = { line };
    DocumentRequest request = test::sampleRequest(templateId);
    request.invoice = quotation.toInvoice(QStringLiteral("QT-77"), QDateTime(QDate(2025, 6, 1), QTime(10, 0)));
    // With no customer record, the name "Meena Stores" has to reach the page through the converted
    // quotation.
    request.customer.reset();
    request.invoiceTitle = QStringLiteral("ESTIMATE / QUOTATION");
    return request;
}

// Renders a quotation and a normal invoice with the same template and compares their wording.
TEST(DocumentFaults, AQuotationNeverPrintsTaxInvoiceWording)
{
    struct Case
    {
        const char *templateId;
        // Phrases that belong to a tax invoice alone: absent from the quotation, present on the
        // invoice.
        std::vector<const char *> taxInvoiceOnly;
    };
    const Case cases[] = {
        { "modern_supermarket", { "RETAIL TAX INVOICE" } },
        { "corporate_gst_audit", { "RULE 46", "ORIGINAL FOR RECIPIENT" } },
        { "compact_purja_slip", { "COUNTER PURJA / CASH MEMO" } },
        { "vijaya_dashami", { "FESTIVE TAX INVOICE" } },
        { "diwali_shubh_labh", { "AUSPICIOUS TAX INVOICE" } },
        { "fmcg_wholesale", { "Tax Invoice #" } },
    };
    for (const Case &c : cases) {
        const QString quotation = render(quotationRequest(QString::fromLatin1(c.templateId)));
        EXPECT_TRUE(quotation.contains(QStringLiteral("ESTIMATE / QUOTATION"))) << c.templateId;
        EXPECT_TRUE(quotation.contains(QStringLiteral("Meena Stores"))) << c.templateId;
        // The invoice is the counter-check. Without it, a phrase misspelt in the table would be
        // missing from both documents and the test would pass for the wrong reason.
        const QString invoice = render(test::sampleRequest(QString::fromLatin1(c.templateId)));
        for (const char *wording : c.taxInvoiceOnly) {
            EXPECT_FALSE(quotation.contains(QString::fromLatin1(wording))) << c.templateId << ": " << wording;
            EXPECT_TRUE(invoice.contains(QString::fromLatin1(wording))) << c.templateId << ": " << wording;
        }
    }
}

// Renders each bill twice from one request, first with money due and then settled, so that payment
// state is the difference between the two.
TEST(DocumentFaults, NoPaymentQrOnASettledBill)
{
    struct Case
    {
        const char *templateId;
        const char *pageSize;
        const char *qrPosition;
        // Text printed beside the QR code. An empty caption skips the text check and leaves the
        // size comparison to decide.
        const char *caption;
    };
    const Case cases[] = {
        { "pharma_standard", "A4", "bottom", "Scan UPI QR to Pay" },
        { "thermal_80mm", "A4", "bottom", "Scan to Pay via UPI" },
        { "thermal_58mm", "A4", "bottom", "UPI: greenleaf@upi" },
        { "gym_fitness", "A4", "header", "" },
    };
    for (const Case &c : cases) {
        DocumentRequest request = test::sampleRequest(QString::fromLatin1(c.templateId));
        request.pageSize = QString::fromLatin1(c.pageSize);
        request.qrPosition = QString::fromLatin1(c.qrPosition);
        // Must be rendered before the payment fields below are changed, as the same request is
        // reused.
        const QByteArray due = PdfService().generateInvoicePdf(request);
        // Paid amount, remaining amount and status change together, to give a consistent settled
        // bill.
        request.invoice.paidAmount = request.invoice.totalAmount;
        request.invoice.remainingAmount = 0;
        request.invoice.status = InvoiceStatus::paid;
        const QByteArray settled = PdfService().generateInvoicePdf(request);
        if (*c.caption) {
            EXPECT_TRUE(test::flatText(due).contains(QString::fromLatin1(c.caption))) << c.templateId;
            EXPECT_FALSE(test::flatText(settled).contains(QString::fromLatin1(c.caption))) << c.templateId;
        }
        // The QR's modules are the only filled squares the settled bill loses.
        EXPECT_GT(due.size(), settled.size() + 300) << c.templateId;
    }
}

// Works on the frame directly, without rendering, to pin the link text and the condition for
// showing the code.
TEST(DocumentFaults, ThePaymentQrAsksForWhatIsStillDue)
{
    documents::DocumentFrame frame;
    frame.invoice = test::sampleInvoice();
    frame.shownBusinessName = QStringLiteral("Green Leaf & Co");
    frame.upiId = QStringLiteral("greenleaf@upi");
    frame.design.effectiveQrPosition = QStringLiteral("bottom");
    EXPECT_TRUE(frame.bottomQrWanted());
    // The amount is what remains to be paid, not the bill total. The name is percent-encoded
    // because a bare "&" in "Green Leaf & Co" would end the `pn` parameter early.
    EXPECT_EQ(frame.upiLink(),
        QStringLiteral(
            "upi://pay?pa=greenleaf@upi&pn=Green%20Leaf%20%26%20Co&am=641.0&tr=inv-sample&tn=Bill_INV-5551234"
            "&cu=INR"));
    // A remainder well under one paisa counts as settled, so rounding residue does not bring up a
    // payment code.
    frame.invoice.remainingAmount = 0.0005;
    EXPECT_FALSE(frame.bottomQrWanted());
    // Puts a real amount back, so that the paid status by itself must suppress the code.
    frame.invoice.remainingAmount = 641;
    frame.invoice.status = InvoiceStatus::paid;
    EXPECT_FALSE(frame.bottomQrWanted());
}

TEST(DocumentFaults, PaiseInWordsComeFromTheRoundedAmount)
{
    // The amount is rounded to paise before it is split: 10.996 becomes 11.00, hence eleven rupees
    // and no paise. Splitting first would leave ten rupees and 99.6 paise, which rounds to 100.
    EXPECT_EQ(amountInWords(10.996), QStringLiteral("INR Eleven Rupees Only"));
    DocumentRequest request = test::sampleRequest(QStringLiteral("pharma_standard"));
    // The same rule through a whole document: 1140.996 becomes 1141.00.
    request.invoice.totalAmount = 1140.996;
    EXPECT_TRUE(render(request).contains(QStringLiteral("INR One Thousand One Hundred Forty One Rupees Only")));
}

// An unusable logo or signature must cost the image alone; the document is still produced with its
// text.
TEST(DocumentFaults, AnImageThatDoesNotDecodeIsLeftOut)
{
    // Has to outlive the renders below, since the request holds paths into it and the folder is
    // deleted with this object.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Returns the path of the written file. The QFile closes as the lambda ends, so the content is
    // on disk before a render opens it.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // Starts with the correct eight-byte PNG signature and then breaks off, so a check of the
    // signature alone would accept it; decoding is what fails.
    const QString broken = write(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n-truncated-", 19));
    const QString good = write(QStringLiteral("logo.png"), test::pngBytes(60, 30));

    for (const char *templateId : { "pharma_standard", "thermal_80mm", "thermal_58mm" }) {
        for (const char *pageSize : { "A4", "A5" }) {
            DocumentRequest request = test::sampleRequest(QString::fromLatin1(templateId));
            request.pageSize = QString::fromLatin1(pageSize);
            request.businessLogoPath = broken;
            // Fails at the base64 stage, a step earlier than the signature tried further down.
            request.signatureBase64 = QStringLiteral("this is not base64 !!");
            const QByteArray withBroken = PdfService().generateInvoicePdf(request);
            EXPECT_TRUE(test::flatText(withBroken).contains(QStringLiteral("INV-5551234"))) << templateId << pageSize;
            // Image objects carry this marker in the raw PDF, so its absence shows that neither
            // picture was embedded. A QR code does not disturb the check, being drawn from filled
            // squares.
            EXPECT_FALSE(withBroken.contains("/Subtype /Image")) << templateId << pageSize;

            // Valid base64 this time, but the decoded bytes are no image, so the failure moves on
            // to the image decoder.
            request.signatureBase64 = QString::fromLatin1(QByteArray("garbage bytes").toBase64());
            EXPECT_FALSE(PdfService().generateInvoicePdf(request).contains("/Subtype /Image"));

            // The signature is still unusable here, so this also shows that one bad image does not
            // keep a good one out.
            request.businessLogoPath = good;
            EXPECT_TRUE(PdfService().generateInvoicePdf(request).contains("/Subtype /Image")) << templateId << pageSize;
        }
    }
    DocumentRequest signed_ = test::sampleRequest(QStringLiteral("pharma_standard"));
    // Counter-check for the signature: a real PNG in base64 must be embedded, which shows that the
    // field is in use.
    signed_.signatureBase64 = QString::fromLatin1(test::pngBytes(60, 30).toBase64());
    EXPECT_TRUE(PdfService().generateInvoicePdf(signed_).contains("/Subtype /Image"));
}

// Puts Devanagari and symbols into names, addresses, an item, the terms and the seller, then
// checks the text of 16 renders: eight templates in two page sizes.
TEST(DocumentFaults, TextIsCleanedToWhatTheFacesShowInEverySection)
{
    for (const char *templateId : { "pharma_standard", "creative_gradient", "corporate_geometric", "tally_heritage",
             "vijaya_dashami", "gst_tax_pro", "thermal_80mm", "thermal_58mm" }) {
        for (const char *pageSize : { "A4", "A5" }) {
            DocumentRequest request = test::sampleRequest(QString::fromLatin1(templateId));
            request.pageSize = QString::fromLatin1(pageSize);
            // The rupee sign is to come out as "Rs.", so this name must contain "Leaf Rs. Mart".
            request.businessName = QStringLiteral("\u0917\u094d\u0930\u0940\u0928 Leaf \u20b9 Mart");
            request.businessAddress = QStringLiteral("\u092e\u0941\u0902\u092c\u0908 Road");
            request.customer->name = QStringLiteral("\u0930\u093e\u092e Traders");
            // The dash has to be replaced or dropped, and so does the emoji, which lies outside
            // the basic plane and takes two UTF-16 units in a QString.
            request.customer->address = QStringLiteral("\u092a\u0941\u0923\u0947 \u2014 411001 \U0001F600");
            // Relies on the sample invoice having at least three items. The star is expected to
            // print as "*".
            request.invoice.items[2].itemNameSnapshot = QStringLiteral("\u0938\u094d\u091f\u0940\u0932 Bottle \u2605");
            request.terms = QStringLiteral("\u0927\u0928\u094d\u092f\u0935\u093e\u0926 \u201cThanks\u201d");
            request.invoice.soldBy = QStringLiteral("\u0905\u0928\u093f\u0924\u093e Anita");
            const QString text = render(request);
            const std::string label = std::string(templateId) + " " + pageSize;
            EXPECT_TRUE(text.contains(QStringLiteral("Traders"))) << label;
            EXPECT_TRUE(text.contains(QStringLiteral("Bottle"))) << label;
            // Case is ignored, so a template that prints the business name in capitals passes too.
            EXPECT_TRUE(text.contains(QStringLiteral("Leaf Rs. Mart"), Qt::CaseInsensitive)) << label;
            // Devanagari prints in its own face; symbols without a face are replaced or go.
            EXPECT_TRUE(text.contains(QStringLiteral("\u0930\u093e\u092e Traders"))) << label << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("\u0938\u094d\u091f\u0940\u0932 Bottle *"))) << label;
            // Goes through the text unit by unit and accepts ASCII below 0x7F and the Devanagari
            // block. Either half of a surrogate pair falls outside both ranges, so an emoji that
            // slipped through would be reported.
            for (const QChar character : text) {
                const char16_t code = character.unicode();
                EXPECT_TRUE(code < 0x7F || (code >= 0x0900 && code <= 0x097F))
                    << label << ": U+" << std::hex << int(code) << " in " << text.toStdString();
            }
        }
    }
}

// With nothing to derive a state from, the document must leave it out rather than fall back on a
// default.
TEST(DocumentFaults, NoStateIsMadeUpWhenThePlaceOfSupplyIsUnknown)
{
    for (const char *templateId : { "pharma_standard", "thermal_80mm", "thermal_58mm" }) {
        for (const char *pageSize : { "A4", "A5" }) {
            DocumentRequest request = test::sampleRequest(QString::fromLatin1(templateId));
            request.pageSize = QString::fromLatin1(pageSize);
            // Each source of a state has to go: the place and its code, the supplier's code, and
            // both GSTINs, whose first two digits are a state code. Leaving one in place would let
            // a state be derived legitimately.
            request.invoice.placeOfSupply.reset();
            request.invoice.placeOfSupplyStateCode.reset();
            request.invoice.supplierStateCode.reset();
            request.businessGstin.reset();
            request.customer->gstin.reset();
            const QString text = render(request);
            const std::string label = std::string(templateId) + " " + pageSize;
            EXPECT_FALSE(text.contains(QStringLiteral("Odisha"))) << label;
            // The label appears in a long and a short form, so both are checked; an empty label
            // would be as wrong as an invented state.
            EXPECT_FALSE(text.contains(QStringLiteral("Place of Supply"))) << label;
            EXPECT_FALSE(text.contains(QStringLiteral("POS:"))) << label;
            // IGST applies to supplies between states, so it must not appear when the states are
            // unknown.
            EXPECT_FALSE(text.contains(QStringLiteral("IGST"))) << label;
            // Shows that the page was rendered and its text read; the checks for missing words
            // would also pass on an empty document.
            EXPECT_TRUE(text.contains(QStringLiteral("INV-5551234"))) << label;
        }
    }
}

} // namespace
} // namespace tarvello
