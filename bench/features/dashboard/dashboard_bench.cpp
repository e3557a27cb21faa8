// Benchmarks of the home screen's load on a busy shop: one load against the six reads it
// makes, and a burst of database changes against the loads it causes; and of its widgets:
// the stock sheet opening on 5,000 low-stock rows and the sales chart redrawn for a new
// state.
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/theme/palette.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/pages/dashboard_screen.h"
#include "features/dashboard/presentation/widgets/sales_overview_card.h"
#include "features/dashboard/presentation/widgets/stock_alerts.h"
#include "support/gui_bench_main.h"
#include "support/work_folder.h"

#include <QtWidgets/QListView>

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tarvello;

namespace {

// Measures the home screen's data load and two of its widgets. The load benchmarks share one
// seeded set of books, built on first use with every date counted back from this fixed moment,
// which also becomes the program's clock. They send events to a DashboardBloc and wait for it to
// fall idle, while the raw variant calls the same database helper directly for comparison. The
// widget benchmarks need no books: they make their own rows or series and force a paint, so that
// drawing falls inside the timing.
const QDateTime kNow(QDate(2026, 4, 1), QTime(10, 0));

using bench::workFolder;

// 50,000 invoices of a year (two lines each), 5,000 products, 10,000 expenses, 2,000
// contacts and 2,000 purchases, built once.
void buildShop()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    // The clock is fixed before any row is written, so "now" in the reads agrees with the seeded
    // dates whatever day the benchmark runs.
    platform::setClock(std::make_shared<ManualClock>(kNow));
    bench::keepBooksInWorkFolder();
    auto db = DatabaseHelper::instance().database();
    // One transaction covers every insert below. Without it SQLite would commit each of the more
    // than 160,000 rows on its own.
    sqlite::Transaction transaction(*db);
    // Spreads rows over the last `spread` days, between 08:00 and 19:59. For i = 400 and a spread
    // of 365 it goes back 35 days and gives 2026-02-25T12:40:00.
    const auto dated = [](int i, int spread) {
        return QDateTime(kNow.date().addDays(-(i % spread)), QTime(8 + i % 12, i % 60)).toString(Qt::ISODate);
    };
    sqlite::Statement product = db->prepare(QStringLiteral(
        "INSERT INTO products (id, name, current_stock, min_stock, purchase_price, selling_price, unit, created_at) "
        "VALUES (?, ?, ?, 10, 40, 50, 'pcs', 'x')"));
    for (int i = 0; i < 5000; ++i) {
        // Stock runs from 0 to 39 against a minimum of 10, so 1,250 of the 5,000 products lie
        // below the minimum and 125 exactly on it.
        product.bindAll({ QStringLiteral("p%1").arg(i), QStringLiteral("Product %1").arg(i), i % 40 });
        product.step();
        // A stepped SQLite statement has to be reset before new values can be bound, which is what
        // lets one prepared insert serve every row.
        product.reset();
    }
    sqlite::Statement contact = db->prepare(QStringLiteral(
        "INSERT INTO contacts (id, name, type, phone, opening_reridar, opening_reridar_type, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, 'x')"));
    for (int i = 0; i < 2000; ++i) {
        // Every fourth party is a vendor: c0, c4, c8 and so on up to c1996, 500 in all. The
        // purchases below rely on this pattern.
        const bool vendor = i % 4 == 0;
        contact.bindAll({ QStringLiteral("c%1").arg(i), QStringLiteral("Party %1").arg(i),
            vendor ? QStringLiteral("vendor") : QStringLiteral("customer"),
            QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0')), double(i % 7) * 100,
            vendor ? QStringLiteral("cr") : QStringLiteral("dr") });
        contact.step();
        contact.reset();
    }
    // The fixed amounts agree with the two lines each invoice gets: 100 taxable and 118 in total
    // per line make 200 and 236.
    sqlite::Statement invoice = db->prepare(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, contact_id, customer_name, subtotal, subtotal_basis_version, "
        "total_amount, paid_amount, remaining_amount, status, payment_method, created_at) "
        "VALUES (?, ?, ?, ?, ?, 200, 2, 236, ?, ?, ?, ?, 'x')"));
    sqlite::Statement line = db->prepare(QStringLiteral(
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit, unit_price, "
        "purchase_price_snapshot, total, taxable_amount) VALUES (?, ?, ?, 'Product', 2, 'pcs', 50, 40, 118, 100)"));
    for (int i = 0; i < 50000; ++i) {
        const QString id = QStringLiteral("i%1").arg(i);
        // One invoice in five is unpaid, so 10,000 are pending with 236 due and 40,000 are paid in
        // full.
        const bool credit = i % 5 == 0;
        invoice.bindAll({ id, QStringLiteral("INV-%1").arg(i), dated(i, 365), QStringLiteral("c%1").arg(i % 2000),
            QStringLiteral("Party %1").arg(i % 2000), credit ? 0.0 : 236.0, credit ? 236.0 : 0.0,
            credit ? QStringLiteral("pending") : QStringLiteral("paid"),
            i % 3 == 0 ? QStringLiteral("UPI") : QStringLiteral("Cash") });
        invoice.step();
        invoice.reset();
        for (int l = 0; l < 2; ++l) {
            // The two lines take neighbouring products and wrap at the end: invoice i4999 sells
            // p4999 and p0. Each product ends up on 20 lines.
            line.bindAll({ QString(id + QStringLiteral("-%1").arg(l)), id, QStringLiteral("p%1").arg((i + l) % 5000) });
            line.step();
            line.reset();
        }
    }
    sqlite::Statement expense = db->prepare(
        QStringLiteral("INSERT INTO expenses (id, description, amount, date, payment_method, status, created_at) "
                       "VALUES (?, 'Expense', ?, ?, ?, ?, 'x')"));
    for (int i = 0; i < 10000; ++i) {
        expense.bindAll({ QStringLiteral("e%1").arg(i), double(50 + i % 500), dated(i, 365),
            i % 2 ? QStringLiteral("Cash") : QStringLiteral("UPI"),
            i % 10 == 0 ? QStringLiteral("pending") : QStringLiteral("paid") });
        expense.step();
        expense.reset();
    }
    sqlite::Statement purchase = db->prepare(
        QStringLiteral("INSERT INTO purchases (id, supplier_id, supplier_name, date, status, total_amount, created_at) "
                       "VALUES (?, ?, 'Vendor', ?, 'received', 5000, 'x')"));
    for (int i = 0; i < 2000; ++i) {
        // Multiplying by 4 lands only on the vendor ids made above: purchase b501 belongs to c4.
        // Each vendor gets four purchases.
        purchase.bindAll({ QStringLiteral("b%1").arg(i), QStringLiteral("c%1").arg((i % 500) * 4), dated(i, 365) });
        purchase.step();
        purchase.reset();
    }
    transaction.commit();
}

// Runs the event loop until the holder has no load in progress. The signal is connected before the
// busy check, and the loop is entered only when busy, because an idle holder might send no further
// signal to end it.
void waitIdle(DashboardBloc &bloc)
{
    QEventLoop loop;
    QObject::connect(&bloc, &DashboardBloc::idle, &loop, &QEventLoop::quit);
    if (bloc.isBusy())
        loop.exec();
}

// The reads one load of the weekly window makes, one after another on this thread.
void BM_SixRawReads(benchmark::State &state)
{
    buildShop();
    DatabaseHelper &helper = DatabaseHelper::instance();
    for (auto _ : state) {
        const QDateTime now = platform::clock().now();
        // Seven days in seconds, so the window runs from 25 March 10:00 to 1 April 10:00. Only the
        // profit and loss report and the purchases are limited to it; the other four reads take no
        // dates.
        const QDateTime from = now.addSecs(-7 * 24 * 3600);
        benchmark::DoNotOptimize(helper.getInvoices());
        benchmark::DoNotOptimize(helper.getProducts());
        benchmark::DoNotOptimize(helper.getExpenses());
        benchmark::DoNotOptimize(helper.getProfitAndLossReport(from, now));
        benchmark::DoNotOptimize(helper.getPurchases(from, now));
        benchmark::DoNotOptimize(helper.getContacts());
    }
}
BENCHMARK(BM_SixRawReads)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One load of the holder, from the event to its loaded state on the UI thread.
void BM_DashboardLoad(benchmark::State &state)
{
    buildShop();
    DashboardBloc bloc(DatabaseHelper::instance());
    bool loaded = true;
    for (auto _ : state) {
        bloc.add(LoadDashboardData { QStringLiteral("Weekly") });
        waitIdle(bloc);
        // A load that ends in another state could be quicker and look like a gain, so one such
        // pass is enough to mark the whole run as failed.
        loaded = loaded && std::holds_alternative<DashboardLoaded>(bloc.state());
    }
    if (!loaded)
        state.SkipWithError("the load did not end in loaded figures");
}
// Real time is used because the wait in the event loop counts as part of a load, and CPU time
// would leave out time spent idle there.
BENCHMARK(BM_DashboardLoad)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A hundred database changes in a row on a shown home screen: how many loads follow.
void BM_BurstOfChanges(benchmark::State &state)
{
    buildShop();
    DashboardBloc bloc(DatabaseHelper::instance());
    // One load is finished before the screen exists and before counting starts, so it does not
    // show up in the loads per burst.
    bloc.add(LoadDashboardData {});
    waitIdle(bloc);
    DashboardScreen::Deps deps;
    deps.bloc = &bloc;
    // The screen listens to the same notifier that the loop below bumps, so its own reload logic
    // decides how many loads follow.
    deps.changes = &DatabaseHelper::mutationNotifier();
    DashboardScreen screen(deps);
    screen.resize(1280, 720);
    screen.show();
    int loads = 0;
    QObject::connect(&bloc, &DashboardBloc::loadStarted, &bloc, [&loads] { ++loads; });
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            DatabaseHelper::mutationNotifier().bump();
        QEventLoop loop;
        // The screen delays its reload, so right after the burst the holder may still be idle and
        // waitIdle would return at once. Waiting 200 ms past the delay lets the reload start
        // first. This fixed wait is part of the reported time, so the loads counter is the figure
        // to read.
        QTimer::singleShot(DashboardScreen::kReloadDebounceMs + 200, &loop, &QEventLoop::quit);
        loop.exec();
        waitIdle(bloc);
    }
    // Averaged over the passes: three loads in three bursts give 1, meaning that a hundred changes
    // were gathered into a single load.
    state.counters["loads_per_burst"] = double(loads) / double(state.iterations());
}
BENCHMARK(BM_BurstOfChanges)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The stock sheet over a shown window, from the call to its first painted frame, for
// 5,000 low-stock rows (the list draws only the rows in view).
void BM_StockSheetOpen(benchmark::State &state)
{
    std::vector<JsonMap> rows;
    rows.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
        JsonMap row = JsonMap::object();
        row["id"] = "p" + std::to_string(i);
        row["name"] = "Low stock product " + std::to_string(i);
        // Stock goes from 0 to 4.5 in steps of a half, below the minimum of 10 for every row.
        row["calculated_stock"] = (i % 10) * 0.5;
        row["min_stock"] = 10;
        row["unit"] = i % 3 ? "pcs" : "kg";
        // Odd rows carry a barcode, such as 8901100001 for row 1, and even rows an explicit null,
        // so both cases are present in the list.
        row["barcode"] = i % 2 ? JsonMap("8901" + std::to_string(100000 + i)) : JsonMap(nullptr);
        rows.push_back(std::move(row));
    }
    QWidget window;
    window.resize(1280, 800);
    window.show();
    // Handles the window's own first show now, so that it does not fall into the first timed
    // opening.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        auto *sheet = StockAlertSheet::open(
            &window, { rows, QStringLiteral("Low Stock Items"), QString(), palette::dashboard::kLoss }, {});
        // repaint() draws at once, where update() would leave it to the event loop. The list's
        // rows are drawn on its viewport, a widget of its own, hence the second call.
        sheet->repaint();
        sheet->list()->viewport()->repaint();
        // Removing the sheet and handling the events that follow are not timed, and the next pass
        // starts from a window without a sheet.
        state.PauseTiming();
        delete sheet;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StockSheetOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The sales chart shown with a new state's series (a weekly window), set and painted.
void BM_ChartRedraw(benchmark::State &state)
{
    SalesTrendChart chart;
    // With animation on, the paint could catch the series part of the way to its new values.
    chart.chart()->setAnimationOptions(QChart::NoAnimation);
    chart.resize(720, SalesTrendChart::kHeight);
    chart.show();
    QCoreApplication::processEvents();
    const QStringList labels { QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
        QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed") };
    int n = 0;
    for (auto _ : state) {
        ++n;
        QList<double> values;
        // Each pass shifts all seven values by 37, so the chart never gets the same series twice
        // in a row: the first pass starts 37, 1770, 3503. There is one value for each weekday
        // label.
        for (int j = 0; j < 7; ++j)
            values << double((n * 37 + j * 1733) % 24000);
        chart.setSeries(values, labels, QStringLiteral("₹"));
        // The scene takes the new series through posted events, then paints.
        QCoreApplication::processEvents();
        chart.viewport()->repaint();
    }
}
BENCHMARK(BM_ChartRedraw)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBookBenchmarks(argc, argv);
}
