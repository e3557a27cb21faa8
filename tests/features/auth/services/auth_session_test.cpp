// The session values, their display forms, start-up restore, activation and logout.
#include "auth_test_support.h"

#include "features/auth/data/auth_keys.h"

#include <QtTest/QSignalSpy>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class AuthSessionTest : public AuthServiceTest
{
};

// The order counts, since the list is compared entry by entry with the log. Keys that were not
// stored appear too, because the recording store logs a removal before it looks for the key. The
// names are spelled out instead of taken from auth_keys, so renaming a stored key makes the tests
// fail. A key added to logout has to be added here at its place.
const QStringList kLogoutRemovals = {
    QStringLiteral("pref remove auth_is_logged_in"),
    QStringLiteral("pref remove auth_user_email"),
    QStringLiteral("pref remove auth_firebase_uid"),
    QStringLiteral("pref remove auth_onboarding_completed"),
    QStringLiteral("pref remove businessName"),
    QStringLiteral("pref remove businessEmail"),
    QStringLiteral("pref remove businessPhone"),
    QStringLiteral("pref remove businessAddress"),
    QStringLiteral("pref remove businessPincode"),
    QStringLiteral("pref remove businessGstin"),
    QStringLiteral("pref remove businessCategory"),
    QStringLiteral("pref remove businessType"),
    QStringLiteral("pref remove businessWebsite"),
    QStringLiteral("pref remove businessSocial"),
    QStringLiteral("pref remove userName"),
    QStringLiteral("pref remove zirizir_azurede_riri"),
    QStringLiteral("pref remove diriviz_azar_oderid_ovivi"),
};

} // namespace

TEST_F(AuthSessionTest, FirstStartWithEmptyStoresIsSignedOutAsTheLocalDefaultUser)
{
    auth->init();
    EXPECT_FALSE(auth->isLoggedIn());
    EXPECT_FALSE(auth->onboardingCompleted());
    // The plain accessors report a missing value as empty, while currentUserId and the cached
    // names replace it with a fallback that can be shown or used directly.
    EXPECT_FALSE(auth->userEmail().has_value());
    EXPECT_FALSE(auth->uid().has_value());
    EXPECT_FALSE(auth->businessName().has_value());
    EXPECT_FALSE(auth->userName().has_value());
    EXPECT_EQ(auth->currentUserId(), QStringLiteral("local_default_user"));
    EXPECT_EQ(auth->cachedBusinessName(), QStringLiteral("My Store"));
    EXPECT_EQ(auth->cachedUserName(), QStringLiteral("User"));
}

TEST_F(AuthSessionTest, InitRestoresTheSessionAndWakesTheBackend)
{
    preferences->setValue(auth_keys::isLoggedIn, true);
    preferences->setValue(auth_keys::userEmail, QStringLiteral(" Owner@Shop.IN "));
    preferences->setValue(auth_keys::onboardingCompleted, true);
    preferences->setValue(auth_keys::firebaseUid, QStringLiteral("uid-7"));
    preferences->setValue(auth_keys::businessName, QStringLiteral("Gupta Medicals"));
    preferences->setValue(auth_keys::userName, QStringLiteral("Ravi"));
    // Drops the events of the set-up above, so that the log holds only what init() does.
    log.clear();

    auth->init();

    EXPECT_TRUE(auth->isLoggedIn());
    EXPECT_TRUE(auth->onboardingCompleted());
    EXPECT_EQ(auth->userEmail(), QStringLiteral("owner@shop.in"));
    EXPECT_EQ(auth->uid(), QStringLiteral("uid-7"));
    EXPECT_EQ(auth->cachedBusinessName(), QStringLiteral("Gupta Medicals"));
    EXPECT_EQ(auth->cachedUserName(), QStringLiteral("Ravi"));
    EXPECT_TRUE(log.matching(QStringLiteral("secure")).isEmpty()); // tokens stay where they are
    // The wake-up call is not finished when init() returns, so the test spins the event loop until
    // the double has counted one request, for at most ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return services->count("/api/health") == 1; }, 10000));
}

TEST_F(AuthSessionTest, CurrentUserIdPrefersTheUidThenTheEmail)
{
    struct Case
    {
        std::optional<QString> email;
        std::optional<QString> uid;
        QString expected;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt, QStringLiteral("local_default_user") },
        { QStringLiteral("a@b.in"), std::nullopt, QStringLiteral("a@b.in") },
        { QStringLiteral("a@b.in"), QStringLiteral("uid-1"), QStringLiteral("uid-1") },
        { std::nullopt, QStringLiteral("uid-1"), QStringLiteral("uid-1") },
    };
    for (const Case &c : cases) {
        preferences->remove(auth_keys::userEmail);
        preferences->remove(auth_keys::firebaseUid);
        if (c.email)
            preferences->setValue(auth_keys::userEmail, *c.email);
        if (c.uid)
            preferences->setValue(auth_keys::firebaseUid, *c.uid);
        // init() runs again for each row so that the service takes up the values just stored.
        auth->init();
        EXPECT_EQ(auth->currentUserId(), c.expected);
    }
}

TEST_F(AuthSessionTest, CachedNamesAreTrimmedAndFallBackWhenBlank)
{
    struct Case
    {
        std::optional<QString> stored;
        QString business;
        QString user;
    };
    // An absent value and one of three spaces both give the fallback, while "  Sharma Kirana  "
    // loses only its outer spaces.
    const Case cases[] = {
        { std::nullopt, QStringLiteral("My Store"), QStringLiteral("User") },
        { QStringLiteral("   "), QStringLiteral("My Store"), QStringLiteral("User") },
        { QStringLiteral(""), QStringLiteral("My Store"), QStringLiteral("User") },
        { QStringLiteral("  Sharma Kirana  "), QStringLiteral("Sharma Kirana"), QStringLiteral("Sharma Kirana") },
    };
    for (const Case &c : cases) {
        preferences->remove(auth_keys::businessName);
        preferences->remove(auth_keys::userName);
        // The same text goes under both keys, so one table covers both names; they differ only in
        // their fallback.
        if (c.stored) {
            preferences->setValue(auth_keys::businessName, *c.stored);
            preferences->setValue(auth_keys::userName, *c.stored);
        }
        auth->init();
        EXPECT_EQ(auth->cachedBusinessName(), c.business);
        EXPECT_EQ(auth->cachedUserName(), c.user);
    }
}

TEST_F(AuthSessionTest, ActivationWithoutStagedIdentityChangesNothing)
{
    QSignalSpy changed(auth.get(), &AuthService::changed);
    // With nothing staged, activation has to give up before it touches a store. Even a harmless
    // close would show in the log, and listeners must not be told of a change.
    EXPECT_FALSE(await(auth->activateStagedSession()));
    EXPECT_TRUE(log.events().isEmpty()); // the database stays open
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(auth->isLoggedIn());
}

TEST_F(AuthSessionTest, ActivationStoresTokensAndFlagsThenClosesTheDatabaseAndCopiesNames)
{
    // The reply is scripted here and not through stageIdentity because that helper sends no names,
    // and the two "db save" events below need them.
    const std::string uid = services->addAccount("ravi@shop.in", "pw", "Ravi", true);
    FakeOutsideServices::Scripted reply;
    const auto [idToken, refreshToken] = services->issueTokens(uid);
    reply.body = FakeOutsideServices::Json {
        { "success", true }, { "idToken", idToken }, { "refreshToken", refreshToken }, { "uid", uid },
        { "onboardingCompleted", true }, { "name", "Ravi" }, { "businessName", "Ravi Stores" }
    }.dump();
    services->script("/api/signin", reply);
    ASSERT_TRUE(await(auth->signIn(QStringLiteral("ravi@shop.in"), QStringLiteral("pw"))).success);
    EXPECT_FALSE(auth->isLoggedIn()); // staged only
    EXPECT_EQ(auth->stagedIdToken(), QString::fromStdString(idToken));
    // Sign-in has only staged the identity; clearing here makes the log begin with the first write
    // of the activation.
    log.clear();
    QSignalSpy changed(auth.get(), &AuthService::changed);

    ASSERT_TRUE(await(auth->activateStagedSession()));

    // The identity is in place before the close, so the next open is the new account's.
    const QStringList expected = {
        QStringLiteral("secure write auth_firebase_id_token"),
        QStringLiteral("secure write auth_firebase_refresh_token"),
        QStringLiteral("secure write auth_firebase_token_expires_at"),
        QStringLiteral("pref set auth_user_email"),
        QStringLiteral("pref set auth_firebase_uid"),
        QStringLiteral("pref set auth_onboarding_completed"),
        QStringLiteral("pref set auth_is_logged_in"),
        QStringLiteral("db close"),
        QStringLiteral("db save userName=Ravi"),
        QStringLiteral("db save businessName=Ravi Stores"),
    };
    EXPECT_EQ(log.events(), expected);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(auth->isLoggedIn());
    EXPECT_TRUE(auth->onboardingCompleted());
    EXPECT_EQ(auth->currentUserId(), QString::fromStdString(uid));
    EXPECT_EQ(secure->read(auth_keys::idToken), QString::fromStdString(idToken));
    // The expiry is stored as text in milliseconds, 3000 seconds after the service's clock. With
    // the fixture's clock at 10:00 that is 10:50. The comparison can be exact because the manual
    // clock does not run on by itself.
    EXPECT_EQ(secure->read(auth_keys::tokenExpiresAt), QString::number(nowMs() + 3000 * 1000));
    // Activation uses up the staged identity, so it cannot be activated a second time.
    EXPECT_FALSE(auth->stagedIdToken().has_value());
    EXPECT_FALSE(auth->stagedOnboardingCompleted());
}

TEST_F(AuthSessionTest, ActivationSurvivesADatabaseThatFailsToCloseOrSave)
{
    // The close hook throws, yet activation still reports success: trouble in the business
    // database does not undo a sign-in. A failed token or preference write does, as the next test
    // shows.
    database->failClose = true;
    database->failingKey = QStringLiteral("userName");
    stageIdentity(QStringLiteral("a@b.in"), "uid-9", false);
    EXPECT_TRUE(await(auth->activateStagedSession()));
    EXPECT_TRUE(auth->isLoggedIn());
}

TEST_F(AuthSessionTest, AFailedStoreWriteDuringActivationLogsOut)
{
    struct Case
    {
        const char *name;
        bool failSecure;
        QString failingPreference;
    };
    // The two cases fail at different depths. The secure store refuses the first token at once.
    // The preference store fails only after the tokens, address and uid have been written, so
    // logout has partly stored values to take back.
    const Case cases[] = {
        { "secure store", true, QString() },
        { "preference store", false, auth_keys::onboardingCompleted },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both faults are switched off before staging, as the previous case left its own switched
        // on. They return only afterwards, so that activation is what meets them.
        secure->failWrites = false;
        preferences->failingKey.clear();
        stageIdentity(QStringLiteral("a@b.in"), "uid-3", true);
        secure->failWrites = c.failSecure;
        preferences->failingKey = c.failingPreference;
        log.clear();
        // A new spy for each case starts its count at zero; the one signal expected is that of the
        // logout.
        QSignalSpy changed(auth.get(), &AuthService::changed);

        EXPECT_FALSE(await(auth->activateStagedSession()));

        EXPECT_FALSE(auth->isLoggedIn());
        EXPECT_FALSE(auth->stagedIdToken().has_value());
        EXPECT_EQ(log.matching(QStringLiteral("pref remove")), kLogoutRemovals);
        EXPECT_EQ(log.matching(QStringLiteral("db close")).size(), 1); // the logout's, after its removals
        // The close has to follow the token removals too, not just those of the preferences.
        EXPECT_EQ(log.events().constLast(), QStringLiteral("db close"));
        EXPECT_EQ(pref(auth_keys::isLoggedIn), QStringLiteral("<absent>"));
        EXPECT_FALSE(secure->read(auth_keys::idToken).has_value());
        EXPECT_EQ(changed.count(), 1);
    }
}

TEST_F(AuthSessionTest, LogoutRemovesKeysInOrderThenClosesTheDatabase)
{
    signInAs(QStringLiteral("ravi@shop.in"), "uid-5");
    preferences->setValue(auth_keys::businessGstin, QStringLiteral("27ABCDE1234F1Z5"));
    // signInAs has already cleared the log, but the GSTIN written above added a "pref set" event
    // that would spoil the comparison.
    log.clear();
    QSignalSpy changed(auth.get(), &AuthService::changed);

    await(auth->logout());

    // Preferences go first, then the tokens, and the database is closed last. If it were closed
    // earlier, anything reopening it at that moment would still find the old uid and get the
    // previous account's file.
    QStringList expected = kLogoutRemovals;
    expected += { QStringLiteral("secure remove auth_firebase_id_token"),
        QStringLiteral("secure remove auth_firebase_refresh_token"),
        QStringLiteral("secure remove auth_firebase_token_expires_at"), QStringLiteral("db close") };
    EXPECT_EQ(log.events(), expected);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(auth->isLoggedIn());
    EXPECT_EQ(auth->currentUserId(), QStringLiteral("local_default_user"));
    EXPECT_EQ(auth->cachedUserName(), QStringLiteral("User"));
    // Covers the GSTIN as well, a business value that signing in did not write.
    EXPECT_TRUE(preferences->keys().isEmpty());
}

TEST_F(AuthSessionTest, LogoutWithNothingStoredAndAFailingDatabaseStillCompletesOnce)
{
    // The close throws after being logged, and there are no stored values to remove. Logout must
    // still finish and send its signal once, neither skipping it nor repeating it.
    database->failClose = true;
    QSignalSpy changed(auth.get(), &AuthService::changed);
    await(auth->logout());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(auth->isLoggedIn());
}

TEST_F(AuthSessionTest, LogoutDropsAStagedIdentity)
{
    // Staged but not activated, so nothing is in the stores yet and the identity lives only in the
    // service. Logout has to forget it there, or the later activation would sign the user in
    // again.
    stageIdentity(QStringLiteral("a@b.in"), "uid-4", true);
    await(auth->logout());
    EXPECT_FALSE(auth->stagedIdToken().has_value());
    EXPECT_FALSE(await(auth->activateStagedSession()));
}

TEST_F(AuthSessionTest, GetUserEmailReadsTheStoredAddress)
{
    EXPECT_FALSE(auth->getUserEmail().has_value());
    // No init() follows this write, so getUserEmail has to find the address in the store by
    // itself. userEmail is asked only after it, so the test does not show what it would return on
    // its own.
    preferences->setValue(auth_keys::userEmail, QStringLiteral("x@y.in"));
    EXPECT_EQ(auth->getUserEmail(), QStringLiteral("x@y.in"));
    EXPECT_EQ(auth->userEmail(), QStringLiteral("x@y.in"));
}
