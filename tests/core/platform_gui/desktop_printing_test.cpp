// The real printing service on a display: our own invoices and receipts go through the
// preview and print dialogs, as a user answers them, to a PDF file that poppler reads back.
#include "core/platform/gui/desktop_native_services.h"
#include "core/services/pdf_service/pdf_service.h"
#include "document_fixtures.h"
#include "support/poppler_reader.h"
#include "support/print_dialog_driver.h"
#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

namespace tarvello {
namespace {

using test::PrintDialogDriver;

// Prints PDFs made by PdfService through the real dialogs and reads the output back. Each call
// blocks while its dialogs are open, so a PrintDialogDriver is created first to answer them and to
// record what it saw. printDocument goes through the preview, printPdf goes straight to the print
// dialog and previewPdf only shows the pages. The results are judged by page count, page size and
// text, or by the bytes themselves where the file is handed on as it is.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DesktopPrintingTest : public test::PlatformTest
{
protected:
    QByteArray a4Invoice() const
    {
        DocumentRequest request = test::sampleRequest();
        // Long enough to spill over several pages, which the sample's own invoice need not do.
        request.invoice = test::longInvoice(120);
        return PdfService().generateInvoicePdf(request);
    }
    QByteArray receipt80mm() const
    {
        return PdfService().generatePurjaReceiptPdf(test::sampleRequest(QStringLiteral("thermal_80mm")));
    }

    DesktopPrintingService printing;
};

TEST_F(DesktopPrintingTest, AnA4InvoiceOfSeveralPagesPrintsFromThePreviewToAFile)
{
    // This tier exists to run on a real display.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QByteArray pdf = a4Invoice();
    const int pages = test::pdfPageCount(pdf);
    // With at least three pages, the first and the last differ and there is one between them to
    // lose.
    ASSERT_GT(pages, 2);
    const QString output = tempPath(QStringLiteral("printed-a4.pdf"));
    // Has to exist before printDocument is called, which returns only after the dialogs have been
    // answered.
    PrintDialogDriver driver(PrintDialogDriver::Answer::printToFile, output);

    EXPECT_EQ(printing.printDocument(pdf, QStringLiteral("INV-5551234"), PrintPageFormat::a4Portrait()),
        PrintResult::printed);

    EXPECT_TRUE(driver.problem().isEmpty()) << driver.problem().toStdString();
    EXPECT_EQ(driver.previewPages(), pages);
    EXPECT_TRUE(driver.sawPrintDialog());
    const QByteArray printed = readFile(output);
    ASSERT_EQ(test::pdfPageCount(printed), pages);
    // A4 in points: 210 mm / 25.4 * 72 = 595 and 297 mm / 25.4 * 72 = 842. The count must equal
    // the number of pages, so one page of another size fails.
    EXPECT_EQ(test::pdfPageSizes(printed).count(QStringLiteral("595 x 842")), pages);
    EXPECT_TRUE(test::flatText(printed, 1, 1).contains(QStringLiteral("INV-5551234")));
    // The total is looked for on the last page alone, as the number is on the first, so pages in
    // the wrong order would be noticed.
    EXPECT_TRUE(test::flatText(printed, pages, pages).contains(QStringLiteral("Rs. 14,160.00")));
}

TEST_F(DesktopPrintingTest, AReceiptPrintsAsOnePageOfTheRollsWidthAndItsOwnLength)
{
    const QByteArray pdf = receipt80mm();
    const QStringList sizes = test::pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1);
    const QString output = tempPath(QStringLiteral("printed-receipt.pdf"));
    PrintDialogDriver driver(PrintDialogDriver::Answer::printToFile, output);

    EXPECT_EQ(
        printing.printDocument(pdf, QStringLiteral("INV-5551234"), PrintPageFormat::roll80mm()), PrintResult::printed);

    const QByteArray printed = readFile(output);
    // The length of a receipt depends on its content, so the printed size is compared with the
    // source, not with a fixed height.
    EXPECT_EQ(test::pdfPageSizes(printed), sizes);
    // 80 mm / 25.4 * 72 = 226.8 points, which rounds to 227.
    EXPECT_TRUE(sizes.value(0).startsWith(QStringLiteral("227 x "))) << sizes.value(0).toStdString();
    const QString text = test::flatText(printed);
    EXPECT_TRUE(text.contains(QStringLiteral("INV-5551234"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1,141.00"))) << text.toStdString();
}

TEST_F(DesktopPrintingTest, APreviewOpensPaintsAndClosesWithoutPrinting)
{
    for (const QByteArray &pdf : { a4Invoice(), receipt80mm() }) {
        // A new driver for each document, so that the page count belongs to this preview alone.
        PrintDialogDriver driver(PrintDialogDriver::Answer::cancel, QString());
        EXPECT_FALSE(printing.previewPdf(pdf, QStringLiteral("Preview")));
        EXPECT_EQ(driver.previewPages(), test::pdfPageCount(pdf));
        // Cancel closes the preview itself, so the print dialog must never have come up.
        EXPECT_FALSE(driver.sawPrintDialog());
    }
}

TEST_F(DesktopPrintingTest, ACancelledPrintIsReportedAsCancelled)
{
    // Closing the preview, and cancelling the print dialog, print nothing.
    {
        // The inner scope ends this driver before the next one starts, so two are never waiting to
        // answer the same dialog.
        PrintDialogDriver closed(PrintDialogDriver::Answer::cancel, QString());
        EXPECT_EQ(printing.printDocument(receipt80mm(), QStringLiteral("job"), PrintPageFormat::roll80mm()),
            PrintResult::cancelled);
        EXPECT_GT(closed.previewPages(), 0);
    }
    PrintDialogDriver cancelled(PrintDialogDriver::Answer::cancel, QString());
    // printPdf shows no preview, so here the same answer lands on the print dialog.
    EXPECT_FALSE(printing.printPdf(receipt80mm(), QStringLiteral("job")));
    EXPECT_TRUE(cancelled.sawPrintDialog());
}

TEST_F(DesktopPrintingTest, TheDirectPrintDialogPrintsTheSameBytes)
{
    const QByteArray pdf = receipt80mm();
    const QString output = tempPath(QStringLiteral("direct.pdf"));
    PrintDialogDriver driver(PrintDialogDriver::Answer::printToFile, output);
    EXPECT_TRUE(printing.printPdf(pdf, QStringLiteral("INV-5551234")));
    // Equal to the last byte: the PDF is passed on as it is, not drawn again page by page.
    EXPECT_EQ(readFile(output), pdf);
}

} // namespace
} // namespace tarvello
