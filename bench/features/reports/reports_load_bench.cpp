// One full load of the reports page (thirteen queries through the state holder) on the
// reports bench shop (100,000 invoices, 500,000 lines), against the same thirteen calls
// made one after the other on the calling thread. The load also reports the longest gap
// between two turns of the UI thread's event loop while it ran.
//
// The shop lives in the database service's own folder, under the temp folder
// (tarvello_reports_load_bench); it is generated on the first run and reused later.
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/reports/domain/reports_bloc.h"
#include "reports_bench_shop.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::bench;

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(12, 0));

void prepareShop()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    platform::setClock(std::make_shared<ManualClock>(kNow));
    if (!sqlite::DatabaseFactory::isInstalled())
        sqlite::DatabaseFactory::installNative();
    const QString base = QDir::temp().filePath(QStringLiteral("tarvello_reports_load_bench"));
    DatabaseHelper::setBaseFolders(base + QStringLiteral("/local"), base + QStringLiteral("/roaming"));
    std::shared_ptr<sqlite::Database> db = DatabaseHelper::instance().database();
    if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM invoices")).toLongLong() == 0)
        generateReportsShop(*db);
}

ReportsRequest monthRequest()
{
    return ReportsRequest { QStringLiteral("This Month"), QDateTime(QDate(2026, 12, 1), QTime(0, 0)), kNow, kNow };
}

void BM_ThirteenCallsDirect(benchmark::State &state)
{
    prepareShop();
    const ReportQueries queries = ReportQueries::production();
    const ReportsRequest request = monthRequest();
    for (auto _ : state) {
        for (const ReportQueries::Query &query : queries.queries)
            benchmark::DoNotOptimize(query(request));
    }
}
BENCHMARK(BM_ThirteenCallsDirect)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each of the thirteen calls on its own (the argument is the query's place), to tell which
// of them the load's time goes to.
void BM_OneCallDirect(benchmark::State &state)
{
    prepareShop();
    const ReportQueries queries = ReportQueries::production();
    const ReportsRequest request = monthRequest();
    const auto &query = queries.queries[size_t(state.range(0))];
    state.SetLabel(reportQueryName(ReportQuery(state.range(0))).toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(query(request));
}
BENCHMARK(BM_OneCallDirect)->DenseRange(0, kReportQueryCount - 1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FullLoadThroughTheHolder(benchmark::State &state)
{
    prepareShop();
    double longestStallMs = 0;
    for (auto _ : state) {
        ReportsBloc bloc(ReportQueries::production());
        // A 1 ms heartbeat on the UI thread: the gap between two beats is how long the
        // thread was busy elsewhere.
        QElapsedTimer sinceBeat;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, double(sinceBeat.nsecsElapsed()) / 1e6);
            sinceBeat.restart();
        });
        sinceBeat.start();
        beat.start();
        bloc.add(ApplyPeriodFilter { QStringLiteral("This Month") });
        while (bloc.state().isLoading)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        beat.stop();
        if (bloc.state().loadError)
            state.SkipWithError(bloc.state().loadError->toStdString().c_str());
    }
    state.counters["longest_ui_stall_ms"] = longestStallMs;
}
BENCHMARK(BM_FullLoadThroughTheHolder)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DatabaseHelper::instance().closeAndReset();
    return 0;
}
