// The reports state holder: thirteen queries in flight together, all results or none,
// the newest load wins, and a time-out ends a load.
#include "features/reports/domain/reports_bloc.h"

#include "core/database/books_support.h"
#include "core/database/reports_book.h"
#include "core/database/sale_totals.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/ai/predictive_advisor.h"
#include "database_test_support.h"
#include "fake_report_queries.h"
#include "support/test_support.h"

#include <QtCore/QThreadPool>
#include <QtTest/QSignalSpy>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tarvello;
using test::periodOf;

namespace {

// Drives ReportsBloc through its events and checks the state it shows, mostly over fake queries
// whose gates let a test choose which load finishes first. Adding an event starts the work, and
// the QTRY macros keep the event loop running until the state or a call count gets where it
// should. Waiting for a call count matters before a step that relies on queries being in flight,
// because adding the event alone does not prove that a worker has started. The last two tests run
// the production queries over a database, once empty and once with its sale totals half filled.
class ReportsBlocTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Set before a test builds its bloc, whose first day-book date comes from the clock; the
        // expected "2026-12-14" further down depends on it.
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 0))));
    }
    void TearDown() override
    {
        fake.releaseAll();
        PlatformTest::TearDown();
    }
    static QString periodShown(const ReportsBloc &bloc, ReportQuery query = ReportQuery::ProfitAndLoss)
    {
        // Reads the label out of the stored answer, so it tells which load's figures are held,
        // while selectedPeriod tells which period was last asked for. It is empty until a first
        // load has been stored.
        return periodOf((*bloc.state().data)[query]);
    }
    test::FakeReports fake;
};

} // namespace

TEST_F(ReportsBlocTest, StartsLoadingAndStoresAllThirteenResults)
{
    ReportsBloc bloc(fake.queries());
    EXPECT_TRUE(bloc.state().isLoading); // the first frame already shows the spinners
    EXPECT_EQ(bloc.state().selectedPeriod, QStringLiteral("This Month"));
    // The label is preselected but has no bounds yet; they are worked out when a period is
    // applied.
    EXPECT_FALSE(bloc.state().periodStart);
    EXPECT_TRUE((*bloc.state().data)[ReportQuery::ProfitAndLoss].is_object());
    EXPECT_TRUE((*bloc.state().data)[ReportQuery::Invoices].is_array());

    bloc.add(ApplyPeriodFilter { QStringLiteral("This Month") });
    QTRY_VERIFY(!bloc.state().isLoading);
    EXPECT_FALSE(bloc.state().loadError);
    for (int i = 0; i < kReportQueryCount; ++i) {
        const JsonMap &result = (*bloc.state().data)[ReportQuery(i)];
        const JsonMap &map = result.is_array() ? result.front() : result;
        // The fake writes its own index into the answer, so two results stored in each other's
        // place would show up here.
        EXPECT_EQ(map["query"].get<int>(), i) << "every result lands in its own holder";
        EXPECT_EQ(reportQueryGivesList(ReportQuery(i)), result.is_array()) << i;
    }
}

TEST_F(ReportsBlocTest, AllThirteenAreInFlightBeforeTheFirstReturns)
{
    std::atomic<int> started { 0 };
    std::atomic<int> sawAllBeforeReturning { 0 };
    // The hook runs on several workers at once, hence the atomics. It holds them by reference, so
    // the test waits for the load to end before they go out of scope.
    fake.setOnStart([&](int) {
        started.fetch_add(1);
        // Each query holds until all thirteen have started (or a safety limit passes).
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // If the queries ran one after another, the first would wait here for others that cannot
        // start; the limit lets it leave, and the second count then stays short of the total.
        while (started.load() < kReportQueryCount && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (started.load() == kReportQueryCount)
            sawAllBeforeReturning.fetch_add(1);
    });
    ReportsBloc bloc(fake.queries());
    bloc.add(ApplyPeriodFilter { QStringLiteral("Today") });
    QTRY_VERIFY(!bloc.state().isLoading);
    EXPECT_EQ(started.load(), kReportQueryCount);
    EXPECT_EQ(sawAllBeforeReturning.load(), kReportQueryCount);
    EXPECT_FALSE(bloc.state().loadError);
}

TEST_F(ReportsBlocTest, ANewerPeriodWinsOverASlowerOlderLoad)
{
    // Set before the load starts, because a query picks up its gate as it begins and would not see
    // one added later.
    auto slowToday = fake.holdPeriod(QStringLiteral("Today"));
    ReportsBloc bloc(fake.queries());
    QSignalSpy states(&bloc, &ReportsBloc::stateChanged);
    bloc.add(ApplyPeriodFilter { QStringLiteral("Today") });
    // The older load must be in flight, not merely queued (queued queries are skipped).
    QTRY_VERIFY(fake.calls(QStringLiteral("Today")) >= 1);
    bloc.add(ApplyPeriodFilter { QStringLiteral("All Time") });

    QTRY_VERIFY(!bloc.state().isLoading);
    EXPECT_EQ(periodShown(bloc), QStringLiteral("All Time"));
    EXPECT_EQ(bloc.state().selectedPeriod, QStringLiteral("All Time"));
    // Taken once the newer load has settled; any further signal after the gate opens would come
    // from the older load.
    const qsizetype emitted = states.count();

    // The first load finishes last (those of its queries that started before the second
    // load did): it changes nothing, not even the spinner.
    EXPECT_GE(fake.calls(QStringLiteral("Today")), 1);
    slowToday->open();
    // A fixed wait, since there is no condition to poll for when the point is that nothing
    // happens.
    QTest::qWait(200);
    EXPECT_EQ(states.count(), emitted);
    EXPECT_EQ(periodShown(bloc), QStringLiteral("All Time"));
    EXPECT_FALSE(bloc.state().isLoading);
    EXPECT_FALSE(bloc.state().loadError);
}

TEST_F(ReportsBlocTest, AnOlderLoadFinishingFirstLeavesTheSpinnerOfTheNewerOne)
{
    auto slowAllTime = fake.holdPeriod(QStringLiteral("All Time"));
    ReportsBloc bloc(fake.queries());
    bloc.add(ApplyPeriodFilter { QStringLiteral("Today") });
    bloc.add(ApplyPeriodFilter { QStringLiteral("All Time") });
    // With every query of the newer load started and held at the gate, that load cannot end, so a
    // spinner that stops now was stopped by the older one.
    QTRY_COMPARE(fake.calls(QStringLiteral("All Time")), kReportQueryCount);
    QTest::qWait(150); // every Today query has long answered
    EXPECT_TRUE(bloc.state().isLoading);
    EXPECT_EQ(periodShown(bloc), QString()) << "the older load stored nothing";

    slowAllTime->open();
    QTRY_VERIFY(!bloc.state().isLoading);
    EXPECT_EQ(periodShown(bloc), QStringLiteral("All Time"));
}

TEST_F(ReportsBlocTest, ASupersededLoadSkipsTheQueriesItHasNotStarted)
{
    QThreadPool onePool;
    // One thread makes the queries run one at a time, so while the first is held the other twelve
    // of its load are still queued.
    onePool.setMaxThreadCount(1);
    auto held = fake.holdPeriod(QStringLiteral("Today"));
    {
        ReportsBloc bloc(fake.queries(), &onePool);
        bloc.add(ApplyPeriodFilter { QStringLiteral("Today") });
        QTRY_COMPARE(fake.calls(QStringLiteral("Today")), 1); // the one worker is held
        bloc.add(ApplyPeriodFilter { QStringLiteral("This Week") });
        // Opened only after the newer period is applied; the other way round, the worker could
        // start more "Today" queries before they were superseded.
        held->open();
        QTRY_VERIFY(!bloc.state().isLoading);
        EXPECT_EQ(periodShown(bloc), QStringLiteral("This Week"));
        // Just the held query ever ran for "Today", whereas the newer load ran all of its own.
        EXPECT_EQ(fake.calls(QStringLiteral("Today")), 1);
        EXPECT_EQ(fake.calls(QStringLiteral("This Week")), kReportQueryCount);
    }
    // The bloc is gone by now, so this lets any work left in the pool finish while the fake
    // queries still exist.
    onePool.waitForDone();
}

TEST_F(ReportsBlocTest, OneFailingReportFailsTheLoadAndKeepsTheOldFigures)
{
    ReportsBloc bloc(fake.queries());
    bloc.add(ApplyPeriodFilter { QStringLiteral("This Month") });
    QTRY_VERIFY(!bloc.state().isLoading);
    // Keeps the pointer to the stored results, so a later comparison tells whether they were
    // replaced, not merely whether they look alike.
    const auto before = bloc.state().data;

    // Set only after a good load, so there are old figures to keep.
    fake.failQuery(ReportQuery::Aging, QStringLiteral("disk I/O error"));
    QSignalSpy failures(&bloc, &ReportsBloc::loadFailed);
    bloc.add(ApplyPeriodFilter { QStringLiteral("Today") });
    QTRY_VERIFY(!bloc.state().isLoading);
    ASSERT_TRUE(bloc.state().loadError);
    EXPECT_EQ(*bloc.state().loadError, QStringLiteral("Error loading reports: disk I/O error"));
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString(), *bloc.state().loadError);
    // None of the twelve that answered was stored: the figures are the last good load's.
    EXPECT_EQ(bloc.state().data, before);
    EXPECT_EQ(periodShown(bloc, ReportQuery::ProfitAndLoss), QStringLiteral("This Month"));
    EXPECT_EQ(periodShown(bloc, ReportQuery::DeadStockCombos), QStringLiteral("This Month"));
    // The selection stays on the period that failed, so label and figures differ until a load
    // succeeds: "Today" is selected over the figures of "This Month".
    EXPECT_EQ(bloc.state().selectedPeriod, QStringLiteral("Today"));
}

TEST_F(ReportsBlocTest, TheFirstFailureInTableOrderNamesTheLoadError)
{
    // The later report is given its failure first, so the expected message cannot come from the
    // order in which the failures were set.
    fake.failQuery(ReportQuery::GstAnomalies, QStringLiteral("late failure"));
    fake.failQuery(ReportQuery::TarvelloSheet, QStringLiteral("early failure"));
    ReportsBloc bloc(fake.queries());
    bloc.add(LoadAllReports {});
    QTRY_VERIFY(!bloc.state().isLoading);
    EXPECT_EQ(bloc.state().loadError, QStringLiteral("Error loading reports: early failure"));
}

TEST_F(ReportsBlocTest, AQueryHeldPastTheLimitFailsTheLoadAndRetryLoadsAgain)
{
    ReportsBloc bloc(fake.queries());
    // The limit also appears in the message, where 300 ms reads as 0.3 seconds.
    bloc.setQueryTimeoutMs(300);
    bloc.add(LoadAllReports {});
    QTRY_VERIFY(!bloc.state().isLoading);
    const auto good = bloc.state().data;

    auto never = fake.holdQuery(ReportQuery::CashflowPredictions);
    QSignalSpy failures(&bloc, &ReportsBloc::loadFailed);
    bloc.add(LoadAllReports {});
    // The gate would hold the query for up to 60 seconds, so a load that ends within 3 has been
    // ended by the time-out and not by an answer.
    QTRY_VERIFY_WITH_TIMEOUT(!bloc.state().isLoading, 3000);
    EXPECT_EQ(bloc.state().loadError,
        QStringLiteral("Error loading reports: The cash-flow forecast did not answer within 0.3 seconds"));
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(bloc.state().data, good);

    // Retry, with the query answering again.
    never->open();
    // The gate remains set for this query, but an open gate lets calls through at once.
    bloc.add(LoadAllReports {});
    EXPECT_TRUE(bloc.state().isLoading);
    EXPECT_FALSE(bloc.state().loadError) << "a new load clears the error while it runs";
    QTRY_VERIFY(!bloc.state().isLoading);
    EXPECT_FALSE(bloc.state().loadError);
    // The answers have the same content as before, so a difference here means that a new set of
    // results was stored.
    EXPECT_NE(bloc.state().data, good);
}

TEST_F(ReportsBlocTest, TheSelectedPeriodAppliedAgainLoadsAgain)
{
    ReportsBloc bloc(fake.queries());
    bloc.add(ApplyPeriodFilter { QStringLiteral("This Month") });
    QTRY_VERIFY(!bloc.state().isLoading);
    bloc.add(ApplyPeriodFilter { QStringLiteral("This Month") });
    EXPECT_TRUE(bloc.state().isLoading);
    QTRY_VERIFY(!bloc.state().isLoading);
    // Both loads run every query; applying the period already selected is not skipped as a repeat.
    EXPECT_EQ(fake.calls(QStringLiteral("This Month")), 2 * kReportQueryCount);
}

TEST_F(ReportsBlocTest, AHolderGoneBeforeItsLoadEndsIsLeftAlone)
{
    auto held = fake.holdPeriod(QStringLiteral("Today"));
    {
        ReportsBloc bloc(fake.queries());
        bloc.add(ApplyPeriodFilter { QStringLiteral("Today") });
        // All queries must have started before the bloc is destroyed, since those still queued
        // might be skipped and would not come back to a missing holder.
        QTRY_COMPARE(fake.calls(QStringLiteral("Today")), kReportQueryCount);
    }
    held->open();
    QTest::qWait(100); // the answers find no holder; nothing may crash
    SUCCEED();
}

namespace {

// Gives the day of the stored day book, not the state's dayBookDate, which moves as soon as a day
// is picked; the two differ while a fetch runs.
QString dayShown(const ReportsBloc &bloc)
{
    const JsonMap &book = (*bloc.state().data)[ReportQuery::DayBook];
    return book.contains("day") ? QString::fromStdString(book["day"].get<std::string>()) : QString();
}

} // namespace

TEST_F(ReportsBlocTest, ChangingTheDayFetchesOnlyTheDayBookAndLaterLoadsKeepTheDay)
{
    ReportsBloc bloc(fake.queries());
    bloc.add(ApplyPeriodFilter { QStringLiteral("This Month") });
    QTRY_VERIFY(!bloc.state().isLoading);
    EXPECT_EQ(dayShown(bloc), QStringLiteral("2026-12-14"));
    const auto before = bloc.state().data;
    // The baseline after one full load; the pick below may add a single call to it.
    const int monthCalls = fake.calls(QStringLiteral("This Month"));

    QSignalSpy states(&bloc, &ReportsBloc::stateChanged);
    const QDateTime picked(QDate(2026, 11, 3), QTime(0, 0));
    bloc.add(ChangeDayBookDate { picked });
    EXPECT_EQ(bloc.state().dayBookDate, picked) << "the heading moves at once";
    EXPECT_FALSE(bloc.state().isLoading) << "no spinner";
    // No spinner marks this fetch, so the test polls the stored day itself to learn that the
    // answer has arrived.
    QTRY_COMPARE(dayShown(bloc), QStringLiteral("2026-11-03"));
    EXPECT_EQ(fake.calls(QStringLiteral("This Month")), monthCalls + 1) << "one query only";
    // One call comes from the full load and one from the pick.
    EXPECT_EQ(fake.callsOf(ReportQuery::DayBook), 2);
    EXPECT_EQ(bloc.state().dayBookShownDate, picked);
    // The other results are the very ones of the load.
    EXPECT_EQ(&(*bloc.state().data)[ReportQuery::Invoices], &(*before)[ReportQuery::Invoices]);
    // The pick stores a new set of results that shares its unchanged entries with the old one, so
    // whoever still holds the old set keeps seeing the old day book.
    EXPECT_NE(bloc.state().data, before);
    // Goes through every state sent out since the pick, so a spinner shown only for a moment is
    // caught too.
    for (const QList<QVariant> &signal : states)
        EXPECT_FALSE(signal.at(0).value<ReportsState>().isLoading);

    // A period chip leaves the day alone.
    bloc.add(ApplyPeriodFilter { QStringLiteral("Today") });
    QTRY_VERIFY(!bloc.state().isLoading);
    EXPECT_EQ(bloc.state().dayBookDate, picked);
    // The new load asked for the picked day, not for the clock's 14 December.
    EXPECT_EQ(dayShown(bloc), QStringLiteral("2026-11-03"));
}

TEST_F(ReportsBlocTest, AFailedDayFetchPutsTheDayBackAndSaysSo)
{
    ReportsBloc bloc(fake.queries());
    bloc.add(LoadAllReports {});
    QTRY_VERIFY(!bloc.state().isLoading);
    const QDateTime shown = bloc.state().dayBookDate;
    const auto before = bloc.state().data;

    fake.failQuery(ReportQuery::DayBook, QStringLiteral("database is locked"));
    QSignalSpy failures(&bloc, &ReportsBloc::dayBookFailed);
    // A failed pick and a failed load have separate signals; this spy proves that the pick did not
    // raise the second one as well.
    QSignalSpy loadFailures(&bloc, &ReportsBloc::loadFailed);
    bloc.add(ChangeDayBookDate { QDateTime(QDate(2026, 1, 5), QTime(0, 0)) });
    QTRY_COMPARE(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString(), QStringLiteral("Could not load the day book: database is locked"));
    // The heading had moved to 5 January when the day was picked and returns to the day whose
    // figures are still stored.
    EXPECT_EQ(bloc.state().dayBookDate, shown);
    EXPECT_EQ(bloc.state().data, before);
    EXPECT_FALSE(bloc.state().loadError) << "the other reports are fine";
    EXPECT_EQ(loadFailures.count(), 0);
}

TEST_F(ReportsBlocTest, TheNewestPickWinsOverASlowerEarlierOne)
{
    ReportsBloc bloc(fake.queries());
    bloc.add(LoadAllReports {});
    QTRY_VERIFY(!bloc.state().isLoading);

    // Added after the full load, which would otherwise wait at this gate as well.
    auto held = fake.holdQuery(ReportQuery::DayBook);
    bloc.add(ChangeDayBookDate { QDateTime(QDate(2026, 3, 1), QTime(0, 0)) });
    // The second call shows that the pick of 1 March has started and is held, so the next pick
    // really overtakes a running fetch.
    QTRY_COMPARE(fake.callsOf(ReportQuery::DayBook), 2);
    // A full load started while the first pick waits fetches the picked day as well.
    bloc.add(ChangeDayBookDate { QDateTime(QDate(2026, 3, 2), QTime(0, 0)) });
    held->open();
    QTRY_COMPARE(dayShown(bloc), QStringLiteral("2026-03-02"));
    // Gives the answer for 1 March time to arrive late, in case it would replace the newer day.
    QTest::qWait(100);
    EXPECT_EQ(dayShown(bloc), QStringLiteral("2026-03-02"));
    EXPECT_EQ(bloc.state().dayBookDate.date(), QDate(2026, 3, 2));
}

TEST_F(ReportsBlocTest, ALoadStartedBeforeAPickDoesNotBringTheOldDayBack)
{
    ReportsBloc bloc(fake.queries());
    bloc.add(LoadAllReports {});
    QTRY_VERIFY(!bloc.state().isLoading);

    auto slowLoad = fake.holdPeriod(QStringLiteral("Today"));
    bloc.add(ApplyPeriodFilter { QStringLiteral("Today") }); // fetches 14 Dec
    // Once all of them have started, the load's day-book query is already out with 14 December and
    // cannot take up the later pick.
    QTRY_COMPARE(fake.calls(QStringLiteral("Today")), kReportQueryCount);
    // The pick's own fetch asks for "Today" too and waits at the same gate; it is let
    // through with the load, and the load, which fetched the old day, must not win.
    bloc.add(ChangeDayBookDate { QDateTime(QDate(2026, 12, 1), QTime(0, 0)) });
    slowLoad->open();
    QTRY_VERIFY(!bloc.state().isLoading);
    QTRY_COMPARE(dayShown(bloc), QStringLiteral("2026-12-01"));
    // The load loses only its day book: the profit and loss it fetched for "Today" is stored as
    // usual.
    EXPECT_EQ(periodShown(bloc), QStringLiteral("Today"));
}

// The production queries over a fresh, empty business database and the stand-in advisor.
class ReportsBlocDatabaseTest : public test::DatabaseTest
{
};

TEST_F(ReportsBlocDatabaseTest, ProductionQueriesLoadAnEmptyShop)
{
    PredictiveAdvisor::setInstance(nullptr);
    // Clearing the instance still leaves an advisor to call, one that reports itself unavailable,
    // so the prediction queries below run without a real one.
    EXPECT_FALSE(PredictiveAdvisor::instance()->isAvailable());
    ReportsBloc bloc(ReportQueries::production());
    bloc.add(ApplyPeriodFilter { QStringLiteral("This Month") });
    QTRY_VERIFY_WITH_TIMEOUT(!bloc.state().isLoading, 20000);
    ASSERT_FALSE(bloc.state().loadError) << bloc.state().loadError->toStdString();
    const ReportsData &data = *bloc.state().data;
    EXPECT_EQ(data[ReportQuery::ProfitAndLoss]["invoiceCount"].get<int>(), 0);
    EXPECT_TRUE(data[ReportQuery::Invoices].empty());
    // With no bills there are no anomalies to count, and the score stays at its full 100.
    EXPECT_EQ(data[ReportQuery::GstAnomalies]["complianceScore"].get<int>(), 100);
    EXPECT_TRUE(data[ReportQuery::FestivalPredictions].is_array());
    EXPECT_EQ(data[ReportQuery::CashflowPredictions]["next7DaysInflow"].get<double>(), 0.0);
}

// A report opened while an older file's kept totals are still being filled says they are
// being prepared and shows no figure (part of the bills would pass for all of them); once
// the fill is done the next load shows what the kept totals give.
TEST_F(ReportsBlocDatabaseTest, AReportOpenedDuringTheTotalsFillSaysSoAndShowsThemOnceFilled)
{
    PredictiveAdvisor::setInstance(nullptr);
    const std::shared_ptr<sqlite::Database> shop = db();
    // Bill 'a' has lines of 2 x 25 and 1 x 50, which make its 100; bill 'b' has one line of 2 x
    // 25, which makes its 50.
    shop->exec(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, status, total_amount, subtotal, subtotal_basis_version, "
        "created_at) VALUES ('a', 'N1', '2026-03-01', 'paid', 100, 100, 2, 'c'), "
        "('b', 'N2', '2026-03-02', 'paid', 50, 50, 2, 'c');"
        "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total, "
        "purchase_price_snapshot) VALUES ('l1', 'a', 'p1', 2, 25, 50, 10), ('l2', 'a', 'p2', 1, 50, 50, 20), "
        "('l3', 'b', 'p1', 2, 25, 50, 10);"));
    // Taken while the totals are complete, as the reference that the report must match again after
    // the refill.
    const JsonMap kept = books::ReportsBook(books::helperContext(*shop)).getProfitAndLossReport({}, {});
    ASSERT_EQ(kept["invoiceCount"].get<int>(), 2);

    // As an older file's first open leaves it: bill 'a' filled, 'b' not yet.
    pauseSaleTotals(*shop);
    shop->exec(QStringLiteral("DROP TABLE sale_totals_bills"));
    // With no time allowed the fill cannot finish, and false says that bills are still waiting.
    ASSERT_FALSE(ensureSaleTotals(*shop, std::chrono::milliseconds(0)));
    // One step of one bill out of two, so the answer is still false.
    ASSERT_FALSE(fillSaleTotalsStep(*shop, 1));

    ReportsBloc bloc(ReportQueries::production());
    QSignalSpy failures(&bloc, &ReportsBloc::loadFailed);
    bloc.add(ApplyPeriodFilter { QStringLiteral("All Time") });
    QTRY_VERIFY_WITH_TIMEOUT(!bloc.state().isLoading, 20000);
    ASSERT_TRUE(bloc.state().preparing);
    EXPECT_EQ(*bloc.state().preparing, QString::fromUtf8(SaleTotalsPreparingError().what()));
    EXPECT_FALSE(bloc.state().loadError);
    // Being prepared is not a failure: the state carries its own message, and loadFailed is not
    // sent.
    EXPECT_EQ(failures.count(), 0);
    // Figures taken now would cover one bill of the two, so the map has to be empty rather than
    // partly right.
    EXPECT_TRUE((*bloc.state().data)[ReportQuery::ProfitAndLoss].empty());
    EXPECT_TRUE((*bloc.state().data)[ReportQuery::TarvelloSheet].empty());

    // Repeats steps of one bill until the call returns true, which means nothing is left to fill.
    while (!fillSaleTotalsStep(*shop, 1)) { }
    bloc.add(LoadAllReports {});
    QTRY_VERIFY_WITH_TIMEOUT(!bloc.state().isLoading, 20000);
    EXPECT_FALSE(bloc.state().preparing);
    ASSERT_FALSE(bloc.state().loadError) << bloc.state().loadError->toStdString();
    // Comparing the full text makes every field count, not just the number of invoices.
    EXPECT_EQ((*bloc.state().data)[ReportQuery::ProfitAndLoss].dump(), kept.dump());
}
