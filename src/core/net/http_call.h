// One HTTP exchange with an outside service through Qt Network, with a time-out.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace tarvello {

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 0; // 0: no time-out
};

struct HttpResponse
{
    bool replied = false; // an HTTP status came back
    bool timedOut = false; // abandoned at the time-out
    int status = 0;
    QByteArray body;
    QString error; // why no reply came, for messages (never carries request data)
};

// Sends `request` on `manager`'s thread (the caller's). The future always finishes
// with a response, never with an exception: a transport failure, an invalid address
// and the time-out come back with `replied` false. The time-out counts from sending
// to the whole reply.
QFuture<HttpResponse> sendHttp(QNetworkAccessManager &manager, const HttpRequest &request);

// `base` (trailing slashes dropped) followed by `path`; an empty base gives an empty URL.
QUrl joinUrl(const QString &base, const QString &path);

// The body as a JSON object, or nothing when it is not one.
std::optional<JsonMap> parseJsonObject(const QByteArray &body);

// A request with a JSON object body and the JSON content type.
HttpRequest jsonPost(const QUrl &url, const JsonMap &body, int timeoutMs);

} // namespace tarvello
