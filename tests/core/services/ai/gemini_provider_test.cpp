// Gemini calls on the loopback double: the key in its header, time-outs, answers and text.
#include "ai_test_support.h"

#include "core/services/ai/ai_answer_reader.h"
#include "core/services/ai/gemini_provider.h"

#include <QtNetwork/QNetworkAccessManager>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;
using Json = nlohmann::ordered_json;

namespace {

class GeminiProviderTest : public AiServiceTest
{
protected:
    // A new provider is built for each call and shares the fixture's network manager, which must
    // outlive it. In await(provider().extract...) the temporary lives until the whole expression
    // ends, so it is still there while the call runs.
    GeminiProvider provider() { return GeminiProvider(q(kTestKey), ai::kGeminiModel, network); }
    QNetworkAccessManager network;
};

TEST_F(GeminiProviderTest, NameAndModel)
{
    EXPECT_EQ(provider().name(), q("Google Gemini (gemini-3.1-flash-lite)"));
    storeKey();
    const auto made = await(service->getProvider());
    EXPECT_EQ(made->apiKey(), q(kTestKey));
    // The service builds its provider with the same model as the constant passed in directly
    // above, so tests of either one cover the same endpoint.
    EXPECT_EQ(made->model(), q("gemini-3.1-flash-lite"));
}

TEST_F(GeminiProviderTest, TheKeyTravelsOnlyInItsHeader)
{
    const AISmartExtractionPackage package
        = await(provider().extractPackageFromImage(QByteArray("%PDF-1.7 bill"), q("application/pdf")));
    EXPECT_EQ(package.items.size(), 3);
    ASSERT_EQ(geminiCalls(), 1U);
    const auto seen = services->requests(FakeOutsideServices::geminiPath()).front();
    EXPECT_EQ(seen.apiKeyHeader, kTestKey);
    // The header check alone would also pass if the key were sent twice, so the query is searched
    // as well.
    EXPECT_EQ(seen.query.find(kTestKey), std::string::npos);
    EXPECT_EQ(seen.contentType, "application/json");

    // The double refuses a call without the header, as the real service does.
    GeminiProvider keyless(QString(), ai::kGeminiModel, network);
    EXPECT_EQ(failureOf(keyless.extractFromText(q("Dolo 650 x 2"))),
        q("Method doesn't allow unregistered callers. Please use an API key."));
}

TEST_F(GeminiProviderTest, NoFailureTextQuotesTheKey)
{
    // The scripted error echoes the key. The provider keeps the rest of the service's message and
    // puts [key] in its place, so the user still learns what went wrong.
    scriptGemini(400, Json { { "error", { { "message", std::string("API key not valid: ") + kTestKey } } } }.dump());
    const QString failure = failureOf(provider().extractFromText(q("Dolo 650 x 2")));
    EXPECT_EQ(failure, q("API key not valid: [key]"));
}

TEST_F(GeminiProviderTest, ACallThatNeverAnswersEndsAtTheTimeout)
{
    // 250 ms is 0.25 seconds and shows as 0.3, because the sentence has one decimal. The delay of
    // 3000 ms lies well beyond the 2500 ms bound checked below, so a call that waited for the
    // answer would fail the test.
    config::setOverride(QStringLiteral("gemini.timeout-ms"), QStringLiteral("250"));
    services->delay(FakeOutsideServices::geminiPath(), 3000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(failureOf(provider().extractFromText(q("Dolo 650 x 2"))),
        q("Gemini did not answer within 0.3 seconds. Please check the connection and try again."));
    EXPECT_LT(timer.elapsed(), 2500);
    // With the override gone, the default of 60000 ms applies.
    config::clearOverrides();
    EXPECT_EQ(GeminiProvider::timeoutMs(), 60000);
}

TEST_F(GeminiProviderTest, EmptyInputFailsBeforeAnyCall)
{
    // Input is checked before the network is used, and text of only spaces, tabs and line breaks
    // counts as empty. The zero count at the end confirms that nothing was sent.
    EXPECT_EQ(failureOf(provider().extractPackageFromImage(QByteArray(), q("image/png"))), q("Image data is empty."));
    EXPECT_EQ(
        failureOf(provider().extractFromText(q("  \n\t "))), q("The document does not contain any readable text."));
    EXPECT_EQ(geminiCalls(), 0U);
}

TEST_F(GeminiProviderTest, DocumentTextThroughTheService)
{
    // Document text has no gateway step here: without a key the call fails at once, before any
    // request.
    EXPECT_EQ(failureOf(service->extractFromText(q("Dolo 650 x 2"))), q("GEMINI_API_KEY_REQUIRED"));
    EXPECT_EQ(failureOf(service->getProvider()), q("GEMINI_API_KEY_REQUIRED"));
    EXPECT_EQ(geminiCalls(), 0U);

    storeKey();
    // This covers a fenced bare list with looser fields: "qty" is accepted for the quantity and
    // its text "2 strips" is read as 2. The unit "10's" makes the line a strip whose smaller unit
    // is "tab".
    scriptGemini(200, geminiAnswer("```json\n[{\"name\":\"Dolo 650\",\"qty\":\"2 strips\",\"unit\":\"10's\"}]\n```"));
    const QList<SmartExtractedItem> lines = await(service->extractFromText(q("Dolo 650   2 strips")));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].quantity, 2.0);
    EXPECT_EQ(lines[0].secondaryUnit, q("tab"));
    const Json body = Json::parse(services->requests(FakeOutsideServices::geminiPath()).front().body);
    // The run of spaces in the document reaches the request unchanged, so the text is not tidied
    // up on the way.
    EXPECT_EQ(body["contents"][0]["parts"][0]["text"],
        "Please extract all inventory items and bill details from the following document content:\n\nDolo 650   2 "
        "strips");
}

TEST_F(GeminiProviderTest, ScriptedAnswersReachTheCaller)
{
    // Each script serves one call, so the replies are used up in the order they are set.
    scriptGemini(200, geminiAnswer(R"({"items":[]})"));
    EXPECT_EQ(
        failureOf(provider().extractFromText(q("x y"))), q("No inventory items could be found in the document/image."));
    // Here the envelope itself is broken, and the parser's message comes through as it is even
    // with status 200. Bad text inside a good envelope would start with "Failed to parse AI
    // extraction output" instead.
    scriptGemini(200, "{not json", "text/plain");
    EXPECT_TRUE(failureOf(provider().extractFromText(q("x y"))).startsWith(q("[json.exception.parse_error")));
    scriptGemini(502, "<html>Bad Gateway</html>", "text/html");
    EXPECT_TRUE(failureOf(provider().extractFromText(q("x y"))).startsWith(q("[json.exception.parse_error")));
    scriptGemini(200, geminiAnswer(R"({"invoice":{"billNumber":"B7"},"items":[{"name":"Volini"}]})"));
    const AISmartExtractionPackage package = await(provider().extractPackageFromImage("img", q("image/webp")));
    ASSERT_TRUE(package.metadata);
    EXPECT_EQ(package.metadata->billNumber, q("B7"));
    EXPECT_EQ(package.metadata->supplierName, std::nullopt);
}

TEST_F(GeminiProviderTest, TheBaseAddressIsAConfigurationValue)
{
    // The fixture points the address at the double, so the overrides have to go before the default
    // can be seen.
    config::clearOverrides();
    EXPECT_EQ(GeminiProvider::baseUrl(), q("https://generativelanguage.googleapis.com"));
    config::setOverride(QStringLiteral("gemini.base-url"), q("http://gemini.example"));
    EXPECT_EQ(GeminiProvider::baseUrl(), QString()); // refused: not https
    // With the address refused, the call fails with the communication sentence; it does not fall
    // back to the default address, which would send the text somewhere the configuration did not
    // name.
    const QString failure = failureOf(provider().extractFromText(q("x y")));
    EXPECT_TRUE(failure.startsWith(q("Failed to communicate with Gemini API: "))) << failure.toStdString();
}

} // namespace
