// The Drive sign-in against the loopback Google double: the browser consent with PKCE and
// its state, the credentials kept per account, the silent reconnect and disconnecting.
#include "drive_test_support.h"

#include "core/config/config_values.h"
#include "core/platform/platform_services.h"
#include "core/platform/secure_store.h"
#include "features/backup/data/desktop_drive_auth_platform.h"
#include "features/backup/data/drive_api.h"
#include "features/backup/data/google_auth_client.h"
#include "features/backup/domain/drive_backup_bloc.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrlQuery>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

using Json = nlohmann::ordered_json;

class DriveSignInTest : public DriveTest
{
};

QString queryValue(const QUrl &url, const char *name)
{
    // Fully decoded, because values such as the scope and the redirect address are percent-encoded
    // in the query.
    return QUrlQuery(url).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// The S256 rule of PKCE: the challenge is the verifier's SHA-256 digest in Base64url without
// padding. Computing it here ties the exchange to the consent without knowing the verifier
// beforehand.
QString challengeOf(const std::string &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Follows one consent from end to end: the address the browser was given, the listener that took
// the answer, the exchange of the code, the stored text and finally the signed-in state.
TEST_F(DriveSignInTest, TheConsentCarriesPkceAndStateAndStoresTheCredentialsInOrder)
{
    DriveBackupAuth auth;
    const std::shared_ptr<DriveApi> api = connectWithConsent(auth);
    ASSERT_TRUE(api);

    ASSERT_EQ(browser->launched().size(), 1);
    const QUrl consent = browser->launched().front();
    EXPECT_EQ(consent.path(), QString::fromLatin1(FakeOutsideServices::googleAuthPath));
    EXPECT_EQ(queryValue(consent, "client_id"), QString::fromLatin1(FakeOutsideServices::googleClientId));
    EXPECT_EQ(queryValue(consent, "scope"), QStringLiteral("https://www.googleapis.com/auth/drive.appdata"));
    EXPECT_EQ(queryValue(consent, "code_challenge_method"), QStringLiteral("S256"));
    const QString challenge = queryValue(consent, "code_challenge");
    // The digest's 32 bytes make 44 Base64 characters, the last of them padding.
    EXPECT_EQ(challenge.size(), 43); // a SHA-256 digest, Base64url without padding
    const QString state = queryValue(consent, "state");
    EXPECT_GE(state.size(), 32);
    // The port is picked from the redirect address and used below to see whether the listener has
    // closed.
    const QUrl redirect(queryValue(consent, "redirect_uri"));
    EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));

    // Bound to the loopback address alone, and closed after the one answer.
    EXPECT_EQ(browser->listenerAddresses(), QStringList { QStringLiteral("0100007F") });
    EXPECT_TRUE(browser->callbackAnswered());
    EXPECT_TRUE(listeningAddresses(redirect.port()).isEmpty());

    // The code went back with the state given, and was exchanged with the verifier.
    EXPECT_NE(browser->redirect().find("state=" + state.toStdString()), std::string::npos);
    const auto exchanges = services->requests(FakeOutsideServices::googleTokenPath);
    ASSERT_EQ(exchanges.size(), 1u);
    const auto form = formFields(exchanges.front().body);
    EXPECT_EQ(form.at("grant_type"), "authorization_code");
    // The server can check the same thing: whoever exchanges the code must be the one who started
    // the consent.
    EXPECT_EQ(challengeOf(form.at("code_verifier")), challenge);
    // OAuth wants the exchange to repeat the redirect address of the consent exactly.
    EXPECT_EQ(form.at("redirect_uri"), redirect.toString().toStdString());

    const std::optional<QString> stored = storedCredentials();
    ASSERT_TRUE(stored);
    const Json credentials = Json::parse(stored->toStdString());
    std::vector<std::string> keys;
    // Json is nlohmann's ordered kind here, so the keys come out in the order they were written.
    // The plain kind would sort them and hide a change of order.
    for (auto it = credentials.begin(); it != credentials.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
        (std::vector<std::string> {
            "token_type", "access_token", "expiry", "refresh_token", "scopes", "id_token", "email" }));
    EXPECT_EQ(credentials["token_type"], "Bearer");
    EXPECT_TRUE(credentials["access_token"].get<std::string>().starts_with("ya29."));
    EXPECT_TRUE(
        QDateTime::fromString(QString::fromStdString(credentials["expiry"].get<std::string>()), Qt::ISODateWithMs)
            .isValid());
    EXPECT_TRUE(credentials["refresh_token"].is_string());
    EXPECT_EQ(credentials["scopes"], Json::array({ "https://www.googleapis.com/auth/drive.appdata" }));
    EXPECT_TRUE(credentials["id_token"].is_string());
    EXPECT_EQ(credentials["email"], "owner@gmail.example");
    // One request to Drive is enough to learn the account's address, which is then stored with the
    // credentials.
    EXPECT_EQ(services->count(FakeOutsideServices::driveAboutPath), 1u);

    EXPECT_TRUE(auth.isSignedIn());
    EXPECT_EQ(auth.email(), QStringLiteral("owner@gmail.example"));
    EXPECT_EQ(auth.getCachedEmail(), QStringLiteral("owner@gmail.example"));
    // Asking again yields the same object, so a live connection is reused and not restored from
    // the store.
    EXPECT_EQ(awaitDrive(auth.getDriveApi()), api);
}

// A wrong state must be turned away without ending the wait, or a stray request to the local port
// could spoil the sign-in.
TEST_F(DriveSignInTest, AnAnswerWithAnotherStateIsRefusedAndTheRealOneStillCounts)
{
    useBrowser(ConsentBrowser::Click::ForgedThenAllow);
    DriveBackupAuth auth;
    QFuture<std::shared_ptr<DriveApi>> connecting = auth.connect();
    ASSERT_TRUE(awaitDrive(connecting));
    EXPECT_TRUE(auth.isSignedIn());
    // Only the genuine answer led to an exchange.
    EXPECT_EQ(services->count(FakeOutsideServices::googleTokenPath), 1u);
}

TEST_F(DriveSignInTest, NoConsentWithinTheLimitFailsWithTheTimeOut)
{
    // Short enough for a test, yet long enough for the forged answer to arrive while the listener
    // is still waiting.
    DesktopDriveAuthPlatform::setConsentTimeoutMs(600);
    // Silence and a wrong state have to end alike: in the time-out, with nothing stored.
    for (const auto click : { ConsentBrowser::Click::Nothing, ConsentBrowser::Click::ForgedOnly }) {
        useBrowser(click);
        DriveBackupAuth auth;
        const QString failure = driveFailure(auth.connect());
        // Only the beginning is compared, because the text form goes on with the cause in
        // parentheses.
        EXPECT_TRUE(failure.startsWith(QStringLiteral("DriveAuthException: Failed to connect to Google Drive: "
                                                      "TimeoutException: Google Drive authentication timed out. "
                                                      "Please try again.")))
            << failure.toStdString();
        EXPECT_FALSE(auth.isSignedIn());
        EXPECT_FALSE(storedCredentials());
        // Lets this browser double finish before the next round replaces it. The result is
        // ignored, as it is not what is tested.
        static_cast<void>(QTest::qWaitFor([this] { return browser->finished(); }, 5000));
    }
    EXPECT_EQ(services->count(FakeOutsideServices::googleTokenPath), 0u) << "a wrong state must not be exchanged";
}

TEST_F(DriveSignInTest, DenyingInTheBrowserIsACancellation)
{
    useBrowser(ConsentBrowser::Click::Deny);
    DriveBackupAuth auth;
    QFuture<std::shared_ptr<DriveApi>> connecting = auth.connect();
    EXPECT_EQ(driveFailure(connecting), QStringLiteral("DriveAuthException: Sign in was cancelled by the user. "));
    // The same future is waited for again: its stored exception must still be the cancellation
    // type, not only carry the same sentence, because callers tell a cancellation by its type.
    try {
        connecting.waitForFinished();
    } catch (const UserCancelledException &) {
    } catch (...) {
        ADD_FAILURE() << "not a cancellation";
    }
    EXPECT_FALSE(storedCredentials());
    EXPECT_FALSE(auth.isSignedIn());
}

// Each row breaks another stage: opening the browser, exchanging the code, and the configuration.
// None may wait for the consent's time limit or leave credentials behind.
TEST_F(DriveSignInTest, FailuresOfTheAttemptEndItAtOnceWithoutAnyToken)
{
    struct Row
    {
        const char *name;
        std::function<void()> arrange;
        QString expected;
    };
    const std::vector<Row> rows {
        { "browser cannot open",
            [] {
                // No handler for the address is set in this test, so a browser that will not open
                // ends the attempt. The next test shows the other case.
                auto refusing = std::make_shared<FakeUrlLauncher>();
                refusing->setRefusing(true);
                platform::setUrlLauncher(refusing);
            },
            QStringLiteral("DriveAuthException: Failed to connect to Google Drive: Exception: The browser could not be "
                           "opened for the Google sign-in. (Exception: The browser could not be opened for the Google "
                           "sign-in.)") },
        { "code refused",
            [this] {
                FakeOutsideServices::Scripted refusal;
                refusal.status = 400;
                // The description repeats the code, and the expected text has only the error's
                // name: what the server says about the code must not reach the user.
                refusal.body = R"({"error":"invalid_grant","error_description":"Bad code 4/double-code-1"})";
                refusal.times = 1;
                services->script(FakeOutsideServices::googleTokenPath, refusal);
            },
            QStringLiteral("DriveAuthException: Failed to connect to Google Drive: Google token exchange failed (400): "
                           "invalid_grant (Google token exchange failed (400): invalid_grant)") },
        { "not configured", [] { config::setOverride(QStringLiteral("google.oauth-client-id"), QString()); },
            QStringLiteral("DriveAuthException: Failed to connect to Google Drive: Exception: Google Drive sign-in is "
                           "not configured on this installation. (Exception: Google Drive sign-in is not configured "
                           "on this installation.)") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Comes before the row's own step, since a row may put another launcher in place of this
        // browser.
        useBrowser(ConsentBrowser::Click::Allow);
        row.arrange();
        DriveBackupAuth auth;
        // Waits at most five seconds, so an attempt that ran on towards the consent's limit would
        // fail here.
        EXPECT_EQ(driveFailure(auth.connect(), 5000), row.expected);
        EXPECT_FALSE(storedCredentials());
        // Sets the configuration up for the double again, so that what a row changed, such as the
        // client id, does not reach the next one.
        services->useForConfiguration();
    }
}

// Without a browser on this computer the address is shown instead of failing; a browser
// the user opens elsewhere with it completes the same consent.
TEST_F(DriveSignInTest, WithoutABrowserTheShownAddressCompletesTheConsent)
{
    auto refusing = std::make_shared<FakeUrlLauncher>();
    refusing->setRefusing(true);
    platform::setUrlLauncher(refusing);
    QList<QUrl> shown;
    // With a handler set, a browser that cannot be opened is no longer a failure: the attempt
    // hands over the address and goes on listening.
    DesktopDriveAuthPlatform::setConsentAddressHandler([&shown](const QUrl &address) { shown.append(address); });
    // A shared_ptr runs its deleter even when it holds null, so this clears the handler on every
    // way out of the test, a failed ASSERT included. The handler refers to the local list above,
    // which must not go first.
    const std::shared_ptr<void> forget(nullptr, [](void *) { DesktopDriveAuthPlatform::setConsentAddressHandler({}); });
    DriveBackupAuth auth;
    QFuture<std::shared_ptr<DriveApi>> connecting = auth.connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
    EXPECT_FALSE(connecting.isFinished()); // still waiting for the browser's answer
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(queryValue(shown.constFirst(), "scope"), QStringLiteral("https://www.googleapis.com/auth/drive.appdata"));

    auto elsewhere = std::make_shared<ConsentBrowser>(ConsentBrowser::Click::Allow);
    browser = elsewhere; // joined before the double goes
    // Stands for the user opening the shown address by hand. The answer goes to the listener of
    // the attempt already running, so no second connect() is needed.
    elsewhere->launch(shown.constFirst());
    EXPECT_TRUE(awaitDrive(connecting));
    EXPECT_TRUE(auth.isSignedIn());
    EXPECT_TRUE(storedCredentials());
}

TEST_F(DriveSignInTest, NoTokenOrCodeReachesTheLog)
{
    // Static because Qt's message handler is a plain function pointer, so the lambda below cannot
    // capture anything.
    static QStringList lines;
    // Log lines may come from other threads than the test's.
    static QMutex linesMutex;
    // Static values outlive the test, so a repeated run would otherwise start with old lines.
    lines.clear();
    // Turns on the quiet categories too, Qt's own OAuth logging among them, since detailed lines
    // are the likeliest to quote a token.
    QLoggingCategory::setFilterRules(QStringLiteral("tarvello.*=true\nqt.networkauth*=true"));
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
              QMutexLocker lock(&linesMutex);
              lines.append(text);
          });
    {
        DriveBackupAuth auth;
        connectWithConsent(auth);
        // An expired token forces a renewal on the next request, so the log also covers the
        // refresh token being sent.
        services->expireGoogleAccessTokens();
        awaitDrive(awaitDrive(auth.getDriveApi())->listFiles(DriveListRequest::snapshotFiles()));
        // The second renewal is refused, because failures are often logged in more detail than
        // successes.
        services->script(FakeOutsideServices::googleTokenPath,
            FakeOutsideServices::Scripted { 400, R"({"error":"invalid_grant"})", "application/json", 0, 1 });
        services->expireGoogleAccessTokens();
        // The failure is expected and its text does not matter here; only the lines it logs do.
        driveFailure(awaitDrive(auth.getDriveApi())->listFiles(DriveListRequest::snapshotFiles()));
    }
    // The old handler is put back before the checks, so that their own output is not collected.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QMutexLocker lock(&linesMutex);
    // Without a single line the loop below would pass and prove nothing.
    EXPECT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("ya29."))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("double-refresh"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("double-code"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("double-id-token"))) << line.toStdString();
    }
}

// ----- Reconnecting from the stored credentials -----

TEST_F(DriveSignInTest, ANewConnectionRenewsAnExpiredAccessToken)
{
    {
        // The first connection ends with this block, so the second one can start only from what
        // was stored.
        DriveBackupAuth first;
        connectWithConsent(first);
    }
    Json credentials = Json::parse(storedCredentials()->toStdString());
    // The client sees from this date that the token is over. The double is told to expire it as
    // well, so using the old token would fail on both sides.
    credentials["expiry"] = "2020-01-01T00:00:00.000Z";
    storeCredentials(QString::fromStdString(credentials.dump()));
    services->expireGoogleAccessTokens();
    // From here on the counts show only what the new connection asks for.
    services->clearRequests();

    DriveBackupAuth auth;
    awaitDrive(auth.initialize());
    EXPECT_TRUE(auth.isSignedIn()) << "the stored address needs no request";
    EXPECT_EQ(services->count(FakeOutsideServices::driveAboutPath), 0u);
    const std::shared_ptr<DriveApi> api = awaitDrive(auth.getDriveApi());
    awaitDrive(api->listFiles(DriveListRequest::snapshotFiles()));

    const auto renewals = services->requests(FakeOutsideServices::googleTokenPath);
    // One renewal and, below, one listing: the token was renewed before the request and not after
    // a first refusal.
    ASSERT_EQ(renewals.size(), 1u);
    const auto form = formFields(renewals.front().body);
    EXPECT_EQ(form.at("grant_type"), "refresh_token");
    EXPECT_EQ(form.at("refresh_token"), credentials["refresh_token"].get<std::string>());
    EXPECT_EQ(form.at("client_id"), FakeOutsideServices::googleClientId);
    const auto listing = services->requests(FakeOutsideServices::driveFilesPath);
    ASSERT_EQ(listing.size(), 1u);
    // The listing must carry the renewed token, not the stored one.
    EXPECT_NE(listing.front().authorization, "Bearer " + credentials["access_token"].get<std::string>());
    // The renewed token lives in memory only.
    EXPECT_EQ(Json::parse(storedCredentials()->toStdString()), credentials);
    // The new expiry is found in the client, while the store keeps the old one; the next start
    // will renew again.
    EXPECT_GT(api->client()->credentials().expiry, QDateTime::currentDateTimeUtc());
}

TEST_F(DriveSignInTest, CredentialsWithoutATokenTypeReadAsBearer)
{
    {
        DriveBackupAuth first;
        connectWithConsent(first);
    }
    Json credentials = Json::parse(storedCredentials()->toStdString());
    credentials.erase("token_type");
    // A null address is not an error either: it is fetched from Drive during the silent sign-in.
    credentials["email"] = nullptr;
    storeCredentials(QString::fromStdString(credentials.dump()));
    services->clearRequests();

    const std::optional<DriveConnection> connection = awaitDrive(DesktopDriveAuthPlatform::silentAuthenticate(account));
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->client->credentials().tokenType, QStringLiteral("Bearer"));
    EXPECT_EQ(connection->email, QStringLiteral("owner@gmail.example")) << "a missing address is asked for";
    const auto about = services->requests(FakeOutsideServices::driveAboutPath);
    ASSERT_EQ(about.size(), 1u);
    // The stored access token is still good, so it is used as it is for this question.
    EXPECT_EQ(about.front().authorization, "Bearer " + credentials["access_token"].get<std::string>());
    // Asks for the address only and not for the rest of the account's data.
    EXPECT_EQ(about.front().query, "fields=user(emailAddress)");
}

TEST_F(DriveSignInTest, AnEmptyStoredAddressAsksDriveAndAFailedAnswerLeavesAClientNotSignedIn)
{
    {
        DriveBackupAuth first;
        connectWithConsent(first);
    }
    Json credentials = Json::parse(storedCredentials()->toStdString());
    // Empty is treated like a missing address, so the restore must ask Drive.
    credentials["email"] = "";
    storeCredentials(QString::fromStdString(credentials.dump()));
    // The address is also kept under a key of its own. It is removed so that the cached one found
    // below must have been written by the restore.
    ASSERT_TRUE(platform::secureStore().remove(DriveBackupAuth::accountKey(DriveBackupAuth::kConnectedEmailKey)));

    {
        DriveBackupAuth auth;
        awaitDrive(auth.initialize());
        EXPECT_TRUE(auth.isSignedIn());
        EXPECT_EQ(auth.getCachedEmail(), QStringLiteral("owner@gmail.example"));
    }

    // Now the question fails. The credentials are still usable, so the connection works, but
    // without an address it does not count as signed in.
    services->script(FakeOutsideServices::driveAboutPath,
        FakeOutsideServices::Scripted { 500, R"({"error":{"code":500,"message":"backend"}})" });
    DriveBackupAuth auth;
    awaitDrive(auth.initialize());
    EXPECT_FALSE(auth.isSignedIn());
    const std::shared_ptr<DriveApi> api = awaitDrive(auth.getDriveApi());
    EXPECT_TRUE(api) << "a connection without an address still yields its client";
    EXPECT_FALSE(auth.isSignedIn());
    // Such a connection is not kept: the next call restores from the store and asks for the
    // address once more, so a passing server error can mend itself.
    const size_t asked = services->count(FakeOutsideServices::driveAboutPath);
    awaitDrive(auth.getDriveApi());
    EXPECT_EQ(services->count(FakeOutsideServices::driveAboutPath), asked + 1) << "each call restores again";
}

struct UnreadableCase
{
    const char *name;
    QString stored;
};

class DriveUnreadableCredentialsTest : public DriveTest, public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(DriveUnreadableCredentialsTest, YieldNoConnectionAndTheExpiredSessionSentence)
{
    // A null string means that nothing is stored at all; the other rows write their text first.
    if (!GetParam().stored.isNull())
        storeCredentials(GetParam().stored);
    // Unreadable credentials give an empty result and not a failure, so a start of the program is
    // not disturbed by them.
    EXPECT_FALSE(awaitDrive(DesktopDriveAuthPlatform::silentAuthenticate(account)));
    DriveBackupAuth auth;
    awaitDrive(auth.initialize());
    EXPECT_FALSE(auth.isSignedIn());
    QFuture<std::shared_ptr<DriveApi>> api = auth.getDriveApi();
    // The user gets one sentence whatever is wrong with the stored text, so no parsing detail
    // shows.
    EXPECT_EQ(driveFailure(api),
        QStringLiteral(
            "DriveAuthException: Google Drive background session expired. Local database is fully preserved. "));
    // The type is checked apart from the text, since driveFailure returns only the text.
    EXPECT_THROW(api.waitForFinished(), DriveAuthException);
}

// The first rows hold nothing that can be parsed as an object. The last three are sound JSON with
// no access token, an unreadable date, or no scopes; a partly filled set must not be used as a
// connection.
INSTANTIATE_TEST_SUITE_P(Stored, DriveUnreadableCredentialsTest,
    ::testing::Values(UnreadableCase { "Nothing", QString() }, UnreadableCase { "Empty", QStringLiteral("") },
        UnreadableCase { "NotJson", QStringLiteral("{token") }, UnreadableCase { "NotAnObject", QStringLiteral("[1]") },
        UnreadableCase {
            "NoAccessToken", QStringLiteral(R"({"expiry":"2030-01-01T00:00:00Z","refresh_token":null,"scopes":[]})") },
        UnreadableCase {
            "BadDate", QStringLiteral(R"({"access_token":"a","expiry":"tomorrow","refresh_token":null,"scopes":[]})") },
        UnreadableCase { "NoScopes", QStringLiteral(R"({"access_token":"a","expiry":"2030-01-01T00:00:00Z"})") }),
    CaseNamed {});

// ----- Accounts and the last backup's facts -----

TEST_F(DriveSignInTest, DisconnectRemovesAllFiveEntries)
{
    DriveBackupAuth auth;
    connectWithConsent(auth);
    awaitDrive(auth.saveBackupMetadata(QStringLiteral("file-9"), 2048, QDateTime::currentDateTime()));
    // The credentials and the four facts about the account are separate entries in the secure
    // store, so disconnecting has to remove them one by one.
    const QStringList keys { DesktopDriveAuthPlatform::credentialsKey(account),
        DriveBackupAuth::accountKey(DriveBackupAuth::kConnectedEmailKey),
        DriveBackupAuth::accountKey(DriveBackupAuth::kLastSyncedAtKey),
        DriveBackupAuth::accountKey(DriveBackupAuth::kLastBackupIdKey),
        DriveBackupAuth::accountKey(DriveBackupAuth::kLastBackupSizeKey) };
    // Shows that all of them exist beforehand; otherwise their absence after disconnecting would
    // mean little.
    for (const QString &key : keys)
        EXPECT_TRUE(platform::secureStore().read(key)) << key.toStdString();

    awaitDrive(auth.disconnect());
    for (const QString &key : keys)
        EXPECT_FALSE(platform::secureStore().read(key)) << key.toStdString();
    EXPECT_FALSE(auth.isSignedIn());
    EXPECT_FALSE(auth.email());
    EXPECT_FALSE(auth.getLastBackupSize());
    // With the credentials gone there is nothing to restore from, so asking for the client fails.
    EXPECT_THROW(awaitDrive(auth.getDriveApi()), DriveAuthException);
}

// Connections belong to the signed-in account, not to the object holding them. The same
// DriveBackupAuth must answer for whoever is signed in at the moment.
TEST_F(DriveSignInTest, AnotherAccountSeesNoConnectionUntilItConnectsItsOwn)
{
    DriveBackupAuth auth;
    connectWithConsent(auth);
    awaitDrive(auth.saveBackupMetadata(QStringLiteral("file-a"), 100, QDateTime::currentDateTime()));
    const QString first = account;

    signInAs(QStringLiteral("uid-bala"));
    EXPECT_FALSE(auth.isSignedIn());
    EXPECT_FALSE(auth.email());
    EXPECT_FALSE(auth.getCachedEmail());
    EXPECT_FALSE(auth.getLastBackupSize());
    EXPECT_THROW(awaitDrive(auth.getDriveApi()), DriveAuthException);
    // A new object checks the stored side: it must not pick up the first account's entries either.
    DriveBackupAuth restarted;
    awaitDrive(restarted.initialize());
    EXPECT_FALSE(restarted.isSignedIn());

    services->setGoogleAccount("bala@gmail.example");
    connectWithConsent(auth);
    EXPECT_EQ(auth.email(), QStringLiteral("bala@gmail.example"));
    // The disconnect is made as the second account, which sets up the check that the first one's
    // entries survive it.
    awaitDrive(auth.disconnect());

    signInAs(first);
    DriveBackupAuth again;
    awaitDrive(again.initialize());
    EXPECT_TRUE(again.isSignedIn()) << "disconnecting one account leaves the other's connection";
    EXPECT_EQ(again.email(), QStringLiteral("owner@gmail.example"));
    // The backup's facts are kept per account as well; 100 is what the first account saved.
    EXPECT_EQ(again.getLastBackupSize(), 100);
}

TEST_F(DriveSignInTest, TheLastBackupsFactsAreStoredAsText)
{
    DriveBackupAuth auth;
    const QDateTime when(QDate(2026, 3, 14), QTime(9, 30, 5));
    awaitDrive(auth.saveBackupMetadata(QStringLiteral("file-1"), 1536, when));
    // The size goes into the store as decimal text, because the store holds strings; reading it
    // back gives the number.
    EXPECT_EQ(platform::secureStore().read(DriveBackupAuth::accountKey(DriveBackupAuth::kLastBackupSizeKey)),
        QStringLiteral("1536"));
    EXPECT_EQ(platform::secureStore().read(DriveBackupAuth::accountKey(DriveBackupAuth::kLastBackupIdKey)),
        QStringLiteral("file-1"));
    EXPECT_EQ(auth.getLastBackupSize(), 1536);
    // The time must survive the trip through text without shifting, even though it was given in
    // local time.
    EXPECT_EQ(auth.getLastSyncedAt(), when);

    // Text that is no number or date reads as "not known", not as a size of 0 or an invalid time.
    for (const QString &unreadable : { QStringLiteral("abc"), QStringLiteral("") }) {
        ASSERT_TRUE(platform::secureStore().write(
            DriveBackupAuth::accountKey(DriveBackupAuth::kLastBackupSizeKey), unreadable));
        ASSERT_TRUE(
            platform::secureStore().write(DriveBackupAuth::accountKey(DriveBackupAuth::kLastSyncedAtKey), unreadable));
        EXPECT_FALSE(auth.getLastBackupSize());
        EXPECT_FALSE(auth.getLastSyncedAt());
    }
}

} // namespace
} // namespace tarvello::test

namespace tarvello::test {
namespace {

// The card's holder over the program's own Drive backend: the user took longer than the
// holder waits, then allowed in a browser opened with the shown address. The card shows
// the connection as soon as the answer arrives, not at the next start.
TEST_F(DriveSignInTest, AConsentGivenAfterTheHoldersWaitConnectsTheCardAtOnce)
{
    auto refusing = std::make_shared<FakeUrlLauncher>();
    refusing->setRefusing(true);
    platform::setUrlLauncher(refusing);
    QList<QUrl> shown;
    DesktopDriveAuthPlatform::setConsentAddressHandler([&shown](const QUrl &address) { shown.append(address); });
    // The backend works on the shared DriveBackupAuth, which outlives this test, so its connection
    // has to be ended here too. As a deleter this runs after the holder below is destroyed.
    const std::shared_ptr<void> forget(nullptr, [](void *) {
        DesktopDriveAuthPlatform::setConsentAddressHandler({});
        awaitDrive(DriveBackupAuth::instance().disconnect());
    });
    DriveBackupBloc::Deps deps;
    deps.backend = productionDriveBackupBackend();
    // Far shorter than the consent's own limit: the holder gives up while the sign-in underneath
    // is still listening.
    deps.connectTimeoutMs = 200;
    DriveBackupBloc bloc(std::move(deps));
    bloc.add(DriveBackupConnectEvent {});
    // Waits for the holder to be idle as well as in error, so the time-out is fully handled before
    // the late answer is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bloc.state().status == DriveStatus::error && !bloc.isBusy(); }, 10000));
    EXPECT_EQ(bloc.state().errorMessage, QStringLiteral("Connection timed out. Please try connecting again."));
    // One address from one attempt. The same attempt is completed below.
    ASSERT_EQ(shown.size(), 1);

    auto elsewhere = std::make_shared<ConsentBrowser>(ConsentBrowser::Click::Allow);
    browser = elsewhere; // joined before the double goes
    elsewhere->launch(shown.constFirst());
    // No further event is added, so the change to connected can come only from the late answer of
    // the first attempt.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bloc.state().status == DriveStatus::connected && !bloc.isBusy(); }, 30000));
    EXPECT_TRUE(DriveBackupAuth::instance().isSignedIn());
    EXPECT_TRUE(bloc.state().email.has_value());
    // The time-out's message must go, or the card would show an error beside a working connection.
    EXPECT_FALSE(bloc.state().errorMessage);
    EXPECT_EQ(bloc.state().successMessage, QStringLiteral("Connected to Google Drive successfully!"));
}

} // namespace
} // namespace tarvello::test
