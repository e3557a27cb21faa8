// Fuzzes the XLSX and ZIP readers directly, past the sniffer.
#include "more/data/migration_generic_extractor.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Damaged archives raise errors that the dispatch turns into refusals.
    try {
        (void)_extractXlsx(QStringLiteral("book.xlsx"), bytes);
    } catch (const std::exception &) {
    }
    try {
        (void)_extractZipArchive(QStringLiteral("a.zip"), bytes, QStringLiteral("Duruda"));
    } catch (const std::exception &) {
    }
    return 0;
}
