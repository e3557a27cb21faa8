// A new shopkeeper's whole way in, against the doubles: sign up, verify the mailed code,
// activate, finish onboarding, sign out, and come back by password and by one-time code.
#include "auth_test_support.h"

#include "features/auth/data/auth_keys.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Adds nothing to the shared fixture and only gives the journey a suite name of its own.
class SignUpJourneyTest : public AuthServiceTest
{
};

} // namespace

// One long test, because each stage works on what the last one left in the stores and in the
// double. ASSERT is used where the next step could not go on after a failure.
TEST_F(SignUpJourneyTest, NewUserSignsUpOnboardsAndSignsInAgain)
{
    auth->init();
    ASSERT_TRUE(
        await(auth->signUp(QStringLiteral("Asha@Kirana.in"), QStringLiteral("Asha"), QStringLiteral("s3cret pw")))
            .success);
    const std::optional<std::string> code = services->codeFor("asha@kirana.in");
    ASSERT_TRUE(code.has_value());

    const SignInResult verified
        = await(auth->verifySignUpOtp(QStringLiteral("asha@kirana.in"), QString::fromStdString(*code)));
    ASSERT_TRUE(verified.success) << verified.message.toStdString();
    EXPECT_FALSE(verified.onboardingCompleted);
    ASSERT_TRUE(auth->stagedIdToken().has_value());
    // Turns the staged tokens into the live session. Up to here the verified account is not logged
    // in.
    ASSERT_TRUE(await(auth->activateStagedSession()));
    EXPECT_TRUE(auth->isLoggedIn());
    EXPECT_FALSE(auth->onboardingCompleted()); // the guard sends this account to the wizard
    EXPECT_EQ(auth->cachedUserName(), QStringLiteral("Asha"));
    // Kept for the two later returns, which must lead to this same account.
    const QString uid = auth->currentUserId();
    EXPECT_TRUE(uid.startsWith(QStringLiteral("uid-")));

    UserOnboardingModel answers;
    answers.creator.name = QStringLiteral("Asha");
    answers.business
        = { QStringLiteral("Asha Kirana"), QStringLiteral("Retail"), QStringLiteral("grocery"), std::nullopt };
    answers.location.pincode = QStringLiteral("560001");
    answers.online = { std::nullopt, QStringLiteral("asha@kirana.in"), std::nullopt };
    ASSERT_TRUE(await(auth->saveOnboardingProfile(answers)));
    ASSERT_TRUE(services->onboardingRecord(uid.toStdString()).has_value());

    // Expired token: the profile fetch refreshes it first.
    secure->write(auth_keys::tokenExpiresAt, QStringLiteral("0"));
    const std::optional<JsonMap> profile = await(auth->fetchCreatorProfile());
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ((*profile)["business"]["name"], "Asha Kirana");
    // An expiry of 0 lies in the past, so the fetch needs a new token. The count of 1 also shows
    // that no earlier step refreshed.
    EXPECT_EQ(services->count("/v1/token"), 1u);

    await(auth->logout());
    EXPECT_FALSE(auth->isLoggedIn());
    EXPECT_FALSE(secure->read(auth_keys::idToken).has_value());

    const SignInResult again = await(auth->signIn(QStringLiteral("asha@kirana.in"), QStringLiteral("s3cret pw")));
    ASSERT_TRUE(again.success) << again.message.toStdString();
    // False at the first verification and true now, because the saved profile marks the account as
    // onboarded on the backend.
    EXPECT_TRUE(again.onboardingCompleted);
    EXPECT_EQ(auth->businessName(), QStringLiteral("Asha Kirana"));
    ASSERT_TRUE(await(auth->activateStagedSession()));
    EXPECT_EQ(auth->currentUserId(), uid);
    EXPECT_TRUE(auth->onboardingCompleted());
    // After activation the business name is in the database as well, not just in the preferences
    // that sign-in fills.
    EXPECT_EQ(database->setting(auth_keys::businessName), QStringLiteral("Asha Kirana"));

    await(auth->logout());
    ASSERT_TRUE(await(auth->requestOtp(QStringLiteral("asha@kirana.in"))));
    // The code is looked up again after the new request, since the one from sign-up belongs to an
    // earlier step.
    ASSERT_TRUE(await(auth->verifyOtp(
        QStringLiteral("asha@kirana.in"), QString::fromStdString(*services->codeFor("asha@kirana.in")))));
    EXPECT_TRUE(auth->stagedOnboardingCompleted());
    ASSERT_TRUE(await(auth->activateStagedSession()));
    EXPECT_EQ(auth->currentUserId(), uid);
    // Sign-up, password and one-time code all ended in a single account.
    EXPECT_EQ(services->accountCount(), 1u);
}
