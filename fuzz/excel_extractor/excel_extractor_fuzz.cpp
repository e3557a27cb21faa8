// Fuzzes the spreadsheet bill reader: the input as a workbook (XLSX, legacy .xls or text by
// its content), as delimited text, and packed as the first worksheet of a workbook. The
// reader may fail only with its no-data sentence; the lines it gives must be usable.
#include "bill_text/bill_line_checks.h"
#include "core/services/document/excel_extractor.h"
#include "core/zip/memory_zip_writer.h"

#include <QtCore/QDateTime>

namespace {

void readSheet(const QByteArray &bytes, const QString &fileName)
{
    using namespace tarvello;
    try {
        fuzz_bill_lines::checkLines(ExcelExtractor::extractItemsFromExcel(bytes, fileName));
    } catch (const BillExtractionError &error) {
        fuzz_bill_lines::check(error.message() == QLatin1String("Excel file contains no data or could not be read."));
    }
    ExcelExtractor::extractTextFromExcel(bytes, fileName);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    readSheet(bytes, QStringLiteral("inventory.xlsx"));
    readSheet(bytes, QStringLiteral("stock.csv"));
    if (!bytes.startsWith("PK")) {
        tarvello::MemoryZipWriter zip;
        zip.add(QStringLiteral("xl/worksheets/sheet1.xml"), bytes, 1, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        readSheet(zip.finish(), QStringLiteral("inventory.xlsx"));
    }
    return 0;
}
