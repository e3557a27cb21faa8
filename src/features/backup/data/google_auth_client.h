// The authorised HTTP client of a Google sign-in: every request carries the access token,
// which renews itself from the refresh token when it runs out.
#pragma once

#include "core/net/http_call.h"
#include "features/backup/data/drive_credentials.h"
#include "features/backup/data/drive_settings.h"

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <memory>

class QNetworkAccessManager;

namespace tarvello {

class UploadBody;

// Use from the UI thread (every future finishes there). Copies share one state: a
// renewed token serves them all. A renewed token lives in memory only. Tokens are never
// logged and never part of a failure's text.
class GoogleAuthClient
{
public:
    // Renewal waits this long for the token endpoint.
    static constexpr int kRenewalTimeoutMs = 60000;
    // A token with less than this left is renewed before it is used.
    static constexpr int kExpiryMarginSeconds = 60;

    GoogleAuthClient(DriveCredentials credentials, DriveSettings settings);
    ~GoogleAuthClient();
    GoogleAuthClient(const GoogleAuthClient &) = delete;
    GoogleAuthClient &operator=(const GoogleAuthClient &) = delete;

    // The credentials as they stand now (after any renewal).
    DriveCredentials credentials() const;
    const DriveSettings &settings() const;
    QNetworkAccessManager &network() const;

    // A usable access token: the current one while it has time left (or when it cannot
    // be renewed, for want of a refresh token), else a renewed one. One renewal at a time
    // serves every caller. Fails with a described BackupError when the token endpoint
    // refuses or cannot be reached.
    QFuture<QString> accessToken();

    // Sends `request` with "Authorization: <type> <token>"; a 401 answer renews the token
    // once and sends again. Finishes with a response like sendHttp, or fails as
    // accessToken does.
    QFuture<HttpResponse> send(const HttpRequest &request);
    // The same with the body read from `body` (from its start, each time it is sent).
    QFuture<HttpResponse> send(const HttpRequest &request, std::shared_ptr<UploadBody> body);

    struct State;

private:
    std::shared_ptr<State> _state;
};

} // namespace tarvello
