// Fuzzes the generic in-memory dispatch (JSON, JSON Lines, XML, text, XLSX, ZIP, legacy workbooks).
#include "more/data/migration_csv_extractor.h"
#include "more/data/migration_generic_extractor.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    // As the application does: delimited archive members are tried as registers first.
    static const bool registers = (installMigrationCsvRegisterReader(), true);
    (void)registers;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The dispatch promises never to throw for content.
    const GenericMigrationExtractionResult result
        = extractGenericMigrationFile(bytes, QStringLiteral("Tally"), QStringLiteral("/in/export.bin"));
    if (result.recordType == QLatin1String("raw_file") && !result.records.empty())
        std::abort();
    for (const auto &record : result.records)
        (void)record.dump(-1, ' ', false, JsonMap::error_handler_t::strict);
    return 0;
}
