// The signed-in identity: session values, the staged sign-in, identity tokens, the
// backend sign-in calls and the business profile copies.
#pragma once

#include "core/net/async_task.h"
#include "core/utils/json_map.h"
#include "features/auth/domain/user_onboarding_model.h"

#include <QtCore/QFuture>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tarvello {

struct HttpRequest;
struct HttpResponse;

// Outcome of a password or sign-up-code sign-in; every failure has onboardingCompleted false.
struct SignInResult
{
    QString message;
    bool onboardingCompleted = false;
    bool success = false;
};

// Outcome of a sign-up request or a password-reset mail.
struct PlainResult
{
    QString message;
    bool success = false;
};

// Tokens of the hosted identity service; `expiresAt` in ms since the Unix epoch.
struct IdentityCredentials
{
    qint64 expiresAt = 0;
    QString idToken;
    QString refreshToken;
    QString uid;
};

// Time-outs of the outside calls, in milliseconds (0: none).
struct AuthTimeouts
{
    int health = 15000;
    int identity = 15000; // custom-token sign-in and token refresh
    int passwordReset = 0;
    int signIn = 25000;
    int signUp = 35000; // per attempt
    int signUpRetryDelay = 2000;
    int requestOtp = 10000;
    int verifyOtp = 10000;
    int verifySignUpOtp = 25000;
    int profileSave = 5000;
    int profileFetch = 4000;
};

// What the service needs of the business database. The application entry connects
// these to the database service before init(); until then they are absent and skipped.
// Both run on a worker thread, never on the UI thread:
//     AuthService::instance().setBusinessDatabase({
//         [] { DatabaseHelper::instance().closeAndReset(); },
//         [](const QString &key, const QString &value) { DatabaseHelper::instance().saveSetting(key, value); }});
struct BusinessDatabaseHooks
{
    // Closes the open account database so that its next use opens the current account's.
    std::function<void()> closeAndReset;
    // Stores one row of the account's settings table; throws on failure.
    std::function<void(const QString &key, const QString &value)> saveSetting;
};

// The one owner of the signed-in identity (reach it through instance()). All calls come
// from the UI thread; nothing blocks it. The session getters and currentUserId() may be
// read from any thread. `changed` is emitted after a session is activated, after logout
// and after the onboarding answers are saved. Tokens and passwords are never logged.
//
// Configuration values: "backend.base-url" (the maker's backend), "identity.api-key"
// (the identity service's web API key), "identity.auth-host" and "identity.token-host"
// (the identity service's REST hosts).
class AuthService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthService)

public:
    static AuthService &instance();

    // A service of its own (tests); the application uses instance().
    explicit AuthService(QObject *parent = nullptr);
    ~AuthService() override;

    void setBusinessDatabase(BusinessDatabaseHooks hooks);
    void setTimeouts(const AuthTimeouts &timeouts);
    const AuthTimeouts &timeouts() const { return _timeouts; }

    // ----- Session (restored by init) -----
    bool isLoggedIn() const;
    std::optional<QString> userEmail() const; // trimmed, lower case
    bool onboardingCompleted() const;
    std::optional<QString> uid() const;
    std::optional<QString> businessName() const;
    std::optional<QString> userName() const;

    // The account id used for the database folder and record owners: the uid, else the
    // e-mail, else "local_default_user".
    QString currentUserId() const;
    QString cachedBusinessName() const; // "My Store" when blank
    QString cachedUserName() const; // "User" when blank

    // ----- Staged sign-in (memory only, cleared by activation and logout) -----
    std::optional<QString> stagedEmail() const { return _staged.email; }
    std::optional<QString> stagedUid() const { return _staged.uid; }
    std::optional<QString> stagedIdToken() const { return _staged.idToken; }
    std::optional<QString> stagedRefreshToken() const { return _staged.refreshToken; }
    std::optional<qint64> stagedExpiresAt() const { return _staged.expiresAt; }
    bool stagedOnboardingCompleted() const { return _staged.onboardingCompleted; }

    // Restores the session values from the preference store, then wakes the backend
    // (not awaited). Reads nothing from the secure store.
    void init();
    // Sends the health request and forgets it; never reports anything.
    void warmUpBackend();
    // Re-reads the stored e-mail into the session and returns it.
    std::optional<QString> getUserEmail();

    // Makes the staged sign-in the signed-in account: stores the tokens and flags, closes
    // the database (so its next open is the new account's), copies the cached names into the new account's settings.
    // True when the session is active; false (and nothing changed) without a complete staged sign-in; false after a
    // full logout when storing failed. Never fails.
    QFuture<bool> activateStagedSession();
    // Ends the session: removes the stored flags, profile copies and tokens, closes the
    // database, clears the session, notifies. Always completes.
    QFuture<void> logout();
    // The current id token, refreshed when expired; nothing when signed out or when the
    // refresh fails. A refresh answered for another account ends the session.
    QFuture<std::optional<QString>> getFirebaseIdToken();

    // ----- Backend sign-in calls (never fail; failures are messages for the user) -----
    QFuture<SignInResult> signIn(const QString &email, const QString &password);
    QFuture<PlainResult> signUp(const QString &email, const QString &name, const QString &password);
    QFuture<bool> requestOtp(const QString &email);
    QFuture<bool> verifyOtp(const QString &email, const QString &code);
    QFuture<SignInResult> verifySignUpOtp(const QString &email, const QString &code);
    QFuture<PlainResult> sendPasswordResetEmail(const QString &email);

    // ----- Business profile copies -----
    // Stores the wizard's answers in the preferences, the settings table and (up to
    // 5 s, best effort) the backend; true when done. Preference store errors reach the
    // caller as the future's exception.
    QFuture<bool> saveOnboardingProfile(const UserOnboardingModel &answers);
    // The backend's profile when the account's onboarding is complete there, copied
    // into the local copies; else nothing. Never fails.
    QFuture<std::optional<JsonMap>> fetchCreatorProfile();
    // Updates the session names and sends the edit to the backend in the background.
    void updateCachedProfile(const std::optional<QString> &businessGstin, const std::optional<QString> &businessName,
        const QString &businessType, const std::optional<QString> &userName);

    // The key of the account's onboarding record: the uid, else the e-mail with every
    // character but A-Z, a-z, 0-9 replaced by '_'.
    static QString profileIdFor(const std::optional<QString> &uid, const QString &email);

    // Resolves identity credentials from a backend reply's token fields. Throws
    // std::runtime_error when the identity service cannot be reached, times out or
    // answers with something that is not a JSON object.
    QFuture<std::optional<IdentityCredentials>> firebaseCredentials(const std::optional<QString> &customToken,
        const std::optional<QString> &idToken, const std::optional<QString> &refreshToken,
        const std::optional<QString> &uid);

Q_SIGNALS:
    void changed();

private:
    struct Staged
    {
        std::optional<QString> email;
        std::optional<QString> uid;
        std::optional<QString> idToken;
        std::optional<QString> refreshToken;
        std::optional<qint64> expiresAt;
        bool onboardingCompleted = false;
    };
    struct Session
    {
        bool isLoggedIn = false;
        std::optional<QString> userEmail;
        bool onboardingCompleted = false;
        std::optional<QString> uid;
        std::optional<QString> businessName;
        std::optional<QString> userName;
    };

    void stageAuthenticatedIdentity(const QString &email, qint64 expiresAt, const QString &idToken,
        bool onboardingCompleted, const QString &refreshToken, const QString &uid);
    void setSessionUserName(const std::optional<QString> &name);
    void setSessionBusinessName(const std::optional<QString> &name);
    void clearStaged();
    Session session() const;

    Async<bool> activateImpl();
    Async<void> logoutImpl();
    Async<std::optional<QString>> idTokenImpl();
    Async<std::optional<IdentityCredentials>> credentialsImpl(std::optional<QString> customToken,
        std::optional<QString> idToken, std::optional<QString> refreshToken, std::optional<QString> uid);
    Async<SignInResult> signInImpl(QString email, QString password);
    Async<PlainResult> signUpImpl(QString email, QString name, QString password);
    Async<bool> requestOtpImpl(QString email);
    Async<bool> verifyOtpImpl(QString email, QString code);
    Async<SignInResult> verifySignUpOtpImpl(QString email, QString code);
    Async<PlainResult> passwordResetImpl(QString email);
    Async<bool> saveOnboardingImpl(UserOnboardingModel answers);
    Async<std::optional<JsonMap>> fetchProfileImpl();
    Async<std::optional<JsonMap>> fetchProfileReply(QString profileId);
    Async<bool> sendProfileSave(JsonMap body);
    Async<void> syncProfileUpdateToBackend(std::optional<QString> businessGstin, std::optional<QString> businessName,
        QString businessType, std::optional<QString> userName);

    // Runs a database hook off the UI thread; the future fails with the hook's error.
    QFuture<void> runOnDatabase(std::function<void()> work);
    QFuture<HttpResponse> send(const HttpRequest &request);
    QFuture<HttpResponse> postBackend(const QString &path, const JsonMap &body, int timeoutMs);
    // The backend's address for `path`; empty (so nothing is sent) unless the configured
    // base is https, or loopback http where the configuration allows it.
    QUrl backendUrl(const QString &path) const;
    // Identity-service address with the web API key.
    QUrl identityUrl(const QString &hostKey, const QString &defaultHost, const QString &path) const;

    mutable QMutex _sessionMutex;
    Session _session;
    Staged _staged;
    AuthTimeouts _timeouts;
    BusinessDatabaseHooks _database;
    QNetworkAccessManager *_network = nullptr;
};

} // namespace tarvello
