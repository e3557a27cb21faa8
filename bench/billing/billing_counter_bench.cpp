// The counter on a big shop: a scan's Enter to the line in the cart and one search
// keystroke (100,000 products, 300,000 batches), the totals of a 300-line cart, and the
// sales holder's load of 100,000 five-line invoices against one raw SQLite join.
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/billing/domain/batch_search.h"
#include "features/billing/domain/bill_totals.h"
#include "features/billing/domain/billing_cart.h"
#include "features/billing/domain/counter_scan.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "support/bench_main.h"
#include "support/work_folder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

using namespace tarvello;

namespace {

// Two sets of data feed the benchmarks here, each built on first use and kept for the rest of the
// run. The scan and search benchmarks read the catalogue and its batches from memory, while the
// two sales benchmarks read one set of SQLite tables, which whichever runs first fills. The cart
// totals need neither. Set-up comes before each timed loop, so its cost stays out of the reported
// times.
constexpr int kProducts = 100000;
constexpr int kBatchesPerProduct = 3;

const QList<Product> &catalogue()
{
    static const QList<Product> products = [] {
        QList<Product> list;
        list.reserve(kProducts);
        const QStringList brands { QStringLiteral("Cipla"), QStringLiteral("Sun"), QStringLiteral("Lupin"),
            QStringLiteral("Mankind"), QStringLiteral("Alkem") };
        for (int i = 0; i < kProducts; ++i) {
            Product p;
            p.id = QStringLiteral("p%1").arg(i);
            p.name = QStringLiteral("Medicine %1 %2 Tablet").arg(i).arg(brands[i % brands.size()]);
            p.sku = QStringLiteral("SKU%1").arg(i);
            p.barcode = QStringLiteral("8900%1").arg(i, 8, 10, QLatin1Char('0'));
            p.brand = brands[i % brands.size()];
            p.category = QStringLiteral("Pharmacy");
            // Product 250 sells at 10 + 50 = 60 with an MRP of 65; the MRP stays 5 above the
            // selling price on every row.
            p.sellingPrice = 10 + i % 200;
            p.mrp = p.sellingPrice + 5;
            p.taxRate = 12;
            p.currentStock = 50;
            list.append(p);
        }
        return list;
    }();
    return products;
}

// Keyed by product id and built from catalogue(), so each id there has an entry here.
const QHash<QString, QList<ProductBatch>> &batches()
{
    static const QHash<QString, QList<ProductBatch>> cache = [] {
        QHash<QString, QList<ProductBatch>> byProduct;
        byProduct.reserve(kProducts);
        for (const Product &p : catalogue()) {
            QList<ProductBatch> list;
            for (int b = 0; b < kBatchesPerProduct; ++b) {
                ProductBatch batch;
                // Without a separator the id is unique only while b is a single digit. With ten or
                // more batches, batch 10 of p1 and batch 0 of p11 would both be p110.
                batch.id = p.id + QString::number(b);
                batch.productId = p.id;
                batch.batchNumber = QStringLiteral("B%1").arg(b);
                // The batch that expires first and was created first is empty; the other two hold
                // 20 each.
                batch.quantity = b == 0 ? 0 : 20;
                // The batch number doubles as the month, so more than twelve batches a product
                // would give invalid dates.
                batch.expiryDate = QDateTime(QDate(2027, 1 + b, 1), QTime(0, 0));
                batch.sellingPrice = p.sellingPrice;
                batch.mrp = p.mrp;
                batch.createdAt = QDateTime(QDate(2026, 1, 1 + b), QTime(9, 0));
                list.append(batch);
            }
            byProduct.insert(p.id, list);
        }
        return byProduct;
    }();
    return cache;
}

// Takes a copy, so sorting leaves the caller's samples alone. The rank is cut down to a whole
// index: 200 samples give 199 * 0.95 = 189.05, so element 189. An empty set gives 0 before size()
// - 1 could wrap round.
double percentile95(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[std::size_t(double(samples.size() - 1) * 0.95)];
}

// From the scanner's closing Enter to the product's line in the cart.
void BM_ScanToCartLine(benchmark::State &state)
{
    const QList<Product> &products = catalogue();
    (void)batches();
    // Nothing moves this clock forward, so by its time all the keys of a code arrive at the same
    // instant.
    const ManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    const ProductCodeIndex index(products); // once per loaded list
    std::vector<double> samples;
    int i = 0;
    for (auto _ : state) {
        // A new cart and scanner each time keep every scan a first line, with no keys or items
        // left from the one before.
        BillingCart cart;
        ScanAssembler scanner(clock);
        const QString code = products[(i++ * 7919) % kProducts].barcode.value();
        for (const QChar c : code)
            scanner.keyDown(ScanAssembler::Key::character, QString(c));
        // Started after the characters are in, so the samples cover only Enter, the lookup and the
        // cart line.
        QElapsedTimer timer;
        timer.start();
        const auto scanned = scanner.keyDown(ScanAssembler::Key::enter);
        const ScanOutcome outcome = processScannedBarcode(*scanned, &products, index, cart);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(outcome);
    }
    // In milliseconds, though the benchmark's own time is in microseconds. That time also includes
    // making the cart and typing the code.
    state.counters["p95_ms"] = percentile95(samples);
}
BENCHMARK(BM_ScanToCartLine)->Unit(benchmark::kMicrosecond);

// One keystroke of the search: matching over the whole list and the batch rows shown.
void BM_SearchKeystroke(benchmark::State &state)
{
    const QList<Product> &products = catalogue();
    const auto &cached = batches();
    const ProductSearchIndex index(products);
    const QHash<QString, QList<ProductReturnRow>> returns;
    // Used in turn, so the p95 is over a mix: the first two are the opening letters of every
    // product's name, while cipla is the brand of one product in five.
    const QStringList queries { QStringLiteral("m"), QStringLiteral("me"), QStringLiteral("medicine 12"),
        QStringLiteral("medicine 123"), QStringLiteral("cipla"), QStringLiteral("8900001234") };
    std::vector<double> samples;
    qsizetype i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QList<int> hits = index.match(queries[i++ % queries.size()]);
        // The rows panel shows the first screenful; the rows are built for what is shown.
        QList<const Product *> shown;
        // Hits are positions in the list the index was built from, so both must come from the same
        // catalogue.
        for (int k = 0; k < std::min<qsizetype>(hits.size(), 50); ++k)
            shown.append(&products[hits[k]]);
        const auto entries = buildSearchEntries(shown, cached, returns);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(entries);
    }
    state.counters["p95_ms"] = percentile95(samples);
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// The totals of a 300-line cart with a bill discount, recomputed after a change.
void BM_CartTotals300(benchmark::State &state)
{
    BillInputs in;
    for (int i = 0; i < 300; ++i) {
        InvoiceItem line;
        line.productId = QString::number(i);
        line.quantity = 1 + i % 4;
        line.unitPrice = 10.5 + i;
        line.taxRate = (i % 3) * 6;
        line.isTaxInclusive = i % 2 == 0;
        in.items.append(line);
    }
    in.discountText = QStringLiteral("5");
    // Both state codes are equal, so only a sale within one state is measured.
    in.placeOfSupplyStateCode = QStringLiteral("27");
    in.sellerStateCode = QStringLiteral("27");
    for (auto _ : state) {
        const BillTotals totals(in);
        benchmark::DoNotOptimize(totals.grandTotal());
    }
}
BENCHMARK(BM_CartTotals300)->Unit(benchmark::kMicrosecond);

using bench::workFolder;

void buildSales()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    bench::keepBooksInWorkFolder();
    auto db = DatabaseHelper::instance().database();
    // One transaction spans all 600,000 inserts; otherwise SQLite would commit each row
    // separately, which is far slower.
    sqlite::Transaction transaction(*db);
    // The fixed amounts match the five lines below: 5 * 100 = 500 before tax and 5 * 118 = 590
    // with it. Changing the line count means changing these too.
    sqlite::Statement invoice = db->prepare(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, customer_name, subtotal, total_amount, paid_amount, "
        "remaining_amount, status, user_id, created_at) VALUES (?, ?, ?, 'Walk-in', 500, 590, 590, 0, 'paid', "
        "'local_default_user', 'x')"));
    sqlite::Statement line = db->prepare(QStringLiteral(
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit, unit_price, "
        "tax_rate, total) VALUES (?, ?, 'p1', 'Medicine', 1, 'pcs', 100, 18, 118)"));
    for (int i = 0; i < 100000; ++i) {
        const QString id = QStringLiteral("i%1").arg(i);
        // Dates repeat after 365 invoices: number 400 falls on day 35, 5 February. ISO text sorts
        // in date order, which the raw join's ORDER BY relies on.
        invoice.bindAll({ id, QStringLiteral("INV-%1").arg(i),
            QDateTime(QDate(2026, 1, 1).addDays(i % 365), QTime(10, 0)).toString(Qt::ISODate) });
        invoice.step();
        // SQLite refuses new bindings on a stepped statement until it is reset.
        invoice.reset();
        for (int l = 0; l < 5; ++l) {
            line.bindAll({ QString(id + QLatin1Char('-') + QString::number(l)), id });
            line.step();
            line.reset();
        }
    }
    transaction.commit();
}

// The sales holder's whole load: the list, the lines in chunks, every record read.
void BM_LoadInvoices(benchmark::State &state)
{
    buildSales();
    // One holder serves all iterations, so the later ones load again over a list already held.
    InvoiceBloc bloc(databaseInvoiceRepository());
    for (auto _ : state) {
        QEventLoop loop;
        // Connected before the event is added, so that the signal ending the wait has a receiver.
        // The connection goes when this iteration's loop is destroyed.
        QObject::connect(&bloc, &InvoiceBloc::idle, &loop, &QEventLoop::quit);
        bloc.add(LoadInvoices {});
        loop.exec();
        benchmark::DoNotOptimize(bloc.loaded());
    }
    state.counters["invoices"] = bloc.loaded() ? double(bloc.loaded()->invoices.size()) : 0;
}
// Real time also counts waiting in the event loop, which CPU time would miss.
BENCHMARK(BM_LoadInvoices)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The floor: one join of the same rows, stepped through without building records.
void BM_RawInvoiceJoin(benchmark::State &state)
{
    buildSales();
    auto db = DatabaseHelper::instance().database();
    for (auto _ : state) {
        // Declared before the statement, so the lock is still held when the statement is
        // destroyed.
        QMutexLocker lock(&db->lock());
        sqlite::Statement join = db->prepare(QStringLiteral(
            "SELECT i.*, ii.* FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id ORDER BY i.date DESC"));
        qint64 rows = 0;
        while (join.step())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_RawInvoiceJoin)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The event loop in BM_LoadInvoices needs an application object, so this must outlive the run.
    QCoreApplication app(argc, argv);
    // Set before any benchmark runs. The date matches the scan's own clock and falls before every
    // batch's 2027 expiry.
    platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 6, 15), QTime(12, 0))));
    return bench::runBookBenchmarks(argc, argv);
}
