// The two reading roads of the smart add screen.
#include "features/smart_review/presentation/smart_add_extraction.h"

#include "core/services/document/docx_extractor.h"
#include "core/services/document/docx_text_parser.h"
#include "core/services/document/file_picker_helper_stub.h"
#include "core/services/document/universal_extraction_heuristics.h"
#include "core/utils/failure_message.h"

namespace tarvello::smart_add {

QString nothingFoundText()
{
    return QStringLiteral("No products or stock items could be found in the provided input.");
}

NothingFoundError::NothingFoundError()
    : std::runtime_error(nothingFoundText().toStdString())
{ }

namespace {

bool hasAnyField(const DocxInvoiceMetadata &header)
{
    return header.supplierName || header.supplierGstin || header.supplierPhone || header.billNumber || header.billDate
        || header.taxableAmount || header.cgstAmount || header.sgstAmount || header.totalAmount;
}

} // namespace

Extraction readWordBill(const QByteArray &bytes)
{
    Extraction result;
    try {
        DocxPackageResult package = DocxExtractor::extractPackageFromDocx(bytes);
        result.items = std::move(package.items);
        result.metadata = std::move(package.metadata);
    } catch (...) {
        // The package road found nothing usable; the text road below decides.
        result = {};
    }
    if (result.items.isEmpty()) {
        // A document that cannot be read fails with the reader's sentence; one that reads
        // but holds no line ends below, not in the parser's sentences about an image.
        const QString text = DocxExtractor::extractTextFromDocx(bytes);
        try {
            result.items = DocxExtractor::extractItemsFromText(text);
        } catch (const BillExtractionError &) {
            result.items.clear();
        }
    }
    if (result.items.isEmpty())
        throw NothingFoundError();
    // A header of which nothing was found is no header.
    if (result.metadata && !hasAnyField(*result.metadata))
        result.metadata.reset();
    return result;
}

Extraction readPhotoText(const QString &text)
{
    Extraction result;
    result.items = UniversalExtractionHeuristics::extractItemsFromOcrText(text);
    if (result.items.isEmpty())
        result.items = DocxExtractor::extractItemsFromText(text);
    if (result.items.isEmpty())
        throw NothingFoundError();
    return result;
}

void applyTaxMode(QList<SmartExtractedItem> &items, bool taxInclusive)
{
    for (SmartExtractedItem &item : items)
        item.isTaxInclusive = taxInclusive;
}

QString sizeLine(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB ready for analysis");
}

QString shownFailure(const std::exception_ptr &failure)
{
    QString text = failureMessage(failure, QStringLiteral("Unknown error"));
    const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

} // namespace tarvello::smart_add
