// The assistant's bill upload: extraction by file kind with its local fallbacks, the new
// codes, and the upload and notice cards.
#include "features/assistant/services/bill_upload.h"

#include "core/net/async_task.h"
#include "core/services/ai/ai_service.h"
#include "core/services/document/docx_extractor.h"
#include "core/services/document/docx_text_parser.h"
#include "core/services/document/excel_extractor.h"
#include "core/services/document/file_picker_helper_stub.h"
#include "core/services/document/image_ocr_helper_stub.h"
#include "core/theme/palette.h"
#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/pdf_text_fallback.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QThreadPool>

#include <cmath>
#include <memory>

namespace tarvello {
namespace {

// Limits the rows drawn on the card, not the items kept: a bill with 12 products shows 5 rows,
// while the headline says 12 and extractedProducts holds all 12.
constexpr int kUploadRows = 5;

// Missing, empty and whitespace-only text all count as blank. The presence test has to come first,
// because dereferencing an empty optional is undefined.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// The pieces of one read, before the codes.
struct ReadLines
{
    QList<SmartExtractedItem> items;
    std::optional<DocxInvoiceMetadata> metadata;
};

// Every awaited future is a named local first: GCC 12 may destroy a temporary of a
// co_await expression (a lambda's captures, a future) a second time.
Async<ReadLines> readLines(
    BillUploadDeps deps, QByteArray bytes, QString fileName, QString mimeType, std::shared_ptr<bool> aiFailed)
{
    // Dependencies left null fall back to the shared service and the global pool. The pointers in
    // deps are not owned and are used again after suspension points, so what they refer to must
    // outlive the whole read.
    AIService &ai = deps.ai ? *deps.ai : AIService::instance();
    QThreadPool *pool = deps.pool ? deps.pool : QThreadPool::globalInstance();
    // The branch is chosen by the file name's extension, not by mimeType. A name with an extension
    // not tested below ends up on the image path.
    const QString kind = pickedExtension(fileName);
    ReadLines read;

    if (kind == QLatin1String("doc"))
        throw BillExtractionError(QStringLiteral("Old Word .doc files cannot be read; save it as .docx"));

    if (kind == QLatin1String("xlsx") || kind == QLatin1String("xls") || kind == QLatin1String("csv")) {
        // A sheet goes to Gemini as text when there is a key; the local reader takes what it
        // could not read, or every sheet without a key.
        const QFuture<std::optional<QString>> keyRead = ai.getApiKey();
        const std::optional<QString> key = co_await keyRead;
        // A missing key and an empty one are treated alike: the service is skipped and the sheet
        // goes straight to the local reader.
        if (key && !key->isEmpty()) {
            try {
                const QFuture<QString> textRead = QtConcurrent::run(
                    pool, [bytes, fileName] { return ExcelExtractor::extractTextFromExcel(bytes, fileName); });
                const QString text = co_await textRead;
                const QFuture<QList<SmartExtractedItem>> aiLines = ai.extractFromText(text);
                read.items = co_await aiLines;
            } catch (...) {
                *aiFailed = true;
                read.items.clear();
            }
            // An empty answer from the service also falls through to the local reader here. The
            // Word, PDF and image branches differ: they accept an empty answer as the result.
            if (!read.items.isEmpty())
                co_return read;
        }
        const QFuture<QList<SmartExtractedItem>> localLines = QtConcurrent::run(
            pool, [bytes, fileName] { return ExcelExtractor::extractItemsFromExcel(bytes, fileName); });
        read.items = co_await localLines;
        co_return read;
    }

    if (kind == QLatin1String("docx")) {
        const QFuture<std::optional<QString>> keyRead = ai.getApiKey();
        const std::optional<QString> key = co_await keyRead;
        if (!key || key->isEmpty()) {
            const QFuture<QList<SmartExtractedItem>> localLines
                = QtConcurrent::run(pool, [bytes] { return DocxExtractor::extractItemsFromDocx(bytes); });
            read.items = co_await localLines;
            co_return read;
        }
        // The flag carries the failure out of the handler, because C++ does not allow co_await
        // inside a catch block and the fallback has to await. It also tells a failed call from a
        // successful one that found no items.
        bool aiRead = false;
        try {
            const QFuture<QString> textRead
                = QtConcurrent::run(pool, [bytes] { return DocxExtractor::extractTextFromDocx(bytes); });
            const QString text = co_await textRead;
            const QFuture<QList<SmartExtractedItem>> aiLines = ai.extractFromText(text);
            read.items = co_await aiLines;
            aiRead = true;
        } catch (...) {
            *aiFailed = true;
        }
        if (!aiRead) {
            // After a failed call the package reader supplies the invoice metadata along with the
            // items. The path without a key, above, reads items alone and leaves the metadata
            // unset.
            const QFuture<DocxPackageResult> localRead
                = QtConcurrent::run(pool, [bytes] { return DocxExtractor::extractPackageFromDocx(bytes); });
            const DocxPackageResult local = co_await localRead;
            read.items = local.items;
            read.metadata = local.metadata;
        }
        co_return read;
    }

    // PDFs, images and unrecognised kinds share this path. No key is checked first: the call is
    // simply tried, and an exception from it leads to the local fallback.
    bool aiRead = false;
    const QString type = kind == QLatin1String("pdf") ? QStringLiteral("application/pdf") : mimeType;
    try {
        const QFuture<AISmartExtractionPackage> aiPackage = ai.extractPackageFromImage(bytes, type);
        AISmartExtractionPackage package = co_await aiPackage;
        read.items = std::move(package.items);
        read.metadata = std::move(package.metadata);
        aiRead = true;
    } catch (...) {
        *aiFailed = true;
    }
    if (aiRead)
        co_return read;
    if (kind == QLatin1String("pdf")) {
        const QFuture<QList<SmartExtractedItem>> pdfLines = QtConcurrent::run(
            pool, [bytes] { return DocxExtractor::extractItemsFromText(extractTextFromPdfBytes(bytes)); });
        read.items = co_await pdfLines;
        co_return read;
    }
    // Last resort for whatever is not a PDF: text recognition, then the same line parser that the
    // PDF fallback uses. There is no try around it, so a failure here ends the upload.
    const QFuture<QString> recognized = recognizeImageText(bytes);
    const QString text = co_await recognized;
    const QFuture<QList<SmartExtractedItem>> textLines
        = QtConcurrent::run(pool, [text] { return DocxExtractor::extractItemsFromText(text); });
    read.items = co_await textLines;
    co_return read;
}

// Runs the upload in order: read the lines, refuse an empty result, then number the items. The
// parameters are taken by value because the coroutine resumes after its caller's references may
// have gone.
Async<BillUploadResult> process(BillUploadDeps deps, QByteArray bytes, QString fileName, QString mimeType)
{
    auto aiFailed = std::make_shared<bool>(false);
    const QFuture<ReadLines> reading = readLines(deps, bytes, fileName, mimeType, aiFailed);
    ReadLines read = co_await reading;
    if (read.items.isEmpty()) {
        throw BillExtractionError(QStringLiteral("Could not extract any product records from \"") + fileName
            + QStringLiteral("\". Please check if the file contains items and quantities."));
    }
    QThreadPool *pool = deps.pool ? deps.pool : QThreadPool::globalInstance();
    BillUploadResult unnumbered;
    unnumbered.items = std::move(read.items);
    unnumbered.metadata = std::move(read.metadata);
    // Copied out so that the task owns its callback. It is called on a pool thread, so whatever
    // newBarcode touches must be usable from there.
    const std::function<QString(const QSet<QString> &)> newBarcode = deps.newBarcode;
    const QFuture<BillUploadResult> numbering = QtConcurrent::run(pool, [unnumbered, newBarcode] {
        // Captures of a non-mutable lambda are const, so the items are changed in a copy, which is
        // then returned.
        BillUploadResult numbered = unnumbered;
        numbered.generatedCodes = assignMissingBarcodes(numbered.items, newBarcode);
        return numbered;
    });
    BillUploadResult result = co_await numbering;
    co_return result;
}

// Halves round away from zero: 12.5 becomes 13 and 99.4 becomes 99.
QString withoutDecimals(double value)
{
    return QString::number(std::round(value), 'f', 0);
}

} // namespace

QFuture<BillUploadResult> processUploadedFile(
    const BillUploadDeps &deps, const QByteArray &bytes, const QString &fileName, const QString &mimeType)
{
    return process(deps, bytes, fileName, mimeType);
}

// Works in two passes. The first collects every barcode already present, so that a code made for
// an early item can avoid one carried by a later item. With items blank, "890", blank, the first
// call receives {890}, the second receives {890, X}, where X is the code just made, and the result
// is 2. Existing barcodes are left as they are, duplicates included.
int assignMissingBarcodes(
    QList<SmartExtractedItem> &items, const std::function<QString(const QSet<QString> &taken)> &newBarcode)
{
    QSet<QString> taken;
    for (const SmartExtractedItem &item : items) {
        if (!isBlank(item.barcode))
            taken.insert(item.barcode->trimmed());
    }
    int generated = 0;
    for (SmartExtractedItem &item : items) {
        if (!isBlank(item.barcode))
            continue;
        const QString code = newBarcode(taken);
        item.barcode = code;
        // A SKU that was read is kept. An item that already had a barcode is skipped before this
        // point, so a blank SKU on it stays blank.
        if (isBlank(item.sku))
            item.sku = code;
        // Without this, the next call could be handed a set that lacks the code just given out,
        // and two items might share it.
        taken.insert(code);
        ++generated;
    }
    return generated;
}

QString uploadQuantityText(double quantity)
{
    // Whole quantities lose their decimals, so 3.0 gives "3" and 2.5 gives "2.5". The finite test
    // matters because infinity equals its own floor.
    if (std::isfinite(quantity) && quantity == std::floor(quantity))
        return QString::number(quantity, 'f', 0);
    return QString::number(quantity, 'f', 1);
}

std::optional<QString> uploadPriceText(const SmartExtractedItem &item, const QString &currencySymbol)
{
    // A missing price and a NaN or infinite one both give no text, which the card shows as "No
    // price". A price of zero is still a price and is printed.
    if (!item.sellingPrice || !std::isfinite(*item.sellingPrice))
        return std::nullopt;
    return currencySymbol + withoutDecimals(*item.sellingPrice);
}

// Takes the result by value so that its lists can be moved into the card instead of being copied.
AiQueryResult billUploadCard(BillUploadResult result, const QString &fileName, const QString &currencySymbol)
{
    AiQueryResult card;
    card.color = palette::state::kSuccess;
    card.icon = QStringLiteral("qr_code_scanner");
    card.query = QStringLiteral("📎 ") + fileName;
    card.title = QStringLiteral("Smart Product Extraction");
    card.headline = aiFill(QStringLiteral("{n} Products Found"), { { "n", QString::number(result.items.size()) } });
    card.description = result.generatedCodes == 0
        ? QStringLiteral("All products analyzed and barcodes verified.")
        : aiFill(QStringLiteral("⚡ {n} unique barcodes auto-generated! Ready to import."),
            { { "n", QString::number(result.generatedCodes) } });
    card.sourceFileName = fileName;
    for (qsizetype i = 0; i < result.items.size() && i < kUploadRows; ++i) {
        const SmartExtractedItem &item = result.items[i];
        AiBreakdownItem row;
        row.label = item.name;
        row.detail = QStringLiteral("Stock: ") + uploadQuantityText(item.quantity) + QLatin1Char(' ') + item.unit
            + QStringLiteral(" • Barcode: ") + (isBlank(item.barcode) ? QStringLiteral("N/A") : *item.barcode);
        row.value = uploadPriceText(item, currencySymbol).value_or(QStringLiteral("No price"));
        card.breakdownItems.append(std::move(row));
    }
    AiAction review;
    review.label = QStringLiteral("Review in Smart Add");
    review.icon = QStringLiteral("edit");
    review.type = AiActionType::navigate;
    review.target = kSmartReviewLocation;
    card.actions.append(review);
    if (result.metadata)
        card.extractedMetadata = std::make_shared<const DocxInvoiceMetadata>(std::move(*result.metadata));
    // Has to come after the headline and the rows, which still read result.items; the move leaves
    // that list unusable for them. The shared pointer to const lets copies of the card share one
    // list that none of them can alter through it.
    card.extractedProducts = std::make_shared<const QList<SmartExtractedItem>>(std::move(result.items));
    return card;
}

AiQueryResult billNoticeCard(const QString &fileName, const QString &reason)
{
    AiQueryResult card;
    card.color = palette::accent::kAmber;
    card.icon = QStringLiteral("info");
    card.query = QStringLiteral("📎 ") + fileName;
    card.title = QStringLiteral("Extraction Notice");
    card.headline = QStringLiteral("Could not extract items");
    QString description = reason;
    // Removes the first "Exception: ", 11 characters long, wherever it stands: "Exception: No
    // items" becomes "No items". Text before it is kept, and a reason without it passes unchanged.
    const qsizetype prefix = description.indexOf(QStringLiteral("Exception: "));
    if (prefix >= 0)
        description.remove(prefix, 11);
    card.description = description;
    card.sourceFileName = fileName;
    return card;
}

} // namespace tarvello
