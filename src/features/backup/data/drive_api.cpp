// A small client of version 3 of the Google Drive API.
#include "features/backup/data/drive_api.h"

#include "core/net/async_task.h"
#include "core/net/http_call.h"
#include "core/net/upload_body.h"
#include "core/utils/json_map.h"
#include "features/backup/data/backup_error.h"
#include "features/backup/data/backup_log.h"
#include "features/backup/data/google_auth_client.h"

#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvello {

namespace {

// Drive's error messages are quoted only so far.
constexpr qsizetype kDriveMessageChars = 300;

// Three significant digits, without trailing zeros: 30000 gives "30" and 1500 gives "1.5". From
// 1000 seconds on, the 'g' format turns to an exponent, so 1200000 gives "1.2e+03".
QString driveSeconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 3);
}

// Puts the same prefix before each time-out sentence, the one the sign-in's time-out carries as
// well.
BackupError driveTimeout(const QString &sentence)
{
    return BackupError::described(QStringLiteral("TimeoutException: ") + sentence);
}

// "a=b&c=d" with every value percent-encoded (a "+" or "," in a query stays itself).
QString queryText(const QList<std::pair<QString, QString>> &items)
{
    QString text;
    for (const auto &[name, value] : items) {
        if (!text.isEmpty())
            text += QLatin1Char('&');
        // Names go in as they are, so they must be plain URL-safe words. A value such as "trashed
        // = false" becomes "trashed%20%3D%20false", which keeps its "=" from being taken for a
        // separator.
        text += name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return text;
}

// Without a configured base address the result is an empty, invalid URL instead of a bare path.
// streamDownload() recognises it and fails with a clear sentence.
QUrl driveUrl(const GoogleAuthClient &client, const QString &path, const QList<std::pair<QString, QString>> &query)
{
    const QString base = client.settings().driveBaseUrl;
    if (base.isEmpty())
        return {};
    QUrl url(base + path);
    // Strict mode takes the text as already encoded, so Qt does not try to repair the percent
    // signs queryText() put there.
    if (!query.isEmpty())
        url.setQuery(queryText(query), QUrl::StrictMode);
    return url;
}

// Encoding the id keeps it a single path segment: a "/" inside it becomes "%2F" and cannot lead to
// another resource.
QString fileUrlPath(const QString &id)
{
    return QStringLiteral("/drive/v3/files/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Drive's own message of a refusal ({"error":{"code":…,"message":"…"}}), else the start
// of the answer's text.
QString driveMessage(const QByteArray &body)
{
    // Two JSON shapes are tried, the Drive object with a message and then a plain {"error":"text"}
    // as OAuth endpoints send it. An answer of either kind with empty text falls through to the
    // raw body.
    if (const std::optional<JsonMap> reply = parseJsonObject(body)) {
        if (const JsonMap *error = readObject(*reply, "error")) {
            const QString message = readString(*error, "message");
            if (!message.isEmpty())
                return message.left(kDriveMessageChars);
        }
        const QString error = readString(*reply, "error");
        if (!error.isEmpty())
            return error.left(kDriveMessageChars);
    }
    // A UTF-8 character takes at most 4 bytes, so 1200 bytes are enough for 300 characters.
    // Cutting the bytes first avoids converting a large body just to quote its start.
    return QString::fromUtf8(body.left(kDriveMessageChars * 4)).left(kDriveMessageChars).trimmed();
}

// Turns an unsuccessful response into the error to throw; `what` is the noun in the sentence, as
// in "Drive upload failed (403): …". The time-out is tested first, so that it is named as such
// whatever the other fields say. `timeoutMs` matters in that case alone.
BackupError driveFailure(const HttpResponse &response, const QString &what, int timeoutMs)
{
    if (response.timedOut)
        return driveTimeout(
            QStringLiteral("the Drive %1 did not finish within %2 seconds.").arg(what, driveSeconds(timeoutMs)));
    if (!response.replied)
        return BackupError::described(
            QStringLiteral("Network failure during the Drive %1: %2").arg(what, response.error));
    // The three values go into one arg() call, so a "%1" in Drive's message stays as it is.
    return BackupError::described(QStringLiteral("Drive %1 failed (%2): %3")
                                      .arg(what, QString::number(response.status), driveMessage(response.body)));
}

// The status is looked at only when an answer came, and any 2xx counts, so a delete answered with
// 204 and no body succeeds.
bool succeeded(const HttpResponse &response)
{
    return response.replied && response.status >= 200 && response.status < 300;
}

// A missing or unreadable time becomes a null QDateTime and does not reject the file it belongs
// to.
QDateTime driveTime(const JsonMap &map, const char *key)
{
    const QString text = readString(map, key);
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time : QDateTime();
}

// Reads whatever fields the answer holds. Drive sends just those named in the request's `fields`,
// so an empty member may mean that it was not asked for.
DriveFile driveFileOf(const JsonMap &map)
{
    DriveFile file;
    file.id = readString(map, "id");
    file.name = readString(map, "name");
    // Drive writes the size as a JSON string, being a 64-bit number, and it is kept as text here.
    // An absent or null size leaves the member at its default.
    if (map.contains("size") && !map.at("size").is_null())
        file.size = toQString(map.at("size"));
    file.mimeType = readString(map, "mimeType");
    file.modifiedTime = driveTime(map, "modifiedTime");
    file.createdTime = driveTime(map, "createdTime");
    file.description = readOptionalString(map, "description");
    if (const JsonMap *properties = readObject(map, "appProperties")) {
        for (auto it = properties->begin(); it != properties->end(); ++it)
            file.appProperties.append({ fromStdString(it.key()), toQString(it.value()) });
    }
    return file;
}

// To be called after succeeded() has passed. A 2xx answer that is no JSON object is still an
// error, since there would be no file id to return.
DriveFile driveFileReply(const HttpResponse &response, const QString &what)
{
    const std::optional<JsonMap> reply = parseJsonObject(response.body);
    if (!reply)
        throw BackupError::described(QStringLiteral("Drive %1 failed: the answer is not a JSON object").arg(what));
    return driveFileOf(*reply);
}

// A `timeoutMs` of 0 means that the caller sets no limit of its own; of the requests built here,
// the account request is the one that sets one.
HttpRequest driveRequest(const QByteArray &method, const QUrl &url, int timeoutMs = 0)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.timeoutMs = timeoutMs;
    return request;
}

// Separates two outcomes: a failed request throws, while a good answer without a usable address
// yields none. Blanks around the address are removed, and an address of blanks alone counts as
// none.
Async<std::optional<QString>> driveAbout(std::shared_ptr<GoogleAuthClient> client)
{
    const HttpRequest request = driveRequest(QByteArrayLiteral("GET"),
        driveUrl(*client, QStringLiteral("/drive/v3/about"),
            { { QStringLiteral("fields"), QString::fromLatin1(DriveApi::kAboutFields) } }),
        DriveApi::kAboutTimeoutMs);
    const HttpResponse response = co_await client->send(request);
    if (!succeeded(response))
        throw driveFailure(response, QStringLiteral("account request"), DriveApi::kAboutTimeoutMs);
    const std::optional<JsonMap> reply = parseJsonObject(response.body);
    const JsonMap *user = reply ? readObject(*reply, "user") : nullptr;
    const std::optional<QString> email = user ? readOptionalString(*user, "emailAddress") : std::nullopt;
    if (!email || email->trimmed().isEmpty())
        co_return std::nullopt;
    co_return email->trimmed();
}

// Fetches one page. To go on, the caller passes the returned nextPageToken in its next request.
Async<DriveFileList> driveList(std::shared_ptr<GoogleAuthClient> client, DriveListRequest listing)
{
    // Members left empty, or a page size of 0, are not sent at all, so Drive's own defaults apply
    // to them.
    QList<std::pair<QString, QString>> query;
    if (!listing.spaces.isEmpty())
        query.append({ QStringLiteral("spaces"), listing.spaces });
    if (!listing.q.isEmpty())
        query.append({ QStringLiteral("q"), listing.q });
    if (!listing.orderBy.isEmpty())
        query.append({ QStringLiteral("orderBy"), listing.orderBy });
    if (listing.pageSize > 0)
        query.append({ QStringLiteral("pageSize"), QString::number(listing.pageSize) });
    if (!listing.fields.isEmpty())
        query.append({ QStringLiteral("fields"), listing.fields });
    if (listing.pageToken)
        query.append({ QStringLiteral("pageToken"), *listing.pageToken });
    const HttpResponse response = co_await client->send(
        driveRequest(QByteArrayLiteral("GET"), driveUrl(*client, QStringLiteral("/drive/v3/files"), query)));
    if (!succeeded(response))
        throw driveFailure(response, QStringLiteral("listing"), 0);
    const std::optional<JsonMap> reply = parseJsonObject(response.body);
    if (!reply)
        throw BackupError::described(QStringLiteral("Drive listing failed: the answer is not a JSON object"));
    DriveFileList list;
    // An answer without a "files" array yields an empty list and no error. Entries that are not
    // objects are skipped, so one odd entry does not lose the rest.
    if (const JsonMap *files = readArray(*reply, "files")) {
        for (const JsonMap &file : *files) {
            if (file.is_object())
                list.files.append(driveFileOf(file));
        }
    }
    list.nextPageToken = readOptionalString(*reply, "nextPageToken");
    co_return list;
}

// The multipart/related body: the metadata as JSON, then the content.
Async<DriveFile> driveCreate(
    std::shared_ptr<GoogleAuthClient> client, DriveNewFile file, QByteArray content, QString fields)
{
    // Optional members are added when they hold something. Leaving a key out lets Drive choose,
    // whereas an empty value would be taken as one.
    JsonMap metadata = JsonMap::object();
    metadata["name"] = toJson(file.name);
    if (!file.parents.isEmpty()) {
        JsonMap parents = JsonMap::array();
        for (const QString &parent : file.parents)
            parents.push_back(toJson(parent));
        metadata["parents"] = parents;
    }
    if (!file.mimeType.isEmpty())
        metadata["mimeType"] = toJson(file.mimeType);
    if (file.description)
        metadata["description"] = toJson(*file.description);
    if (!file.appProperties.isEmpty()) {
        JsonMap properties = JsonMap::object();
        for (const auto &[name, value] : file.appProperties)
            properties[toStdString(name)] = toJson(value);
        metadata["appProperties"] = properties;
    }

    QByteArray boundary;
    // The boundary must not occur in the content, or the server would cut the file there. It is
    // "tarvello_" plus 32 hex digits, 41 characters and so within MIME's limit of 70; a clash
    // draws a new one.
    do {
        boundary = QByteArrayLiteral("tarvello_") + QUuid::createUuid().toByteArray(QUuid::Id128);
    } while (content.contains(boundary));
    const std::string metadataText = metadata.dump();
    const QByteArray contentType
        = file.mimeType.isEmpty() ? QByteArrayLiteral("application/octet-stream") : file.mimeType.toUtf8();

    HttpRequest request = driveRequest(QByteArrayLiteral("POST"),
        driveUrl(*client, QStringLiteral("/upload/drive/v3/files"),
            { { QStringLiteral("uploadType"), QStringLiteral("multipart") }, { QStringLiteral("fields"), fields } }));
    request.headers.append(
        { QByteArrayLiteral("Content-Type"), QByteArrayLiteral("multipart/related; boundary=") + boundary });
    // The content is sent from its own buffer between the two headers: a snapshot of
    // hundreds of megabytes is not copied into the body.
    auto body = std::make_shared<UploadBody>();
    // One block holds the whole JSON part and the header of the second part. The blank line that
    // ends it is required: the bytes right after it are the file.
    body->appendBytes(QByteArrayLiteral("--") + boundary
        + QByteArrayLiteral("\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n")
        + QByteArray(metadataText.data(), qsizetype(metadataText.size())) + QByteArrayLiteral("\r\n--") + boundary
        + QByteArrayLiteral("\r\nContent-Type: ") + contentType + QByteArrayLiteral("\r\n\r\n"));
    body->appendBytes(content);
    // Lets go of this coroutine's reference to the bytes, which would otherwise last in its frame
    // until the upload has ended.
    content.clear();
    // The line break before the closing boundary belongs to the delimiter, not to the file, so the
    // stored content ends exactly where `content` did.
    body->appendBytes(QByteArrayLiteral("\r\n--") + boundary + QByteArrayLiteral("--\r\n"));

    const QFuture<HttpResponse> sending = client->send(request, std::move(body));
    const HttpResponse response = co_await sending;
    qCDebug(lcBackup) << "DriveApi.createFile: status"
                      << (response.replied ? QString::number(response.status) : response.error);
    if (!succeeded(response))
        throw driveFailure(response, QStringLiteral("upload"), 0);
    co_return driveFileReply(response, QStringLiteral("upload"));
}

// PATCH changes the members present in the body, so sending the name alone leaves the description,
// properties and content of the file as they are.
Async<DriveFile> driveRename(std::shared_ptr<GoogleAuthClient> client, QString id, QString name, QString fields)
{
    HttpRequest request = driveRequest(
        QByteArrayLiteral("PATCH"), driveUrl(*client, fileUrlPath(id), { { QStringLiteral("fields"), fields } }));
    request.headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=UTF-8") });
    JsonMap body = JsonMap::object();
    body["name"] = toJson(name);
    request.body = QByteArray::fromStdString(body.dump());
    const HttpResponse response = co_await client->send(request);
    if (!succeeded(response))
        throw driveFailure(response, QStringLiteral("rename"), 0);
    co_return driveFileReply(response, QStringLiteral("rename"));
}

// The body of a good answer is not read. A file that is already gone is answered with 404 and
// therefore throws; a caller that does not mind must handle that itself.
Async<void> driveDelete(std::shared_ptr<GoogleAuthClient> client, QString id)
{
    const HttpResponse response
        = co_await client->send(driveRequest(QByteArrayLiteral("DELETE"), driveUrl(*client, fileUrlPath(id), {})));
    if (!succeeded(response))
        throw driveFailure(response, QStringLiteral("delete"), 0);
}

// The largest announced body reserved up front; larger ones grow as they arrive.
constexpr qint64 kDownloadReserveLimit = (qint64(1) << 30) + (qint64(1) << 20);
// 4 MiB, or 4194304 bytes.
constexpr qint64 kDownloadBufferBytes = qint64(4) << 20;

// Appends what `reply` has ready to `content`, straight into its reserved room when it fits.
void readInto(QNetworkReply &reply, QByteArray &content)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return;
    // With 1000 bytes reserved and 900 used, 50 new bytes are read in place below, while 200 do
    // not fit and are appended, which lets the array grow.
    if (content.capacity() - content.size() < available) {
        content += reply.readAll();
        return;
    }
    const qsizetype at = content.size();
    content.resize(at + qsizetype(available));
    const qint64 read = reply.read(content.data() + at, available);
    // read() may deliver less than was announced, or -1 on an error. Cutting back to what really
    // came keeps the unwritten bytes of the resize out of the content; -1 counts as 0.
    content.resize(at + qsizetype(std::max<qint64>(read, 0)));
}

// One streamed download: the answer must begin within the request limit, and the gaps
// between chunks of data stay within the idle limit.
struct StreamedDownload
{
    QPromise<QByteArray> promise;
    QByteArray content;
    bool settled = false;
    // A QPointer because the reply can be destroyed first, for example together with its network
    // manager; it then reads as null.
    QPointer<QNetworkReply> reply;

    // The connections on the reply hold this object, so it dies with them. If nothing has settled
    // it by then, the future fails here instead of staying pending; after an outcome this does
    // nothing.
    ~StreamedDownload()
    {
        fail(BackupError::described(
            QStringLiteral("Network failure during the Drive download: the request was cancelled")));
    }

    void succeed()
    {
        if (std::exchange(settled, true))
            return;
        promise.addResult(std::move(content));
        promise.finish();
    }
    // The order matters. abort() emits finished at once, and that handler calls fail() again;
    // because `settled` is already true, the first reason, such as a time-out, is kept and not
    // replaced by a cancelled request.
    void fail(const BackupError &error)
    {
        if (std::exchange(settled, true))
            return;
        promise.setException(std::make_exception_ptr(error));
        promise.finish();
        if (reply)
            reply->abort();
    }
};

// Starts the request and returns at once; signals on the reply fill `content` and settle the
// promise. The lambdas share ownership of the download, so it lives as long as their connections
// do. The request runs directly on the network manager, because the body has to be read as it
// arrives.
QFuture<QByteArray> streamDownload(
    QNetworkAccessManager &network, const QUrl &url, const QByteArray &authorization, const DriveDownloadLimits &limits)
{
    auto download = std::make_shared<StreamedDownload>();
    download->promise.start();
    QFuture<QByteArray> future = download->promise.future();
    if (!url.isValid() || url.host().isEmpty()) {
        download->fail(BackupError::described(
            QStringLiteral("Network failure during the Drive download: no Drive address is configured")));
        return future;
    }

    QNetworkRequest request(url);
    request.setRawHeader(QByteArrayLiteral("Authorization"), authorization);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = network.get(request);
    download->reply = reply;
    // Qt holds at most this much of the answer that has not been read yet: a reader slower
    // than the network would otherwise see a second copy of the snapshot pile up there.
    reply->setReadBufferSize(kDownloadBufferBytes);

    // Both timers are children of the reply and so cannot fire after it is gone. The idle timer
    // stays unstarted until the answer begins.
    auto *requestTimer = new QTimer(reply);
    requestTimer->setSingleShot(true);
    auto *idleTimer = new QTimer(reply);
    idleTimer->setSingleShot(true);
    const int requestMs = limits.requestMs;
    const int idleMs = limits.idleMs;
    QObject::connect(requestTimer, &QTimer::timeout, reply, [download, requestMs] {
        download->fail(driveTimeout(
            QStringLiteral("Drive download request timed out after %1 seconds.").arg(driveSeconds(requestMs))));
    });
    QObject::connect(idleTimer, &QTimer::timeout, reply, [download, idleMs] {
        download->fail(driveTimeout(
            QStringLiteral("Drive stream download timed out after %1 seconds.").arg(driveSeconds(idleMs))));
    });
    // The answer has begun: from now on only the gaps between data count.
    const auto answered = [requestTimer, idleTimer, idleMs] {
        requestTimer->stop();
        idleTimer->start(idleMs);
    };
    // The headers have arrived, which ends the request limit even if no data has come yet.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [download, reply, answered] {
        answered();
        // Room for the announced body at once: growing a snapshot of hundreds of megabytes
        // chunk by chunk copies it over and over and stalls the loop between chunks.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // Reserves while nothing has been read, so that no bytes need to be moved. An unknown
        // length reads as 0 and skips this; so does one above the limit, and readInto() then grows
        // the array.
        if (download->content.isEmpty() && announced > 0 && announced <= kDownloadReserveLimit)
            download->content.reserve(qsizetype(announced));
    });
    // Each chunk restarts the idle timer: a long download is fine as long as no single gap exceeds
    // the limit.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [download, reply, answered] {
        answered();
        readInto(*reply, download->content);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [download, reply, requestTimer, idleTimer] {
        requestTimer->stop();
        idleTimer->stop();
        // Picks up data that arrived since the last readyRead. An aborted reply is already closed
        // and has nothing to read.
        if (reply->isOpen())
            readInto(*reply, download->content);
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        HttpResponse response;
        // A connection that broke off may still have a status of 200 from its headers. Counting it
        // as not replied gives a message about the network instead of "failed (200)". Ordinary
        // refusals such as 404 keep their status and count as replied.
        response.replied = status.isValid() && reply->error() != QNetworkReply::RemoteHostClosedError
            && reply->error() != QNetworkReply::OperationCanceledError;
        response.status = status.toInt();
        response.error = reply->errorString();
        // Exactly 200, since no range was asked for. The size is logged first because succeed()
        // moves the content away.
        if (response.replied && response.status == 200 && reply->error() == QNetworkReply::NoError) {
            qCDebug(lcBackup) << "DriveApi.downloadFile:" << download->content.size() << "bytes";
            download->succeed();
        } else {
            // On a refusal the collected bytes are Drive's error text and not the file, so they
            // are handed to driveFailure() to be quoted.
            response.body = std::exchange(download->content, {});
            download->fail(driveFailure(response, QStringLiteral("download"), 0));
        }
        // Deferred because this runs inside the reply's own signal. Deleting the reply also drops
        // the connections and with them their hold on the download.
        reply->deleteLater();
    });
    // A limit of 0 or less leaves the wait for the answer unbounded.
    if (requestMs > 0)
        requestTimer->start(requestMs);
    return future;
}

// Gets the token first and then builds the header by hand, for instance "Bearer abc", as
// streamDownload() does not go through client->send(). The `client` held in this frame stays alive
// until the download has ended. "alt=media" asks for the file's bytes instead of its metadata.
Async<QByteArray> driveDownload(std::shared_ptr<GoogleAuthClient> client, QString id, DriveDownloadLimits limits)
{
    const QString token = co_await client->accessToken();
    const QUrl url = driveUrl(*client, fileUrlPath(id), { { QStringLiteral("alt"), QStringLiteral("media") } });
    const QByteArray authorization = client->credentials().tokenType.toUtf8() + ' ' + token.toUtf8();
    co_return co_await streamDownload(client->network(), url, authorization, limits);
}

} // namespace

// Asks for the 50 most recently modified zip files outside the trash. `fields` does not name
// nextPageToken, so Drive sends none and the list ends with this page.
DriveListRequest DriveListRequest::snapshotFiles()
{
    DriveListRequest request;
    request.spaces = QString::fromLatin1(DriveApi::kAppDataFolder);
    request.q = QStringLiteral("trashed = false and mimeType = 'application/zip'");
    request.orderBy = QStringLiteral("modifiedTime desc");
    request.pageSize = 50;
    request.fields = QStringLiteral("files(id, name, size, modifiedTime, createdTime, description, appProperties)");
    return request;
}

// Differs from snapshotFiles() in three ways: 20 files at most, the creation time to order files
// modified at the same moment, and no appProperties, which therefore stay empty in the result.
DriveListRequest DriveListRequest::backupServiceFiles()
{
    DriveListRequest request;
    request.spaces = QString::fromLatin1(DriveApi::kAppDataFolder);
    request.q = QStringLiteral("trashed = false and mimeType = 'application/zip'");
    request.orderBy = QStringLiteral("modifiedTime desc, createdTime desc");
    request.pageSize = 20;
    request.fields = QStringLiteral("files(id, name, size, createdTime, modifiedTime, description)");
    return request;
}

DriveApi::DriveApi(std::shared_ptr<GoogleAuthClient> client)
    : _client(std::move(client))
{ }

DriveApi::~DriveApi() = default;

// The operations hand a copy of the shared client to their coroutine, so one that is under way
// does not depend on this DriveApi still existing.
QFuture<std::optional<QString>> DriveApi::aboutEmailAddress()
{
    return driveAbout(_client);
}

QFuture<DriveFileList> DriveApi::listFiles(const DriveListRequest &request)
{
    return driveList(_client, request);
}

// The arguments are copied into the coroutine, so the caller's objects may go once this returns;
// for the content that copy shares its bytes. `fields` decides which members of the returned file
// are filled.
QFuture<DriveFile> DriveApi::createFile(const DriveNewFile &file, const QByteArray &content, const QString &fields)
{
    return driveCreate(_client, file, content, fields);
}

QFuture<DriveFile> DriveApi::renameFile(const QString &id, const QString &name, const QString &fields)
{
    return driveRename(_client, id, name, fields);
}

// Yields the whole file in memory. The limits cover the download itself; fetching the access token
// before it is not timed by them.
QFuture<QByteArray> DriveApi::downloadFile(const QString &id, const DriveDownloadLimits &limits)
{
    return driveDownload(_client, id, limits);
}

QFuture<void> DriveApi::deleteFile(const QString &id)
{
    return driveDelete(_client, id);
}

} // namespace tarvello
