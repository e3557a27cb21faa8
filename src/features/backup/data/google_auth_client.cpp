// The authorised HTTP client of a Google sign-in.
#include "features/backup/data/google_auth_client.h"

#include "core/net/async_task.h"
#include "core/net/upload_body.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/backup/data/backup_error.h"
#include "features/backup/data/backup_log.h"

#include <QtCore/QPromise>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>

#include <nlohmann/json.hpp>

#include <vector>

namespace tarvello {

// Adds the access token to outgoing requests and renews it through the OAuth refresh grant when it
// nears expiry or is refused with a 401. A send asks accessTokenOf for a token, which either
// answers at once or queues a promise that renewForWaiting settles after renewAccessToken has
// stored the new token. The coroutines hold this state by shared pointer, so it stays valid if the
// client is destroyed while they run. Nothing here is locked, so all of it has to stay on one
// thread.
struct GoogleAuthClient::State
{
    DriveCredentials credentials;
    DriveSettings settings;
    std::shared_ptr<QNetworkAccessManager> network;
    // The callers waiting for the renewal under way. Each has a future of its own: a
    // QFuture takes one continuation only, so one future cannot serve two waiters.
    bool renewing = false;
    std::vector<std::shared_ptr<QPromise<QString>>> waiting;
};

namespace {

// Escapes reserved characters so that a value cannot split the form body: "a/b+c" becomes
// "a%2Fb%2Bc".
QByteArray formValue(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

// The refresh-token grant: the new access token, its lifetime and, when the answer
// names them, the type and scopes.
Async<QString> renewAccessToken(std::shared_ptr<GoogleAuthClient::State> state)
{
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = QUrl(state->settings.tokenUrl);
    request.timeoutMs = GoogleAuthClient::kRenewalTimeoutMs;
    request.maxResponseBytes = qint64(1) << 20;
    request.headers.append(
        { QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded") });
    request.body = QByteArrayLiteral("grant_type=refresh_token&refresh_token=")
        + formValue(state->credentials.refreshToken.value_or(QString())) + QByteArrayLiteral("&client_id=")
        + formValue(state->settings.clientId);
    if (!state->settings.clientSecret.isEmpty())
        request.body += QByteArrayLiteral("&client_secret=") + formValue(state->settings.clientSecret);

    const QFuture<HttpResponse> sending = sendHttp(*state->network, request);
    const HttpResponse response = co_await sending;
    if (!response.replied) {
        if (response.timedOut)
            throw BackupError::described(QStringLiteral("TimeoutException: the Google token refresh did not finish "
                                                        "within %1 seconds.")
                                             .arg(GoogleAuthClient::kRenewalTimeoutMs / 1000));
        throw BackupError::described(
            QStringLiteral("Network failure during the Google token refresh: ") + response.error);
    }
    const std::optional<JsonMap> reply = parseJsonObject(response.body);
    // A 200 without an access token fails too. The state is written only below this check, so a
    // failed renewal leaves the old credentials whole.
    if (response.status != 200 || !reply || readString(*reply, "access_token").isEmpty()) {
        // Only the OAuth error code is quoted: the rest of an answer is not ours to show.
        const QString code = reply ? readString(*reply, "error").left(80) : QString();
        // Status 400 with the code "invalid_grant" ends in "(400): invalid_grant"; without a code
        // the text stops after "(400)". Both values go into one arg call, so a percent sign in the
        // code is not taken for a placeholder.
        throw BackupError::described(
            QStringLiteral("Google token refresh failed (%1)%2")
                .arg(QString::number(response.status), code.isEmpty() ? QString() : QStringLiteral(": ") + code));
    }
    state->credentials.accessToken = readString(*reply, "access_token");
    const qint64 lifetime = readInt(*reply, "expires_in", 3600);
    // A lifetime of 3600 received at 12:00:00 expires at 13:00:00; with the 60-second margin,
    // accessTokenOf renews from 12:59:00 on.
    state->credentials.expiry = platform::clock().now().toUTC().addSecs(lifetime);
    // Type and scopes keep their earlier values when the answer leaves them out.
    if (const QString type = readString(*reply, "token_type"); !type.isEmpty())
        state->credentials.tokenType = type;
    if (const QString scope = readString(*reply, "scope"); !scope.isEmpty())
        state->credentials.scopes = scope.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qCDebug(lcBackup) << "GoogleAuthClient: access token renewed for" << lifetime << "seconds";
    co_return state->credentials.accessToken;
}

// Renews once and answers everyone who waited meanwhile.
Async<void> renewForWaiting(std::shared_ptr<GoogleAuthClient::State> state)
{
    QString token;
    std::exception_ptr failure;
    try {
        token = co_await renewAccessToken(state);
    } catch (...) {
        // The failure is kept rather than passed on, so that the flag and the queue are reset on
        // this path as well.
        failure = std::current_exception();
    }
    // Queue and flag are reset before anyone is answered: finishing a promise can run code that
    // asks for a token again, and that caller must start a new renewal instead of joining a queue
    // already being served.
    const auto waiting = std::exchange(state->waiting, {});
    state->renewing = false;
    for (const auto &promise : waiting) {
        if (failure)
            promise->setException(failure);
        else
            promise->addResult(token);
        promise->finish();
    }
}

// `force` skips only the expiry check; without a refresh token the current token is returned even
// when it has expired.
QFuture<QString> accessTokenOf(const std::shared_ptr<GoogleAuthClient::State> &state, bool force)
{
    const DriveCredentials &credentials = state->credentials;
    // A missing or invalid expiry counts as not fresh, so such a token is renewed whenever that is
    // possible.
    const bool fresh = credentials.expiry.isValid()
        && platform::clock().now().toUTC().addSecs(GoogleAuthClient::kExpiryMarginSeconds) < credentials.expiry;
    const bool renewable = credentials.refreshToken && !credentials.refreshToken->isEmpty();
    if ((fresh && !force) || !renewable)
        return QtFuture::makeReadyFuture(credentials.accessToken);
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    // Queued before the renewal starts, so the caller is served even if the renewal ends without
    // suspending.
    state->waiting.push_back(promise);
    if (!state->renewing) {
        state->renewing = true;
        renewForWaiting(state);
    }
    return promise->future();
}

QByteArray authorization(const DriveCredentials &credentials, const QString &token)
{
    return credentials.tokenType.toUtf8() + ' ' + token.toUtf8();
}

QFuture<HttpResponse> sendOnce(
    QNetworkAccessManager &network, const HttpRequest &request, const std::shared_ptr<UploadBody> &body)
{
    return body ? sendHttp(network, request, body) : sendHttp(network, request);
}

// The request is taken by value: the coroutine needs its own copy, since the caller's reference
// may be gone by the time it resumes.
Async<HttpResponse> authorizedSend(
    std::shared_ptr<GoogleAuthClient::State> state, HttpRequest request, std::shared_ptr<UploadBody> body)
{
    const QString token = co_await accessTokenOf(state, false);
    // Remembers where the Authorization header goes, so that the second attempt replaces it
    // instead of adding another.
    const qsizetype slot = request.headers.size();
    request.headers.append({ QByteArrayLiteral("Authorization"), authorization(state->credentials, token) });
    HttpResponse response = co_await sendOnce(*state->network, request, body);
    if (response.replied && response.status == 401 && state->credentials.refreshToken) {
        // Forced, because the refused token may still look fresh by the clock. If the renewal
        // fails, its error reaches the caller in place of the 401; a second 401 is returned as it
        // is.
        const QString renewed = co_await accessTokenOf(state, true);
        request.headers[slot].second = authorization(state->credentials, renewed);
        response = co_await sendOnce(*state->network, request, body);
    }
    co_return response;
}

} // namespace

GoogleAuthClient::GoogleAuthClient(DriveCredentials credentials, DriveSettings settings)
    : _state(std::make_shared<State>())
{
    _state->credentials = std::move(credentials);
    _state->settings = std::move(settings);
    // Deletion is deferred to the event loop because the last reference may be dropped while one
    // of the manager's own signals is still being handled.
    _state->network = std::shared_ptr<QNetworkAccessManager>(
        new QNetworkAccessManager, [](QNetworkAccessManager *manager) { manager->deleteLater(); });
}

GoogleAuthClient::~GoogleAuthClient() = default;

DriveCredentials GoogleAuthClient::credentials() const
{
    return _state->credentials;
}

const DriveSettings &GoogleAuthClient::settings() const
{
    return _state->settings;
}

QNetworkAccessManager &GoogleAuthClient::network() const
{
    return *_state->network;
}

QFuture<QString> GoogleAuthClient::accessToken()
{
    return accessTokenOf(_state, false);
}

QFuture<HttpResponse> GoogleAuthClient::send(const HttpRequest &request)
{
    return authorizedSend(_state, request, nullptr);
}

QFuture<HttpResponse> GoogleAuthClient::send(const HttpRequest &request, std::shared_ptr<UploadBody> body)
{
    return authorizedSend(_state, request, std::move(body));
}

} // namespace tarvello
