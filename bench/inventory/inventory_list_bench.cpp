// Time per keystroke of the product list's filter and search over 50,000 products, and
// the one-off preparation of a loaded catalogue.
#include "features/inventory/domain/product_list_rules.h"

#include <benchmark/benchmark.h>

using namespace tarvello;

namespace {

QList<Product> catalogue(int count)
{
    QList<Product> products;
    products.reserve(count);
    const QStringList brands { QStringLiteral("Tata"), QStringLiteral("Amul"), QStringLiteral("ITC"),
        QStringLiteral("Patanjali"), QStringLiteral("Dabur") };
    for (int i = 0; i < count; ++i) {
        Product p;
        p.id = QString::number(i);
        p.name = QStringLiteral("Product %1 %2 Salt").arg(i).arg(brands[i % brands.size()]);
        p.sku = QStringLiteral("SKU%1").arg(i);
        p.barcode = QStringLiteral("8900000%1").arg(i, 6, 10, QLatin1Char('0'));
        p.category = QStringLiteral("Grocery");
        p.brand = brands[i % brands.size()];
        p.currentStock = i % 17;
        p.minStock = 5;
        p.purchasePrice = 20 + i % 100;
        if (i % 3 == 0)
            p.expiryDate = QDateTime(QDate(2027, 1, 1).addDays(i % 400), QTime(0, 0));
        products.append(p);
    }
    return products;
}

QHash<QString, double> sales(int count)
{
    QHash<QString, double> sold;
    for (int i = 0; i < count; i += 2)
        sold.insert(QString::number(i), double(i % 53));
    return sold;
}

// One keystroke: the query grows by one letter, in every list mode.
void BM_ListKeystroke(benchmark::State &state)
{
    const ProductListIndex index(catalogue(50000), sales(50000));
    const QStringList queries { QStringLiteral("t"), QStringLiteral("ta"), QStringLiteral("tat"),
        QStringLiteral("tata"), QStringLiteral("tata "), QStringLiteral("tata s") };
    const ListMode mode = ListMode(state.range(0));
    qsizetype i = 0;
    for (auto _ : state) {
        auto rows = index.rows(mode, queries[i++ % queries.size()]);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ListKeystroke)
    ->Arg(int(ListMode::all))
    ->Arg(int(ListMode::top))
    ->Arg(int(ListMode::lowStock))
    ->Unit(benchmark::kMillisecond);

// What a new loaded state costs once: key figures, the four orders, the search text.
void BM_PrepareCatalogue(benchmark::State &state)
{
    const QList<Product> products = catalogue(50000);
    const QHash<QString, double> sold = sales(50000);
    for (auto _ : state) {
        ProductListIndex index(products, sold);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_PrepareCatalogue)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
