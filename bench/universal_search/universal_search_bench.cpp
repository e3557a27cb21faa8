// Time per keystroke of universal search over 100,000 loaded records.
#include "core/services/universal_search_index.h"

#include <benchmark/benchmark.h>

using namespace tarvello;

namespace {

std::shared_ptr<SearchData> records(int count)
{
    auto data = std::make_shared<SearchData>();
    QList<SearchProduct> products;
    QList<SearchInvoice> invoices;
    QList<SearchContact> contacts;
    QList<SearchExpense> expenses;
    const int each = count / 4;
    for (int i = 0; i < each; ++i) {
        products.append(
            { QString::number(i), QStringLiteral("Product %1 Tata Salt").arg(i), QStringLiteral("SKU%1").arg(i),
                QStringLiteral("8901%1").arg(i, 9, 10, QLatin1Char('0')), QStringLiteral("Grocery"), 28.5, 10 });
        invoices.append({ QStringLiteral("INV-%1").arg(i), QStringLiteral("Customer %1").arg(i % 977), std::nullopt,
            QStringLiteral("2026-12-14"), 100.0 + i * 0.25, QStringLiteral("paid") });
        contacts.append({ QString::number(i), QStringLiteral("Party %1").arg(i),
            QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("party%1@shop.in").arg(i),
            std::nullopt, i % 3 == 0, {} });
        expenses.append({ QStringLiteral("Rent and electricity %1").arg(i), 5000.0 + i, QStringLiteral("2026-12-01") });
    }
    data->products = products;
    data->invoices = invoices;
    data->contacts = contacts;
    data->expenses = expenses;
    return data;
}

// One keystroke: the query grows by one letter and every list is matched again.
void BM_SearchKeystroke(benchmark::State &state)
{
    const UniversalSearchIndex index(records(100000));
    const QStringList queries { QStringLiteral("t"), QStringLiteral("ta"), QStringLiteral("tat"),
        QStringLiteral("1250"), QStringLiteral("party 99"), QStringLiteral("zzz") };
    int i = 0;
    for (auto _ : state) {
        SearchResults results = index.search(queries[i++ % queries.size()], SearchCategory::all);
        benchmark::DoNotOptimize(results);
    }
    state.SetLabel("100000 records, all categories");
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// Opening the dialog on a new snapshot prepares the lower-cased search text once.
void BM_IndexBuild(benchmark::State &state)
{
    const auto data = records(100000);
    for (auto _ : state) {
        UniversalSearchIndex index(data);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
