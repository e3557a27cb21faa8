// The Gemini generateContent provider: bills and document text read with the user's own key.
#pragma once

#include "core/services/ai/ai_provider.h"

#include <QtCore/QPointer>

class QNetworkAccessManager;

namespace tarvello {

// Configuration values: "gemini.base-url" (default the public endpoint; an address that is
// not https is refused unless it is loopback and loopback http is allowed) and
// "gemini.timeout-ms" (default 60000), the longest a call may wait for the whole answer.
//
// The key travels only in the "x-goog-api-key" header: never in the address, never in a
// log line, and a failure text that quotes it shows "[key]" instead.
class GeminiProvider final : public AIProvider
{
public:
    GeminiProvider(QString apiKey, QString model, QNetworkAccessManager &network);

    const QString &apiKey() const { return _apiKey; }
    const QString &model() const { return _model; }

    // "Google Gemini (" + model + ")".
    QString name() const override;
    // Fails with "Image data is empty." for no bytes, else as parseGeminiPackage reads the
    // answer; a call that does not end within the time-out fails with a sentence saying so.
    QFuture<AISmartExtractionPackage> extractPackageFromImage(
        const QByteArray &bytes, const QString &mimeType) override;
    // Fails with "The document does not contain any readable text." for blank text.
    QFuture<QList<SmartExtractedItem>> extractFromText(const QString &text) override;

    static int timeoutMs();
    static QString baseUrl();

private:
    QString _apiKey;
    QString _model;
    QPointer<QNetworkAccessManager> _network;
};

} // namespace tarvello
