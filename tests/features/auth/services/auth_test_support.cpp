// Shared pieces of the sign-in service tests.
#include "auth_test_support.h"

#include "core/config/config_values.h"
#include "core/platform/platform_services.h"
#include "features/auth/data/pincode_service.h"

namespace tarvello::test {

void AuthServiceTest::SetUp()
{
    PlatformTest::SetUp();
    preferences = std::make_shared<RecordingPreferences>(log);
    secure = std::make_shared<RecordingSecureStore>(log);
    clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
    platform::setPreferences(preferences);
    platform::setSecureStore(secure);
    platform::setClock(clock);
    config::clearOverrides();
    services = std::make_unique<FakeOutsideServices>();
    services->useForConfiguration();
    database = std::make_unique<FakeBusinessDatabase>(log);
    // Built last, so that the stores, the clock and the configured doubles are in place before the
    // service exists. A test that needs other doubles has to change them after SetUp.
    auth = std::make_unique<AuthService>();
    auth->setTimeouts(testTimeouts());
    auth->setBusinessDatabase(database->hooks());
}

void AuthServiceTest::TearDown()
{
    // The service goes first: its hooks point into `database`, and its requests go to `services`,
    // so neither may disappear before it.
    auth.reset();
    services.reset();
    config::clearOverrides();
    PincodeService::setTimeoutMs(6000);
    PlatformTest::TearDown();
}

void AuthServiceTest::stageIdentity(const QString &email, const std::string &uid, bool onboarded)
{
    const auto [idToken, refreshToken] = services->issueTokens(uid);
    // The public way to stage is a verified sign-in; a scripted backend reply gives one.
    FakeOutsideServices::Scripted reply;
    reply.body = FakeOutsideServices::Json {
        { "success", true }, { "idToken", idToken }, { "refreshToken", refreshToken }, { "uid", uid },
        { "onboardingCompleted", onboarded }
    }.dump();
    // Limits the script to the one sign-in below, so that it does not answer later ones.
    reply.times = 1;
    services->script("/api/signin", reply);
    const SignInResult result = await(auth->signIn(email, QStringLiteral("secret")));
    // A failure leaves only this helper. signInAs would carry on and then fail at its own check of
    // the activation.
    ASSERT_TRUE(result.success) << result.message.toStdString();
}

void AuthServiceTest::signInAs(const QString &email, const std::string &uid, bool onboarded)
{
    stageIdentity(email, uid, onboarded);
    ASSERT_TRUE(await(auth->activateStagedSession()));
    // Drops the events of signing in, so a test sees only its own.
    log.clear();
}

QString AuthServiceTest::pref(const QString &key) const
{
    // The marker tells a missing key apart from a stored value.
    return preferences->getString(key, QStringLiteral("<absent>"));
}

} // namespace tarvello::test
