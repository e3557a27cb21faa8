// The label documents: layouts, page breaks, texts, print jobs, and bars that a reader
// decodes back to the code.
#define ZX_USE_UTF8 1
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "features/inventory/domain/barcode_labels.h"
#include "support/poppler_reader.h"
#include "support/test_support.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPdf/QPdfDocument>

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvello {
namespace {

using barcode_labels::generateBarcodePdf;

QList<BarcodeLabelData> labels(int count, std::optional<double> mrp = 45.0)
{
    QList<BarcodeLabelData> list;
    for (int i = 0; i < count; ++i)
        list << BarcodeLabelData { QStringLiteral("Item %1").arg(i + 1), QStringLiteral("890%1").arg(1000 + i), mrp,
            QStringLiteral("₹") };
    return list;
}

QImage renderPage(const QByteArray &pdf, int page, double scale)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        return {};
    const QSizeF points = document.pagePointSize(page);
    QImage image = document.render(page, (points * scale).toSize());
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

struct Decoded
{
    QString text;
    int x;
    int y;
};

// The codes found in the image, each with the column it lies in and the top of the first
// band it was read in. The page is read in thin bands per column, one symbol at a time
// (a whole page with several symbols trips this reader's merging of results).
std::vector<Decoded> decode(const QImage &image, double scale, const QList<std::pair<double, double>> &columns)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    hints.setMaxNumberOfSymbols(1);
    std::vector<Decoded> found;
    const int band = int(12 * scale);
    for (int c = 0; c < columns.size(); ++c) {
        const int x0 = std::max(0, int(columns[c].first * scale));
        const int x1 = std::min(image.width(), int(columns[c].second * scale));
        for (int y = 0; y + band <= image.height(); y += band / 2) {
            // White space either side, as a scanner sees past the label's edge.
            const int pad = int(20 * scale);
            QImage tile(x1 - x0 + 2 * pad, band, QImage::Format_Grayscale8);
            tile.fill(Qt::white);
            {
                QPainter painter(&tile);
                painter.drawImage(pad, 0, image.copy(x0, y, x1 - x0, band));
            }
            const ZXing::ImageView view(
                tile.constBits(), tile.width(), tile.height(), ZXing::ImageFormat::Lum, int(tile.bytesPerLine()));
            const ZXing::Result result = ZXing::ReadBarcode(view, hints);
            if (!result.isValid())
                continue;
            const QString text = QString::fromStdString(result.text());
            if (std::none_of(found.begin(), found.end(), [&](const Decoded &d) { return d.text == text; }))
                found.push_back({ text, c, y });
        }
    }
    std::sort(found.begin(), found.end(),
        [](const Decoded &a, const Decoded &b) { return a.y / 40 != b.y / 40 ? a.y < b.y : a.x < b.x; });
    return found;
}

// The three label columns of an A4 sheet inside their borders, in points.
QList<std::pair<double, double>> a4Columns(double gap)
{
    QList<std::pair<double, double>> columns;
    for (int k = 0; k < 3; ++k)
        columns << std::pair { 14 + k * (184 + gap) + 1, 14 + k * (184 + gap) + 183 }; // inside the border
    return columns;
}

TEST(BarcodeLabels, StickerSheetPutsThreeInARowFlushLeft)
{
    const QByteArray pdf = generateBarcodePdf(labels(4), BarcodePrintMode::stickerSheet);
    EXPECT_EQ(test::pdfPageCount(pdf), 1);
    const QString text = test::flatText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Barcode Sticker Labels (Oddy 24-Up Peel & Stick)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total: 4 item(s)")));
    EXPECT_TRUE(text.contains(QStringLiteral("MRP: Rs. 45")));
    const auto found = decode(renderPage(pdf, 0, 3.0), 3.0, a4Columns(4));
    ASSERT_EQ(found.size(), 4u);
    // The first three share a row, the fourth starts the next one at the left.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(found[i].text, QStringLiteral("890100%1").arg(i));
        EXPECT_EQ(found[i].x, i);
        EXPECT_NEAR(found[i].y, found[0].y, 20);
    }
    EXPECT_EQ(found[3].text, QStringLiteral("8901003"));
    EXPECT_EQ(found[3].x, 0);
    EXPECT_GT(found[3].y, found[0].y + 100);
}

TEST(BarcodeLabels, RowsThatDoNotFitStartANewPage)
{
    const QByteArray pdf = generateBarcodePdf(labels(60), BarcodePrintMode::scissorsCut);
    const int pages = test::pdfPageCount(pdf);
    EXPECT_GE(pages, 2);
    for (const QString &size : test::pdfPageSizes(pdf))
        EXPECT_EQ(size, QStringLiteral("595 x 842"));
    EXPECT_TRUE(test::flatText(pdf, 1, 1).contains(QStringLiteral("Barcode Labels (Cut Along Straight Lines)")));
    // The heading is on the first page only; the last label is on the last page.
    EXPECT_FALSE(test::flatText(pdf, pages, pages).contains(QStringLiteral("Total:")))
        << test::flatText(pdf, pages, pages).toStdString();
    EXPECT_TRUE(test::flatText(pdf, pages, pages).contains(QStringLiteral("8901059")));
    const auto first = decode(renderPage(pdf, 0, 2.5), 2.5, a4Columns(2));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().text, QStringLiteral("8901000"));
}

TEST(BarcodeLabels, EmptyListPrintsTheHeadingOnly)
{
    const QByteArray pdf = generateBarcodePdf({}, BarcodePrintMode::stickerSheet);
    EXPECT_EQ(test::pdfPageCount(pdf), 1);
    EXPECT_TRUE(test::flatText(pdf).contains(QStringLiteral("Total: 0 item(s)")));
}

TEST(BarcodeLabels, ThermalStripIsNarrowAndSplitUnderThePageLimit)
{
    const QByteArray one = generateBarcodePdf(labels(1, 120.5), BarcodePrintMode::thermalRoll);
    ASSERT_EQ(test::pdfPageCount(one), 1);
    EXPECT_TRUE(test::pdfPageSizes(one).front().startsWith(QStringLiteral("164 x ")));
    EXPECT_TRUE(test::flatText(one).contains(QStringLiteral("MRP: Rs. 121")));
    const auto found = decode(renderPage(one, 0, 4.0), 4.0, { { 11, 153 } }); // inside the border
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, QStringLiteral("8901000"));

    // About 180 labels fill one PDF page; more go on further pages of the same width.
    const QByteArray many = generateBarcodePdf(labels(400), BarcodePrintMode::thermalRoll);
    const QStringList sizes = test::pdfPageSizes(many);
    ASSERT_GE(sizes.size(), 3);
    for (const QString &size : sizes) {
        const QStringList parts = size.split(QStringLiteral(" x "));
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0], QStringLiteral("164"));
        EXPECT_LE(parts[1].toInt(), 14400);
    }
    EXPECT_TRUE(test::flatText(many, sizes.size(), sizes.size()).contains(QStringLiteral("8901399")));
}

TEST(BarcodeLabels, NamesAndCodesAreCleanedBeforeLayout)
{
    const QByteArray pdf = generateBarcodePdf(
        { { QStringLiteral("Cream 50ℓ ★New★"), QStringLiteral("AB-12"), std::nullopt, QStringLiteral("₹") } },
        BarcodePrintMode::stickerSheet);
    const QString text = test::flatText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Cream 50L *New*"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("MRP")));
    EXPECT_TRUE(test::pdfFonts(pdf).contains(QStringLiteral("Helvetica-Bold")));
}

class LabelPrintingTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        printer = std::make_shared<FakePrintingService>();
        platform::setPrinting(printer);
    }
    std::shared_ptr<FakePrintingService> printer;
};

TEST_F(LabelPrintingTest, JobGoesToThePrintDialogWithItsPaperProposed)
{
    const auto report = barcode_labels::printLabels(
        QStringLiteral("Barcode - 8901000 (Thermal Roll)"), labels(2), BarcodePrintMode::thermalRoll);
    EXPECT_EQ(report.outcome, barcode_labels::PrintOutcome::printed);
    ASSERT_EQ(printer->jobs().size(), 1);
    const auto job = printer->jobs().front();
    EXPECT_EQ(job.name, QStringLiteral("Barcode - 8901000 (Thermal Roll)"));
    // The strip is proposed on the 2-inch roll it is laid out for, a sheet on A4.
    ASSERT_TRUE(job.format);
    EXPECT_EQ(*job.format, PrintPageFormat::roll58mm());
    EXPECT_TRUE(test::flatText(job.pdf).contains(QStringLiteral("8901001")));
    barcode_labels::printLabels(QStringLiteral("sheet"), labels(2), BarcodePrintMode::stickerSheet);
    ASSERT_EQ(printer->jobs().size(), 2);
    EXPECT_EQ(printer->jobs().back().format, PrintPageFormat::a4Portrait());

    printer->setDocumentAnswer(PrintResult::failed);
    const auto failed = barcode_labels::printLabels(QStringLiteral("x"), labels(1), BarcodePrintMode::stickerSheet);
    EXPECT_EQ(failed.outcome, barcode_labels::PrintOutcome::failed);
    EXPECT_FALSE(failed.error.isEmpty());
}

} // namespace
} // namespace tarvello
