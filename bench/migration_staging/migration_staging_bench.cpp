// Speed of the migration staging stores: saving a large scan against the same rows written
// with raw prepared statements, and capturing a raw artifact against cp and sha256sum run
// side by side on the same file, with the peak resident memory of each capture.
//
// TARVELLO_CAPTURE_BENCH_MIB sets the size of the large capture (default 2048 MiB, the "/0"
// rows); the source file is written once to the temporary folder and removed at the end.
// TARVELLO_CAPTURE_PIECE_MIB overrides the capture's piece size (what is synced and reported).
#include "more/data/migration_raw_artifact_store.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_utc_time.h"
#include "more/domain/migration/migration_scan_models.h"
#include "support/work_folder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace tarvello;

namespace {

constexpr int kFiles = 20000;
constexpr int kCandidates = 30;

using bench::workFolder;

// ---- Saving a scan ----------------------------------------------------------------------

const MigrationScanResult &largeScan()
{
    static const MigrationScanResult scan = [] {
        std::vector<MigrationScannedFile> files;
        files.reserve(kFiles);
        for (int i = 0; i < kFiles; ++i)
            files.emplace_back(QStringLiteral("FILE%1.DBF").arg(i),
                QStringLiteral("Company\\%1\\FILE%2.DBF").arg(i % 40).arg(i), 4096 + i,
                QStringLiteral("2024-03-31T18:30:00.000Z"), QStringLiteral("DBF"), QStringLiteral("Marg table"),
                MigrationDataKind::unknown, std::nullopt, std::nullopt, QStringList());
        std::vector<MigrationLocationCandidate> candidates;
        for (int i = 0; i < kCandidates; ++i)
            candidates.emplace_back(QStringLiteral("D:\\Marg\\Company\\%1").arg(i), QStringLiteral("Marg ERP"),
                QStringLiteral("DBF"), std::nullopt, MigrationConfidence::medium, 90 - i, 120,
                QStringList { QStringLiteral("120 DBF tables"), QStringLiteral("Marg file names") }, QStringList());
        return MigrationScanResult(QStringLiteral("Marg ERP"), kFiles, 800, 81920000, kFiles, false, std::move(files),
            std::move(candidates), { QStringLiteral("Skipped 3 unreadable folders") });
    }();
    return scan;
}

// A fresh, empty staging file for each run, made outside the timed part. The counter spans
// every call, since Google Benchmark calls a benchmark function several times: a folder used
// twice would time inserts into a file that already holds a scan (or that refuses its ids).
void pointStoreAtFreshFolder()
{
    static int run = 0;
    MigrationStagingStore::instance().closeAndReset();
    QDir(workFolder().filePath(QStringLiteral("store-%1").arg(run))).removeRecursively();
    MigrationStagingStore::setDataFolder(workFolder().filePath(QStringLiteral("store-%1").arg(++run)));
    MigrationStagingStore::instance().database();
}

void saveDiscovery(benchmark::State &state)
{
    sqlite::DatabaseFactory::installNative();
    const MigrationScanResult &scan = largeScan();
    for (auto _ : state) {
        state.PauseTiming();
        pointStoreAtFreshFolder();
        state.ResumeTiming();
        benchmark::DoNotOptimize(MigrationStagingStore::instance().saveDiscovery(scan, QStringLiteral("D:\\Marg")));
    }
    MigrationStagingStore::instance().closeAndReset();
    state.counters["rows_per_second"]
        = benchmark::Counter(double(state.iterations()) * (1 + kCandidates + kFiles), benchmark::Counter::kIsRate);
}
BENCHMARK(saveDiscovery)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same rows through the C API: statements prepared once, every value ready as UTF-8.
struct RawRows
{
    std::vector<std::string> fileIds, relativePaths, fileNames, locationIds, locationPaths;
    std::string jobId;
};

const RawRows &rawRows()
{
    static const RawRows rows = [] {
        RawRows r;
        auto uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); };
        r.jobId = uuid();
        for (const MigrationScannedFile &file : largeScan().files) {
            r.fileIds.push_back(uuid());
            r.relativePaths.push_back(file.relativePath.toStdString());
            r.fileNames.push_back(file.fileName.toStdString());
        }
        for (const MigrationLocationCandidate &candidate : largeScan().candidates) {
            r.locationIds.push_back(uuid());
            r.locationPaths.push_back(candidate.directoryPath.toStdString());
        }
        return r;
    }();
    return rows;
}

void bindText(sqlite3_stmt *statement, int position, const std::string &text)
{
    sqlite3_bind_text(statement, position, text.data(), int(text.size()), SQLITE_STATIC);
}

// Steps an insert; false (with the error set on `state`) when SQLite refused it, so that a
// refused row is never timed as a fast one.
bool insertRow(benchmark::State &state, sqlite3 *db, sqlite3_stmt *statement)
{
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    if (!done)
        state.SkipWithError(sqlite3_errmsg(db));
    return done;
}

void rawPreparedInserts(benchmark::State &state)
{
    sqlite::DatabaseFactory::installNative();
    const RawRows &rows = rawRows();
    const std::string now = migrationUtcNowText().toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        pointStoreAtFreshFolder();
        const QByteArray path = MigrationStagingStore::instance().database()->path().toUtf8();
        MigrationStagingStore::instance().closeAndReset();
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        state.ResumeTiming();

        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *job = nullptr;
        sqlite3_prepare_v2(db,
            "INSERT INTO migration_jobs (id, source_name, selected_root_path, status, started_at_utc, "
            "completed_at_utc, scanned_file_count, scanned_directory_count, candidate_file_count, candidate_bytes, "
            "is_truncated, warnings_json, created_at_utc) VALUES (?, 'Marg ERP', 'D:\\Marg', 'discovery_complete', "
            "?, ?, 20000, 800, 20000, 81920000, 0, '[\"Skipped 3 unreadable folders\"]', ?)",
            -1, &job, nullptr);
        bindText(job, 1, rows.jobId);
        bindText(job, 2, now);
        bindText(job, 3, now);
        bindText(job, 4, now);
        bool ok = insertRow(state, db, job);
        sqlite3_finalize(job);

        sqlite3_stmt *location = nullptr;
        sqlite3_prepare_v2(db,
            "INSERT INTO discovery_locations (id, job_id, directory_path, software, data_format, company_name, "
            "confidence, score, relevant_file_count, evidence_json, warnings_json, rank) VALUES (?, ?, ?, "
            "'Marg ERP', 'DBF', NULL, 'medium', ?, 120, '[\"120 DBF tables\",\"Marg file names\"]', '[]', ?)",
            -1, &location, nullptr);
        for (std::size_t i = 0; ok && i < rows.locationIds.size(); ++i) {
            bindText(location, 1, rows.locationIds[i]);
            bindText(location, 2, rows.jobId);
            bindText(location, 3, rows.locationPaths[i]);
            sqlite3_bind_int64(location, 4, 90 - qint64(i));
            sqlite3_bind_int64(location, 5, qint64(i) + 1);
            ok = insertRow(state, db, location);
        }
        sqlite3_finalize(location);

        sqlite3_stmt *file = nullptr;
        sqlite3_prepare_v2(db,
            "INSERT INTO source_files (id, job_id, relative_path, file_name, size_bytes, modified_at_utc, format, "
            "classification, data_kind, records_found, records_skipped, warnings_json, content_hash, parse_status) "
            "VALUES (?, ?, ?, ?, ?, '2024-03-31T18:30:00.000Z', 'DBF', 'Marg table', 'unknown', NULL, NULL, '[]', "
            "NULL, 'not_parsed')",
            -1, &file, nullptr);
        for (std::size_t i = 0; ok && i < rows.fileIds.size(); ++i) {
            bindText(file, 1, rows.fileIds[i]);
            bindText(file, 2, rows.jobId);
            bindText(file, 3, rows.relativePaths[i]);
            bindText(file, 4, rows.fileNames[i]);
            sqlite3_bind_int64(file, 5, 4096 + qint64(i));
            ok = insertRow(state, db, file);
        }
        sqlite3_finalize(file);
        if (ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));

        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
        if (!ok)
            break;
    }
    state.counters["rows_per_second"]
        = benchmark::Counter(double(state.iterations()) * (1 + kCandidates + kFiles), benchmark::Counter::kIsRate);
}
BENCHMARK(rawPreparedInserts)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// ---- Capturing a raw artifact ------------------------------------------------------------

// Peak resident memory since the last reset, in MiB (Linux: VmHWM, reset through clear_refs).
void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// A source of `mib` MiB of varied bytes, written once per size and on the disk before it is
// returned: otherwise whichever side runs first also waits for the source's own write-back.
QString sourceFile(qint64 mib)
{
    const QString path = workFolder().filePath(QStringLiteral("source-%1.bin").arg(mib));
    if (QFileInfo(path).size() == mib << 20)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint32 state = 12345;
    for (qint64 m = 0; m < mib; ++m) {
        for (char &byte : block) {
            state = state * 1664525u + 1013904223u;
            byte = char(state >> 24);
        }
        file.write(block);
    }
    file.flush();
    ::fsync(file.handle());
    return path;
}

qint64 captureMiB(const benchmark::State &state)
{
    if (state.range(0) > 0)
        return state.range(0);
    const char *configured = std::getenv("TARVELLO_CAPTURE_BENCH_MIB");
    return configured ? std::atoll(configured) : 2048;
}

void captureRawArtifact(benchmark::State &state)
{
    const qint64 mib = captureMiB(state);
    const QString source = sourceFile(mib);
    const QString modified = migrationModifiedAtUtcText(QFileInfo(source));
    MigrationStagingStore::setDataFolder(workFolder().filePath(QStringLiteral("artifacts")));
    if (const char *piece = std::getenv("TARVELLO_CAPTURE_PIECE_MIB"))
        MigrationRawArtifactStore::setPieceBytes(std::atoll(piece) << 20);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(workFolder().filePath(QStringLiteral("artifacts/migration_raw_artifacts"))).removeRecursively();
        resetPeakResident();
        state.ResumeTiming();
        const MigrationRawArtifact artifact = MigrationRawArtifactStore::capture(
            0, {}, modified, mib << 20, QStringLiteral("job"), {}, source, QStringLiteral("file"));
        benchmark::DoNotOptimize(artifact.sha256Hex);
        peak = std::max(peak, peakResidentMiB());
    }
    QDir(workFolder().filePath(QStringLiteral("artifacts/migration_raw_artifacts"))).removeRecursively();
    state.SetBytesProcessed(int64_t(state.iterations()) * (mib << 20));
    state.counters["peak_rss_mib"] = peak;
}

// The reference: `cp` and `sha256sum` on the same file, started together.
void cpAndSha256sum(benchmark::State &state)
{
    const qint64 mib = captureMiB(state);
    const QString source = sourceFile(mib);
    const QString target = workFolder().filePath(QStringLiteral("cp-target.bin"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        QProcess copy;
        QProcess digest;
        copy.start(QStringLiteral("cp"), { source, target });
        digest.start(QStringLiteral("sha256sum"), { source });
        if (!copy.waitForFinished(-1) || !digest.waitForFinished(-1) || copy.exitCode() != 0 || digest.exitCode() != 0)
            state.SkipWithError("cp or sha256sum failed");
    }
    QFile::remove(target);
    state.SetBytesProcessed(int64_t(state.iterations()) * (mib << 20));
}

BENCHMARK(captureRawArtifact)->Arg(256)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(cpAndSha256sum)->Arg(256)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
