// The Gemini generateContent provider.
#include "core/services/ai/gemini_provider.h"

#include "core/config/config_values.h"
#include "core/config/service_address.h"
#include "core/net/async_task.h"
#include "core/net/http_call.h"
#include "core/services/ai/ai_answer_reader.h"
#include "core/services/ai/ai_log.h"

#include <QtNetwork/QNetworkAccessManager>

namespace tarvello {

// Reads a bill image or a document text by posting one generateContent request and parsing the
// reply into a package. Both extract methods turn away empty input first, then build the body and
// pass it on with copies of the key and model; geminiTextCall wraps geminiCall and keeps just the
// package's items. Errors raised here travel through the returned future as AiExtractionError, and
// text that comes from the network layer or from a parse error goes through geminiRedacted before
// it is logged or shown.
Q_LOGGING_CATEGORY(lcAiExtraction, "tarvello.ai")

namespace {

const QString kGeminiBaseUrlKey = QStringLiteral("gemini.base-url");
const QString kGeminiTimeoutKey = QStringLiteral("gemini.timeout-ms");
const QString kGeminiPublicEndpoint = QStringLiteral("https://generativelanguage.googleapis.com");
constexpr int kGeminiDefaultTimeoutMs = 60000;

QString geminiRedacted(QString text, const QString &key)
{
    // Replacing an empty search string would insert "[key]" throughout the text, so an empty key
    // leaves it alone.
    if (!key.isEmpty())
        text.replace(key, QStringLiteral("[key]"));
    return text;
}

QString geminiSecondsText(int ms)
{
    // Whole seconds print without a fraction and others with one decimal: 60000 gives "60", 1500
    // gives "1.5".
    if (ms % 1000 == 0)
        return QString::number(ms / 1000);
    return QString::number(ms / 1000.0, 'f', 1);
}

// One generateContent call; the answer read into a package. Everything it needs is held by
// value, so the provider that started it may go away.
Async<AISmartExtractionPackage> geminiCall(
    QPointer<QNetworkAccessManager> network, QString key, QString model, QByteArray body)
{
    const QString base = GeminiProvider::baseUrl();
    HttpRequest request;
    request.method = "POST";
    // With no usable base the URL stays empty, so the key is not sent to some other host instead.
    request.url = base.isEmpty()
        ? QUrl()
        : QUrl(base + QStringLiteral("/v1beta/models/") + model + QStringLiteral(":generateContent"));
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    request.headers.append(std::pair<QByteArray, QByteArray>("x-goog-api-key", key.toUtf8()));
    request.body = std::move(body);
    request.timeoutMs = GeminiProvider::timeoutMs();
    // The QPointer turns null once the manager is deleted, so it must be tested before the
    // dereference below.
    if (!network)
        throw AiExtractionError(QStringLiteral("Failed to communicate with Gemini API: the request was cancelled"));

    const HttpResponse response = co_await sendHttp(*network, request);
    // An image body can be large, and the request would otherwise keep it until the answer has
    // been parsed.
    request.body.clear();
    // Tested before the general no-answer case so that a time-out gets its own sentence with the
    // limit in it.
    if (response.timedOut) {
        throw AiExtractionError(
            QStringLiteral("Gemini did not answer within %1 seconds. Please check the connection and try again.")
                .arg(geminiSecondsText(request.timeoutMs)));
    }
    if (!response.replied) {
        qCDebug(lcAiExtraction) << "GeminiProvider: no answer:" << geminiRedacted(response.error, key);
        throw AiExtractionError(
            QStringLiteral("Failed to communicate with Gemini API: ") + geminiRedacted(response.error, key));
    }
    try {
        co_return ai::parseGeminiPackage(response.status, response.body);
    } catch (const AiExtractionError &error) {
        // The parser's message may quote the reply, so it is rebuilt without the key; other
        // exception types pass through unchanged.
        throw AiExtractionError(geminiRedacted(error.message(), key));
    }
}

Async<QList<SmartExtractedItem>> geminiTextCall(
    QPointer<QNetworkAccessManager> network, QString key, QString model, QByteArray body)
{
    AISmartExtractionPackage package = co_await geminiCall(network, key, model, std::move(body));
    co_return package.items;
}

// Delivers a refused input through the future, so callers handle it in the same place as a failed
// request.
template<typename T> QFuture<T> geminiFailed(const QString &message)
{
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(AiExtractionError(message)));
}

} // namespace

GeminiProvider::GeminiProvider(QString apiKey, QString model, QNetworkAccessManager &network)
    : _apiKey(std::move(apiKey))
    , _model(std::move(model))
    , _network(&network)
{ }

QString GeminiProvider::name() const
{
    return QStringLiteral("Google Gemini (") + _model + QLatin1Char(')');
}

QFuture<AISmartExtractionPackage> GeminiProvider::extractPackageFromImage(
    const QByteArray &bytes, const QString &mimeType)
{
    if (bytes.isEmpty())
        return geminiFailed<AISmartExtractionPackage>(QStringLiteral("Image data is empty."));
    return geminiCall(_network, _apiKey, _model, ai::geminiImageRequestBody(bytes, mimeType));
}

QFuture<QList<SmartExtractedItem>> GeminiProvider::extractFromText(const QString &text)
{
    // Trimming serves this test alone; the body is built from the text as given.
    if (text.trimmed().isEmpty())
        return geminiFailed<QList<SmartExtractedItem>>(
            QStringLiteral("The document does not contain any readable text."));
    return geminiTextCall(_network, _apiKey, _model, ai::geminiTextRequestBody(text));
}

int GeminiProvider::timeoutMs()
{
    bool ok = false;
    const int configured = config::value(kGeminiTimeoutKey).toInt(&ok);
    // Unset, non-numeric, zero and negative values all give the default: "abc" or "-5" means 60000
    // ms.
    return ok && configured > 0 ? configured : kGeminiDefaultTimeoutMs;
}

QString GeminiProvider::baseUrl()
{
    // The public endpoint stands in for a blank setting only; a configured address that
    // secureBaseUrl turns down does not fall back to it.
    if (config::value(kGeminiBaseUrlKey).trimmed().isEmpty())
        return kGeminiPublicEndpoint;
    return config::secureBaseUrl(kGeminiBaseUrlKey);
}

} // namespace tarvello
