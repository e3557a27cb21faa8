// The invoice desk on a big shop: one search keystroke over 10,000, 50,000 and 100,000
// invoices of three lines with 5,000 parties (keys and groups worked out beforehand, once
// per holder state), and that one-time working out itself.
#include "features/invoices/domain/invoice_desk.h"
#include "invoice_desk/desk_shop.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace tarvello;
using namespace tarvello::bench_shop;

namespace {

const invoice_desk::InvoiceDeskIndex &indexOf(int count)
{
    static std::map<int, std::unique_ptr<invoice_desk::InvoiceDeskIndex>> built;
    auto &slot = built[count];
    if (!slot)
        slot = std::make_unique<invoice_desk::InvoiceDeskIndex>(sales(count), parties());
    return *slot;
}

// The keystroke that turns "customer 12" into "customer 123": a few parties match, the
// list narrows to the first one's invoices.
void BM_SearchKeystroke(benchmark::State &state)
{
    const invoice_desk::InvoiceDeskIndex &index = indexOf(int(state.range(0)));
    invoice_desk::DeskChoices choices;
    choices.searchQuery = QStringLiteral("customer 123");
    for (auto _ : state) {
        invoice_desk::DeskView view = invoice_desk::derive(index, choices);
        benchmark::DoNotOptimize(view.visible.data());
    }
}
BENCHMARK(BM_SearchKeystroke)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A keystroke that matches no party: every invoice's own texts are searched.
void BM_ItemSearchKeystroke(benchmark::State &state)
{
    const invoice_desk::InvoiceDeskIndex &index = indexOf(int(state.range(0)));
    invoice_desk::DeskChoices choices;
    choices.searchQuery = QStringLiteral("paracetamol");
    for (auto _ : state) {
        invoice_desk::DeskView view = invoice_desk::derive(index, choices);
        benchmark::DoNotOptimize(view.visible.data());
    }
}
BENCHMARK(BM_ItemSearchKeystroke)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What a new holder state costs once: indexes, keys, groups and profiles.
void BM_BuildIndex(benchmark::State &state)
{
    const QList<Invoice> invoices = sales(int(state.range(0)));
    const QList<Contact> contacts = parties();
    for (auto _ : state) {
        invoice_desk::InvoiceDeskIndex index(invoices, contacts);
        benchmark::DoNotOptimize(&index);
    }
}
BENCHMARK(BM_BuildIndex)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
