// The kept sale totals' fill on a worker of its own.
#include "core/database/sale_totals_fill_worker.h"

#include "core/database/database_log.h"
#include "core/database/sale_totals.h"
#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>

#include <sqlite3.h>

namespace tarvello {

// Fills the kept sale totals on a background thread, in steps with a pause after each. start()
// launches run(), which opens its own connection, repeats fillSaleTotalsStep() until one reports
// itself the last, then calls `done` if there is one. _mutex guards _stop and the thread handle;
// _running is atomic, so it is read without the lock. Destruction goes through stop(), because
// destroying a std::thread that is still joinable ends the program.
SaleTotalsFillWorker::~SaleTotalsFillWorker()
{
    stop();
}

void SaleTotalsFillWorker::start(const QString &path, std::function<void()> done)
{
    std::unique_lock guard(_mutex);
    if (_running.load())
        return;
    if (_thread.joinable())
        _thread.join(); // finished already
    _stop = false;
    _running = true;
    _thread = std::thread([this, path, done = std::move(done)] { run(path, done); });
}

void SaleTotalsFillWorker::stop()
{
    std::thread finished;
    {
        std::unique_lock guard(_mutex);
        _stop = true;
        _wake.notify_all();
        if (!_thread.joinable() || _thread.get_id() == std::this_thread::get_id())
            return;
        // Moved out under the lock but joined after its release: the worker takes _mutex in run()
        // and pause(), so joining while holding it would deadlock.
        finished = std::move(_thread);
    }
    finished.join();
}

void SaleTotalsFillWorker::wait()
{
    std::thread finished;
    {
        std::unique_lock guard(_mutex);
        if (!_thread.joinable() || _thread.get_id() == std::this_thread::get_id())
            return;
        finished = std::move(_thread);
    }
    finished.join();
}

bool SaleTotalsFillWorker::pause(std::chrono::milliseconds time)
{
    std::unique_lock guard(_mutex);
    // The predicate catches a stop() made before the wait began and ignores spurious wakeups.
    return !_wake.wait_for(guard, time, [this] { return _stop; });
}

void SaleTotalsFillWorker::run(const QString &path, const std::function<void()> &done)
{
    QElapsedTimer whole;
    whole.start();
    // An exception leaving a thread's function would end the program, so failures are logged
    // below.
    try {
        const std::unique_ptr<sqlite::Database> db = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
        int bills = kSaleTotalsFillStepBills;
        int steps = 0;
        for (;;) {
            {
                std::unique_lock guard(_mutex);
                if (_stop)
                    break;
            }
            QElapsedTimer step;
            step.start();
            bool last = false;
            try {
                last = fillSaleTotalsStep(*db, bills);
            } catch (const sqlite::SqliteError &error) {
                // Other writers held the file past the wait: the step is tried again.
                if (error.code() != SQLITE_BUSY && error.code() != SQLITE_LOCKED)
                    throw;
            }
            ++steps;
            if (last) {
                qCDebug(lcDatabase).noquote()
                    << QStringLiteral("Sale totals filled in %1 steps, %2 ms").arg(steps).arg(whole.elapsed());
                // Cleared before `done`, so running() is already false inside the callback.
                _running = false;
                if (done)
                    done();
                return;
            }
            // At least 1 ms, so the scale never divides by zero.
            const auto took = std::chrono::milliseconds(std::max<qint64>(step.elapsed(), 1));
            // Steps of about the target's length, changing at most twofold at a time.
            const double scale = std::clamp(double(kStepTarget.count()) / double(took.count()), 0.5, 2.0);
            // 1000 bills in 50 ms scale by 0.8 to 800; in 10 ms the factor 4 is capped, giving
            // 2000.
            bills = std::clamp(int(bills * scale), 100, 50000);
            if (!pause(std::max(took, std::chrono::milliseconds(20))))
                break;
        }
        qCDebug(lcDatabase).noquote() << QStringLiteral(
            "Sale totals fill stopped after %1 ms; the next open goes on with it")
                                             .arg(whole.elapsed());
    } catch (const std::exception &error) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("Sale totals fill stopped: ")
                + QString::fromUtf8(error.what());
    }
    _running = false;
}

} // namespace tarvello
