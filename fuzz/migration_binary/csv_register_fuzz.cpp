// Fuzzes the CSV register extractor, which promises never to throw.
#include "more/data/migration_csv_extractor.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

// Reads the input as UTF-8 text under three file names in turn, aborting when a result contradicts
// itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &path :
        { QStringLiteral("sales_register.csv"), QStringLiteral("items.csv"), QStringLiteral("parties.csv") }) {
        const MigrationCsvExtractionResult result = extractMigrationCsv(text, QStringLiteral("Marg ERP"), path);
        if (result.kind == MigrationDataKind::unknown && !result.records.empty())
            std::abort();
        // One skip beyond the rows read is allowed: 0 read with 1 skipped passes, with 2 skipped
        // it aborts.
        if (result.rowsSkipped < 0 || result.rowsSkipped > result.rowsRead + 1)
            std::abort();
        // Strict dumping throws on a string that is not valid UTF-8, and nothing here catches it.
        for (const auto &record : result.records)
            (void)record.dump(-1, ' ', false, JsonMap::error_handler_t::strict);
    }
    return 0;
}
