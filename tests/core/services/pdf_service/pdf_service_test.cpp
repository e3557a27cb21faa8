// The document service: page formats and flows of A4, A5 and the receipts, what the
// sections print, and the hand-over to the printing seam.
#include "core/platform/platform_services.h"
#include "core/services/pdf_service/pdf_service.h"
#include "document_fixtures.h"
#include "support/poppler_reader.h"
#include "support/test_support.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

namespace tarvello {
namespace {

// The request asks for A5, but a thermal template decides the paper. 58 mm is 164 points and 80 mm
// is 227, at 72 points to 25.4 mm. Only the width is compared, because the height of a roll
// depends on its content.
TEST(PdfService, ThermalTemplatesWinOverThePageSize)
{
    DocumentRequest request = test::sampleRequest(QStringLiteral("thermal_58mm"));
    request.pageSize = QStringLiteral("A5");
    const QStringList sizes = test::pdfPageSizes(PdfService().generateInvoicePdf(request));
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_TRUE(sizes[0].startsWith(QStringLiteral("164 x "))) << sizes[0].toStdString();

    request.templateId = QStringLiteral("thermal_80mm");
    EXPECT_TRUE(
        test::pdfPageSizes(PdfService().generateInvoicePdf(request)).value(0).startsWith(QStringLiteral("227 x ")));
}

// A5 on its side is 210 x 148 mm, or 595 x 420 points. The size is given in lower case to show
// that its case does not matter.
TEST(PdfService, A5IsOneLandscapePageWithTheCompactSections)
{
    DocumentRequest request = test::sampleRequest(QStringLiteral("vijaya_dashami"));
    request.pageSize = QStringLiteral("a5");
    request.invoice.items[1].discountAmount = 18; // 10 % of 1.5 x 120
    const QByteArray pdf = PdfService().generateInvoicePdf(request);
    EXPECT_EQ(test::pdfPageSizes(pdf), QStringList { QStringLiteral("595 x 420") });
    const QString text = test::flatText(pdf);
    // The comparison flips for one entry: "Scan UPI" must be absent from the compact page, while
    // the other texts must be present. The 10.0% in the list is the discount of 18 on 180 set
    // above.
    for (const char *expected : { "BILLED FROM", "BILLED TO", "S.NO", "PACK", "BATCH", "EXP.", "DISC%", "GST%", "B12",
             "12/26", "10.0%", "Scan UPI", "Grand Total:", "AMOUNT CHARGEABLE" })
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected)) == (QByteArray(expected) != "Scan UPI"))
            << expected << "\n"
            << text.toStdString();
    // The festive header belongs to A4; A5 always gets the compact one.
    EXPECT_FALSE(text.contains(QStringLiteral("SHUBH")));
    // A single page carries no page counter.
    EXPECT_FALSE(text.contains(QStringLiteral("Page 1 of")));
    test::savePdfScreenshot(pdf, QStringLiteral("document_a5_compact"));
}

// Checks what repeats and what does not when the item table breaks over pages. The seller's name,
// the table heading and the footer stand on every page, the running title starts on the second,
// and the grand total comes only on the last.
TEST(PdfService, AFiveHundredLineInvoiceRunsOverPagesWithHeadersAndCounts)
{
    DocumentRequest request = test::sampleRequest(QStringLiteral("pharma_standard"));
    request.invoice = test::longInvoice(500);
    const QByteArray pdf = PdfService().generateInvoicePdf(request);
    const int pages = test::pdfPageCount(pdf);
    // The page count is asserted first because the loop and the last-page check below depend on
    // it.
    ASSERT_GT(pages, 5);
    // As many A4 portrait pages as there are pages in total means that no page has another size.
    EXPECT_EQ(test::pdfPageSizes(pdf).count(QStringLiteral("595 x 842")), pages);
    for (int page = 1; page <= pages; ++page) {
        const QString text = test::flatText(pdf, page, page);
        const QString running = QStringLiteral("Invoice #INV-5551234 (Page %1 of %2)").arg(page).arg(pages);
        // Comparing with a condition tests both directions at once: the running title must be
        // missing on page 1 and present on the later ones.
        EXPECT_EQ(text.contains(running), page > 1) << page;
        EXPECT_EQ(text.contains(QStringLiteral("GREEN LEAF & CO")), true) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("ITEM DESCRIPTION"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2 | E. & O.E.").arg(page).arg(pages))) << page;
        EXPECT_EQ(text.contains(QStringLiteral("Grand Total:")), page == pages) << page;
    }
    // The sample lines come to Rs. 118 apiece, so 500 of them make 59,000.
    EXPECT_TRUE(test::flatText(pdf, pages, pages).contains(QStringLiteral("Rs. 59,000.00")));
    // A row lost or printed twice at a page break would change this count. The word boundary makes
    // the match take the complete number.
    EXPECT_EQ(test::flatText(pdf).count(QRegularExpression(QStringLiteral("Line item \\d+\\b"))), 500);
    test::savePdfScreenshot(pdf, QStringLiteral("document_a4_500_lines_page_2"), 2);
}

// A receipt grows with its content instead of breaking into pages, up to 14400 points, the usual
// limit for the side of a PDF page. Beyond that it has to continue on another page.
TEST(PdfService, AReceiptIsOneEndlessPageUntilThePageLimit)
{
    DocumentRequest request = test::sampleRequest(QStringLiteral("thermal_80mm"));
    request.invoice = test::longInvoice(200);
    const QByteArray pdf = PdfService().generatePurjaReceiptPdf(request);
    const QStringList sizes = test::pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1);
    // The size reads "width x height", so split at the spaces the height is the third field, index
    // 2.
    const int height = sizes[0].section(QLatin1Char(' '), 2).toInt();
    // At 11 points or more a line, 200 lines need over 2200 points, which still fits on one page.
    EXPECT_GT(height, 200 * 11);
    EXPECT_LT(height, 14400);
    const QString text = test::flatText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("200. Line item 200")));
    EXPECT_TRUE(text.contains(QStringLiteral("NET PAYABLE: Rs. 23,600.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("*** PAID IN FULL ***")));

    // 2000 lines at the same 11 points would need 22000, well over the limit, so both roll widths
    // must break.
    request.invoice = test::longInvoice(2000);
    for (const QByteArray &roll :
        { PdfService().generatePurjaReceiptPdf(request), PdfService().generatePurja58ReceiptPdf(request) }) {
        const QStringList rolls = test::pdfPageSizes(roll);
        ASSERT_GE(rolls.size(), 2);
        // The pages of one receipt have to share a width, as they come off the same roll.
        for (const QString &size : rolls)
            EXPECT_EQ(size.section(QLatin1Char(' '), 0, 0), rolls[0].section(QLatin1Char(' '), 0, 0));
        // The first page must be nearly full before the break, so the roll is not cut into short
        // pieces.
        EXPECT_GE(rolls[0].section(QLatin1Char(' '), 2).toInt(), 14000);
        const QString all = test::flatText(roll);
        EXPECT_TRUE(all.contains(QStringLiteral("2000. Line item 2000")));
        // The two receipt designs end with different words, and finding either shows that the end
        // of the receipt was reached.
        EXPECT_TRUE(all.contains(QStringLiteral("THANK YOU")) || all.contains(QStringLiteral("PLEASE VISIT AGAIN")));
    }
}

// The sample has several lines, and cutting it down to one brings out the singular wording.
TEST(PdfService, AReceiptOfOneLineCountsOneItem)
{
    DocumentRequest request = test::sampleRequest(QStringLiteral("thermal_80mm"));
    request.invoice.items.resize(1);
    const QString text = test::flatText(PdfService().generateInvoicePdf(request));
    EXPECT_TRUE(text.contains(QStringLiteral("Total Items / Qty: 1 item"))) << text.toStdString();
    // "1 item" is also found inside "1 items", so the check above would pass with the wrong
    // plural. This one rules it out.
    EXPECT_FALSE(text.contains(QStringLiteral("1 items"))) << text.toStdString();
}

TEST(PdfService, ReceiptsPrintTheirCountsTaxAndMoneyFormats)
{
    DocumentRequest request = test::sampleRequest(QStringLiteral("thermal_80mm"));
    // A total with paise shows the difference between the rolls: 1,234.60 on 80 mm and 1,235 on 58
    // mm.
    request.invoice.totalAmount = 1234.60;
    const QString wide = test::flatText(PdfService().generateInvoicePdf(request));
    // Strips, kilograms and pieces are not added up.
    EXPECT_TRUE(wide.contains(QStringLiteral("Total Items / Qty: 3 items Taxable Subtotal:"))) << wide.toStdString();
    // The wide roll prints the total to the paisa.
    EXPECT_TRUE(wide.contains(QStringLiteral("NET PAYABLE: Rs. 1,234.60")));
    EXPECT_TRUE(wide.contains(QStringLiteral("CGST: Rs. 75.60")));
    EXPECT_TRUE(wide.contains(QStringLiteral("Paid Amount: Rs. 500.00")));
    // The amount due comes from the bill's stored remainder. Total less payment would be 1,234.60
    // - 500 = 734.60 after the change above.
    EXPECT_TRUE(wide.contains(QStringLiteral("Reridar Due: Rs. 641.00")));
    EXPECT_TRUE(wide.contains(QStringLiteral("Customer: Ravi Traders")));

    request.templateId = QStringLiteral("thermal_58mm");
    const QString narrow = test::flatText(PdfService().generateInvoicePdf(request));
    EXPECT_TRUE(narrow.contains(QStringLiteral("NET TOTAL: Rs. 1,235"))) << narrow.toStdString();
    // The next label directly after the 3 proves that no summed quantity was printed between them.
    EXPECT_TRUE(narrow.contains(QStringLiteral("Items / Qty: 3 Subtotal:"))) << narrow.toStdString();

    // The customer record is removed so that the name on the bill counts. On the narrow roll "Cash
    // Sale" gets no customer row.
    request.customer.reset();
    request.invoice.customerName = QStringLiteral("Cash Sale");
    EXPECT_FALSE(test::flatText(PdfService().generateInvoicePdf(request)).contains(QStringLiteral("Cust:")));
    // On the wide roll, with neither a record nor a name, the row stays and reads "Walk-in
    // Customer".
    request.templateId = QStringLiteral("thermal_80mm");
    request.invoice.customerName.reset();
    EXPECT_TRUE(test::flatText(PdfService().generateInvoicePdf(request))
                    .contains(QStringLiteral("Customer: Walk-in Customer")));
}

// Follows one sample sale through the full A4 layout. The figures belong together: the total of
// 1,141 is spelled in words, and 1,141 less the 500 paid gives the 641 shown both as due and as
// the UPI amount.
TEST(PdfService, SectionsPrintTheSaleFacts)
{
    const QString text
        = test::flatText(PdfService().generateInvoicePdf(test::sampleRequest(QStringLiteral("pharma_standard"))));
    // The full page text is added to a failure because a missing phrase is often only a changed
    // space or label.
    for (const char *expected : { "INR One Thousand One Hundred Forty One Rupees Only", "Payment Status: PARTIAL",
             "GST (Included in Total): Taxable Rs. 990.00 | CGST: +Rs. 75.60 | SGST: +Rs. 75.60",
             "BANK DETAILS (DIRECT TRANSFER):", "A/C: 12345678901 | IFSC: SBIN0000123",
             "Place of Supply: 27 - Maharashtra", "Reverse Charge (RCM): No", "Date: 05 Mar 2025, 02:30 PM",
             "Due Date: 04 Apr 2025 (Udhar)", "Sold By: Anita", "Paracetamol 500", "HSN: 3004", "Rs. 35.50",
             "1 kg 500 gm", "6%", "Amount Paid: Rs. 500.00", "Reridar Due (Udhar): Rs. 641.00", "Scan UPI QR to Pay",
             "Amount: Rs. 641.00", "Authorized Signatory", "For Green Leaf & Co", "GSTIN: 27AAPFG1234C1Z5" })
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << "\n" << text.toStdString();
    // The standard table prints names without their tags.
    EXPECT_FALSE(text.contains(QStringLiteral("Batch: B12")));

    // A fresh request, so that the switches and blanks set here do not touch the result checked
    // above.
    DocumentRequest plain = test::sampleRequest(QStringLiteral("pharma_standard"));
    plain.showGstin = false;
    plain.showDiscount = false;
    plain.businessName = QString();
    plain.terms.reset();
    const QString other = test::flatText(PdfService().generateInvoicePdf(plain));
    EXPECT_FALSE(other.contains(QStringLiteral("27AAPFG1234C1Z5")));
    // An empty business name falls back to a stock heading, and missing terms to the two numbered
    // sentences below.
    EXPECT_TRUE(other.contains(QStringLiteral("MY BUSINESS")));
    EXPECT_TRUE(other.contains(QStringLiteral("TAXABLE SUBTOTAL:")));
    EXPECT_TRUE(
        other.contains(QStringLiteral("1. Goods once sold will not be returned. 2. Subject to local jurisdiction.")));
}

// The sample seller's GSTIN begins with 27. A place of supply in 29 therefore makes the sale
// inter-state, and it prints one IGST at the full rate instead of two halves.
TEST(PdfService, InterStateAndUnionTerritoryBillsNameTheirTaxes)
{
    DocumentRequest request = test::sampleRequest(QStringLiteral("gst_tax_pro"));
    request.invoice.placeOfSupply = QStringLiteral("29 - Karnataka");
    request.invoice.placeOfSupplyStateCode = QStringLiteral("29");
    const QString inter = test::flatText(PdfService().generateInvoicePdf(request));
    EXPECT_TRUE(inter.contains(QStringLiteral("IGST")));
    EXPECT_TRUE(inter.contains(QStringLiteral("18%")));
    EXPECT_FALSE(inter.contains(QStringLiteral("CGST")));

    request.invoice.placeOfSupply = QStringLiteral("04 - Chandigarh");
    request.invoice.placeOfSupplyStateCode = QStringLiteral("04");
    // The seller has to move to 04 as well. With 27 against 04 the sale would count as inter-state
    // and show no UTGST. Now it is local, and a 5 % line prints 2.5% for its half.
    request.invoice.supplierStateCode = QStringLiteral("04");
    const QString territory = test::flatText(PdfService().generateInvoicePdf(request));
    EXPECT_TRUE(territory.contains(QStringLiteral("UTGST")));
    EXPECT_TRUE(territory.contains(QStringLiteral("2.5%")));
}

// A template id that no design answers to must still give a complete bill, here recognised by its
// total.
TEST(PdfService, AnUnknownTemplateStillPrints)
{
    const QByteArray pdf = PdfService().generateInvoicePdf(test::sampleRequest(QStringLiteral("no_such_design")));
    EXPECT_TRUE(test::flatText(pdf).contains(QStringLiteral("Rs. 1,141.00")));
}

// The result must be byte for byte the same as a document built alone. That rules out shared state
// between calls, and also anything in the output that changes from run to run.
TEST(PdfService, DocumentsAreBuiltOnSeveralThreadsAtOnce)
{
    const DocumentRequest request = test::sampleRequest(QStringLiteral("vijaya_dashami"));
    const QByteArray expected = PdfService().generateInvoicePdf(request);
    // The vector gets its full size before the threads start. Each thread then writes only its own
    // element, and the storage never moves, so no lock is needed.
    std::vector<QByteArray> results(6);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while the threads run;
    // the rest is shared by reference.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = PdfService().generateInvoicePdf(request); });
    // The joins must come before the results are read and before the captured variables go out of
    // scope. Destroying a thread that is still joinable would end the program.
    for (std::thread &thread : threads)
        thread.join();
    for (const QByteArray &pdf : results)
        EXPECT_EQ(pdf, expected);
}

// Gives the tests access to the fake printer behind the platform's printing service, where they
// read the recorded jobs and choose the answers.
class PrintOrPreview : public test::PlatformTest
{
protected:
    // The service is looked up at each call. Casting to a reference throws if something other than
    // the fake is installed, so a wrong set-up shows at once.
    FakePrintingService &fake() { return dynamic_cast<FakePrintingService &>(platform::printing()); }
};

// The three calls use the default paper, A5 in lower case, and a receipt that is also marked A5.
// In the last one the receipt flag must win and give the 80 mm roll.
TEST_F(PrintOrPreview, HandsTheBytesNameAndPaperToTheSeam)
{
    const QByteArray pdf("%PDF-1.3 bytes");
    EXPECT_EQ(PdfService().printOrPreview(pdf, QStringLiteral("INV-1")), PrintResult::printed);
    EXPECT_EQ(PdfService().printOrPreview(pdf, QStringLiteral("Invoice_A5_INV-1"), false, QStringLiteral("a5")),
        PrintResult::printed);
    EXPECT_EQ(PdfService().printOrPreview(pdf, QStringLiteral("Purja_INV-1"), true, QStringLiteral("A5")),
        PrintResult::printed);
    const QList<FakePrintingService::Job> jobs = fake().jobs();
    // Stops the test here if a job is missing, because the lines below index into the list.
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].pdf, pdf);
    EXPECT_EQ(jobs[0].name, QStringLiteral("INV-1"));
    EXPECT_EQ(jobs[0].format, PrintPageFormat::a4Portrait());
    EXPECT_EQ(jobs[1].format, PrintPageFormat::a5Landscape());
    EXPECT_EQ(jobs[2].format, PrintPageFormat::roll80mm());
    // Formats are in points: 80 mm is 80 x 72 / 25.4 = 226.77, the roll's margin of 14.17 is 5 mm,
    // and the A4 margin of 56.69 is 20 mm.
    EXPECT_NEAR(jobs[2].format->width, 226.77, 0.01);
    EXPECT_NEAR(jobs[2].format->margin, 14.17, 0.01);
    EXPECT_NEAR(jobs[0].format->margin, 56.69, 0.01);
}

// The paper named to the printer has to match the page that the template really produces,
// otherwise a receipt would be sent out as a full sheet.
TEST(PrintPageFormat, FollowsTheDocumentTheTemplateMakes)
{
    // The last two rows set the receipt flag without a thermal template, one with an A4 design and
    // one with an empty id. Both must give the 80 mm roll.
    struct Case
    {
        bool thermal;
        const char *pageSize;
        const char *templateId;
        PrintPageFormat expected;
    };
    // A receipt chosen as the design of an A4 or A5 bill is still a receipt on its roll.
    const Case cases[] = {
        { false, "A4", "corporate_gst_audit", PrintPageFormat::a4Portrait() },
        { false, "A5", "corporate_gst_audit", PrintPageFormat::a5Landscape() },
        { false, "A4", "thermal_58mm", PrintPageFormat::roll58mm() },
        { false, "A5", "thermal_80mm", PrintPageFormat::roll80mm() },
        { true, "A4", "corporate_gst_audit", PrintPageFormat::roll80mm() },
        { true, "A4", "", PrintPageFormat::roll80mm() },
    };
    for (const Case &row : cases)
        EXPECT_EQ(PdfService::printPageFormat(
                      row.thermal, QString::fromLatin1(row.pageSize), QString::fromLatin1(row.templateId)),
            row.expected)
            << row.templateId << " " << row.pageSize;
    // The 58 mm roll is the receipt's own width.
    EXPECT_EQ(test::pdfPageSizes(PdfService().generateInvoicePdf(test::sampleRequest(QStringLiteral("thermal_58mm"))))
                  .value(0)
                  .section(QLatin1Char(' '), 0, 0)
                  .toInt(),
        qRound(PrintPageFormat::roll58mm().width));
}

// The caller gets the service's own answer, so a job the user cancelled is not mistaken for one
// that failed.
TEST_F(PrintOrPreview, ReportsCancelledAndFailedJobs)
{
    fake().setDocumentAnswer(PrintResult::cancelled);
    EXPECT_EQ(PdfService().printOrPreview("%PDF", QStringLiteral("job")), PrintResult::cancelled);
    fake().setDocumentAnswer(PrintResult::failed);
    EXPECT_EQ(PdfService().printOrPreview("%PDF", QStringLiteral("job")), PrintResult::failed);

    // Stands in for a printer that throws instead of returning an answer. The two simpler methods
    // are there to complete the interface.
    class ThrowingPrinter final : public PrintingService
    {
    public:
        bool printPdf(const QByteArray &, const QString &) override { return false; }
        bool previewPdf(const QByteArray &, const QString &) override { return false; }
        PrintResult printDocument(const QByteArray &, const QString &, const PrintPageFormat &) override
        {
            throw std::runtime_error("spooler stopped");
        }
    };
    // This replaces the fake, after which the fixture's cast would throw, so it comes after the
    // last use of the fake.
    platform::setPrinting(std::make_shared<ThrowingPrinter>());
    // The exception must be caught inside the call and come back as an ordinary failed result.
    EXPECT_EQ(PdfService().printOrPreview("%PDF", QStringLiteral("job")), PrintResult::failed);
}

} // namespace
} // namespace tarvello
