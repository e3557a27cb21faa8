// Benchmarks of the business database: opening and vault-copying a large shop's file, and
// posting sales against the same rows written with raw prepared statements.
#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/platform/platform_services.h"
#include "support/large_shop.h"

#include "core/platform/clock.h"
#include "support/bench_main.h"
#include "support/work_folder.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <ctime>

using namespace tarvello;

#ifndef TARVELLO_BENCH_SALES
#define TARVELLO_BENCH_SALES 10000
#endif

namespace {

using bench::workFolder;

void pointHelperAt(const QString &name)
{
    DatabaseHelper::instance().closeAndReset();
    DatabaseHelper::waitForBackgroundWork();
    DatabaseHelper::setBaseFolders(workFolder().filePath(name + QStringLiteral("/local")),
        workFolder().filePath(name + QStringLiteral("/roaming")));
}

// 20,000 products, 100,000 invoices and 400,000 lines, built once.
void buildLargeShop()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    pointHelperAt(QStringLiteral("large"));
    auto db = DatabaseHelper::instance().database();
    bench::addLargeShop(*db);
}

void BM_OpenLargeDatabase(benchmark::State &state)
{
    buildLargeShop();
    for (auto _ : state) {
        DatabaseHelper::instance().closeAndReset();
        DatabaseHelper::waitForBackgroundWork();
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(DatabaseHelper::instance().database());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        DatabaseHelper::waitForBackgroundWork();
    }
}
BENCHMARK(BM_OpenLargeDatabase)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A file from before the per-month and per-year sale totals: its first open makes the
// four tables and fills them from its 400,000 lines, once. Each round drops them on a
// connection of its own and times the open that makes them again.
void BM_OpenLargeDatabaseFillingPeriodTotals(benchmark::State &state)
{
    buildLargeShop();
    const QString path = DatabaseHelper::instance().database()->path();
    // The processor time of the whole process, which the machine's load stretches less.
    const auto processSeconds = [] {
        timespec now {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    double cpuSeconds = 0;
    for (auto _ : state) {
        DatabaseHelper::instance().closeAndReset();
        DatabaseHelper::waitForBackgroundWork();
        {
            auto db = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
            for (const char *table :
                { "sale_totals_months", "sale_totals_slabs", "sale_totals_years", "sale_totals_slab_years" })
                db->exec(QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(table));
            db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        const double cpu = processSeconds();
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(DatabaseHelper::instance().database());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        cpuSeconds += processSeconds() - cpu;
        DatabaseHelper::waitForBackgroundWork();
    }
    state.counters["cpu_s"] = cpuSeconds / double(state.iterations());
    state.counters["month_rows"] = double(DatabaseHelper::instance()
                                              .database()
                                              ->scalar(QStringLiteral("SELECT COUNT(*) FROM sale_totals_months"))
                                              .toLongLong());
}
BENCHMARK(BM_OpenLargeDatabaseFillingPeriodTotals)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_VaultCopyLargeDatabase(benchmark::State &state)
{
    buildLargeShop();
    auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTime());
    platform::setClock(clock);
    DatabaseHelper::instance().database();
    DatabaseHelper::waitForBackgroundWork();
    for (auto _ : state) {
        clock->advanceMs(5000);
        DatabaseHelper::syncShadowVault();
    }
    platform::resetToDefaults();
}
BENCHMARK(BM_VaultCopyLargeDatabase)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PlainVacuumIntoLargeDatabase(benchmark::State &state)
{
    buildLargeShop();
    const QString path = DatabaseHelper::instance().database()->path();
    const QString target = workFolder().filePath(QStringLiteral("vacuum-copy.db"));
    for (auto _ : state) {
        QFile::remove(target);
        auto source = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
        source->execute(QStringLiteral("VACUUM INTO ?"), { target });
    }
}
BENCHMARK(BM_PlainVacuumIntoLargeDatabase)->Iterations(3)->Unit(benchmark::kMillisecond);

JsonMap saleInvoice(int n)
{
    JsonMap row = JsonMap::object();
    row["id"] = QStringLiteral("s%1").arg(n).toStdString();
    row["invoice_number"] = QStringLiteral("S-%1").arg(n).toStdString();
    row["date"] = "2026-04-01T10:00:00.000";
    row["customer_name"] = "Walk-in Customer";
    row["total_amount"] = 500.0;
    row["paid_amount"] = 500.0;
    row["remaining_amount"] = 0.0;
    row["status"] = "paid";
    row["payment_method"] = "Cash";
    row["created_at"] = "2026-04-01T10:00:00.000";
    return row;
}

std::vector<JsonMap> saleLines(int n)
{
    std::vector<JsonMap> lines;
    for (int j = 0; j < 5; ++j) {
        JsonMap line = JsonMap::object();
        line["id"] = QStringLiteral("s%1_%2").arg(n).arg(j).toStdString();
        line["product_id"] = QStringLiteral("p%1").arg((n * 5 + j) % 20000).toStdString();
        line["item_name_snapshot"] = "Product";
        line["quantity"] = 1.0;
        line["unit"] = "pcs";
        line["unit_price"] = 100.0;
        line["total"] = 100.0;
        line["purchase_price_snapshot"] = 40.0;
        lines.push_back(line);
    }
    return lines;
}

void BM_PostSales(benchmark::State &state)
{
    static int round = 0;
    pointHelperAt(QStringLiteral("sales%1").arg(round++));
    bench::addProducts(*DatabaseHelper::instance().database(), 20000);
    DatabaseHelper::waitForBackgroundWork();
    // With a clock that stands still only the first vault copy runs: the posting alone.
    if (state.range(1) == 0)
        platform::setClock(std::make_shared<ManualClock>(QDateTime::currentDateTime()));
    const int sales = int(state.range(0));
    for (auto _ : state) {
        for (int n = 0; n < sales; ++n)
            DatabaseHelper::instance().insertInvoice(saleInvoice(n), saleLines(n));
    }
    platform::resetToDefaults();
    state.counters["sales_per_second"]
        = benchmark::Counter(double(sales) * double(state.iterations()), benchmark::Counter::kIsRate);
    DatabaseHelper::waitForBackgroundWork();
}
BENCHMARK(BM_PostSales)
    ->Args({ TARVELLO_BENCH_SALES, 1 })
    ->Args({ TARVELLO_BENCH_SALES, 0 })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The same rows a posted sale writes, with statements prepared once.
void BM_RawPreparedSales(benchmark::State &state)
{
    static int round = 0;
    pointHelperAt(QStringLiteral("raw%1").arg(round++));
    auto db = DatabaseHelper::instance().database();
    bench::addProducts(*db, 20000);
    DatabaseHelper::waitForBackgroundWork();
    sqlite::Statement invoice = db->prepare(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, customer_name, total_amount, paid_amount, remaining_amount, "
        "status, payment_method, created_at, user_id, updated_at) VALUES (?, ?, ?, 'Walk-in Customer', 500, 500, 0, "
        "'paid', 'Cash', ?, 'local_default_user', ?)"));
    sqlite::Statement payment = db->prepare(QStringLiteral(
        "INSERT INTO invoice_payments (id, user_id, invoice_id, customer_name, amount, payment_method, note, date, "
        "created_at) VALUES (?, 'local_default_user', ?, 'Walk-in Customer', 500, 'Cash', ?, ?, ?)"));
    sqlite::Statement line = db->prepare(QStringLiteral(
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit, stock_quantity, "
        "unit_price, total, purchase_price_snapshot) VALUES (?, ?, ?, 'Product', 1, 'pcs', 1, 100, 100, 40)"));
    sqlite::Statement stock = db->prepare(
        QStringLiteral("UPDATE products SET current_stock = current_stock - 1, updated_at = ? WHERE id = ?"));
    sqlite::Statement movement = db->prepare(QStringLiteral(
        "INSERT INTO stock_movements (id, user_id, item_id, type, quantity, reference_id, previous_quantity, "
        "new_quantity, created_at, note) VALUES (?, 'local_default_user', ?, 'sale', 1, ?, 0, 0, ?, ?)"));
    sqlite::Statement ledger
        = db->prepare(QStringLiteral("INSERT INTO inventory_transactions (id, product_id, quantity, type, date, "
                                     "reference) VALUES (?, ?, 1, 'Sale', ?, ?)"));
    sqlite::Statement record = db->prepare(QStringLiteral(
        "INSERT INTO compliance_invoice_records (user_id, invoice_id, tax_json, captured_at, updated_at) "
        "VALUES ('local_default_user', ?, ?, ?, ?)"));
    sqlite::Statement audit = db->prepare(
        QStringLiteral("INSERT INTO compliance_audit (id, user_id, entity_id, kind, after_json, reason, created_at) "
                       "VALUES (?, 'local_default_user', ?, 'invoice_snapshot', ?, 'Supply posted', ?)"));
    auto run = [](sqlite::Statement &statement, const QVariantList &values) {
        statement.bindAll(values);
        statement.step();
        statement.reset();
    };
    const int sales = int(state.range(0));
    for (auto _ : state) {
        for (int n = 0; n < sales; ++n) {
            const QString now = db::nowText();
            const QString id = QStringLiteral("s%1").arg(n);
            const QString number = QStringLiteral("S-%1").arg(n);
            const QString snapshot = QString::fromStdString(saleInvoice(n).dump());
            sqlite::Transaction transaction(*db);
            run(invoice, { id, number, now, now, now });
            run(payment,
                { db::newId(), id, QString(QStringLiteral("Initial payment on Invoice #") + number), now, now });
            for (int j = 0; j < 5; ++j) {
                const QString product = QStringLiteral("p%1").arg((n * 5 + j) % 20000);
                run(line, { QStringLiteral("s%1_%2").arg(n).arg(j), id, product });
                run(stock, { now, product });
                run(movement, { db::newId(), product, id, now, QString(QStringLiteral("Sale - Invoice #") + number) });
                run(ledger, { db::newId(), product, now, number });
            }
            run(record, { id, snapshot, now, now });
            run(audit, { db::newId(), id, snapshot, now });
            transaction.commit();
        }
    }
    state.counters["sales_per_second"]
        = benchmark::Counter(double(sales) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawPreparedSales)->Arg(TARVELLO_BENCH_SALES)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBookBenchmarks(argc, argv);
}
