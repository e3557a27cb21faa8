// The business profile copies: saving the onboarding answers, fetching the backend's
// record and sending profile edits back, each carrying the caller's id token.
#include "auth_test_support.h"

#include "core/config/config_values.h"
#include "features/auth/data/auth_keys.h"

#include <QtTest/QSignalSpy>

using namespace tarvello;
using namespace tarvello::test;

namespace {

using Json = FakeOutsideServices::Json;

UserOnboardingModel typedAnswers(
    std::optional<QString> gstin, std::optional<QString> website, std::optional<QString> social)
{
    UserOnboardingModel model;
    model.creator.name = QStringLiteral("Ravi Kumar ");
    model.business = { QStringLiteral("Kumar Medicals"), QStringLiteral("Retail"), QStringLiteral("pharmacy"), gstin };
    model.location.pincode = QStringLiteral("110001");
    model.online = { website, QStringLiteral("shop@kumar.in"), social };
    return model;
}

class ProfileSyncTest : public AuthServiceTest
{
protected:
    void SetUp() override
    {
        AuthServiceTest::SetUp();
        uid = services->addAccount("ravi@kumar.in", "pw", "Ravi", false);
        ASSERT_TRUE(await(auth->signIn(QStringLiteral("ravi@kumar.in"), QStringLiteral("pw"))).success);
        ASSERT_TRUE(await(auth->activateStagedSession()));
        services->clearRequests();
        log.clear();
        idToken = secure->read(auth_keys::idToken).value_or(QString());
    }
    std::string bearer() const { return "Bearer " + idToken.toStdString(); }

    std::string uid;
    QString idToken;
};

} // namespace

TEST_F(ProfileSyncTest, SavingWritesPreferencesThenSettingsThenTheBackend)
{
    QSignalSpy changed(auth.get(), &AuthService::changed);
    const UserOnboardingModel model
        = typedAnswers(QStringLiteral("07ABCDE1234F1Z5"), QStringLiteral("https://kumar.in"), QStringLiteral("@kumar"));

    EXPECT_TRUE(await(auth->saveOnboardingProfile(model)));

    EXPECT_EQ(log.matching(QStringLiteral("pref set")),
        (QStringList { QStringLiteral("pref set userName"), QStringLiteral("pref set businessName"),
            QStringLiteral("pref set businessType"), QStringLiteral("pref set businessCategory"),
            QStringLiteral("pref set businessGstin"), QStringLiteral("pref set businessPincode"),
            QStringLiteral("pref set businessEmail"), QStringLiteral("pref set businessWebsite"),
            QStringLiteral("pref set businessSocial"), QStringLiteral("pref set auth_onboarding_completed") }));
    EXPECT_EQ(log.matching(QStringLiteral("db save")),
        (QStringList { QStringLiteral("db save userName=Ravi Kumar "),
            QStringLiteral("db save businessName=Kumar Medicals"), QStringLiteral("db save businessType=Retail"),
            QStringLiteral("db save businessCategory=pharmacy"),
            QStringLiteral("db save businessGstin=07ABCDE1234F1Z5"), QStringLiteral("db save businessPincode=110001"),
            QStringLiteral("db save businessWebsite=https://kumar.in"),
            QStringLiteral("db save businessEmail=shop@kumar.in"), QStringLiteral("db save businessSocial=@kumar") }));
    EXPECT_EQ(pref(auth_keys::userName), QStringLiteral("Ravi Kumar ")); // stored as typed
    EXPECT_TRUE(auth->onboardingCompleted());
    EXPECT_EQ(auth->userName(), QStringLiteral("Ravi")); // the session name is not changed here
    EXPECT_EQ(changed.count(), 1);

    const auto sent = services->requests("/api/save-onboarding");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(
        sent[0].body, model.toBackendPayload(QStringLiteral("ravi@kumar.in"), QString::fromStdString(uid)).dump());
    EXPECT_EQ(sent[0].authorization, bearer());
    EXPECT_EQ(sent[0].contentType, "application/json");
    ASSERT_TRUE(services->onboardingRecord(uid).has_value());
}

TEST_F(ProfileSyncTest, EmptyOptionalAnswersAreWrittenNowhere)
{
    EXPECT_TRUE(await(auth->saveOnboardingProfile(typedAnswers(QString(), QString(), std::nullopt))));
    for (const QString &key : { auth_keys::businessGstin, auth_keys::businessWebsite, auth_keys::businessSocial }) {
        EXPECT_FALSE(preferences->contains(key)) << key.toStdString();
        EXPECT_FALSE(database->setting(key).has_value()) << key.toStdString();
    }
    const Json body = Json::parse(services->requests("/api/save-onboarding").at(0).body);
    EXPECT_EQ(body["online"]["website"], "");
    EXPECT_EQ(body["online"]["socialLinks"], "");
    EXPECT_EQ(body["business"]["gstin"], "");
}

TEST_F(ProfileSyncTest, WithoutAUidTheProfileIdComesFromTheEmail)
{
    EXPECT_EQ(
        AuthService::profileIdFor(std::nullopt, QStringLiteral("ravi.k@shop.in")), QStringLiteral("ravi_k_shop_in"));
    EXPECT_EQ(AuthService::profileIdFor(QString(), QStringLiteral("a+b@c.in")), QStringLiteral("a_b_c_in"));
    EXPECT_EQ(AuthService::profileIdFor(QStringLiteral("uid-1"), QStringLiteral("a@b.in")), QStringLiteral("uid-1"));

    preferences->remove(auth_keys::firebaseUid);
    preferences->setValue(auth_keys::userEmail, QStringLiteral("ravi.k@shop.in"));
    auth->init();
    EXPECT_TRUE(await(auth->saveOnboardingProfile(typedAnswers(std::nullopt, std::nullopt, std::nullopt))));
    const Json body = Json::parse(services->requests("/api/save-onboarding").at(0).body);
    EXPECT_EQ(body["uid"], "ravi_k_shop_in");
    EXPECT_EQ(body["email"], "ravi.k@shop.in");
}

TEST_F(ProfileSyncTest, ABackendThatIsDownOrSlowStillLetsTheWizardSave)
{
    AuthTimeouts timeouts = testTimeouts();
    timeouts.profileSave = kShortTimeoutMs;
    timeouts.identity = 5 * kBeyondTimeoutMs; // the deadline covers a slow token refresh too
    auth->setTimeouts(timeouts);
    struct Case
    {
        const char *name;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        { "slow backend", [&] { services->delay("/api/save-onboarding", kBeyondTimeoutMs, 1); } },
        { "slow token refresh",
            [&] {
                secure->write(auth_keys::tokenExpiresAt, QStringLiteral("0"));
                services->delay("/v1/token", kBeyondTimeoutMs, 1);
            } },
        { "backend down",
            [&] { config::setOverride(QStringLiteral("backend.base-url"), QStringLiteral("http://127.0.0.1:9")); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        EXPECT_TRUE(await(auth->saveOnboardingProfile(typedAnswers(std::nullopt, std::nullopt, std::nullopt))));
        EXPECT_EQ(pref(auth_keys::businessName), QStringLiteral("Kumar Medicals"));
        EXPECT_EQ(database->setting(auth_keys::businessName), QStringLiteral("Kumar Medicals"));
    }
}

TEST_F(ProfileSyncTest, WithoutAnIdentityTokenNothingIsSent)
{
    secure->remove(auth_keys::idToken);
    secure->remove(auth_keys::refreshToken);
    EXPECT_TRUE(await(auth->saveOnboardingProfile(typedAnswers(std::nullopt, std::nullopt, std::nullopt))));
    EXPECT_EQ(services->count("/api/save-onboarding"), 0u);
    EXPECT_FALSE(await(auth->fetchCreatorProfile()).has_value());
    EXPECT_EQ(services->requests().size(), 0u);
}

TEST_F(ProfileSyncTest, AFailingSettingsWriteLeavesTheRestUnwrittenButSaves)
{
    database->failingKey = auth_keys::businessType;
    EXPECT_TRUE(await(auth->saveOnboardingProfile(typedAnswers(std::nullopt, std::nullopt, std::nullopt))));
    EXPECT_EQ(log.matching(QStringLiteral("db save")).size(), 2);
    EXPECT_TRUE(preferences->getBool(auth_keys::onboardingCompleted, false));
    EXPECT_EQ(pref(auth_keys::businessPincode), QStringLiteral("110001"));
}

TEST_F(ProfileSyncTest, AFailingPreferenceWriteReachesTheWizard)
{
    preferences->failingKey = auth_keys::businessPincode;
    EXPECT_THROW(
        await(auth->saveOnboardingProfile(typedAnswers(std::nullopt, std::nullopt, std::nullopt))), std::runtime_error);
    EXPECT_FALSE(auth->onboardingCompleted());
}

TEST_F(ProfileSyncTest, FetchCopiesACompletedProfileEverywhere)
{
    services->setOnboardingRecord(uid, true,
        { { "creator", { { "name", "Ravi K" } } },
            { "business",
                { { "name", "Kumar Medicals" }, { "type", "Wholesale" }, { "phone", "" },
                    { "address", "12 Chandni Chowk" }, { "gstin", "07ABCDE1234F1Z5" } } },
            { "online", { { "businessEmail", "" } } } });
    preferences->setValue(auth_keys::businessPhone, QStringLiteral("98100 00000"));
    log.clear();

    const std::optional<JsonMap> profile = await(auth->fetchCreatorProfile());

    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ((*profile)["business"]["type"], "Wholesale");
    const auto sent = services->requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].path, "/api/get-onboarding/" + uid);
    EXPECT_EQ(sent[0].authorization, bearer());
    EXPECT_EQ(log.events(),
        (QStringList { QStringLiteral("pref set userName"), QStringLiteral("db save userName=Ravi K"),
            QStringLiteral("pref set businessName"), QStringLiteral("db save businessName=Kumar Medicals"),
            QStringLiteral("pref set businessType"), QStringLiteral("db save businessType=Wholesale"),
            QStringLiteral("pref set businessAddress"), QStringLiteral("db save businessAddress=12 Chandni Chowk"),
            QStringLiteral("pref set businessGstin"), QStringLiteral("db save businessGstin=07ABCDE1234F1Z5"),
            QStringLiteral("pref set businessEmail") }));
    EXPECT_EQ(auth->userName(), QStringLiteral("Ravi K"));
    EXPECT_EQ(auth->cachedBusinessName(), QStringLiteral("Kumar Medicals"));
    EXPECT_EQ(pref(auth_keys::businessPhone), QStringLiteral("98100 00000"));
}

TEST_F(ProfileSyncTest, FetchFindsNothingToCopy)
{
    AuthTimeouts timeouts = testTimeouts();
    timeouts.profileFetch = kShortTimeoutMs;
    auth->setTimeouts(timeouts);
    struct Case
    {
        const char *name;
        std::optional<FakeOutsideServices::Scripted> reply;
    };
    FakeOutsideServices::Scripted notCompleted { 200, R"({"completed":false,"profile":{"creator":{"name":"X"}}})" };
    FakeOutsideServices::Scripted noProfile { 200, R"({"completed":true})" };
    FakeOutsideServices::Scripted serverError { 500, R"({"completed":true,"profile":{"creator":{"name":"X"}}})" };
    FakeOutsideServices::Scripted htmlPage { 200, "<html></html>", "text/html" };
    FakeOutsideServices::Scripted slow { 200, R"({"completed":true,"profile":{"creator":{"name":"X"}}})",
        "application/json", kBeyondTimeoutMs };
    const Case cases[] = {
        { "no record", std::nullopt },
        { "not completed", notCompleted },
        { "no profile", noProfile },
        { "server error", serverError },
        { "HTML page", htmlPage },
        { "time-out", slow },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply) {
            FakeOutsideServices::Scripted reply = *c.reply;
            reply.times = 1;
            services->script("/api/get-onboarding/" + uid, reply);
        }
        log.clear();
        EXPECT_FALSE(await(auth->fetchCreatorProfile()).has_value());
        EXPECT_TRUE(log.events().isEmpty());
        EXPECT_EQ(auth->userName(), QStringLiteral("Ravi"));
    }
}

TEST_F(ProfileSyncTest, FetchWhileSignedOutSendsNothing)
{
    await(auth->logout());
    EXPECT_FALSE(await(auth->fetchCreatorProfile()).has_value());
    EXPECT_EQ(services->requests().size(), 0u);
}

TEST_F(ProfileSyncTest, ProfileEditsUpdateTheSessionAndReachTheBackend)
{
    struct Case
    {
        const char *name;
        std::optional<QString> gstin;
        std::optional<QString> businessName;
        std::optional<QString> userName;
        QString sessionBusiness;
        QString sessionUser;
        std::string sentBody;
    };
    preferences->setValue(auth_keys::businessGstin, QStringLiteral("STORED-GSTIN"));
    const Case cases[] = {
        { "new business name, no user name", QStringLiteral("07ABCDE1234F1Z5"), QStringLiteral(" New Shop "),
            std::nullopt, QStringLiteral("New Shop"), QStringLiteral("Ravi"),
            R"({"uid":"UID","email":"ravi@kumar.in","creator":{"name":"Ravi"},"business":{"name":" New Shop ","type":"Wholesale","gstin":"07ABCDE1234F1Z5"},"online":{"businessEmail":"ravi@kumar.in"}})" },
        { "blank user name is sent as given", std::nullopt, std::nullopt, QStringLiteral("   "),
            QStringLiteral("New Shop"), QStringLiteral("Ravi"),
            R"({"uid":"UID","email":"ravi@kumar.in","creator":{"name":"   "},"business":{"name":"New Shop","type":"Wholesale","gstin":"STORED-GSTIN"},"online":{"businessEmail":"ravi@kumar.in"}})" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = services->count("/api/save-onboarding");
        auth->updateCachedProfile(c.gstin, c.businessName, QStringLiteral("Wholesale"), c.userName);
        EXPECT_EQ(auth->businessName(), c.sessionBusiness);
        EXPECT_EQ(auth->userName(), c.sessionUser);
        ASSERT_TRUE(QTest::qWaitFor([&] { return services->count("/api/save-onboarding") == before + 1; }, 10000));
        const auto sent = services->requests("/api/save-onboarding").back();
        std::string expected = c.sentBody;
        expected.replace(expected.find("UID"), 3, uid);
        EXPECT_EQ(sent.body, expected);
        EXPECT_EQ(sent.authorization, bearer());
    }
}

TEST_F(ProfileSyncTest, ProfileEditsWhileSignedOutStayLocal)
{
    await(auth->logout());
    auth->updateCachedProfile(
        std::nullopt, QStringLiteral("Local Shop"), QStringLiteral("Retail"), QStringLiteral("Asha"));
    EXPECT_EQ(auth->cachedBusinessName(), QStringLiteral("Local Shop"));
    EXPECT_EQ(auth->cachedUserName(), QStringLiteral("Asha"));
    QTest::qWait(50); // let anything that was started go out
    EXPECT_EQ(services->requests().size(), 0u);
}
