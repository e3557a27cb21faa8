// The extraction chain of the item dialog by file kind, on real bill files and the
// loopback double of the AI gateway and Gemini.
#include "features/item_editor/domain/smart_extraction.h"

#include "core/services/ai/ai_test_support.h"

#include "core/platform/file_system.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// EXPECT is used because a function that returns a value can't hold an ASSERT. If the fixture
// can't be opened, the failure names it, the result is empty bytes and the calling test goes on.
QByteArray billFixture(const char *name)
{
    QFile file(testDataPath(QStringLiteral("features/item_editor/fixtures/") + QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Keeps the order and any duplicates of the lines, so comparing the result with a list checks
// count and order as well as the names.
QStringList lineNames(const QList<SmartExtractedItem> &items)
{
    QStringList list;
    for (const SmartExtractedItem &item : items)
        list.append(item.name);
    return list;
}

class SmartExtractionTest : public AiServiceTest
{
protected:
    // Starts one extraction and returns at once; the caller waits with await or failureOf. A null
    // `file` is meant for photos only: it stands for generated PNG bytes and no file name, while
    // other kinds need a fixture name. The status callback holds `this`, so the future has to end
    // before the fixture does.
    QFuture<SmartExtractionResult> run(SmartImportKind kind, const char *file, std::optional<QString> mime = {})
    {
        SmartExtractionRequest request;
        request.kind = kind;
        request.bytes = kind == SmartImportKind::photo && !file ? pngBytes(40, 30) : billFixture(file);
        request.fileName = file ? std::optional<QString>(QString::fromLatin1(file)) : std::nullopt;
        request.mimeType = std::move(mime);
        // Cleared on each run, so a check of `statuses` sees the texts of the latest run and not a
        // sum of earlier ones.
        statuses.clear();
        return runSmartExtraction(request, chainServices(), [this](const QString &status) { statuses.append(status); });
    }
    // Builds a new set of services on each call. A test can therefore replace one function in its
    // own copy without changing what `run` uses.
    SmartExtractionServices chainServices() { return SmartExtractionServices::over(*service); }

    QStringList statuses;
};

// The local reader's lines of the stock list fixtures.
const QStringList kStockNames { q("Parle-G Biscuit 250g"), q("Tata Salt 1kg"), q("Fortune Sunflower Oil 1L") };

} // namespace

TEST_F(SmartExtractionTest, SpreadsheetsGoToTheAiOnlyWithAKey)
{
    // Both fixtures hold the same three lines, so one expected list proves the xlsx and the csv
    // reader alike.
    for (const char *file : { "stock_list.xlsx", "stock_list.csv" }) {
        SCOPED_TRACE(file);
        const SmartExtractionResult local = await(run(SmartImportKind::excel, file));
        EXPECT_EQ(lineNames(local.items), kStockNames);
        EXPECT_EQ(statuses, QStringList { q("Extracting items from Excel spreadsheet...") });
        EXPECT_FALSE(local.metadata.has_value());
    }
    // Checked after both files, so neither of the keyless runs may have called Gemini.
    EXPECT_EQ(geminiCalls(), 0U);

    // The key comes after the keyless half, because the first runs depend on there being none.
    storeKey();
    const SmartExtractionResult ai = await(run(SmartImportKind::excel, "stock_list.xlsx"));
    EXPECT_EQ(geminiCalls(), 1U);
    EXPECT_EQ(ai.items.size(), 3);
    // The local reader would also give three items, so the count alone proves nothing. This name
    // isn't in `kStockNames` and can only come from the AI's answer.
    EXPECT_EQ(ai.items[0].name, q("Dolo 650 Tablet"));
    // The sheet reached the AI as its text rows.
    EXPECT_NE(services->requests(FakeOutsideServices::geminiPath()).front().body.find("Parle-G Biscuit 250g"),
        std::string::npos);

    // A failing AI, or one that finds nothing, leaves the sheet to the local reader.
    scriptGemini(500, R"({"error":{"code":500,"message":"backend down"}})");
    EXPECT_EQ(lineNames(await(run(SmartImportKind::excel, "stock_list.csv")).items), kStockNames);
    scriptGemini(200, geminiAnswer(R"({"items":[]})"));
    EXPECT_EQ(lineNames(await(run(SmartImportKind::excel, "stock_list.csv")).items), kStockNames);
}

TEST_F(SmartExtractionTest, WordFilesReadTablesThenTextLinesThenTheAi)
{
    // No key is stored yet, so the lines and the supplier's GSTIN both come from reading the
    // document itself.
    const SmartExtractionResult table = await(run(SmartImportKind::docx, "bill_table.docx"));
    EXPECT_EQ(lineNames(table.items), (QStringList { q("Parle-G Biscuit 250g"), q("Tata Salt 1kg") }));
    ASSERT_TRUE(table.metadata.has_value());
    EXPECT_EQ(table.metadata->supplierGstin, q("27ABCDE1234F1Z5"));
    EXPECT_EQ(statuses, QStringList { q("Extracting items from Word document...") });

    const SmartExtractionResult lines = await(run(SmartImportKind::docx, "bill_lines.docx"));
    EXPECT_EQ(lines.items.size(), 2);
    EXPECT_TRUE(lines.items[0].name.startsWith(q("Colgate")));

    // A .doc is no zipped document: without a key nothing is found, with one the text
    // reader's own sentence is the message.
    EXPECT_EQ(failureOf(run(SmartImportKind::docx, "legacy_bill.doc")), q("No products found in the file."));
    storeKey();
    const QString withKey = failureOf(run(SmartImportKind::docx, "legacy_bill.doc"));
    // The reader's exact wording is left open. The checks only rule out the keyless sentence and
    // the text that marks a run without a failure.
    EXPECT_NE(withKey, q("No products found in the file."));
    EXPECT_NE(withKey, q("<no failure>"));
    // Even with a key, a file that yields no text gives Gemini nothing to read, so no call is
    // made.
    EXPECT_EQ(geminiCalls(), 0U);
    // Local lines never reach the AI, even with a key.
    await(run(SmartImportKind::docx, "bill_table.docx"));
    EXPECT_EQ(geminiCalls(), 0U);
}

TEST_F(SmartExtractionTest, PhotosGoToTheGatewayThenToGeminiWithAKey)
{
    // The type is passed here so that the request body can be searched for it below; the later
    // photo runs leave it out.
    const SmartExtractionResult read = await(run(SmartImportKind::photo, nullptr, q("image/png")));
    EXPECT_EQ(read.items.size(), 3);
    ASSERT_TRUE(read.metadata.has_value());
    EXPECT_EQ(read.metadata->supplierName, q("NAVRANG PHARMA DISTRIBUTORS"));
    EXPECT_EQ(statuses, QStringList { q("Scanning bill with AI...") });
    EXPECT_EQ(
        services->requests(FakeOutsideServices::gatewayPath).back().body.find("image/png") != std::string::npos, true);

    // A refusing gateway: its own message, else the default sentence, and Gemini with a key.
    scriptGateway(502, R"({"success":false,"message":"Gateway is resting"})");
    EXPECT_EQ(failureOf(run(SmartImportKind::photo, nullptr)), q("Gateway is resting"));
    // An HTML page carries no JSON `message` to show, so the default sentence takes its place.
    scriptGateway(502, "<html><body>502 Bad Gateway</body></html>", "text/html");
    EXPECT_EQ(failureOf(run(SmartImportKind::photo, nullptr)),
        q("Failed to extract items from bill. Please ensure the photo is clear and try again."));
    storeKey();
    scriptGateway(502, "<html><body>502 Bad Gateway</body></html>", "text/html");
    // The gateway refuses again, so these three items can only be Gemini's, which the single call
    // below confirms.
    EXPECT_EQ(await(run(SmartImportKind::photo, nullptr)).items.size(), 3);
    EXPECT_EQ(geminiCalls(), 1U);
}

// Both cases get the same empty item list from the gateway. The message depends on whether text
// was recognised on the machine beforehand.
TEST_F(SmartExtractionTest, EmptyAnswersGiveThePhotoTexts)
{
    scriptGateway(200, R"({"items":[]})");
    EXPECT_EQ(failureOf(run(SmartImportKind::photo, nullptr)),
        q("Could not read items from this image. Please ensure the bill photo is clear."));

    // Where the machine recognises text that holds no lines, the AI's empty answer says so.
    SmartExtractionServices recognising = chainServices();
    recognising.recognizeText
        = [](const QByteArray &) { return QtFuture::makeReadyFuture(q("Thank you, visit again")); };
    scriptGateway(200, R"({"items":[]})");
    // Built by hand because `run` takes its services from `chainServices()` and would miss the
    // replaced recogniser.
    SmartExtractionRequest request;
    request.kind = SmartImportKind::photo;
    request.bytes = pngBytes(10, 10);
    EXPECT_EQ(failureOf(runSmartExtraction(request, recognising, [](const QString &) {})),
        q("No items detected. Ensure the photo has clear, well-lit product names and prices."));
    // Recognised lines are read locally, without the AI.
    recognising.recognizeText
        = [](const QByteArray &) { return QtFuture::makeReadyFuture(q("Parle-G Biscuit 250g 24 pcs 10.00 240.00")); };
    // The runs above have already called the gateway, so the test compares with this count instead
    // of zero.
    const size_t before = gatewayCalls();
    const SmartExtractionResult local = await(runSmartExtraction(request, recognising, [](const QString &) {}));
    EXPECT_FALSE(local.items.isEmpty());
    EXPECT_EQ(gatewayCalls(), before);
}

// The limit is 200 ms and the reply is held for 3000 ms, so the run can end early only through the
// time-out. The message gives the limit in seconds: 200 ms becomes 0.2.
TEST_F(SmartExtractionTest, AStalledGatewayEndsAtItsTimeOut)
{
    config::setOverride(QStringLiteral("ai-gateway.timeout-ms"), QStringLiteral("200"));
    services->delay(FakeOutsideServices::gatewayPath, 3000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(failureOf(run(SmartImportKind::photo, nullptr)), q("The AI gateway did not answer within 0.2 seconds."));
    // The bound lies below the 3000 ms delay, so waiting for the late reply would fail here, yet
    // it leaves a slow machine 2300 ms beyond the limit.
    EXPECT_LT(timer.elapsed(), 2500);
}
