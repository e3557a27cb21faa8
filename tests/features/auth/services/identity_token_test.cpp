// Identity credentials from backend replies, and the current id token with its refresh.
#include "auth_test_support.h"

#include "features/auth/data/auth_keys.h"

#include <QtTest/QSignalSpy>

using namespace tarvello;
using namespace tarvello::test;

namespace {

using Json = FakeOutsideServices::Json;

class IdentityTokenTest : public AuthServiceTest
{
protected:
    void customTokenReply(const Json &reply)
    {
        FakeOutsideServices::Scripted scripted;
        scripted.body = reply.dump();
        scripted.times = 1;
        services->script("/v1/accounts:signInWithCustomToken", scripted);
    }
    std::optional<IdentityCredentials> fromCustomToken(const QString &uid = QStringLiteral("uid-1"))
    {
        return await(auth->firebaseCredentials(QStringLiteral("custom-token"), std::nullopt, std::nullopt, uid));
    }
    void storeTokens(const QString &idToken, const QString &refreshToken, const QString &expiresAt)
    {
        secure->write(auth_keys::idToken, idToken);
        secure->write(auth_keys::refreshToken, refreshToken);
        secure->write(auth_keys::tokenExpiresAt, expiresAt);
    }
};

} // namespace

TEST_F(IdentityTokenTest, CompleteBackendTokensNeedNoIdentityCall)
{
    const auto credentials = await(auth->firebaseCredentials(
        QStringLiteral("custom"), QStringLiteral("id"), QStringLiteral("refresh"), QStringLiteral("uid-1")));
    ASSERT_TRUE(credentials.has_value());
    EXPECT_EQ(credentials->idToken, QStringLiteral("id"));
    EXPECT_EQ(credentials->refreshToken, QStringLiteral("refresh"));
    EXPECT_EQ(credentials->uid, QStringLiteral("uid-1"));
    EXPECT_EQ(credentials->expiresAt, nowMs() + 3000 * 1000);
    EXPECT_EQ(services->count("/v1/accounts:signInWithCustomToken"), 0u);
}

TEST_F(IdentityTokenTest, CustomTokenSignInSendsTheTokenAndTheApiKey)
{
    customTokenReply(
        { { "idToken", "id-1" }, { "refreshToken", "r-1" }, { "localId", "uid-9" }, { "expiresIn", "3600" } });
    const auto credentials = fromCustomToken();
    ASSERT_TRUE(credentials.has_value());
    EXPECT_EQ(credentials->uid, QStringLiteral("uid-9"));

    const auto sent = services->requests("/v1/accounts:signInWithCustomToken");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"token":"custom-token","returnSecureToken":true})");
    EXPECT_EQ(sent[0].contentType, "application/json");
    EXPECT_EQ(sent[0].query, std::string("key=") + FakeOutsideServices::apiKey);
}

TEST_F(IdentityTokenTest, TokenLifeKeepsAMinuteOfMargin)
{
    struct Case
    {
        const char *name;
        Json expiresIn;
        qint64 expectedSeconds;
    };
    const Case cases[] = {
        { "45 s is used as it is", Json(45), 45 },
        { "60 s is used as it is", Json("60"), 60 },
        { "3600 s less a minute", Json("3600"), 3540 },
        { "missing", Json(), 3540 },
        { "not a number", Json("soon"), 3540 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json reply = { { "idToken", "id-1" }, { "refreshToken", "r-1" }, { "localId", "uid-1" } };
        if (!c.expiresIn.is_null())
            reply["expiresIn"] = c.expiresIn;
        customTokenReply(reply);
        const auto credentials = fromCustomToken();
        ASSERT_TRUE(credentials.has_value());
        EXPECT_EQ(credentials->expiresAt, nowMs() + c.expectedSeconds * 1000);
    }
}

TEST_F(IdentityTokenTest, CustomTokenResolution)
{
    struct Case
    {
        const char *name;
        int status;
        std::string body;
        bool resolved;
        bool throws;
    };
    const Case cases[] = {
        { "no localId falls back to the uid", 200, R"({"idToken":"i","refreshToken":"r","expiresIn":"3600"})", true,
            false },
        { "missing refresh token", 200, R"({"idToken":"i","localId":"u"})", false, false },
        { "identity error status", 400, R"({"error":{"message":"INVALID_CUSTOM_TOKEN"}})", false, false },
        { "HTML at status 200", 200, "<html>oops</html>", false, true },
        { "a JSON list", 200, "[1,2]", false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOutsideServices::Scripted reply;
        reply.status = c.status;
        reply.body = c.body;
        reply.times = 1;
        services->script("/v1/accounts:signInWithCustomToken", reply);
        auto future
            = auth->firebaseCredentials(QStringLiteral("ct"), std::nullopt, std::nullopt, QStringLiteral("uid-given"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
        if (c.throws) {
            EXPECT_THROW(future.result(), std::runtime_error);
            continue;
        }
        const auto credentials = future.result();
        EXPECT_EQ(credentials.has_value(), c.resolved);
        if (credentials) {
            EXPECT_EQ(credentials->uid, QStringLiteral("uid-given"));
        }
    }
}

TEST_F(IdentityTokenTest, NoTokensAtAllResolveToNothingWithoutACall)
{
    EXPECT_FALSE(
        await(auth->firebaseCredentials(std::nullopt, QStringLiteral("id"), std::nullopt, QStringLiteral("u"))));
    EXPECT_FALSE(await(auth->firebaseCredentials(QString(), std::nullopt, std::nullopt, std::nullopt)));
    EXPECT_EQ(services->requests().size(), 0u);
}

TEST_F(IdentityTokenTest, CustomTokenTimeOutReachesTheCaller)
{
    auto timeouts = testTimeouts();
    timeouts.identity = kShortTimeoutMs;
    auth->setTimeouts(timeouts);
    services->delay("/v1/accounts:signInWithCustomToken", kBeyondTimeoutMs);
    auto future = auth->firebaseCredentials(QStringLiteral("ct"), std::nullopt, std::nullopt, QStringLiteral("u"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
    EXPECT_THROW(future.result(), std::runtime_error);
}

TEST_F(IdentityTokenTest, AValidStoredTokenIsReturnedWithoutRefresh)
{
    signInAs(QStringLiteral("a@b.in"), "uid-1");
    storeTokens(QStringLiteral("stored-id"), QStringLiteral("stored-refresh"), QString::number(nowMs() + 1000));
    EXPECT_EQ(await(auth->getFirebaseIdToken()), QStringLiteral("stored-id"));
    EXPECT_EQ(services->count("/v1/token"), 0u);
}

TEST_F(IdentityTokenTest, AnExpiredOrUnreadableExpiryRefreshesAndStoresTheNewTokens)
{
    const std::string uid = services->addAccount("a@b.in", "pw", "A");
    signInAs(QStringLiteral("a@b.in"), uid);
    for (const QString &expiry : { QString::number(nowMs()), QStringLiteral("tomorrow"), QString() }) {
        SCOPED_TRACE(expiry.toStdString());
        const auto [idToken, refreshToken] = services->issueTokens(uid);
        storeTokens(QStringLiteral("old-id"), QString::fromStdString(refreshToken), expiry);
        const size_t before = services->count("/v1/token");

        const std::optional<QString> token = await(auth->getFirebaseIdToken());

        ASSERT_TRUE(token.has_value());
        EXPECT_NE(*token, QStringLiteral("old-id"));
        EXPECT_EQ(secure->read(auth_keys::idToken), *token);
        EXPECT_EQ(secure->read(auth_keys::tokenExpiresAt), QString::number(nowMs() + 3540 * 1000));
        EXPECT_NE(secure->read(auth_keys::refreshToken), QString::fromStdString(refreshToken));
        const auto sent = services->requests("/v1/token");
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(sent.back().body, "grant_type=refresh_token&refresh_token=" + refreshToken);
    }
}

TEST_F(IdentityTokenTest, RefreshFailuresGiveNothingAndKeepTheStoredTokens)
{
    signInAs(QStringLiteral("a@b.in"), "uid-1");
    struct Case
    {
        const char *name;
        FakeOutsideServices::Scripted reply;
    };
    FakeOutsideServices::Scripted slow;
    slow.delayMs = kBeyondTimeoutMs;
    slow.passThrough = true;
    const Case cases[] = {
        { "error status", { 400, R"({"error":{"message":"INVALID_REFRESH_TOKEN"}})" } },
        { "HTML page", { 200, "<html><body>Bad gateway</body></html>", "text/html" } },
        { "no refresh token", { 200, R"({"id_token":"new","user_id":"uid-1"})" } },
        { "time-out", slow },
    };
    auto timeouts = testTimeouts();
    timeouts.identity = kShortTimeoutMs;
    auth->setTimeouts(timeouts);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeTokens(QStringLiteral("old-id"), QStringLiteral("old-refresh"), QStringLiteral("0"));
        FakeOutsideServices::Scripted reply = c.reply;
        reply.times = 1;
        services->script("/v1/token", reply);
        EXPECT_FALSE(await(auth->getFirebaseIdToken()).has_value());
        EXPECT_EQ(secure->read(auth_keys::refreshToken), QStringLiteral("old-refresh"));
        EXPECT_TRUE(auth->isLoggedIn());
    }
}

TEST_F(IdentityTokenTest, NoRefreshTokenMeansNoToken)
{
    storeTokens(QStringLiteral("old-id"), QString(), QStringLiteral("0"));
    EXPECT_FALSE(await(auth->getFirebaseIdToken()).has_value());
    EXPECT_EQ(services->count("/v1/token"), 0u);
}

TEST_F(IdentityTokenTest, ARefreshWithoutAKnownUidIsRefused)
{
    const auto [idToken, refreshToken] = services->issueTokens("uid-1");
    storeTokens(QStringLiteral("old-id"), QString::fromStdString(refreshToken), QStringLiteral("0"));
    EXPECT_FALSE(await(auth->getFirebaseIdToken()).has_value());
    EXPECT_EQ(secure->read(auth_keys::idToken), QStringLiteral("old-id"));
}

TEST_F(IdentityTokenTest, ARefreshForAnotherAccountIsRefusedAndEndsTheSession)
{
    signInAs(QStringLiteral("a@b.in"), "uid-1");
    const auto [idToken, refreshToken] = services->issueTokens("uid-somebody-else");
    storeTokens(QStringLiteral("old-id"), QString::fromStdString(refreshToken), QStringLiteral("0"));
    QSignalSpy changed(auth.get(), &AuthService::changed);

    EXPECT_FALSE(await(auth->getFirebaseIdToken()).has_value());

    EXPECT_FALSE(auth->isLoggedIn());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(secure->read(auth_keys::idToken).has_value());
    EXPECT_FALSE(secure->read(auth_keys::refreshToken).has_value());
}

TEST_F(IdentityTokenTest, ARefreshThatOutlivesItsSessionChangesNothing)
{
    signInAs(QStringLiteral("a@b.in"), "uid-1");
    const auto [idToken, refreshToken] = services->issueTokens("uid-1");
    storeTokens(QStringLiteral("old-id"), QString::fromStdString(refreshToken), QStringLiteral("0"));
    services->delay("/v1/token", 300, 1);
    auto refreshing = auth->getFirebaseIdToken();

    ASSERT_TRUE(QTest::qWaitFor([&] { return services->count("/v1/token") == 1; }, 10000));
    await(auth->logout());
    signInAs(QStringLiteral("other@b.in"), "uid-2");
    const std::optional<QString> otherToken = secure->read(auth_keys::idToken);

    EXPECT_FALSE(await(refreshing).has_value());
    EXPECT_TRUE(auth->isLoggedIn()); // the new account is not signed out
    EXPECT_EQ(auth->uid(), QStringLiteral("uid-2"));
    EXPECT_EQ(secure->read(auth_keys::idToken), otherToken);
}
