// The AI extraction service.
#include "core/services/ai/ai_service.h"

#include "core/config/config_values.h"
#include "core/config/service_address.h"
#include "core/net/async_task.h"
#include "core/net/http_call.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "core/services/ai/ai_answer_reader.h"
#include "core/services/ai/ai_log.h"
#include "core/services/ai/gemini_provider.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkAccessManager>

#include <exception>

namespace tarvello {

namespace {

const QString kGatewayTimeoutKey = QStringLiteral("ai-gateway.timeout-ms");
constexpr int kGatewayDefaultTimeoutMs = 50000;
const QString kKeyCheckTimeoutKey = QStringLiteral("gemini.key-check-timeout-ms");
constexpr int kKeyCheckDefaultTimeoutMs = 15000;
// Applied to the QByteArray before decoding, so it counts bytes of the body.
constexpr qsizetype kLoggedBodyChars = 500;

// The token source of the shared service. It is set and read through static and instance calls
// that may come from different threads, so `source` is touched only with `mutex` held.
struct ProcessTokenSource
{
    QMutex mutex;
    AIService::IdTokenSource source;
};

// Built at first use, so setIdTokenSource works before AIService::instance() has been called and
// does not depend on the order of static initialisation.
ProcessTokenSource &processTokenSource()
{
    static ProcessTokenSource holder;
    return holder;
}

// Whole seconds are shown without decimals, others with one: 50000 gives "50" and 1500 gives
// "1.5". The key check uses it for its sentence too.
QString gatewaySecondsText(int ms)
{
    if (ms % 1000 == 0)
        return QString::number(ms / 1000);
    return QString::number(ms / 1000.0, 'f', 1);
}

// An exception_ptr can be looked into only by throwing it again. The pointer must not be null,
// which holds for extractBill because it calls this after a caught failure.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return QString::fromUtf8(caught.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

template<typename T> QFuture<T> readyFuture(T value)
{
    return QtFuture::makeReadyFuture<T>(std::move(value));
}

// The gateway's reading of one bill. Fails with the gateway's message, a transport
// failure, a bad answer, or (status not 200 without a message) nothing to say: then
// `silentRefusal` is set and the exception carries the status.
Async<AISmartExtractionPackage> gatewayCall(QNetworkAccessManager &network, AIService::IdTokenSource idToken,
    QByteArray bytes, QString mimeType, std::shared_ptr<bool> silentRefusal)
{
    // Without a source, or with an empty token, the request goes out with no Authorization header.
    // If fetching the token fails, that error leaves this coroutine and extractBill handles it
    // like any other gateway failure.
    std::optional<QString> token;
    if (idToken)
        token = co_await idToken();

    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(AIService::gatewayEndpoint());
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    if (token && !token->isEmpty())
        request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + token->toUtf8()));
    request.body = ai::gatewayRequestBody(bytes, mimeType);
    request.timeoutMs = AIService::gatewayTimeoutMs();

    HttpResponse response = co_await sendHttp(network, request);
    // The Base64 body is about a third larger than the file, so it is let go before the answer is
    // read. `request` itself is still needed for the timeout in the message below.
    request.body.clear();
    // Checked before `replied`, so that a timeout gets its own sentence with the limit in seconds
    // and not the transport's error text.
    if (response.timedOut) {
        throw AiExtractionError(QStringLiteral("The AI gateway did not answer within %1 seconds.")
                                    .arg(gatewaySecondsText(request.timeoutMs)));
    }
    if (!response.replied)
        throw AiExtractionError(response.error);
    // Only 200 counts as a reading; every other status, other successes included, is treated as a
    // refusal below. An unreadable answer throws from here and also leads to the Gemini fallback.
    if (response.status == 200)
        co_return ai::readGatewayAnswer(response.body);

    qCDebug(lcAiExtraction).noquote() << QStringLiteral("AIService::extractPackageFromImage: VPS AI Gateway returned "
                                                        "status %1: %2")
                                             .arg(response.status)
                                             .arg(QString::fromUtf8(response.body.left(kLoggedBodyChars)));
    // A missing message and an empty one are treated alike: there is nothing to show the user, so
    // the flag is set in place of a reason.
    const std::optional<QString> message = ai::gatewayFailureMessage(response.body);
    if (message && !message->isEmpty())
        throw AiExtractionError(*message);
    *silentRefusal = true;
    // extractBill does not show this sentence: with the flag set, it either goes on to Gemini or
    // throws its own text.
    throw AiExtractionError(QStringLiteral("The AI gateway refused the bill (status %1).").arg(response.status));
}

// The service comes first, so the coroutine resumes on it and ends with it.
Async<AISmartExtractionPackage> extractBill(AIService &service, QNetworkAccessManager &network,
    AIService::IdTokenSource idToken, QByteArray bytes, QString mimeType)
{
    // Shared with gatewayCall, which can end only with a package or an exception. The flag carries
    // the one extra fact needed here, whether the gateway gave a reason.
    auto silentRefusal = std::make_shared<bool>(false);
    std::exception_ptr gatewayFailure;
    try {
        // `bytes` and `mimeType` are passed as copies and not moved, because the Gemini fallback
        // below needs them again.
        co_return co_await gatewayCall(network, idToken, bytes, mimeType, silentRefusal);
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the failure is kept and the
        // fallback runs after the block.
        gatewayFailure = std::current_exception();
    }

    // A silent refusal was already logged with its status in gatewayCall, so it is not logged
    // again.
    if (!*silentRefusal) {
        qCDebug(lcAiExtraction).noquote() << QStringLiteral("AIService::extractPackageFromImage: VPS AI Gateway call "
                                                            "failed: %1. Checking client-side provider fallback...")
                                                 .arg(errorText(gatewayFailure));
    }
    const QFuture<std::optional<QString>> keyRead = service.getApiKey();
    const std::optional<QString> key = co_await keyRead;
    // Without a key there is no second way to read the bill, so the user gets the gateway's own
    // failure, or a general sentence when it gave no reason. With a key, the gateway's failure is
    // dropped and Gemini's result or error is what the caller sees.
    if (!key) {
        if (*silentRefusal) {
            throw AiExtractionError(
                QStringLiteral("Failed to extract items from bill. Please ensure the photo is clear and try again."));
        }
        std::rethrow_exception(gatewayFailure);
    }
    // The provider lives in this coroutine's frame. Awaiting the call below, instead of handing
    // its future on, keeps the provider alive until the answer is in.
    GeminiProvider provider(*key, ai::kGeminiModel, network);
    co_return co_await provider.extractPackageFromImage(bytes, mimeType);
}

// Text goes straight to Gemini, without trying the gateway. With no key, getProvider's future
// fails and that error reaches the caller. The shared pointer stays in the frame until the
// extraction ends.
Async<QList<SmartExtractedItem>> extractText(AIService &service, QString text)
{
    const QFuture<std::shared_ptr<GeminiProvider>> made = service.getProvider();
    const std::shared_ptr<GeminiProvider> provider = co_await made;
    co_return co_await provider->extractFromText(text);
}

// A value that is no number, zero or negative falls back to the default: "20000" gives 20000,
// while "abc" and "0" both give 15000.
int keyCheckTimeoutMs()
{
    bool ok = false;
    const int configured = config::value(kKeyCheckTimeoutKey).toInt(&ok);
    return ok && configured > 0 ? configured : kKeyCheckDefaultTimeoutMs;
}

// Asks Gemini for the model's description with `key`: the cheapest call that needs a key.
Async<GeminiKeyCheck> keyCheckCall(AIService &, QNetworkAccessManager &network, QString key)
{
    const QString base = GeminiProvider::baseUrl();
    HttpRequest request;
    request.method = "GET";
    // With no base address the URL stays empty, instead of becoming a bare path.
    request.url = base.isEmpty() ? QUrl() : QUrl(base + QStringLiteral("/v1beta/models/") + ai::kGeminiModel);
    // The key travels in a header, which keeps it out of the URL.
    request.headers.append(std::pair<QByteArray, QByteArray>("x-goog-api-key", key.toUtf8()));
    request.timeoutMs = keyCheckTimeoutMs();

    const HttpResponse response = co_await sendHttp(network, request);
    // Each outcome of the request becomes a sentence in the result and not an exception. Only
    // status 200 sets `accepted`.
    GeminiKeyCheck check;
    if (response.timedOut) {
        check.message = QStringLiteral("Gemini did not answer within %1 seconds, so the key could not be checked.")
                            .arg(gatewaySecondsText(request.timeoutMs));
    } else if (!response.replied) {
        QString why = response.error;
        // The sentence is meant for display, so the key is blanked out in case the transport error
        // quotes it.
        why.replace(key, QStringLiteral("[key]"));
        check.message = QStringLiteral("Gemini could not be reached, so the key could not be checked: ") + why;
    } else if (response.status == 200) {
        check.accepted = true;
        // These statuses are read as a refusal of the key itself. Others, such as 429 or 503, say
        // nothing about the key, so the last branch reports that it could not be checked.
        check.message = QStringLiteral("Gemini accepted the key.");
    } else if (response.status == 400 || response.status == 401 || response.status == 403) {
        check.message = QStringLiteral("Gemini did not accept this key. Check that it was copied whole.");
    } else {
        check.message
            = QStringLiteral("Gemini answered with status %1, so the key could not be checked.").arg(response.status);
    }
    co_return check;
}

} // namespace

// The shared service is created at the first call and is not deleted, so its destructor does not
// run at exit. It must therefore not be relied on to wait for key work.
AIService &AIService::instance()
{
    static AIService *service = [] {
        auto *made = new AIService();
        // Makes this instance look up the process-wide token source at each extraction, so a
        // source set after creation still takes effect. Other instances use the one given to their
        // constructor.
        made->_usesProcessTokenSource = true;
        return made;
    }();
    return *service;
}

// Takes effect from the next extraction by the shared service; a call already started holds its
// own copy.
void AIService::setIdTokenSource(IdTokenSource source)
{
    QMutexLocker lock(&processTokenSource().mutex);
    processTokenSource().source = std::move(source);
}

AIService::AIService(IdTokenSource idToken, QObject *parent)
    : QObject(parent)
    , _idToken(std::move(idToken))
    , _network(new QNetworkAccessManager(this))
{
    // A single thread runs the lookup, save and remove jobs one after another, so two of them
    // cannot interleave their steps on the stores and the cache.
    _keyWork.setMaxThreadCount(1);
    _keyWork.setObjectName(QStringLiteral("ai-key-store"));
}

AIService::~AIService()
{
    // The jobs hold a bare `this`, so they must end while the mutex and the cached key still
    // exist. Members are destroyed only after this body.
    _keyWork.waitForDone();
}

QFuture<AISmartExtractionPackage> AIService::extractPackageFromImage(const QByteArray &bytes, const QString &mimeType)
{
    IdTokenSource idToken = _idToken;
    if (_usesProcessTokenSource) {
        // The source is copied under the lock, which ends with this block. It is called later, in
        // gatewayCall, so a slow token fetch does not block setIdTokenSource.
        QMutexLocker lock(&processTokenSource().mutex);
        idToken = processTokenSource().source;
    }
    return extractBill(*this, *_network, std::move(idToken), bytes, mimeType);
}

QFuture<QList<SmartExtractedItem>> AIService::extractFromText(const QString &text)
{
    return extractText(*this, text);
}

// Gives one of three answers: a key, no key with `knownAbsent` true, or no key with it false,
// meaning nobody has looked yet. Both fields are read under one lock so that they belong together.
std::optional<QString> AIService::cachedKey(bool *knownAbsent)
{
    QMutexLocker lock(&_keyMutex);
    *knownAbsent = _keyKnownAbsent;
    return _cachedKey;
}

QFuture<std::optional<QString>> AIService::getApiKey()
{
    // A known answer, including a known "none", comes back as a finished future. Only an open
    // question goes to the key thread, so slow stores do not hold up the caller.
    bool absent = false;
    if (std::optional<QString> key = cachedKey(&absent); key || absent)
        return readyFuture(std::move(key));
    return QtConcurrent::run(&_keyWork, [this] { return findApiKey(); });
}

QFuture<std::shared_ptr<GeminiProvider>> AIService::getProvider()
{
    // The continuation runs later, when the network manager may be gone; the guarded pointer is
    // then null, and the call fails instead of using a dead object.
    const QPointer<QNetworkAccessManager> network(_network);
    // With `this` as context, the provider is made on the service's thread, where the network
    // manager lives. The throw inside turns into a failed future.
    return getApiKey().then(this, [network](const std::optional<QString> &key) {
        if (!key || !network)
            throw AiExtractionError(QStringLiteral("GEMINI_API_KEY_REQUIRED"));
        return std::make_shared<GeminiProvider>(*key, ai::kGeminiModel, *network);
    });
}

// QtConcurrent passes on only QException: a refusal comes back as its sentence and is
// thrown on the caller's side.
static QFuture<void> refusedAsFailure(QFuture<std::optional<QString>> refusal, QObject *context)
{
    // The continuation runs on the thread of `context`. An empty optional means success and
    // finishes the void future normally.
    return refusal.then(context, [](const std::optional<QString> &sentence) {
        if (sentence)
            throw AiExtractionError(*sentence);
    });
}

QFuture<void> AIService::saveApiKey(const QString &key)
{
    const QString trimmed = key.trimmed();
    // A blank key is refused at once, before any store or the cache is touched, so a key saved
    // earlier stays in use.
    if (trimmed.isEmpty()) {
        return QtFuture::makeExceptionalFuture<void>(
            std::make_exception_ptr(AiExtractionError(QStringLiteral("Enter a Gemini API key first."))));
    }
    return refusedAsFailure(QtConcurrent::run(&_keyWork,
                                [this, trimmed]() -> std::optional<QString> {
                                    SecureStore &store = platform::secureStore();
                                    bool written = false;
                                    // A store may refuse by returning false or by throwing; both
                                    // end in the same refusal.
                                    try {
                                        written = store.write(kGeminiKeyName, trimmed);
                                    } catch (const std::exception &) {
                                        written = false;
                                    }
                                    // Returns before the cache is changed, so after a failed save
                                    // this process goes on using the key it had.
                                    if (!written) {
                                        const QString why = store.lastError();
                                        return why.isEmpty()
                                            ? QStringLiteral("The key could not be saved: the secure store refused "
                                                             "it. It was not stored anywhere else.")
                                            : QStringLiteral("The key could not be saved: ") + why;
                                    }
                                    // Drops an older copy, which findApiKey would otherwise pick
                                    // up whenever the secure store has no key. A failure here does
                                    // not undo the save, since the secure store is asked first.
                                    try {
                                        platform::preferences().remove(kGeminiKeyName);
                                    } catch (const std::exception &) { }
                                    // Updated only after the store took the key. Clearing the flag
                                    // matters after removeApiKey, because getApiKey would
                                    // otherwise keep the "known absent" state.
                                    QMutexLocker lock(&_keyMutex);
                                    _cachedKey = trimmed;
                                    _keyKnownAbsent = false;
                                    return std::nullopt;
                                }),
        this);
}

QFuture<void> AIService::removeApiKey()
{
    return refusedAsFailure(QtConcurrent::run(&_keyWork,
                                [this]() -> std::optional<QString> {
                                    SecureStore &store = platform::secureStore();
                                    bool removed = false;
                                    try {
                                        removed = store.remove(kGeminiKeyName);
                                        platform::preferences().remove(kGeminiKeyName);
                                    } catch (const std::exception &) {
                                        removed = false;
                                    }
                                    // Whatever the store says, this process sends the key nowhere any more.
                                    {
                                        QMutexLocker lock(&_keyMutex);
                                        _cachedKey.reset();
                                        // Marks the absence as known, so getApiKey answers "none"
                                        // without asking the stores again, until saveApiKey
                                        // succeeds.
                                        _keyKnownAbsent = true;
                                    }
                                    std::optional<QString> left;
                                    try {
                                        // When removal did not report success, the store is read
                                        // back: if no key is found there, the call counts as done,
                                        // and a key still present is reported as a failure.
                                        left = removed ? std::nullopt : store.read(kGeminiKeyName);
                                    } catch (const std::exception &) {
                                        left.reset();
                                    }
                                    if (!left)
                                        return std::nullopt;
                                    const QString why = store.lastError();
                                    return QStringLiteral("The key could not be removed from the secure store")
                                        + (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why);
                                }),
        this);
}

QFuture<GeminiKeyCheck> AIService::checkApiKey(const QString &key)
{
    // Tests the key it is given, which need not be the saved one, and changes neither the stores
    // nor the cache. A user can thus check a key before saving it.
    return keyCheckCall(*this, *_network, key.trimmed());
}

std::optional<QString> AIService::findApiKey()
{
    // Asked again on the key thread, because several getApiKey calls may have queued before the
    // first one finished. The later ones then take its result and leave the stores alone.
    bool absent = false;
    if (std::optional<QString> key = cachedKey(&absent); key || absent)
        return key;

    std::optional<QString> stored;
    bool readFailed = false;
    try {
        stored = platform::secureStore().read(kGeminiKeyName);
    } catch (const std::exception &) {
        stored.reset();
        // Remembered for the end of the lookup: a store that could not be read is not proof that
        // there is no key.
        readFailed = true;
    }
    // A blank entry counts as no key, and the lookup goes on to the preferences.
    if (stored && !stored->trimmed().isEmpty()) {
        QMutexLocker lock(&_keyMutex);
        _cachedKey = stored->trimmed();
        return _cachedKey;
    }

    // Second choice: a copy in the preferences is taken and moved to the secure store. It is used
    // even when that move fails.
    std::optional<QString> found;
    try {
        PreferenceStore &preferences = platform::preferences();
        const std::optional<QString> copy = preferences.getString(kGeminiKeyName);
        if (copy && !copy->trimmed().isEmpty()) {
            found = copy->trimmed();
            // The preference copy is dropped only once the secure store holds the key: a
            // refused write must not lose the user's only copy.
            bool moved = false;
            try {
                moved = platform::secureStore().write(kGeminiKeyName, *found);
            } catch (const std::exception &) {
                moved = false;
            }
            if (moved) {
                // A copy that cannot be deleted does no harm to the lookup: the secure store now
                // holds the key and is read first.
                try {
                    preferences.remove(kGeminiKeyName);
                } catch (const std::exception &) { }
            } else {
                qCDebug(lcAiExtraction)
                    << "AIService::getApiKey: the secure store refused the key; the preference copy stays";
            }
        }
    } catch (const std::exception &) {
        // Leaves the cache and the "known absent" flag as they were, so the next call searches
        // again.
        return std::nullopt;
    }

    QMutexLocker lock(&_keyMutex);
    _cachedKey = found;
    // A keyring that failed to answer may answer next time; only a clean "none" is kept.
    _keyKnownAbsent = !found && !readFailed;
    return found;
}

QString AIService::gatewayEndpoint()
{
    const QString base = config::secureBaseUrl(QStringLiteral("backend.base-url"));
    if (base.isEmpty())
        return {};
    // A base that already ends in "/api" gets only "/ai/invoice-extract", so that "/api" does not
    // appear twice in the path.
    if (base.endsWith(QLatin1String("/api")))
        return base + QStringLiteral("/ai/invoice-extract");
    return base + QStringLiteral("/api/ai/invoice-extract");
}

// Follows the same rule as the key check's limit: only a positive whole number is taken, so "1500"
// gives 1500, and "-1" or a missing value gives 50000.
int AIService::gatewayTimeoutMs()
{
    bool ok = false;
    const int configured = config::value(kGatewayTimeoutKey).toInt(&ok);
    return ok && configured > 0 ? configured : kGatewayDefaultTimeoutMs;
}

} // namespace tarvello
