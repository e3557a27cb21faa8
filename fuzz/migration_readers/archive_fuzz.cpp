// Fuzzes the XLSX and ZIP readers directly, past the sniffer.
#include "more/data/migration_csv_extractor.h"
#include "more/data/migration_generic_extractor_internal.h"

#include <nlohmann/json.hpp>

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    // As the application does: delimited archive members are tried as registers first.
    static const bool registers = (installMigrationCsvRegisterReader(), true);
    (void)registers;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Damaged archives raise errors that the dispatch turns into refusals.
    try {
        (void)_extractXlsx(QStringLiteral("book.xlsx"), bytes);
    } catch (const std::exception &) { }
    try {
        (void)_extractZipArchive(QStringLiteral("a.zip"), bytes, QStringLiteral("Duruda"));
    } catch (const std::exception &) { }
    return 0;
}
