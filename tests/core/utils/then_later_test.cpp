// A continuation on the application's thread answers through the event loop, even when
// the work was done before the call returned.
#include "core/utils/then_later.h"

#include "support/test_support.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <stdexcept>

using namespace tarvello;

// Checks thenLater, which runs a next step on the application's thread once a future's work is
// done and returns a future for that step's result. The cases are work that is ready, work on a
// pool thread, a throw in either step, and cancelled work. Each test builds the chain, spins the
// event loop with qWaitFor so that the continuation can be delivered, and only then reads the
// answer and what the step recorded.
TEST(ThenLater, WorkAlreadyDoneStillAnswersOnlyThroughTheEventLoop)
{
    QThread *ranOn = nullptr;
    QFuture<int> answer = thenLater(QtFuture::makeReadyFuture(20), [&](int value) {
        ranOn = QThread::currentThread();
        return value + 1;
    });
    // Must come before the wait: no event has been processed yet, so a finished answer here would
    // mean the step ran inside the call.
    EXPECT_FALSE(answer.isFinished()) << "answered inside the call";
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 5000));
    EXPECT_EQ(answer.result(), 21);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(ThenLater, WorkOnAWorkerContinuesOnTheApplicationThread)
{
    QThread *ranOn = nullptr;
    QFuture<QString> answer = thenLater(QtConcurrent::run([] { return QStringLiteral("done"); }), [&](QString text) {
        ranOn = QThread::currentThread();
        return text.toUpper();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 5000));
    EXPECT_EQ(answer.result(), QStringLiteral("DONE"));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(ThenLater, AFailureOfTheWorkOrOfTheNextStepFailsTheAnswer)
{
    bool nextRan = false;
    QFuture<int> failedWork
        = thenLater(QtConcurrent::run([]() -> int { throw std::runtime_error("disk gone"); }), [&](int value) {
              nextRan = true;
              return value;
          });
    QFuture<int> failedNext
        = thenLater(QtFuture::makeReadyFuture(1), [](int) -> int { throw std::runtime_error("refused"); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return failedWork.isFinished() && failedNext.isFinished(); }, 5000));
    EXPECT_FALSE(nextRan);
    EXPECT_ANY_THROW(failedWork.result()); // QtConcurrent wraps what the work threw
    EXPECT_THROW(failedNext.result(), std::runtime_error);
}

TEST(ThenLater, CancelledWorkCancelsTheAnswer)
{
    QPromise<int> work;
    work.start();
    bool nextRan = false;
    QFuture<int> answer = thenLater(work.future(), [&](int value) {
        nextRan = true;
        return value;
    });
    // Cancelling only marks the future; finish() is still needed to end it, or the chain would
    // have nothing to react to.
    work.future().cancel();
    work.finish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 5000));
    EXPECT_TRUE(answer.isCanceled());
    // Only the count is asked, because a cancelled future holds no result to read.
    EXPECT_EQ(answer.resultCount(), 0);
    EXPECT_FALSE(nextRan);
}
