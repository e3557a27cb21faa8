// A migration worker's share of the processor: its own pool's threads run below the
// counter's, the shared global pool never does.
#include "more/data/migration_thread_share.h"

#include <QtCore/QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

#if defined(Q_OS_LINUX)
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

// The nice value of the thread that ran a task on `pool` after asking to be lowered on behalf of `claimed`.
int niceAfterLowering(QThreadPool &pool, const QThreadPool *claimed)
{
    std::atomic<int> nice { -100 };
    pool.start([&nice, claimed] {
        lowerMigrationWorkerThread(claimed);
        nice = niceOfThisThread();
    });
    pool.waitForDone();
    return nice;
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
    // A later task of the same pool, on a thread made after the first went, is lowered too.
    EXPECT_EQ(niceAfterLowering(own, &own), kMigrationWorkerNice);

    // The global pool carries the counter's reads: never lowered, nor is a task without a pool.
    EXPECT_EQ(niceAfterLowering(*QThreadPool::globalInstance(), QThreadPool::globalInstance()), normal);
    EXPECT_EQ(niceAfterLowering(*QThreadPool::globalInstance(), nullptr), normal);
    QThreadPool other;
    EXPECT_EQ(niceAfterLowering(other, nullptr), normal);
#endif
}

} // namespace
} // namespace tarvello
