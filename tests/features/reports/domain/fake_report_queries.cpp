// Report queries for tests.
#include "fake_report_queries.h"

#include "core/database/sale_totals.h"

#include <QtCore/QSet>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarvello::test {

// Builds the set of fake report queries and lets a test steer them while worker threads run them.
// The query functions share one block of settings and counters with their FakeReports and co-own
// it, so a call that outlives that object still has valid data. A call copies its settings under
// the mutex, then runs the start hook, waits at the period gate, waits at the query gate, and
// finally throws or answers. A setting changed after that copy therefore reaches later calls only,
// whereas opening a gate also frees the calls already waiting at it.
void Gate::open()
{
    {
        std::lock_guard lock(_mutex);
        _open = true;
    }
    // Notified after the lock is released, so a woken thread does not run straight into a mutex
    // still held here.
    _opened.notify_all();
}

bool Gate::wait(int ms)
{
    std::unique_lock lock(_mutex);
    // The predicate lets a wait on an already open gate return at once and ignores spurious
    // wake-ups; on a time-out the result is the flag as it stands then.
    return _opened.wait_for(lock, std::chrono::milliseconds(ms), [this] { return _open; });
}

bool Gate::isOpen()
{
    std::lock_guard lock(_mutex);
    return _open;
}

struct FakeReports::Shared
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<Gate>> periodGates;
    QHash<int, std::shared_ptr<Gate>> queryGates;
    QHash<int, QString> failures;
    QSet<int> preparing;
    QHash<QString, JsonMap> answers; // "<query>/<period>"
    QHash<QString, int> periodCalls;
    QHash<int, int> queryCalls;
    std::function<void(int)> onStart;
    std::vector<std::shared_ptr<Gate>> allGates;
};

FakeReports::FakeReports()
    : _shared(std::make_shared<Shared>())
{ }

ReportQueries FakeReports::queries()
{
    ReportQueries result;
    for (int i = 0; i < kReportQueryCount; ++i) {
        result.queries[size_t(i)] = [shared = _shared, i](const ReportsRequest &request) -> JsonMap {
            std::shared_ptr<Gate> periodGate;
            std::shared_ptr<Gate> queryGate;
            QString failure;
            bool preparing = false;
            std::function<void(int)> onStart;
            std::optional<JsonMap> preset;
            {
                std::lock_guard lock(shared->mutex);
                // Counted before any waiting, so a test can poll the counters to learn that a
                // query is in flight while it is still held.
                ++shared->periodCalls[request.periodLabel];
                ++shared->queryCalls[i];
                // A label or query without a gate gives a null pointer here, which the checks
                // below skip.
                periodGate = shared->periodGates.value(request.periodLabel);
                queryGate = shared->queryGates.value(i);
                failure = shared->failures.value(i);
                preparing = shared->preparing.contains(i);
                onStart = shared->onStart;
                const QString key = QString::number(i) + QLatin1Char('/');
                // An answer for the exact period wins over the one for every period: query 3 in a
                // "Today" load looks for "3/Today" first, then for "3/".
                if (shared->answers.contains(key + request.periodLabel))
                    preset = shared->answers.value(key + request.periodLabel);
                else if (shared->answers.contains(key))
                    preset = shared->answers.value(key);
            }
            // Called with the mutex released, because the hook may block until other queries have
            // started, and those need the mutex to get that far.
            if (onStart)
                onStart(i);
            // The result of the wait is ignored, so a gate nobody opens delays the query by 10
            // seconds here, or 60 at the query gate, and it then goes on.
            if (periodGate)
                periodGate->wait();
            if (queryGate)
                queryGate->wait(60000);
            // Preparing is tested before the failure reason, and both before a preset answer, so a
            // query given all three throws SaleTotalsPreparingError.
            if (preparing)
                throw SaleTotalsPreparingError();
            if (!failure.isEmpty())
                throw std::runtime_error(failure.toStdString());
            if (preset)
                return *preset;
            JsonMap answer = JsonMap::object();
            answer["query"] = i;
            answer["period"] = request.periodLabel.toStdString();
            if (ReportQuery(i) == ReportQuery::DayBook)
                answer["day"] = request.dayBookDate.date().toString(Qt::ISODate).toStdString();
            if (reportQueryGivesList(ReportQuery(i)))
                return JsonMap::array({ answer });
            return answer;
        };
    }
    return result;
}

std::shared_ptr<Gate> FakeReports::holdPeriod(const QString &periodLabel)
{
    auto gate = std::make_shared<Gate>();
    std::lock_guard lock(_shared->mutex);
    _shared->periodGates.insert(periodLabel, gate);
    // Holding the same label twice replaces the gate in the hash while workers may still wait at
    // the first one; this list keeps it within reach of releaseAll.
    _shared->allGates.push_back(gate);
    return gate;
}

void FakeReports::setAnswer(ReportQuery query, const QString &periodLabel, const JsonMap &answer)
{
    std::lock_guard lock(_shared->mutex);
    _shared->answers.insert(QString::number(int(query)) + QLatin1Char('/') + periodLabel, answer);
}

void FakeReports::prepareQuery(ReportQuery query, bool preparing)
{
    std::lock_guard lock(_shared->mutex);
    if (preparing)
        _shared->preparing.insert(int(query));
    else
        _shared->preparing.remove(int(query));
}

void FakeReports::failQuery(ReportQuery query, const QString &reason)
{
    std::lock_guard lock(_shared->mutex);
    _shared->failures.insert(int(query), reason);
}

std::shared_ptr<Gate> FakeReports::holdQuery(ReportQuery query)
{
    auto gate = std::make_shared<Gate>();
    std::lock_guard lock(_shared->mutex);
    _shared->queryGates.insert(int(query), gate);
    _shared->allGates.push_back(gate);
    return gate;
}

int FakeReports::calls(const QString &periodLabel)
{
    std::lock_guard lock(_shared->mutex);
    return _shared->periodCalls.value(periodLabel);
}

int FakeReports::callsOf(ReportQuery query)
{
    std::lock_guard lock(_shared->mutex);
    return _shared->queryCalls.value(int(query));
}

void FakeReports::setOnStart(std::function<void(int)> onStart)
{
    std::lock_guard lock(_shared->mutex);
    _shared->onStart = std::move(onStart);
}

void FakeReports::releaseAll()
{
    std::vector<std::shared_ptr<Gate>> gates;
    {
        std::lock_guard lock(_shared->mutex);
        gates = _shared->allGates;
    }
    for (const auto &gate : gates)
        gate->open();
}

QString periodOf(const JsonMap &result)
{
    // An empty list is kept as it is, fails the object test below and gives an empty label, so
    // front() is not called on it.
    const JsonMap &map = result.is_array() && !result.empty() ? result.front() : result;
    if (!map.is_object() || !map.contains("period"))
        return {};
    return QString::fromStdString(map["period"].get<std::string>());
}

} // namespace tarvello::test
