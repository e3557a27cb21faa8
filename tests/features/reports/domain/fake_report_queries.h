// Report queries for tests: each answers a map naming its query and period, can be held
// at a gate, made to fail, and counts its calls.
#pragma once

#include "features/reports/domain/reports_bloc.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tarvello::test {

// Holds the threads that reach it until it is opened (or a safety limit passes, so a
// broken test never hangs the run).
class Gate
{
public:
    void open();
    // False when the safety limit passed first.
    bool wait(int ms = 10000);
    bool isOpen();

private:
    std::mutex _mutex;
    std::condition_variable _opened;
    bool _open = false;
};

class FakeReports
{
public:
    FakeReports();

    // The queries; each answers {"query": index, "period": label} (a one-element list for
    // the list queries; the day book adds "day", the ISO date it was asked for), after waiting at the gate set for its
    // period label, if any.
    ReportQueries queries();

    // Queries of loads for `periodLabel` wait at this gate.
    std::shared_ptr<Gate> holdPeriod(const QString &periodLabel);
    // The query answers `answer` in loads for `periodLabel` (empty: every period).
    void setAnswer(ReportQuery query, const QString &periodLabel, const JsonMap &answer);
    // The query fails with `reason` (a std::runtime_error); an empty reason ends that.
    void failQuery(ReportQuery query, const QString &reason);
    // The query finds the kept sale totals still being filled (SaleTotalsPreparingError),
    // until told otherwise.
    void prepareQuery(ReportQuery query, bool preparing = true);
    // The query waits at the returned gate in every load.
    std::shared_ptr<Gate> holdQuery(ReportQuery query);
    // Calls per period label, for one query and for all.
    int calls(const QString &periodLabel);
    int callsOf(ReportQuery query);
    // Called in the worker as each query starts (index), before it waits anywhere.
    void setOnStart(std::function<void(int)> onStart);
    // Opens every gate (tear-down, so no worker stays blocked).
    void releaseAll();

private:
    struct Shared;
    std::shared_ptr<Shared> _shared;
};

// The label of the period a loaded result says it was made for ("" when none).
QString periodOf(const JsonMap &result);

} // namespace tarvello::test
