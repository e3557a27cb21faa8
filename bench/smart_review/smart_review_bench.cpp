// The bill review's two heavy steps: matching 500 bill lines against a catalogue of
// 50,000 products (by the key index, and by walking the catalogue for comparison), and
// saving a 500-line bill (250 new products, 250 restocked) beside raw SQLite writing the
// same rows in one transaction.
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "features/smart_review/data/database_smart_review_backend.h"
#include "features/smart_review/domain/smart_review_rules.h"
#include "features/smart_review/domain/smart_review_state.h"
#include "support/bench_main.h"
#include "support/work_folder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QUuid>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace tarvello;

namespace {

// Times the app's matching and saving beside a plainer way of doing the same work. The two
// matching benchmarks take their products from bigCatalogue and their bill from matchingBill. The
// two saving ones call buildShop first, which fills the shop's books once per process: BM_SaveBill
// then drives a SmartReviewState through the event loop, while BM_RawSqliteSameRows copies the
// books' schema into raw.db and writes the rows by hand. Both measure the write with their own
// timer and number their rounds in a static counter, so new products keep new names and codes when
// a benchmark runs again.
constexpr int kCatalogue = 50000;
// The saving bill splits this in halves of 250. buildShop and BM_RawSqliteSameRows write their 250
// and 2250 as plain numbers, so they have to change along with it.
constexpr int kLines = 500;

SmartExtractedItem billLine(const QString &name, const std::optional<QString> &code, double quantity = 2)
{
    SmartExtractedItemInput input;
    input.name = name;
    input.quantity = quantity;
    input.unit = QStringLiteral("pcs");
    input.purchasePrice = 40;
    input.taxRate = 18;
    input.barcode = code;
    input.isTaxInclusive = false;
    return SmartExtractedItem(input);
}

// 50,000 products; the bill: a third by code, a third by name, a third not in the catalogue.
const QList<Product> &bigCatalogue()
{
    // Built on the first call and kept for the whole process; the benchmarks call it before their
    // loops, so the building is not timed.
    static const QList<Product> products = [] {
        QList<Product> list;
        list.reserve(kCatalogue);
        for (int i = 0; i < kCatalogue; ++i) {
            Product p;
            p.id = QStringLiteral("p%1").arg(i);
            p.name = QStringLiteral("Product %1").arg(i);
            // Two fixed digits and the index padded to 11 places: product 7919 gets 8900000007919.
            // matchingBill builds its codes with the same format, and the two must stay alike for
            // a code to be found.
            p.barcode = QStringLiteral("89%1").arg(i, 11, 10, QLatin1Char('0'));
            p.sku = QStringLiteral("SKU-%1").arg(i);
            list.append(p);
        }
        return list;
    }();
    return products;
}

QList<SmartExtractedItem> matchingBill()
{
    QList<SmartExtractedItem> lines;
    for (int i = 0; i < kLines; ++i) {
        const int at = (i * 7919) % kCatalogue;
        if (i % 3 == 0)
            lines.append(billLine(
                QStringLiteral("Bill line %1").arg(i), QStringLiteral("89%1").arg(at, 11, 10, QLatin1Char('0'))));
        else if (i % 3 == 1)
            lines.append(billLine(QStringLiteral("product  %1").arg(at), std::nullopt));
        else
            lines.append(billLine(QStringLiteral("Unknown %1").arg(i), QStringLiteral("X%1").arg(i)));
    }
    return lines;
}

void BM_MatchByIndex(benchmark::State &state)
{
    const QList<Product> &products = bigCatalogue();
    const QList<SmartExtractedItem> lines = matchingBill();
    // One iteration matches the whole bill of 500 lines, not a single line; DoNotOptimize keeps
    // the unused result from being dropped.
    for (auto _ : state)
        benchmark::DoNotOptimize(smart_review::matchLines(products, lines));
}
BENCHMARK(BM_MatchByIndex)->Unit(benchmark::kMillisecond);

void BM_MatchByWalk(benchmark::State &state)
{
    const QList<Product> &products = bigCatalogue();
    const QList<SmartExtractedItem> lines = matchingBill();
    for (auto _ : state) {
        int found = 0;
        // A found line adds 1. The sum is there to give every walk a used result, so that the
        // compiler cannot leave the loop out.
        for (const SmartExtractedItem &line : lines)
            found += smart_review::matchByWalk(products, line).has_value();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_MatchByWalk)->Unit(benchmark::kMillisecond);

using bench::workFolder;

// A shop with the 250 products the bill restocks (and 2,000 others).
void buildShop()
{
    // Both saving benchmarks call this, and either may be selected alone, so the first to run
    // builds the shop and the second finds it ready.
    static bool built = false;
    if (built)
        return;
    built = true;
    // Closed before the books are pointed at the work folder, and opened again by database() only
    // after that.
    DatabaseHelper::instance().closeAndReset();
    bench::keepBooksInWorkFolder();
    auto db = DatabaseHelper::instance().database();
    // One transaction around all 2,250 inserts, so that there is one commit instead of one for
    // each row.
    sqlite::Transaction transaction(*db);
    sqlite::Statement product = db->prepare(QStringLiteral(
        "INSERT INTO products (id, name, barcode, sku, current_stock, purchase_price, selling_price, unit, created_at) "
        "VALUES (?, ?, ?, ?, 100, 40, 50, 'pcs', '2026-01-01T00:00:00.000')"));
    // Products 0 to 249 carry the names and codes that savingBill repeats (Stored 7, C7); the
    // others only make the table larger.
    for (int i = 0; i < 2250; ++i) {
        const QString code = QStringLiteral("C%1").arg(i);
        product.bindAll({ QStringLiteral("stored%1").arg(i), QStringLiteral("Stored %1").arg(i), code, code });
        product.step();
        // A stepped statement has to be reset before the next round can bind new values to it.
        product.reset();
    }
    transaction.commit();
}

// The first half names products the shop holds, the second half products made unique by the round:
// round 3 gives "New 3-7" with code N3-7. A round used twice would find its own products of the
// earlier save, and more than 250 lines would match.
QList<SmartExtractedItem> savingBill(int round)
{
    QList<SmartExtractedItem> lines;
    for (int i = 0; i < kLines / 2; ++i)
        lines.append(billLine(QStringLiteral("Stored %1").arg(i), QStringLiteral("C%1").arg(i)));
    for (int i = 0; i < kLines / 2; ++i)
        lines.append(
            billLine(QStringLiteral("New %1-%2").arg(round).arg(i), QStringLiteral("N%1-%2").arg(round).arg(i)));
    return lines;
}

void BM_SaveBill(benchmark::State &state)
{
    buildShop();
    auto backend = databaseSmartReviewBackend(nullptr, nullptr);
    // The share of the posting and of the reads, reported beside the whole save.
    auto postingNs = std::make_shared<std::atomic<qint64>>(0);
    auto readingNs = std::make_shared<std::atomic<qint64>>(0);
    auto partiesNs = std::make_shared<std::atomic<qint64>>(0);
    // Wraps a backend function so that its duration is added to a sum. The wrapper waits for the
    // future before it returns, so a call that would run in the background holds up its caller
    // here. It keeps its own copy of the function, which is why the member can be overwritten with
    // its own wrapper below.
    auto timed = [](std::shared_ptr<std::atomic<qint64>> sum, auto call) {
        return [sum, call](auto &&...args) {
            QElapsedTimer timer;
            timer.start();
            auto future = call(args...);
            future.waitForFinished();
            *sum += timer.nsecsElapsed();
            return future;
        };
    };
    backend->postPurchase = timed(postingNs, backend->postPurchase);
    backend->loadCodesInUse = timed(readingNs, backend->loadCodesInUse);
    backend->loadParties = timed(partiesNs, backend->loadParties);
    static int round = 0; // new products stay new across repetitions
    double postingMs = 0;
    double readingMs = 0;
    double partiesMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SmartReviewInput input;
        // The bill takes the old number and the supplier below the raised one: the first pass has
        // "New 0-0" and "Bench Supplier 1".
        input.items = savingBill(round++);
        DocxInvoiceMetadata header;
        header.supplierName = QStringLiteral("Bench Supplier %1").arg(round);
        input.metadata = header;
        SmartReviewState review(std::move(input), backend);
        // qWaitFor runs the event loop while it waits. A timeout is not looked at here, because
        // the count of matched products below tells whether the matching came through.
        static_cast<void>(QTest::qWaitFor([&] { return !review.isMatching(); }, 60000));
        if (review.matchedProducts().size() != kLines / 2)
            state.SkipWithError("the stored lines were not matched");
        *postingNs = 0;
        *readingNs = 0;
        *partiesNs = 0;
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        QFuture<bool> saved = review.confirmAndSave();
        static_cast<void>(QTest::qWaitFor([&] { return saved.isFinished(); }, 60000));
        // SetIterationTime expects seconds, hence 1e9; the sums below are turned into milliseconds
        // with 1e6.
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        postingMs += *postingNs / 1e6;
        readingMs += *readingNs / 1e6;
        partiesMs += *partiesNs / 1e6;
        // isFinished is asked first because result() blocks on a future that has not finished.
        if (!saved.isFinished() || !saved.result())
            state.SkipWithError("the save failed");

        state.PauseTiming();
        // Work the save left running is finished here, off the clock, so that it neither slows the
        // next pass nor is counted in it.
        QThreadPool::globalInstance()->waitForDone();
        DatabaseHelper::waitForBackgroundWork();
        state.ResumeTiming();
    }
    // Averages per save; the max keeps the division valid when no iteration was counted.
    state.counters["posting_ms"] = postingMs / std::max<qint64>(1, state.iterations());
    state.counters["codes_ms"] = readingMs / std::max<qint64>(1, state.iterations());
    state.counters["parties_ms"] = partiesMs / std::max<qint64>(1, state.iterations());
}
BENCHMARK(BM_SaveBill)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Accepts the three codes that mean success: OK from prepare and bind, ROW and DONE from step.
// Anything else ends the program with SQLite's message, since timings after a failed write would
// mean nothing.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("sqlite: %s", sqlite3_errmsg(db));
}

// A thin layer over one connection that checks each call. It frees nothing itself: whoever
// prepares a statement finalizes it, and the connection is closed by the benchmark.
struct Raw
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db);
        return statement;
    }
    void text(sqlite3_stmt *s, int at, const QString &value)
    {
        const QByteArray bytes = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because they are
        // gone when this method returns. Parameter positions count from 1.
        check(sqlite3_bind_text(s, at, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT), db);
    }
    void run(sqlite3_stmt *s)
    {
        check(sqlite3_step(s), db);
        // The reset makes the statement ready for the next row. It does not clear the bound
        // values, so a parameter that is not bound again keeps the last one.
        sqlite3_reset(s);
    }
};

// The rows the save writes (the supplier, 250 products, the bill, 500 bill lines, 500
// stock changes with their movement and inventory rows) through prepared statements
// in one transaction, on a copy of the schema with the same journal settings.
void BM_RawSqliteSameRows(benchmark::State &state)
{
    buildShop();
    const QString path = workFolder().filePath(QStringLiteral("raw.db"));
    Raw raw;
    check(sqlite3_open(path.toUtf8().constData(), &raw.db), raw.db);
    sqlite3_exec(raw.db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
    auto source = DatabaseHelper::instance().database();
    // Descending order puts 'table' before 'index', so each index finds its table. Entries without
    // SQL are the indexes SQLite makes by itself, and names starting with sqlite_ are reserved;
    // neither can be created by hand. Views and triggers are not copied.
    for (const sqlite::Row &row :
        source->select(QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('table', 'index') AND sql IS NOT "
                                      "NULL AND name NOT LIKE 'sqlite_%' ORDER BY type DESC")))
        sqlite3_exec(raw.db, row.value(0).toString().toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
    // The restocked products, written before the timing starts. OR IGNORE lets the function run
    // again on a raw.db that already holds them.
    sqlite3_stmt *stored
        = raw.prepare("INSERT OR IGNORE INTO products (id, name, barcode, sku, current_stock, created_at) "
                      "VALUES (?, ?, ?, ?, 100, '2026-01-01')");
    for (int i = 0; i < 250; ++i) {
        raw.text(stored, 1, QStringLiteral("stored%1").arg(i));
        raw.text(stored, 2, QStringLiteral("Stored %1").arg(i));
        raw.text(stored, 3, QStringLiteral("C%1").arg(i));
        raw.text(stored, 4, QStringLiteral("C%1").arg(i));
        raw.run(stored);
    }
    sqlite3_finalize(stored);
    sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);

    // All seven statements are prepared once, outside the timing, and reused in every round.
    sqlite3_stmt *party = raw.prepare(
        "INSERT INTO contacts (id, user_id, name, type, created_at, updated_at) VALUES (?, 'u', ?, 'vendor', ?, ?)");
    sqlite3_stmt *product = raw.prepare("INSERT INTO products (id, user_id, name, barcode, sku, unit, purchase_price, "
                                        "selling_price, tax_rate, current_stock, created_at, updated_at, is_active) "
                                        "VALUES (?, 'u', ?, ?, ?, 'pcs', 40, 40, 18, 0, ?, ?, 1)");
    // The constants agree with the lines: 500 lines of 2 pieces at 40 make 40000, 18 % tax on that
    // is 7200, together 47200. One line is 80 + 14.4 = 94.4, and 500 of those are 47200 again.
    sqlite3_stmt *bill = raw.prepare(
        "INSERT INTO purchases (id, user_id, supplier_id, supplier_name, date, reference_number, status, subtotal, "
        "tax_amount, total_amount, paid_amount, remaining_amount, created_at) "
        "VALUES (?, 'u', ?, 'Raw', ?, 'REF', 'pending', 40000, 7200, 47200, 0, 47200, ?)");
    sqlite3_stmt *line = raw.prepare(
        "INSERT INTO purchase_items (id, purchase_id, product_id, item_name_snapshot, quantity, unit, stock_quantity, "
        "unit_cost, tax_rate, total) VALUES (?, ?, ?, 'Line', 2, 'pcs', 2, 40, 18, 94.4)");
    sqlite3_stmt *stock = raw.prepare(
        "UPDATE products SET current_stock = current_stock + 2, purchase_price = 40, updated_at = ? WHERE id = ?");
    sqlite3_stmt *movement = raw.prepare(
        "INSERT INTO stock_movements (id, user_id, item_id, type, quantity, reference_id, previous_quantity, "
        "new_quantity, created_at, note) VALUES (?, 'u', ?, 'purchase', 2, ?, 0, 2, ?, 'Purchase Bill #REF')");
    sqlite3_stmt *inventory = raw.prepare("INSERT INTO inventory_transactions (id, product_id, quantity, type, date, "
                                          "reference, unit_cost) VALUES (?, ?, 2, 'Purchase', ?, 'REF', 40)");
    static int round = 0;
    for (auto _ : state) {
        ++round;
        const QString now = QStringLiteral("2026-12-16T10:00:00.000");
        const QString supplier = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString purchase = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QElapsedTimer timer;
        timer.start();
        // IMMEDIATE takes the write lock at the start instead of at the first insert.
        sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        raw.text(party, 1, supplier);
        raw.text(party, 2, QStringLiteral("Raw %1").arg(round));
        raw.text(party, 3, now);
        raw.text(party, 4, now);
        raw.run(party);
        // Collects all 500 product ids, the 250 stored ones first and then the new ones as they
        // are inserted, for the loop over the bill lines.
        QStringList ids;
        for (int i = 0; i < 250; ++i)
            ids.append(QStringLiteral("stored%1").arg(i));
        for (int i = 0; i < 250; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            raw.text(product, 1, id);
            raw.text(product, 2, QStringLiteral("New %1-%2").arg(round).arg(i));
            raw.text(product, 3, QStringLiteral("N%1-%2").arg(round).arg(i));
            raw.text(product, 4, QStringLiteral("N%1-%2").arg(round).arg(i));
            raw.text(product, 5, now);
            raw.text(product, 6, now);
            raw.run(product);
            ids.append(id);
        }
        // The supplier and the products are in by now and the bill goes in before its lines: with
        // foreign_keys on, a row may name only rows that exist wherever the schema declares a
        // reference.
        raw.text(bill, 1, purchase);
        raw.text(bill, 2, supplier);
        raw.text(bill, 3, now);
        raw.text(bill, 4, now);
        raw.run(bill);
        // Four statements for each of the 500 products. With the supplier, 250 new products and
        // the bill that makes 1 + 250 + 1 + 2000 = 2252 statements in a round, and making their
        // ids and texts is timed as well.
        for (const QString &id : ids) {
            raw.text(line, 1, QUuid::createUuid().toString(QUuid::WithoutBraces));
            raw.text(line, 2, purchase);
            raw.text(line, 3, id);
            raw.run(line);
            raw.text(stock, 1, now);
            raw.text(stock, 2, id);
            raw.run(stock);
            raw.text(movement, 1, QUuid::createUuid().toString(QUuid::WithoutBraces));
            raw.text(movement, 2, id);
            raw.text(movement, 3, purchase);
            raw.text(movement, 4, now);
            raw.run(movement);
            raw.text(inventory, 1, QUuid::createUuid().toString(QUuid::WithoutBraces));
            raw.text(inventory, 2, id);
            raw.text(inventory, 3, now);
            raw.run(inventory);
        }
        check(sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr), raw.db);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    // Finalized before the close, because sqlite3_close refuses a connection that still has
    // statements.
    for (sqlite3_stmt *s : { party, product, bill, line, stock, movement, inventory })
        sqlite3_finalize(s);
    sqlite3_close(raw.db);
}
BENCHMARK(BM_RawSqliteSameRows)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the benchmarks run, as BM_SaveBill waits on the event loop.
    QCoreApplication app(argc, argv);
    return bench::runBookBenchmarks(argc, argv);
}
