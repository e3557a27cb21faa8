// Fuzzes the streaming DBF reader from offset 0 and from a resume offset.
#include "../migration_readers/fuzz_file.h"

#include "more/data/migration_dbf_extractor.h"
#include "more/data/migration_reader_errors.h"

#include <cstdlib>

// Streams the input from a file twice, at offsets 0 and 3, with checkingPersist testing the chunks
// handed over and the totals tested after each run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    const QString path = fuzz::writeInput(data, size);
    for (const qint64 start : { qint64(0), qint64(3) }) {
        try {
            const MigrationStreamingResult result
                = extractDbfFileStreaming(fuzz::checkingPersist(), QStringLiteral("in.dbf"), path, start);
            // 5 records found with a next offset of 4 aborts, whichever start was used.
            if (result.recordsSkipped != 0 || result.nextRecordOffset < result.recordsFound)
                std::abort();
        } catch (const MigrationFormatError &) { }
    }
    return 0;
}
