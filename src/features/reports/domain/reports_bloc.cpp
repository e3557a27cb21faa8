// One load of the reports screen: thirteen queries in flight together, the newest wins.
#include "features/reports/domain/reports_bloc.h"

#include "core/database/database_helper.h"
#include "core/database/reports_book.h"
#include "core/database/sale_totals.h"
#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/ai/predictive_advisor.h"

#include <QtConcurrent/QtConcurrent>
#include <QtCore/QFuture>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>
#include <vector>

// Runs the report queries on a thread pool and folds their answers into one state announced by
// signals. startLoad begins a load, settle receives each answer on the object's own thread, and
// advance walks the answers in table order until finish publishes them together or gives one
// reason for stopping. When time runs out, expire fills the gaps with failures and joins the same
// path. A day-book pick runs beside this with its own counter and replaces a single result.
// Workers use copies and a shared atomic number, so the state itself needs no lock.
Q_LOGGING_CATEGORY(lcReports, "tarvello.reports")

namespace tarvello {

namespace {

// Starting from array() keeps the shape when there are no rows: the result is an empty list, not a
// null value.
JsonMap listOf(std::vector<JsonMap> rows)
{
    JsonMap list = JsonMap::array();
    for (JsonMap &row : rows)
        list.push_back(std::move(row));
    return list;
}

QThreadPool &sharedReportsPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        // 2 * 13 = 26 threads, so a new load need not queue behind one superseded load whose
        // queries still block. The static initialiser runs this once, before the pool is first
        // handed out.
        pool.setMaxThreadCount(2 * kReportQueryCount);
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

QString secondsText(int ms)
{
    // Whole seconds are shown without a decimal: 15000 gives "15", 1500 gives "1.5".
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1);
}

} // namespace

QString reportQueryName(ReportQuery query)
{
    switch (query) {
    case ReportQuery::ProfitAndLoss:
        return QStringLiteral("the profit and loss report");
    case ReportQuery::TarvelloSheet:
        return QStringLiteral("the balance sheet");
    case ReportQuery::DayBook:
        return QStringLiteral("the day book");
    case ReportQuery::Aging:
        return QStringLiteral("the ageing report");
    case ReportQuery::ItemProfitability:
        return QStringLiteral("the item profitability report");
    case ReportQuery::GstSummary:
        return QStringLiteral("the GST summary");
    case ReportQuery::Comparative:
        return QStringLiteral("the month comparison");
    case ReportQuery::Invoices:
        return QStringLiteral("the invoice list");
    case ReportQuery::Purchases:
        return QStringLiteral("the purchase list");
    case ReportQuery::FestivalPredictions:
        return QStringLiteral("the festival demand forecast");
    case ReportQuery::CashflowPredictions:
        return QStringLiteral("the cash-flow forecast");
    case ReportQuery::GstAnomalies:
        return QStringLiteral("the GST anomaly scan");
    case ReportQuery::DeadStockCombos:
        return QStringLiteral("the dead-stock offers");
    }
    // Reached only by a value outside the enum. Leaving out a default label lets a compiler warn
    // when a new query has no name.
    return QStringLiteral("a report");
}

// ReportsData takes its empty placeholders from this answer, so it must agree with the queries
// that production() wraps in listOf.
bool reportQueryGivesList(ReportQuery query)
{
    switch (query) {
    case ReportQuery::GstSummary:
    case ReportQuery::Invoices:
    case ReportQuery::Purchases:
    case ReportQuery::FestivalPredictions:
    case ReportQuery::DeadStockCombos:
        return true;
    default:
        return false;
    }
}

ReportQueries ReportQueries::production()
{
    using Q = ReportQuery;
    ReportQueries q;
    // Looks the instance up at each call, on the worker thread, rather than holding a reference
    // from the time the table was built.
    const auto db = []() -> DatabaseHelper & { return DatabaseHelper::instance(); };
    q.queries[size_t(Q::ProfitAndLoss)]
        = [db](const ReportsRequest &r) { return db().getProfitAndLossReport(r.periodStart, r.periodEnd); };
    q.queries[size_t(Q::TarvelloSheet)] = [db](const ReportsRequest &) { return db().getTarvelloSheetReport(); };
    q.queries[size_t(Q::DayBook)] = [db](const ReportsRequest &r) { return db().getDayBookReport(r.dayBookDate); };
    q.queries[size_t(Q::Aging)] = [db](const ReportsRequest &) {
        const auto database = db().database();
        return books::ReportsBook(books::helperContext(*database)).getAgingReport({ 0, kAgingListed });
    };
    // The same report as the load's ageing entry with the caller's range; the load itself asks for
    // { 0, 200 }.
    q.agingRows = [db](qint64 from, qint64 count) {
        const auto database = db().database();
        return books::ReportsBook(books::helperContext(*database)).getAgingReport({ from, count });
    };
    q.queries[size_t(Q::ItemProfitability)]
        = [db](const ReportsRequest &r) { return db().getItemProfitabilityReport(r.periodStart, r.periodEnd); };
    q.queries[size_t(Q::GstSummary)] = [db](const ReportsRequest &r) {
        return listOf(db().getGstRateWiseSummaryReport(r.periodStart, r.periodEnd));
    };
    q.queries[size_t(Q::Comparative)] = [db](const ReportsRequest &) { return db().getComparativeReport(); };
    q.queries[size_t(Q::Invoices)] = [db](const ReportsRequest &) { return listOf(db().getInvoices()); };
    q.queries[size_t(Q::Purchases)]
        = [db](const ReportsRequest &r) { return listOf(db().getPurchases(r.periodStart, r.periodEnd)); };
    // The advisor is looked up per load, so one registered after the screen opened answers.
    q.queries[size_t(Q::FestivalPredictions)]
        = [](const ReportsRequest &) { return listOf(PredictiveAdvisor::instance()->getFestivalDemandPredictions()); };
    q.queries[size_t(Q::CashflowPredictions)]
        = [](const ReportsRequest &) { return PredictiveAdvisor::instance()->getCashflowPredictions(); };
    q.queries[size_t(Q::GstAnomalies)] = [](const ReportsRequest &) {
        return PredictiveAdvisor::instance()->scanGstAnomalies(PredictiveAdvisor::kEveryAnomaly);
    };
    q.queries[size_t(Q::DeadStockCombos)]
        = [](const ReportsRequest &) { return listOf(PredictiveAdvisor::instance()->generateDeadStockCombos()); };
    return q;
}

// Fills every slot, because operator[] dereferences the pointer without a check. The empty value
// has the shape of the real answer, so a reader can treat both alike before the first load.
ReportsData::ReportsData()
{
    for (int i = 0; i < kReportQueryCount; ++i)
        _results[size_t(i)] = std::make_shared<const JsonMap>(
            reportQueryGivesList(ReportQuery(i)) ? JsonMap::array() : JsonMap::object());
}

void ReportsData::set(ReportQuery query, JsonMap value)
{
    // Replaces the pointer, not the JSON behind it, so other copies that share the old result keep
    // it unchanged.
    _results[size_t(query)] = std::make_shared<const JsonMap>(std::move(value));
}

// What a worker hands back: a result, a failure's reason, or nothing because a newer load
// started before the query did.
struct ReportsBloc::Outcome
{
    // Skipped is the default, so a plain Outcome {} from a worker means its query never ran.
    enum class Kind { Result, Failure, Skipped, Preparing } kind = Kind::Skipped;
    JsonMap value;
    QString error;
};

// The bookkeeping of one load. The timer's handler and the pending answers share it, so it
// outlives finish when answers are still due. It is changed only on the holder's thread.
struct ReportsBloc::Run
{
    Run(quint64 gen, const QDateTime &day)
        : generation(gen)
        , dayBookDate(day)
    { }
    quint64 generation;
    QDateTime dayBookDate; // the day the load's day book is for
    // An empty slot means the query has not answered yet; settle and expire rely on that to fill
    // each slot once.
    std::array<std::optional<Outcome>, kReportQueryCount> outcomes;
    int next = 0; // the first query in table order not yet taken in
    bool finished = false;
    bool preparing = false; // a query found the kept totals still being filled
    QTimer *deadline = nullptr;
};

// Starts no load: the state says isLoading from the beginning, and the first load begins when
// add() is called.
ReportsBloc::ReportsBloc(ReportQueries queries, QThreadPool *pool, QObject *parent)
    : QObject(parent)
    , _queries(std::move(queries))
    , _pool(pool ? pool : &sharedReportsPool())
    , _latest(std::make_shared<std::atomic<quint64>>(0))
{
    // Lets the state travel as a signal argument through queued connections.
    qRegisterMetaType<ReportsState>();
    _state.dayBookDate = platform::clock().now();
    _state.dayBookShownDate = _state.dayBookDate;
    _state.data = std::make_shared<const ReportsData>();
}

// The worker gets its own copy of the query and never touches this object. Nothing is caught here,
// so a throwing query reports its error through the future.
QFuture<JsonMap> ReportsBloc::agingRows(qint64 from, qint64 count)
{
    if (!_queries.agingRows)
        return QtFuture::makeReadyFuture(JsonMap::object());
    return QtConcurrent::run(_pool, [query = _queries.agingRows, from, count] { return query(from, count); });
}

// Stores a number that no load was given, so the workers' generation check fails. The counter is
// shared with the workers and can outlive this object. Day-book fetches and agingRows do not check
// it.
ReportsBloc::~ReportsBloc()
{
    // Queries of a running load that have not started are not worth starting any more.
    _latest->store(_generation + 1);
}

void ReportsBloc::add(const ReportsEvent &event)
{
    if (const auto *change = std::get_if<ChangeDayBookDate>(&event)) {
        fetchDayBook(change->day);
        return;
    }
    if (const auto *apply = std::get_if<ApplyPeriodFilter>(&event)) {
        // The bounds are fixed at this moment. A later LoadAllReports reuses them, so the end of
        // "This Month" stays where it was until a period is applied again.
        const ReportPeriod period = reportPeriodFor(apply->label, platform::clock().now());
        _state.selectedPeriod = period.label;
        _state.periodStart = period.start;
        _state.periodEnd = period.end;
    }
    startLoad();
}

void ReportsBloc::startLoad()
{
    // Raising and publishing the number before anything else supersedes the older loads at once:
    // their waiting queries skip and finish drops their outcome. A listener that starts another
    // load from the signal below supersedes this one in the same way.
    const quint64 generation = ++_generation;
    _latest->store(generation);
    _state.isLoading = true;
    _state.loadError.reset();
    Q_EMIT stateChanged(_state);

    // A snapshot for the workers, so later changes to the state cannot alter what this load asks
    // for.
    const ReportsRequest request { _state.selectedPeriod, _state.periodStart, _state.periodEnd, _state.dayBookDate };
    auto run = std::make_shared<Run>(generation, _state.dayBookDate);
    run->deadline = new QTimer(this);
    run->deadline->setSingleShot(true);
    connect(run->deadline, &QTimer::timeout, this, [this, run] { expire(run); });
    // One limit for the whole load, which includes the time a query waits for a free thread.
    run->deadline->start(_timeoutMs);

    // Every query is handed to the pool before any result is looked at.
    for (int i = 0; i < kReportQueryCount; ++i) {
        const ReportQueries::Query query = _queries.queries[size_t(i)];
        const std::shared_ptr<std::atomic<quint64>> latest = _latest;
        QFuture<Outcome> future = QtConcurrent::run(_pool, [query, request, latest, generation]() -> Outcome {
            // Checked only before the query starts; one already running goes on to its end and its
            // answer is dropped later.
            if (latest->load() != generation)
                return Outcome {};
            try {
                if (!query)
                    throw std::runtime_error("no query is set up");
                return Outcome { Outcome::Kind::Result, query(request), {} };
            } catch (const SaleTotalsPreparingError &e) {
                // A kind of its own, so that settle can end the load without recording a failure.
                return Outcome { Outcome::Kind::Preparing, {}, QString::fromUtf8(e.what()) };
            } catch (const std::exception &e) {
                return Outcome { Outcome::Kind::Failure, {}, QString::fromUtf8(e.what()) };
            } catch (...) {
                // With this last handler a throwing query still becomes an Outcome, so
                // takeResult() has a value to hand over.
                return Outcome { Outcome::Kind::Failure, {}, QStringLiteral("unknown error") };
            }
        });
        // Delivered on this holder's thread through its event loop, and not at all once
        // the holder is gone (QFuture::then with a context asserts on a dead context
        // in this Qt version). The result is moved out: a copy of a large report on
        // this thread stalled it for a tenth of a second.
        detail::whenFinished(
            future, this, [this, run, i](QFuture<Outcome> done) { settle(run, i, done.takeResult()); });
    }
}

void ReportsBloc::fetchDayBook(const QDateTime &day)
{
    // Picks are numbered apart from loads: if pick 1 answers after pick 2 was made, settleDayBook
    // sees 1 against 2 and drops it.
    const quint64 generation = ++_dayBookGeneration;
    _state.dayBookDate = day;
    Q_EMIT stateChanged(_state);

    const ReportQueries::Query query = _queries.queries[size_t(ReportQuery::DayBook)];
    const ReportsRequest request { _state.selectedPeriod, _state.periodStart, _state.periodEnd, day };
    QFuture<Outcome> future = QtConcurrent::run(_pool, [query, request]() -> Outcome {
        try {
            if (!query)
                throw std::runtime_error("no query is set up");
            return Outcome { Outcome::Kind::Result, query(request), {} };
        } catch (const std::exception &e) {
            return Outcome { Outcome::Kind::Failure, {}, QString::fromUtf8(e.what()) };
        } catch (...) {
            return Outcome { Outcome::Kind::Failure, {}, QStringLiteral("unknown error") };
        }
    });
    detail::whenFinished(future, this,
        [this, generation, day](QFuture<Outcome> done) { settleDayBook(generation, day, done.takeResult()); });
}

void ReportsBloc::settleDayBook(quint64 generation, const QDateTime &day, Outcome outcome)
{
    // A later pick wins; its own fetch settles the day.
    if (generation != _dayBookGeneration)
        return;
    if (outcome.kind != Outcome::Kind::Result) {
        qCDebug(lcReports) << "ReportsBloc::settleDayBook: day book fetch failed:" << outcome.error;
        _state.dayBookDate = _state.dayBookShownDate;
        // The state goes out first, so a dayBookFailed handler already finds the restored day.
        Q_EMIT stateChanged(_state);
        Q_EMIT dayBookFailed(QStringLiteral("Could not load the day book: ") + outcome.error);
        return;
    }
    // Works on a copy because listeners may hold the current data through its shared pointer. Only
    // the thirteen pointers are copied, not the reports.
    auto data = std::make_shared<ReportsData>(*_state.data);
    data->set(ReportQuery::DayBook, std::move(outcome.value));
    _state.data = std::move(data);
    _state.dayBookShownDate = day;
    Q_EMIT stateChanged(_state);
}

void ReportsBloc::settle(const std::shared_ptr<Run> &run, int index, Outcome outcome)
{
    // Ignores answers that arrive after the load has ended, and those for a slot that the time-out
    // has already filled.
    if (run->finished || run->outcomes[size_t(index)])
        return;
    // The page waits for the fill whatever the queries before this one answer.
    if (outcome.kind == Outcome::Kind::Preparing) {
        // Must be set before finish, which reads it to tell the fill's message from a failure's
        // reason.
        run->preparing = true;
        finish(run, outcome.error);
        return;
    }
    run->outcomes[size_t(index)] = std::move(outcome);
    advance(run);
}

void ReportsBloc::expire(const std::shared_ptr<Run> &run)
{
    if (run->finished)
        return;
    // Answers already in are kept. If the first query has answered and the second and fourth have
    // not, advance stops at the second and reports "The balance sheet did not answer within 15
    // seconds".
    for (int i = 0; i < kReportQueryCount; ++i) {
        if (!run->outcomes[size_t(i)]) {
            QString reason = reportQueryName(ReportQuery(i)) + QStringLiteral(" did not answer within ")
                + secondsText(_timeoutMs) + QStringLiteral(" seconds");
            // Query names begin in lower case ("the day book") but here one opens the sentence.
            reason[0] = reason[0].toUpper();
            run->outcomes[size_t(i)] = Outcome { Outcome::Kind::Failure, {}, reason };
        }
    }
    advance(run);
}

void ReportsBloc::advance(const std::shared_ptr<Run> &run)
{
    // Stops at the first gap, so a failure in slot 5 waits until slots 0 to 4 have answered. The
    // failure reported therefore depends on table order, not on which query was quickest.
    while (run->next < kReportQueryCount && run->outcomes[size_t(run->next)]) {
        const Outcome &outcome = *run->outcomes[size_t(run->next)];
        if (outcome.kind == Outcome::Kind::Failure) {
            finish(run, outcome.error);
            return;
        }
        // A worker skips only when a newer load exists, so finish drops this reason at its
        // generation check and it is not shown.
        if (outcome.kind == Outcome::Kind::Skipped) {
            finish(run, QStringLiteral("superseded by a newer load"));
            return;
        }
        ++run->next;
    }
    // Failures and skips returned above, so reaching the count means that every slot holds a
    // result.
    if (run->next == kReportQueryCount)
        finish(run, std::nullopt);
}

void ReportsBloc::finish(const std::shared_ptr<Run> &run, const std::optional<QString> &error)
{
    // Closes the run first; from here settle and expire leave it alone.
    run->finished = true;
    if (run->deadline) {
        run->deadline->stop();
        // deleteLater because expire runs inside this timer's own timeout signal, where deleting
        // it directly would destroy the sender. This comes before the generation check so that
        // superseded loads release their timers too.
        run->deadline->deleteLater();
        run->deadline = nullptr;
    }
    // A superseded load changes nothing, not even isLoading, which now belongs to the newer one.
    if (run->generation != _generation) {
        qCDebug(lcReports) << "ReportsBloc::finish: dropped the result of superseded load" << run->generation;
        return;
    }
    if (error && run->preparing) {
        // Not a failure: the change signal that ends the fill loads the page again.
        _state.preparing = *error;
        _state.isLoading = false;
        Q_EMIT stateChanged(_state);
        return;
    }
    // Cleared here and not in startLoad, so the message stays in the state during a reload until
    // that load ends in figures or a failure.
    _state.preparing.reset();
    if (error) {
        qCDebug(lcReports) << "ReportsBloc::finish: load failed:" << *error;
        _state.loadError = QStringLiteral("Error loading reports: ") + *error;
        _state.isLoading = false;
        Q_EMIT stateChanged(_state);
        Q_EMIT loadFailed(*_state.loadError);
        return;
    }
    // A fresh object is filled and then swapped in, so holders of the previous data keep a
    // complete, unchanged set.
    auto data = std::make_shared<ReportsData>();
    for (int i = 0; i < kReportQueryCount; ++i)
        data->set(ReportQuery(i), std::move(run->outcomes[size_t(i)]->value));
    // A day picked while the load ran is not the day it fetched: the day book shown stays.
    if (run->dayBookDate.date() == _state.dayBookDate.date())
        _state.dayBookShownDate = run->dayBookDate;
    else
        data->keep(ReportQuery::DayBook, *_state.data);
    _state.data = std::move(data);
    _state.loadError.reset();
    _state.isLoading = false;
    Q_EMIT stateChanged(_state);
}

} // namespace tarvello
