// The invoice desk over the large shop's books (100,000 invoices, 400,000 lines, or as many
// invoices as TARVELLO_DESK_INVOICES says, with four lines each): opening
// it as the program does (pages and figures read from the books) until its first page is
// shown, then one change of filter chip, the first key of a search (which reads the whole
// list in brief) and one key more; and, beside them, opening it over its whole list read in
// brief, and over the sales holder's list, as it used to. Counter: the resident memory one
// opening added (MiB). Each case is one iteration: run with --benchmark_repetitions for the
// min and median.
#include "core/database/data_change.h"
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/invoices/data/invoice_desk_book.h"
#include "features/invoices/presentation/widgets/invoice_card_list.h"
#include "features/invoices/presentation/widgets/invoices_tab.h"
#include "support/gui_bench_main.h"
#include "support/large_shop.h"
#include "support/peak_memory.h"
#include "support/work_folder.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace tarvello;

namespace {

void buildShop()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 4, 1), QTime(10, 0))));
    bench::keepBooksInWorkFolder();
    bool given = false;
    const int invoices = qEnvironmentVariableIntValue("TARVELLO_DESK_INVOICES", &given);
    bench::addLargeShop(*DatabaseHelper::instance().database(), given && invoices > 0 ? invoices : 100000);
}

enum class Desk {
    pages, // as the program opens it
    wholeList, // its whole list read in brief
    holder, // the sales holder's list
};

// The desk's tab, until what it opens with is shown.
std::unique_ptr<InvoicesTab> openDesk(InvoiceBloc *holder, Desk desk)
{
    InvoicesTab::Deps deps;
    deps.invoices = holder;
    deps.changes = &DatabaseHelper::mutationNotifier();
    if (desk != Desk::holder)
        deps.readList = [] { return readDeskList(); };
    if (desk == Desk::pages) {
        deps.readPage = [](const QString &filter, bool newestFirst, int offset, int count) {
            return readDeskPage(filter, newestFirst, offset, count);
        };
        deps.readSearch = [](const invoice_desk::DeskSearchQuery &query) { return readDeskSearch(query); };
    }
    auto tab = std::make_unique<InvoicesTab>(std::move(deps));
    tab->resize(1280, 800);
    tab->show();
    if (desk == Desk::pages)
        bench::waitUntil([&] { return tab->cardList()->cards()->desk() != nullptr && !tab->pagePending(); });
    else
        bench::waitUntil([&] { return tab->deskIndex() != nullptr && !tab->indexPending(); });
    QCoreApplication::processEvents(); // the cards in view
    return tab;
}

void open(benchmark::State &state, Desk desk)
{
    buildShop();
    double added = 0;
    for (auto _ : state) {
        const double before = bench::residentMiB();
        InvoiceBloc holder(databaseInvoiceRepository());
        holder.setLoadOnDemand();
        holder.setLinesInBrief();
        std::unique_ptr<InvoicesTab> tab = openDesk(&holder, desk);
        added = std::max(added, bench::residentMiB() - before);
        state.PauseTiming();
        tab.reset();
        state.ResumeTiming();
    }
    state.counters["resident_added_MiB"] = added;
}

void BM_OpenDesk(benchmark::State &state)
{
    open(state, Desk::pages);
}
BENCHMARK(BM_OpenDesk)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_OpenDeskOverItsWholeList(benchmark::State &state)
{
    open(state, Desk::wholeList);
}
BENCHMARK(BM_OpenDeskOverItsWholeList)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_OpenDeskOverTheHoldersList(benchmark::State &state)
{
    open(state, Desk::holder);
}
BENCHMARK(BM_OpenDeskOverTheHoldersList)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The two parts of an opening on their own: the list read from the books, and its index.
void BM_ReadDeskList(benchmark::State &state)
{
    buildShop();
    for (auto _ : state) {
        invoice_desk::DeskList list = readDeskList();
        benchmark::DoNotOptimize(list.invoices.data());
    }
}
BENCHMARK(BM_ReadDeskList)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One page read from the books: the figures of a chip and its first page.
void BM_ReadDeskPage(benchmark::State &state)
{
    buildShop();
    for (auto _ : state) {
        invoice_desk::DeskPage page = readDeskPage(QStringLiteral("all"), true, 0, InvoicesTab::kPageSize);
        benchmark::DoNotOptimize(page.bills.invoices.data());
    }
}
BENCHMARK(BM_ReadDeskPage)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_BuildDeskIndex(benchmark::State &state)
{
    buildShop();
    const auto list = std::make_shared<const invoice_desk::DeskList>(readDeskList());
    for (auto _ : state) {
        invoice_desk::InvoiceDeskIndex index(list, {});
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_BuildDeskIndex)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

InvoicesTab &openedDesk()
{
    static InvoiceBloc *holder = nullptr;
    static std::unique_ptr<InvoicesTab> tab;
    if (!tab) {
        buildShop();
        holder = new InvoiceBloc(databaseInvoiceRepository());
        holder->setLoadOnDemand();
        tab = openDesk(holder, Desk::pages);
    }
    return *tab;
}

// Until the first page of a search is shown.
void waitForThePage(InvoicesTab &tab)
{
    bench::waitUntil([&] { return !tab.pagePending(); });
    QCoreApplication::processEvents();
}

// Untimed, until the figures of the search are shown; their time since `key` is kept in
// `figures` (ms, the largest).
void waitForTheFigures(InvoicesTab &tab, benchmark::State &state, const QElapsedTimer &key, double &figures)
{
    state.PauseTiming();
    bench::waitUntil([&] { return !tab.figuresPending(); });
    QCoreApplication::processEvents();
    figures = std::max(figures, double(key.nsecsElapsed()) / 1e6);
    state.ResumeTiming();
}

// The first key of a search over the pages, after a change to the books (the lines' names
// are read again). The search is cleared after (the pages show again).
void BM_FirstSearchKey(benchmark::State &state)
{
    InvoicesTab &tab = openedDesk();
    double figures = 0;
    for (auto _ : state) {
        QElapsedTimer key;
        key.start();
        tab.searchField()->setText(QStringLiteral("inv-1"));
        waitForThePage(tab);
        waitForTheFigures(tab, state, key, figures);
        benchmark::DoNotOptimize(tab.view().figures.count);
        state.PauseTiming();
        tab.searchField()->clear();
        DatabaseHelper::instance().database()->execute(
            QStringLiteral("UPDATE invoice_items SET quantity = quantity WHERE rowid = 1"));
        DatabaseHelper::mutationNotifier().bump(DataChange::of({ tables::kInvoices }).tables);
        bench::waitUntil([&] { return !tab.pagePending(); });
        state.ResumeTiming();
    }
    state.counters["figures_ms"] = figures;
}
BENCHMARK(BM_FirstSearchKey)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One key in the search field, from `from` to `to`, with the list and figures it shows.
void searchKey(benchmark::State &state, const QString &from, const QString &to)
{
    InvoicesTab &tab = openedDesk();
    double figures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tab.searchField()->setText(from);
        waitForThePage(tab);
        bench::waitUntil([&] { return !tab.figuresPending(); });
        state.ResumeTiming();
        QElapsedTimer key;
        key.start();
        tab.searchField()->setText(to);
        waitForThePage(tab);
        waitForTheFigures(tab, state, key, figures);
        benchmark::DoNotOptimize(tab.view().figures.count);
    }
    state.counters["figures_ms"] = figures;
    tab.searchField()->clear();
}

// A bill number: the list narrows to a few bills.
void BM_SearchKeyBillNumber(benchmark::State &state)
{
    searchKey(state, QStringLiteral("inv-1234"), QStringLiteral("inv-12345"));
}
BENCHMARK(BM_SearchKeyBillNumber)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// An item name every bill holds: every bill is listed, found through its lines.
void BM_SearchKeyItemName(benchmark::State &state)
{
    searchKey(state, QStringLiteral("produc"), QStringLiteral("product"));
}
BENCHMARK(BM_SearchKeyItemName)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A text no bill holds: every bill's texts and lines are looked through.
void BM_SearchKeyNothing(benchmark::State &state)
{
    searchKey(state, QStringLiteral("paracetamo"), QStringLiteral("paracetamol"));
}
BENCHMARK(BM_SearchKeyNothing)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// From "Unpaid / Udhar" (no bill) to "Paid in Full" (every bill) and back.
void BM_ChipChange(benchmark::State &state)
{
    InvoicesTab &tab = openedDesk();
    auto *paid = tab.findChild<QPushButton *>(QStringLiteral("filterChip_paid"));
    auto *unpaid = tab.findChild<QPushButton *>(QStringLiteral("filterChip_unpaid"));
    bool toPaid = true;
    for (auto _ : state) {
        (toPaid ? paid : unpaid)->click();
        bench::waitUntil([&] { return !tab.pagePending(); });
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(tab.view().figures.count);
        toPaid = !toPaid;
    }
    tab.findChild<QPushButton *>(QStringLiteral("filterChip_all"))->click();
}
BENCHMARK(BM_ChipChange)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBookBenchmarks(argc, argv);
}
