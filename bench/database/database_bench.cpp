// Benchmarks of the business database: opening and vault-copying a large shop's file, and
// posting sales against the same rows written with raw prepared statements.
#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/database/sale_totals.h"
#include "core/database/sale_totals_days.h"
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

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

// The kept totals' fill runs on a worker of its own once the open is done; built against
// books from before that, the open fills them itself.
#if __has_include("core/database/sale_totals_fill_worker.h")
#define TARVELLO_BENCH_FILL_WORKER 1
#else
// With 0 the steps that wait for the worker are compiled out: `fill_s` then ends right after the
// open, and the older-file benchmark posts no sales, so its sale figures stay at 0.
#define TARVELLO_BENCH_FILL_WORKER 0
#endif

using namespace tarvello;

#ifndef TARVELLO_BENCH_SALES
// Can be set on the compiler's command line. The posted and the raw sales take the same number,
// which keeps their rates comparable.
#define TARVELLO_BENCH_SALES 10000
#endif

namespace {

using bench::workFolder;

// Moves the process-wide helper to a folder pair of its own under the work folder. The database
// itself is made or opened by the next `database()` call, not here.
void pointHelperAt(const QString &name)
{
    // Close, wait, then switch: work begun for the old database has to end before the folders
    // change under it.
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

// Times the `database()` call alone. Closing the old connection and waiting for background work
// happen outside the timer, and the manual time keeps them out of the result.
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
        // Waits after the time has been taken, so that work started by this open neither counts
        // here nor slows the next round.
        DatabaseHelper::waitForBackgroundWork();
    }
}
// The count is fixed because the library would otherwise choose it from the manual time, which
// leaves out the untimed closing and waiting of each round.
BENCHMARK(BM_OpenLargeDatabase)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A file from before the per-month and per-year sale totals: its first open makes the
// four tables and fills them from its 400,000 lines, once. Each round drops them on a
// connection of its own and times the open that makes them again.
void BM_OpenLargeDatabaseFillingPeriodTotals(benchmark::State &state)
{
    buildLargeShop();
    // Read while the helper is still set up; the rounds below need it for their own connection
    // after the helper has closed.
    const QString path = DatabaseHelper::instance().database()->path();
    // The processor time of the whole process, which the machine's load stretches less.
    const auto processSeconds = [] {
        // This clock adds up the processor time of all threads in the process, so a fill on a
        // worker thread is counted too.
        timespec now {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    double cpuSeconds = 0;
    double fillSeconds = 0;
    for (auto _ : state) {
        DatabaseHelper::instance().closeAndReset();
        DatabaseHelper::waitForBackgroundWork();
        {
            // The block ends this connection before the timer starts, so the helper's open does
            // not share the file with it.
            auto db = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
            for (const char *table :
                { "sale_totals_months", "sale_totals_slabs", "sale_totals_years", "sale_totals_slab_years" })
                db->exec(QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(table));
            // Moves the dropped tables' pages from the write-ahead log into the file and empties
            // the log, so the timed open does not begin with the leftovers of the preparation.
            db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        const double cpu = processSeconds();
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(DatabaseHelper::instance().database());
        // The iteration time stops at the open, but the timer runs on: the same start serves
        // `fill_s` below, which also covers the wait for the fill.
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
#if TARVELLO_BENCH_FILL_WORKER
        DatabaseHelper::instance().waitForSaleTotalsFill();
#endif
        fillSeconds += timer.nsecsElapsed() / 1e9;
        cpuSeconds += processSeconds() - cpu;
        DatabaseHelper::waitForBackgroundWork();
    }
    // The sums run over all rounds and a plain counter is shown as it is, so the division gives
    // the mean of one round: 6 s over 3 rounds shows as 2.
    state.counters["fill_s"] = fillSeconds / double(state.iterations());
    state.counters["cpu_s"] = cpuSeconds / double(state.iterations());
    // Read after the last fill, as evidence that the months table was filled again and the timing
    // did not cover an empty run.
    state.counters["month_rows"] = double(DatabaseHelper::instance()
                                              .database()
                                              ->scalar(QStringLiteral("SELECT COUNT(*) FROM sale_totals_months"))
                                              .toLongLong());
}
BENCHMARK(BM_OpenLargeDatabaseFillingPeriodTotals)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// TARVELLO_BENCH_MILLION_BILLS bills of four lines each (a million unless told), from before
// any kept sale total: written once with the upkeep paused, and every table of kept totals
// dropped before each round.
int millionBills()
{
    // The call gives 0 for a variable that is unset or not a number, so those cases, zero and
    // negative numbers all end in the default million.
    const int told = qEnvironmentVariableIntValue("TARVELLO_BENCH_MILLION_BILLS");
    return told > 0 ? told : 1000000;
}

// Dropping all ten takes the file back to a state without any kept total; the benchmark above
// drops just four of them and leaves the rest in place.
const char *const kKeptTotalsTables[]
    = { "sale_totals", "sale_totals_waiting", "sale_totals_months", "sale_totals_slabs", "sale_totals_years",
          "sale_totals_slab_years", "sale_totals_bills", "sale_totals_days", "sale_totals_states", "sale_totals_fill" };

// TARVELLO_BENCH_BOOKS_DIR keeps the shop there for later runs (and builds of other
// versions) instead of the work folder.
QString buildMillionShop()
{
    // The count is part of the folder name, so shops of different sizes in the work folder do not
    // mix. A folder from TARVELLO_BENCH_BOOKS_DIR carries no count.
    const QString name = QStringLiteral("million-%1").arg(millionBills());
    const QString kept = qEnvironmentVariable("TARVELLO_BENCH_BOOKS_DIR");
    // Needed for a kept folder too, since it closes the old database and waits. The folders may be
    // replaced afterwards because nothing is opened until `database()` below.
    pointHelperAt(name);
    if (!kept.isEmpty())
        DatabaseHelper::setBaseFolders(
            QDir(kept).filePath(QStringLiteral("local")), QDir(kept).filePath(QStringLiteral("roaming")));
    auto db = DatabaseHelper::instance().database();
    // Compares with "less than" because a kept shop also holds the sales posted during earlier
    // runs and so may have more invoices than asked for.
    if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM invoices")).toLongLong() < millionBills()) {
        bench::addProducts(*db, 20000);
        // One transaction for all bills: a commit for each would dominate the build, and a build
        // that breaks off leaves no partial set of invoices to be counted next time.
        sqlite::Transaction transaction(*db);
        pauseSaleTotals(*db);
        sqlite::Statement invoice = db->prepare(QStringLiteral(
            "INSERT INTO invoices (id, invoice_number, date, customer_name, total_amount, paid_amount, status, "
            "created_at, subtotal, subtotal_basis_version, tax_amount, place_of_supply_state_code) VALUES (?, ?, ?, "
            "'Walk-in Customer', 400, ?, ?, ?, 400, 2, 20, '27')"));
        // The amounts are those of a price with 5% tax included: two at 50 make 100, of which 100
        // / 1.05 = 95.24 is taxable and 4.76 is tax.
        sqlite::Statement line = db->prepare(QStringLiteral(
            "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit, "
            "stock_quantity, unit_price, total, taxable_amount, tax_rate, tax_amount, purchase_price_snapshot) VALUES "
            "(?, ?, ?, 'Product', 2, 'pcs', 2, 50, 100, 95.24, 5, 4.76, 40)"));
        for (int i = 0; i < millionBills(); ++i) {
            // The day repeats after 1,095 bills: bill 0 and bill 1095 both fall on 1 April 2023,
            // and a million bills put about 913 on each day.
            const QString id = QStringLiteral("i%1").arg(i);
            // Three years of sales, most of them paid.
            const QString date = QDateTime(QDate(2023, 4, 1).addDays(i % 1095), QTime(10, 0)).toString(Qt::ISODate);
            // Bills 0, 7, 14 and so on are pending with nothing paid; the other six of each seven
            // are paid in full. The date also serves as `created_at`.
            invoice.bindAll({ id, QStringLiteral("INV-%1").arg(i), date, i % 7 == 0 ? 0 : 400,
                i % 7 == 0 ? QStringLiteral("pending") : QStringLiteral("paid"), date });
            invoice.step();
            // SQLite refuses new values on a statement that has been stepped and not reset, so the
            // reset must come before the next bill is bound.
            invoice.reset();
            for (int j = 0; j < 4; ++j) {
                // Products are handed out in turn, four to a bill: bill 0 takes p0 to p3, bill
                // 4999 ends at p19999 and bill 5000 starts at p0 again.
                line.bindAll(
                    { QStringLiteral("l%1_%2").arg(i).arg(j), id, QStringLiteral("p%1").arg((i * 4 + j) % 20000) });
                line.step();
                line.reset();
            }
        }
        transaction.commit();
    }
    const QString path = db->path();
    // The local reference has to go before the helper closes, or it would keep the connection
    // alive. The two statements ended with the block above.
    db.reset();
    DatabaseHelper::instance().closeAndReset();
    return path;
}

// The first open of an older file of a million bills: the time until the program has its
// connection (the iteration time; before, the open filled every kept table first), the
// time until the kept totals are filled in the background, and what a sale of four lines
// posted every 25 ms meanwhile waits for its commit.
void BM_FirstOpenOfAnOlderMillionBillFile(benchmark::State &state)
{
    // The open is timed whatever it takes (the program's callers give up after 15 s).
    DatabaseHelper::instance().setOpenTimeoutMs(3600 * 1000);
    const QString path = buildMillionShop();
    std::vector<double> writes;
    double fillSeconds = 0;
    int round = 0;
    const qint64 runStamp = QDateTime::currentMSecsSinceEpoch();
    for (auto _ : state) {
        DatabaseHelper::instance().closeAndReset();
        DatabaseHelper::waitForBackgroundWork();
        {
            auto raw = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
            for (const char *table : kKeptTotalsTables)
                raw->exec(QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(table));
            raw->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        // Part of the sale ids below, because the sale number starts at 0 again in each round.
        ++round;
        QElapsedTimer timer;
        timer.start();
        // Held for the whole round, since the sales below are posted on this same connection while
        // the fill runs.
        const std::shared_ptr<sqlite::Database> db = DatabaseHelper::instance().database();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
#if TARVELLO_BENCH_FILL_WORKER
        // Asks before each sale whether the fill is still going, so the number of samples depends
        // on how long it takes and can be zero.
        for (int sale = 0; saleTotalsFilling(*db); ++sale) {
            QElapsedTimer write;
            // Started before the transaction opens, so any wait for the write lock counts as part
            // of the sale.
            write.start();
            {
                sqlite::Transaction transaction(*db);
                // Unique across runs on books kept from an earlier one.
                const QString id = QStringLiteral("w%1_%2_%3").arg(runStamp).arg(round).arg(sale);
                // The date lies within the three years of the built shop, so these sales land
                // among bills that the fill is totalling at the same time.
                db->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, total_amount, status, "
                                           "created_at) VALUES (?, 'W', '2026-03-01T10:00:00', 400, 'paid', 'c')"),
                    { id });
                for (int j = 0; j < 4; ++j)
                    db->execute(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, quantity, "
                                               "unit_price, total) VALUES (?, ?, ?, 2, 50, 100)"),
                        { QString(id + QStringLiteral("_%1").arg(j)), id, QStringLiteral("p%1").arg(j) });
                transaction.commit();
            }
            writes.push_back(write.nsecsElapsed() / 1e6);
            // The pause follows the commit and is not measured: sales start 25 ms plus their own
            // duration apart.
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        DatabaseHelper::instance().waitForSaleTotalsFill();
#endif
        fillSeconds += timer.nsecsElapsed() / 1e9;
        DatabaseHelper::waitForBackgroundWork();
    }
    // The per-day totals against the bills, with the sales posted during the fills.
    const qint64 differences = sale_totals_days::differences(*DatabaseHelper::instance().database());
    // Both the shares below and the maximum, read from the end, rely on ascending order.
    std::sort(writes.begin(), writes.end());
    // Takes the value at position share × count, rounded down. With 50 sales, 0.5 gives index 25
    // and 0.95 gives index 47 (47.5 cut off). The cap keeps a share of 1 inside the list, and no
    // sales at all give 0.
    const auto at = [&writes](double share) {
        return writes.empty() ? 0.0 : writes[std::min(writes.size() - 1, std::size_t(share * double(writes.size())))];
    };
    state.counters["fill_s"] = fillSeconds / double(state.iterations());
    state.counters["sales"] = double(writes.size());
    state.counters["sale_p50_ms"] = at(0.5);
    state.counters["sale_p95_ms"] = at(0.95);
    state.counters["sale_max_ms"] = writes.empty() ? 0.0 : writes.back();
    state.counters["days_differences"] = double(differences);
}
BENCHMARK(BM_FirstOpenOfAnOlderMillionBillFile)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_VaultCopyLargeDatabase(benchmark::State &state)
{
    buildLargeShop();
    // Time moves on this clock only when told to, so the loop decides how far apart the copies
    // appear to be.
    auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTime());
    platform::setClock(clock);
    DatabaseHelper::instance().database();
    // Lets the work begun by opening finish before the loop, so that it is not timed with the
    // first copy.
    DatabaseHelper::waitForBackgroundWork();
    for (auto _ : state) {
        // Copies are held back while the clock stands still, so it is moved on before each call.
        clock->advanceMs(5000);
        DatabaseHelper::syncShadowVault();
    }
    // The clock is shared by the whole process; left in place, the stopped one would carry over
    // into later benchmarks.
    platform::resetToDefaults();
}
BENCHMARK(BM_VaultCopyLargeDatabase)->Iterations(3)->Unit(benchmark::kMillisecond);

// The yardstick for the vault copy: SQLite's own copy of a database into a new file. Opening and
// closing the source connection is part of the measured time.
void BM_PlainVacuumIntoLargeDatabase(benchmark::State &state)
{
    buildLargeShop();
    const QString path = DatabaseHelper::instance().database()->path();
    const QString target = workFolder().filePath(QStringLiteral("vacuum-copy.db"));
    for (auto _ : state) {
        // `VACUUM INTO` fails when the target already holds data, so the copy of the previous
        // round has to go first.
        QFile::remove(target);
        auto source = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
        source->execute(QStringLiteral("VACUUM INTO ?"), { target });
    }
}
BENCHMARK(BM_PlainVacuumIntoLargeDatabase)->Iterations(3)->Unit(benchmark::kMillisecond);

// Sales differ only in id and number. The total of 500 matches the five lines of 100 from
// `saleLines`, and the raw benchmark stores this same map as its snapshot text.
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
        // Five products in turn for each sale: sale 0 takes p0 to p4, sale 3999 ends at p19999 and
        // sale 4000 begins at p0 again.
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

// The first argument is the number of sales. The second picks the clock: 1 keeps the real one, so
// vault copies can run during the posting, and 0 stops it.
void BM_PostSales(benchmark::State &state)
{
    // Static, because the function is called anew for each set of arguments. Sale ids start at s0
    // each time, so each call needs a fresh folder to avoid the rows of the one before.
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
    // The library divides a rate by the elapsed time, here wall-clock time: 10,000 sales in 4 s
    // show as 2,500.
    state.counters["sales_per_second"]
        = benchmark::Counter(double(sales) * double(state.iterations()), benchmark::Counter::kIsRate);
    DatabaseHelper::waitForBackgroundWork();
}
// A single iteration is required, not just quicker: a second one would post the same ids into the
// same database.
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
    // The statements are prepared ahead of the loop, so the time covers binding, running and
    // committing but not parsing SQL.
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
    // The quantities before and after are written as fixed zeros, so no stock level is read back:
    // this measures writes alone.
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
    // One step completes these statements, as they return no rows; the reset readies them for the
    // next values.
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
            // Built inside the timed loop but before the transaction, so its cost counts while no
            // lock is held. The record and the audit row share the text.
            const QString snapshot = QString::fromStdString(saleInvoice(n).dump());
            // One transaction per sale, so each pays for its own commit. It holds 24 writes:
            // invoice, payment, record and audit, plus four for each of the five lines.
            sqlite::Transaction transaction(*db);
            run(invoice, { id, number, now, now, now });
            // Wrapping the joined text in `QString(...)`, as in the payment below, gives the value
            // list a real string even where Qt builds `+` as a lazy expression.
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
// Limited to one iteration for the same reason as the posted sales: the ids start at s0 in each
// pass.
BENCHMARK(BM_RawPreparedSales)->Arg(TARVELLO_BENCH_SALES)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBookBenchmarks(argc, argv);
}
