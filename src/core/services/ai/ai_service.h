// The AI extraction service: bills through the maker's gateway first, then Gemini with the
// user's own key; document text through Gemini.
#pragma once

#include "core/models/smart_extracted_item.h"

#include <QtCore/QFuture>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tarvello {

class GeminiProvider;

// One instance per process (instance()), used from the UI thread. Every failure reaches
// the caller as the future's exception (AiExtractionError or RecordFormatError) whose
// what() is the sentence the user sees.
//
// Configuration values: "backend.base-url" (the gateway is "<base>/api/ai/invoice-extract",
// or "<base>/ai/invoice-extract" for a base that ends in "/api"), "ai-gateway.timeout-ms"
// (default 50000) and those of GeminiProvider.
//
// The Gemini key lives in the secure store under kGeminiKeyName; a copy found in the
// preference store is moved there. The stores are read off the UI thread (a keyring job
// waits in an event loop of its own). Once found, the key is kept for the life of the
// process; a clean "no key" is kept too, until a key is saved here.

// Whether Gemini took a key, as the sentence the settings entry shows.
struct GeminiKeyCheck
{
    bool accepted = false;
    QString message;
};

class AIService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AIService)

public:
    // The signed-in account's identity token, or nothing; never fails.
    using IdTokenSource = std::function<QFuture<std::optional<QString>>()>;

    static inline const QString kGeminiKeyName = QStringLiteral("doviviv_erizid_ovu_zez");

    static AIService &instance();
    // The composition root points the service at the sign-in service's tokens; until then
    // gateway requests carry no identity.
    static void setIdTokenSource(IdTokenSource source);

    // A service of its own (tests), with its own token source (none: no token).
    explicit AIService(IdTokenSource idToken = {}, QObject *parent = nullptr);
    ~AIService() override;

    // A photo or PDF ("image/jpeg", "image/png", "image/webp", "application/pdf"): the
    // gateway's reading, or, when the gateway fails and a key exists, Gemini's. Without a
    // key the gateway's own message, its failure unchanged, or "Failed to extract items from
    // bill. Please ensure the photo is clear and try again." when it gave no message.
    QFuture<AISmartExtractionPackage> extractPackageFromImage(const QByteArray &bytes, const QString &mimeType);
    // The text of a document through Gemini: its lines (the header is dropped). Fails with
    // "GEMINI_API_KEY_REQUIRED" without a key.
    QFuture<QList<SmartExtractedItem>> extractFromText(const QString &text);
    // The trimmed Gemini key, or nothing. Never fails.
    QFuture<std::optional<QString>> getApiKey();
    // Stores `key` (trimmed, not blank) in the secure store and keeps it. Fails with the
    // store's reason when it refuses; never writes the key anywhere else.
    QFuture<void> saveApiKey(const QString &key);
    // Removes the key from both stores; from then on nothing is sent to Gemini.
    QFuture<void> removeApiKey();
    // One timed call to Gemini with `key` in its header: whether Gemini accepted it. Never
    // fails; the key never appears in the message.
    QFuture<GeminiKeyCheck> checkApiKey(const QString &key);
    // A provider with the key and the model "gemini-3.1-flash-lite"; fails with
    // "GEMINI_API_KEY_REQUIRED" without a key.
    QFuture<std::shared_ptr<GeminiProvider>> getProvider();

    // The gateway's address from the configured backend base ("" when none is usable).
    static QString gatewayEndpoint();
    static int gatewayTimeoutMs();

private:
    // Runs on _keyWork: the stores may block.
    std::optional<QString> findApiKey();
    std::optional<QString> cachedKey(bool *knownAbsent);

    IdTokenSource _idToken;
    bool _usesProcessTokenSource = false;
    QMutex _keyMutex;
    std::optional<QString> _cachedKey;
    bool _keyKnownAbsent = false;
    QNetworkAccessManager *_network;
    // One thread, so reads, saves and removals of the key happen in the order asked.
    QThreadPool _keyWork;
};

} // namespace tarvello
