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
    // The largest reply body taken; a longer (or longer announced) one is abandoned and
    // comes back with `tooLarge`. 0: no limit.
    qint64 maxResponseBytes = 0;
};

struct HttpResponse
{
    bool replied = false; // an HTTP status came back
    bool timedOut = false; // abandoned at the time-out
    int status = 0;
    QByteArray body;
    QString error; // why no reply came, for messages (never carries request data)
    bool tooLarge = false; // abandoned past `maxResponseBytes`
    QList<std::pair<QByteArray, QByteArray>> headers; // of a reply, as sent

    // The value of the reply header `name` (any case), or empty.
    QByteArray header(const QByteArray &name) const;
};

// Sends `request` on `manager`'s thread (the caller's). The future always finishes
// with a response, never with an exception: a transport failure, an invalid address,
// the time-out, a reply past its size limit and one cut off before its end come back
// with `replied` false. The time-out counts from sending to the whole reply.
QFuture<HttpResponse> sendHttp(QNetworkAccessManager &manager, const HttpRequest &request);

// `base` (trailing slashes dropped) followed by `path`; an empty base gives an empty URL.
QUrl joinUrl(const QString &base, const QString &path);

// The body as a JSON object, or nothing when it is not one.
std::optional<JsonMap> parseJsonObject(const QByteArray &body);

// A request with a JSON object body and the JSON content type.
HttpRequest jsonPost(const QUrl &url, const JsonMap &body, int timeoutMs);

} // namespace tarvello
