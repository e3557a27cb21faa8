// Speed and peak memory of the streaming delimited-text reader, the DBF table reader and the
// XLSX and XLS workbook readers, the time the XML readers take over an element of 40,000
// attributes, and a 32 MiB JSON array inside a small ZIP beside a JSON file of only the records
// the reader keeps of it. Target for the archive: within 2x of the file of kept records.
// The files come from TARVELLO_CSV_BENCH_FILE, TARVELLO_DBF_BENCH_FILE, TARVELLO_XLSX_BENCH_FILE
// and TARVELLO_XLS_BENCH_FILE (compare_with_peers.py writes them and runs Python's csv, dbfread,
// openpyxl and xlrd on the same files); without TARVELLO_CSV_BENCH_FILE a small delimited file
// is written to a temporary folder. `migration_readers_bench --write-xls PATH ROWS` writes a
// workbook of ROWS data rows over sheets of 20,000 (within the reader's per-sheet limit).
#include "core/zip/memory_zip_writer.h"
#include "libs/legacy_xls/xls_test_writer.h"
#include "libs/office_formats/xlsx_sheet_scanner.h"
#include "more/data/migration_dbf_extractor.h"
#include "more/data/migration_delimited_rows.h"
#include "more/data/migration_generic_extractor_internal.h"
#include "more/data/migration_streaming_extractors.h"
#include "support/peak_memory.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>

namespace {

QString envPath(const char *name)
{
    const char *path = std::getenv(name);
    return QString::fromLocal8Bit(path ? path : "");
}

// The delimited file to read: the named one, or 20,000 rows written once to a temporary folder.
QString csvFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString named = envPath("TARVELLO_CSV_BENCH_FILE");
        if (!named.isEmpty())
            return named;
        const QString written = folder.filePath(QStringLiteral("bench.csv"));
        QFile file(written);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("Item Code,Item Name,Qty,MRP,Note\n");
        for (int i = 0; i < 20000; ++i)
            file.write(QStringLiteral("%1,Item %2,%3,%4,\"said \"\"fine\"\", packed\"\n")
                           .arg(i)
                           .arg(i % 5000)
                           .arg(i % 97)
                           .arg(10.5 + i % 300)
                           .toUtf8());
        return written;
    }();
    return path;
}

void streamDelimitedFile(benchmark::State &state)
{
    const QString path = csvFile();
    const qint64 size = QFileInfo(path).size();
    if (path.isEmpty() || size <= 0) {
        state.SkipWithError("set TARVELLO_CSV_BENCH_FILE to a delimited text file");
        return;
    }
    qint64 rows = 0;
    // The rows as Stage 2 takes them (extractDelimitedTextFile also makes each a record map).
    const tarvello::MigrationPersistDelimitedRows discard
        = [](const tarvello::MigrationDelimitedRowChunk &chunk, qint64, qint64, qint64) {
              benchmark::DoNotOptimize(&chunk);
          };
    for (auto _ : state) {
        const auto result
            = tarvello::extractDelimitedTextRows(QStringLiteral(","), discard, QStringLiteral("bench.csv"), path, 0);
        rows += result.recordsFound + result.recordsSkipped;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["rows_per_second"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mib"] = tarvello::bench::peakResidentMiB();
}
BENCHMARK(streamDelimitedFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// `asTaken`: the reader the extraction runs, whose records are made one at a time as the
// staging store takes them (each made, then dropped); else every record made and held at once.
void readXlsxWorkbook(benchmark::State &state, bool asTaken)
{
    const QString path = envPath("TARVELLO_XLSX_BENCH_FILE");
    const qint64 size = QFileInfo(path).size();
    if (path.isEmpty() || size <= 0) {
        state.SkipWithError("set TARVELLO_XLSX_BENCH_FILE to an .xlsx workbook");
        return;
    }
    qint64 rows = 0;
    qint64 staged = 0;
    for (auto _ : state) {
        // Opening and reading the file is part of the work, as it is for the peer.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open TARVELLO_XLSX_BENCH_FILE");
            return;
        }
        const QByteArray bytes = file.readAll();
        const auto result = asTaken
            ? tarvello::extractGenericMigrationFileForStaging(bytes, QString(), QStringLiteral("/bench/book.xlsx"))
            : tarvello::extractGenericMigrationFile(bytes, QString(), QStringLiteral("/bench/book.xlsx"));
        if (result.recordType == QLatin1String("raw_file")) {
            state.SkipWithError(("workbook refused: " + result.warnings.join(QLatin1Char(' ')).toStdString()).c_str());
            return;
        }
        if (result.deferredRecords) {
            for (std::size_t i = 0; i < result.deferredRecords->size(); ++i) {
                const tarvello::MigrationStagedRecord record = result.deferredRecords->record(i);
                benchmark::DoNotOptimize(&record);
            }
        }
        rows += result.rowsRead;
        staged += qint64(result.recordCount());
        benchmark::DoNotOptimize(result.records.data());
    }
    state.counters["records"] = double(staged) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["rows_per_second"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mib"] = tarvello::bench::peakResidentMiB();
}
// The sheet is inflated on a second thread: its CPU time counts too.
BENCHMARK_CAPTURE(readXlsxWorkbook, records_as_taken, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(readXlsxWorkbook, all_records_held, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The sheets' typed rows alone, as the scan hands them to the workbook reader, which makes each
// row's staged record from them (readXlsxWorkbook above is both).
void scanXlsxSheets(benchmark::State &state)
{
    const QString path = envPath("TARVELLO_XLSX_BENCH_FILE");
    if (path.isEmpty() || QFileInfo(path).size() <= 0) {
        state.SkipWithError("set TARVELLO_XLSX_BENCH_FILE to an .xlsx workbook");
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open TARVELLO_XLSX_BENCH_FILE");
            return;
        }
        const QByteArray bytes = file.readAll();
        const tarvello::MemoryZip zip(bytes);
        tarvello::XlsxSharedStrings strings;
        for (const auto &entry : zip.entries()) {
            if (entry.name == QLatin1String("xl/sharedStrings.xml"))
                strings = tarvello::readXlsxSharedStrings(zip, entry);
        }
        qint64 cells = 0;
        const tarvello::XlsxRowCellsReceiver onRow
            = [&](qint64, const tarvello::XlsxRowCells &row) { cells += qint64(row.size()); };
        for (const auto &entry : zip.entries()) {
            if (!entry.name.startsWith(QLatin1String("xl/worksheets/sheet")))
                continue;
            const std::optional<qint64> elements = tarvello::scanXlsxSheet(zip, entry, strings, 25001, onRow);
            if (!elements) {
                state.SkipWithError("the scan left the sheet to the parser");
                return;
            }
            rows += *elements;
        }
        benchmark::DoNotOptimize(cells);
    }
    state.counters["rows_per_second"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mib"] = tarvello::bench::peakResidentMiB();
}
BENCHMARK(scanXlsxSheets)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The typed rows as the reader hands them over (`records`: also each row's staged record, made
// as the staging store takes it).
void readDbfTable(benchmark::State &state, bool records)
{
    const QString path = envPath("TARVELLO_DBF_BENCH_FILE");
    if (path.isEmpty() || QFileInfo(path).size() <= 0) {
        state.SkipWithError("set TARVELLO_DBF_BENCH_FILE to a .dbf table");
        return;
    }
    qint64 rows = 0;
    const tarvello::MigrationPersistDbfRows discardRows
        = [](const tarvello::MigrationDbfRowChunk &chunk, qint64, qint64, qint64) { benchmark::DoNotOptimize(&chunk); };
    const tarvello::MigrationPersistChunk discardRecords = [](const tarvello::MigrationRecordGroups &chunk, qint64,
                                                               qint64, qint64) { benchmark::DoNotOptimize(&chunk); };
    for (auto _ : state) {
        const QString name = QStringLiteral("bench/ITEMS.DBF");
        const auto result = records ? tarvello::extractDbfFileStreaming(discardRecords, name, path, 0)
                                    : tarvello::extractDbfRows(discardRows, name, path, 0);
        if (result.partial) {
            state.SkipWithError(
                ("table read in part: " + result.warnings.join(QLatin1Char(' ')).toStdString()).c_str());
            return;
        }
        rows += result.recordsFound;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
    state.counters["rows_per_second"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["rows"] = double(rows) / double(state.iterations());
    state.counters["peak_rss_mib"] = tarvello::bench::peakResidentMiB();
}
BENCHMARK_CAPTURE(readDbfTable, typed_rows, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(readDbfTable, with_records, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// `asTaken`: the reader the extraction runs, whose records are made one at a time as the
// staging store takes them (each made, then dropped); else every record made and held at once.
void readXlsWorkbook(benchmark::State &state, bool asTaken)
{
    const QString path = envPath("TARVELLO_XLS_BENCH_FILE");
    if (path.isEmpty() || QFileInfo(path).size() <= 0) {
        state.SkipWithError("set TARVELLO_XLS_BENCH_FILE to an .xls workbook");
        return;
    }
    qint64 staged = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open TARVELLO_XLS_BENCH_FILE");
            return;
        }
        const QByteArray bytes = file.readAll();
        const auto result = asTaken
            ? tarvello::extractGenericMigrationFileForStaging(bytes, QString(), QStringLiteral("/bench/book.xls"))
            : tarvello::extractGenericMigrationFile(bytes, QString(), QStringLiteral("/bench/book.xls"));
        if (result.recordType == QLatin1String("raw_file")) {
            state.SkipWithError(("workbook refused: " + result.warnings.join(QLatin1Char(' ')).toStdString()).c_str());
            return;
        }
        if (result.deferredRecords) {
            for (std::size_t i = 0; i < result.deferredRecords->size(); ++i) {
                const tarvello::MigrationStagedRecord record = result.deferredRecords->record(i);
                benchmark::DoNotOptimize(&record);
            }
        }
        staged += qint64(result.recordCount());
        benchmark::DoNotOptimize(result.records.data());
    }
    state.counters["rows_per_second"] = benchmark::Counter(double(staged), benchmark::Counter::kIsRate);
    state.counters["records"] = double(staged) / double(state.iterations());
    state.counters["peak_rss_mib"] = tarvello::bench::peakResidentMiB();
}
BENCHMARK_CAPTURE(readXlsWorkbook, records_as_taken, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(readXlsWorkbook, all_records_held, false)->Unit(benchmark::kMillisecond)->UseRealTime();

// A register-like workbook of `rows` data rows (code, name, quantity, rate) over sheets of
// 20,000 rows.
bool writeXlsWorkbook(const char *path, long rows)
{
    using tarvello::legacy_xls::test::TestSheet;
    std::vector<TestSheet> sheets;
    for (long first = 0; first < rows; first += 20000) {
        TestSheet sheet { QStringLiteral("Items %1").arg(sheets.size() + 1), {} };
        sheet.rows.push_back(
            { QStringLiteral("Item Code"), QStringLiteral("Item Name"), QStringLiteral("Qty"), QStringLiteral("MRP") });
        for (long i = first; i < qMin(rows, first + 20000); ++i)
            sheet.rows.push_back({ QStringLiteral("I%1").arg(i), QStringLiteral("Item %1").arg(i % 5000),
                double(i % 97), 10.5 + double(i % 300) });
        sheets.push_back(std::move(sheet));
    }
    // Sixteen XF records (the cells use the 16th), which other readers look a cell's type up in.
    QByteArray formats;
    for (int i = 0; i < 16; ++i)
        formats += tarvello::legacy_xls::test::biffRecord(0x00E0,
            tarvello::legacy_xls::test::u16(0) + tarvello::legacy_xls::test::u16(0)
                + tarvello::legacy_xls::test::u16(i < 15 ? 0xFFF5 : 0x0001) + QByteArray(14, '\0'));
    QFile file(QString::fromLocal8Bit(path));
    const QByteArray bytes = tarvello::legacy_xls::test::xlsFile(sheets, QStringLiteral("Workbook"), formats);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One element of 40,000 attributes: the parser compares each attribute of a tag with every
// earlier one, so the readers leave all past the 512th out before it sees them.
QByteArray manyAttributes()
{
    QByteArray xml = "<rows><row";
    for (int i = 0; i < 40000; ++i)
        xml += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    return xml + "/><row n=\"1\"/></rows>";
}

void readXmlElementOfManyAttributes(benchmark::State &state)
{
    const QByteArray bytes = manyAttributes();
    for (auto _ : state) {
        const auto result = tarvello::extractGenericMigrationFile(bytes, QString(), QStringLiteral("/bench/a.xml"));
        benchmark::DoNotOptimize(result.records.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(readXmlElementOfManyAttributes)->Unit(benchmark::kMillisecond)->UseRealTime();

void streamXmlElementOfManyAttributes(benchmark::State &state)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("attributes.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(manyAttributes()) < 0) {
        state.SkipWithError("cannot write the XML file");
        return;
    }
    file.close();
    const tarvello::MigrationPersistChunk discard = [](const tarvello::MigrationRecordGroups &chunk, qint64, qint64,
                                                        qint64) { benchmark::DoNotOptimize(&chunk); };
    for (auto _ : state) {
        const auto result = tarvello::extractXmlRecordElements(
            discard, { QStringLiteral("row") }, QStringLiteral("attributes.xml"), path, 0);
        benchmark::DoNotOptimize(result.recordsFound);
    }
}
BENCHMARK(streamXmlElementOfManyAttributes)->Unit(benchmark::kMillisecond)->UseRealTime();

// A JSON array of `records` small records, each `{"name":"Soap Bar 100g","qty":1,"rate":25.5}`.
QByteArray jsonArray(qint64 records)
{
    const QByteArray record = R"({"name":"Soap Bar 100g","qty":1,"rate":25.5})";
    QByteArray json;
    json.reserve(records * (record.size() + 1) + 2);
    json += '[';
    for (qint64 i = 0; i < records; ++i) {
        if (i)
            json += ',';
        json += record;
    }
    return json + ']';
}

// The array of 32 MiB, deflated: the archive itself is a few tens of kilobytes.
const QByteArray &zippedJsonArray()
{
    static const QByteArray zip = [] {
        constexpr qint64 kBytes = qint64(32) << 20;
        const qint64 records = kBytes / qint64(sizeof(R"({"name":"Soap Bar 100g","qty":1,"rate":25.5},)") - 1);
        tarvello::MemoryZipWriter writer;
        writer.add(QStringLiteral("items.json"), jsonArray(records), 6, QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
        return writer.finish();
    }();
    return zip;
}

void readArchivedJsonArray(benchmark::State &state, bool archived)
{
    const QByteArray bytes = archived ? zippedJsonArray() : jsonArray(tarvello::kMigrationReviewRecordLimit);
    const QString path = archived ? QStringLiteral("/bench/items.zip") : QStringLiteral("/bench/items.json");
    qint64 kept = 0;
    for (auto _ : state) {
        const auto result = tarvello::extractGenericMigrationFile(bytes, QString(), path);
        kept = qint64(result.records.size());
        benchmark::DoNotOptimize(result.records.data());
    }
    state.counters["records_kept"] = double(kept);
    state.counters["file_kib"] = double(bytes.size()) / 1024.0;
}
BENCHMARK_CAPTURE(readArchivedJsonArray, zip_of_32_mib_array, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(readArchivedJsonArray, only_the_kept_records, false)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--write-xls") == 0)
        return writeXlsWorkbook(argv[2], std::atol(argv[3])) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
