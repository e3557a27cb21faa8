// Every template renders the sample sale into a PDF that poppler opens, with the bill
// number, total and party in its text and only the built-in faces, unembedded. Page 1
// of each is written for review by make screenshots.
#include "core/services/pdf_service/pdf_service.h"
#include "document_fixtures.h"
#include "support/poppler_reader.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace tarvello {
namespace {

class DocumentGolden : public ::testing::TestWithParam<int>
{
};

TEST_P(DocumentGolden, RendersTheSampleSale)
{
    const JsonMap entry = PdfService::getAvailableTemplates().at(GetParam());
    const QString templateId = toQString(entry["id"]);
    const QByteArray pdf = PdfService().generateInvoicePdf(test::sampleRequest(templateId));
    ASSERT_TRUE(pdf.startsWith("%PDF-"));

    // Line breaks and column gaps of -layout are folded so that texts wrapped in a
    // narrow cell still match.
    const QString text = test::pdfText(pdf).simplified();
    ASSERT_FALSE(text.isEmpty()) << "poppler could not read " << templateId.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("INV-5551234"))) << templateId.toStdString();
    const QString total
        = templateId == QStringLiteral("thermal_58mm") ? QStringLiteral("Rs. 1,141") : QStringLiteral("Rs. 1,141.00");
    EXPECT_TRUE(text.contains(total)) << templateId.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ravi Traders"))) << templateId.toStdString();

    const QString fonts = test::pdfFonts(pdf);
    for (const char *face : { "Helvetica", "Helvetica-Bold" }) {
        const QRegularExpression unembedded(
            QStringLiteral("^%1\\s+Type 1\\s+WinAnsi\\s+no\\s+no").arg(QLatin1String(face)),
            QRegularExpression::MultilineOption);
        EXPECT_TRUE(fonts.contains(unembedded)) << templateId.toStdString() << "\n" << fonts.toStdString();
    }
    EXPECT_EQ(fonts.count(QLatin1Char('\n')), 4) << "only the two built-in faces: " << fonts.toStdString();

    test::savePdfScreenshot(
        pdf, QStringLiteral("document_%1_%2").arg(GetParam(), 2, 10, QLatin1Char('0')).arg(templateId));
}

INSTANTIATE_TEST_SUITE_P(
    AllTemplates, DocumentGolden, ::testing::Range(0, 52), [](const ::testing::TestParamInfo<int> &param) {
        return toStdString(toQString(PdfService::getAvailableTemplates().at(param.param)["id"]));
    });

} // namespace
} // namespace tarvello
