// Shared pieces of the AI extraction tests: waiting for futures, failure texts, and a
// fixture wiring a fresh service to the loopback double.
#pragma once

#include "fake_outside_services.h"

#include "core/config/config_values.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "core/services/ai/ai_service.h"
#include "support/test_support.h"

#include <QtCore/QFuture>
#include <QtTest/QTest>

#include <memory>
#include <optional>

namespace tarvello::test {

// Waits by running the event loop, not by blocking, because replies and continuations meant for
// this thread are delivered through it. A failure stored in the future is rethrown here, so a test
// expecting one uses failureOf instead.
template<typename T> T await(QFuture<T> future)
{
    const bool finished = QTest::qWaitFor([&] { return future.isFinished(); }, 30000);
    EXPECT_TRUE(finished) << "the operation never finished";
    // A void future has no result() to return, but waitForFinished still rethrows its exception,
    // so failed saves and removals are noticed as well.
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// The failure text of `future`, or "<no failure>" when it succeeded.
template<typename T> QString failureOf(QFuture<T> future)
{
    const bool finished = QTest::qWaitFor([&] { return future.isFinished(); }, 30000);
    EXPECT_TRUE(finished) << "the operation never finished";
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>)
            (void)future.result();
    } catch (const std::exception &error) {
        // Catching the common base class lets one helper serve extraction errors, record format
        // errors and the JSON library's own exceptions.
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no failure>");
}

// The text of a generateContent answer whose model text is `text`.
inline std::string geminiAnswer(const std::string &text)
{
    // The arrays are spelled out with array() because nlohmann reads a braced list of key and
    // value pairs as an object. dump() also escapes quotes and line breaks in the text, so tests
    // can pass raw JSON or fenced blocks.
    FakeOutsideServices::Json answer = { { "candidates",
        FakeOutsideServices::Json::array(
            { { { "content", { { "parts", FakeOutsideServices::Json::array({ { { "text", text } } }) } } } } }) } };
    return answer.dump();
}

class AiServiceTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Old overrides go first, since useForConfiguration then points the service addresses at
        // the double; clearing afterwards would send calls to the default addresses.
        config::clearOverrides();
        services = std::make_unique<FakeOutsideServices>();
        services->useForConfiguration();
        secure = std::make_shared<MemorySecureStore>();
        platform::setSecureStore(secure);
        preferences = std::make_shared<MemoryPreferenceStore>();
        platform::setPreferences(preferences);
        // The lambda reads the token member at each request, so a test can sign in or out between
        // two uploads without building a new service.
        service = std::make_unique<AIService>([this] { return QtFuture::makeReadyFuture(token); });
    }
    void TearDown() override
    {
        // The service goes before the double it talks to, so it never outlives the server at the
        // configured address.
        service.reset();
        services.reset();
        config::clearOverrides();
        PlatformTest::TearDown();
    }

    QString base() const { return QString::fromStdString(services->baseUrl()); }
    // Saved as the key screen saves it: a "no key" the service already read is forgotten.
    void storeKey(const QString &key = QString::fromLatin1(kTestKey)) { await(service->saveApiKey(key)); }
    size_t gatewayCalls() const { return services->count(FakeOutsideServices::gatewayPath); }
    size_t geminiCalls() const { return services->count(FakeOutsideServices::geminiPath()); }
    // The next `times` answers of the gateway.
    void scriptGateway(int status, const std::string &body, const std::string &type = "application/json", int times = 1)
    {
        // The reply is used for the given number of calls, after which the double goes back to its
        // normal answer. A test making several failing calls has to ask for as many or script
        // again.
        FakeOutsideServices::Scripted reply;
        reply.times = times;
        reply.status = status;
        reply.body = body;
        reply.contentType = type;
        services->script(FakeOutsideServices::gatewayPath, reply);
    }
    void scriptGemini(int status, const std::string &body, const std::string &type = "application/json", int times = 1)
    {
        FakeOutsideServices::Scripted reply;
        reply.times = times;
        reply.status = status;
        reply.body = body;
        reply.contentType = type;
        services->script(FakeOutsideServices::geminiPath(), reply);
    }

    static constexpr const char *kTestKey = "AIzaTestKey-0123456789abcdef";

    std::unique_ptr<FakeOutsideServices> services;
    std::shared_ptr<MemorySecureStore> secure;
    std::shared_ptr<MemoryPreferenceStore> preferences;
    std::optional<QString> token;
    // Declared last so that it is destroyed first: its token source points back into this fixture
    // and reads the token declared above.
    std::unique_ptr<AIService> service;
};

} // namespace tarvello::test
