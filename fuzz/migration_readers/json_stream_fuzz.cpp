// Fuzzes the streaming JSON Lines and JSON array readers.
#include "fuzz_file.h"
#include "more/data/migration_json_array_streaming.h"

#include <exception>

// Runs the JSON Lines reader once and the JSON array reader from two offsets over the same file,
// with checkingPersist testing what they hand over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    const QString path = fuzz::writeInput(data, size);
    try {
        (void)extractJsonLinesFile(fuzz::checkingPersist(), QStringLiteral("a.jsonl"), path, 0);
    } catch (const std::exception &) {
    }
    for (const qint64 start : {qint64(0), qint64(2)}) {
        // A try per start lets offset 2 run even when 0 was refused.
        try {
            (void)extractJsonArrayFile(fuzz::checkingPersist(), QStringLiteral("a.json"), path, start);
        } catch (const std::exception &) {
        }
    }
    return 0;
}
