// The register files for 5,000 rows of 15 columns (text, Hindi names, amounts, whole
// numbers, flags, nulls): CSV, XLSX, JSON and PDF, each with its size, and the PDF's time
// per page. Python's csv module and openpyxl's write-only workbook write the same rows
// (compare_exports_with_python.py), so the figures stand beside a known peer.
#include "features/reports/services/compliance_export.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

using namespace tarvello;

namespace {

constexpr int kRows = 5000;

// The rows are built on the first call and handed out by reference afterwards, so the CSV, XLSX,
// JSON, PDF and Python benchmarks all write identical data. Each field depends only on the index,
// which makes sizes comparable between runs.
const ComplianceReportExport::Rows &benchRows()
{
    static const ComplianceReportExport::Rows rows = [] {
        ComplianceReportExport::Rows result;
        result.reserve(kRows);
        const char *const patients[] = { "Walk-in", "रमेश कुमार", "Sunita Devi", "अनीता शर्मा" };
        for (int i = 0; i < kRows; ++i) {
            JsonMap row = JsonMap::object();
            row["invoice_number"] = "INV-" + std::to_string(100000 + i);
            // Starting at 10 keeps the day at two digits without padding: i = 25 gives 10 + 5, so
            // 2026-10-15, and the highest day is 29.
            row["invoice_date"] = "2026-10-" + std::to_string(10 + i % 20) + "T10:15:00";
            row["patient_name"] = patients[i % 4];
            // Every third row holds a comma, which a CSV writer has to quote; the quotation marks
            // in the medicine name have to be escaped as well.
            row["prescriber_name"] = i % 3 ? "Dr. Mehta" : "Dr. Iyer, MBBS";
            row["medicine_name"] = "Amoxicillin 500 mg \"Cap\" #" + std::to_string(i % 97);
            row["batch_number"] = "B" + std::to_string(i % 311);
            // The fixed zero before the month holds because 1 + i % 9 stays within 1 to 9.
            row["expiry_date"] = "2028-0" + std::to_string(1 + i % 9) + "-01";
            row["drug_schedule"] = i % 5 ? "H" : "H1";
            row["quantity"] = 1 + i % 12;
            row["rate"] = 12.5 + (i % 40) * 1.25;
            row["taxable_value"] = 100.0 + i * 0.37;
            row["gst_rate"] = 12;
            row["prescription_verified"] = i % 2 == 0;
            // Rows 0, 7, 14 and so on carry text that starts with an equals sign, which a
            // spreadsheet could take for a formula; the others carry null. Both branches are
            // wrapped in JsonMap because the conditional needs one common type.
            row["review_note"] = i % 7 ? JsonMap(nullptr) : JsonMap("=review — missing prescriber");
            row["customer_gstin"] = i % 5 ? JsonMap("") : JsonMap("29AABCN1234F1Z8");
            result.push_back(std::move(row));
        }
        return result;
    }();
    return rows;
}

void BM_Csv(benchmark::State &state)
{
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = ComplianceReportExport::csv(benchRows());
        size = bytes.size();
        // Keeps the compiler from dropping the export as an unused result.
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond);

void BM_Xlsx(benchmark::State &state)
{
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = ComplianceReportExport::xlsx(
            QStringLiteral("All Time"), benchRows(), QStringLiteral("shop-a"), QStringLiteral("Schedule H register"));
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Xlsx)->Unit(benchmark::kMillisecond);

void BM_Json(benchmark::State &state)
{
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = ComplianceReportExport::json(
            QStringLiteral("All Time"), QStringLiteral("schedule-h"), benchRows(), QStringLiteral("shop-a"));
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Json)->Unit(benchmark::kMillisecond);

int pageCountOf(const QByteArray &pdf)
{
    // Each page object names its type once; the page tree node says "/Pages".
    int count = 0;
    // Each search resumes one byte after the previous match and ends when indexOf returns -1, so
    // data without a match gives 0. The name has to stand in the PDF as plain text with exactly
    // one space.
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1)) {
        // The searched text is 11 characters long, so at + 11 is the character right after it. An
        // "s" there means the tree node; a match at the very end of the data yields an empty
        // string and still counts.
        if (pdf.mid(at + 11, 1) != "s")
            ++count;
    }
    return count;
}

void BM_Pdf(benchmark::State &state)
{
    qsizetype size = 0;
    int pages = 0;
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray bytes = ComplianceReportExport::pdf(
            QStringLiteral("All Time"), benchRows(), QStringLiteral("shop-a"), QStringLiteral("Schedule H register"));
        // Read before the pages are counted, so ms_per_page covers the export alone, while the
        // benchmark's own time also includes the scan in pageCountOf.
        totalMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        size = bytes.size();
        pages = pageCountOf(bytes);
    }
    state.counters["bytes"] = static_cast<double>(size);
    state.counters["pages"] = pages;
    // The total spans all iterations, so it is divided by their number and then by the pages of
    // the last document: 1200 ms over 3 iterations of 100 pages gives 4 ms. Without pages the
    // counter is 0 instead of a division by zero.
    state.counters["ms_per_page"] = pages > 0 ? totalMs / static_cast<double>(state.iterations()) / pages : 0;
}
BENCHMARK(BM_Pdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows through Python's csv module and openpyxl (best of three each).
void BM_PythonPeers(benchmark::State &state)
{
    // Deletes the folder when the function returns, so it has to stay in scope until the Python
    // process has read the file.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rows.json"));
    {
        JsonMap data = JsonMap::object();
        const QStringList columns = ComplianceReportExport::columns(benchRows());
        JsonMap names = JsonMap::array();
        for (const QString &column : columns)
            names.push_back(column.toStdString());
        JsonMap rows = JsonMap::array();
        for (const JsonMap &row : benchRows()) {
            JsonMap values = JsonMap::array();
            // A key the row lacks becomes null, so the values keep their positions under the
            // column names.
            for (const QString &column : columns)
                values.push_back(row.value(column.toStdString(), JsonMap()));
            rows.push_back(std::move(values));
        }
        data["columns"] = std::move(names);
        data["rows"] = std::move(rows);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the rows for Python");
            return;
        }
        // The enclosing block ends right after this, and the destructor of the file flushes and
        // closes it before Python opens the path.
        file.write(QByteArray::fromStdString(data.dump()));
    }
    QJsonObject figures;
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(TARVELLO_BENCH_DIR "/compare_exports_with_python.py"), path });
        // Waits up to ten minutes. A process that cannot start, runs too long or exits with an
        // error skips the benchmark, with whatever it wrote to standard error as the message.
        if (!python.waitForFinished(600000) || python.exitCode() != 0) {
            state.SkipWithError(python.readAllStandardError().constData());
            return;
        }
        figures = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }
    // The counters come from the script's own JSON, apart from the benchmark time, which also
    // includes starting the interpreter. A missing key reads as 0.
    for (const char *key : { "csv_ms", "csv_bytes", "xlsx_ms", "xlsx_bytes" })
        state.counters[key] = figures.value(QString::fromUtf8(key)).toDouble();
}
BENCHMARK(BM_PythonPeers)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the QGuiApplication is constructed, since that loads the platform
    // plugin. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
