// Stage 2 end to end on a folder holding one file no reader interprets, of
// TARVELLO_EXTRACTION_BENCH_OPAQUE_MIB MiB (default 512; 2048 for the 2 GiB figure): the scan, saving it and the
// extraction, whose evidence route keeps a byte-exact copy, a header record and the printable-text fragments; beside
// it, in the same run, `cp` of the same file and `sha256sum` of that copy. The file is generated (incompressible bytes
// with some printable runs) and removed with its copies.
#include "core/database/sqlite/sqlite_database.h"
#include "more/data/migration_extraction_service.h"
#include "more/data/migration_folder_selection.h"
#include "more/data/migration_scan_service.h"
#include "more/data/migration_staging_store.h"
#include "support/peak_memory.h"
#include "support/peer_process.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

using namespace tarvello;

namespace {

qint64 opaqueBytes()
{
    const char *configured = std::getenv("TARVELLO_EXTRACTION_BENCH_OPAQUE_MIB");
    return qint64(configured ? std::atoll(configured) : 512) << 20;
}

double secondsFrom(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes `size` bytes that no reader takes for a format: a fixed start, then xorshift bytes
// with a short printable run every 4 KiB.
bool writeOpaqueFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 kBlock = qint64(8) << 20;
    QByteArray block(int(kBlock), Qt::Uninitialized);
    quint64 state = 0x9E3779B97F4A7C15ULL;
    for (qint64 written = 0; written < size; written += kBlock) {
        auto *words = reinterpret_cast<quint64 *>(block.data());
        for (qint64 i = 0; i < kBlock / 8; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[i] = state;
        }
        for (qint64 at = 0; at + 64 < kBlock; at += 4096)
            std::memcpy(block.data() + at, "\x01Ledger page saved\x02", 19);
        if (written == 0)
            std::memcpy(block.data(), "TVBK\x7f\x00\x01\x02", 8);
        const qint64 length = qMin(kBlock, size - written);
        if (file.write(block.constData(), length) != length)
            return false;
    }
    return true;
}

void opaqueFileEvidence(benchmark::State &state)
{
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tarvello-opaque-bench-XXXXXX"));
    const QString folder = work.filePath(QStringLiteral("Marg/Company"));
    QDir().mkpath(folder);
    const QString source = QDir(folder).filePath(QStringLiteral("Company.bak"));
    const qint64 size = opaqueBytes();
    if (!writeOpaqueFile(source, size)) {
        state.SkipWithError("the opaque file could not be written");
        return;
    }
    sqlite::DatabaseFactory::installNative();
    double peerCopy = 0, peerDigest = 0, peerCpu = 0;
    double scanSeconds = 0, saveSeconds = 0, extractSeconds = 0, extractCpu = 0;
    for (auto _ : state) {
        // The peers first: `cp` of the file, then `sha256sum` of the copy.
        const QString copy = work.filePath(QStringLiteral("peer-copy.bak"));
        const bench::PeerRun cp = bench::runPeer(QStringLiteral("cp"), { source, copy });
        const bench::PeerRun sum = bench::runPeer(QStringLiteral("sha256sum"), { copy });
        QFile::remove(copy);
        if (!cp.ok || !sum.ok) {
            state.SkipWithError("cp or sha256sum failed");
            return;
        }
        peerCopy += cp.wallSeconds;
        peerDigest += sum.wallSeconds;
        peerCpu += cp.cpuSeconds + sum.cpuSeconds;

        const QString staging = work.filePath(QStringLiteral("staging-%1").arg(state.iterations()));
        MigrationStagingStore::setDataFolder(staging);
        MigrationStagingStore::instance().closeAndReset();
        auto start = std::chrono::steady_clock::now();
        const MigrationFolderSelection selection(folder);
        const MigrationScanResult scan = scanMigrationFolder(selection, QStringLiteral("Marg ERP"), {});
        scanSeconds += secondsFrom(start);
        if (scan.candidates.empty()) {
            state.SkipWithError("the scan found no candidate folder");
            return;
        }
        start = std::chrono::steady_clock::now();
        const QString jobId = MigrationStagingStore::instance().saveDiscovery(scan, folder);
        saveSeconds += secondsFrom(start);

        start = std::chrono::steady_clock::now();
        // The copy's digest runs on a thread of its own: the whole process's CPU time counts.
        const double cpuStart = bench::processCpuSeconds();
        const MigrationExtractionResult result = extractMigrationJobFromLocation(
            scan.candidates.front().directoryPath, jobId, {}, QStringLiteral("Marg ERP"));
        extractCpu += bench::processCpuSeconds() - cpuStart;
        extractSeconds += secondsFrom(start);
        MigrationStagingStore::instance().closeAndReset();
        QDir(staging).removeRecursively();
        if (result.status == QLatin1String("failed") || result.filesUnsupported != 1) {
            state.SkipWithError(QString(QStringLiteral("the evidence route did not run: ") + result.warnings.join(u' '))
                                    .toStdString()
                                    .c_str());
            return;
        }
    }
    const double n = double(state.iterations());
    const double ours = scanSeconds + saveSeconds + extractSeconds;
    state.counters["file_mib"] = double(size >> 20);
    state.counters["cp_s"] = peerCopy / n;
    state.counters["sha256sum_s"] = peerDigest / n;
    state.counters["peers_cpu_s"] = peerCpu / n;
    state.counters["scan_s"] = scanSeconds / n;
    state.counters["save_s"] = saveSeconds / n;
    state.counters["extract_s"] = extractSeconds / n;
    state.counters["extract_cpu_s"] = extractCpu / n;
    state.counters["ours_vs_cp_plus_sha256sum"] = ours / (peerCopy + peerDigest);
    state.counters["ours_vs_peers_cpu"] = extractCpu / peerCpu;
    state.counters["peak_rss_mib"] = bench::peakResidentMiB();
}
BENCHMARK(opaqueFileEvidence)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
