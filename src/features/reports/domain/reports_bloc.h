// The reports screen's state holder: the chosen period and one load of the thirteen
// report queries, run together off the UI thread, each bounded by a time-out.
#pragma once

#include "core/utils/json_map.h"
#include "features/reports/domain/report_period.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QThreadPool;

namespace tarvello {

// The thirteen queries of one load, in the order the load waits for them.
enum class ReportQuery : int {
    ProfitAndLoss = 0,
    TarvelloSheet,
    DayBook,
    Aging,
    ItemProfitability,
    GstSummary,
    Comparative,
    Invoices,
    Purchases,
    FestivalPredictions,
    CashflowPredictions,
    GstAnomalies,
    DeadStockCombos,
};
inline constexpr int kReportQueryCount = 13;

// How many open bills the ageing tab lists at first (its totals cover every one).
inline constexpr qint64 kAgingListed = 200;

// "the profit and loss report", …: how a failure names the query.
QString reportQueryName(ReportQuery query);
// Whether the query answers a list (a JSON array) rather than a map.
bool reportQueryGivesList(ReportQuery query);

// What one load asks for. Only the profit and loss, item profitability, GST summary and
// purchases queries take the period; the day book takes its own day.
struct ReportsRequest
{
    QString periodLabel;
    std::optional<QDateTime> periodStart;
    std::optional<QDateTime> periodEnd;
    QDateTime dayBookDate;
};

// The queries a load runs. Each is called on a worker thread, may block, and fails by
// throwing (what() is the reason). A list result is a JSON array.
struct ReportQueries
{
    using Query = std::function<JsonMap(const ReportsRequest &)>;
    std::array<Query, kReportQueryCount> queries;
    // The ageing report listing `count` open bills from `from` on; none: only the first
    // ones of a load are listed.
    std::function<JsonMap(qint64 from, qint64 count)> agingRows;

    // The business database service's instance and the advisor in force.
    static ReportQueries production();
};

// The results of one successful load: empty maps and lists until the first one. Copies
// share the results, so replacing one (a new day book) copies none of the others.
class ReportsData
{
public:
    ReportsData();
    const JsonMap &operator[](ReportQuery query) const { return *_results[size_t(query)]; }
    void set(ReportQuery query, JsonMap value);
    // Takes `from`'s result of `query`, shared.
    void keep(ReportQuery query, const ReportsData &from) { _results[size_t(query)] = from._results[size_t(query)]; }

private:
    std::array<std::shared_ptr<const JsonMap>, kReportQueryCount> _results;
};

struct ReportsState
{
    QString selectedPeriod = defaultReportPeriodLabel();
    std::optional<QDateTime> periodStart; // none until a period is applied, and for "All Time"
    std::optional<QDateTime> periodEnd;
    QDateTime dayBookDate; // the day the day book is for: the moment the holder was made, then the picked day
    QDateTime dayBookShownDate; // the day whose figures data's day book holds
    bool isLoading = true;
    std::optional<QString> loadError; // "Error loading reports: " + the reason
    // Set when the newest load found the kept sale totals still being filled (an older
    // file's first open): what to say instead of the figures. The change signal that ends
    // the fill loads the page again.
    std::optional<QString> preparing;
    std::shared_ptr<const ReportsData> data; // never null
};

// Sets the period from its label (the clock read once) and loads everything again; the
// label of the period already chosen loads again too.
struct ApplyPeriodFilter
{
    QString label;
};
// Loads everything again with the period as it is ("Retry", a quick item add).
struct LoadAllReports
{
};
// Moves the day book to another day and fetches it alone: no time-out, no loading state.
// The day is in the state at once (later loads fetch it too); a failed fetch puts the day
// back to the one whose figures are shown and reports dayBookFailed.
struct ChangeDayBookDate
{
    QDateTime day;
};
using ReportsEvent = std::variant<ApplyPeriodFilter, LoadAllReports, ChangeDayBookDate>;

// Each load carries a generation number; only the newest load changes the state: an older
// load's results or failure are dropped, it does not clear isLoading, and its queries that
// have not started yet are skipped. A load stores all thirteen results or none: the first
// failure in table order (or the time-out, which starts when the load starts) ends it with
// loadError set and the previous results kept; a query that finds the kept totals being
// filled ends it with `preparing` set instead, and no failure.
class ReportsBloc final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportsBloc)

public:
    static constexpr int kQueryTimeoutMs = 15000;

    // `pool` runs the queries; null: one shared pool with room for two loads at once, so
    // all thirteen of a load are in flight together.
    explicit ReportsBloc(ReportQueries queries, QThreadPool *pool = nullptr, QObject *parent = nullptr);
    ~ReportsBloc() override;

    const ReportsState &state() const { return _state; }
    void add(const ReportsEvent &event);

    // The ageing report listing `count` open bills from `from` on, read on the pool; an
    // empty map when there is no such query.
    QFuture<JsonMap> agingRows(qint64 from, qint64 count);
    bool listsMoreAgingRows() const { return bool(_queries.agingRows); }

    // For tests: a shorter limit per load.
    void setQueryTimeoutMs(int ms) { _timeoutMs = ms; }
    int queryTimeoutMs() const { return _timeoutMs; }

Q_SIGNALS:
    void stateChanged(const tarvello::ReportsState &state);
    // The newest load failed; `message` is the loadError text. Once per failed load.
    void loadFailed(const QString &message);
    // The newest day-book fetch of ChangeDayBookDate failed: "Could not load the day
    // book: " + the reason.
    void dayBookFailed(const QString &message);

private:
    struct Run;
    struct Outcome;

    void startLoad();
    void fetchDayBook(const QDateTime &day);
    void settleDayBook(quint64 generation, const QDateTime &day, Outcome outcome);
    void settle(const std::shared_ptr<Run> &run, int index, Outcome outcome);
    void expire(const std::shared_ptr<Run> &run);
    void advance(const std::shared_ptr<Run> &run);
    void finish(const std::shared_ptr<Run> &run, const std::optional<QString> &error);

    ReportQueries _queries;
    QThreadPool *_pool;
    int _timeoutMs = kQueryTimeoutMs;
    ReportsState _state;
    quint64 _generation = 0;
    quint64 _dayBookGeneration = 0;
    // The newest generation, read by the workers to skip a superseded load's queries.
    std::shared_ptr<std::atomic<quint64>> _latest;
};

} // namespace tarvello

Q_DECLARE_METATYPE(tarvello::ReportsState)
