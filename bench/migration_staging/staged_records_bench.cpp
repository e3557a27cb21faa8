// Speed of staging a large delimited file and of reviewing it, each against raw SQLite doing
// the same work in the same run.
//
// The delimited reader streams a file of TARVELLO_STAGED_BENCH_ROWS rows (default 1,000,000)
// once. Every 500-record chunk it hands over goes, in turn, to stageCheckpointChunk on the
// store's file and to a baseline on a second file of the same schema: prepared inserts of the
// same final values (mapped, encoded and given ids outside its timing), the same checkpoint
// read and update, one transaction per chunk, the same (default) pragmas. Taking the chunks in
// turn lets both sides feel the same disk and the same machine load. Only the two calls are
// timed, not the reader.
//
// Then the review queries on the staged rows: a search with its count, and the page at offset
// 100,000, each against the same statements stepped through the C API.
#include "more/data/migration_record_mapper.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_streaming_extractors.h"
#include "more/data/migration_utc_time.h"
#include "more/domain/migration/migration_scan_models.h"
#include "support/peak_memory.h"
#include "support/raw_sqlite_staging.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <random>

using namespace tarvello;
using bench::FinalRow;
using bench::RawStaging;
using bench::threadCpuSeconds;

namespace {

using Clock = std::chrono::steady_clock;

// The count comes straight from atoll, so text that doesn't start with a number gives 0 and the
// register then holds only its header line. Setting 50000 gives a 50,000-row file under its own
// name, beside one of any other size.
qint64 benchRows()
{
    const char *configured = std::getenv("TARVELLO_STAGED_BENCH_ROWS");
    return configured ? std::atoll(configured) : 1000000;
}

// Made on first use and kept for the whole process, because the register, the baseline file and
// the store's file all live in it and the review benchmarks still read the last of these after
// staging has ended. The folder is deleted when the static is destroyed at normal exit.
QTemporaryDir &workFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tarvello-staged-bench-XXXXXX"));
    return folder;
}

// A sales register export: eleven columns of varied text, about 160 bytes a row.
QString registerFile(qint64 rows)
{
    const QString path = workFolder().filePath(QStringLiteral("SalesRegister-%1.csv").arg(rows));
    // The name carries the row count, so a file already written in this run is reused only for the
    // same size.
    if (QFile::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // A fixed seed, so repeated runs of one build stage the same text and their figures can be
    // compared.
    std::mt19937 random(7);
    const char *parties[] = { "Ravi Traders", "Shree Medicals", "Gupta & Sons", "Om Kirana Store", "Patel Agencies" };
    const char *items[] = { "Sugar 1kg", "Basmati Rice 5kg", "Paracetamol 500mg", "Toor Dal 1kg", "Soap 100g" };
    file.write("Invoice No,Date,Party Name,GSTIN,Item Name,HSN,Qty,Rate,Taxable Value,GST Amount,Net Amount\n");
    QByteArray line;
    for (qint64 i = 1; i <= rows; ++i) {
        // Quantities run from 1 to 20, and rates from 1.00 to 500.99.
        const int qty = int(random() % 20) + 1;
        const double rate = double(random() % 50000) / 100.0 + 1;
        // Row 10 becomes invoice INV-100003 (10 / 3 = 3) dated 2024-05-11: month 4 + 10 % 9 = 5,
        // day 1 + 10 % 28 = 11. Months stay within 04 to 12 and days within 01 to 28, so each date
        // exists. Integer division gives up to three consecutive rows the same invoice number.
        line = QByteArray("INV-") + QByteArray::number(100000 + i / 3) + ",2024-"
            + QByteArray::number(4 + int(i % 9)).rightJustified(2, '0') + '-'
            + QByteArray::number(1 + int(i % 28)).rightJustified(2, '0') + ",\"" + parties[random() % 5] + "\",27AAB"
            + QByteArray::number(int(random() % 100000)) + "Z1," + items[random() % 5] + ","
            + QByteArray::number(1000 + int(random() % 9000)) + ',' + QByteArray::number(qty) + ','
            + QByteArray::number(rate, 'f', 2) + ',' + QByteArray::number(qty * rate, 'f', 2) + ','
            + QByteArray::number(qty * rate * 0.18, 'f', 2) + ',' + QByteArray::number(qty * rate * 1.18, 'f', 2)
            + '\n';
        file.write(line);
    }
    return path;
}

// A fresh staging file in `name` with one job, one source file and its open checkpoint.
struct StagingFile
{
    // The ids belong to the database at `path`. The two sides are separate files, so each must be
    // written with its own pair.
    QString path, jobId, fileId;
};

StagingFile freshStagingFile(const QString &name)
{
    MigrationStagingStore &store = MigrationStagingStore::instance();
    // The store is closed before its folder is deleted, so no open connection is left on a removed
    // database. The new folder is set before saveDiscovery, the first call here that needs the
    // database.
    store.closeAndReset();
    const QString folder = workFolder().filePath(name);
    QDir(folder).removeRecursively();
    MigrationStagingStore::setDataFolder(folder);
    std::vector<MigrationScannedFile> files;
    files.emplace_back(QStringLiteral("SalesRegister.csv"), QStringLiteral("Sales/SalesRegister.csv"), 1, QString(),
        QStringLiteral("CSV"), QString(), MigrationDataKind::unknown, std::nullopt, std::nullopt, QStringList());
    std::vector<MigrationLocationCandidate> candidates;
    const MigrationScanResult scan(
        QStringLiteral("Marg ERP"), 1, 1, 1, 1, false, std::move(files), std::move(candidates), QStringList());
    StagingFile staging;
    staging.jobId = store.saveDiscovery(scan, QStringLiteral("D:/Data"));
    // The scan above lists a single file, so the front row is that file.
    staging.fileId = store.sourceFilesForJob(staging.jobId).front().value(QStringLiteral("id")).toString();
    store.markSourceFileProcessing(staging.jobId, staging.fileId, QString(), 1);
    staging.path = store.database()->path();
    return staging;
}

// What the review benchmarks read: the store's file after the staging run.
StagingFile &stagedFile()
{
    // Filled at the end of stageCheckpointChunks. An empty path means that benchmark hasn't run,
    // which reviewQuery tests before using it.
    static StagingFile file;
    return file;
}

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Both databases are made through the store, so they share one schema. The persist callback then
// runs for each chunk the reader hands over: it times the store's call, builds the final rows off
// the clock, and times the baseline on those rows.
void stageCheckpointChunks(benchmark::State &state)
{
    sqlite::DatabaseFactory::installNative();
    const qint64 rows = benchRows();
    const QString csv = registerFile(rows);
    for (auto _ : state) {
        // The order matters: the store is a single instance that works on one folder at a time.
        // The baseline file is made first and released for RawStaging, and the "store" file comes
        // last, so the store still points at it during staging and in the later review benchmarks.
        const StagingFile baselineFile = freshStagingFile(QStringLiteral("baseline"));
        MigrationStagingStore::instance().closeAndReset();
        const StagingFile storeFile = freshStagingFile(QStringLiteral("store"));
        RawStaging baseline(baselineFile.path, baselineFile.jobId.toStdString(), baselineFile.fileId.toStdString());

        Clock::duration storeTime {}, baselineTime {};
        double storeCpu = 0, baselineCpu = 0;
        MigrationRecordMapper mapper;
        std::vector<FinalRow> finals;
        bool failed = false;
        const MigrationPersistChunk persist
            = [&](const MigrationRecordGroups &chunk, qint64 offset, qint64 found, qint64 skipped) {
                  // Once the baseline has failed, later chunks are passed over on both sides. The
                  // reader still runs to the end of the file.
                  if (failed)
                      return;
                  // Wall and CPU time are read right around the call and summed over the chunks,
                  // so reading and parsing between two calls count for neither side.
                  const Clock::time_point start = Clock::now();
                  const double cpuStart = threadCpuSeconds();
                  MigrationStagingStore::instance().stageCheckpointChunk(
                      chunk, storeFile.jobId, offset, found, skipped, storeFile.fileId);
                  storeCpu += threadCpuSeconds() - cpuStart;
                  storeTime += Clock::now() - start;

                  // Cleared, not rebuilt, so the vector keeps its capacity from one chunk to the
                  // next.
                  finals.clear();
                  for (const MigrationRecordGroups::Group &group : chunk.groups()) {
                      const std::string type = group.first.toStdString();
                      for (const MigrationStagedRecord &record : group.second) {
                          const MigrationRecordMapper::Review review = mapper.review(record, type);
                          finals.push_back({ QUuid::createUuid().toByteArray(QUuid::WithoutBraces),
                              review.stagingType(type), record["source_key"].get<std::string>(),
                              record["source_locator"].get<std::string>(), migrationPayloadText(record["raw"]),
                              MigrationRecordMapper::normalizedPayloadText(record, *review.mapping) });
                      }
                  }
                  const Clock::time_point baselineStart = Clock::now();
                  const double baselineCpuStart = threadCpuSeconds();
                  failed = !baseline.stage(state, finals, offset, found, skipped);
                  baselineCpu += threadCpuSeconds() - baselineCpuStart;
                  baselineTime += Clock::now() - baselineStart;
              };
        extractDelimitedTextFile(QStringLiteral(","), persist, QStringLiteral("Sales/SalesRegister.csv"), csv, 0);
        // The reported time is the store's alone. The baseline shows up only in the counters.
        state.SetIterationTime(seconds(storeTime));
        state.counters["store_rows_per_s"] = double(rows) / seconds(storeTime);
        state.counters["raw_sqlite_rows_per_s"] = double(rows) / seconds(baselineTime);
        // Baseline time over store time, so higher is better for the store: 8 s against 10 s gives
        // 0.8. The review benchmarks divide the other way round.
        state.counters["store_vs_raw_sqlite"] = seconds(baselineTime) / seconds(storeTime);
        state.counters["store_vs_raw_sqlite_cpu"] = baselineCpu / storeCpu;
        stagedFile() = storeFile;
    }
    state.counters["peak_rss_mib"] = bench::peakResidentMiB();
}
// One iteration stages the whole file. It is registered before the review benchmarks because they
// read the database it leaves behind.
BENCHMARK(stageCheckpointChunks)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// ---- Review queries ----------------------------------------------------------------------

// The store's two page statements stepped through the C API, every column read as the store
// reads it (text copied out), with the same bound values.
struct Spent
{
    // Wall time includes waiting for the disk and CPU time doesn't, so the two ratios help tell
    // slow I/O from extra work.
    double wall = 0, cpu = 0;
};

// Opens its own read-only connection before the clock starts and closes it after the clock stops.
// Preparing, binding, stepping and copying are all timed.
Spent bareSeconds(benchmark::State &state, const char *countSql, const char *pageSql,
    const std::vector<std::string> &values, qint64 limit, qint64 offset)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(stagedFile().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const Clock::time_point start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    for (const char *sql : { countSql, pageSql }) {
        sqlite3_stmt *statement = nullptr;
        if (!bench::sqliteOk(state, db, sqlite3_prepare_v2(db, sql, -1, &statement, nullptr)))
            break;
        int position = 1;
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so `values` must stay
        // unchanged until the statement is finalized. The caller holds it throughout.
        for (const std::string &value : values)
            sqlite3_bind_text(statement, position++, value.data(), int(value.size()), SQLITE_STATIC);
        // Only the page statement ends in LIMIT and OFFSET. With a search they take positions 4
        // and 5, after job, type and pattern; without one they take 3 and 4.
        if (sql == pageSql) {
            sqlite3_bind_int64(statement, position++, limit);
            sqlite3_bind_int64(statement, position++, offset);
        }
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const unsigned char *text = sqlite3_column_text(statement, c);
                // A NULL column comes back as a null pointer, which must not reach std::string.
                // The byte sum is passed to DoNotOptimize so that the copies can't be dropped as
                // unused.
                bytes += text ? std::string(reinterpret_cast<const char *>(text)).size() : 0;
            }
        }
        benchmark::DoNotOptimize(bytes);
        sqlite3_finalize(statement);
    }
    const Spent spent { seconds(Clock::now() - start), threadCpuSeconds() - cpuStart };
    sqlite3_close_v2(db);
    return spent;
}

const char *const kFrom = " FROM staged_records r JOIN source_files f ON f.id = r.source_file_id";
const std::string kPageColumns
    = "SELECT r.id, r.record_type, r.source_key, r.source_locator, r.source_document_key, r.financial_year, "
      "r.transaction_date, r.party_source_key, r.item_source_key, r.quantity, r.gross_amount, r.discount_amount, "
      "r.net_amount, r.tax_amount, r.amount_paid, r.reridar_due, r.source_grand_total, r.raw_payload_json, "
      "r.normalized_payload_json, r.validation_status, f.file_name, f.relative_path, f.format";
// `IS NULL` yields 0 or 1, so rows with a financial year come first, newest year leading, and
// those without one come last.
const std::string kOrder
    = " ORDER BY r.financial_year IS NULL, r.financial_year DESC, f.relative_path, r.source_locator LIMIT ? OFFSET ?";

void reviewQuery(benchmark::State &state, const QString &search, int offset)
{
    // Happens when a benchmark filter leaves the staging run out.
    if (stagedFile().path.isEmpty()) {
        state.SkipWithError("the staging benchmark did not run");
        return;
    }
    const StagingFile &file = stagedFile();
    const QStringList types = { QStringLiteral("sales_transaction_candidate") };
    std::string conditions = " WHERE r.job_id = ? AND r.record_type IN (?)";
    std::vector<std::string> values = { file.jobId.toStdString(), types.front().toStdString() };
    if (!search.isEmpty()) {
        // `?3` is numbered so that one bound pattern serves all six comparisons. The plain `?`
        // marks after it in kOrder continue from 4.
        conditions += " AND (r.source_locator LIKE ?3 ESCAPE '\\' OR COALESCE(r.source_key, '') LIKE ?3 ESCAPE '\\' "
                      "OR r.raw_payload_json LIKE ?3 ESCAPE '\\' OR r.normalized_payload_json LIKE ?3 ESCAPE '\\' "
                      "OR f.file_name LIKE ?3 ESCAPE '\\' OR f.relative_path LIKE ?3 ESCAPE '\\')";
        // The term goes in unescaped, so `%`, `_` or a backslash in it would act as a pattern
        // character. The term used below has none.
        values.push_back("%" + search.toStdString() + "%");
    }
    const std::string countSql = "SELECT COUNT(*)" + std::string(kFrom) + conditions;
    const std::string pageSql = kPageColumns + kFrom + conditions + kOrder;

    Spent storeTotal, bareTotal;
    qint64 total = 0;
    int round = 0;
    for (auto _ : state) {
        // The two sides in turn, the first one changing every round, so that neither always
        // meets the page cache the other has just filled.
        const auto bare = [&] {
            const Spent spent = bareSeconds(state, countSql.c_str(), pageSql.c_str(), values, 100, offset);
            bareTotal.wall += spent.wall;
            bareTotal.cpu += spent.cpu;
        };
        // Round 0 runs the store first: the test sees 0, `round` becomes 1, and the check after
        // the store call runs the bare side. Round 1 runs the bare side here, `round` becomes 2,
        // and the later check fails. Each iteration thus runs the bare side exactly once.
        if (round++ % 2 == 1)
            bare();
        const Clock::time_point start = Clock::now();
        const double cpuStart = threadCpuSeconds();
        const MigrationStagingStore::StagedRecordPage page
            = MigrationStagingStore::instance().stagedRecordPage(std::nullopt, file.jobId, 100, offset, types, search);
        const double storeSeconds = seconds(Clock::now() - start);
        storeTotal.cpu += threadCpuSeconds() - cpuStart;
        storeTotal.wall += storeSeconds;
        total = page.totalCount;
        if (round % 2 == 1)
            bare();
        state.SetIterationTime(storeSeconds);
    }
    state.counters["total_count"] = double(total);
    // Store time over bare time, so lower is better here: 30 ms against 20 ms gives 1.5.
    state.counters["store_vs_bare_sql"] = storeTotal.wall / bareTotal.wall;
    state.counters["store_vs_bare_sql_cpu"] = storeTotal.cpu / bareTotal.cpu;
    state.counters["peak_rss_mib"] = bench::peakResidentMiB();
}

void searchWithCount(benchmark::State &state)
{
    // The register draws each party at random from five, so about one row in five holds this name.
    reviewQuery(state, QStringLiteral("Gupta & Sons"), 0);
}
// Two iterations let each side go first once.
BENCHMARK(searchWithCount)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void pageAtOffset100000(benchmark::State &state)
{
    // An empty search leaves out the LIKE conditions. SQLite still has to step past the first
    // 100,000 sorted rows before it returns the 100 asked for, and that is the cost measured here.
    reviewQuery(state, QString(), 100000);
}
BENCHMARK(pageAtOffset100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
