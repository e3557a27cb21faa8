// Runs one migration reader over one file in a fresh process and prints its peak memory, so a
// test can hold a reader's peak to a bound without the history of the test process (the peak
// resident size of a process only ever grows).
//
// Usage: migration_reader_peak_probe <generic|delimited|jsonl|xml|dbf|sqlite> <file>
// Prints "records=", "skipped=", "warning=" (one line each) and "peak_kib=" lines.
#include "core/database/sqlite/sqlite_database.h"
#include "more/data/migration_csv_extractor.h"
#include "more/data/migration_dbf_extractor.h"
#include "more/data/migration_generic_extractor.h"
#include "more/data/migration_sqlite_extractor.h"
#include "more/data/migration_streaming_extractors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace tarvello;

namespace {

// A run that goes wrong should fail here, not take the shared machine's memory with it.
constexpr rlim_t kAddressSpaceCeiling = rlim_t(6) << 30;

// The high-water mark of this program's own memory. getrusage's ru_maxrss would also carry the
// test process's peak, which Linux keeps across the exec that started the probe.
long peakKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void print(qint64 records, qint64 skipped, const QStringList &warnings)
{
    std::printf("records=%lld\nskipped=%lld\n", static_cast<long long>(records), static_cast<long long>(skipped));
    for (const QString &warning : warnings)
        std::printf("warning=%s\n", warning.toUtf8().constData());
}

} // namespace

int main(int argc, char **argv)
{
    const rlimit ceiling { kAddressSpaceCeiling, kAddressSpaceCeiling };
    setrlimit(RLIMIT_AS, &ceiling);
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <reader> <file>\n", argv[0]);
        return 2;
    }
    const QString reader = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    std::printf("baseline_kib=%ld\n", peakKib());
    try {
        if (reader == QLatin1String("generic")) {
            // As the application does: delimited archive members are tried as registers first.
            installMigrationCsvRegisterReader();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return 2;
            const QByteArray bytes = file.readAll();
            const GenericMigrationExtractionResult result = extractGenericMigrationFile(bytes, QString(), path);
            print(qint64(result.records.size()), result.skipped, result.warnings);
        } else {
            // The chunks are counted and dropped, as a store that writes them out would.
            const MigrationPersistChunk persist = [](const MigrationRecordGroups &, qint64, qint64, qint64) {};
            MigrationStreamingResult result;
            if (reader == QLatin1String("delimited")) {
                result = extractDelimitedTextFile(QStringLiteral(","), persist, QStringLiteral("in"), path, 0);
            } else if (reader == QLatin1String("jsonl")) {
                result = extractJsonLinesFile(persist, QStringLiteral("in"), path, 0);
            } else if (reader == QLatin1String("xml")) {
                result = extractXmlRecordElements(
                    persist, migrationXmlRecordElementNames(QString()), QStringLiteral("in"), path, 0);
            } else if (reader == QLatin1String("dbf")) {
                result = extractDbfFileStreaming(persist, QStringLiteral("in"), path, 0);
            } else if (reader == QLatin1String("sqlite")) {
                sqlite::DatabaseFactory::installNative();
                result = extractSqliteFileStreaming(persist, QStringLiteral("in"), path, 0);
            } else {
                std::fprintf(stderr, "unknown reader %s\n", argv[1]);
                return 2;
            }
            print(result.recordsFound, result.recordsSkipped, result.warnings);
        }
    } catch (const std::exception &error) {
        std::printf("error=%s\n", error.what());
    }
    std::printf("peak_kib=%ld\n", peakKib());
    return 0;
}
