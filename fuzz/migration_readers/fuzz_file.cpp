// Gives the streaming-reader harnesses a file on disk holding the fuzz input.
#include "fuzz_file.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <nlohmann/json.hpp>

#include <cstdlib>

#include <unistd.h>

namespace tarvello::fuzz {

QString writeInput(const uint8_t *data, size_t size)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("tarvello-fuzz-%1.bin").arg(qint64(::getpid())));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

MigrationPersistChunk checkingPersist()
{
    return [](const MigrationRecordGroups &chunk, qint64, qint64 found, qint64 skipped) {
        qint64 records = 0;
        for (const auto &group : chunk.groups()) {
            if (group.second.empty())
                std::abort();
            for (const auto &record : group.second) {
                if (!record.contains("source_locator") || !record["source_locator"].is_string())
                    std::abort();
                // The store writes records as JSON text; it must always be writable.
                (void)record.dump(-1, ' ', false, JsonMap::error_handler_t::strict);
            }
            records += qint64(group.second.size());
        }
        if (records != found || skipped < 0)
            std::abort();
    };
}

} // namespace tarvello::fuzz
