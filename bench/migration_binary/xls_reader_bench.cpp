// Speed of the legacy workbook reader on one .xls file: the reader alone (every sheet, every
// cell) and the migration adapter (staged records). The file comes from TARVELLO_XLS_BENCH_FILE
// (compare_with_xlrd.py writes one and runs xlrd on the same file).
#include "libs/legacy_xls/src/xls_reader_base.h"
#include "more/data/migration_generic_extractor_internal.h"

#include <QtCore/QFile>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

// Reads the file on the first call and keeps the bytes for the whole process, so disk time stays
// out of both benchmarks. An unset variable or a file that cannot be opened gives an empty array,
// which the callers turn into a skip.
const QByteArray &benchFile()
{
    static const QByteArray bytes = [] {
        const char *path = std::getenv("TARVELLO_XLS_BENCH_FILE");
        QFile file(QString::fromLocal8Bit(path ? path : ""));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

void readAllCells(benchmark::State &state)
{
    const QByteArray &bytes = benchFile();
    if (bytes.isEmpty()) {
        state.SkipWithError("set TARVELLO_XLS_BENCH_FILE to an .xls file");
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        // Parsing starts from the raw bytes in each iteration, so the time covers opening the
        // workbook as well as walking its sheets.
        const auto reader = tarvello::legacy_xls::XlsReader::fromBytes(bytes);
        qint64 cells = 0;
        for (int i = 0; i < reader.sheetCount(); ++i) {
            const auto sheet = reader.sheet(i);
            // Rows add up over all iterations, as the rate divides them by the total time: 3
            // iterations over 10,000 rows count 30,000.
            rows += qint64(sheet.cells.size());
            for (const auto &[row, columns] : sheet.cells)
                cells += qint64(columns.size());
        }
        // Keeps the compiler from dropping the counting as unused work.
        benchmark::DoNotOptimize(cells);
    }
    state.counters["rows_per_second"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(readAllCells)->Unit(benchmark::kMillisecond);

void stageRecords(benchmark::State &state)
{
    const QByteArray &bytes = benchFile();
    if (bytes.isEmpty()) {
        state.SkipWithError("set TARVELLO_XLS_BENCH_FILE to an .xls file");
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        const auto result = tarvello::_extractXls(QStringLiteral("/bench/book.xls"), bytes);
        rows += qint64(result.records.size());
        benchmark::DoNotOptimize(result.records.data());
    }
    // Counts staged records, not sheet rows, so this rate and that of readAllCells can differ in
    // unit.
    state.counters["rows_per_second"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(stageRecords)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
