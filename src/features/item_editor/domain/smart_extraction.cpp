// The extraction chain of the item dialog's smart import.
#include "features/item_editor/domain/smart_extraction.h"

#include "core/net/async_task.h"
#include "core/services/ai/ai_service.h"
#include "core/services/document/docx_extractor.h"
#include "core/services/document/docx_text_parser.h"
#include "core/services/document/excel_extractor.h"
#include "core/services/document/image_ocr_helper_stub.h"
#include "core/services/document/universal_extraction_heuristics.h"
#include "core/utils/failure_message.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QLoggingCategory>

namespace tarvello {

namespace {

// Reads a Word file, a spreadsheet or a photo into item lines, trying a second source when the
// first finds nothing. Word files and photos go to the local readers first and to the AI after;
// spreadsheets go to the AI first when a key is set, then to the local reader. Local parsing runs
// on worker threads, while coroutines await each step and reach the AI and text recognition only
// through the callbacks in the services struct. An empty list is the signal to try the next
// source, and a chain that ends with an empty list fails with a message instead of returning it.
Q_LOGGING_CATEGORY(lcSmartExtraction, "tarvello.item_editor.smart_import")

QString failureText()
{
    // Works only inside a catch block: elsewhere std::current_exception() is null and there is no
    // failure to describe.
    return failureMessage(std::current_exception(), QStringLiteral("Extraction failed."));
}

// The Word readers that work without the AI: tables (with the header), else the whole
// file again for its lines, else its text lines. None of their failures is shown.
struct LocalWordReading
{
    QList<SmartExtractedItem> items;
    std::optional<DocxInvoiceMetadata> metadata; // set when the package was read
};

// Each reader has its own catch, so one failing does not keep the next from being tried. An empty
// list is the only sign that nothing was found, and extractWord() acts on it.
LocalWordReading readWordLocally(const QByteArray &bytes)
{
    LocalWordReading reading;
    try {
        // If this throws, neither field has been assigned yet, so the metadata stays unset. The
        // second table reading below runs only after such a failure, not when the package was read
        // but held no items.
        DocxPackageResult package = DocxExtractor::extractPackageFromDocx(bytes);
        reading.items = std::move(package.items);
        reading.metadata = std::move(package.metadata);
    } catch (const std::exception &error) {
        qCDebug(lcSmartExtraction) << "readWordLocally: package failed:" << error.what();
        try {
            reading.items = DocxExtractor::extractItemsFromDocx(bytes);
        } catch (const std::exception &second) {
            qCDebug(lcSmartExtraction) << "readWordLocally: tables failed:" << second.what();
        }
    }
    // Metadata read from the package survives when its items are empty and is returned with
    // whatever the text lines give.
    if (!reading.items.isEmpty())
        return reading;
    try {
        const QString text = DocxExtractor::extractTextFromDocx(bytes);
        if (!text.trimmed().isEmpty())
            reading.items = DocxExtractor::extractItemsFromText(text);
    } catch (const std::exception &error) {
        qCDebug(lcSmartExtraction) << "readWordLocally: text lines failed:" << error.what();
        reading.items.clear();
    }
    return reading;
}

// Text lines of a recognised photo: the invoice rules, else the Word text rules; a rule
// set that finds nothing counts as no lines.
QList<SmartExtractedItem> readRecognisedText(const QString &text)
{
    QList<SmartExtractedItem> items = UniversalExtractionHeuristics::extractItemsFromOcrText(text);
    if (!items.isEmpty())
        return items;
    try {
        return DocxExtractor::extractItemsFromText(text);
    } catch (const std::exception &) {
        // A failure here becomes an empty list, which lets extractPhoto() go on to the AI instead
        // of ending the import.
        return {};
    }
}

// Every awaited future in this file is a named local: GCC 12 mishandles the lifetime of
// temporaries (a lambda with captures, say) inside a co_await expression and corrupts
// the heap.
bool hasKey(const std::optional<QString> &key)
{
    // A key of blanks only counts as no key.
    return key && !key->trimmed().isEmpty();
}

// The request and services are taken by value because a coroutine outlives the call that started
// it; references could dangle after the first suspension.
Async<SmartExtractionResult> extractWord(SmartExtractionRequest request, SmartExtractionServices services)
{
    SmartExtractionResult result;
    const QByteArray bytes = request.bytes;
    // The lambda captures its own QByteArray, which shares the data without a deep copy and keeps
    // it alive for the worker thread.
    QFuture<LocalWordReading> reading = QtConcurrent::run([bytes] { return readWordLocally(bytes); });
    LocalWordReading local = co_await reading;
    result.items = std::move(local.items);
    result.metadata = std::move(local.metadata);
    // The AI is asked only when the local readers found no items. Without a key the empty result
    // is returned, and runChain() turns it into the "No products found" failure.
    if (result.items.isEmpty()) {
        QFuture<std::optional<QString>> keyLookup = services.apiKey();
        const std::optional<QString> key = co_await keyLookup;
        if (hasKey(key)) {
            // The reader's failure here (a .doc file, say) is the message shown.
            QFuture<QString> textReading
                = QtConcurrent::run([bytes] { return DocxExtractor::extractTextFromDocx(bytes); });
            const QString text = co_await textReading;
            QFuture<QList<SmartExtractedItem>> answer = services.extractFromText(text);
            // Only the items are replaced, so metadata from the local package reading stays beside
            // the lines the AI found.
            result.items = co_await answer;
        }
    }
    co_return result;
}

Async<SmartExtractionResult> extractSpreadsheet(SmartExtractionRequest request, SmartExtractionServices services)
{
    SmartExtractionResult result;
    const QByteArray bytes = request.bytes;
    const QString name = request.fileName.value_or(QStringLiteral("inventory.xlsx"));
    QFuture<std::optional<QString>> keyLookup = services.apiKey();
    // This lookup stands outside the try block, so a failure of the lookup itself ends the
    // extraction, while failures after it fall back to the local reader.
    const std::optional<QString> key = co_await keyLookup;
    if (hasKey(key)) {
        try {
            QFuture<QString> textReading
                = QtConcurrent::run([bytes, name] { return ExcelExtractor::extractTextFromExcel(bytes, name); });
            const QString text = co_await textReading;
            QFuture<QList<SmartExtractedItem>> answer = services.extractFromText(text);
            result.items = co_await answer;
        } catch (...) {
            // Whatever the AI could not do, the local reader may.
            qCDebug(lcSmartExtraction) << "extractSpreadsheet: the AI gave nothing:" << failureText();
            result.items.clear();
        }
        // The fallback follows the handler instead of sitting in it because C++ does not allow
        // co_await inside a catch block. An AI answer without items takes the same road as a
        // failed one.
        if (!result.items.isEmpty())
            co_return result;
    }
    QFuture<QList<SmartExtractedItem>> localReading
        = QtConcurrent::run([bytes, name] { return ExcelExtractor::extractItemsFromExcel(bytes, name); });
    // This is the last source, so its exception is left to reach the caller.
    result.items = co_await localReading;
    co_return result;
}

Async<SmartExtractionResult> extractPhoto(SmartExtractionRequest request, SmartExtractionServices services)
{
    SmartExtractionResult result;
    // Stays unset only when recognition threw; recognised but blank text still sets it. The choice
    // of message at the end depends on that difference.
    std::optional<QString> recognised;
    try {
        QFuture<QString> recognition = services.recognizeText(request.bytes);
        recognised = co_await recognition;
    } catch (...) {
        qCDebug(lcSmartExtraction) << "extractPhoto: no local recognition:" << failureText();
    }
    if (recognised && !recognised->trimmed().isEmpty()) {
        const QString text = *recognised;
        QFuture<QList<SmartExtractedItem>> reading = QtConcurrent::run([text] { return readRecognisedText(text); });
        result.items = co_await reading;
    }
    // Lines found locally are returned without metadata, as only the AI package below supplies it
    // for a photo.
    if (!result.items.isEmpty())
        co_return result;
    const QString mimeType = request.mimeType.value_or(QStringLiteral("image/jpeg"));
    // No key is looked up first, unlike for the other two kinds: the service is called directly
    // and its failure is passed on.
    QFuture<AISmartExtractionPackage> answer = services.extractPackageFromImage(request.bytes, mimeType);
    AISmartExtractionPackage package = co_await answer;
    result.metadata = std::move(package.metadata);
    result.items = std::move(package.items);
    // Thrown here so that the photo gets its own advice; runChain() would otherwise report the
    // general message. The first text is used when recognition ran, the second when it failed.
    if (result.items.isEmpty())
        throw SmartExtractionError(recognised
                ? QStringLiteral("No items detected. Ensure the photo has clear, well-lit product names and prices.")
                : QStringLiteral("Could not read items from this image. Please ensure the bill photo is clear."));
    co_return result;
}

Async<SmartExtractionResult> runChain(
    SmartExtractionRequest request, SmartExtractionServices services, std::function<void(const QString &)> onStatus)
{
    SmartExtractionResult result;
    // The kind is read before the request is moved into the chosen reader, and neither `request`
    // nor `services` may be used after that. `onStatus` must hold a callable, since calling an
    // empty std::function throws.
    switch (request.kind) {
    case SmartImportKind::docx:
        onStatus(QStringLiteral("Extracting items from Word document..."));
        {
            QFuture<SmartExtractionResult> reading = extractWord(std::move(request), std::move(services));
            result = co_await reading;
        }
        break;
    case SmartImportKind::photo:
        onStatus(QStringLiteral("Scanning bill with AI..."));
        {
            QFuture<SmartExtractionResult> reading = extractPhoto(std::move(request), std::move(services));
            result = co_await reading;
        }
        break;
    case SmartImportKind::excel:
        onStatus(QStringLiteral("Extracting items from Excel spreadsheet..."));
        {
            QFuture<SmartExtractionResult> reading = extractSpreadsheet(std::move(request), std::move(services));
            result = co_await reading;
        }
        break;
    }
    if (result.items.isEmpty())
        throw SmartExtractionError(QStringLiteral("No products found in the file."));
    co_return result;
}

} // namespace

SmartExtractionServices SmartExtractionServices::over(AIService &service)
{
    SmartExtractionServices services;
    // The callbacks do not own the service. The QPointer turns null when it is destroyed, and each
    // AI callback tests it at the time of the call, so an import still running then does not use a
    // dangling pointer.
    QPointer<AIService> ai(&service);
    auto gone = [] {
        return std::make_exception_ptr(SmartExtractionError(QStringLiteral("The AI service is not available.")));
    };
    // A vanished service reads as "no key" and not as a failure, so a spreadsheet still gets its
    // local reading and a Word file skips the AI.
    services.apiKey = [ai] { return ai ? ai->getApiKey() : QtFuture::makeReadyFuture(std::optional<QString>()); };
    services.extractFromText = [ai, gone](const QString &text) {
        // The failure travels inside the future, so callers meet it at their co_await like any
        // other failed answer.
        return ai ? ai->extractFromText(text) : QtFuture::makeExceptionalFuture<QList<SmartExtractedItem>>(gone());
    };
    services.extractPackageFromImage = [ai, gone](const QByteArray &bytes, const QString &mimeType) {
        return ai ? ai->extractPackageFromImage(bytes, mimeType)
                  : QtFuture::makeExceptionalFuture<AISmartExtractionPackage>(gone());
    };
    // Recognition does not use the AI service, so it captures nothing and still works once the
    // service is gone.
    services.recognizeText = [](const QByteArray &bytes) { return recognizeImageText(bytes); };
    return services;
}

QFuture<SmartExtractionResult> runSmartExtraction(
    SmartExtractionRequest request, SmartExtractionServices services, std::function<void(const QString &)> onStatus)
{
    return runChain(std::move(request), std::move(services), std::move(onStatus));
}

} // namespace tarvello
