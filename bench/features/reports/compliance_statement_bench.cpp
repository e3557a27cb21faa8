// Supplier statements: the gst-reconciliation register matching 20,000 purchase bills of 400
// suppliers against a 20,000-record statement (most bills matched, some off by an amount or
// a day, some only in the books or only on the statement, a few ambiguous), read through the
// service from a temporary database; and the statement reader on a CSV of almost 10 MB
// (the import's limit), beside Python's csv module reading the same file
// (compare_statement_with_python.py).
#include "core/database/database_helper.h"
#include "features/reports/services/compliance_export.h"
#include "features/reports/services/compliance_reports_service.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

using namespace tarvello;

namespace {

const QString kOwner = QStringLiteral("local_default_user");
constexpr int kBills = 20000;
constexpr int kSuppliers = 400;

QString gstinOf(int supplier)
{
    return QStringLiteral("27AAAPM%1C1Z5").arg(supplier, 4, 10, QLatin1Char('0'));
}

JsonMap statementRecord(int i)
{
    JsonMap record = JsonMap::object();
    // Every 50th bill is missing from the statement and replaced by one the books lack.
    const bool unknown = i % 50 == 7;
    record["supplier_gstin"] = gstinOf(i % kSuppliers).toStdString();
    record["invoice_number"] = (unknown ? "S-" : "B-") + std::to_string(i);
    record["invoice_date"]
        = QDate(2026, 1, 1).addDays(i % 365 + (i % 97 == 3 ? 1 : 0)).toString(Qt::ISODate).toStdString();
    record["taxable_value"] = 1000.0 + i % 500 + (i % 89 == 5 ? 0.05 : 0.0);
    record["total_tax"] = (1000.0 + i % 500) * 0.18;
    record["supplier_name"] = "Supplier " + std::to_string(i % kSuppliers);
    record["place_of_supply"] = "27-Maharashtra";
    record["review_note"] = i % 11 ? "" : "Checked against the portal download, \"credit note\" pending";
    return record;
}

struct Books
{
    QTemporaryDir folder;
    std::shared_ptr<sqlite::Database> db;
    std::unique_ptr<ComplianceReportsService> service;

    Books()
    {
        if (!sqlite::DatabaseFactory::isInstalled())
            sqlite::DatabaseFactory::installNative();
        db = sqlite::DatabaseFactory::open(folder.filePath(QStringLiteral("statement_bench.db")));
        DatabaseHelper::_ensureTablesExist(*db);
        DatabaseHelper::_runOpenSteps(*db);
        db->exec(QStringLiteral("BEGIN"));
        for (int s = 0; s < kSuppliers; ++s)
            db->execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, gstin, created_at) "
                                       "VALUES (?, ?, ?, 'vendor', ?, 'x')"),
                { QStringLiteral("v%1").arg(s), kOwner, QStringLiteral("Supplier %1").arg(s), gstinOf(s) });
        for (int i = 0; i < kBills; ++i) {
            const double taxable = 1000.0 + i % 500;
            // Every 400th bill number is entered twice.
            const int number = i % 400 == 1 ? i - 1 : i;
            db->execute(QStringLiteral("INSERT INTO purchases (id, user_id, supplier_id, supplier_name, "
                                       "reference_number, date, status, subtotal, tax_amount, total_amount, "
                                       "created_at) VALUES (?, ?, ?, ?, ?, ?, 'paid', ?, ?, ?, 'x')"),
                { QStringLiteral("pu-%1").arg(i), kOwner, QStringLiteral("v%1").arg(number % kSuppliers),
                    QStringLiteral("Supplier %1").arg(number % kSuppliers), QStringLiteral("B-%1").arg(number),
                    QDateTime(QDate(2026, 1, 1).addDays(i % 365), QTime(10, 30)).toString(Qt::ISODateWithMs), taxable,
                    taxable * 0.18, taxable * 1.18 });
        }
        db->exec(QStringLiteral("COMMIT"));
        service = std::make_unique<ComplianceReportsService>([this] { return db; }, [] { return kOwner; }, [] {});
        ComplianceReportsService::Rows statement;
        statement.reserve(kBills);
        for (int i = 0; i < kBills; ++i)
            statement.push_back(statementRecord(i));
        service->importStatement(QStringLiteral("2026-12"), QStringLiteral("statement.csv"), statement);
    }
};

Books &statementBooks()
{
    static Books instance;
    return instance;
}

void BM_Reconciliation(benchmark::State &state)
{
    size_t rows = 0;
    size_t matched = 0;
    for (auto _ : state) {
        const ComplianceReportsService::Rows result
            = statementBooks().service->getReportRows(QStringLiteral("gst-reconciliation"));
        rows = result.size();
        matched = size_t(std::count_if(result.begin(), result.end(),
            [](const JsonMap &row) { return row["match_status"] == "Matched — eligibility review still required"; }));
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["rows"] = double(rows);
    state.counters["matched"] = double(matched);
}
BENCHMARK(BM_Reconciliation)->Unit(benchmark::kMillisecond);

// The purchase register alone, which the matching reads its book bills from.
void BM_PurchaseRegister(benchmark::State &state)
{
    for (auto _ : state) {
        const ComplianceReportsService::Rows result
            = statementBooks().service->getReportRows(QStringLiteral("gst-purchase-itc"));
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_PurchaseRegister)->Unit(benchmark::kMillisecond);

// A register CSV of statement records, as many as stay within 10 MB.
const QByteArray &statementCsv()
{
    static const QByteArray bytes = [] {
        constexpr qsizetype limit = 10 * 1024 * 1024;
        ComplianceReportExport::Rows records;
        QByteArray csv;
        // Grow by whole batches, then drop the records past the limit.
        for (int i = 0;; ++i) {
            records.push_back(statementRecord(i));
            if (i % 5000 != 4999)
                continue;
            csv = ComplianceReportExport::csv(records);
            if (csv.size() > limit)
                break;
        }
        while (csv.size() > limit) {
            records.resize(records.size() - 500);
            csv = ComplianceReportExport::csv(records);
        }
        return csv;
    }();
    return bytes;
}

void BM_ParseCsvStatement(benchmark::State &state)
{
    const QByteArray &csv = statementCsv();
    size_t records = 0;
    for (auto _ : state) {
        const ComplianceReportExport::Rows read
            = ComplianceReportExport::parseStatement(csv, QStringLiteral("statement.csv"));
        records = read.size();
        benchmark::DoNotOptimize(read.data());
    }
    state.counters["bytes"] = double(csv.size());
    state.counters["records"] = double(records);
}
BENCHMARK(BM_ParseCsvStatement)->Unit(benchmark::kMillisecond);

// The same file through Python's csv module (best of three).
void BM_PythonCsvPeer(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("statement.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the statement for Python");
            return;
        }
        file.write(statementCsv());
    }
    QJsonObject figures;
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(TARVELLO_BENCH_DIR "/compare_statement_with_python.py"), path });
        if (!python.waitForFinished(600000) || python.exitCode() != 0) {
            state.SkipWithError(python.readAllStandardError().constData());
            return;
        }
        figures = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }
    for (const char *key : { "reader_ms", "records_ms", "records" })
        state.counters[key] = figures.value(QString::fromUtf8(key)).toDouble();
}
BENCHMARK(BM_PythonCsvPeer)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Building the books and the statement is no part of either figure.
    statementBooks();
    statementCsv();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
