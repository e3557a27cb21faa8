// Looks an Indian postal PIN code up in the public postal lookup service.
#include "features/auth/data/pincode_service.h"

#include "core/config/config_values.h"
#include "core/net/async_task.h"
#include "core/net/http_call.h"
#include "features/auth/data/auth_log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkAccessManager>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>

namespace tarvello {

namespace {

// Turns a six-digit code into a place with one HTTP request. `fetchPincodeDetails` turns away
// malformed codes before any request, `lookUp` sends the request, and `parseLookupReply` builds
// the place from the body. Bad input, a failed request and an unusable reply all end as an empty
// optional. The time-out is shared by all lookups and read as each one starts, so a change affects
// later lookups only.
const QString kBaseUrlKey = QStringLiteral("pincode.base-url");
const QString kDefaultBaseUrl = QStringLiteral("https://api.postalpincode.in");
constexpr int kDefaultTimeoutMs = 6000;

// Atomic, so it can be set from one thread while a lookup reads it on another.
std::atomic<int> g_timeoutMs { kDefaultTimeoutMs };

QNetworkAccessManager &networkManager()
{
    // Lives as long as the application object, on its thread.
    static QPointer<QNetworkAccessManager> manager;
    // The manager is a child of the application object and dies with it. The QPointer then turns
    // null, so a later application object gets a new manager instead of a dangling pointer.
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// Compares against '0' to '9' because `QChar::isDigit` would also accept digits of other scripts,
// which do not belong in the request path.
bool isSixDigits(const QString &code)
{
    return code.size() == 6 && std::all_of(code.cbegin(), code.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

Async<std::optional<PincodeInfo>> lookUp(QString code)
{
    const QUrl url = joinUrl(config::value(kBaseUrlKey, kDefaultBaseUrl), QStringLiteral("/pincode/") + code);
    HttpRequest request;
    request.url = url;
    request.timeoutMs = g_timeoutMs.load();
    const QFuture<HttpResponse> pending = sendHttp(networkManager(), request);
    const HttpResponse response = co_await pending;
    // Any status but 200 counts as no answer. The log gets the status when there was a reply and
    // the transport error otherwise.
    if (!response.replied || response.status != 200) {
        qCDebug(lcAuth) << "PincodeService::fetchPincodeDetails: no lookup reply:"
                        << (response.replied ? QString::number(response.status) : response.error);
        co_return std::nullopt;
    }
    co_return PincodeService::parseLookupReply(response.body);
}

} // namespace

QFuture<std::optional<PincodeInfo>> PincodeService::fetchPincodeDetails(const QString &code)
{
    const QString trimmed = code.trimmed();
    if (!isSixDigits(trimmed))
        return QtFuture::makeReadyFuture(std::optional<PincodeInfo>());
    return lookUp(trimmed);
}

std::optional<PincodeInfo> PincodeService::parseLookupReply(const QByteArray &body)
{
    // The last argument turns parse exceptions off, so malformed JSON yields a discarded value,
    // which the next test catches.
    const JsonMap reply = JsonMap::parse(body.constBegin(), body.constEnd(), nullptr, false);
    // The order matters: `front()` is undefined on an empty array, so emptiness is ruled out
    // first.
    if (reply.is_discarded() || !reply.is_array() || reply.empty() || !reply.front().is_object())
        return std::nullopt;
    const JsonMap &result = reply.front();
    if (readString(result, "Status") != QStringLiteral("Success"))
        return std::nullopt;
    const JsonMap *offices = readArray(result, "PostOffice");
    if (!offices || offices->empty() || !offices->front().is_object())
        return std::nullopt;

    // District, block, state and country come from the first office alone; only the list of names
    // draws on all of them.
    const JsonMap &first = offices->front();
    PincodeInfo info;
    info.district = readString(first, "District").trimmed();
    const QString block = readString(first, "Block").trimmed();
    // The district stands in for a block that is empty or "NA" in any case. With district "Pune",
    // block "na" becomes "Pune", while "Haveli" stays.
    info.block
        = (block.isEmpty() || block.compare(QStringLiteral("NA"), Qt::CaseInsensitive) == 0) ? info.district : block;
    info.state = readString(first, "State");
    info.country = readOptionalString(first, "Country").value_or(QStringLiteral("India"));
    for (const JsonMap &office : *offices) {
        // Only the first entry has been checked so far; a later one that is not an object is
        // skipped without losing the rest.
        if (!office.is_object())
            continue;
        const QString name = readString(office, "Name").trimmed();
        // Names are compared after trimming, so "Baner" and "Baner " give one entry.
        if (!name.isEmpty() && !info.postOffices.contains(name))
            info.postOffices.append(name);
    }
    // Plain QString order compares character codes, so capitals sort before small letters.
    std::sort(info.postOffices.begin(), info.postOffices.end());
    return info;
}

void PincodeService::setTimeoutMs(int ms)
{
    g_timeoutMs = ms;
}

int PincodeService::timeoutMs()
{
    return g_timeoutMs.load();
}

} // namespace tarvello
