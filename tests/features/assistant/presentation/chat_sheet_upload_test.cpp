// Spreadsheets, WebP photos and old Word files picked in the assistant: each reaches a card
// with lines (through Gemini with a key, the local reader without one or when Gemini fails)
// or a plain sentence.
#include "chat_panel_fixture.h"
#include "libs/legacy_xls/xls_test_writer.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

// A generateContent answer whose model text is `text`.
std::string geminiAnswer(const std::string &text)
{
    // Json::array is written out at both list levels because a bare braced list of string-led
    // pairs would become an object. The result is
    // {"candidates":[{"content":{"parts":[{"text":"..."}]}}]}, and dump escapes quotes in `text`,
    // so a model answer that is JSON itself travels as one string.
    FakeOutsideServices::Json answer = { { "candidates",
        FakeOutsideServices::Json::array(
            { { { "content", { { "parts", FakeOutsideServices::Json::array({ { { "text", text } } }) } } } } }) } };
    return answer.dump();
}

// One table feeds the three builders, so the sheets differ only in format and the tests can expect
// the same two names. The first row is the heading. Keep commas, quotes and markup out of the
// cells: csvBill and xlsxBill write them unescaped.
const QList<QStringList> kBill { { QStringLiteral("Item Name"), QStringLiteral("Qty"),
                                     QStringLiteral("Selling Price") },
    { QStringLiteral("Basmati Rice 5kg"), QStringLiteral("3"), QStringLiteral("450") },
    { QStringLiteral("Toor Dal"), QStringLiteral("2"), QStringLiteral("160") } };

QByteArray csvBill()
{
    QString text;
    for (const QStringList &row : kBill)
        text += row.join(QLatin1Char(',')) + QLatin1Char('\n');
    return text.toUtf8();
}

QByteArray xlsxBill()
{
    QString rows;
    for (int r = 0; r < kBill.size(); ++r) {
        // Sheet rows count from 1 while r counts from 0: r = 1 and c = 2 give cell C2, which holds
        // 450.
        rows += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < kBill[r].size(); ++c) {
            // Inline strings keep the text inside the cell, so the workbook needs no shared string
            // part. The quantities and prices are written as text too. The column letter is 'A'
            // plus c, which holds for at most 26 columns.
            rows += QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\"><is><t>%3</t></is></c>")
                        .arg(QChar(u'A' + c))
                        .arg(r + 1)
                        .arg(kBill[r][c]);
        }
        rows += QStringLiteral("</row>");
    }
    return makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(rows) } });
}

QByteArray xlsBill()
{
    legacy_xls::test::TestSheet sheet { QStringLiteral("Bill"), {} };
    for (const QStringList &row : kBill) {
        std::vector<legacy_xls::test::TestValue> cells;
        for (const QString &text : row)
            cells.emplace_back(text);
        // The cells go in as strings, numbers included, as in the other two formats.
        sheet.rows.push_back(cells);
    }
    return legacy_xls::test::xlsFile({ sheet });
}

struct SheetCase
{
    const char *fileName;
    // A function rather than the bytes, so the file is built when a test asks for it and not while
    // the table is initialised.
    QByteArray (*bytes)();
};

const SheetCase kSheets[] = { { "bill.xlsx", xlsxBill }, { "bill.xls", xlsBill }, { "bill.csv", csvBill } };

class ChatSheetUploadTest : public ChatPanelTest
{
protected:
    // A card without extracted products gives an empty list, so a wrong card fails the name
    // comparison instead of dereferencing an absent value.
    QStringList names(const AiQueryResult &card)
    {
        QStringList found;
        if (card.extractedProducts) {
            for (const SmartExtractedItem &item : *card.extractedProducts)
                found << item.name;
        }
        return found;
    }
};

TEST_F(ChatSheetUploadTest, WithoutAKeyEverySheetIsReadHere)
{
    open();
    for (const SheetCase &sheet : kSheets) {
        const AiQueryResult &card = upload(QString::fromLatin1(sheet.fileName), sheet.bytes());
        EXPECT_EQ(card.title, QStringLiteral("Smart Product Extraction"))
            << sheet.fileName << card.description.toStdString();
        // Two names from three rows: the heading must not turn into a product, and the order of
        // the sheet is kept.
        EXPECT_EQ(names(card), (QStringList { QStringLiteral("Basmati Rice 5kg"), QStringLiteral("Toor Dal") }))
            << sheet.fileName;
    }
    // Checked after the loop, so it covers the three uploads together.
    EXPECT_EQ(services->count(FakeOutsideServices::geminiPath()), 0U);
    EXPECT_EQ(services->count(FakeOutsideServices::gatewayPath), 0U);
}

TEST_F(ChatSheetUploadTest, WithAKeyGeminiReadsTheSheetsTextAndItsFailureFallsBackHere)
{
    storeKey();
    open();
    for (const SheetCase &sheet : kSheets) {
        // Requests are forgotten between sheets, or the count of one below would fail from the
        // second sheet on.
        services->clearRequests();
        FakeOutsideServices::Scripted answer;
        // The name differs from the sheet's "Basmati Rice 5kg", so the card shows which reader its
        // lines came from.
        answer.body = geminiAnswer(R"j({"items":[{"name":"Basmati Rice (Gemini)","quantity":3,"sellingPrice":450}]})j");
        answer.times = 1;
        // The failure script left by the round before has to go before this sheet's answer is
        // queued.
        services->clearScripts(FakeOutsideServices::geminiPath());
        services->script(FakeOutsideServices::geminiPath(), answer);
        failGemini(); // once the answer is spent
        const AiQueryResult &read = upload(QString::fromLatin1(sheet.fileName), sheet.bytes());
        EXPECT_EQ(names(read), QStringList { QStringLiteral("Basmati Rice (Gemini)") }) << sheet.fileName;
        // Taken before the second upload, which tries Gemini again.
        const auto sent = services->requests(FakeOutsideServices::geminiPath());
        ASSERT_EQ(sent.size(), 1U) << sheet.fileName;
        // Toor Dal is in the sheet but not in the scripted answer, and finding it in the body
        // shows that the sheet's text was sent as readable text.
        EXPECT_NE(sent[0].body.find("Toor Dal"), std::string::npos) << sheet.fileName;

        // Gemini down (the fixture's standing script): the local reader's lines.
        const AiQueryResult &local = upload(QString::fromLatin1(sheet.fileName), sheet.bytes());
        EXPECT_EQ(names(local), (QStringList { QStringLiteral("Basmati Rice 5kg"), QStringLiteral("Toor Dal") }))
            << sheet.fileName;
    }
    EXPECT_EQ(services->count(FakeOutsideServices::gatewayPath), 0U);
}

TEST_F(ChatSheetUploadTest, AWebpPhotoIsSentAsWebp)
{
    open();
    // QByteArrayLiteral takes its length from the literal, so the zero bytes in the middle do not
    // cut the content short.
    upload(QStringLiteral("shelf.webp"), QByteArrayLiteral("RIFF\x10\0\0\0WEBPVP8 "), true);
    // No key is stored in this test, so the request is looked for at the gateway and not at
    // Gemini's own path.
    const auto sent = services->requests(FakeOutsideServices::gatewayPath);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_NE(sent[0].body.find("\"mimeType\":\"image/webp\""), std::string::npos);
}

TEST_F(ChatSheetUploadTest, AnOldWordFileGetsASentence)
{
    // With a key in place Gemini could be asked, so the count of zero at the end shows that the
    // file is turned down before a request is made.
    storeKey();
    open();
    const AiQueryResult &card = upload(QStringLiteral("old bill.doc"), QByteArrayLiteral("\xD0\xCF\x11\xE0 not docx"));
    EXPECT_EQ(card.title, QStringLiteral("Extraction Notice"));
    EXPECT_EQ(card.description, QStringLiteral("Old Word .doc files cannot be read; save it as .docx"));
    EXPECT_EQ(services->count(FakeOutsideServices::geminiPath()), 0U);
}

} // namespace
