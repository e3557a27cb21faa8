// A holder's watch on the change signal: which changes reload it, and how often.
#include "core/database/change_watch.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <thread>

namespace tarvello {
namespace {

class ChangeWatchTest : public ::testing::Test
{
protected:
    MutationNotifier notifier;
    QObject holder;
    int reloads = 0;
    QThread *reloadThread = nullptr;
    ChangeWatch *watch = new ChangeWatch(
        notifier, DataChange::of({ tables::kProducts, tables::kProductBatches }).tables,
        [this] {
            ++reloads;
            reloadThread = QThread::currentThread();
        },
        &holder);

    // Lets queued signals and the watch's timer run.
    void settle() { QTest::qWait(20); }
};

TEST_F(ChangeWatchTest, AChangeOnAWorkerReloadsOnTheHoldersThread)
{
    std::thread worker([this] { notifier.bump({ QStringLiteral("product_batches"), QStringLiteral("purchases") }); });
    worker.join();
    settle();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(reloadThread, holder.thread());
}

TEST_F(ChangeWatchTest, WhichChangesReload)
{
    struct Case
    {
        QStringList tables;
        int reloads;
    };
    const Case cases[] = {
        { { QStringLiteral("expenses") }, 0 }, { { QStringLiteral("settings"), QStringLiteral("quotations") }, 0 },
        { { QStringLiteral("products") }, 1 }, { {}, 1 }, // a change that names nothing may have touched anything
    };
    for (const Case &c : cases) {
        reloads = 0;
        notifier.bump(c.tables);
        settle();
        EXPECT_EQ(reloads, c.reloads) << c.tables.join(u',').toStdString();
    }
}

TEST_F(ChangeWatchTest, ABurstOfChangesReloadsOnce)
{
    for (int i = 0; i < 3; ++i)
        notifier.bump({ QStringLiteral("products") });
    settle();
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(watch->isPending());
}

TEST_F(ChangeWatchTest, ALoadStartedAfterTheChangeAlreadySeesIt)
{
    // The change is committed on a worker; the holder starts its own reload before the
    // queued signal arrives, so that reload reads the change and no second one is due.
    std::thread worker([this] { notifier.bump({ QStringLiteral("products") }); });
    worker.join();
    watch->loadStarting();
    settle();
    EXPECT_EQ(reloads, 0);
    notifier.bump({ QStringLiteral("products") });
    settle();
    EXPECT_EQ(reloads, 1);
}

} // namespace
} // namespace tarvello
