// The sales register document over a long period: 10,000 invoices of five lines each, from
// the invoice rows to the file in the temporary folder (settings, item reads, the
// document text, the ZIP and the write), and the peak memory that adds to the process.
#include "core/database/database_helper.h"
#include "features/reports/data/sales_report_docx_service.h"
#include "support/bench_main.h"
#include "support/peak_memory.h"
#include "support/work_folder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tarvello;

namespace {

// Fills the books with invoices once, then times reading them all back and writing the sales
// register document, three times over. buildShop has to run first, since it also sets the folders
// for the database and for the written file. The counters give the mean reading time, the size of
// the last file and the rise in peak memory.
constexpr int kInvoices = 10000;
constexpr int kLines = 5;

using bench::workFolder;

void buildShop()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    if (!sqlite::DatabaseFactory::isInstalled())
        sqlite::DatabaseFactory::installNative();
    bench::keepBooksInWorkFolder();
    // Qt takes its temporary folder from TMPDIR on Unix, so the written documents land in the work
    // folder.
    qputenv("TMPDIR", workFolder().path().toUtf8());
    auto db = DatabaseHelper::instance().database();
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    sqlite::Transaction transaction(*db);
    sqlite::Statement invoice = db->prepare(QStringLiteral(
        "INSERT INTO invoices (id, user_id, invoice_number, date, customer_name, total_amount, status, payment_method,"
        " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    sqlite::Statement line = db->prepare(QStringLiteral(
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit, unit_price, total)"
        " VALUES (?, ?, 'p1', ?, ?, 'pcs', ?, ?)"));
    const QString owner = DatabaseHelper::_currentUserId();
    for (int i = 0; i < kInvoices; ++i) {
        const QString id = QStringLiteral("i%1").arg(i);
        // Dates cover 300 days, 1 April 2025 to 25 January 2026, all within the period the report
        // is asked for.
        const QString date = QDateTime(QDate(2025, 4, 1).addDays(i % 300), QTime(10, 0)).toString(Qt::ISODate);
        invoice.bindAll({ id, owner, QStringLiteral("INV-%1").arg(i), date, QStringLiteral("Customer & Sons %1").arg(i),
            250.0, i % 50 == 0 ? QStringLiteral("cancelled") : QStringLiteral("paid"),
            i % 3 == 0 ? QStringLiteral("UPI") : QStringLiteral("Cash"), date });
        invoice.step();
        // A SQLite statement has to be reset after a step before it can take new values.
        invoice.reset();
        for (int l = 0; l < kLines; ++l) {
            // The & in customer names and the < > in item names are special characters in the
            // document's XML. Five lines of 2.5 × 20 = 50 make up the invoice's 250.
            line.bindAll({ QStringLiteral("%1-%2").arg(id).arg(l), id, QStringLiteral("Basmati Rice <%1>").arg(l), 2.5,
                20.0, 50.0 });
            line.step();
            line.reset();
        }
    }
    transaction.commit();
}

void BM_SalesRegisterDocx(benchmark::State &state)
{
    buildShop();
    // Taken after the shop is built. A peak never falls, so the growth counts only what goes above
    // the highest point reached by then.
    const double before = bench::peakResidentMiB();
    qint64 bytes = 0;
    qint64 readMs = 0;
    for (auto _ : state) {
        QElapsedTimer read;
        read.start();
        const std::vector<JsonMap> invoices = DatabaseHelper::instance().getInvoices();
        readMs += read.elapsed();
        const SalesReportFile file = SalesReportDocxService::writeReport(invoices, QStringLiteral("This FY"),
            QDateTime(QDate(2025, 4, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 31), QTime(23, 0)));
        bytes = QFileInfo(file.path).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["invoice_read_ms"] = double(readMs) / double(state.iterations());
    state.counters["file_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_growth_MiB"] = bench::peakResidentMiB() - before;
}
BENCHMARK(BM_SalesRegisterDocx)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
