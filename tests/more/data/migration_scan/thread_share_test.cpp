// A migration worker's share of the processor: its own pool's threads run below the
// counter's and give way at their yield points, the shared global pool never does either.
#include "more/data/migration_thread_share.h"

#include <QtCore/QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tarvello {
namespace {

#if defined(Q_OS_LINUX)
int niceOfThisThread()
{
    return getpriority(PRIO_PROCESS, id_t(gettid()));
}

struct Share
{
    int nice = -100;
    int policy = -1;
};

// The nice value and policy of the thread that ran a task on `pool` after asking to be lowered
// on behalf of `claimed`.
Share shareAfterLowering(QThreadPool &pool, const QThreadPool *claimed)
{
    Share share;
    pool.start([&share, claimed] {
        lowerMigrationWorkerThread(claimed);
        share = { niceOfThisThread(), sched_getscheduler(0) };
    });
    pool.waitForDone();
    return share;
}

int niceAfterLowering(QThreadPool &pool, const QThreadPool *claimed)
{
    return shareAfterLowering(pool, claimed).nice;
}
#endif

TEST(MigrationThreadShareTest, OnlyAPoolOfItsOwnIsLowered)
{
#if !defined(Q_OS_LINUX)
    GTEST_SKIP() << "the pool's own thread priority does this here";
#else
    const int normal = niceOfThisThread();
    ASSERT_LT(normal, kMigrationWorkerNice);

    QThreadPool own;
    own.setMaxThreadCount(1);
    EXPECT_EQ(niceAfterLowering(own, &own), kMigrationWorkerNice);
    // Under the batch policy, which keeps the nice value.
    const Share lowered = shareAfterLowering(own, &own);
    EXPECT_EQ(lowered.policy, SCHED_BATCH);
    EXPECT_EQ(lowered.nice, kMigrationWorkerNice);
    // A later task of the same pool, on a thread made after the first went, is lowered too.
    EXPECT_EQ(niceAfterLowering(own, &own), kMigrationWorkerNice);

    // The global pool carries the counter's reads: never lowered, nor is a task without a pool.
    EXPECT_EQ(niceAfterLowering(*QThreadPool::globalInstance(), QThreadPool::globalInstance()), normal);
    EXPECT_EQ(niceAfterLowering(*QThreadPool::globalInstance(), nullptr), normal);
    EXPECT_EQ(shareAfterLowering(*QThreadPool::globalInstance(), QThreadPool::globalInstance()).policy, SCHED_OTHER);
    QThreadPool other;
    EXPECT_EQ(niceAfterLowering(other, nullptr), normal);
#endif
}

#if defined(Q_OS_LINUX)
using Clock = std::chrono::steady_clock;

// When each give-way of the task running now was asked for; only one task runs at a time.
std::vector<Clock::time_point> yields;

void recordYield()
{
    yields.push_back(Clock::now());
}

// The give-ways of a task on `pool` that lowers itself on behalf of `claimed` and then passes
// yield points for 2 ms, or on a loaded machine for longer (up to 5 s) until it has given way
// `awaited` times.
std::vector<Clock::time_point> yieldsWhileWorking(QThreadPool &pool, const QThreadPool *claimed, std::size_t awaited)
{
    yields.clear();
    pool.start([claimed, awaited] {
        lowerMigrationWorkerThread(claimed);
        const Clock::time_point start = Clock::now();
        const auto working = [&] {
            const Clock::duration spent = Clock::now() - start;
            return spent < std::chrono::milliseconds(2) || (yields.size() < awaited && spent < std::chrono::seconds(5));
        };
        while (working())
            migrationYieldPoint();
    });
    pool.waitForDone();
    return yields;
}
#endif

TEST(MigrationThreadShareTest, OnlyALoweredThreadGivesWayAndAtMostOncePerGap)
{
#if !defined(Q_OS_LINUX)
    GTEST_SKIP() << "the pool's own thread priority does this here";
#else
    setMigrationYieldForTesting(&recordYield);
    struct Restore
    {
        ~Restore() { setMigrationYieldForTesting(nullptr); }
    } restore;

    QThreadPool own;
    own.setMaxThreadCount(1);
    const std::vector<Clock::time_point> lowered = yieldsWhileWorking(own, &own, 3);
    // At the first yield point, then once a gap has passed since the last give-way.
    ASSERT_GE(lowered.size(), 3u);
    for (std::size_t i = 1; i < lowered.size(); ++i)
        EXPECT_GE(lowered[i] - lowered[i - 1], kMigrationYieldGap) << "give-way " << i;

    // The global pool's threads and a thread that was not lowered never give way.
    EXPECT_TRUE(yieldsWhileWorking(*QThreadPool::globalInstance(), QThreadPool::globalInstance(), 0).empty());
    QThreadPool other;
    EXPECT_TRUE(yieldsWhileWorking(other, nullptr, 0).empty());
#endif
}

} // namespace
} // namespace tarvello
