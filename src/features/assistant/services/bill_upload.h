// A bill, product list or photo handed to the assistant: its lines read by the AI service
// or, when that fails, by the local readers, new in-house codes for lines without one, and
// the cards the panel shows for the outcome.
#pragma once

#include "core/models/smart_extracted_item.h"
#include "features/assistant/domain/ai_query_result.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QThreadPool;

namespace tarvello {

class AIService;

// The lines of one file, every one with a barcode, and its bill header when one was read.
struct BillUploadResult
{
    QList<SmartExtractedItem> items;
    std::optional<DocxInvoiceMetadata> metadata;
    int generatedCodes = 0; // lines that had no barcode and got a new one
};

struct BillUploadDeps
{
    // Default: AIService::instance().
    AIService *ai = nullptr;
    // One new in-house code outside `taken` (and outside the catalogue); throws when none
    // can be had. Called off the UI thread, once per line without a barcode. Required.
    std::function<QString(const QSet<QString> &taken)> newBarcode;
    // Where the local readers and the numbering run. Default: the global pool.
    QThreadPool *pool = nullptr;
};

// Reads `bytes` by the kind its file name gives (the text after the last ".", lower-cased;
// the whole name without a dot):
// - "docx" and "doc": with a stored Gemini key the document's text through the AI service,
//   and when that fails the local Word reader's lines and header; without a key the local
//   reader's lines;
// - "pdf": the AI service with "application/pdf", and when that fails the lines of the
//   file's shown text (extractTextFromPdfBytes);
// - anything else: the AI service with `mimeType`, and when that fails the lines of the
//   device's text recognition (which the desktop build lacks: its failure ends the read).
// Failures of the AI service only choose the local road; the local readers' failures, an
// empty list ("Could not extract any product records from "<name>". Please check if the
// file contains items and quantities.") and the numbering's failure fail the future with an
// exception whose what() is the sentence to show. Then every line without a barcode (or a
// blank one), in list order, gets a new code outside all codes of the file, which also
// becomes its SKU when that is blank. Local work runs on the pool; the rest on the calling
// thread's event loop.
QFuture<BillUploadResult> processUploadedFile(
    const BillUploadDeps &deps, const QByteArray &bytes, const QString &fileName, const QString &mimeType);

// Gives every line without a (non-blank) barcode a new code from `newBarcode`, outside the
// trimmed codes already in `items` and those given before; a blank SKU takes the code too.
// Returns how many codes were given. Throws what `newBarcode` throws.
int assignMissingBarcodes(
    QList<SmartExtractedItem> &items, const std::function<QString(const QSet<QString> &taken)> &newBarcode);

// The card of a read file: green, "Smart Product Extraction", "<n> Products Found", a row
// for each of the first five lines, the lines themselves and a "Review in Smart Add" button.
AiQueryResult billUploadCard(BillUploadResult result, const QString &fileName, const QString &currencySymbol);
// The card of a file that gave nothing: amber, "Extraction Notice", with `reason` (its
// first "Exception: " removed) as the description.
AiQueryResult billNoticeCard(const QString &fileName, const QString &reason);

// Quantities of the upload cards: "3" or "2.5".
QString uploadQuantityText(double quantity);
// A price of the upload cards without decimals ("₹40"), or nothing without a price.
std::optional<QString> uploadPriceText(const SmartExtractedItem &item, const QString &currencySymbol);

inline const QString kSmartReviewLocation = QStringLiteral("/items/smart-review");

} // namespace tarvello
