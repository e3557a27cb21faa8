// Three report tabs at a large shop's size: one search keystroke in the expenses log over
// 20,000 expenses (read from the books through the expense holder), and the ageing tab
// with 20,000 open invoices and the item profit matrix with 50,000 products, each set
// and painted as the page shows them (a window-high part of a scrolled column).
#include "core/database/database_rows.h"
#include "core/models/expense.h"
#include "features/parties/presentation/bloc/expense_bloc.h"
#include "features/reports/presentation/aging_view.h"
#include "features/reports/presentation/expenses_view.h"
#include "features/reports/presentation/item_profit_matrix_view.h"
#include "support/gui_bench_main.h"
#include "support/work_folder.h"

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <memory>

using namespace tarvello;

namespace {

// Four timed cases share one shape: build the data, put the view in a shown 1280 by 720 scroll
// area, then on each iteration change the view, run the event loop so that the layout settles, and
// render the area with paintArea. The two expense cases use rows that seedExpenses writes to the
// database once per process, and wait for the holder to load them before the view is made. The
// ageing and matrix cases build their JSON in memory, outside the timed loop. Row values follow
// from the loop index, so repeated runs measure the same data.
constexpr int kExpenses = 20000;
constexpr int kOpenInvoices = 20000;
constexpr int kProducts = 50000;

// The 20,000 expenses, written once into the work folder's books.
void seedExpenses()
{
    // Both expense cases call this in one process, and a second pass would insert the ids e0 to
    // e19999 again.
    static bool seeded = false;
    if (seeded)
        return;
    seeded = true;
    bench::keepBooksInWorkFolder();
    const auto db = DatabaseHelper::instance().database();
    const char *methods[] = { "Cash", "UPI", "Card", "Bank Transfer" };
    const char *kinds[] = { "Shop rent", "Chai for staff", "Electricity bill", "Packing material", "Salary" };
    // One transaction holds the whole batch; without it SQLite would commit each of the 20,000
    // inserts separately, which is far slower.
    sqlite::Transaction transaction(*db);
    const QDateTime first(QDate(2024, 1, 1), QTime(9, 0));
    for (int i = 0; i < kExpenses; ++i) {
        Expense expense;
        expense.id = QStringLiteral("e") + QString::number(i);
        // Every fifth row is an electricity bill (i = 2, 7, 12 and so on), and no other kind or
        // payment method contains "elec", which gives the search its 4,000 matches.
        expense.description = QString::fromLatin1(kinds[i % 5]) + QLatin1Char(' ') + QString::number(i);
        expense.amount = 50.0 + i % 900;
        expense.paymentMethod = QString::fromLatin1(methods[i % 4]);
        // Rows lie 50 minutes apart, so the last one (19999 × 3000 s, about 694 days on) falls in
        // late November 2025.
        expense.date = first.addSecs(qint64(i) * 3000);
        expense.createdAt = expense.date;
        db::insertRow(*db, QStringLiteral("expenses"), expense.toMap());
    }
    transaction.commit();
}

// Draws the area off screen, into an image of its own size. A new QImage has uninitialised pixels,
// so it is filled first. Callers take bits() from the returned temporary, which lives until the
// end of that statement.
QImage paintArea(QScrollArea &area)
{
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    area.render(&image);
    return image;
}

// One keystroke: the search goes from "elec" to "elect" (4,000 rows either way) and back,
// the list laid out again and the window-high part painted.
void BM_ExpenseSearchKeystroke(benchmark::State &state)
{
    seedExpenses();
    ExpenseBloc holder(databasePartiesRepository());
    holder.add(LoadExpenses {});
    // The rows arrive through the event loop, so it has to be turned here until loaded() is set.
    while (!holder.loaded())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // A shorter list would give a fast but meaningless time, so the case ends with an error before
    // the timed loop.
    if (holder.loaded()->expenses.size() != kExpenses) {
        state.SkipWithError("the expenses did not load");
        return;
    }
    QScrollArea area;
    area.setWidgetResizable(true);
    // The scroll area takes ownership of the view in setWidget. The holder is declared before the
    // area, so it is destroyed after the view that was given its address.
    auto *view = new ExpensesView(&holder, {});
    area.setWidget(view);
    area.resize(1280, 720);
    area.show();
    QApplication::processEvents();
    QLineEdit *search = view->searchField();
    // The starting text is set untimed. Each iteration must then set a different text, since
    // QLineEdit signals no change for an equal one; longer switches between the two.
    search->setText(QStringLiteral("elec"));
    QApplication::processEvents();
    bool longer = true;
    for (auto _ : state) {
        search->setText(longer ? QStringLiteral("elect") : QStringLiteral("elec"));
        longer = !longer;
        QApplication::processEvents();
        benchmark::DoNotOptimize(paintArea(area).bits());
    }
    state.counters["shown"] = double(view->shownIds().size());
}
// An even count times both directions equally, 25 each, and leaves the search at "elec".
BENCHMARK(BM_ExpenseSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(50);

// The widest keystroke: clearing a search that showed one row brings back all 20,000.
void BM_ExpenseSearchClearedToAll(benchmark::State &state)
{
    seedExpenses();
    ExpenseBloc holder(databasePartiesRepository());
    holder.add(LoadExpenses {});
    while (!holder.loaded())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *view = new ExpensesView(&holder, {});
    area.setWidget(view);
    area.resize(1280, 720);
    area.show();
    QApplication::processEvents();
    QLineEdit *search = view->searchField();
    for (auto _ : state) {
        state.PauseTiming();
        // 19995 is a multiple of 5, so its description is "Shop rent 19995", and no other row
        // holds that text. The narrowing is kept out of the timing; the clearing, layout and paint
        // count.
        search->setText(QStringLiteral("shop rent 19995"));
        QApplication::processEvents();
        state.ResumeTiming();
        search->setText(QString());
        QApplication::processEvents();
        benchmark::DoNotOptimize(paintArea(area).bits());
    }
    state.counters["shown"] = double(view->shownIds().size());
}
BENCHMARK(BM_ExpenseSearchClearedToAll)->Unit(benchmark::kMillisecond)->Iterations(20);

// Makes one open invoice. Names repeat every 3,000 invoices, so a customer has six or seven of
// them; the added 10000 keeps the phone at ten digits.
JsonMap dueOf(int i, int days)
{
    JsonMap row = JsonMap::object();
    row["customer_name"] = "Customer " + std::to_string(i % 3000);
    row["phone"] = "98765" + std::to_string(10000 + i % 90000);
    row["invoice_number"] = "INV-" + std::to_string(100000 + i);
    row["remaining_amount"] = 100.0 + i % 5000;
    row["days_overdue"] = days;
    return row;
}

JsonMap largeAging()
{
    JsonMap aging = JsonMap::object();
    const char *buckets[] = { "bucket0To30", "bucket31To60", "bucket61To90", "bucket90Plus" };
    const int starts[] = { 0, 31, 61, 91 };
    for (const char *bucket : buckets)
        aging[bucket] = JsonMap::array();
    double total = 0;
    for (int i = 0; i < kOpenInvoices; ++i) {
        const int b = i % 4;
        // The offset is at most 29, so the days stay inside the bucket: i = 29 has b = 1 and gives
        // 31 + 29 = 60, the last day of bucket31To60.
        JsonMap row = dueOf(i, starts[b] + i % 30);
        // Read before the move below, which leaves row without its fields.
        total += readDouble(row, "remaining_amount");
        aging[buckets[b]].push_back(std::move(row));
    }
    aging["grandTotalDue"] = total;
    return aging;
}

void BM_AgingTabSetAndPaint(benchmark::State &state)
{
    const JsonMap aging = largeAging();
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *view = new AgingView;
    area.setWidget(view);
    area.resize(1280, 720);
    area.show();
    QApplication::processEvents();
    for (auto _ : state) {
        view->setAging(aging);
        QApplication::processEvents();
        benchmark::DoNotOptimize(paintArea(area).bits());
    }
}
BENCHMARK(BM_AgingTabSetAndPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

JsonMap largeMatrix()
{
    JsonMap report = JsonMap::object();
    const char *quadrants[] = { "Star", "Hidden Gem", "Volume Driver", "Underperformer" };
    const char *lists[] = { "stars", "gems", "volumeDrivers", "traps" };
    report["allItems"] = JsonMap::array();
    for (const char *list : lists)
        report[list] = JsonMap::array();
    for (int i = 0; i < kProducts; ++i) {
        JsonMap row = JsonMap::object();
        const double revenue = 1000.0 + i % 7000;
        // Cost runs from 50% to 109% of revenue, so the matrix also holds products sold at a loss:
        // i = 55 gives revenue 1055, cost 1107.75 and a margin of -5%. Revenue starts at 1000, so
        // the margin's division never meets zero.
        const double cost = revenue * (0.5 + (i % 60) / 100.0);
        row["productName"] = "Product " + std::to_string(i);
        row["category"] = "Grocery";
        row["unitsSold"] = double(i % 400);
        row["totalRevenue"] = revenue;
        row["totalCost"] = cost;
        row["grossProfit"] = revenue - cost;
        row["profitMarginPct"] = (revenue - cost) / revenue * 100.0;
        row["quadrant"] = quadrants[i % 4];
        // The same index picks quadrant and list, so "Hidden Gem" rows land in gems and
        // "Underperformer" rows in traps. The row is copied here and moved only into allItems; the
        // other order would store an emptied row.
        report[lists[i % 4]].push_back(row);
        report["allItems"].push_back(std::move(row));
    }
    return report;
}

// The loaded result is handed over shared, as the reports page hands its results.
void BM_ItemMatrixSetAndPaint(benchmark::State &state)
{
    const auto report = std::make_shared<const JsonMap>(largeMatrix());
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *view = new ItemProfitMatrixView;
    area.setWidget(view);
    area.resize(1280, 720);
    area.show();
    QApplication::processEvents();
    for (auto _ : state) {
        view->setReport(report);
        QApplication::processEvents();
        benchmark::DoNotOptimize(paintArea(area).bits());
    }
}
BENCHMARK(BM_ItemMatrixSetAndPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBookBenchmarks(argc, argv);
}
