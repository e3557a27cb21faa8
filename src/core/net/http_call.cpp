// One HTTP exchange with an outside service through Qt Network, with a time-out.
#include "core/net/http_call.h"

#include "core/net/upload_body.h"

#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <nlohmann/json.hpp>

#include <memory>

namespace tarvello {

namespace {

// State shared by the handlers of one reply. They hold it through shared pointers, so it lives as
// long as the reply keeps their connections.
struct Exchange
{
    QPromise<HttpResponse> promise;
    bool settled = false;
    bool timedOut = false;
    bool tooLarge = false;

    // The manager going away takes its replies, and with them the last holders of
    // this exchange: the caller still gets an answer.
    ~Exchange()
    {
        // Has no effect after a normal finish, because settle() accepts only the first answer.
        HttpResponse response;
        response.error = QStringLiteral("The request was cancelled");
        settle(std::move(response));
    }

    void settle(HttpResponse response)
    {
        if (settled)
            return;
        // The result must be added before finish(), since a finished promise takes no more
        // results.
        settled = true;
        promise.addResult(std::move(response));
        promise.finish();
    }
};

// Sends `request` with its body, or with `body` read from its start when there is one.
QFuture<HttpResponse> sendExchange(
    QNetworkAccessManager &manager, const HttpRequest &request, std::shared_ptr<UploadBody> body)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->promise.start();
    QFuture<HttpResponse> future = exchange->promise.future();

    // Answered at once through an already finished future, without touching the network. The empty
    // address joinUrl() returns for a blank base ends here too.
    if (!request.url.isValid() || request.url.scheme().isEmpty() || request.url.host().isEmpty()) {
        HttpResponse response;
        response.error = QStringLiteral("No service address is configured");
        exchange->settle(std::move(response));
        return future;
    }

    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // The reply body of an HTTP error is wanted as it is; no cached answers.
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    QNetworkReply *reply = nullptr;
    if (body) {
        if (!body->isOpen())
            body->open(QIODevice::ReadOnly);
        // A body sent before may stand at its end, so it is rewound for each sending.
        body->seek(0);
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        // The manager gets only a raw pointer and reads from it while sending; the copy of `body`
        // captured by the finished handler keeps the device alive meanwhile.
        reply = manager.sendCustomRequest(networkRequest, request.method, body.get());
    } else {
        reply = manager.sendCustomRequest(networkRequest, request.method, request.body);
    }

    // Zero or less means no time limit. The timer is not restarted by progress, so it bounds the
    // whole exchange, and as a child of the reply it goes away with it.
    if (request.timeoutMs > 0) {
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [exchange, reply] {
            // Set before abort(), because abort() makes the reply emit finished(), whose handler
            // reads this flag. `tooLarge` below follows the same order.
            exchange->timedOut = true;
            reply->abort();
        });
        timer->start(request.timeoutMs);
    }

    if (request.maxResponseBytes > 0) {
        const qint64 limit = request.maxResponseBytes;
        QObject::connect(
            reply, &QNetworkReply::downloadProgress, reply, [exchange, reply, limit](qint64 received, qint64 total) {
                // `total` is -1 while the length is unknown, so then only the received count can
                // trip the limit. With a limit of 1000 and an announced length of 5000, the first
                // report already aborts.
                if (received > limit || total > limit) {
                    exchange->tooLarge = true;
                    reply->abort();
                }
            });
    }

    // The body is read until the reply has finished.
    QObject::connect(reply, &QNetworkReply::finished, reply, [exchange, reply, body] {
        HttpResponse response;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A status came, but the connection broke before the body was whole.
        const bool cutOff = reply->error() >= QNetworkReply::ConnectionRefusedError
            && reply->error() <= QNetworkReply::UnknownNetworkError;
        // The flags are tested first: an aborted reply carries OperationCanceledError, which is
        // inside the cut-off range, and would otherwise be reported as a closed connection once a
        // status had come.
        if (exchange->timedOut) {
            response.timedOut = true;
            response.error = QStringLiteral("The request timed out");
        } else if (exchange->tooLarge) {
            response.tooLarge = true;
            response.error = QStringLiteral("The reply was larger than allowed");
        } else if (status.isValid() && status.toInt() > 0 && cutOff) {
            response.error = QStringLiteral("The connection closed before the reply was complete");
        } else if (status.isValid() && status.toInt() > 0) {
            // `replied` means a whole HTTP answer of whatever status, 500 as well as 200; callers
            // must look at `status` for success.
            response.replied = true;
            response.status = status.toInt();
            response.body = reply->readAll();
            response.headers = reply->rawHeaderPairs();
        } else {
            // Qt may quote the address, and a query can carry an API key: never pass it on.
            response.error
                = reply->errorString().replace(reply->url().toString(), reply->url().toString(QUrl::RemoveQuery));
        }
        exchange->settle(std::move(response));
        // Deleted later, not here, because this runs inside the reply's own signal, possibly
        // within the abort() call of a handler above. The deletion also releases the exchange and
        // the body.
        reply->deleteLater();
    });
    return future;
}

} // namespace

QFuture<HttpResponse> sendHttp(QNetworkAccessManager &manager, const HttpRequest &request)
{
    return sendExchange(manager, request, nullptr);
}

QFuture<HttpResponse> sendHttp(
    QNetworkAccessManager &manager, const HttpRequest &request, std::shared_ptr<UploadBody> body)
{
    // A body given here is sent in place of `request.body`; a null one falls back to it.
    return sendExchange(manager, request, std::move(body));
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    // The first header of that name wins. A missing header and one with an empty value look the
    // same to the caller.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QUrl joinUrl(const QString &base, const QString &path)
{
    QString trimmed = base.trimmed();
    // A base ending in "/api//" with the path "/v1" gives "/api/v1". The path is appended as it
    // stands, so it must bring its own leading slash.
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return {};
    return QUrl(trimmed + path);
}

std::optional<JsonMap> parseJsonObject(const QByteArray &body)
{
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value.
    // Valid JSON that is no object, such as "[1]", also gives nothing, while "{}" gives an empty
    // map.
    JsonMap parsed = JsonMap::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

HttpRequest jsonPost(const QUrl &url, const JsonMap &body, int timeoutMs)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    request.body = QByteArray::fromStdString(body.dump());
    // Zero or less leaves the request without a time limit in sendExchange().
    request.timeoutMs = timeoutMs;
    return request;
}

} // namespace tarvello
