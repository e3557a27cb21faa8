// Stage 2 end to end on a folder holding one sales register: the Stage-1 scan, saving the scan,
// and the extraction into the staging store, each phase timed on its own (wall clock and CPU),
// with the raw-SQLite baseline of the staging benchmark writing the same final rows in the same
// run; the reading side alone, the streaming delimited reader handing its rows to nothing,
// beside Python's csv.reader on the same file; and the same phases on a folder holding one
// large workbook.
//
// The register has TARVELLO_EXTRACTION_BENCH_ROWS rows (default 200,000, about 32 MB; 1,660,000
// make about 200 MB, which streams). TARVELLO_EXTRACTION_BENCH_FILE names a file to use instead.
#include "core/database/sqlite/sqlite_database.h"
#include "more/data/migration_delimited_rows.h"
#include "more/data/migration_extraction_service.h"
#include "more/data/migration_folder_selection.h"
#include "more/data/migration_scan_service.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_streaming_extractors.h"
#include "more/data/migration_utc_time.h"
#include "support/bench_workbook.h"
#include "support/peak_memory.h"
#include "support/peer_process.h"
#include "support/raw_sqlite_staging.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <random>

using namespace tarvello;

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never steps backwards, so a change of the system time during a run cannot
// distort a phase.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The text goes through atoll, which gives 0 for anything that does not start with a number; the
// generated register then has its header line and no rows.
qint64 benchRows()
{
    const char *configured = std::getenv("TARVELLO_EXTRACTION_BENCH_ROWS");
    return configured ? std::atoll(configured) : 200000;
}

// Created on the first call and removed with all its contents when the static is destroyed at
// program exit. Both source folders and the staging folders of the benchmarks here lie inside it,
// so nothing in it may be needed after the run.
QTemporaryDir &workFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tarvello-extraction-bench-XXXXXX"));
    return folder;
}

// The source folder with its one register file.
QString sourceFolder()
{
    // The lambda runs once per process, on the first call. Later benchmarks get the same path and
    // read the same register, so the cost of writing it is paid once, and outside their timed
    // loops.
    static const QString folder = [] {
        const QString path = workFolder().filePath(QStringLiteral("Marg/Company"));
        QDir().mkpath(path);
        const QString target = QDir(path).filePath(QStringLiteral("SalesRegister.csv"));
        const char *named = std::getenv("TARVELLO_EXTRACTION_BENCH_FILE");
        // A variable that is set but empty counts as unset.
        if (named && *named) {
            // The named file is linked, not copied, under the fixed name the reading benchmarks
            // open, so they need not know which source was chosen. TARVELLO_EXTRACTION_BENCH_ROWS
            // has no effect in this case.
            QFile::link(QString::fromLocal8Bit(named), target);
            return path;
        }
        QFile file(target);
        // The empty path is the failure signal scanSaveExtract tests for before it starts.
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        // The fixed seed makes repeated runs of one build produce the same register, so their
        // figures can be compared.
        std::mt19937 random(7);
        const char *parties[] = { "Ravi Traders", "Shree Medicals", "Gupta & Sons", "Om Kirana Store" };
        const char *items[] = { "Sugar 1kg", "Basmati Rice 5kg", "Paracetamol 500mg", "Toor Dal 1kg" };
        file.write("Invoice No,Date,Party Name,GSTIN,Item Name,HSN,Qty,Rate,Taxable Value,GST Amount,Net Amount\n");
        const qint64 rows = benchRows();
        for (qint64 i = 1; i <= rows; ++i) {
            // Quantities run from 1 to 20 and rates from 1.00 to 500.99, so no row has a zero
            // amount.
            const int qty = int(random() % 20) + 1;
            const double rate = double(random() % 50000) / 100.0 + 1;
            // Up to three consecutive rows share an invoice: rows 1 and 2 get INV-100000, rows 3
            // to 5 INV-100001. Months run from 04 to 12 and days from 01 to 28, so each date
            // exists; row 1 is dated 2024-05-02. The party name is quoted, which makes the reader
            // handle a quoted field in each row. Quantity 2 at 100.00 gives 200.00 taxable, 36.00
            // GST and 236.00 net.
            file.write(QByteArray("INV-") + QByteArray::number(100000 + i / 3) + ",2024-"
                + QByteArray::number(4 + int(i % 9)).rightJustified(2, '0') + '-'
                + QByteArray::number(1 + int(i % 28)).rightJustified(2, '0') + ",\"" + parties[random() % 4]
                + "\",27AAB" + QByteArray::number(int(random() % 100000)) + "Z1," + items[random() % 4] + ","
                + QByteArray::number(1000 + int(random() % 9000)) + ',' + QByteArray::number(qty) + ','
                + QByteArray::number(rate, 'f', 2) + ',' + QByteArray::number(qty * rate, 'f', 2) + ','
                + QByteArray::number(qty * rate * 0.18, 'f', 2) + ',' + QByteArray::number(qty * rate * 1.18, 'f', 2)
                + '\n');
        }
        return path;
    }();
    return folder;
}

// Sums over all batches, times in seconds. The row count also serves as the running position while
// the baseline writes.
struct Spent
{
    double wall = 0, cpu = 0;
    qint64 rows = 0;
};

// The raw-SQLite baseline over the rows the run staged: each 500 of them (in the order they
// were written, with their final values as stored) inserted into a fresh staging file of the
// same job and file by the staging benchmark's statements, the checkpoint read and advanced, one
// transaction each. Only the inserts are timed.
Spent rawSqliteBaseline(benchmark::State &state, const QString &stagedPath, const MigrationScanResult &scan,
    const QString &root, const QString &baselineFolder)
{
    // The store is one shared instance, so from here on it no longer serves the run's staging
    // file. That file is reached only through stagedPath, which the caller had to take beforehand.
    MigrationStagingStore &store = MigrationStagingStore::instance();
    store.closeAndReset();
    MigrationStagingStore::setDataFolder(baselineFolder);
    // Saving the same scan again gives the baseline folder a job and a source file row of its own,
    // whose ids the raw inserts use. Taking the front row relies on the folder holding at least
    // one file.
    const QString jobId = store.saveDiscovery(scan, root);
    const MigrationStagingRow file = store.sourceFilesForJob(jobId).front();
    const QString fileId = file.value(QStringLiteral("id")).toString();
    store.markSourceFileProcessing(jobId, fileId, file.value(QStringLiteral("modified_at_utc")).toString(),
        file.value(QStringLiteral("size_bytes")).toLongLong());
    // The path has to be read while the store still has this database; the store is then reset
    // before the raw writer opens the same file.
    const QString baselinePath = store.database()->path();
    store.closeAndReset();

    Spent spent;
    bench::RawStaging baseline(baselinePath, jobId.toStdString(), fileId.toStdString());
    sqlite3 *staged = nullptr;
    // Read-only, because the staged file is just the source of the rows here.
    sqlite3_open_v2(stagedPath.toUtf8().constData(), &staged, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    // The column order matters: column(0) to column(5) below fill the fields of FinalRow by
    // position.
    sqlite3_prepare_v2(staged,
        "SELECT id, record_type, source_key, source_locator, raw_payload_json, normalized_payload_json "
        "FROM staged_records ORDER BY rowid",
        -1, &select, nullptr);
    // SQLite wants the text fetched before its byte count, so that the count is that of the UTF-8
    // form. The bytes are copied because the pointer is valid only until the next step, and a NULL
    // column becomes an empty string.
    const auto column = [&](int c) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(select, c));
        return std::string(text ? text : "", std::size_t(sqlite3_column_bytes(select, c)));
    };
    std::vector<bench::FinalRow> rows;
    bool more = true;
    while (more) {
        rows.clear();
        // The size is tested before the step, so a full batch does not fetch a row and then lose
        // it. With 1,200 rows the batches are 500, 500 and 200, and the last clears the flag that
        // ends the outer loop. With 1,000 rows a third pass finds nothing, which the empty check
        // below catches.
        while (rows.size() < 500 && (more = sqlite3_step(select) == SQLITE_ROW)) {
            const std::string id = column(0);
            rows.push_back({ QByteArray::fromStdString(id), column(1), column(2), column(3), column(4), column(5) });
        }
        if (rows.empty())
            break;
        // The clocks start once the batch is in memory, so reading the staged rows back is not
        // charged to the baseline.
        const auto start = Clock::now();
        const double cpuStart = bench::threadCpuSeconds();
        // The third argument is the total including this batch, 500 for the first and 1,000 for
        // the second, which is why spent.rows is raised only afterwards.
        const bool stored = baseline.stage(state, rows, spent.rows + qint64(rows.size()), qint64(rows.size()), 0);
        spent.cpu += bench::threadCpuSeconds() - cpuStart;
        spent.wall += secondsSince(start);
        spent.rows += qint64(rows.size());
        if (!stored)
            break;
    }
    // The statement is finalized before its connection is closed, since an open statement would
    // keep the connection alive.
    sqlite3_finalize(select);
    sqlite3_close_v2(staged);
    return spent;
}

void scanSaveExtract(benchmark::State &state)
{
    const QString folder = sourceFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("the register could not be written");
        return;
    }
    // Done before the first use of the staging store in this benchmark, which needs a database
    // behind it.
    sqlite::DatabaseFactory::installNative();
    double scanSeconds = 0, saveSeconds = 0, extractSeconds = 0, extractCpu = 0;
    Spent baseline;
    qint64 staged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString staging = workFolder().filePath(QStringLiteral("staging-%1").arg(state.iterations()));
        // The folder is set first and the store reset after it, so that its next use starts in the
        // new folder.
        MigrationStagingStore::setDataFolder(staging);
        MigrationStagingStore::instance().closeAndReset();
        state.ResumeTiming();

        auto start = Clock::now();
        const MigrationFolderSelection selection(folder);
        const MigrationScanResult scan = scanMigrationFolder(selection, QStringLiteral("Marg ERP"), {});
        scanSeconds += secondsSince(start);
        // The extraction below takes the first candidate, so an empty list has to end the run
        // here.
        if (scan.candidates.empty()) {
            state.SkipWithError("the scan found no candidate folder");
            return;
        }

        start = Clock::now();
        const QString jobId = MigrationStagingStore::instance().saveDiscovery(scan, folder);
        saveSeconds += secondsSince(start);

        start = Clock::now();
        // The baseline takes its CPU time from the same function, which keeps the CPU ratio a
        // comparison of like with like.
        const double cpuStart = bench::threadCpuSeconds();
        const MigrationExtractionResult result = extractMigrationJobFromLocation(
            scan.candidates.front().directoryPath, jobId, {}, QStringLiteral("Marg ERP"));
        extractCpu += bench::threadCpuSeconds() - cpuStart;
        extractSeconds += secondsSince(start);
        staged += result.recordsStaged;
        if (result.status == QLatin1String("failed")) {
            state.SkipWithError(result.warnings.join(u' ').toStdString().c_str());
            return;
        }

        // The baseline keeps its own clocks, so the time the benchmark itself reports leaves it
        // out.
        state.PauseTiming();
        // Taken before the baseline runs, because that points the shared store at another folder.
        const QString stagedPath = MigrationStagingStore::instance().database()->path();
        const Spent round = rawSqliteBaseline(state, stagedPath, scan, folder, staging + QStringLiteral("-baseline"));
        baseline.wall += round.wall;
        baseline.cpu += round.cpu;
        baseline.rows += round.rows;
        state.ResumeTiming();
    }
    // Phase times are means per iteration, while the rates divide the summed rows by the summed
    // seconds.
    const double n = double(state.iterations());
    const double rowsPerSecond = double(staged) / extractSeconds;
    const double baselineRowsPerSecond = double(baseline.rows) / baseline.wall;
    state.counters["scan_s"] = scanSeconds / n;
    state.counters["save_s"] = saveSeconds / n;
    state.counters["extract_s"] = extractSeconds / n;
    state.counters["extract_cpu_s"] = extractCpu / n;
    state.counters["records_staged"] = double(staged) / n;
    state.counters["staged_rows_per_s"] = rowsPerSecond;
    state.counters["staged_rows_per_cpu_s"] = double(staged) / extractCpu;
    state.counters["raw_sqlite_rows_per_s"] = baselineRowsPerSecond;
    state.counters["raw_sqlite_rows_per_cpu_s"] = double(baseline.rows) / baseline.cpu;
    // Above 1 the extraction is faster than the bare inserts. 200,000 rows extracted in 4 s are
    // 50,000 a second; against a baseline of 100,000 a second that gives 0.5.
    state.counters["extract_vs_raw_sqlite"] = rowsPerSecond / baselineRowsPerSecond;
    state.counters["extract_vs_raw_sqlite_cpu"]
        = (double(staged) / extractCpu) / (double(baseline.rows) / baseline.cpu);
    // The same ratio with the scan and the saving added to our side: with 1 s for those two, the
    // 200,000 rows take 5 s, so 40,000 a second against 100,000 gives 0.4.
    state.counters["end_to_end_vs_raw_sqlite"]
        = (double(staged) / (scanSeconds + saveSeconds + extractSeconds)) / baselineRowsPerSecond;
    state.counters["peak_rss_mib"] = bench::peakResidentMiB();
}
BENCHMARK(scanSaveExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Python's csv.reader over a file: its data rows, then the seconds the loop took by the wall
// clock and by the process's CPU clock.
const char *const kPythonCsvReader = R"(import csv, sys, time
start, cpu = time.perf_counter(), time.process_time()
count = 0
with open(sys.argv[1], encoding='utf-8', newline='') as f:
    reader = csv.reader(f)
    next(reader)
    for _ in reader:
        count += 1
print(count, time.perf_counter() - start, time.process_time() - cpu)
)";

// The reading side alone: the rows handed over as the extraction takes them, nothing stored;
// Python's csv.reader reads the same file just before, in the same run.
void readOnly(benchmark::State &state)
{
    const QString path = QDir(sourceFolder()).filePath(QStringLiteral("SalesRegister.csv"));
    qint64 rows = 0;
    double wall = 0, cpu = 0, pythonWall = 0, pythonCpu = 0;
    qint64 pythonRows = 0;
    // The callback stores nothing; DoNotOptimize keeps the compiler from treating the chunk as
    // unused.
    const MigrationPersistDelimitedRows discard
        = [](const MigrationDelimitedRowChunk &chunk, qint64, qint64, qint64) { benchmark::DoNotOptimize(&chunk); };
    for (auto _ : state) {
        state.PauseTiming();
        // With -c, Python puts the path at sys.argv[1]. The script starts its clocks itself, so
        // the start of the interpreter is not in its figures.
        const bench::PeerRun python = bench::runPeer(
            QStringLiteral("python3"), { QStringLiteral("-c"), QString::fromUtf8(kPythonCsvReader), path });
        // The script prints row count, wall seconds and CPU seconds on one line, such as "200000
        // 0.15 0.15". Any other number of fields is taken as a failed run.
        const QList<QByteArray> figures = python.output.trimmed().split(' ');
        if (!python.ok || figures.size() != 3) {
            state.SkipWithError("python3 could not read the file");
            return;
        }
        pythonRows += figures[0].toLongLong();
        pythonWall += figures[1].toDouble();
        pythonCpu += figures[2].toDouble();
        state.ResumeTiming();

        const auto start = Clock::now();
        const double cpuStart = bench::threadCpuSeconds();
        rows += extractDelimitedTextRows(QStringLiteral(","), discard, QStringLiteral("SalesRegister.csv"), path, 0)
                    .recordsFound;
        cpu += bench::threadCpuSeconds() - cpuStart;
        wall += secondsSince(start);
    }
    // QFileInfo follows a link, so a file named through the environment counts with its real size.
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
    state.counters["rows_per_second"] = double(rows) / wall;
    state.counters["rows_per_cpu_second"] = double(rows) / cpu;
    state.counters["python_rows_per_s"] = double(pythonRows) / pythonWall;
    state.counters["python_rows_per_cpu_s"] = double(pythonRows) / pythonCpu;
    // Both sides sum over the same iterations, so their rates compare directly; above 1 this
    // reader is faster than Python's.
    state.counters["vs_python"] = (double(rows) / wall) / (double(pythonRows) / pythonWall);
    state.counters["vs_python_cpu"] = (double(rows) / cpu) / (double(pythonRows) / pythonCpu);
    state.counters["peak_rss_mib"] = bench::peakResidentMiB();
}
BENCHMARK(readOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same reader with each row made into its record map, as extractDelimitedTextFile hands
// them to callers that want maps.
void readOnlyAsRecordMaps(benchmark::State &state)
{
    const QString path = QDir(sourceFolder()).filePath(QStringLiteral("SalesRegister.csv"));
    qint64 rows = 0;
    const MigrationPersistChunk discard
        = [](const MigrationRecordGroups &chunk, qint64, qint64, qint64) { benchmark::DoNotOptimize(&chunk); };
    // No peer runs inside this loop, so there is nothing to pause, and the benchmark's own timer
    // serves for the rate.
    for (auto _ : state)
        rows += extractDelimitedTextFile(QStringLiteral(","), discard, QStringLiteral("SalesRegister.csv"), path, 0)
                    .recordsFound;
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
    // kIsRate divides the total by the measured time, which UseRealTime makes wall-clock time.
    state.counters["rows_per_second"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mib"] = bench::peakResidentMiB();
}
BENCHMARK(readOnlyAsRecordMaps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same three phases on a folder holding one workbook of TARVELLO_EXTRACTION_BENCH_XLSX_ROWS
// data rows (default 500,000), written into the work folder on first use.
QString workbookFolder()
{
    // Written once per process, as the register is; an empty path tells the caller that writing
    // failed.
    static const QString folder = [] {
        const QString path = workFolder().filePath(QStringLiteral("Marg/Workbook"));
        QDir().mkpath(path);
        const char *configured = std::getenv("TARVELLO_EXTRACTION_BENCH_XLSX_ROWS");
        const qint64 rows = configured ? std::atoll(configured) : 500000;
        return bench::writeBenchWorkbook(QDir(path).filePath(QStringLiteral("Items.xlsx")), rows) ? path : QString();
    }();
    return folder;
}

void scanSaveExtractWorkbook(benchmark::State &state)
{
    const QString folder = workbookFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("the workbook could not be written");
        return;
    }
    sqlite::DatabaseFactory::installNative();
    double scanSeconds = 0, saveSeconds = 0, extractSeconds = 0;
    qint64 staged = 0, rowsRead = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The prefix keeps this staging folder apart from those of the register benchmark in the
        // same work folder.
        MigrationStagingStore::setDataFolder(
            workFolder().filePath(QStringLiteral("workbook-staging-%1").arg(state.iterations())));
        MigrationStagingStore::instance().closeAndReset();
        state.ResumeTiming();

        auto start = Clock::now();
        const MigrationFolderSelection selection(folder);
        const MigrationScanResult scan = scanMigrationFolder(selection, QStringLiteral("Marg ERP"), {});
        scanSeconds += secondsSince(start);
        if (scan.candidates.empty()) {
            state.SkipWithError("the scan found no candidate folder");
            return;
        }
        start = Clock::now();
        const QString jobId = MigrationStagingStore::instance().saveDiscovery(scan, folder);
        saveSeconds += secondsSince(start);
        start = Clock::now();
        const MigrationExtractionResult result = extractMigrationJobFromLocation(
            scan.candidates.front().directoryPath, jobId, {}, QStringLiteral("Marg ERP"));
        extractSeconds += secondsSince(start);
        // A workbook that stages nothing is an error too, even if the status is not "failed",
        // since the figures would then describe no staged data.
        if (result.status == QLatin1String("failed") || result.recordsStaged == 0) {
            state.SkipWithError(result.warnings.join(u' ').toStdString().c_str());
            return;
        }
        staged += result.recordsStaged;
        // Every row of the sheet: those staged and those only counted past the sheet's limit.
        rowsRead += result.recordsStaged + result.rowsSkipped;
    }
    const double n = double(state.iterations());
    state.counters["scan_s"] = scanSeconds / n;
    state.counters["save_s"] = saveSeconds / n;
    state.counters["extract_s"] = extractSeconds / n;
    state.counters["records_staged"] = double(staged) / n;
    // Uses all rows read, because the staged ones alone would understate the work. With 25,000
    // rows staged and 475,000 skipped in 5 s it shows 100,000 rows a second, while records_staged
    // shows 25,000.
    state.counters["sheet_rows_per_s"] = double(rowsRead) / extractSeconds;
    state.counters["peak_rss_mib"] = bench::peakResidentMiB();
}
// Process CPU time includes work done on other threads, which the time of the calling thread would
// miss.
BENCHMARK(scanSaveExtractWorkbook)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

} // namespace

// Defines the program's main, which runs the benchmarks registered in every source linked into it,
// so none of those may define a main of its own.
BENCHMARK_MAIN();
