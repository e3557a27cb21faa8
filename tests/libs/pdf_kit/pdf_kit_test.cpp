// The PDF layout kit: text measuring and wrapping, rows, page flows with repeated table
// headers, endless pages past libharu's height limit, fitting one page, images and codes.
#include "libs/pdf_kit/pdf_blocks.h"
#include "libs/pdf_kit/pdf_document.h"
#include "libs/pdf_kit/pdf_pages.h"
#include "libs/pdf_kit/pdf_script_fonts.h"
#include "libs/pdf_kit/pdf_table.h"
#include "support/poppler_reader.h"
#include "support/test_support.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtGui/QPainterPath>
#include <QtGui/QRawFont>

#include <gtest/gtest.h>

namespace tarvello::pdf {
namespace {

BlockPtr text(const QString &value, double size = 10, bool bold = false)
{
    return std::make_shared<Text>(value, TextStyle { .size = size, .bold = bold });
}

TEST(PdfFonts, WinAnsiKeepsWhatTheBuiltInFacesShowAndDropsTheRest)
{
    EXPECT_EQ(encodeWinAnsi(QStringLiteral("Rs. 12")), QByteArray("Rs. 12"));
    // The accented letter, the euro sign and the en dash each become one byte: E9, 80 and 96 in
    // hexadecimal.
    EXPECT_EQ(encodeWinAnsi(QStringLiteral("caf\u00e9 \u20ac \u2013")), QByteArray("caf\xe9 \x80 \x96"));
    // A tab becomes a blank, while the line feed and the Devanagari letters vanish without a
    // substitute, so b and c end up side by side.
    EXPECT_EQ(encodeWinAnsi(QStringLiteral("a\tb\u0930\u093e\u092e\nc")), QByteArray("a bc"));
}

TEST(PdfText, MeasuresWithTheFontMetrics)
{
    Document document;
    // Helvetica: "i" is 222 and "W" 944 thousandths of the size.
    EXPECT_NEAR(document.textWidth(QStringLiteral("i"), { .size = 10 }), 2.22, 1e-6);
    EXPECT_NEAR(document.textWidth(QStringLiteral("W"), { .size = 10 }), 9.44, 1e-6);
    EXPECT_GT(document.textWidth(QStringLiteral("Total"), { .size = 10, .bold = true }),
        document.textWidth(QStringLiteral("Total"), { .size = 10 }));
    // The spacing is added after every character, the last one included: two characters at 2 each
    // make the 4.
    EXPECT_NEAR(document.textWidth(QStringLiteral("ab"), { .size = 10, .letterSpacing = 2 }),
        document.textWidth(QStringLiteral("ab"), { .size = 10 }) + 4, 1e-6);
}

TEST(PdfText, WrapsAtBlanksWithinTheWidthAndEndsCutTextWithAnEllipsis)
{
    Document document;
    const QString words = QStringLiteral("Paracetamol tablets of five hundred milligram strength for fever");
    Text wrapped(words, { .size = 10 });
    const Size size = wrapped.layout(document, Constraints::loose(120));
    // More than two lines are needed here, or the limit of two lines on the same words below would
    // have nothing to cut.
    ASSERT_GT(wrapped.lines().size(), 2);
    EXPECT_LE(size.width, 120);
    for (const QString &line : wrapped.lines())
        EXPECT_LE(document.textWidth(line, { .size = 10 }), 120.0 + 1e-6) << line.toStdString();
    // Joining with one blank restores the text, so a break uses up the blank it falls on and loses
    // no word.
    EXPECT_EQ(wrapped.lines().join(QLatin1Char(' ')), words);

    // The last argument is the greatest number of lines. The ellipsis has to fit within the width
    // too, so the last line gives up characters to make room for it.
    Text cut(words, { .size = 10 }, HAlign::left, 2);
    cut.layout(document, Constraints::loose(120));
    ASSERT_EQ(cut.lines().size(), 2);
    EXPECT_TRUE(cut.lines().last().endsWith(QStringLiteral("...")));
    EXPECT_LE(document.textWidth(cut.lines().last(), { .size = 10 }), 120.0 + 1e-6);

    // At 400 the width forces no break, so the two lines come from the line end alone. CR LF
    // counts as one break and leaves neither an empty line nor a stray CR.
    Text paragraphs(QStringLiteral("1. First term.\r\n2. Second term."), { .size = 10 });
    paragraphs.layout(document, Constraints::loose(400));
    EXPECT_EQ(
        paragraphs.lines(), (QList<QString> { QStringLiteral("1. First term."), QStringLiteral("2. Second term.") }));

    // A word wider than the line has no blank to break at and is split between letters, with no
    // hyphen or other character added.
    Text unbreakable(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), { .size = 10 });
    unbreakable.layout(document, Constraints::loose(40));
    EXPECT_GT(unbreakable.lines().size(), 1);
    EXPECT_EQ(unbreakable.lines().join(QString()), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
}

TEST(PdfScriptText, SplitsRunsByFaceAndKeepsJoinersWithTheirScript)
{
    // The zero width joiner belongs to no script of its own and must stay in the Bengali run,
    // because a split there would break the conjunct. The comma and blank between the two scripts
    // form a run of their own. Dropping the emoji leaves the blank and the exclamation mark next
    // to each other, and they make one run.
    const QList<TextRun> runs
        = splitRuns(QStringLiteral("Ram \u0930\u093e\u092e, \u0995\u09cd\u200d\u09b7 \U0001F600!"));
    ASSERT_EQ(runs.size(), 5);
    EXPECT_EQ(runs[0].text, QStringLiteral("Ram "));
    EXPECT_FALSE(runs[0].script);
    EXPECT_EQ(runs[1].script, Script::devanagari);
    EXPECT_EQ(runs[2].text, QStringLiteral(", "));
    EXPECT_EQ(runs[3].text, QStringLiteral("\u0995\u09cd\u200d\u09b7"));
    EXPECT_EQ(runs[3].script, Script::bengali);
    EXPECT_EQ(runs[4].text, QStringLiteral(" !")); // the emoji has no face and is left out
}

TEST(PdfScriptText, SubsetKeepsTheGlyphIdsItUsesAndLosesTheRest)
{
    // The test needs this font installed at this path and fails without it.
    QFile file(QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray font = file.readAll();
    const QRawFont whole(font, 1000);
    const QList<quint32> ids = whole.glyphIndexesForString(QStringLiteral("\u0930\u092e"));
    // The glyphs are not renumbered, so ids looked up in the whole font address the same glyphs in
    // the subset. The checks below use one set of ids for both fonts because of this.
    const QByteArray subset = subsetTrueType(font, { ids.cbegin(), ids.cend() });
    ASSERT_FALSE(subset.isEmpty());
    EXPECT_LT(subset.size(), font.size() / 4);
    const QRawFont small(subset, 1000);
    ASSERT_TRUE(small.isValid());
    // Same ids, same outlines for the glyphs kept; nothing for the others.
    for (const quint32 id : ids)
        EXPECT_EQ(small.pathForGlyph(id).boundingRect(), whole.pathForGlyph(id).boundingRect());
    // This letter was not asked for. Its id still exists in the subset but has an empty outline.
    const quint32 other = whole.glyphIndexesForString(QStringLiteral("\u0915")).value(0);
    EXPECT_TRUE(small.pathForGlyph(other).isEmpty());
    // Bytes that are not a font give an empty result, not an exception.
    EXPECT_TRUE(subsetTrueType(QByteArray("not a font"), { 1 }).isEmpty());
}

TEST(PdfRow, SharesTheFreeWidthByFlexAfterTheFixedChildren)
{
    Document document;
    auto fixed = std::make_shared<Gap>(40, 10);
    auto one = std::make_shared<Box>(text(QStringLiteral("a")), BoxStyle {});
    auto three = std::make_shared<Box>(text(QStringLiteral("b")), BoxStyle {});
    // The gap has no flex and keeps its own 40, which leaves 160 of the 200. That is shared 1 to
    // 3: 160 / 4 = 40 for the first box and 120 for the last.
    Row row({ { one, 1 }, { fixed }, { three, 3 } });
    const Size size = row.layout(document, Constraints::loose(200));
    EXPECT_DOUBLE_EQ(size.width, 200);
    EXPECT_DOUBLE_EQ(one->size().width, 40);
    EXPECT_DOUBLE_EQ(three->size().width, 120);
}

// The rows are numbered from 1, so the last one reads "Line" and the row count, and each amount is
// ten times its number. The columns share the width 3 to 1. Only the heading row is marked to
// repeat, and its text appears nowhere else, so finding it on a page proves the repeat.
std::shared_ptr<Table> numberedTable(int rows)
{
    std::vector<TableRow> tableRows;
    tableRows.push_back({ .cells = { text(QStringLiteral("HEADCELL"), 9, true), text(QStringLiteral("AMOUNT")) },
        .fill = Color::rgb(0xF1F5F9),
        .repeat = true,
        .bottomRule = Stroke::solid(1, Color::rgb(0xCBD5E1)) });
    for (int i = 1; i <= rows; ++i)
        tableRows.push_back({ .cells = { text(QStringLiteral("Line %1").arg(i)), text(QString::number(i * 10)) } });
    return std::make_shared<Table>(
        std::vector<double> { 3, 1 }, std::move(tableRows), TableLines::grid(Stroke::solid(0.6, Color::rgb(0xE2E8F0))));
}

TEST(PdfMultiPage, RepeatsTableHeadersAndCountsPagesInTheRunningBlocks)
{
    Document document;
    MultiPageLayout layout;
    layout.format = { 595.28, 841.89, Insets::symmetric(22, 20) };
    layout.pageBorder = Stroke::solid(1, black);
    layout.contentPadding = Insets::all(6);
    // A null block means no header on that page. The return type is spelled out because the two
    // returns, a null pointer and a block, would not deduce to one type.
    layout.header = [](int page, int count) -> BlockPtr {
        if (page == 1)
            return nullptr;
        return text(QStringLiteral("RUNNING %1/%2").arg(page).arg(count));
    };
    // The count is the total number of pages, so even the footer of page 1 depends on how the
    // whole content was broken into pages.
    layout.footer = [](int page, int count) { return text(QStringLiteral("Page %1 of %2").arg(page).arg(count), 7); };
    layout.content = { text(QStringLiteral("TOP OF DOCUMENT"), 14, true), Gap::vertical(6), numberedTable(500),
        Gap::vertical(6), text(QStringLiteral("END OF DOCUMENT")) };
    const int pages = renderMultiPage(document, layout);
    const QByteArray pdf = document.save();

    // Enough pages to put several breaks inside the table; with a single page the checks for
    // repeated headings would prove little.
    ASSERT_GT(pages, 5);
    EXPECT_EQ(test::pdfPageCount(pdf), pages);
    for (int page = 1; page <= pages; ++page) {
        const QString pageText = test::pdfText(pdf, page, page);
        EXPECT_TRUE(pageText.contains(QStringLiteral("HEADCELL"))) << "page " << page;
        EXPECT_TRUE(pageText.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << "page " << page;
        // Both directions are checked: the running header must be there from page 2 on and must be
        // missing from page 1.
        EXPECT_EQ(pageText.contains(QStringLiteral("RUNNING %1/%2").arg(page).arg(pages)), page > 1);
    }
    EXPECT_TRUE(test::pdfText(pdf, 1, 1).contains(QStringLiteral("TOP OF DOCUMENT")));
    const QString last = test::pdfText(pdf, pages, pages);
    EXPECT_TRUE(last.contains(QStringLiteral("Line 500")));
    EXPECT_TRUE(last.contains(QStringLiteral("END OF DOCUMENT")));
    // Every line is printed once.
    EXPECT_EQ(test::pdfText(pdf).count(QRegularExpression(QStringLiteral("Line \\d+\\b"))), 500);
}

// The page has 200 - 2 * 10 = 180 of usable height. The first box and the gap take 110 of it, and
// the 70 left cannot hold the box of 120, which therefore moves to page 2 instead of being split.
TEST(PdfMultiPage, AnUnbreakableBlockMovesToTheNextPageWhole)
{
    Document document;
    MultiPageLayout layout;
    layout.format = { 300, 200, Insets::all(10) };
    auto tall = std::make_shared<Box>(
        text(QStringLiteral("KEPT TOGETHER")), BoxStyle { .fill = Color::rgb(0xEEEEEE), .height = 120.0 });
    auto first = std::make_shared<Box>(text(QStringLiteral("FIRST")), BoxStyle { .height = 100.0 });
    layout.content = { first, Gap::vertical(10), tall };
    EXPECT_EQ(renderMultiPage(document, layout), 2);
    const QByteArray pdf = document.save();
    EXPECT_FALSE(test::pdfText(pdf, 1, 1).contains(QStringLiteral("KEPT")));
    EXPECT_TRUE(test::pdfText(pdf, 2, 2).contains(QStringLiteral("KEPT TOGETHER")));
}

// One text block for each line, numbered from 1, so that a page break can fall between any two of
// them and the last number tells whether the end was reached.
std::vector<BlockPtr> receiptLines(int count)
{
    std::vector<BlockPtr> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back(text(QStringLiteral("Item %1").arg(i), 10));
    return lines;
}

TEST(PdfEndlessPage, IsAsTallAsItsContent)
{
    Document document;
    const std::vector<BlockPtr> lines = receiptLines(200);
    EXPECT_EQ(renderEndlessPage(document, 226.77, Insets::symmetric(8, 10), lines), 1);
    const QByteArray pdf = document.save();
    // The 20 is the top and bottom inset of 10 each; the 8 is for the sides. The height is rounded
    // up to a whole point, so the content is never taller than its page. At about 11.5 pt a line
    // this comes to roughly 2,320.
    const double expected = std::ceil(200 * Document::lineHeight({ .size = 10 }) + 20);
    EXPECT_EQ(test::pdfPageSizes(pdf), QStringList { QStringLiteral("227 x %1").arg(expected) });
    EXPECT_TRUE(test::pdfText(pdf).contains(QStringLiteral("Item 200")));
}

TEST(PdfEndlessPage, ContinuesOnAFurtherPageOfTheSameWidthPastTheHeightLimit)
{
    Document document;
    const int count = 1500; // 1500 x 11.5 pt is past 14,400 pt
    // The lines need about 17,250 pt, more than one page may have but well within two.
    EXPECT_EQ(renderEndlessPage(document, 164.41, Insets::all(4), receiptLines(count)), 2);
    const QByteArray pdf = document.save();
    const QStringList sizes = test::pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 2);
    // The size reads as width, x and height with blanks between, so the section from index 2 on is
    // the height.
    const double firstHeight = sizes[0].section(QLatin1Char(' '), 2).toDouble();
    EXPECT_TRUE(sizes[0].startsWith(QStringLiteral("164 x ")));
    // The first page is filled before the second begins: less than two lines of height may stay
    // unused.
    EXPECT_GT(firstHeight, maxPageHeight - 20);
    EXPECT_LE(firstHeight, maxPageHeight);
    EXPECT_TRUE(sizes[1].startsWith(QStringLiteral("164 x ")));
    // The total over both pages shows whether the break lost or repeated a line.
    EXPECT_EQ(test::pdfText(pdf).count(QRegularExpression(QStringLiteral("Item \\d+\\b"))), count);
}

TEST(PdfSinglePage, ScalesContentDownUntilItFits)
{
    Document document;
    // Eighty lines of about 11.5 pt need some 920 pt, while the page offers 419.53 - 24 = 395.53,
    // so the content has to shrink to roughly 0.43 of its size.
    renderSinglePage(
        document, { 595.28, 419.53, Insets::all(12) }, std::make_shared<Column>(receiptLines(80), CrossAlign::stretch));
    const QByteArray pdf = document.save();
    EXPECT_EQ(test::pdfPageCount(pdf), 1);
    EXPECT_TRUE(test::pdfText(pdf).contains(QStringLiteral("Item 80")));
}

TEST(PdfImage, DecodesPngAndJpegAndRefusesOtherBytes)
{
    EXPECT_FALSE(Image::decode(QByteArray()).has_value());
    // These bytes begin like a PNG, so the beginning alone must not be enough; data that cannot be
    // decoded gives no image.
    EXPECT_FALSE(Image::decode(QByteArray("\x89PNG\r\n\x1a\n not really", 20)).has_value());

    const std::optional<Image> opaque = Image::decode(test::pngBytes(40, 20, false));
    ASSERT_TRUE(opaque.has_value());
    EXPECT_EQ(opaque->width(), 40);
    // An image without transparency has an empty alpha plane, not one filled with opaque values.
    EXPECT_TRUE(opaque->alpha().isEmpty());
    const std::optional<Image> translucent = Image::decode(test::pngBytes(3000, 1500, true));
    ASSERT_TRUE(translucent.has_value());
    // The longer side is brought down to 1024, and the height follows as 1500 * 1024 / 3000 = 512.
    EXPECT_EQ(translucent->width(), 1024); // scaled down, proportions kept
    EXPECT_EQ(translucent->height(), 512);
    // The alpha plane holds one byte for each pixel of the scaled image, not of the source.
    EXPECT_EQ(translucent->alpha().size(), 1024 * 512);

    QImage photo(30, 30, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "JPEG"));
    EXPECT_TRUE(Image::decode(jpeg).has_value());

    Document document;
    Canvas canvas = document.addPage(200, 200);
    // Only the height is given, so the width follows from the proportions: 32 * 1024 / 512 = 64.
    ImageBlock logo(*translucent, std::nullopt, 32);
    EXPECT_DOUBLE_EQ(logo.layout(document, Constraints::loose(200)).width, 64);
    logo.paint(canvas, 10, 10);
    logo.paint(canvas, 10, 60); // embedded once, drawn twice
    const QByteArray pdf = document.save();
    EXPECT_EQ(test::pdfPageCount(pdf), 1);
    // The alpha plane alone is 524,288 bytes, so this bound holds only if the image data is
    // compressed.
    EXPECT_LT(pdf.size(), 60000);
}

TEST(PdfCodes, QrAndCode128AreDrawnOrLeftEmpty)
{
    QrCode link(QStringLiteral("upi://pay?pa=shop@upi&am=10.0&cu=INR"), 44);
    // The smallest QR code has 21 modules on a side, so this holds for any text that was encoded.
    // Empty text gives 0 modules instead of an error.
    EXPECT_GE(link.modules(), 21);
    EXPECT_EQ(QrCode(QString(), 44).modules(), 0);

    EXPECT_FALSE(Code128(QStringLiteral("INV-1712345678"), 100, 16).isEmpty());
    EXPECT_TRUE(Code128(QString(), 100, 16).isEmpty());
    // Code 128 has no symbols for Devanagari. The whole code is left empty rather than drawn
    // without those letters.
    EXPECT_TRUE(Code128(QStringLiteral("\u092c\u093f\u0932"), 100, 16).isEmpty());

    Document document;
    Canvas canvas = document.addPage(200, 200);
    link.layout(document, Constraints::loose(200));
    link.paint(canvas, 10, 10);
    Code128 bars(QStringLiteral("INV-42"), 100, 16);
    bars.layout(document, Constraints::loose(200));
    bars.paint(canvas, 10, 80);
    EXPECT_EQ(test::pdfPageCount(document.save()), 1);
}

TEST(PdfDocument, UsesTheBuiltInFacesWithoutEmbeddingThem)
{
    Document document;
    renderEndlessPage(
        document, 200, Insets::all(5), { text(QStringLiteral("Regular")), text(QStringLiteral("Bold"), 10, true) });
    const QString fonts = test::pdfFonts(document.save());
    // The pattern follows the columns of the font list: name, type, encoding, and "no" for
    // embedded. The blank required after the name keeps the bold face from matching here, and the
    // multiline option lets ^ match at every row of the list.
    const QRegularExpression regular(
        QStringLiteral("^Helvetica\\s+Type 1\\s+WinAnsi\\s+no"), QRegularExpression::MultilineOption);
    const QRegularExpression bold(
        QStringLiteral("^Helvetica-Bold\\s+Type 1\\s+WinAnsi\\s+no"), QRegularExpression::MultilineOption);
    EXPECT_TRUE(fonts.contains(regular)) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(bold)) << fonts.toStdString();
}

TEST(PdfDocument, RefusesAPageTallerThanTheLimit)
{
    Document document;
    // A single page past the limit is an error here; the endless layout avoids it by going on to a
    // further page.
    EXPECT_THROW(document.addPage(200, maxPageHeight + 10), PdfError);
}

} // namespace
} // namespace tarvello::pdf
