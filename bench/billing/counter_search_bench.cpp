// One search keystroke at the counter of a big shop (50,000 products, 150,000 batches):
// the match over the whole list, the batch rows of the first 50 products, and the results
// painted, timed per keystroke over 200 keystrokes. The counter's drawn rows (badges,
// struck MRP, stock chips) run beside a plain list of one text per row, as the search
// showed before. Counters: the rows of the last keystroke and the p50 and p95 in ms.
#include "features/billing/domain/batch_search.h"
#include "features/billing/presentation/widgets/counter_search_panel.h"
#include "support/gui_bench_main.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QListWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace tarvello;

namespace {

constexpr int kProducts = 50000;
constexpr int kBatchesPerProduct = 3;
constexpr int kKeystrokes = 200;

struct Shop
{
    QList<Product> products;
    QHash<QString, QList<ProductBatch>> batches;
    QHash<QString, QList<ProductReturnRow>> returns;
    ProductSearchIndex index;
};

const Shop &shop()
{
    static const Shop built = [] {
        Shop s;
        const QStringList brands { QStringLiteral("Cipla"), QStringLiteral("Sun"), QStringLiteral("Lupin"),
            QStringLiteral("Mankind"), QStringLiteral("Alkem") };
        s.products.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i) {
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
                batch.quantity = b == 2 ? 0 : 10 + b;
                batch.mrp = p.mrp + b;
                batch.sellingPrice = p.sellingPrice;
                batch.supplierName = QStringLiteral("Zenith Pharma");
                batch.expiryDate = QDateTime(QDate(2027, 1 + b * 3, 28), QTime(0, 0));
                batch.createdAt = QDateTime(QDate(2026, 1, 1 + b), QTime(0, 0));
                list.append(batch);
            }
            s.batches.insert(p.id, list);
            if (i % 10 == 0)
                s.returns.insert(p.id, { ProductReturnRow { p.id, QStringLiteral("B%1-0").arg(i), 1 } });
            s.products.append(p);
        }
        s.index = ProductSearchIndex(s.products);
        return s;
    }();
    return built;
}

// What a cashier types: names letter by letter, numbers, brands, and a few that match
// nothing, 200 keystrokes in all.
QStringList keystrokes()
{
    const QStringList words { QStringLiteral("medicine 1"), QStringLiteral("cipla"), QStringLiteral("tablet 4"),
        QStringLiteral("sku12"), QStringLiteral("lupin"), QStringLiteral("zzz"), QStringLiteral("medicine 4999") };
    QStringList typed;
    while (typed.size() < kKeystrokes)
        for (const QString &word : words)
            for (int n = 1; n <= word.size() && typed.size() < kKeystrokes; ++n)
                typed.append(word.left(n));
    return typed;
}

QList<ProductBatchSearchEntry> entriesFor(const QString &query, int &matched)
{
    const Shop &s = shop();
    const QList<int> found = s.index.match(query);
    matched = int(found.size());
    const int shown = int(std::min<qsizetype>(found.size(), CounterSearchPanel::kProductCap));
    QList<const Product *> products;
    products.reserve(shown);
    for (int i = 0; i < shown; ++i)
        products.append(&s.products.at(found.at(i)));
    return buildSearchEntries(products, s.batches, s.returns);
}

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
        ms.clear();
        for (const QString &query : typed) {
            QElapsedTimer timer;
            timer.start();
            int matched = 0;
            QList<ProductBatchSearchEntry> entries = entriesFor(query, matched);
            panel.showResults(query, std::move(entries), std::min(matched, CounterSearchPanel::kProductCap), matched,
                QStringLiteral("₹"), false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            list->viewport()->repaint();
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    report(state, std::move(ms), panel.rowCount());
}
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

} // namespace

int main(int argc, char **argv)
{
    return tarvello::bench::runWidgetBenchmarks(argc, argv);
}
