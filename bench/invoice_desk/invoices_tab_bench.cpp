// What the UI thread spends on one invoice holder state at 100,000 invoices of three
// lines, as after every sale anywhere in the app while the invoice desk exists: the tab's
// handling of the new state, and the longest stretch the event loop stays busy from the
// reload until the tab shows the new state's index.
// The rows are built here: the whole json type before anything that holds maps.
#include <nlohmann/json.hpp>

#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/invoices/presentation/widgets/invoices_tab.h"
#include "invoice_desk/desk_shop.h"
#include "support/gui_bench_main.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace tarvello;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The shop's rows, read as the business database hands them over.
class ShopInvoiceBook final : public InvoiceRepository
{
public:
    explicit ShopInvoiceBook(int count)
    {
        for (const Invoice &invoice : bench_shop::sales(count)) {
            _rows.push_back(invoice.toMap());
            auto &lines = _lines[invoice.id];
            for (InvoiceItem item : invoice.items) {
                item.invoiceId = invoice.id;
                lines.push_back(item.toMap());
            }
        }
    }
    std::vector<JsonMap> getInvoices() override { return _rows; }
    QHash<QString, std::vector<JsonMap>> getInvoiceItemsForInvoices(const QStringList &) override { return _lines; }
    void insertInvoice(const JsonMap &, const std::vector<JsonMap> &, const std::optional<JsonMap> &) override { }
    void updateInvoice(const JsonMap &, const std::vector<JsonMap> &, const std::optional<JsonMap> &) override { }
    void cancelInvoice(const QString &) override { }
    void updateInvoiceStatus(const QString &, const QString &) override { }
    void deleteInvoice(const QString &) override { }

private:
    std::vector<JsonMap> _rows;
    QHash<QString, std::vector<JsonMap>> _lines;
};

// Runs the event loop until the tab shows the index of the holder's latest loaded state;
// returns the longest gap between two turns of the loop meanwhile, in milliseconds.
double settle(const InvoiceBloc &bloc, const InvoicesTab &tab)
{
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    double longest = 0;
    Clock::time_point last = Clock::now();
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        longest = std::max(longest, msSince(last));
        last = Clock::now();
        if (bloc.loaded() && !tab.indexPending() && tab.deskIndex())
            loop.quit();
    });
    tick.start();
    loop.exec();
    return longest;
}

void BM_StateChangeOnTheUiThread(benchmark::State &state)
{
    const int count = int(state.range(0));
    InvoiceBloc bloc(std::make_shared<ShopInvoiceBook>(count));
    // Connected before and after the tab's own connection: the two bracket its handling.
    Clock::time_point arrived;
    double handledMs = 0;
    QObject::connect(&bloc, &InvoiceBloc::stateChanged, &bloc, [&] {
        if (bloc.loaded())
            arrived = Clock::now();
    });
    InvoicesTab::Deps deps;
    deps.invoices = &bloc;
    InvoicesTab tab(deps);
    QObject::connect(&bloc, &InvoiceBloc::stateChanged, &bloc, [&] {
        if (bloc.loaded())
            handledMs = msSince(arrived);
    });
    tab.resize(1280, 860);
    tab.show();
    bloc.add(LoadInvoices {});
    settle(bloc, tab);

    double slowestHandling = 0;
    double longestStall = 0;
    for (auto _ : state) {
        bloc.add(LoadInvoices {});
        const double stall = settle(bloc, tab);
        state.SetIterationTime(handledMs / 1000.0);
        slowestHandling = std::max(slowestHandling, handledMs);
        longestStall = std::max(longestStall, stall);
    }
    state.counters["slowest_handling_ms"] = slowestHandling;
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["index_builds"] = tab.indexBuilds();
}
BENCHMARK(BM_StateChangeOnTheUiThread)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
