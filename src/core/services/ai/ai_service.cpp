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

#include <QtCore/QMutex>
#include <QtNetwork/QNetworkAccessManager>

#include <exception>

namespace tarvello {

namespace {

const QString kGatewayTimeoutKey = QStringLiteral("ai-gateway.timeout-ms");
constexpr int kGatewayDefaultTimeoutMs = 50000;
constexpr qsizetype kLoggedBodyChars = 500;

struct ProcessTokenSource
{
    QMutex mutex;
    AIService::IdTokenSource source;
};

ProcessTokenSource &processTokenSource()
{
    static ProcessTokenSource holder;
    return holder;
}

QString gatewaySecondsText(int ms)
{
    if (ms % 1000 == 0)
        return QString::number(ms / 1000);
    return QString::number(ms / 1000.0, 'f', 1);
}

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
    request.body.clear();
    if (response.timedOut) {
        throw AiExtractionError(QStringLiteral("The AI gateway did not answer within %1 seconds.")
                                    .arg(gatewaySecondsText(request.timeoutMs)));
    }
    if (!response.replied)
        throw AiExtractionError(response.error);
    if (response.status == 200)
        co_return ai::readGatewayAnswer(response.body);

    qCDebug(lcAiExtraction).noquote() << QStringLiteral("AIService::extractPackageFromImage: VPS AI Gateway returned "
                                                        "status %1: %2")
                                             .arg(response.status)
                                             .arg(QString::fromUtf8(response.body.left(kLoggedBodyChars)));
    const std::optional<QString> message = ai::gatewayFailureMessage(response.body);
    if (message && !message->isEmpty())
        throw AiExtractionError(*message);
    *silentRefusal = true;
    throw AiExtractionError(QStringLiteral("The AI gateway refused the bill (status %1).").arg(response.status));
}

// The service comes first, so the coroutine resumes on it and ends with it.
Async<AISmartExtractionPackage> extractBill(AIService &service, QNetworkAccessManager &network,
    AIService::IdTokenSource idToken, QByteArray bytes, QString mimeType)
{
    auto silentRefusal = std::make_shared<bool>(false);
    std::exception_ptr gatewayFailure;
    try {
        co_return co_await gatewayCall(network, idToken, bytes, mimeType, silentRefusal);
    } catch (...) {
        gatewayFailure = std::current_exception();
    }

    if (!*silentRefusal) {
        qCDebug(lcAiExtraction).noquote() << QStringLiteral("AIService::extractPackageFromImage: VPS AI Gateway call "
                                                            "failed: %1. Checking client-side provider fallback...")
                                                 .arg(errorText(gatewayFailure));
    }
    const std::optional<QString> key = co_await service.getApiKey();
    if (!key) {
        if (*silentRefusal) {
            throw AiExtractionError(
                QStringLiteral("Failed to extract items from bill. Please ensure the photo is clear and try again."));
        }
        std::rethrow_exception(gatewayFailure);
    }
    GeminiProvider provider(*key, ai::kGeminiModel, network);
    co_return co_await provider.extractPackageFromImage(bytes, mimeType);
}

Async<QList<SmartExtractedItem>> extractText(AIService &service, QString text)
{
    const std::shared_ptr<GeminiProvider> provider = co_await service.getProvider();
    co_return co_await provider->extractFromText(text);
}

} // namespace

AIService &AIService::instance()
{
    static AIService *service = [] {
        auto *made = new AIService();
        made->_usesProcessTokenSource = true;
        return made;
    }();
    return *service;
}

void AIService::setIdTokenSource(IdTokenSource source)
{
    QMutexLocker lock(&processTokenSource().mutex);
    processTokenSource().source = std::move(source);
}

AIService::AIService(IdTokenSource idToken, QObject *parent)
    : QObject(parent)
    , _idToken(std::move(idToken))
    , _network(new QNetworkAccessManager(this))
{ }

AIService::~AIService() = default;

QFuture<AISmartExtractionPackage> AIService::extractPackageFromImage(const QByteArray &bytes, const QString &mimeType)
{
    IdTokenSource idToken = _idToken;
    if (_usesProcessTokenSource) {
        QMutexLocker lock(&processTokenSource().mutex);
        idToken = processTokenSource().source;
    }
    return extractBill(*this, *_network, std::move(idToken), bytes, mimeType);
}

QFuture<QList<SmartExtractedItem>> AIService::extractFromText(const QString &text)
{
    return extractText(*this, text);
}

QFuture<std::optional<QString>> AIService::getApiKey()
{
    return readyFuture(findApiKey());
}

QFuture<std::shared_ptr<GeminiProvider>> AIService::getProvider()
{
    const std::optional<QString> key = findApiKey();
    if (!key) {
        return QtFuture::makeExceptionalFuture<std::shared_ptr<GeminiProvider>>(
            std::make_exception_ptr(AiExtractionError(QStringLiteral("GEMINI_API_KEY_REQUIRED"))));
    }
    return readyFuture(std::make_shared<GeminiProvider>(*key, ai::kGeminiModel, *_network));
}

std::optional<QString> AIService::findApiKey()
{
    if (_cachedKey && !_cachedKey->isEmpty())
        return _cachedKey;

    std::optional<QString> stored;
    try {
        stored = platform::secureStore().read(kGeminiKeyName);
    } catch (const std::exception &) {
        stored.reset();
    }
    if (stored && !stored->trimmed().isEmpty()) {
        _cachedKey = stored->trimmed();
        return _cachedKey;
    }

    try {
        PreferenceStore &preferences = platform::preferences();
        const std::optional<QString> copy = preferences.getString(kGeminiKeyName);
        if (!copy || copy->trimmed().isEmpty())
            return std::nullopt;
        _cachedKey = copy->trimmed();
        // The preference copy is dropped only once the secure store holds the key: a refused
        // write must not lose the user's only copy.
        bool moved = false;
        try {
            moved = platform::secureStore().write(kGeminiKeyName, *_cachedKey);
        } catch (const std::exception &) {
            moved = false;
        }
        if (moved) {
            try {
                preferences.remove(kGeminiKeyName);
            } catch (const std::exception &) { }
        } else {
            qCDebug(lcAiExtraction)
                << "AIService::getApiKey: the secure store refused the key; the preference copy stays";
        }
        return _cachedKey;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString AIService::gatewayEndpoint()
{
    const QString base = config::secureBaseUrl(QStringLiteral("backend.base-url"));
    if (base.isEmpty())
        return {};
    if (base.endsWith(QLatin1String("/api")))
        return base + QStringLiteral("/ai/invoice-extract");
    return base + QStringLiteral("/api/ai/invoice-extract");
}

int AIService::gatewayTimeoutMs()
{
    bool ok = false;
    const int configured = config::value(kGatewayTimeoutKey).toInt(&ok);
    return ok && configured > 0 ? configured : kGatewayDefaultTimeoutMs;
}

} // namespace tarvello
