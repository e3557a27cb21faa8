// One search keystroke at the counter of a big shop (50,000 products, 150,000 batches, and
// a million products further down):
// the match over the whole list, the batch rows of the first 50 products, and the results
// painted, timed per keystroke over 200 keystrokes. The counter's drawn rows (badges,
// struck MRP, stock chips) run beside a plain list of one text per row, as the search
// showed before. Counters: the rows of the last keystroke and the p50 and p95 in ms.
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/settings/settings_storage.h"
#include "features/billing/domain/batch_search.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/billing/presentation/bloc/invoice_repository.h"
#include "features/billing/presentation/widgets/counter_customer_bar.h"
#include "features/billing/presentation/widgets/counter_search_panel.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/product_repository.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "support/counter_bench_deps.h"
#include "support/gui_bench_main.h"
#include "support/peak_memory.h"
#include "support/work_folder.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QListWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <unistd.h>
#include <vector>

using namespace tarvello;

namespace {

// Sizes of the smaller shop: 50,000 products with three batches each give the 150,000 batches.
// kKeystrokes is also the number of timings behind each percentile, so a lower value makes p95
// rest on fewer samples.
constexpr int kProducts = 50000;
constexpr int kBatchesPerProduct = 3;
constexpr int kKeystrokes = 200;

// The batches and returns are keyed by product id. The index answers with positions in the
// products list, so that list must keep its order and content once the index is built.
struct Shop
{
    QList<Product> products;
    QHash<QString, QList<ProductBatch>> batches;
    QHash<QString, QList<ProductReturnRow>> returns;
    ProductSearchIndex index;
};

// The shop is built on the first call and kept for the whole run, so entriesFor can hand out
// pointers into its products without copying them. Each benchmark calls this once before its timed
// loop to keep the building out of the first keystroke.
const Shop &shop()
{
    static const Shop built = [] {
        Shop s;
        const QStringList brands { QStringLiteral("Cipla"), QStringLiteral("Sun"), QStringLiteral("Lupin"),
            QStringLiteral("Mankind"), QStringLiteral("Alkem") };
        s.products.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i) {
            // Every value follows from i, so all runs search the same shop. Product 7 is "Medicine
            // 7 Lupin Tablet" (7 % 5 = 2 picks Lupin), sells at 17 and has an MRP of 22.
            Product p;
            p.id = QStringLiteral("p%1").arg(i);
            p.name = QStringLiteral("Medicine %1 %2 Tablet").arg(i).arg(brands[i % brands.size()]);
            p.sku = QStringLiteral("SKU%1").arg(i);
            p.brand = brands[i % brands.size()];
            p.category = QStringLiteral("Pharmacy");
            p.sellingPrice = 10 + i % 200;
            p.mrp = p.sellingPrice + 5;
            p.currentStock = 50;
            QList<ProductBatch> list;
            for (int b = 0; b < kBatchesPerProduct; ++b) {
                ProductBatch batch;
                batch.id = p.id + QStringLiteral("-b%1").arg(b);
                batch.productId = p.id;
                batch.batchNumber = QStringLiteral("B%1-%2").arg(i).arg(b);
                // The three batches hold 10, 11 and 0, so each product has one batch that is out
                // of stock. Their MRPs rise by one each, 22, 23 and 24 for product 7, while the
                // selling price stays the same.
                batch.quantity = b == 2 ? 0 : 10 + b;
                batch.mrp = p.mrp + b;
                batch.sellingPrice = p.sellingPrice;
                batch.supplierName = QStringLiteral("Zenith Pharma");
                batch.expiryDate = QDateTime(QDate(2027, 1 + b * 3, 28), QTime(0, 0));
                batch.createdAt = QDateTime(QDate(2026, 1, 1 + b), QTime(0, 0));
                list.append(batch);
            }
            s.batches.insert(p.id, list);
            // Every tenth product, 5,000 in all, gets one return row. It names batch "B%1-0",
            // which is the number the loop above gave the product's first batch.
            if (i % 10 == 0)
                s.returns.insert(p.id, { ProductReturnRow { p.id, QStringLiteral("B%1-0").arg(i), 1 } });
            s.products.append(p);
        }
        // Built last, when the list is complete, because the positions it returns are used
        // directly as indexes into products.
        s.index = ProductSearchIndex(s.products);
        return s;
    }();
    return built;
}

// What a cashier types: names letter by letter, numbers, brands, and a few that match
// nothing, 200 keystrokes in all.
QStringList keystrokes()
{
    // One pass over the seven words gives 49 keystrokes: 10 + 5 + 8 + 5 + 5 + 3 + 13. Four passes
    // make 196, and the last four are "m", "me", "med" and "medi". The rows_last counter therefore
    // belongs to the query "medi", and changing a word here changes what it counts.
    const QStringList words { QStringLiteral("medicine 1"), QStringLiteral("cipla"), QStringLiteral("tablet 4"),
        QStringLiteral("sku12"), QStringLiteral("lupin"), QStringLiteral("zzz"), QStringLiteral("medicine 4999") };
    QStringList typed;
    while (typed.size() < kKeystrokes)
        for (const QString &word : words)
            for (int n = 1; n <= word.size() && typed.size() < kKeystrokes; ++n)
                typed.append(word.left(n));
    return typed;
}

// Runs the match over all products, then builds rows only for the first kProductCap hits. The full
// number of hits goes out through matched, so the caller can still tell the panel how many there
// were beyond those shown.
QList<ProductBatchSearchEntry> entriesFor(const QString &query, int &matched)
{
    const Shop &s = shop();
    const QList<int> found = s.index.match(query);
    matched = int(found.size());
    const int shown = int(std::min<qsizetype>(found.size(), CounterSearchPanel::kProductCap));
    QList<const Product *> products;
    products.reserve(shown);
    // The pointers lead into the static shop, not into a local copy, so they stay valid after this
    // function returns.
    for (int i = 0; i < shown; ++i)
        products.append(&s.products.at(found.at(i)));
    return buildSearchEntries(products, s.batches, s.returns);
}

// Takes the timings by value because it sorts them. There must be at least one, as the percentiles
// index into the sorted list. With 200 timings p50 is the element at index 100 and p95 the one at
// index 190; the std::min keeps the p95 index inside the list for small counts.
void report(benchmark::State &state, std::vector<double> ms, int rows)
{
    std::sort(ms.begin(), ms.end());
    state.counters["keystrokes"] = double(ms.size());
    state.counters["rows_last"] = rows;
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
}

void BM_CounterSearchDrawnRows(benchmark::State &state)
{
    shop();
    CounterSearchPanel panel({});
    panel.resize(1100, 340);
    panel.show();
    auto *list = panel.findChild<QListView *>(QStringLiteral("searchResultsList"));
    const QStringList typed = keystrokes();
    std::vector<double> ms;
    for (auto _ : state) {
        // Cleared on each iteration, so the report covers the keystrokes of the last one only.
        ms.clear();
        for (const QString &query : typed) {
            QElapsedTimer timer;
            timer.start();
            int matched = 0;
            QList<ProductBatchSearchEntry> entries = entriesFor(query, matched);
            panel.showResults(query, std::move(entries), std::min(matched, CounterSearchPanel::kProductCap), matched,
                QStringLiteral("₹"), false);
            // Layout requests are posted events that would normally wait for the event loop.
            // Delivering them here puts the layout work inside this keystroke's time and gives the
            // repaint its final geometry.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // repaint() paints before it returns, whereas update() would only queue the painting
            // and leave it out of the measured time.
            list->viewport()->repaint();
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    report(state, std::move(ms), panel.rowCount());
}
// One iteration is enough, since it already holds 200 keystrokes. The time the library prints is
// for all of them together; the cost of one keystroke is in the p50 and p95 counters.
BENCHMARK(BM_CounterSearchDrawnRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// One text per row in a list widget.
void BM_PlainSearchRows(benchmark::State &state)
{
    shop();
    QListWidget list;
    list.resize(1100, 280);
    list.show();
    const QStringList typed = keystrokes();
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (const QString &query : typed) {
            QElapsedTimer timer;
            timer.start();
            int matched = 0;
            const QList<ProductBatchSearchEntry> entries = entriesFor(query, matched);
            // The plain list drops its items and adds new ones on every keystroke, inside the
            // timer, just as the panel takes a new set of rows. Both benchmarks get their rows
            // from entriesFor, so the difference between them lies in showing the rows.
            list.clear();
            for (const ProductBatchSearchEntry &entry : entries)
                list.addItem(entry.product.name + QStringLiteral("  · Batch ") + entry.batchNumber
                    + QStringLiteral("  · ₹") + QString::number(entry.rate, 'f', 2));
            list.viewport()->repaint();
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    report(state, std::move(ms), list.count());
}
BENCHMARK(BM_PlainSearchRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// A million products without batches: one keystroke (the match, the rows of the first 50
// and their painting) with the packed index, beside the same keystroke where the match is
// a plain substring scan (one lower-cased QString per product, tested one by one). Extra
// counters: the resident memory the products and each index add, in MiB.
constexpr int kLargeShop = 1000000;

// The second field of statm is the number of resident pages. With pages of 4,096 bytes, 25,600
// pages come to 100 MiB. It returns 0 when the file can't be opened, as on systems without /proc,
// and the memory counters built on it then read 0 as well.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The memory figure is kept beside the products because they are built only once. A benchmark that
// runs later finds them already in memory and could no longer measure what they added.
struct LargeShop
{
    QList<Product> products;
    double productsMiB = 0;
};

const LargeShop &largeShop()
{
    static const LargeShop built = [] {
        LargeShop s;
        const double before = residentMiB();
        const QStringList brands { QStringLiteral("Cipla"), QStringLiteral("Sun"), QStringLiteral("Lupin"),
            QStringLiteral("Mankind"), QStringLiteral("Alkem") };
        // Reserving the whole list up front means it never grows by copying into a bigger block,
        // so the resident difference below holds one block and no leftovers from smaller ones.
        s.products.reserve(kLargeShop);
        for (int i = 0; i < kLargeShop; ++i) {
            Product p;
            p.id = QStringLiteral("p%1").arg(i);
            p.name = QStringLiteral("Medicine %1 %2 Tablet").arg(i).arg(brands[i % brands.size()]);
            p.sku = QStringLiteral("SKU%1").arg(i);
            // The number is padded with zeros to nine digits, so each barcode has 13 characters:
            // product 42 gets "8901000000042".
            p.barcode = QStringLiteral("8901%1").arg(i, 9, 10, QLatin1Char('0'));
            // Copies of a QString share their text, and a QStringLiteral takes no heap, so brand
            // and category add almost nothing per product. The text memory measured is mainly that
            // of the id, name, SKU and barcode.
            p.brand = brands[i % brands.size()];
            p.category = QStringLiteral("Pharmacy");
            p.sellingPrice = 10 + i % 200;
            p.mrp = p.sellingPrice + 5;
            p.currentStock = 50;
            s.products.append(p);
        }
        s.productsMiB = residentMiB() - before;
        return s;
    }();
    return built;
}

// The part shared by both million-product benchmarks. Match takes the query and returns positions
// in largeShop().products, in the order the rows should appear. The timer covers that call, the
// building of the rows and their painting, so the two runs differ only in the match.
template<typename Match> void timeLargeShopKeys(benchmark::State &state, Match match)
{
    const LargeShop &s = largeShop();
    CounterSearchPanel panel({});
    panel.resize(1100, 340);
    panel.show();
    auto *list = panel.findChild<QListView *>(QStringLiteral("searchResultsList"));
    const QStringList typed = keystrokes();
    // Empty maps stand for a shop without batches or returns. They are made once outside the loop,
    // so the keystrokes don't pay for them.
    const QHash<QString, QList<ProductBatch>> noBatches;
    const QHash<QString, QList<ProductReturnRow>> noReturns;
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (const QString &query : typed) {
            QElapsedTimer timer;
            timer.start();
            const QList<int> found = match(query);
            const int shown = int(std::min<qsizetype>(found.size(), CounterSearchPanel::kProductCap));
            QList<const Product *> products;
            for (int i = 0; i < shown; ++i)
                products.append(&s.products.at(found.at(i)));
            panel.showResults(query, buildSearchEntries(products, noBatches, noReturns), shown, int(found.size()),
                QStringLiteral("₹"), false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            list->viewport()->repaint();
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["products_MiB"] = s.productsMiB;
    state.counters["product_struct_B"] = double(sizeof(Product));
    // Memory per product beyond the struct itself: the measured growth divided by the number of
    // products, less sizeof(Product). At 400 MiB and a million products that would be about 419
    // bytes less the struct size.
    state.counters["product_texts_B"]
        = s.productsMiB * 1024 * 1024 / double(s.products.size()) - double(sizeof(Product));
    report(state, std::move(ms), panel.rowCount());
}

void BM_MillionProductsPackedIndex(benchmark::State &state)
{
    const LargeShop &s = largeShop();
    // Read after largeShop() has returned, so the products are already resident and the difference
    // counts the index alone.
    const double before = residentMiB();
    QElapsedTimer build;
    build.start();
    const ProductSearchIndex index(s.products);
    state.counters["build_ms"] = double(build.nsecsElapsed()) / 1e6;
    state.counters["index_MiB"] = residentMiB() - before;
    // The lambda holds the index by reference, which is fine because the index lives until this
    // function ends and the call returns before that.
    timeLargeShopKeys(state, [&](const QString &query) { return index.match(query); });
}
BENCHMARK(BM_MillionProductsPackedIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MillionProductsPlainScan(benchmark::State &state)
{
    const LargeShop &s = largeShop();
    const double before = residentMiB();
    QStringList fields;
    fields.reserve(s.products.size());
    for (const Product &p : s.products) {
        QString joined = p.name;
        for (const std::optional<QString> *field : { &p.sku, &p.barcode, &p.brand, &p.category, &p.batchNumber }) {
            // The separator keeps a query from matching across two fields. Without it "Tablet"
            // followed by "SKU1" would answer to "tabletsku1". It is added for absent fields too,
            // so every joined text has the same five separators.
            joined += QChar(0x1F);
            if (*field)
                joined += **field;
        }
        fields.append(joined.toLower());
    }
    state.counters["index_MiB"] = residentMiB() - before;
    timeLargeShopKeys(state, [&](const QString &query) {
        QList<int> found;
        const QString q = query.trimmed().toLower();
        // contains() is true for an empty string, so without this check a blank query would return
        // all million products. Trimming also makes "medicine " search the same text as
        // "medicine".
        if (!q.isEmpty())
            for (qsizetype i = 0; i < fields.size(); ++i)
                if (fields.at(i).contains(q))
                    found.append(int(i));
        return found;
    });
}
BENCHMARK(BM_MillionProductsPlainScan)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same million products written to the books and loaded as the shop loads them: the
// product holder's list, then a counter opened over it (its catalogue, code and search
// indexes, and the batch cache it fills). Counters in MiB: what the holder's list adds
// once loaded, the load's peak over the start, what the counter adds on top, and the
// resident total at the end.
class NoSettings final : public SettingsStorage
{
public:
    // Reports every setting as not stored and drops what is saved, so the benchmark neither
    // depends on settings from an earlier run nor leaves any behind.
    std::optional<QString> getSetting(const QString &) override { return std::nullopt; }
    void saveSetting(const QString &, const QString &) override { }
    void clearAllData() override { }
};

void writeLargeShopBooks()
{
    // This comes before the database is fetched, because the DELETE below empties the products
    // table of whichever database the helper returns.
    bench::keepBooksInWorkFolder();
    const auto db = DatabaseHelper::instance().database();
    const QStringList brands { QStringLiteral("Cipla"), QStringLiteral("Sun"), QStringLiteral("Lupin"),
        QStringLiteral("Mankind"), QStringLiteral("Alkem") };
    // All inserts share one transaction. On its own, each of the million rows would be a separate
    // SQLite commit with its own write to disk.
    sqlite::Transaction transaction(*db);
    db->exec(QStringLiteral("DELETE FROM products"));
    sqlite::Statement product = db->prepare(QStringLiteral(
        "INSERT INTO products (id, user_id, name, sku, barcode, brand, category, current_stock, purchase_price, "
        "selling_price, mrp, unit, created_at, updated_at, sync_status, sync_version) VALUES (?, "
        "'local_default_user', ?, ?, ?, ?, 'Pharmacy', 50, 8, ?, ?, 'pcs', '2026-01-01T10:00:00.000', "
        "'2026-01-01T10:00:00.000', 'local_only', 1)"));
    for (int i = 0; i < kLargeShop; ++i) {
        const double price = 10 + i % 200;
        // The seven values follow the order of the question marks: id, name, SKU, barcode, brand,
        // selling price and MRP. They use the same formulas as largeShop(), so the keystrokes find
        // the same products in both.
        product.bindAll({ QStringLiteral("p%1").arg(i),
            QStringLiteral("Medicine %1 %2 Tablet").arg(i).arg(brands[i % brands.size()]),
            QStringLiteral("SKU%1").arg(i), QStringLiteral("8901%1").arg(i, 9, 10, QLatin1Char('0')),
            brands[i % brands.size()], price, price + 5 });
        product.step();
        // SQLite accepts new bindings only on a statement that has been reset, so this must come
        // before the next round's bindAll.
        product.reset();
    }
    transaction.commit();
}

// The same keystrokes typed into the counter's own search over the loaded catalogue: from
// the edit to the painted rows, without the pause the field waits for typing to stop.
void timeCounterKeys(benchmark::State &state, AddInvoiceScreen &screen)
{
    screen.openSearch();
    auto *panel = screen.findChild<CounterSearchPanel *>();
    auto *list = panel->findChild<QListView *>(QStringLiteral("searchResultsList"));
    QTimer *typing = nullptr;
    // The timer has no name to look up, so it is recognised as a direct child of the screen that
    // is single-shot and has the suggestion delay as its interval. If the delay constant or the
    // timer's parent changes, this search must change with it.
    for (QTimer *timer : screen.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        if (timer->isSingleShot() && timer->interval() == CounterCustomerBar::kSuggestionDelayMs)
            typing = timer;
    if (!typing) {
        state.SkipWithError("the search field's typing pause was not found");
        return;
    }
    // With an interval of 0 the timer fires on the next pass of the event loop, so the search
    // still runs through its normal path but without the wait.
    typing->setInterval(0);
    std::vector<double> ms;
    for (const QString &query : keystrokes()) {
        QElapsedTimer timer;
        timer.start();
        panel->field()->setText(query);
        // QLineEdit sends textEdited only for a user's typing, not for setText, so the signal is
        // sent by hand to start the search.
        Q_EMIT panel->field()->textEdited(query);
        // A single-shot timer turns inactive when it fires, so the loop ends once the search it
        // starts has had its turn.
        while (typing->isActive())
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        list->viewport()->repaint();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report(state, std::move(ms), panel->rowCount());
}

void BM_MillionProductsFromTheBooks(benchmark::State &state)
{
    writeLargeShopBooks();
    SettingsBloc settings(std::make_shared<NoSettings>());
    InvoiceBloc invoices(databaseInvoiceRepository());
    ProductBloc products(databaseProductRepository());
    ContactBloc contacts(databasePartiesRepository());
    // The parties are loaded before the first memory reading, so their memory isn't counted as
    // part of the product holder or the counter.
    contacts.add(LoadContacts {});
    bench::waitUntil([&] { return contacts.loaded() != nullptr; });
    for (auto _ : state) {
        const double start = bench::residentMiB();
        QElapsedTimer load;
        load.start();
        products.add(LoadProducts {});
        bench::waitUntil([&] { return products.loaded() != nullptr; });
        state.counters["load_ms"] = double(load.nsecsElapsed()) / 1e6;
        const double held = bench::residentMiB();
        state.counters["holder_MiB"] = held - start;
        state.counters["load_peak_MiB"] = bench::peakResidentMiB() - start;
        state.counters["products"] = double(products.loaded()->products.size());
        const SystemClock wallClock;
        AddInvoiceScreen screen(bench::counterDeps(invoices, products, contacts, settings, wallClock), {});
        screen.resize(1280, 860);
        screen.show();
        auto *cache = screen.findChild<SearchBatchCache *>();
        // Waits for the batch cache to finish its fetches, so that what it holds is part of
        // counter_MiB.
        bench::waitUntil([&] { return cache && !cache->isFetching(); });
        QCoreApplication::sendPostedEvents();
        state.counters["counter_MiB"] = bench::residentMiB() - held;
        state.counters["resident_MiB"] = bench::residentMiB();
        state.counters["peak_MiB"] = bench::peakResidentMiB();
        // Typed only after the memory counters are read, so what the searches allocate doesn't
        // show in them.
        timeCounterKeys(state, screen);
    }
}
// This must stay at one iteration: the product bloc keeps its loaded list, so a second round would
// find loaded() already set and time no load.
BENCHMARK(BM_MillionProductsFromTheBooks)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// Widgets need a QApplication before the first of them is created, which the library's own main
// doesn't provide, so the run goes through the shared widget runner.
int main(int argc, char **argv)
{
    return tarvello::bench::runWidgetBookBenchmarks(argc, argv);
}
