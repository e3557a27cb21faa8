// The backend sign-in calls against the loopback doubles: replies, failures and messages.
#include "auth_test_support.h"

#include "core/config/config_values.h"
#include "core/config/service_address.h"
#include "features/auth/data/auth_keys.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

using Json = FakeOutsideServices::Json;
using Scripted = FakeOutsideServices::Scripted;

// The sign-in tests expect this one sentence when the connection is refused, when the backend
// answers too late and when the later identity step times out, so a user can't tell these causes
// apart.
const QString kConnectFailure
    = QStringLiteral("Could not connect to authentication server. Please check your internet connection.");
// Expected when a reply reports success but no usable tokens come of it. Both signIn and
// verifySignUpOtp give this message.
const QString kSecureSessionFailure
    = QStringLiteral("Could not establish a secure Firebase session. Please sign in again.");

// The reply is set for a single request, so each table row brings its own and does not lean on the
// row before.
Scripted json(int status, const Json &body)
{
    Scripted reply;
    reply.status = status;
    reply.body = body.dump();
    reply.times = 1;
    return reply;
}

// The page goes out as it stands, with an HTML content type, so the caller meets a body that is
// not JSON. An empty page is a case of its own in the sign-up table.
Scripted html(int status, const std::string &page)
{
    Scripted reply;
    reply.status = status;
    reply.body = page;
    reply.contentType = "text/html";
    reply.times = 1;
    return reply;
}

// A late answer, not a lost request: with passThrough the double still handles the call, so its
// effects, such as a new account, happen although the client has given up. It acts as a time-out
// only after shortTimeouts(), which the tests call before the request.
Scripted slow(int times = 1)
{
    Scripted reply;
    reply.delayMs = kBeyondTimeoutMs;
    reply.passThrough = true;
    reply.times = times;
    return reply;
}

// Holds the id and refresh tokens themselves, so no custom token has to be exchanged. It has no
// name or profile; tests that need those add them to the returned object.
Json completeTokens(bool onboarded)
{
    return { { "success", true }, { "idToken", "id-x" }, { "refreshToken", "r-x" }, { "uid", "uid-x" },
        { "onboardingCompleted", onboarded } };
}

// Tests script the next reply for a path, or let the double answer by itself, then await a call on
// auth and compare the result with what was staged. Staging is not logging in: the sign-in and
// code calls fill only the staged values, and no test in this suite activates them. The tables
// that stage tokens log out after each row, so a row can't pass or fail on tokens left by an
// earlier one.
class SignInCallsTest : public AuthServiceTest
{
protected:
    // Starts from testTimeouts() so that the limits not named here keep their test values. The
    // identity limit is cut as well, because a sign-in can go on to the identity service after the
    // backend has answered.
    void shortTimeouts()
    {
        AuthTimeouts timeouts = testTimeouts();
        timeouts.signIn = timeouts.signUp = timeouts.requestOtp = timeouts.verifyOtp = timeouts.verifySignUpOtp
            = timeouts.identity = kShortTimeoutMs;
        auth->setTimeouts(timeouts);
    }
    // Points every service at a port where nothing listens.
    void servicesDown()
    {
        // Leaves services empty, so a test that calls this can't script replies or count requests
        // afterwards.
        services.reset();
        const QString nowhere = QStringLiteral("http://127.0.0.1:9");
        for (const char *key : { "backend.base-url", "identity.auth-host", "identity.token-host", "pincode.base-url" })
            config::setOverride(QString::fromLatin1(key), nowhere);
    }
};

} // namespace

// The message comes from the best source at hand. The reply's own error is shown if it has one, a
// 401 without error gets a fixed text, a page that is not JSON gives its status number, and no
// reply at all gives kConnectFailure.
TEST_F(SignInCallsTest, SignInRepliesAndTheirResults)
{
    struct Case
    {
        const char *name;
        Scripted reply;
        bool success;
        QString message;
        bool onboarded;
    };
    // Success needs both the flag and usable tokens. Status 200 with success false fails with the
    // reply's error, while status 200 with success true still fails if there are no tokens or if
    // the identity service does not know the custom token.
    const Case cases[] = {
        { "complete tokens", json(200, completeTokens(true)), true, QStringLiteral("Signed in successfully"), true },
        { "onboarding flag must be JSON true",
            json(200,
                [] {
                    // The text "true" is not the Boolean true. The tokens are good, so sign-in
                    // succeeds, but the flag reads as false and the account counts as still
                    // onboarding.
                    Json j = completeTokens(false);
                    j["onboardingCompleted"] = "true";
                    return j;
                }()),
            true, QStringLiteral("Signed in successfully"), false },
        { "401 with error", json(401, { { "success", false }, { "error", "Account is locked" } }), false,
            QStringLiteral("Account is locked"), false },
        { "401 without error", json(401, { { "success", false } }), false, QStringLiteral("Invalid email or password"),
            false },
        { "200 with success false", json(200, { { "success", false }, { "error", "Email not verified" } }), false,
            QStringLiteral("Email not verified"), false },
        { "HTML error page", html(502, "<html><body>Bad Gateway</body></html>"), false,
            QStringLiteral("Server error (502). Please check your connection and try again."), false },
        { "success without tokens", json(200, { { "success", true } }), false, kSecureSessionFailure, false },
        { "unknown custom token", json(200, { { "success", true }, { "customToken", "forged" } }), false,
            kSecureSessionFailure, false },
        { "time-out", slow(), false, kConnectFailure, false },
    };
    // Needed for the time-out row, whose reply has to arrive after the client has stopped waiting.
    shortTimeouts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        services->script("/api/signin", c.reply);
        const SignInResult result = await(auth->signIn(QStringLiteral("ravi@shop.in"), QStringLiteral("pw")));
        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.onboardingCompleted, c.onboarded);
        // A failed row must leave nothing staged, otherwise a later activation could pick up a
        // session that was refused.
        EXPECT_EQ(auth->stagedIdToken().has_value(), c.success);
        // Holds for the successful rows too, since the tokens are only staged. Logging in takes a
        // separate call to activateStagedSession().
        EXPECT_FALSE(auth->isLoggedIn());
        await(auth->logout()); // drops what was staged
    }
}

// No reply is scripted, so the double checks the account itself and the sign-in takes the longer
// way: the backend first, then one exchange at signInWithCustomToken.
TEST_F(SignInCallsTest, SignInThroughTheIdentityServiceStagesANormalisedIdentity)
{
    const std::string uid = services->addAccount("ravi@shop.in", "Pass word 1", "Ravi", true);

    const SignInResult result = await(auth->signIn(QStringLiteral("  Ravi@Shop.IN "), QStringLiteral("Pass word 1")));

    ASSERT_TRUE(result.success) << result.message.toStdString();
    EXPECT_TRUE(result.onboardingCompleted);
    const auto sent = services->requests("/api/signin");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"email":"ravi@shop.in","password":"Pass word 1"})");
    EXPECT_EQ(sent[0].contentType, "application/json");
    EXPECT_EQ(services->count("/v1/accounts:signInWithCustomToken"), 1u);
    EXPECT_EQ(auth->stagedEmail(), QStringLiteral("ravi@shop.in"));
    EXPECT_EQ(auth->stagedUid(), QString::fromStdString(uid));
    // 3540 * 1000 is 3,540,000 ms, or 59 minutes from now. The match is exact, so nowMs() must
    // still give the instant at which the tokens were staged.
    EXPECT_EQ(auth->stagedExpiresAt(), nowMs() + 3540 * 1000);
    EXPECT_TRUE(auth->stagedOnboardingCompleted());
    EXPECT_EQ(auth->userName(), QStringLiteral("Ravi"));
}

TEST_F(SignInCallsTest, SignInCopiesTheProfileIntoThePreferencesOnly)
{
    // The old names at the top level compete with the nested profile, and the profile must win:
    // "Ravi Kumar" is stored, not "Old Name".
    Json reply = completeTokens(true);
    reply["name"] = "Old Name";
    reply["businessName"] = "Old Shop";
    reply["profile"] = { { "creator", { { "name", "Ravi Kumar" } } },
        { "business",
            { { "name", "Kumar Medicals" }, { "type", "Retail" }, { "phone", "" }, { "gstin", "27ABCDE1234F1Z5" } } },
        { "online", { { "businessEmail", "" } } } };
    services->script("/api/signin", json(200, reply));
    // Stored beforehand so that a skipped write shows. If the empty phone in the reply were
    // written, this number would be lost.
    preferences->setValue(auth_keys::businessPhone, QStringLiteral("98100 00000"));

    ASSERT_TRUE(await(auth->signIn(QStringLiteral("a@b.in"), QStringLiteral("pw"))).success);

    EXPECT_EQ(pref(auth_keys::userName), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(auth->userName(), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(pref(auth_keys::businessName), QStringLiteral("Kumar Medicals"));
    EXPECT_EQ(auth->businessName(), QStringLiteral("Kumar Medicals"));
    EXPECT_EQ(pref(auth_keys::businessType), QStringLiteral("Retail"));
    EXPECT_EQ(pref(auth_keys::businessPhone), QStringLiteral("98100 00000")); // an empty value leaves it
    EXPECT_EQ(pref(auth_keys::businessGstin), QStringLiteral("27ABCDE1234F1Z5"));
    // pref() gives "<absent>" for a key that was not stored, which sets it apart from an empty
    // value. The reply has no address, so none may appear, whereas the empty business email below
    // is stored.
    EXPECT_EQ(pref(auth_keys::businessAddress), QStringLiteral("<absent>"));
    EXPECT_EQ(pref(auth_keys::businessEmail), QString()); // present, even empty
    // No database entry may be logged yet. The journey test finds the business name in the
    // database only after it has activated the staged session.
    EXPECT_TRUE(log.matching(QStringLiteral("db")).isEmpty());
}

TEST_F(SignInCallsTest, SignInWithTheBackendDownReportsTheConnection)
{
    // The connection fails outright here instead of running into a limit, yet the message is the
    // same as for a time-out.
    servicesDown();
    const SignInResult result = await(auth->signIn(QStringLiteral("a@b.in"), QStringLiteral("pw")));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, kConnectFailure);
}

TEST_F(SignInCallsTest, APasswordIsNeverSentToAPlainHttpBackend)
{
    services->addAccount("a@b.in", "pw", "A");
    // Withdraws the exception that lets the tests use plain HTTP on the loopback address. The
    // account exists with this very password, so wrong credentials can't explain the failure.
    config::setOverride(config::kAllowLoopbackHttpKey, QStringLiteral("false"));
    const SignInResult result = await(auth->signIn(QStringLiteral("a@b.in"), QStringLiteral("pw")));
    EXPECT_FALSE(result.success);
    // This is the check that matters: a refusal after sending would also give success false, but
    // the password would already have left.
    EXPECT_EQ(services->count("/api/signin"), 0u);
    EXPECT_FALSE(auth->stagedIdToken().has_value());
}

TEST_F(SignInCallsTest, SignInWhoseIdentityServiceTimesOutReportsTheConnection)
{
    services->addAccount("a@b.in", "pw", "A");
    shortTimeouts();
    // Only the second step is late. The backend has already accepted the password by then, and
    // still nothing may stay staged.
    services->script("/v1/accounts:signInWithCustomToken", slow());
    const SignInResult result = await(auth->signIn(QStringLiteral("a@b.in"), QStringLiteral("pw")));
    EXPECT_EQ(result.message, kConnectFailure);
    EXPECT_FALSE(auth->stagedIdToken().has_value());
}

// Unlike sign-in, sign-up shows the text of an HTML error page: the tags and the line end are
// dropped and "Service Unavailable" remains. A page with no text gives "Unknown error" in its
// place.
TEST_F(SignInCallsTest, SignUpRepliesAndTheirResults)
{
    struct Case
    {
        const char *name;
        // No value means that nothing is scripted and the double handles the request itself, as in
        // the first row.
        std::optional<Scripted> reply;
        bool success;
        QString message;
    };
    const Case cases[] = {
        { "new account", std::nullopt, true, QStringLiteral("Verification code sent") },
        { "backend message", json(200, { { "success", true }, { "message", "Code mailed to you" } }), true,
            QStringLiteral("Code mailed to you") },
        { "duplicate account",
            json(409, { { "success", false }, { "error", "An account with this email already exists" } }), false,
            QStringLiteral("An account with this email already exists") },
        { "failure without error", json(400, { { "success", false } }), false, QStringLiteral("Sign up failed") },
        { "HTML status page", html(503, "<html><body><h1>Service Unavailable</h1></body></html>\n"), false,
            QStringLiteral("Server error (503): Service Unavailable") },
        { "empty body", html(500, ""), false, QStringLiteral("Server error (500): Unknown error") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply)
            services->script("/api/signup", *c.reply);
        const PlainResult result
            = await(auth->signUp(QStringLiteral("new@shop.in"), QStringLiteral("  Ravi "), QStringLiteral(" pw ")));
        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.message, c.message);
    }
    const auto sent = services->requests("/api/signup");
    ASSERT_EQ(sent.size(), 6u); // a reply, even an error, is never sent again
    // The name is trimmed, from "  Ravi " to "Ravi", but the password keeps its outer blanks,
    // because they may be part of it.
    EXPECT_EQ(sent[0].body, R"({"name":"Ravi","email":"new@shop.in","password":" pw "})");
}

TEST_F(SignInCallsTest, SignUpRetriesOnceWhenNoReplyCameWithoutMakingASecondAccount)
{
    shortTimeouts();
    // Only one slow reply is scripted, so the second attempt gets the double's normal answer and
    // the user sees a success.
    services->script("/api/signup", slow()); // the backend takes the first one but answers too late

    const PlainResult result
        = await(auth->signUp(QStringLiteral("new@shop.in"), QStringLiteral("Ravi"), QStringLiteral("pw")));

    EXPECT_TRUE(result.success) << result.message.toStdString();
    EXPECT_EQ(result.message, QStringLiteral("Verification code sent"));
    EXPECT_EQ(services->count("/api/signup"), 2u);
    // The late first request may still be in progress when the result is in, so the count is
    // polled for up to five seconds before it is compared. Two requests must end in one account.
    EXPECT_TRUE(QTest::qWaitFor([&] { return services->accountCount() == 1; }, 5000));
    EXPECT_EQ(services->accountCount(), 1u);
}

TEST_F(SignInCallsTest, SignUpGivesUpAfterTwoAttemptsWithoutReply)
{
    shortTimeouts();
    // Covers both attempts, so neither gets an answer in time. The count of 2 shows that no third
    // one follows.
    services->script("/api/signup", slow(2));
    const PlainResult result
        = await(auth->signUp(QStringLiteral("new@shop.in"), QStringLiteral("Ravi"), QStringLiteral("pw")));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, QStringLiteral("Could not connect to server. Please check your internet connection."));
    EXPECT_EQ(services->count("/api/signup"), 2u);
}

TEST_F(SignInCallsTest, RequestOtpIsTrueOnlyWhenTheBackendAccepts)
{
    services->addAccount("known@shop.in", "pw", "K");
    EXPECT_TRUE(await(auth->requestOtp(QStringLiteral(" Known@Shop.in"))));
    EXPECT_EQ(services->requests("/api/send-otp")[0].body, R"({"email":"known@shop.in"})");
    EXPECT_FALSE(await(auth->requestOtp(QStringLiteral("stranger@shop.in"))));
    shortTimeouts();
    // The address is the one accepted above, so this time false can only stem from the late reply.
    services->script("/api/send-otp", slow());
    EXPECT_FALSE(await(auth->requestOtp(QStringLiteral("known@shop.in"))));
}

TEST_F(SignInCallsTest, VerifyOtpWithTheMailedCodeStagesTheAccount)
{
    const std::string uid = services->addAccount("known@shop.in", "pw", "K", true);
    services->setOnboardingRecord(
        uid, true, { { "creator", { { "name", "Kiran" } } }, { "business", { { "name", "" } } } });
    ASSERT_TRUE(await(auth->requestOtp(QStringLiteral("known@shop.in"))));
    // Read after requestOtp(), which has the code mailed. value() throws if there is none, so the
    // test stops here.
    const std::string code = services->codeFor("known@shop.in").value();

    // A wrong code must fail without using up the mailed one, which is accepted in the next call.
    EXPECT_FALSE(await(auth->verifyOtp(QStringLiteral("known@shop.in"), QStringLiteral("000000"))));
    EXPECT_TRUE(await(
        auth->verifyOtp(QStringLiteral("known@shop.in"), QStringLiteral(" %1 ").arg(QString::fromStdString(code)))));

    // The code was passed with a blank on each side and goes out trimmed. The wrong attempt was
    // also a request to this path, so the last one is taken.
    EXPECT_EQ(
        services->requests("/api/verify-otp").back().body, R"({"email":"known@shop.in","otp":")" + code + R"("})");
    EXPECT_EQ(auth->stagedUid(), QString::fromStdString(uid));
    EXPECT_TRUE(auth->stagedOnboardingCompleted());
    EXPECT_EQ(auth->userName(), QStringLiteral("Kiran"));
    EXPECT_EQ(pref(auth_keys::businessName), QString()); // present, so stored even when empty
}

TEST_F(SignInCallsTest, VerifyOtpReplies)
{
    // Shows that verifyOtp goes by the status and the tokens, not by the success flag as signIn
    // does. The reverse case is in the table: complete tokens with status 400 are refused.
    Json tokensButNotSuccess = completeTokens(true);
    tokensButNotSuccess["success"] = false;
    // Names in a reply whose onboarding is still pending must not be stored. verifySignUpOtp
    // differs here and does take them.
    Json stillOnboarding = completeTokens(false);
    stillOnboarding["profile"]
        = { { "creator", { { "name", "Someone" } } }, { "business", { { "name", "Their Shop" } } } };
    struct Case
    {
        const char *name;
        Scripted reply;
        bool verified;
    };
    const Case cases[] = {
        { "success false is not consulted", json(200, tokensButNotSuccess), true },
        { "onboarding pending keeps the names", json(200, stillOnboarding), true },
        { "no tokens", json(200, { { "success", true } }), false },
        { "HTML page", html(200, "<html></html>"), false },
        { "error status", json(400, completeTokens(true)), false },
        { "time-out", slow(), false },
    };
    shortTimeouts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        services->script("/api/verify-otp", c.reply);
        EXPECT_EQ(await(auth->verifyOtp(QStringLiteral("a@b.in"), QStringLiteral("123456"))), c.verified);
        EXPECT_EQ(auth->stagedIdToken().has_value(), c.verified);
        // True for the verified rows as well: one carries no names, and the other carries them
        // with onboarding pending.
        EXPECT_FALSE(auth->userName().has_value());
        EXPECT_EQ(pref(auth_keys::userName), QStringLiteral("<absent>"));
        // Drops the staged tokens. Without this, the "no tokens" row would still find those of the
        // row before it.
        await(auth->logout());
    }
}

TEST_F(SignInCallsTest, VerifySignUpOtpReplies)
{
    // Onboarding is pending here too, yet the names are expected in the preferences, because this
    // call takes them from a fresh sign-up.
    Json withNames = completeTokens(false);
    withNames["name"] = "Ravi";
    withNames["profile"] = { { "business", { { "name", "Ravi Stores" } } } };
    struct Case
    {
        const char *name;
        Scripted reply;
        bool success;
        QString message;
    };
    // When no readable answer comes, this call adds the cause to its message, the status or the
    // time-out, where signIn gives one fixed sentence. An error in the reply still comes first.
    const Case cases[] = {
        { "verified", json(200, withNames), true, QStringLiteral("Account verified successfully") },
        { "wrong code with error", json(400, { { "success", false }, { "error", "Code expired" } }), false,
            QStringLiteral("Code expired") },
        { "wrong code without error", json(400, { { "success", false } }), false,
            QStringLiteral("Invalid verification code") },
        { "success without tokens", json(200, { { "success", true } }), false, kSecureSessionFailure },
        { "HTML page", html(502, "<html>Bad Gateway</html>"), false,
            QStringLiteral("Could not connect to server: Unexpected reply from server (status 502)") },
        { "time-out", slow(), false, QStringLiteral("Could not connect to server: The request timed out") },
    };
    shortTimeouts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        services->script("/api/verify-signup-otp", c.reply);
        const SignInResult result = await(auth->verifySignUpOtp(QStringLiteral("a@b.in"), QStringLiteral("123456")));
        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.message, c.message);
        // Also false for the verified row, whose reply says that onboarding is not completed.
        EXPECT_FALSE(result.onboardingCompleted);
        EXPECT_EQ(auth->stagedIdToken().has_value(), c.success);
        if (c.success) {
            EXPECT_EQ(auth->userName(), QStringLiteral("Ravi"));
            EXPECT_EQ(pref(auth_keys::businessName), QStringLiteral("Ravi Stores"));
        }
        await(auth->logout());
    }
}

TEST_F(SignInCallsTest, PasswordResetReplies)
{
    services->addAccount("known@shop.in", "pw", "K");
    struct Case
    {
        const char *name;
        std::optional<Scripted> reply;
        QString email;
        bool success;
        QString message;
    };
    // Known identity codes become readable sentences, and an unknown code is shown as it is. The
    // code for too many attempts comes with extra text after a colon, so comparing the whole
    // message with the bare code would miss it. An error object without a message gets the general
    // text.
    const Case cases[] = {
        { "known address", std::nullopt, QStringLiteral(" Known@Shop.in "), true,
            QStringLiteral("Password reset link sent to known@shop.in. Please check your inbox & spam folder.") },
        { "unknown address", std::nullopt, QStringLiteral("nobody@shop.in"), false,
            QStringLiteral("No account found with this email address. Please check your email or sign up.") },
        { "invalid address", json(400, { { "error", { { "message", "INVALID_EMAIL" } } } }), QStringLiteral("x@y"),
            false, QStringLiteral("The email address is not valid.") },
        { "too many attempts",
            json(400, { { "error", { { "message", "TOO_MANY_ATTEMPTS_TRY_LATER : Try again later." } } } }),
            QStringLiteral("known@shop.in"), false,
            QStringLiteral("Too many attempts. Please try again after a few minutes.") },
        { "other identity error", json(400, { { "error", { { "message", "OPERATION_NOT_ALLOWED" } } } }),
            QStringLiteral("known@shop.in"), false, QStringLiteral("OPERATION_NOT_ALLOWED") },
        { "error without message", json(500, { { "error", Json::object() } }), QStringLiteral("known@shop.in"), false,
            QStringLiteral("Failed to send password reset email") },
        { "HTML page", html(502, "<html>Bad Gateway</html>"), QStringLiteral("known@shop.in"), false,
            QStringLiteral("Could not connect to Firebase: The reply could not be read (status 502)") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply)
            services->script("/v1/accounts:sendOobCode", *c.reply);
        const PlainResult result = await(auth->sendPasswordResetEmail(c.email));
        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.message, c.message);
    }
    const auto sent = services->requests("/v1/accounts:sendOobCode");
    EXPECT_EQ(sent[0].body, R"({"requestType":"PASSWORD_RESET","email":"known@shop.in"})");
    // The key travels in the query string, not in the JSON body.
    EXPECT_EQ(sent[0].query, std::string("key=") + FakeOutsideServices::apiKey);
}

TEST_F(SignInCallsTest, PasswordResetWithoutAddressSendsNothing)
{
    // Three blanks trim to nothing, so the call has to stop before the network. The check below
    // covers requests to any path, not only the reset path.
    const PlainResult result = await(auth->sendPasswordResetEmail(QStringLiteral("   ")));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, QStringLiteral("Please enter your email address"));
    EXPECT_TRUE(services->requests().empty());
}

TEST_F(SignInCallsTest, PasswordResetWithTheServiceDownReportsIt)
{
    servicesDown();
    const PlainResult result = await(auth->sendPasswordResetEmail(QStringLiteral("a@b.in")));
    EXPECT_FALSE(result.success);
    // Only the start is compared, since the rest is the network error's own text and can vary.
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Could not connect to Firebase: ")))
        << result.message.toStdString();
}
