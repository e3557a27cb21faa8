// Fuzzes the Word bill reader. Input that opens as a ZIP package is read as it is; anything
// else is packed as the document part of a package first, so the body reader sees it too.
// The reader may fail only with a BillExtractionError; the lines it gives must be usable.
#include "bill_text/bill_line_checks.h"
#include "core/services/document/docx_extractor.h"
#include "core/zip/memory_zip_writer.h"

#include <QtCore/QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.startsWith("PK")) {
        MemoryZipWriter zip;
        zip.add(QStringLiteral("word/document.xml"), bytes, 1, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        bytes = zip.finish();
    }
    try {
        const DocxPackageResult package = DocxExtractor::extractPackageFromDocx(bytes);
        fuzz_bill_lines::check(!package.items.isEmpty());
        fuzz_bill_lines::checkLines(package.items);
        fuzz_bill_lines::checkFinite(package.metadata.totalAmount);
        fuzz_bill_lines::check(!package.metadata.billDate || package.metadata.billDate->isValid());
    } catch (const BillExtractionError &) { }
    try {
        DocxExtractor::extractTextFromDocx(bytes);
    } catch (const BillExtractionError &) { }
    return 0;
}
