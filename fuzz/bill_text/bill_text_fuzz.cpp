// Fuzzes the local readers of bill text: the walk over a photographed bill's text and the
// free-text line parser, on the input as text. The parser may refuse the text only with one
// of its two sentences; every line either gives must be usable as it stands: a name, a unit,
// a positive finite quantity and finite figures, and a product made from it.
#include "bill_text/bill_line_checks.h"
#include "core/services/document/docx_text_parser.h"
#include "core/services/document/universal_extraction_heuristics.h"

using tarvello::SmartExtractedItem;
using tarvello::fuzz_bill_lines::check;
using tarvello::fuzz_bill_lines::checkLines;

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
