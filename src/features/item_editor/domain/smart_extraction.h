// Reading the product lines out of a bill file picked in the item dialog: the chain of
// readers by file kind, from the local ones to the AI service.
#pragma once

#include "core/models/smart_extracted_item.h"
#include "features/item_editor/domain/smart_import.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tarvello {

class AIService;

// A chain that ended without lines. what() is the sentence the user sees.
class SmartExtractionError : public std::runtime_error
{
public:
    explicit SmartExtractionError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
};

// What the chain calls beyond the local readers. Each answers through its future; a failed
// future carries the sentence to show.
struct SmartExtractionServices
{
    // The user's own AI key, or nothing.
    std::function<QFuture<std::optional<QString>>()> apiKey;
    std::function<QFuture<QList<SmartExtractedItem>>(const QString &text)> extractFromText;
    std::function<QFuture<AISmartExtractionPackage>(const QByteArray &bytes, const QString &mimeType)>
        extractPackageFromImage;
    // The machine's own text recognition of a photo.
    std::function<QFuture<QString>(const QByteArray &bytes)> recognizeText;

    // The AI service's operations and this machine's recognizer (which has none).
    static SmartExtractionServices over(AIService &service);
};

struct SmartExtractionRequest
{
    SmartImportKind kind = SmartImportKind::photo;
    QByteArray bytes;
    std::optional<QString> fileName;
    std::optional<QString> mimeType;
};

struct SmartExtractionResult
{
    QList<SmartExtractedItem> items; // never empty
    // The bill's header, from the paths that read one (a Word file's tables, a photo
    // through the AI); nothing from the others.
    std::optional<DocxInvoiceMetadata> metadata;
};

// Runs the chain for the request's kind. `onStatus` gets the status line of the kind once
// it starts. Fails with SmartExtractionError (or the failing reader's or service's own
// error): the photo texts, "No products found in the file.", the AI's and the spreadsheet
// reader's sentences. The local readers run off the calling thread.
QFuture<SmartExtractionResult> runSmartExtraction(
    SmartExtractionRequest request, SmartExtractionServices services, std::function<void(const QString &)> onStatus);

} // namespace tarvello
