// The desktop's Google sign-in for Drive.
#include "features/backup/data/desktop_drive_auth_platform.h"

#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/platform/secure_store.h"
#include "features/backup/data/backup_error.h"
#include "features/backup/data/backup_log.h"
#include "features/backup/data/drive_api.h"
#include "features/backup/data/drive_settings.h"
#include "features/backup/data/google_auth_client.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPromise>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetworkAuth/QOAuth2AuthorizationCodeFlow>
#include <QtNetworkAuth/QOAuthHttpServerReplyHandler>

#include <atomic>

namespace tarvello {

namespace {

// Signs the user in to Google Drive through their browser and later rebuilds that connection from
// stored credentials. An interactive sign-in runs one consent attempt, where a loopback listener
// takes the browser's answer, the OAuth flow exchanges the code, and the first outcome settles a
// promise. The credentials it yields are wrapped in a client, the account address is asked for,
// and both go into the secure store under a key made from the account. The silent path reads that
// entry back and opens no browser. Two process-wide settings, the time-out override and the
// address handler, are read while an attempt is set up or running, so they must be set beforehand.
std::atomic<int> consentTimeoutOverride { 0 };

// Returns a reference to one function-local static, so the setter and the running attempt see the
// same handler. It starts empty, which runConsent() reads as having nobody to show the address to.
DesktopDriveAuthPlatform::ConsentAddressHandler &consentAddressHandler()
{
    static DesktopDriveAuthPlatform::ConsentAddressHandler handler;
    return handler;
}

// Base64 turns 3 bytes into 4 characters, and the padding is dropped: 24 bytes give 32 characters,
// 32 bytes give 43. The latter is the shortest verifier PKCE accepts, so the byte count passed for
// it must not shrink. The system generator is used because these texts must not be predictable.
QByteArray randomUrlSafeText(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The loopback answer of the consent, checked before the flow sees it: only an answer
// that carries this attempt's state goes on (an answer forged by another program on this
// machine, even one naming an error, is refused), and the listener closes after it. The
// token answer is read here too, so that a refusal by the token endpoint ends the
// attempt at once instead of at the time-out.
class CheckedLoopbackReplyHandler final : public QAbstractOAuthReplyHandler
{
public:
    // Port 0 lets the system pick a free port, so the callback address differs between attempts
    // and is known once the listener exists. The listener is a child of this handler and goes with
    // it.
    CheckedLoopbackReplyHandler(QAbstractOAuth2 *flow, QString state, QObject *parent)
        : QAbstractOAuthReplyHandler(parent)
        , _listener(new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, this))
        , _state(std::move(state))
    {
        _listener->setCallbackText(QStringLiteral("You can close this page and return to Tarvello."));
        // Kept: the code exchange names the redirect again after the listener has closed.
        _callback = _listener->callback();
        QObject::connect(
            _listener, &QAbstractOAuthReplyHandler::callbackReceived, this, [this, flow](const QVariantMap &values) {
                // A missing state reads as empty text and so fails the comparison too. Returning
                // without closing keeps the listener open, so a stray request cannot use up the
                // attempt and the real answer can still arrive.
                if (_answered || values.value(QStringLiteral("state")).toString() != _state) {
                    qCDebug(lcBackup)
                        << "DesktopDriveAuthPlatform: refused a sign-in answer without this attempt's state";
                    return;
                }
                _answered = true;
                _listener->close();
                // The values go straight to the flow's own signal. This class does not emit
                // callbackReceived itself, so the check above is the one way an answer reaches the
                // flow.
                Q_EMIT flow->authorizationCallbackReceived(values);
            });
    }

    bool isListening() const { return _listener->isListening(); }
    void close() { _listener->close(); }
    // The token answer as it came (id token and type included).
    QVariantMap tokens() const { return _tokens; }
    // Called with a sentence (no token, no code) when the token endpoint refuses.
    std::function<void(const QString &)> onTokenFailure;

    QString callback() const override { return _callback; }

    // Receives the finished token request. An answer counts as good when there is no network
    // error, the status is 200 and an access token is present; a body that is not JSON parses to
    // an empty object and fails the last test.
    void networkReplyFinished(QNetworkReply *reply) override
    {
        const QByteArray body = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject answer = QJsonDocument::fromJson(body).object();
        if (reply->error() != QNetworkReply::NoError || status != 200
            || answer.value(QStringLiteral("access_token")).toString().isEmpty()) {
            // Only the OAuth error code is quoted: the rest is not ours to show or log.
            const QString code = answer.value(QStringLiteral("error")).toString().left(80);
            // Without an HTTP status the attribute converts to 0, which marks a failure before any
            // answer. A 400 with {"error":"invalid_grant"} becomes "Google token exchange failed
            // (400): invalid_grant". Both values go into a single arg() call, so a "%1" inside the
            // server's code is not substituted again.
            const QString reason = status > 0
                ? QStringLiteral("Google token exchange failed (%1)%2")
                      .arg(QString::number(status), code.isEmpty() ? QString() : QStringLiteral(": ") + code)
                : QStringLiteral("Network failure during the Google token exchange: ") + reply->errorString();
            if (onTokenFailure)
                onTokenFailure(reason);
            return;
        }
        // Stored before the signal, because the signal leads the flow on to granted, whose handler
        // in runConsent() reads tokens().
        _tokens = answer.toVariantMap();
        Q_EMIT tokensReceived(_tokens);
    }

private:
    QOAuthHttpServerReplyHandler *_listener;
    QString _callback;
    QString _state;
    bool _answered = false;
    QVariantMap _tokens;
};

// One consent attempt. Its Qt objects hang under `root`, deleted once the attempt ends;
// the attempt keeps itself alive until then.
struct ConsentAttempt
{
    QPromise<DriveCredentials> promise;
    // Set by the first outcome. Later ones, such as a time-out firing after a refusal, find it
    // true and do nothing, so the promise is finished once.
    bool settled = false;
    QObject *root = nullptr;
    QOAuth2AuthorizationCodeFlow *flow = nullptr;
    CheckedLoopbackReplyHandler *handler = nullptr;
    // A deliberate reference cycle: nobody else owns the attempt while the browser is open.
    // finish() breaks it, so an outcome that bypassed finish() would leak the attempt and leave
    // the future pending.
    std::shared_ptr<ConsentAttempt> self;

    // Needs `handler` and `root` to be set. The root is deleted later rather than at once because
    // this usually runs inside a signal from one of the root's own children.
    void finish()
    {
        handler->close();
        root->deleteLater();
        promise.finish();
        self.reset(); // last: may destroy this attempt
    }
    // The exception has to be stored before finish(), since a finished promise takes no more
    // results or exceptions.
    void fail(const BackupError &error)
    {
        if (std::exchange(settled, true))
            return;
        promise.setException(std::make_exception_ptr(error));
        finish();
    }
    void succeed(DriveCredentials credentials)
    {
        if (std::exchange(settled, true))
            return;
        promise.addResult(std::move(credentials));
        finish();
    }
};

// Combines what the flow has parsed with the raw token answer, which also carries the token type
// and the id token. Optional fields stay unset when Google sent nothing for them.
DriveCredentials grantedCredentials(const QOAuth2AuthorizationCodeFlow &flow, const QVariantMap &tokens)
{
    DriveCredentials credentials;
    const QString type = tokens.value(QStringLiteral("token_type")).toString();
    credentials.tokenType = type.isEmpty() ? QStringLiteral("Bearer") : type;
    credentials.accessToken = flow.token();
    // Without a valid expiry the current time is used, so the token is not credited with a
    // lifetime nobody announced.
    credentials.expiry = flow.expirationAt().isValid() ? flow.expirationAt().toUTC() : platform::clock().now().toUTC();
    if (!flow.refreshToken().isEmpty())
        credentials.refreshToken = flow.refreshToken();
    // An answer that omits the scope means the requested one was granted, so the flow's own scope
    // stands in. The text is a space-separated list: "a b" gives two entries.
    const QString scope = tokens.value(QStringLiteral("scope"), flow.scope()).toString();
    credentials.scopes = scope.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (const QString idToken = tokens.value(QStringLiteral("id_token")).toString(); !idToken.isEmpty())
        credentials.idToken = idToken;
    return credentials;
}

// Builds the attempt, wires each possible outcome to succeed() or fail(), and starts the flow
// last. The settings are read before this returns, so the reference need not outlive the call.
QFuture<DriveCredentials> runConsent(const DriveSettings &settings, int timeoutMs)
{
    auto attempt = std::make_shared<ConsentAttempt>();
    attempt->self = attempt;
    attempt->promise.start();
    QFuture<DriveCredentials> future = attempt->promise.future();
    // The callbacks hold this weak pointer and not the attempt itself. A strong one would sit in
    // objects the attempt owns and keep it alive after finish() has dropped `self`.
    const std::weak_ptr<ConsentAttempt> weak = attempt;

    // It has no parent, so finish() is what frees it. The objects below hang under it and it is
    // the context of the connections, so they end together.
    attempt->root = new QObject;
    auto *network = new QNetworkAccessManager(attempt->root);
    auto *flow = new QOAuth2AuthorizationCodeFlow(network, attempt->root);
    attempt->flow = flow;
    const QString state = QString::fromLatin1(randomUrlSafeText(24));
    attempt->handler = new CheckedLoopbackReplyHandler(flow, state, attempt->root);

    flow->setAuthorizationUrl(QUrl(settings.authorizationUrl));
    flow->setAccessTokenUrl(QUrl(settings.tokenUrl));
    flow->setClientIdentifier(settings.clientId);
    flow->setClientIdentifierSharedKey(settings.clientSecret);
    flow->setScope(QString::fromLatin1(DesktopDriveAuthPlatform::kDriveAppDataScope));
    flow->setState(state);
    flow->setReplyHandler(attempt->handler);

    // PKCE (S256): the consent carries the verifier's digest, the code exchange the
    // verifier, so a code caught on its way back is of no use to anyone else.
    const QByteArray verifier = randomUrlSafeText(32);
    const QByteArray challenge = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The flow calls this before each of its requests. replace() inserts a missing parameter and
    // overwrites one of the same name, so the values sent are the pair computed here. Digest and
    // verifier must stay in their own stages: sending the verifier with the consent would expose
    // it in the browser's address.
    flow->setModifyParametersFunction(
        [verifier, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                parameters->replace(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
                parameters->replace(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->replace(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
            }
        });

    attempt->handler->onTokenFailure = [weak](const QString &reason) {
        if (const auto live = weak.lock())
            live->fail(BackupError::described(reason));
    };
    QObject::connect(flow, &QAbstractOAuth::authorizeWithBrowser, attempt->root, [weak](const QUrl &url) {
        // A launch that succeeds says nothing about the consent itself; the attempt goes on
        // waiting for the listener or the timer.
        if (platform::urlLauncher().launch(url))
            return;
        // No browser here: the user may open the address in one of their own, and the
        // listener takes its answer as it would the opened browser's.
        if (const auto &show = consentAddressHandler()) {
            show(url);
            return;
        }
        if (const auto live = weak.lock())
            live->fail(BackupError::plain(QStringLiteral("The browser could not be opened for the Google sign-in.")));
    });
    // Reached when the browser's answer passed the state check but names an error. "access_denied"
    // is what Google sends when the user declines, so it gets a sentence of its own; other codes
    // are quoted up to 80 characters.
    QObject::connect(
        flow, &QAbstractOAuth2::error, attempt->root, [weak](const QString &error, const QString &, const QUrl &) {
            const auto live = weak.lock();
            if (!live)
                return;
            if (error == QLatin1String("access_denied"))
                live->fail(
                    BackupError::described(QStringLiteral("Sign in was cancelled in the browser (access_denied).")));
            else
                live->fail(BackupError::described(
                    QStringLiteral("Google sign-in was refused in the browser (%1).").arg(error.left(80))));
        });
    QObject::connect(flow, &QAbstractOAuth::granted, attempt->root, [weak] {
        if (const auto live = weak.lock())
            live->succeed(grantedCredentials(*live->flow, live->handler->tokens()));
    });
    auto *timer = new QTimer(attempt->root);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, attempt->root, [weak] {
        if (const auto live = weak.lock())
            live->fail(BackupError::described(
                QStringLiteral("TimeoutException: Google Drive authentication timed out. Please try again.")));
    });

    // Checked before the browser opens, since a consent without a listener could not be answered.
    // The outcome is already in the future when it is returned.
    if (!attempt->handler->isListening()) {
        attempt->fail(BackupError::plain(QStringLiteral("The Google sign-in could not listen on this computer.")));
        return future;
    }
    // Started before grant(), which may fail the attempt straight away. The limit spans the whole
    // attempt, the user's time in the browser and the code exchange together.
    timer->start(timeoutMs);
    flow->grant();
    return future;
}

// A coroutine, so the account is taken by value: a reference could dangle once it is suspended.
Async<DriveConnection> interactive(QString account, int timeoutMs)
{
    try {
        const DriveSettings settings = DriveSettings::fromConfiguration();
        // The client secret is not tested here, so an installation without one gets past this
        // check.
        if (settings.clientId.isEmpty() || settings.authorizationUrl.isEmpty() || settings.tokenUrl.isEmpty())
            throw BackupError::plain(QStringLiteral("Google Drive sign-in is not configured on this installation."));
        const DriveCredentials credentials = co_await runConsent(settings, timeoutMs);

        DriveConnection connection;
        connection.client = std::make_shared<GoogleAuthClient>(credentials, settings);
        connection.driveApi = std::make_shared<DriveApi>(connection.client);
        // Asked for before the credentials are stored, because the address is saved with them and
        // spares silent() the request later. A failure here is logged and leaves the address
        // unset.
        try {
            connection.email = co_await connection.driveApi->aboutEmailAddress();
        } catch (...) {
            // The connection stands without the address.
            qCDebug(lcBackup).noquote() << "DesktopDriveAuthPlatform.interactiveAuthenticate: no account address:"
                                        << backupFailureText(std::current_exception());
        }
        SecureStore &store = platform::secureStore();
        // A sign-in that cannot be stored is reported as failed although Google granted it, so the
        // caller does not get a connection that would be gone at the next start.
        if (!store.write(
                DesktopDriveAuthPlatform::credentialsKey(account), credentials.toStoredText(connection.email))) {
            const QString reason = store.lastError();
            throw BackupError::plain(QStringLiteral("The Google Drive sign-in could not be kept on this computer.")
                + (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason));
        }
        co_return connection;
    } catch (...) {
        qCDebug(lcBackup).noquote() << "DesktopDriveAuthPlatform.interactiveAuthenticate error:"
                                    << backupFailureText(std::current_exception());
        // Rethrows the same exception, so the caller's future carries the original error after the
        // log line.
        throw;
    }
}

// Yields none both when nothing is stored and when anything throws, for instance on text that
// cannot be read as credentials.
Async<std::optional<DriveConnection>> silent(QString account)
{
    try {
        const std::optional<QString> stored
            = platform::secureStore().read(DesktopDriveAuthPlatform::credentialsKey(account));
        if (!stored || stored->isEmpty())
            co_return std::nullopt;
        std::optional<QString> email;
        const DriveCredentials credentials = DriveCredentials::fromStoredText(*stored, &email);
        DriveConnection connection;
        connection.client = std::make_shared<GoogleAuthClient>(credentials, DriveSettings::fromConfiguration());
        connection.driveApi = std::make_shared<DriveApi>(connection.client);
        // With a stored address no request is sent from here, so a returned connection does not
        // prove that Google still accepts the credentials. An address fetched below is not written
        // back by this function.
        if (email && !email->trimmed().isEmpty()) {
            connection.email = email->trimmed();
        } else {
            try {
                connection.email = co_await connection.driveApi->aboutEmailAddress();
            } catch (...) {
                qCDebug(lcBackup).noquote() << "DesktopDriveAuthPlatform.silentAuthenticate: no account address:"
                                            << backupFailureText(std::current_exception());
            }
        }
        co_return connection;
    } catch (...) {
        qCDebug(lcBackup).noquote() << "DesktopDriveAuthPlatform.silentAuthenticate failed:"
                                    << backupFailureText(std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace

// Writing, reading and clearing go through this one function. Changing the format would leave
// credentials stored earlier out of reach.
QString DesktopDriveAuthPlatform::credentialsKey(const QString &account)
{
    return QString::fromLatin1(kCredentialsKey) + QLatin1Char('_') + account;
}

// Passing an empty function removes the handler, and a browser that does not open then fails the
// attempt again.
void DesktopDriveAuthPlatform::setConsentAddressHandler(ConsentAddressHandler handler)
{
    consentAddressHandler() = std::move(handler);
}

// Applies to sign-ins started afterwards; a running attempt keeps the time-out it began with. Zero
// and negative values both select the default.
void DesktopDriveAuthPlatform::setConsentTimeoutMs(int ms)
{
    consentTimeoutOverride = ms;
}

QFuture<DriveConnection> DesktopDriveAuthPlatform::interactiveAuthenticate(const QString &account)
{
    const int timeout = consentTimeoutOverride.load();
    return interactive(account, timeout > 0 ? timeout : kConsentTimeoutMs);
}

QFuture<std::optional<DriveConnection>> DesktopDriveAuthPlatform::silentAuthenticate(const QString &account)
{
    return silent(account);
}

// A failed removal is logged and the future still finishes normally, so a caller cannot tell from
// it that the credentials remain.
QFuture<void> DesktopDriveAuthPlatform::clearCredentials(const QString &account)
{
    if (!platform::secureStore().remove(credentialsKey(account)))
        qCDebug(lcBackup) << "DesktopDriveAuthPlatform.clearCredentials: the stored credentials could not be deleted";
    return QtFuture::makeReadyFuture();
}

} // namespace tarvello
