// Bills through the maker's gateway on the loopback double, and the fall-back to Gemini.
#include "ai_test_support.h"

#include "core/services/ai/ai_provider.h"
#include "core/utils/record_format_error.h"

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;
using Json = nlohmann::ordered_json;

namespace {

const QByteArray kPhoto("\xff\xd8\xff\xe0 a bill photo", 18);

class AiGatewayTest : public AiServiceTest
{
protected:
    // Returns the future unfinished, so a test can await a package or pass the same call to
    // failureOf. The photo stays the same, which lets tests compare the sent bytes with one
    // constant.
    QFuture<AISmartExtractionPackage> extract() { return service->extractPackageFromImage(kPhoto, q("image/jpeg")); }
};

TEST_F(AiGatewayTest, TheBaseAddressInEveryFormReachesTheEndpoint)
{
    // Trailing slashes and a trailing /api are taken off the configured address before the
    // endpoint path is added. Otherwise "/api/" would lead to /api/api/ai/invoice-extract and the
    // double would not see the call on its gateway path.
    for (const char *suffix : { "", "/", "/api", "/api/", "//" }) {
        SCOPED_TRACE(suffix);
        config::setOverride(QStringLiteral("backend.base-url"), base() + q(suffix));
        EXPECT_TRUE(AIService::gatewayEndpoint().endsWith(q("/api/ai/invoice-extract")));
        // The double keeps counting across the loop, so each round compares with the count taken
        // just before its own call.
        const size_t before = gatewayCalls();
        const AISmartExtractionPackage package = await(extract());
        EXPECT_EQ(gatewayCalls(), before + 1);
        // Three items is what the double answers when nothing is scripted; other tests here rely
        // on the same number from both the gateway and Gemini.
        EXPECT_EQ(package.items.size(), 3);
    }
    config::setOverride(QStringLiteral("backend.base-url"), q("https://backend.example/api/"));
    EXPECT_EQ(AIService::gatewayEndpoint(), q("https://backend.example/api/ai/invoice-extract"));
    // A path other than /api belongs to the address and is kept, so /v2 is followed by the full
    // /api/ai/invoice-extract.
    config::setOverride(QStringLiteral("backend.base-url"), q("https://backend.example/v2"));
    EXPECT_EQ(AIService::gatewayEndpoint(), q("https://backend.example/v2/api/ai/invoice-extract"));
    // Plain http is only for this machine's loopback, and only when allowed.
    config::setOverride(QStringLiteral("backend.base-url"), q("http://backend.example"));
    // A refused address is reported as an empty string, not as an exception.
    EXPECT_EQ(AIService::gatewayEndpoint(), QString());
}

TEST_F(AiGatewayTest, TheRequestCarriesTheBillAndTheTokenOnlyWhenSignedIn)
{
    const AISmartExtractionPackage package = await(extract());
    ASSERT_EQ(services->requests(FakeOutsideServices::gatewayPath).size(), 1U);
    const auto signedOut = services->requests(FakeOutsideServices::gatewayPath).front();
    // The fixture's token starts unset, and a signed-out user still gets the bill read: the
    // request goes out without an Authorization value.
    EXPECT_EQ(signedOut.authorization, "");
    EXPECT_EQ(signedOut.contentType, "application/json");
    const Json body = Json::parse(signedOut.body);
    EXPECT_EQ(body["imageBase64"], kPhoto.toBase64().toStdString());
    EXPECT_EQ(body["mimeType"], "image/jpeg");

    ASSERT_EQ(package.items.size(), 3);
    EXPECT_EQ(package.items[0].name, q("Dolo 650 Tablet"));
    EXPECT_EQ(package.items[0].unit, q("strip"));
    EXPECT_EQ(package.items[0].conversionRate, 15.0);
    ASSERT_TRUE(package.metadata);
    EXPECT_EQ(package.metadata->supplierName, q("NAVRANG PHARMA DISTRIBUTORS"));
    EXPECT_EQ(package.metadata->billNumber, q("B004512"));
    EXPECT_EQ(package.metadata->totalAmount, 1120.0);

    // The token source is asked anew for each upload, so changing the fixture's token affects the
    // next call. An empty token is treated like none, which avoids sending a bare "Bearer".
    token = q("");
    await(extract());
    EXPECT_EQ(services->requests(FakeOutsideServices::gatewayPath).back().authorization, "");
    token = q("id-token-7");
    await(extract());
    EXPECT_EQ(services->requests(FakeOutsideServices::gatewayPath).back().authorization, "Bearer id-token-7");
}

TEST_F(AiGatewayTest, AnEmptyBillWithASupplierIsAnAnswerNotAFailure)
{
    // The key is stored so that a fall-back to Gemini would be possible. The zero count at the end
    // then proves that an empty item list did not trigger it, rather than that no key was at hand.
    storeKey();
    scriptGateway(200, R"({"items":[],"supplier":{"name":"Navrang","gstin":null,"phone":"98220"}})");
    const AISmartExtractionPackage package = await(extract());
    EXPECT_TRUE(package.items.isEmpty());
    ASSERT_TRUE(package.metadata);
    EXPECT_EQ(package.metadata->supplierName, q("Navrang"));
    EXPECT_EQ(package.metadata->supplierGstin, std::nullopt);
    EXPECT_EQ(geminiCalls(), 0U);
}

TEST_F(AiGatewayTest, AGatewayMessageGivesWayToGeminiWithAKey)
{
    // Two scripted answers are needed: one for the upload without a key and one for the upload
    // after storeKey. With a single one, the second upload would get the double's normal answer
    // and never reach Gemini.
    scriptGateway(500, R"({"message":"Our reader is busy, try again shortly."})", "application/json", 2);
    EXPECT_EQ(failureOf(extract()), q("Our reader is busy, try again shortly."));
    EXPECT_EQ(geminiCalls(), 0U);

    storeKey();
    const AISmartExtractionPackage package = await(extract());
    EXPECT_EQ(package.items.size(), 3);
    ASSERT_EQ(geminiCalls(), 1U);
    const auto gemini = services->requests(FakeOutsideServices::geminiPath()).front();
    EXPECT_EQ(gemini.apiKeyHeader, kTestKey);
    // The key goes in its header, so the query must stay empty.
    EXPECT_EQ(gemini.query, "");
    const Json body = Json::parse(gemini.body);
    EXPECT_EQ(body["contents"][0]["parts"][1]["inline_data"]["data"], kPhoto.toBase64().toStdString());
}

TEST_F(AiGatewayTest, AnHtmlRefusalWithoutAKeyGivesTheDefaultSentence)
{
    // An HTML body has no message to show, so the caller gets the general sentence instead of the
    // markup. Each script lasts for one answer, which is why it is set again for the second
    // upload, the one that falls back to Gemini.
    scriptGateway(502, "<html><body>502 Bad Gateway</body></html>", "text/html");
    EXPECT_EQ(
        failureOf(extract()), q("Failed to extract items from bill. Please ensure the photo is clear and try again."));
    scriptGateway(502, "<html><body>502 Bad Gateway</body></html>", "text/html");
    storeKey();
    EXPECT_EQ(await(extract()).items.size(), 3);
}

TEST_F(AiGatewayTest, AStalledGatewayReachesTheCallerUnchanged)
{
    // The limit of 200 ms is far below the 3000 ms delay. An elapsed time under 2500 ms shows that
    // the call was ended by the limit and did not wait for the late answer.
    config::setOverride(QStringLiteral("ai-gateway.timeout-ms"), QStringLiteral("200"));
    services->delay(FakeOutsideServices::gatewayPath, 3000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(failureOf(extract()), q("The AI gateway did not answer within 0.2 seconds."));
    EXPECT_LT(timer.elapsed(), 2500);
    EXPECT_EQ(AIService::gatewayTimeoutMs(), 200);
    // A value that is not a number is ignored and the default of 50000 ms applies.
    config::setOverride(QStringLiteral("ai-gateway.timeout-ms"), QStringLiteral("soon"));
    EXPECT_EQ(AIService::gatewayTimeoutMs(), 50000);
}

TEST_F(AiGatewayTest, AnUnreachableGatewayFailsWithTheTransportError)
{
    // The address has to be read before the double is destroyed, because base() asks the double
    // for it.
    const QString unreachable = base();
    services.reset(); // nothing listens there any more
    config::setOverride(QStringLiteral("backend.base-url"), unreachable);
    const QString failure = failureOf(extract());
    // The wording comes from the network layer and may differ between systems, so the test checks
    // only that there is a failure with some text.
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_NE(failure, q("<no failure>"));
}

TEST_F(AiGatewayTest, ABadGatewayAnswerFallsBackOrPassesOn)
{
    // Status 200 is not enough: a body that cannot be read is a failure like any other. Without a
    // key it reaches the caller, here as the gateway's own sentence and next as a type error
    // naming the field.
    scriptGateway(200, "this is not JSON", "text/plain");
    EXPECT_EQ(failureOf(extract()), q("The AI gateway's answer is not a JSON object."));

    scriptGateway(200, R"({"items":[{"name":"Dolo","purchasePrice":"22"}]})");
    const QString typeError = failureOf(extract());
    EXPECT_TRUE(typeError.contains(QLatin1String("purchasePrice"))) << typeError.toStdString();

    storeKey();
    scriptGateway(200, "this is not JSON", "text/plain");
    EXPECT_EQ(await(extract()).items.size(), 3);
    // The count of one covers the whole test, so the two failures before the key was stored made
    // no Gemini call.
    EXPECT_EQ(geminiCalls(), 1U);
}

TEST_F(AiGatewayTest, AGeminiFailureAfterTheGatewayIsTheOneReported)
{
    // When both calls fail, the later failure is the one reported and the gateway's message is
    // dropped.
    storeKey();
    scriptGateway(500, R"({"message":"gateway down"})");
    scriptGemini(429, R"({"error":{"message":"Resource has been exhausted"}})");
    EXPECT_EQ(failureOf(extract()), q("Resource has been exhausted"));
}

TEST_F(AiGatewayTest, TheServiceOfTheProcessTakesTheTokenSourceItIsGiven)
{
    // The instance is shared by the whole process, so these calls do not use the fixture's own
    // service or its token.
    AIService::setIdTokenSource(
        [] { return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("t-1"))); });
    await(AIService::instance().extractPackageFromImage(kPhoto, q("image/png")));
    EXPECT_EQ(services->requests(FakeOutsideServices::gatewayPath).back().authorization, "Bearer t-1");
    // Clearing the source takes effect on the instance already in use, and it keeps this token
    // from leaking into later tests. With no source the upload goes out as signed out.
    AIService::setIdTokenSource({});
    await(AIService::instance().extractPackageFromImage(kPhoto, q("image/png")));
    EXPECT_EQ(services->requests(FakeOutsideServices::gatewayPath).back().authorization, "");
}

} // namespace
