// Fuzzes the local readers of bill text: the walk over a photographed bill's text and the
// free-text line parser, on the input as text. The parser may refuse the text only with one
// of its two sentences; every line either gives must be usable as it stands: a name, a unit,
// a positive finite quantity and finite figures, and a product made from it.
#include "core/models/smart_extracted_item.h"
#include "core/services/document/docx_text_parser.h"
#include "core/services/document/universal_extraction_heuristics.h"

#include <cmath>
#include <cstdlib>

namespace {

using tarvello::SmartExtractedItem;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkFinite(const std::optional<double> &value)
{
    check(!value || std::isfinite(*value));
}

void checkLines(const QList<SmartExtractedItem> &lines)
{
    for (const SmartExtractedItem &line : lines) {
        check(!line.name.trimmed().isEmpty() && !line.unit.isEmpty() && !line.id.isEmpty());
        check(std::isfinite(line.quantity) && line.quantity > 0);
        for (const auto &value : { line.purchasePrice, line.sellingPrice, line.mrp, line.taxRate, line.cgstRate,
                 line.sgstRate, line.conversionRate })
            checkFinite(value);
        check(line.confidence > 0 && line.confidence <= 1);
        check(line.sku == line.barcode);
        check(!line.expiryDate || line.expiryDate->isValid());
        const tarvello::Product product = line.toProduct();
        for (const double value : { product.purchasePrice, product.sellingPrice, product.mrp, product.taxRate,
                 product.currentStock, product.conversionRate })
            check(std::isfinite(value));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    checkLines(tarvello::UniversalExtractionHeuristics::extractItemsFromOcrText(text));
    try {
        const QList<SmartExtractedItem> lines = tarvello::DocxExtractor::extractItemsFromText(text);
        check(!lines.isEmpty());
        checkLines(lines);
    } catch (const tarvello::BillExtractionError &error) {
        check(error.message() == QLatin1String("No readable text found in image.")
            || error.message() == QLatin1String("No recognizable product names and quantities found in this image."));
    }
    return 0;
}
