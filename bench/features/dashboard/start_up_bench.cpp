// Start-up of a shop with a year of books (100,000 invoices, 400,000 lines, 20,000
// products): from the root's holders being made to home's figures loaded, as the program
// starts now (the sales list waits for its first screen) beside the old start that read
// every sale with its lines, home's figures computed from every row, and a bare Qt window
// shown. Counters: the most resident memory one start added (MiB) and, for the old start, the
// seconds until the sales list was read. Then the sales list the desk shows, read with its
// lines in brief and whole.
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/bloc/dashboard_figures.h"
#include "support/gui_bench_main.h"
#include "support/large_shop.h"
#include "support/peak_memory.h"
#include "support/work_folder.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace tarvello;

namespace {

const QDateTime kNow(QDate(2026, 4, 1), QTime(10, 0));

void buildShop()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    platform::setClock(std::make_shared<ManualClock>(kNow));
    bench::keepBooksInWorkFolder();
    bench::addLargeShop(*DatabaseHelper::instance().database());
}

// The start of the root's sales and home holders; `everySale` reads the sales list at
// once, as the program used to.
void startUp(benchmark::State &state, bool everySale)
{
    buildShop();
    double added = 0;
    double salesSeconds = 0;
    for (auto _ : state) {
        const double before = bench::residentMiB();
        QObject root;
        auto *invoices = new InvoiceBloc(databaseInvoiceRepository(), &root);
        if (!everySale)
            invoices->setLoadOnDemand();
        invoices->followChanges(DatabaseHelper::mutationNotifier());
        QElapsedTimer sales;
        sales.start();
        if (everySale)
            invoices->add(LoadInvoices {});
        auto *home = new DashboardBloc(DatabaseHelper::instance(), &root);
        home->add(LoadDashboardData {});
        bench::waitUntil([&] { return std::holds_alternative<DashboardLoaded>(home->state()); });
        if (everySale) {
            bench::waitUntil([&] { return invoices->loaded() != nullptr; });
            salesSeconds = double(sales.elapsed()) / 1000.0;
        }
        added = std::max(added, bench::residentMiB() - before);
        state.PauseTiming();
        bench::waitUntil([&] { return !home->isBusy(); });
        state.ResumeTiming();
    }
    state.counters["resident_added_MiB"] = added;
    if (everySale)
        state.counters["sales_list_s"] = salesSeconds;
}

void BM_StartUpToHomeFigures(benchmark::State &state)
{
    startUp(state, false);
}
BENCHMARK(BM_StartUpToHomeFigures)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_StartUpReadingEverySale(benchmark::State &state)
{
    startUp(state, true);
}
BENCHMARK(BM_StartUpReadingEverySale)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The sales list the invoice desk and a party's ledger show, read by the root's holder:
// with each line in brief (its name and quantity), as the program reads it, and with every
// line whole, as it used to. Counter: the resident memory the list added.
void salesList(benchmark::State &state, bool brief)
{
    buildShop();
    double added = 0;
    for (auto _ : state) {
        const double before = bench::residentMiB();
        QObject root;
        auto *invoices = new InvoiceBloc(databaseInvoiceRepository(), &root);
        if (brief)
            invoices->setLinesInBrief();
        invoices->add(LoadInvoices {});
        bench::waitUntil([&] { return invoices->loaded() != nullptr; });
        added = std::max(added, bench::residentMiB() - before);
    }
    state.counters["resident_added_MiB"] = added;
}

void BM_SalesListLinesInBrief(benchmark::State &state)
{
    salesList(state, true);
}
BENCHMARK(BM_SalesListLinesInBrief)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SalesListLinesWhole(benchmark::State &state)
{
    salesList(state, false);
}
BENCHMARK(BM_SalesListLinesWhole)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Home's figures as a load computed them before it read only what they count: every
// invoice, product, expense and party, then the same rules.
void BM_HomeFiguresFromEveryRow(benchmark::State &state)
{
    buildShop();
    DatabaseHelper &helper = DatabaseHelper::instance();
    double added = 0;
    for (auto _ : state) {
        const double before = bench::residentMiB();
        DashboardReads reads;
        reads.invoices = helper.getInvoices();
        reads.products = helper.getProducts();
        reads.expenses = helper.getExpenses();
        const DashboardWindow window = chooseDashboardWindow(std::nullopt, reads.invoices, kNow);
        const std::optional<QDateTime> to = window.start ? std::optional<QDateTime>(kNow) : std::nullopt;
        reads.profitAndLoss = helper.getProfitAndLossReport(window.start, to);
        reads.purchases = helper.getPurchases(window.start, to);
        reads.contacts = helper.getContacts();
        const DashboardLoaded figures = computeDashboardFigures(window, reads, kNow);
        added = std::max(added, bench::residentMiB() - before);
        benchmark::DoNotOptimize(figures.totalSales);
    }
    state.counters["resident_added_MiB"] = added;
}
BENCHMARK(BM_HomeFiguresFromEveryRow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A bare Qt window shown and its first events handled.
void BM_BareQtWindow(benchmark::State &state)
{
    for (auto _ : state) {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.isVisible());
    }
}
BENCHMARK(BM_BareQtWindow)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBookBenchmarks(argc, argv);
}
