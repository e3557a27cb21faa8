// The server vault on the sign-in service's account: a fresh token for every call, the
// process-wide account source, and nothing secret in the log.
#include "vault_test_support.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "features/auth/data/auth_service.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// The vault's view of the sign-in service, as the composition root wires it.
VaultAccount accountOf(AuthService &auth)
{
    // The functions hold a reference to the service and run at call time, so a later sign-out or
    // token refresh shows through without rebuilding the repository. The service must therefore
    // outlive each repository given this account; the tests declare `auth` before `vault` so that
    // it is destroyed after it.
    VaultAccount account;
    account.isLoggedIn = [&auth] { return auth.isLoggedIn(); };
    account.uid = [&auth] { return auth.uid(); };
    account.email = [&auth] { return auth.userEmail(); };
    account.idToken = [&auth] { return auth.getFirebaseIdToken(); };
    return account;
}

class VaultSignInTest : public VaultTest
{
protected:
    // The session the sign-in service keeps after a sign-in, tokens valid for `validMs`.
    void storeSession(const VaultIdentity &identity, const QString &refreshToken, qint64 validMs)
    {
        // The session is split between two stores: flags and identity in the preferences, both
        // tokens and the expiry in the secure store. Email, uid and token are dereferenced here,
        // so the identity passed in must have all three. Call this before `init()`.
        platform::preferences().setValue(QStringLiteral("auth_is_logged_in"), true);
        platform::preferences().setValue(QStringLiteral("auth_user_email"), *identity.email);
        platform::preferences().setValue(QStringLiteral("auth_firebase_uid"), *identity.uid);
        platform::secureStore().write(QStringLiteral("auth_firebase_id_token"), *identity.token);
        platform::secureStore().write(QStringLiteral("auth_firebase_refresh_token"), refreshToken);
        // The expiry is an absolute moment on the test clock, in milliseconds since the epoch,
        // written as text. A `validMs` of -1000 gives a token that ran out a second ago.
        platform::secureStore().write(QStringLiteral("auth_firebase_token_expires_at"),
            QString::number(clock->now().toMSecsSinceEpoch() + validMs));
    }
};

TEST_F(VaultSignInTest, EveryCallAsksTheSignInServiceForACurrentToken)
{
    const std::string uid = asha.uid->toStdString();
    // The double issues this pair itself, so it knows the refresh token and can answer the refresh
    // further down.
    const auto [idToken, refreshToken] = services->issueTokens(uid);
    VaultIdentity stored = asha;
    stored.token = QString::fromStdString(idToken);
    storeSession(stored, QString::fromStdString(refreshToken), 3600 * 1000);
    AuthService auth;
    auth.init();
    VpsSyncRepository vault(accountOf(auth));
    EXPECT_EQ(vault.shopId(), asha.uid);

    awaitVault(vault.uploadSnapshot(false, counts(4, 0, 0, 0, 0, 0, 0, 0), sampleZip()));
    // The first upload is inside the token's hour, so the stored token goes out unchanged.
    EXPECT_EQ(services->requests(FakeOutsideServices::vaultUploadPath).back().authorization, "Bearer " + idToken);

    // Two hours on, the stored token has expired: the next call gets a refreshed one.
    clock->advanceMs(2 * 3600 * 1000);
    // The token was stored for 3,600,000 ms and the clock has moved 7,200,000 ms, so it is an hour
    // past its expiry.
    const std::optional<VpsFileInfo> info = awaitVault(vault.fetchMetadata());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->itemsCount, 4);
    const std::string refreshed = services->requests(FakeOutsideServices::vaultMetaPath).back().authorization;
    EXPECT_NE(refreshed, "Bearer " + idToken);
    // The token that was sent is also the one now in the secure store, so the refresh was saved
    // and not just used once.
    EXPECT_EQ(
        refreshed, "Bearer " + platform::secureStore().read(QStringLiteral("auth_firebase_id_token"))->toStdString());
    // One refresh over both calls: the upload did not ask for a token it did not need.
    EXPECT_EQ(services->count("/v1/token"), 1u);

    // Signed out: the vault is gone and nothing is sent.
    awaitVault(auth.logout());
    EXPECT_FALSE(vault.isAvailable());
    // Clears the earlier upload, so that the zero counts below speak only of calls made after the
    // sign-out.
    services->clearRequests();
    // Without a sign-in an upload fails with a message, while a download just gives an empty
    // result.
    EXPECT_EQ(uploadFailure(vault.uploadSnapshot(false, counts(4, 0, 0, 0, 0, 0, 0, 0), sampleZip())),
        QStringLiteral("Bad state: Sign in is required before accessing the VPS backup."));
    EXPECT_FALSE(awaitVault(vault.downloadLatestSnapshot()));
    EXPECT_EQ(services->count(FakeOutsideServices::vaultUploadPath), 0u);
    EXPECT_EQ(services->count(FakeOutsideServices::vaultLatestPath), 0u);
}

TEST_F(VaultSignInTest, ATokenThatCannotBeRefreshedMeansSignInIsRequired)
{
    VaultIdentity stale = asha;
    // Expired by a second, with a refresh token the double never issued, so no current token can
    // be had from it.
    storeSession(stale, QStringLiteral("refresh-unknown"), -1000);
    AuthService auth;
    auth.init();
    VpsSyncRepository vault(accountOf(auth));
    // The service still holds a stored session here, yet the missing token alone gives the same
    // state error as being signed out.
    EXPECT_EQ(uploadFailure(vault.uploadSnapshot(false, counts(4, 0, 0, 0, 0, 0, 0, 0), sampleZip())),
        QStringLiteral("Bad state: Sign in is required before accessing the VPS backup."));
    EXPECT_EQ(services->count(FakeOutsideServices::vaultUploadPath), 0u);
}

TEST_F(VaultSignInTest, RepositoriesWithoutAnAccountOfTheirOwnReadTheProcessSourceAtEveryCall)
{
    VpsSyncRepository vault;
    // The source is shared by the whole process, so it is emptied first in case something set it
    // earlier.
    VpsSyncRepository::setAccountSource({});
    EXPECT_FALSE(vault.isAvailable());
    EXPECT_FALSE(awaitVault(vault.fetchMetadata()));
    EXPECT_EQ(services->count(FakeOutsideServices::vaultMetaPath), 0u);

    // Set after the repository was built: the same object must pick it up, which it could not do
    // if it copied the source in its constructor.
    VpsSyncRepository::setAccountSource(asha.account());
    EXPECT_EQ(vault.shopId(), asha.uid);
    awaitVault(vault.uploadSnapshot(false, counts(1, 0, 0, 0, 0, 0, 0, 0), sampleZip()));
    EXPECT_TRUE(awaitVault(vault.fetchMetadata()));
    // The source would outlive this test, so it is emptied again for the tests that follow.
    VpsSyncRepository::setAccountSource({});
}

// Every message the program logs while the test runs.
class LogCapture
{
public:
    // The instance is published before the handler is installed, because the handler finds it
    // through `current()`. The filter rule switches on all levels of the program's own categories,
    // so that debug messages are captured too.
    LogCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("tarvello.*=true"));
        current() = this;
        _previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Undoes the constructor: the previous handler goes back before the pointer is cleared, and
    // the empty rule text drops the filter set above.
    ~LogCapture()
    {
        qInstallMessageHandler(_previous);
        current() = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    QString text() const
    {
        // Qt calls a message handler on the thread that logs, so lines may be appended while a
        // test reads them.
        QMutexLocker lock(&_mutex);
        return _lines.join(QLatin1Char('\n'));
    }

private:
    // A Qt message handler is a plain function with no user data, so the instance has to be
    // reached through a static. That allows one capture at a time.
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        // Keeps just the text and does not pass it on to the previous handler, so captured
        // messages are not printed. The checks below print the collected text when they fail.
        if (LogCapture *capture = current()) {
            QMutexLocker lock(&capture->_mutex);
            capture->_lines.append(message);
        }
    }

    mutable QMutex _mutex;
    QStringList _lines;
    QtMessageHandler _previous = nullptr;
};

TEST_F(VaultSignInTest, NoTokenBodyOrZipReachesTheLogOrAMessage)
{
    const QByteArray zip = sampleZip("{\"items\":[{\"name\":\"PRIVATE-ITEM\"}]}");
    // Starts before the first call, so the successful calls are covered as well as the failing
    // ones.
    LogCapture log;
    QStringList messages;
    awaitVault(repository->uploadSnapshot(false, counts(4, 0, 0, 0, 0, 0, 0, 0), zip));
    awaitVault(repository->fetchMetadata());
    awaitVault(repository->downloadLatestSnapshot());
    FakeOutsideServices::Scripted failing;
    failing.status = 500;
    // The token sits after 406 characters ("<html>" and 400 dashes), past the 300 characters of a
    // reply that an upload failure quotes. The server echoes the secret, and neither message nor
    // log may pass it on.
    failing.body = "<html>" + std::string(400, '-') + asha.token->toStdString() + "</html>";
    failing.contentType = "text/html";
    for (const char *path : { FakeOutsideServices::vaultUploadPath, FakeOutsideServices::vaultMetaPath,
             FakeOutsideServices::vaultLatestPath })
        services->script(path, failing);
    messages.append(uploadFailure(repository->uploadSnapshot(false, counts(4, 0, 0, 0, 0, 0, 0, 0), zip)));
    // The results are ignored: these two calls give nothing on an error, and what matters is what
    // they log on the way.
    awaitVault(repository->fetchMetadata());
    awaitVault(repository->downloadLatestSnapshot());
    VaultIdentity signedOut = asha;
    signedOut.token.reset();
    messages.append(
        uploadFailure(repositoryFor(signedOut)->uploadSnapshot(false, counts(4, 0, 0, 0, 0, 0, 0, 0), zip)));
    awaitVault(repositoryFor(signedOut)->fetchMetadata());

    const QString logged = log.text() + QLatin1Char('\n') + messages.join(QLatin1Char('\n'));
    // Proves that the capture works. Without one message that must be there, the checks for absent
    // text would also pass on an empty log.
    EXPECT_TRUE(
        logged.contains(QStringLiteral("VpsSyncRepository.fetchMetadata error: Bad state: Sign in is required")))
        << logged.toStdString();
    EXPECT_FALSE(logged.contains(*asha.token)) << logged.toStdString();
    // The first 24 Base64 characters stand for the first 18 bytes of the zip, enough to notice an
    // encoded body in the log.
    EXPECT_FALSE(logged.contains(QString::fromLatin1(zip.toBase64().left(24))));
    EXPECT_FALSE(logged.contains(QStringLiteral("PRIVATE-ITEM")));
    // The member name of the upload body: finding it would mean that the request itself had been
    // logged.
    EXPECT_FALSE(logged.contains(QStringLiteral("zipBase64")));
}

} // namespace
} // namespace tarvello::test
