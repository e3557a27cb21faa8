// Fuzzes the discovery clues and scoring of one file under each source key and name, from an
// in-memory file, so DBF headers of any length and XML prefixes of any bytes are read.
#include "core/platform/memory_file_system.h"
#include "more/data/migration_discovery_engine.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    MemoryFileSystem fs;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char *name : { "ITEM.DBF", "daybook.xml", "company.vyb" }) {
        const QString path = QStringLiteral("C:\\Marg Tally Duruda\\") + QLatin1String(name);
        fs.addFile(path, bytes);
        for (const char *source : { "Marg ERP", "Duruda", "Tally" }) {
            const auto candidate = MigrationDiscoveryEngine::inspectDirectory(
                fs, QStringLiteral("C:\\Marg Tally Duruda"), { path }, QLatin1String(source));
            if (candidate && (candidate->score < 15 || candidate->score > 100))
                std::abort();
        }
    }
    return 0;
}
