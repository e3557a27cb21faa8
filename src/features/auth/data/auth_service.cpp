// The signed-in identity: session values, staged sign-in, activation, logout and tokens.
#include "features/auth/data/auth_service.h"

#include "core/config/config_values.h"
#include "core/config/service_address.h"
#include "core/net/http_call.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "features/auth/data/auth_keys.h"
#include "features/auth/data/auth_log.h"
#include "features/auth/domain/email_rule.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QException>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace tarvello {

namespace {

// Tokens handed over by the backend itself are trusted for this long.
constexpr qint64 kBackendTokenLifeMs = 3000 * 1000;

// Token expiry times are kept in this same unit, so they compare directly.
qint64 nowMs()
{
    return platform::clock().now().toMSecsSinceEpoch();
}

// Absent, empty and blank-only texts all come back as nothing, so callers can supply one default
// for the three cases.
std::optional<QString> nonBlankTrimmed(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// Does not trim, unlike nonBlankTrimmed: a text of blanks counts as present here.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The identity service's token life in seconds, less a minute of margin when it is long
// enough to spare one.
qint64 usableTokenLifeSeconds(const JsonMap &reply, const char *key)
{
    // Without the field an hour is assumed, so 3600 becomes 3540. A life of 61 becomes 1, while 60
    // or less is kept whole, so that the margin never brings it to zero or below.
    qint64 seconds = readInt(reply, key, 3600);
    if (seconds > 60)
        seconds -= 60;
    return seconds;
}

// A failure of a business database hook, carried back from the worker thread.
class DatabaseHookError : public QException
{
public:
    // The message is kept as UTF-8 bytes in the object, so the pointer from what() stays valid as
    // long as the exception does.
    explicit DatabaseHookError(const QString &message)
        : _message(message.toUtf8())
    { }
    // QFuture carries an exception to the waiting thread through raise() and clone(). Both must
    // name this exact class, or the copy would be cut down to QException and lose the message.
    void raise() const override { throw *this; }
    DatabaseHookError *clone() const override { return new DatabaseHookError(*this); }
    const char *what() const noexcept override { return _message.constData(); }

private:
    QByteArray _message;
};

// A network failure, time-out or unreadable reply of the identity service.
class IdentityServiceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace

// Created on first use as a child of the application object, which deletes it. The first call must
// therefore come after the QCoreApplication exists, and none may follow its destruction.
AuthService &AuthService::instance()
{
    static AuthService *service = new AuthService(QCoreApplication::instance());
    return *service;
}

AuthService::AuthService(QObject *parent)
    : QObject(parent)
    , _network(new QNetworkAccessManager(this))
{ }

AuthService::~AuthService() = default;

// Either hook may be left empty, and its step is then skipped. Both are run on a pool thread
// through runOnDatabase, so they must not touch objects bound to the UI thread.
void AuthService::setBusinessDatabase(BusinessDatabaseHooks hooks)
{
    _database = std::move(hooks);
}

// A time-out is copied into a request when the request is built, so a change does not affect calls
// already under way.
void AuthService::setTimeouts(const AuthTimeouts &timeouts)
{
    _timeouts = timeouts;
}

// Returns a copy made under the lock, so no caller holds the lock while it works. Two separate
// getter calls may see two different sessions; take one copy when several values must belong
// together.
AuthService::Session AuthService::session() const
{
    QMutexLocker lock(&_sessionMutex);
    return _session;
}

bool AuthService::isLoggedIn() const
{
    return session().isLoggedIn;
}
std::optional<QString> AuthService::userEmail() const
{
    return session().userEmail;
}
bool AuthService::onboardingCompleted() const
{
    return session().onboardingCompleted;
}
std::optional<QString> AuthService::uid() const
{
    return session().uid;
}
std::optional<QString> AuthService::businessName() const
{
    return session().businessName;
}
std::optional<QString> AuthService::userName() const
{
    return session().userName;
}

QString AuthService::currentUserId() const
{
    // One copy serves both tests, so the uid and the email come from the same session even if an
    // activation or logout runs meanwhile.
    const Session current = session();
    if (current.uid)
        return *current.uid;
    if (current.userEmail)
        return *current.userEmail;
    return auth_keys::localDefaultUser;
}

QString AuthService::cachedBusinessName() const
{
    return nonBlankTrimmed(businessName()).value_or(QStringLiteral("My Store"));
}

QString AuthService::cachedUserName() const
{
    return nonBlankTrimmed(userName()).value_or(QStringLiteral("User"));
}

// Changes the session in memory only. The value is not written to the preference store here; the
// next activation copies it to the settings table.
void AuthService::setSessionUserName(const std::optional<QString> &name)
{
    QMutexLocker lock(&_sessionMutex);
    _session.userName = name;
}

void AuthService::setSessionBusinessName(const std::optional<QString> &name)
{
    QMutexLocker lock(&_sessionMutex);
    _session.businessName = name;
}

// Restores the session from the stored flags without asking any server or looking at the tokens,
// so the app can start offline. The changed signal is not emitted; code that reads the session
// must run after this call.
void AuthService::init()
{
    PreferenceStore &preferences = platform::preferences();
    Session restored;
    restored.isLoggedIn = preferences.getBool(auth_keys::isLoggedIn, false);
    if (const auto email = preferences.getString(auth_keys::userEmail))
        restored.userEmail = email_rule::normalised(*email);
    restored.onboardingCompleted = preferences.getBool(auth_keys::onboardingCompleted, false);
    restored.uid = preferences.getString(auth_keys::firebaseUid);
    restored.businessName = preferences.getString(auth_keys::businessName);
    restored.userName = preferences.getString(auth_keys::userName);
    {
        // The session is built aside and swapped in at once, so another thread sees the old one or
        // the new one, never a half-filled mix.
        QMutexLocker lock(&_sessionMutex);
        _session = restored;
    }
    warmUpBackend();
}

void AuthService::warmUpBackend()
{
    HttpRequest request;
    request.url = backendUrl(QStringLiteral("/api/health"));
    request.timeoutMs = _timeouts.health;
    // With no usable backend address there is nothing to wake, and the app goes on without it.
    if (request.url.isEmpty())
        return;
    send(request); // the answer does not matter: the request only wakes the backend
}

// Reads the preference store afresh and overwrites the session's copy with the result, also when
// the store has no email. userEmail() by contrast only looks at the session.
std::optional<QString> AuthService::getUserEmail()
{
    std::optional<QString> email = platform::preferences().getString(auth_keys::userEmail);
    if (email)
        email = email_rule::normalised(*email);
    QMutexLocker lock(&_sessionMutex);
    _session.userEmail = email;
    return email;
}

// Holds a new identity in memory without signing anyone in: the session, the stores and the
// database stay as they are until activateStagedSession(). A second call replaces the first
// completely. The staged values are not covered by _sessionMutex, so staging and activating belong
// on one thread.
void AuthService::stageAuthenticatedIdentity(const QString &email, qint64 expiresAt, const QString &idToken,
    bool onboardingCompleted, const QString &refreshToken, const QString &uid)
{
    _staged.email = email_rule::normalised(email);
    _staged.expiresAt = expiresAt;
    _staged.idToken = idToken;
    _staged.onboardingCompleted = onboardingCompleted;
    _staged.refreshToken = refreshToken;
    _staged.uid = uid;
}

void AuthService::clearStaged()
{
    _staged = Staged();
}

// Runs the work on the global thread pool and gives a future that finishes with it. The function
// is moved into the task, since the caller's copy may be gone before the task starts.
QFuture<void> AuthService::runOnDatabase(std::function<void()> work)
{
    return QtConcurrent::run([work = std::move(work)] {
        // Only QException subclasses cross threads with their message intact.
        try {
            work();
        } catch (const QException &) {
            // Already able to cross threads, so it passes with its own type.
            throw;
        } catch (const std::exception &error) {
            // Any other standard exception would reach the waiting side without its text; the
            // wrapper keeps the message for the log lines of activation and logout.
            throw DatabaseHookError(QString::fromUtf8(error.what()));
        }
    });
}

QFuture<HttpResponse> AuthService::send(const HttpRequest &request)
{
    return sendHttp(*_network, request);
}

QUrl AuthService::backendUrl(const QString &path) const
{
    // Tokens and passwords travel to it: https only (loopback http for test doubles).
    return joinUrl(config::secureBaseUrl(auth_keys::backendBaseUrl), path);
}

QFuture<HttpResponse> AuthService::postBackend(const QString &path, const JsonMap &body, int timeoutMs)
{
    return send(jsonPost(backendUrl(path), body, timeoutMs));
}

QUrl AuthService::identityUrl(const QString &hostKey, const QString &defaultHost, const QString &path) const
{
    QUrl url = joinUrl(config::value(hostKey, defaultHost), path);
    // Left without the key, so that an address that could not be built stays empty and
    // recognisable.
    if (url.isEmpty())
        return url;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), config::value(auth_keys::identityApiKey));
    url.setQuery(query);
    return url;
}

// ----- Identity credentials -----

QFuture<std::optional<IdentityCredentials>> AuthService::firebaseCredentials(const std::optional<QString> &customToken,
    const std::optional<QString> &idToken, const std::optional<QString> &refreshToken,
    const std::optional<QString> &uid)
{
    return credentialsImpl(customToken, idToken, refreshToken, uid);
}

// Gets tokens in one of two ways: a complete set from the backend is used as it is, otherwise a
// custom token is exchanged at the identity service. The parameters are taken by value because the
// coroutine outlives the call at its first wait, when references to the caller's arguments could
// dangle. Nothing is stored here; the caller decides what to do with the result.
Async<std::optional<IdentityCredentials>> AuthService::credentialsImpl(std::optional<QString> customToken,
    std::optional<QString> idToken, std::optional<QString> refreshToken, std::optional<QString> uid)
{
    // All three are needed. The expiry is counted from now: 3000 * 1000 ms, or 50 minutes. If one
    // is missing, the other two are ignored and the custom token decides.
    if (hasText(idToken) && hasText(refreshToken) && hasText(uid))
        co_return IdentityCredentials { nowMs() + kBackendTokenLifeMs, *idToken, *refreshToken, *uid };
    if (!hasText(customToken))
        co_return std::nullopt;

    JsonMap body = JsonMap::object();
    body["token"] = toJson(*customToken);
    // Asks the service for an id token and a refresh token in the reply; both are required further
    // down.
    body["returnSecureToken"] = true;
    const HttpRequest request = jsonPost(identityUrl(auth_keys::identityAuthHost, auth_keys::defaultIdentityAuthHost,
                                             QStringLiteral("/v1/accounts:signInWithCustomToken")),
        body, _timeouts.identity);
    const QFuture<HttpResponse> pending = send(request);
    const HttpResponse response = co_await pending;
    // No reply and an unreadable reply fail the future with an exception, while a refusal (any
    // status but 200) gives an empty result. Callers can thus tell a connection problem from a
    // rejected token.
    if (!response.replied)
        throw IdentityServiceError(response.error.toStdString());
    if (response.status != 200)
        co_return std::nullopt;
    const std::optional<JsonMap> reply = parseJsonObject(response.body);
    if (!reply)
        throw IdentityServiceError("The identity service sent an unreadable reply");

    const QString newIdToken = readString(*reply, "idToken");
    const QString newRefreshToken = readString(*reply, "refreshToken");
    // A reply without an account id falls back on the uid the caller passed in. If that is missing
    // too, the check below gives up, since tokens without an owner cannot be staged.
    const QString localId = readOptionalString(*reply, "localId").value_or(uid.value_or(QString()));
    if (newIdToken.isEmpty() || newRefreshToken.isEmpty() || localId.isEmpty())
        co_return std::nullopt;
    const qint64 lifeSeconds = usableTokenLifeSeconds(*reply, "expiresIn");
    co_return IdentityCredentials { nowMs() + lifeSeconds * 1000, newIdToken, newRefreshToken, localId };
}

// ----- Activation and logout -----

QFuture<bool> AuthService::activateStagedSession()
{
    return activateImpl();
}

// Turns the staged identity into the current one, in a fixed order: store it, close the old
// database, switch the session in memory, copy the names to settings, announce it. It gives false
// when the staged values are incomplete or cannot be stored; trouble with the database is only
// logged.
Async<bool> AuthService::activateImpl()
{
    // Works on a copy, because another sign-in may replace the staged values while this coroutine
    // waits.
    const Staged staged = _staged;
    // An incomplete set ends the call before anything is touched, so the present session goes on
    // and the staged values stay.
    if (!hasText(staged.email) || !hasText(staged.uid) || !hasText(staged.idToken) || !hasText(staged.refreshToken)
        || !staged.expiresAt)
        co_return false;

    // The new identity is written before the database closes, so that whatever opens it
    // next (a reload racing the switch included) opens the new account's folder.
    bool stored = true;
    try {
        SecureStore &secure = platform::secureStore();
        // The tokens go first and the first refusal stops the rest. A refusal is thrown so that it
        // takes the same path as an exception from a store.
        if (!secure.write(auth_keys::idToken, *staged.idToken)
            || !secure.write(auth_keys::refreshToken, *staged.refreshToken)
            || !secure.write(auth_keys::tokenExpiresAt, QString::number(*staged.expiresAt)))
            throw std::runtime_error(
                QString(QStringLiteral("the secure store refused the identity tokens. ") + secure.lastError())
                    .toStdString());
        PreferenceStore &preferences = platform::preferences();
        preferences.setValue(auth_keys::userEmail, *staged.email);
        preferences.setValue(auth_keys::firebaseUid, *staged.uid);
        preferences.setValue(auth_keys::onboardingCompleted, staged.onboardingCompleted);
        // The login flag comes last, after the tokens and the identity it vouches for, as init()
        // takes it at its word.
        preferences.setValue(auth_keys::isLoggedIn, true);
    } catch (const std::exception &error) {
        qCDebug(lcAuth) << "AuthService::activateStagedSession: could not store the session:" << error.what();
        stored = false;
    }
    // C++ forbids co_await inside a catch block, so the flag carries the failure out to here.
    // Logging out removes whatever part was written, which also ends a session that was active
    // before the attempt.
    if (!stored) {
        const QFuture<void> loggingOut = logoutImpl().future();
        co_await loggingOut;
        co_return false;
    }

    // The database must not stay open on the previous account's folder.
    if (_database.closeAndReset) {
        // A failed close does not undo the activation, since the new identity is already stored by
        // now.
        try {
            const QFuture<void> closing = runOnDatabase(_database.closeAndReset);
            co_await closing;
        } catch (const std::exception &error) {
            qCDebug(lcAuth) << "AuthService::activateStagedSession: closing the database failed:" << error.what();
        }
    }

    std::optional<QString> userNameCopy;
    std::optional<QString> businessNameCopy;
    {
        // Until this point session() still describes the previous account. All fields change under
        // one lock, and the names are copied under it too, because the save below runs on another
        // thread.
        QMutexLocker lock(&_sessionMutex);
        _session.userEmail = staged.email;
        _session.uid = staged.uid;
        _session.onboardingCompleted = staged.onboardingCompleted;
        _session.isLoggedIn = true;
        userNameCopy = _session.userName;
        businessNameCopy = _session.businessName;
    }

    // Comes after the close, so a database opened by the save belongs to the new account. Names
    // the session does not have are skipped, leaving existing settings alone.
    if (_database.saveSetting) {
        try {
            const QFuture<void> saving = runOnDatabase([save = _database.saveSetting, userNameCopy, businessNameCopy] {
                if (userNameCopy)
                    save(auth_keys::userName, *userNameCopy);
                if (businessNameCopy)
                    save(auth_keys::businessName, *businessNameCopy);
            });
            co_await saving;
        } catch (const std::exception &error) {
            qCDebug(lcAuth) << "AuthService::activateStagedSession: names not copied to settings:" << error.what();
        }
    }

    clearStaged();
    // Emitted when the session is complete and the lock is free, so a slot may call the getters
    // directly.
    Q_EMIT changed();
    co_return true;
}

QFuture<void> AuthService::logout()
{
    return logoutImpl();
}

// Shared by logout(), a failed activation and a refresh that returned a foreign token. Each step
// catches its own errors, so a store or database that fails does not keep the later steps from
// running. It is harmless to run when nobody is signed in.
Async<void> AuthService::logoutImpl()
{
    // The identity goes first, then the database closes: whatever opens it next opens
    // the signed-out folder, never the account that just left.
    static const QStringList removedPreferences = {
        auth_keys::isLoggedIn,
        auth_keys::userEmail,
        auth_keys::firebaseUid,
        auth_keys::onboardingCompleted,
        auth_keys::businessName,
        auth_keys::businessEmail,
        auth_keys::businessPhone,
        auth_keys::businessAddress,
        auth_keys::businessPincode,
        auth_keys::businessGstin,
        auth_keys::businessCategory,
        auth_keys::businessType,
        auth_keys::businessWebsite,
        auth_keys::businessSocial,
        auth_keys::userName,
        auth_keys::syncProviderState,
        auth_keys::syncPendingState,
    };
    // The login flag is first in the list, so if a later removal throws, the next init() still
    // finds no stored login.
    try {
        PreferenceStore &preferences = platform::preferences();
        for (const QString &key : removedPreferences)
            preferences.remove(key);
    } catch (const std::exception &error) {
        qCDebug(lcAuth).noquote() << QStringLiteral("AuthService::logout: Could not clear persisted login state: ")
                + QString::fromUtf8(error.what());
    }

    // The try block sits inside the loop, so one failed deletion does not skip the others.
    for (const QString &key : { auth_keys::idToken, auth_keys::refreshToken, auth_keys::tokenExpiresAt }) {
        try {
            platform::secureStore().remove(key);
        } catch (const std::exception &) {
            // Each deletion stands alone; a leftover token is useless without the flags.
        }
    }

    if (_database.closeAndReset) {
        try {
            const QFuture<void> closing = runOnDatabase(_database.closeAndReset);
            co_await closing;
        } catch (const std::exception &error) {
            qCDebug(lcAuth).noquote() << QStringLiteral("AuthService::logout: Could not close database on logout: ")
                    + QString::fromUtf8(error.what());
        }
    }

    {
        // The session in memory is emptied only after the database step, so until then the getters
        // still answer for the leaving account.
        QMutexLocker lock(&_sessionMutex);
        _session.isLoggedIn = false;
        _session.userEmail.reset();
        _session.uid.reset();
        _session.businessName.reset();
        _session.userName.reset();
    }
    // Drops an identity waiting for activation as well, so that it cannot be activated after the
    // logout.
    clearStaged();
    Q_EMIT changed();
}

// ----- Current id token -----

QFuture<std::optional<QString>> AuthService::getFirebaseIdToken()
{
    return idTokenImpl();
}

// Gives the stored id token while it is still valid, otherwise trades the refresh token for a new
// pair. An empty result covers every failure, and only a token that belongs to another account
// signs the user out; a network error leaves the session alone.
Async<std::optional<QString>> AuthService::idTokenImpl()
{
    std::optional<QString> refreshed;
    bool foreignAccount = false;
    try {
        SecureStore &secure = platform::secureStore();
        const QString storedIdToken = secure.read(auth_keys::idToken).value_or(QString());
        const QString storedRefreshToken = secure.read(auth_keys::refreshToken).value_or(QString());
        bool numeric = false;
        qint64 expiresAt = secure.read(auth_keys::tokenExpiresAt).value_or(QString()).toLongLong(&numeric);
        // A damaged expiry is treated as long past, which leads to a refresh instead of an error.
        if (!numeric)
            expiresAt = 0;

        // The margin was already taken off when the expiry was stored, so a plain comparison is
        // enough.
        if (!storedIdToken.isEmpty() && nowMs() < expiresAt)
            co_return storedIdToken;
        if (storedRefreshToken.isEmpty())
            co_return std::nullopt;

        // Remembered before the wait below, during which the user may sign out or switch accounts.
        const std::optional<QString> uidAtStart = uid();
        HttpRequest request;
        request.method = "POST";
        request.url = identityUrl(
            auth_keys::identityTokenHost, auth_keys::defaultIdentityTokenHost, QStringLiteral("/v1/token"));
        request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/x-www-form-urlencoded"));
        // Form encoding by hand: QUrlQuery leaves '+' alone, which a form reader takes for a space.
        request.body = QByteArrayLiteral("grant_type=refresh_token&refresh_token=")
            + QUrl::toPercentEncoding(storedRefreshToken);
        request.timeoutMs = _timeouts.identity;

        const QFuture<HttpResponse> pending = send(request);
        const HttpResponse response = co_await pending;
        if (!response.replied || response.status != 200) {
            qCDebug(lcAuth) << "AuthService::getFirebaseIdToken: refresh failed:"
                            << (response.replied ? QString::number(response.status) : response.error);
            co_return std::nullopt;
        }
        const std::optional<JsonMap> reply = parseJsonObject(response.body);
        if (!reply)
            co_return std::nullopt;
        // This endpoint names its fields with underscores (id_token, expires_in), unlike the
        // sign-in reply read in credentialsImpl (idToken, expiresIn).
        const QString newIdToken = readString(*reply, "id_token");
        const QString newRefreshToken = readString(*reply, "refresh_token");
        if (newIdToken.isEmpty() || newRefreshToken.isEmpty())
            co_return std::nullopt;

        // Read again after the wait, and before anything is written, so that a late reply cannot
        // put the old account's tokens back into the store.
        const std::optional<QString> signedInUid = uid();
        if (!hasText(signedInUid))
            co_return std::nullopt;
        // Signed out or into another account while the refresh was out: it answers nobody.
        if (signedInUid != uidAtStart)
            co_return std::nullopt;
        if (readString(*reply, "user_id") != *signedInUid) {
            // Only noted here. The logout follows after the try block, so an error from it is not
            // logged as a failed refresh.
            foreignAccount = true;
        } else {
            const qint64 newExpiresAt = nowMs() + usableTokenLifeSeconds(*reply, "expires_in") * 1000;
            // The new token is handed out only when all three writes succeed; if one is refused,
            // the result stays empty. An expires_in of 3600 stores a time 3,540,000 ms from now.
            if (secure.write(auth_keys::idToken, newIdToken) && secure.write(auth_keys::refreshToken, newRefreshToken)
                && secure.write(auth_keys::tokenExpiresAt, QString::number(newExpiresAt)))
                refreshed = newIdToken;
        }
    } catch (const std::exception &error) {
        qCDebug(lcAuth) << "AuthService::getFirebaseIdToken: refresh failed:" << error.what();
        co_return std::nullopt;
    }

    if (foreignAccount) {
        // A token for another account must never be used for this one's data.
        qCDebug(lcAuth) << "AuthService::getFirebaseIdToken: refreshed token belongs to another account; signing out";
        const QFuture<void> loggingOut = logoutImpl().future();
        co_await loggingOut;
    }
    // Still empty after a foreign token, so the caller gets no token along with the logout.
    co_return refreshed;
}

} // namespace tarvello
