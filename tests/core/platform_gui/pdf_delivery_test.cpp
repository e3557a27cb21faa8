// Where a printed PDF goes once the dialog has set up a printer, and how its pages are
// painted for printers and previews that take no PDF.
#include "core/platform/gui/pdf_delivery.h"
#include "core/platform/gui/pdf_page_painter.h"
#include "core/platform/gui/print_submission.h"
#include "core/platform/gui/printable_pdf.h"
#include "ipp_print_service_double.h"

#include "support/poppler_reader.h"
#include "support/test_support.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtGui/QImage>
#include <QtGui/QPageRanges>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtPdf/QPdfDocument>
#include <QtPrintSupport/QPrinter>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cmath>

namespace tarvello {
namespace {

// A document of `pages` A4 pages, each with a coloured bar, a page number in large
// type, and rules at fixed heights (a band drawn in the wrong place moves them).
QByteArray samplePdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.fillRect(QRect(0, 0, 2400, 300), QColor(30, 80, 160));
        QFont font = painter.font();
        font.setPixelSize(120);
        painter.setFont(font);
        painter.drawText(QPoint(200, 700), QStringLiteral("Page %1 INV-0042").arg(page));
        for (int y = 900; y < 3400; y += 173)
            painter.fillRect(QRect(150, y, 2000, 12), Qt::black);
    }
    painter.end();
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first page of a PDF file as poppler renders it at `dpi`, in grey.
QImage rasterise(const QString &pdfPath, int dpi, const QString &pngBase)
{
    QProcess::execute(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
            QStringLiteral("1"), QStringLiteral("-singlefile"), QStringLiteral("-png"), pdfPath, pngBase });
    return QImage(pngBase + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

class PdfDeliveryTest : public test::PlatformTest
{
};

TEST_F(PdfDeliveryTest, TheDocumentOutlivesTheBytesItWasLoadedFrom)
{
    std::unique_ptr<PrintablePdf> printable;
    {
        const QByteArray bytes = samplePdf(3);
        printable = PrintablePdf::load(bytes);
    }
    ASSERT_TRUE(printable);
    // Qt Pdf reads its device while it renders, long after the load.
    for (int page = 0; page < 3; ++page)
        EXPECT_FALSE(printable->document().render(page, QSize(200, 283)).isNull()) << page;
    EXPECT_FALSE(PrintablePdf::load(QByteArray()));
    EXPECT_FALSE(PrintablePdf::load(QByteArray("not a pdf")));
    EXPECT_FALSE(PrintablePdf::load(samplePdf(1).left(200)));
}

TEST_F(PdfDeliveryTest, APdfFileGetsTheDocumentsOwnBytes)
{
    const QByteArray pdf = samplePdf(3);
    const auto printable = PrintablePdf::load(pdf);
    ASSERT_TRUE(printable);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tempPath(QStringLiteral("out.pdf")));
    ASSERT_TRUE(pdf_delivery::deliver(*printable, printer, QStringLiteral("job")));
    EXPECT_EQ(readFile(printer.outputFileName()), pdf);
}

TEST_F(PdfDeliveryTest, WhatCannotBePrintedIsReportedAsFailed)
{
    const auto printable = PrintablePdf::load(samplePdf(1));
    ASSERT_TRUE(printable);
    QPrinter noFile(QPrinter::HighResolution);
    noFile.setOutputFormat(QPrinter::PdfFormat);
    EXPECT_FALSE(pdf_delivery::deliver(*printable, noFile, QStringLiteral("job")));

    QPrinter intoAFolder(QPrinter::HighResolution);
    intoAFolder.setOutputFormat(QPrinter::PdfFormat);
    intoAFolder.setOutputFileName(tempPath(QStringLiteral("missing/folder/out.pdf")));
    EXPECT_FALSE(pdf_delivery::deliver(*printable, intoAFolder, QStringLiteral("job")));

    // A system printer with nothing chosen (no print service runs here).
    QPrinter nothingChosen(QPrinter::HighResolution);
    nothingChosen.setOutputFormat(QPrinter::NativeFormat);
    nothingChosen.setPrinterName(QString());
    EXPECT_FALSE(pdf_delivery::deliver(*printable, nothingChosen, QStringLiteral("job")));
}

TEST_F(PdfDeliveryTest, APageRangeToAFilePaintsOnlyThosePages)
{
    const auto printable = PrintablePdf::load(samplePdf(4));
    ASSERT_TRUE(printable);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tempPath(QStringLiteral("range.pdf")));
    printer.setResolution(150);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setPageRanges(QPageRanges::fromString(QStringLiteral("2-3")));
    ASSERT_TRUE(pdf_delivery::deliver(*printable, printer, QStringLiteral("job")));
    const QByteArray printed = readFile(printer.outputFileName());
    EXPECT_EQ(test::pdfPageCount(printed), 2);
    EXPECT_EQ(test::pdfPageSizes(printed), QStringList({ QStringLiteral("595 x 842"), QStringLiteral("595 x 842") }));
}

// Bands painted one under the other must give the page poppler renders from the
// original: nothing shifted, stretched, doubled or left out at the seams.
TEST_F(PdfDeliveryTest, PaintedBandsMakeUpThePageExactly)
{
    const QByteArray pdf = samplePdf(1);
    const QString original = tempPath(QStringLiteral("original.pdf"));
    test::writeFile(original, pdf);
    const auto printable = PrintablePdf::load(pdf);
    ASSERT_TRUE(printable);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tempPath(QStringLiteral("painted.pdf")));
    printer.setFullPage(true);
    printer.setResolution(100);
    printer.setPageSize(
        QPageSize(printable->document().pagePointSize(0), QPageSize::Point, QString(), QPageSize::ExactMatch));
    pdf_painting::PaintPlan plan = pdf_painting::allPages(printable->document(), 100);
    ASSERT_TRUE(pdf_painting::paintPages(printable->document(), printer, plan));

    const QImage expected = rasterise(original, 100, tempPath(QStringLiteral("expected")));
    const QImage actual = rasterise(printer.outputFileName(), 100, tempPath(QStringLiteral("actual")));
    ASSERT_FALSE(expected.isNull());
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_GT(expected.height(), 3 * pdf_painting::kBandRows);
    // The dark rows (the bar, the text, the rules), as runs from top to bottom: each must
    // stand where poppler puts it, to the pixel.
    const auto darkRuns = [](const QImage &image) {
        QList<QPair<int, int>> runs;
        for (int y = 0; y < image.height(); ++y) {
            int dark = 0;
            for (int x = 0; x < image.width(); ++x)
                dark += image.constScanLine(y)[x] < 128;
            if (dark < image.width() / 20)
                continue;
            if (!runs.isEmpty() && runs.back().second == y - 1)
                runs.back().second = y;
            else
                runs.append({ y, y });
        }
        return runs;
    };
    const auto expectedRuns = darkRuns(expected);
    const auto actualRuns = darkRuns(actual);
    ASSERT_GT(expectedRuns.size(), 10);
    ASSERT_EQ(actualRuns.size(), expectedRuns.size());
    for (qsizetype n = 0; n < expectedRuns.size(); ++n) {
        EXPECT_LE(std::abs(actualRuns[n].first - expectedRuns[n].first), 1) << n;
        EXPECT_LE(std::abs(actualRuns[n].second - expectedRuns[n].second), 1) << n;
    }
    qint64 difference = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            difference += std::abs(int(expected.constScanLine(y)[x]) - int(actual.constScanLine(y)[x]));
    EXPECT_LT(double(difference) / (expected.width() * expected.height()), 5.0);
}

// Paper the document leaves blank is white in a preview's compact colour and on a
// printer, not the black of a transparent pixel without its alpha.
TEST_F(PdfDeliveryTest, BlankPaperStaysWhite)
{
    const auto printable = PrintablePdf::load(samplePdf(1));
    ASSERT_TRUE(printable);
    for (const bool compact : { true, false }) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(tempPath(QStringLiteral("blank.pdf")));
        printer.setFullPage(true);
        printer.setResolution(72);
        pdf_painting::PaintPlan plan = pdf_painting::allPages(printable->document(), 72);
        plan.compactColour = compact;
        ASSERT_TRUE(pdf_painting::paintPages(printable->document(), printer, plan));
        const QImage page = rasterise(printer.outputFileName(), 72, tempPath(QStringLiteral("blank")));
        ASSERT_FALSE(page.isNull());
        // Below the last rule the page is empty.
        EXPECT_GT(page.pixelColor(page.width() / 2, page.height() - 20).lightness(), 240) << compact;
        EXPECT_GT(page.pixelColor(page.width() - 10, page.height() / 2).lightness(), 240) << compact;
    }
}

TEST_F(PdfDeliveryTest, APreviewOfALongDocumentRendersFewerPixelsPerPage)
{
    const auto short_ = PrintablePdf::load(samplePdf(2));
    const auto long_ = PrintablePdf::load(samplePdf(80));
    ASSERT_TRUE(short_ && long_);
    EXPECT_DOUBLE_EQ(pdf_painting::previewDpi(short_->document()), 150.0);
    const double dpi = pdf_painting::previewDpi(long_->document());
    EXPECT_LT(dpi, 150.0);
    EXPECT_GE(dpi, 48.0);
    // 80 A4 pages at that resolution in 16-bit colour stay within the budget.
    const double pagePixels = (595.28 * dpi / 72) * (841.89 * dpi / 72);
    EXPECT_LE(80 * pagePixels * 2, 96.0 * 1024 * 1024 * 1.01);
}

TEST(PrintSubmission, TheDialogsChoicesBecomeTheJobsOptions)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setCopyCount(3);
    printer.setCollateCopies(false);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setPageRanges(QPageRanges::fromString(QStringLiteral("2-3,5")));
    printer.setColorMode(QPrinter::GrayScale);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF()));
    const auto options = print_submission::jobOptions(printer);
    const QList<QPair<QByteArray, QByteArray>> expected { { "copies", "3" }, { "collate", "false" },
        { "page-ranges", "2-3,5" }, { "sides", "one-sided" }, { "print-color-mode", "monochrome" }, { "media", "A5" } };
    EXPECT_EQ(options, expected);

    // A roll is as long as its receipt.
    QPrinter roll(QPrinter::HighResolution);
    roll.setPageLayout(QPageLayout(QPageSize(QSizeF(80, 150), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF()));
    const auto rollOptions = print_submission::jobOptions(roll);
    EXPECT_TRUE(rollOptions.contains(QPair<QByteArray, QByteArray>("media", "Custom.80.00x150.00mm")));
    EXPECT_FALSE(std::any_of(
        rollOptions.begin(), rollOptions.end(), [](const auto &option) { return option.first == "page-ranges"; }));
}

// CUPS's own client library, against a print service on 127.0.0.1.
class CupsSubmissionTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        service = std::make_unique<test::IppPrintServiceDouble>("Office");
        cupsSetServer(service->address().constData());
    }
    void TearDown() override
    {
        cupsSetServer(nullptr);
        service.reset();
        PlatformTest::TearDown();
    }
    std::unique_ptr<test::IppPrintServiceDouble> service;
};

TEST_F(CupsSubmissionTest, APrinterGetsTheDocumentsOwnBytesInOneJobWithTheDialogsOptions)
{
    const QByteArray pdf = samplePdf(3);
    const print_submission::JobOptions options { { "copies", "2" }, { "media", "A5" }, { "sides", "one-sided" } };
    EXPECT_EQ(print_submission::submit(pdf, QStringLiteral("Office/draft"), options, QStringLiteral("INV-0042")),
        print_submission::Submission::accepted);
    const auto jobs = service->jobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].document, pdf);
    EXPECT_EQ(jobs[0].format, QByteArray("application/pdf"));
    EXPECT_EQ(jobs[0].attributes.value("job-name"), QByteArray("INV-0042"));
    EXPECT_EQ(jobs[0].attributes.value("copies"), QByteArray("2"));
    EXPECT_EQ(jobs[0].attributes.value("sides"), QByteArray("one-sided"));
    EXPECT_TRUE(jobs[0].attributes.contains("media")) << jobs[0].attributes.keys().join(' ').toStdString();
}

TEST_F(CupsSubmissionTest, ARefusedOrUnansweredJobIsReportedAsRefused)
{
    const QByteArray pdf = samplePdf(1);
    service->setCreateJobStatus(0x0400); // client-error-bad-request
    EXPECT_EQ(print_submission::submit(pdf, QStringLiteral("Office"), {}, QStringLiteral("job")),
        print_submission::Submission::refused);
    EXPECT_TRUE(service->jobs().isEmpty());
    EXPECT_EQ(
        print_submission::submit(pdf, QString(), {}, QStringLiteral("job")), print_submission::Submission::refused);

    // Nothing listens on the service's port.
    const QByteArray address = service->address();
    service.reset();
    cupsSetServer(address.constData());
    EXPECT_EQ(print_submission::submit(pdf, QStringLiteral("Office"), {}, QStringLiteral("job")),
        print_submission::Submission::refused);
}

} // namespace
} // namespace tarvello
