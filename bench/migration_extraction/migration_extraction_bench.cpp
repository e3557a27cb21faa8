// Stage 2 end to end on a folder holding one sales register: the Stage-1 scan, saving the scan,
// and the extraction into the staging store, each phase timed on its own; and, for the reading
// side alone, the streaming delimited reader handing its records to nothing. The same phases
// on a folder holding one large workbook.
//
// The register has TARVELLO_EXTRACTION_BENCH_ROWS rows (default 200,000, about 32 MB; 1,660,000
// make about 200 MB, which streams). TARVELLO_EXTRACTION_BENCH_FILE names a file to use instead.
#include "core/database/sqlite/sqlite_database.h"
#include "more/data/migration_extraction_service.h"
#include "more/data/migration_folder_selection.h"
#include "more/data/migration_scan_service.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_streaming_extractors.h"
#include "more/data/migration_utc_time.h"
#include "support/bench_workbook.h"
#include "support/peak_memory.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>

using namespace tarvello;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

qint64 benchRows()
{
    const char *configured = std::getenv("TARVELLO_EXTRACTION_BENCH_ROWS");
    return configured ? std::atoll(configured) : 200000;
}

QTemporaryDir &workFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tarvello-extraction-bench-XXXXXX"));
    return folder;
}

// The source folder with its one register file.
QString sourceFolder()
{
    static const QString folder = [] {
        const QString path = workFolder().filePath(QStringLiteral("Marg/Company"));
        QDir().mkpath(path);
        const QString target = QDir(path).filePath(QStringLiteral("SalesRegister.csv"));
        const char *named = std::getenv("TARVELLO_EXTRACTION_BENCH_FILE");
        if (named && *named) {
            QFile::link(QString::fromLocal8Bit(named), target);
            return path;
        }
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        std::mt19937 random(7);
        const char *parties[] = { "Ravi Traders", "Shree Medicals", "Gupta & Sons", "Om Kirana Store" };
        const char *items[] = { "Sugar 1kg", "Basmati Rice 5kg", "Paracetamol 500mg", "Toor Dal 1kg" };
        file.write("Invoice No,Date,Party Name,GSTIN,Item Name,HSN,Qty,Rate,Taxable Value,GST Amount,Net Amount\n");
        const qint64 rows = benchRows();
        for (qint64 i = 1; i <= rows; ++i) {
            const int qty = int(random() % 20) + 1;
            const double rate = double(random() % 50000) / 100.0 + 1;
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

void scanSaveExtract(benchmark::State &state)
{
    const QString folder = sourceFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("the register could not be written");
        return;
    }
    sqlite::DatabaseFactory::installNative();
    double scanSeconds = 0, saveSeconds = 0, extractSeconds = 0;
    qint64 staged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString staging = workFolder().filePath(QStringLiteral("staging-%1").arg(state.iterations()));
        MigrationStagingStore::setDataFolder(staging);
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
        staged += result.recordsStaged;
        if (result.status == QLatin1String("failed")) {
            state.SkipWithError(result.warnings.join(u' ').toStdString().c_str());
            return;
        }
    }
    const double n = double(state.iterations());
    state.counters["scan_s"] = scanSeconds / n;
    state.counters["save_s"] = saveSeconds / n;
    state.counters["extract_s"] = extractSeconds / n;
    state.counters["records_staged"] = double(staged) / n;
    state.counters["staged_rows_per_s"] = double(staged) / extractSeconds;
    state.counters["peak_rss_mib"] = bench::peakResidentMiB();
}
BENCHMARK(scanSaveExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The reading side alone: records handed over, nothing stored.
void readOnly(benchmark::State &state)
{
    const QString path = QDir(sourceFolder()).filePath(QStringLiteral("SalesRegister.csv"));
    qint64 rows = 0;
    const MigrationPersistChunk discard
        = [](const MigrationRecordGroups &chunk, qint64, qint64, qint64) { benchmark::DoNotOptimize(&chunk); };
    for (auto _ : state)
        rows += extractDelimitedTextFile(QStringLiteral(","), discard, QStringLiteral("SalesRegister.csv"), path, 0)
                    .recordsFound;
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
    state.counters["rows_per_second"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mib"] = bench::peakResidentMiB();
}
BENCHMARK(readOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same three phases on a folder holding one workbook of TARVELLO_EXTRACTION_BENCH_XLSX_ROWS
// data rows (default 500,000), written into the work folder on first use.
QString workbookFolder()
{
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
    state.counters["sheet_rows_per_s"] = double(rowsRead) / extractSeconds;
    state.counters["peak_rss_mib"] = bench::peakResidentMiB();
}
BENCHMARK(scanSaveExtractWorkbook)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
