// The client of the server vault: upload with its record counts, the stored backup's
// description, download.
#include "features/backup/data/vps_sync_repository.h"

#include "core/config/service_address.h"
#include "core/net/async_task.h"
#include "core/net/http_call.h"
#include "core/net/upload_body.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/json_map.h"
#include "core/utils/sha256.h"
#include "core/zip/memory_zip.h"
#include "features/backup/data/backup_error.h"
#include "features/backup/data/backup_log.h"

#include <QtCore/QMutex>
#include <QtNetwork/QNetworkAccessManager>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tarvello {

namespace {

// Uploads, describes and downloads a shop's backup over HTTP. A public call copies the network
// manager, account, time-outs and limits into a VaultCall and hands it to a coroutine, which
// therefore does not need the repository again. The coroutine builds the request, gets the shop id
// and a fresh token through vaultHeaders, sends, and checks the reply before it trusts any of its
// values. Upload failures reach the caller as a BackupError, while the description and the
// download log theirs and yield nothing. Repositories without their own account share one
// mutex-guarded account source, which has to be set before their calls can succeed.
const QString kBackendBaseUrlKey = QStringLiteral("backend.base-url");
const QString kSignInRequired = QStringLiteral("Sign in is required before accessing the VPS backup.");
const QString kSignInExpired = QStringLiteral(
    "Your sign-in has expired, so the Cloud Vault refused the backup. Sign in again to resume cloud backups.");
const QString kLocalDefaultUser = QStringLiteral("local_default_user");
// A failed upload's message quotes the start of the reply only: an error page can be
// long, and what it says past this is noise to the user.
constexpr qsizetype kReplyExcerptChars = 300;

// The account shared by repositories that were given none. Read or replace `account` only with
// `mutex` held; the functions inside it are meant to be called on a copy, after the lock is let
// go.
struct AccountSource
{
    QMutex mutex;
    VaultAccount account;
};

AccountSource &accountSource()
{
    // A function-local static is built on first use, and C++ makes that safe when several threads
    // arrive together.
    static AccountSource source;
    return source;
}

// Reads one account field, with surrounding spaces removed: " a1 " gives "a1". An unset function,
// no value and a text of spaces alone all give nothing, so callers have a single case to test.
std::optional<QString> nonBlank(const std::function<std::optional<QString>()> &read)
{
    if (!read)
        return std::nullopt;
    const std::optional<QString> value = read();
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value->trimmed();
}

// The uid, else the e-mail, of a signed-in account. The shared stand-in owner of the
// records of nobody in particular is never a shop: every installation without an
// account would read and overwrite the same backup.
std::optional<QString> vaultShopOf(const VaultAccount &account)
{
    // The function is tested before it is called, because calling an empty std::function throws
    // std::bad_function_call.
    if (!account.isLoggedIn || !account.isLoggedIn())
        return std::nullopt;
    std::optional<QString> shop = nonBlank(account.uid);
    if (!shop)
        shop = nonBlank(account.email);
    if (!shop || *shop == kLocalDefaultUser)
        return std::nullopt;
    return shop;
}

// A number of the reply, a fraction cut to its whole part; nothing for anything else.
std::optional<qint64> wholeNumber(const JsonMap &reply, const char *key)
{
    const auto it = reply.find(key);
    if (it == reply.end())
        return std::nullopt;
    // This test has to come before is_number_integer, which is also true for unsigned values. A
    // count above the qint64 maximum is held at that maximum, where a plain conversion would turn
    // it negative.
    if (it->is_number_unsigned())
        return qint64(std::min<quint64>(it->get<quint64>(), quint64(std::numeric_limits<qint64>::max())));
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // The bound lies just under the qint64 maximum of about 9.22e18, since converting a double
        // outside the range is undefined. 12.9 becomes 12 and -12.9 becomes -12; infinities, NaN
        // and larger values fall through to nothing.
        if (std::isfinite(value) && std::fabs(value) < 9.0e18)
            return qint64(std::trunc(value));
    }
    return std::nullopt;
}

// The reply's "modifiedTime" (ISO-8601) in local time, or the clock's now.
QDateTime replyTime(const JsonMap &reply)
{
    QString text = readString(reply, "modifiedTime").trimmed();
    // A "yyyy-MM-dd" date takes 10 characters, so index 10 holds the separator between date and
    // time. A space there is turned into the "T" of ISO-8601 before parsing.
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    // A time with "Z" or an offset is converted to local time; one without either is already read
    // as local. A missing or unreadable text leaves `parsed` invalid and gives the clock's time.
    return parsed.isValid() ? parsed.toLocalTime() : platform::clock().now();
}

// A value of a refusal as the message quotes it.
QString quoted(const JsonMap &reply, const char *key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return QStringLiteral("?");
    // Whole numbers are printed as digits. A fraction is left to the text form below, so the
    // message shows it as the server sent it and not cut to its whole part.
    if (const std::optional<qint64> number = wholeNumber(reply, key); number && !it->is_number_float())
        return QString::number(*number);
    // The cap of 80 characters keeps a long value from swamping the sentence it is quoted in.
    return toQString(*it).left(80);
}

// Turns the body of a 409 reply into the sentence the user sees, chosen by the reply's "error"
// code. `localTotal` is the record count of the refused upload, which the message for the total
// uses in place of a number from the reply.
QString shrinkRefusal(const QByteArray &body, qint64 localTotal)
{
    const std::optional<JsonMap> reply = parseJsonObject(body);
    // A body that is no JSON object leaves `error` empty, so neither code matches and `reply` is
    // not dereferenced further down.
    const QString error = reply ? readString(*reply, "error") : QString();
    if (error == QLatin1String("PER_TABLE_SHRINK_BLOCKED"))
        return QStringLiteral("VPS Guard: Table \"") + quoted(*reply, "table") + QStringLiteral("\" decreased from ")
            + quoted(*reply, "existing") + QStringLiteral(" to ") + quoted(*reply, "incoming")
            + QStringLiteral(". Use Force Sync to confirm.");
    if (error == QLatin1String("BACKUP_SHRINK_BLOCKED"))
        return QStringLiteral("VPS Guard: Total records decreased from ") + quoted(*reply, "existingRecords")
            + QStringLiteral(" to ") + QString::number(localTotal) + QStringLiteral(". Use Force Sync to confirm.");
    // The answer for every other 409, including one whose body cannot be read.
    return QStringLiteral(
        "VPS Cloud Guard: Zero-record overwrite was rejected by server to protect existing store data.");
}

// The start of a reply as text, without a character cut in half.
QString replyExcerpt(const QByteArray &body)
{
    // 1200 bytes are decoded to get 300 characters. Valid UTF-8 spends at most 3 bytes per UTF-16
    // unit, so they yield at least 400 units, and a sequence split at the last byte falls beyond
    // the 300 that are kept.
    return QString::fromUtf8(body.left(kReplyExcerptChars * 4)).left(kReplyExcerptChars);
}

// The upload body: {"zipBase64":"…","totalRecords":…,…,"force":…}, compact. The Base64
// text is encoded as the body is sent: a large ZIP is not held a second time, as text.
std::shared_ptr<UploadBody> uploadBody(
    const QByteArray &zip, const BackupRecordCounts &counts, qint64 total, bool force)
{
    JsonMap rest = JsonMap::object();
    rest["totalRecords"] = total;
    rest["itemsCount"] = backupRecordCount(counts, u"items");
    rest["salesCount"] = backupRecordCount(counts, u"sales");
    rest["batchesCount"] = backupRecordCount(counts, u"batches");
    rest["partiesCount"] = backupRecordCount(counts, u"parties");
    rest["doctorsCount"] = backupRecordCount(counts, u"doctors");
    rest["force"] = force;
    const std::string tail = rest.dump(); // "{…}": its members follow the ZIP's

    auto body = std::make_shared<UploadBody>();
    body->appendBytes(QByteArrayLiteral("{\"zipBase64\":\""));
    body->appendBase64(zip);
    // Skipping the first byte of `tail` drops its "{", and its closing "}" then ends the whole
    // body. With a tail of {"force":false} the result is {"zipBase64":"…","force":false}. The
    // Base64 alphabet has no quote or backslash, so the ZIP's text needs no escaping.
    body->appendBytes(QByteArrayLiteral("\",") + QByteArray(tail.data() + 1, qsizetype(tail.size()) - 1));
    return body;
}

// Gives the digest as bytes, the form in which it is sent as a header and compared with the digest
// the vault names.
QByteArray sha256Hex(const QByteArray &bytes)
{
    return Sha256::hexDigest(bytes).toLatin1();
}

// The failure of an exchange that brought no reply, described as it is.
BackupError transportFailure(const HttpResponse &response, const QString &what, int timeoutMs)
{
    // Picks the most specific cause first; only what is neither a time-out nor an oversized reply
    // is described by the transport's own error text. The limit is shown in seconds with up to
    // three digits: 45000 ms reads "45" and 2500 ms reads "2.5".
    if (response.timedOut)
        return BackupError::described(QStringLiteral("TimeoutException: %1 did not finish within %2 seconds.")
                                          .arg(what, QString::number(timeoutMs / 1000.0, 'g', 3)));
    if (response.tooLarge)
        return BackupError::described(QStringLiteral("The VPS server's reply to %1 was too large.").arg(what));
    return BackupError::described(QStringLiteral("Network failure during %1: %2").arg(what, response.error));
}

// What one call needs, copied when it starts. The shared pointer keeps the network manager alive
// until the call ends, and later changes of time-outs or limits do not touch a call under way. The
// public methods fill it by position, so the order of the fields matters.
struct VaultCall
{
    std::shared_ptr<QNetworkAccessManager> network;
    VaultAccount account;
    VaultTimeouts timeouts;
    VaultLimits limits;
};

// The headers of every request: a fresh token and the shop. Throws the sign-in state
// error when either is missing.
Async<QList<std::pair<QByteArray, QByteArray>>> vaultHeaders(VaultAccount account)
{
    const std::optional<QString> shop = vaultShopOf(account);
    // The token function is tested here for the same reason as isLoggedIn: an unset one must end
    // as a sign-in error, not as an exception from an empty std::function.
    if (!shop || !account.idToken)
        throw BackupError::needingSignIn(BackupError::state(kSignInRequired));
    const QFuture<std::optional<QString>> fetching = account.idToken();
    const std::optional<QString> token = co_await fetching;
    if (!token || token->trimmed().isEmpty())
        throw BackupError::needingSignIn(BackupError::state(kSignInRequired));
    QList<std::pair<QByteArray, QByteArray>> headers;
    headers.append({ QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token->trimmed().toUtf8() });
    headers.append({ QByteArrayLiteral("X-Shop-Id"), shop->toUtf8() });
    co_return headers;
}

// Reads the base address for each request, so a repository holds no address of its own. The caller
// adds the headers, because fetching the token has to be awaited.
HttpRequest vaultRequest(const QByteArray &method, const QString &path, int timeoutMs, qint64 maxBytes)
{
    HttpRequest request;
    request.method = method;
    request.url = joinUrl(VpsSyncRepository::baseUrl(), path);
    request.timeoutMs = timeoutMs;
    request.maxResponseBytes = maxBytes;
    return request;
}

// Sends one backup and returns only when the vault has confirmed it; every other outcome is
// thrown. The parameters are taken by value because the coroutine outlives the caller's references
// once it suspends.
Async<VpsFileInfo> vaultUpload(VaultCall call, bool force, BackupRecordCounts counts, QByteArray zip, QByteArray digest)
{
    const qint64 total = backupRecordTotal(counts);
    // Tested before a token is fetched or a byte is sent. `force` has no say here: it lifts the
    // vault's refusal to shrink, not this rule.
    if (total == 0)
        throw BackupError::plain(
            QStringLiteral("Zero-Data Protection: Refusing to upload empty local database (0 records) to VPS."));

    HttpRequest request = vaultRequest(
        QByteArrayLiteral("POST"), QStringLiteral("/upload"), call.timeouts.uploadMs, call.limits.replyBytes);
    request.headers = co_await vaultHeaders(call.account);
    request.headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
    // Hashing waits until the headers are ready, so a missing sign-in does not cost a pass over
    // the whole ZIP.
    if (digest.isEmpty())
        digest = sha256Hex(zip);
    request.headers.append({ QByteArray(VpsSyncRepository::kDigestHeader), digest });
    const QFuture<HttpResponse> sending = sendHttp(*call.network, request, uploadBody(zip, counts, total, force));
    const HttpResponse response = co_await sending;
    qCDebug(lcBackup) << "VpsSyncRepository.uploadSnapshot:" << zip.size() << "bytes, status"
                      << (response.replied ? QString::number(response.status) : response.error);
    // Has to precede the status checks, as without a reply there is no status to judge.
    if (!response.replied)
        throw transportFailure(response, QStringLiteral("the VPS backup upload"), call.timeouts.uploadMs);
    if (response.status == 409)
        throw BackupError::plain(shrinkRefusal(response.body, total));
    // The vault no longer takes this sign-in: retrying cannot help, signing in again does.
    if (response.status == 401)
        throw BackupError::needingSignIn(BackupError::plain(kSignInExpired));
    if (response.status != 200)
        throw BackupError::plain(QStringLiteral("VPS Backup Upload failed (%1): %2")
                                     .arg(QString::number(response.status), replyExcerpt(response.body)));

    // The upload counts as done only on the vault's word for it.
    const std::optional<JsonMap> reply = parseJsonObject(response.body);
    if (!reply)
        throw BackupError::plain(
            QStringLiteral("VPS Backup Upload was not confirmed: the server's reply could not be read."));
    const QString storedDigest = readString(*reply, "sha256");
    // A reply that names no digest is accepted. Only the vault's side is lowered, so a digest
    // passed in by the caller must already be lower case to match.
    if (!storedDigest.isEmpty() && storedDigest.toLatin1().toLower() != digest)
        throw BackupError::plain(
            QStringLiteral("VPS Backup Upload was not confirmed: the server stored different bytes than were sent."));

    VpsFileInfo info;
    // A count that is missing or not a number falls back to the one that was sent, so a bare {}
    // still gives a full description.
    info.totalRecords = wholeNumber(*reply, "totalRecords").value_or(total);
    info.itemsCount = wholeNumber(*reply, "itemsCount").value_or(backupRecordCount(counts, u"items"));
    info.salesCount = wholeNumber(*reply, "salesCount").value_or(backupRecordCount(counts, u"sales"));
    info.batchesCount = wholeNumber(*reply, "batchesCount").value_or(backupRecordCount(counts, u"batches"));
    info.partiesCount = wholeNumber(*reply, "partiesCount").value_or(backupRecordCount(counts, u"parties"));
    info.size = zip.size();
    info.modifiedTime = replyTime(*reply);
    co_return info;
}

// Asks for the stored backup's description. Errors thrown inside the try block, a missing sign-in
// included, are logged and become nothing, so a caller cannot tell a failure from an empty vault.
Async<std::optional<VpsFileInfo>> vaultMetadata(VaultCall call)
{
    try {
        HttpRequest request = vaultRequest(
            QByteArrayLiteral("GET"), QStringLiteral("/meta"), call.timeouts.metadataMs, call.limits.replyBytes);
        request.headers = co_await vaultHeaders(call.account);
        const QFuture<HttpResponse> sending = sendHttp(*call.network, request);
        const HttpResponse response = co_await sending;
        if (!response.replied)
            throw transportFailure(response, QStringLiteral("the VPS backup description"), call.timeouts.metadataMs);
        if (response.status != 200) {
            qCDebug(lcBackup) << "VpsSyncRepository.fetchMetadata: status" << response.status;
            co_return std::nullopt;
        }
        const std::optional<JsonMap> reply = parseJsonObject(response.body);
        if (!reply)
            throw BackupError::plain(QStringLiteral("the description is not a JSON object"));
        const auto exists = reply->find("exists");
        // Only a boolean true counts as a stored backup; a missing field, 1 or "true" reads as
        // none.
        if (exists == reply->end() || !exists->is_boolean() || !exists->get<bool>())
            co_return std::nullopt;
        VpsFileInfo info;
        // Missing counts become 0 here, as there are no local counts to fall back on as there are
        // after an upload.
        info.totalRecords = wholeNumber(*reply, "totalRecords").value_or(0);
        info.itemsCount = wholeNumber(*reply, "itemsCount").value_or(0);
        info.salesCount = wholeNumber(*reply, "salesCount").value_or(0);
        info.batchesCount = wholeNumber(*reply, "batchesCount").value_or(0);
        info.partiesCount = wholeNumber(*reply, "partiesCount").value_or(0);
        info.size = wholeNumber(*reply, "size").value_or(0);
        info.modifiedTime = replyTime(*reply);
        co_return info;
    } catch (...) {
        qCDebug(lcBackup).noquote() << "VpsSyncRepository.fetchMetadata error:"
                                    << backupFailureText(std::current_exception());
    }
    co_return std::nullopt;
}

// Fetches the stored ZIP and hands it on only after its digest and its structure have been
// checked. Like vaultMetadata, it turns every failure into nothing.
Async<std::optional<QByteArray>> vaultDownload(VaultCall call)
{
    try {
        HttpRequest request = vaultRequest(
            QByteArrayLiteral("GET"), QStringLiteral("/latest"), call.timeouts.downloadMs, call.limits.downloadBytes);
        request.headers = co_await vaultHeaders(call.account);
        const QFuture<HttpResponse> sending = sendHttp(*call.network, request);
        const HttpResponse response = co_await sending;
        if (!response.replied)
            throw transportFailure(response, QStringLiteral("the VPS backup download"), call.timeouts.downloadMs);
        if (response.status != 200) {
            qCDebug(lcBackup) << "VpsSyncRepository.downloadLatestSnapshot: status" << response.status;
            co_return std::nullopt;
        }
        // Header and computed digest are compared in lower case. Without the header this check is
        // skipped, and the ZIP check below is the one that remains.
        const QByteArray announced = response.header(VpsSyncRepository::kDigestHeader).trimmed().toLower();
        if (!announced.isEmpty() && announced != sha256Hex(response.body))
            throw BackupError::plain(QStringLiteral("the downloaded backup does not match its digest"));
        bool readable = false;
        try {
            // An empty body is refused before the ZIP reader sees it, and an archive without
            // entries is refused too. The inner try turns a reader's exception into the same "not
            // a ZIP file" failure.
            readable = !response.body.isEmpty() && !MemoryZip(response.body).entries().empty();
        } catch (const std::exception &) {
            readable = false;
        }
        if (!readable)
            throw BackupError::plain(QStringLiteral("the downloaded backup is not a ZIP file"));
        qCDebug(lcBackup) << "VpsSyncRepository.downloadLatestSnapshot:" << response.body.size() << "bytes";
        co_return response.body;
    } catch (...) {
        qCDebug(lcBackup).noquote() << "VpsSyncRepository.downloadLatestSnapshot error:"
                                    << backupFailureText(std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace

void VpsSyncRepository::setAccountSource(VaultAccount account)
{
    // Held while the functions are replaced, so account() on another thread copies either the old
    // set or the new one, not a mix.
    QMutexLocker lock(&accountSource().mutex);
    accountSource().account = std::move(account);
}

// deleteLater leaves the deletion to the event loop. The last reference may be dropped by a call
// that is just finishing, and the manager must not vanish while its own code may still be on the
// stack.
VpsSyncRepository::VpsSyncRepository()
    : _network(new QNetworkAccessManager, [](QNetworkAccessManager *manager) { manager->deleteLater(); })
{ }

VpsSyncRepository::VpsSyncRepository(VaultAccount account)
    : VpsSyncRepository()
{
    // Once set, this account is used even if its functions are empty; the shared source is then
    // not consulted.
    _account = std::move(account);
}

VpsSyncRepository::~VpsSyncRepository() = default;

VaultAccount VpsSyncRepository::account() const
{
    if (_account)
        return *_account;
    // The copy is made under the lock, which is released on return. The account's functions
    // therefore run without the mutex, and one that leads back to setAccountSource does not
    // deadlock.
    QMutexLocker lock(&accountSource().mutex);
    return accountSource().account;
}

std::optional<QString> VpsSyncRepository::shopId() const
{
    return vaultShopOf(account());
}

QString VpsSyncRepository::baseUrl()
{
    const QString base = config::secureBaseUrl(kBackendBaseUrlKey);
    // An empty base stays empty, so that "/api/backup" alone is not taken for a usable address.
    return base.isEmpty() ? QString() : base + QStringLiteral("/api/backup");
}

QFuture<VpsFileInfo> VpsSyncRepository::uploadSnapshot(
    bool force, const BackupRecordCounts &counts, const QByteArray &zipBytes, const QByteArray &zipSha256)
{
    // Takes the account as it is now: a source replaced during the upload affects the next call,
    // not this one.
    return vaultUpload(VaultCall { _network, account(), _timeouts, _limits }, force, counts, zipBytes, zipSha256);
}

QFuture<std::optional<VpsFileInfo>> VpsSyncRepository::fetchMetadata()
{
    return vaultMetadata(VaultCall { _network, account(), _timeouts, _limits });
}

QFuture<std::optional<QByteArray>> VpsSyncRepository::downloadLatestSnapshot()
{
    return vaultDownload(VaultCall { _network, account(), _timeouts, _limits });
}

} // namespace tarvello
