// A worker's result reaches a live object on the UI thread, and never one deleted in the
// meantime.
#include "core/utils/deliver_if_alive.h"

#include "support/test_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QThread>

#include <atomic>
#include <memory>
#include <thread>

using namespace tarvello;

TEST(DeliverIfAlive, ALiveObjectGetsTheCallOnItsThreadThroughTheEventLoop)
{
    QObject context;
    const QPointer<QObject> guard(&context);
    ASSERT_TRUE(detail::livesOnAppThread(&context));
    std::atomic<int> calls = 0;
    QThread *ranOn = nullptr;
    std::thread worker([&] {
        detail::deliverIfAlive(guard, true, [&] {
            ranOn = QThread::currentThread();
            ++calls;
        });
    });
    worker.join();
    EXPECT_EQ(calls, 0) << "never inside the code that posts";
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranOn, context.thread());
}

TEST(DeliverIfAlive, AnObjectDeletedBeforeTheCallRunsNeverGetsIt)
{
    // The worker sees the object alive and posts; the object goes before the event loop
    // runs. The check happens on the object's own thread, so nothing runs and nothing
    // touches the deleted object.
    for (int round = 0; round < 200; ++round) {
        auto context = std::make_unique<QObject>();
        const QPointer<QObject> guard(context.get());
        std::atomic<bool> called = false;
        std::atomic<bool> posted = false;
        std::thread worker([&] {
            detail::deliverIfAlive(guard, true, [&] { called = true; });
            posted = true;
        });
        context.reset();
        worker.join();
        ASSERT_TRUE(posted);
        QCoreApplication::processEvents();
        EXPECT_FALSE(called) << "round " << round;
    }
}

TEST(DeliverIfAlive, OnlyObjectsOfTheApplicationThreadGoThroughTheApplication)
{
    QObject here;
    EXPECT_TRUE(detail::livesOnAppThread(&here));
    EXPECT_FALSE(detail::livesOnAppThread(nullptr));
    QThread other;
    QObject there;
    there.moveToThread(&other);
    EXPECT_FALSE(detail::livesOnAppThread(&there));
}
