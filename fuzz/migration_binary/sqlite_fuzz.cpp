// Fuzzes the streaming reader of foreign SQLite files from offset 0 and from a resume offset.
#include "../migration_readers/fuzz_file.h"

#include "core/database/sqlite/sqlite_database.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_sqlite_extractor.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    sqlite::DatabaseFactory::installNative();
    const QString path = fuzz::writeInput(data, size);
    for (const qint64 start : { qint64(0), qint64(3) }) {
        // A damaged or foreign file ends with the reader's format error or SQLite's own.
        try {
            const MigrationStreamingResult result
                = extractSqliteFileStreaming(fuzz::checkingPersist(), QStringLiteral("in.db"), path, start);
            if (result.recordsSkipped != 0 || result.nextRecordOffset < result.recordsFound)
                std::abort();
        } catch (const MigrationFormatError &) {
        } catch (const sqlite::SqliteError &) { }
    }
    return 0;
}
