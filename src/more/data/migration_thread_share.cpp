// Lowering a migration worker's share of the processor.
#include "more/data/migration_thread_share.h"

#include <QtCore/QThreadPool>

#include <atomic>

#if defined(Q_OS_LINUX)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tarvello {

namespace {

using Clock = std::chrono::steady_clock;

thread_local bool lowered = false;
thread_local Clock::time_point lastYield;
std::atomic<void (*)()> yieldForTesting { nullptr };

} // namespace

void lowerMigrationWorkerThread(const QThreadPool *pool)
{
    if (!pool || pool == QThreadPool::globalInstance())
        return;
#if defined(Q_OS_LINUX)
    // Once per thread: the value stays with the thread for every later task.
    if (lowered)
        return;
    lowered = true;
    if (getpriority(PRIO_PROCESS, id_t(gettid())) < kMigrationWorkerNice)
        setpriority(PRIO_PROCESS, id_t(gettid()), kMigrationWorkerNice);
    // A batch thread keeps its nice value's share but never preempts a running thread when it
    // wakes (from a file sync, say): the counter's read it would interrupt goes on.
    const sched_param batch {};
    sched_setscheduler(0, SCHED_BATCH, &batch);
#endif
}

void migrationYieldPoint()
{
#if defined(Q_OS_LINUX)
    if (!lowered)
        return;
    const Clock::time_point now = Clock::now();
    if (now - lastYield < kMigrationYieldGap)
        return;
    if (void (*yield)() = yieldForTesting.load(std::memory_order_relaxed))
        yield();
    else
        sched_yield(); // returns at once when no other thread waits for this core
    lastYield = Clock::now();
#endif
}

void setMigrationYieldForTesting(void (*yield)())
{
    yieldForTesting = yield;
}

} // namespace tarvello
