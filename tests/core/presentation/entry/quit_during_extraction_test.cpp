// Quitting the application while a migration extraction runs on a worker: the run stops at its
// next hand-over, the quit waits for it, and the next run resumes where it stopped.
#include "app/app_entry.h"
#include "core/presentation/app_exit.h"
#include "migration_extraction/extraction_test_support.h"
#include "more/data/migration_scan_service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSemaphore>

#include <gtest/gtest.h>

#include <thread>

namespace tarvello::test {
namespace {

class QuitDuringExtraction : public ExtractionTest
{
protected:
    void TearDown() override
    {
        withdrawMigrationExtractionStop();
        withdrawMigrationScanStop();
        setExitRequestListener({});
        ExtractionTest::TearDown();
    }
};

TEST_F(QuitDuringExtraction, TheRunStopsAtItsNextHandOverAndTheNextRunResumes)
{
    // Three hand-overs of a.jsonl, then b.jsonl.
    writeSource(QStringLiteral("a.jsonl"), jsonLines(1200));
    writeSource(QStringLiteral("b.jsonl"), jsonLines(3));
    const SavedJob job = saveScan({ QStringLiteral("a.jsonl"), QStringLiteral("b.jsonl") });

    // The production exit-listener step, which ties the stop to the application's quit.
    productionStartupSteps().installExitListener();

    // The run waits at its first hand-over of a.jsonl until the quit has asked it to stop.
    QSemaphore atHandOver;
    int gates = 0;
    MigrationExtractionOptions options;
    options.stopRequested = [&] {
        if (++gates == 2) {
            atHandOver.release();
            QElapsedTimer waited;
            waited.start();
            while (!migrationExtractionStopRequested() && waited.elapsed() < 10000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    std::optional<MigrationExtractionResult> stopped;
    std::thread worker([&] { stopped = extract(job, QStringLiteral("Marg ERP"), options); });
    ASSERT_TRUE(atHandOver.tryAcquire(1, 10000));

    // What the application emits as its event loop ends.
    QElapsedTimer quitting;
    quitting.start();
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    // The quit came back only once the run had ended.
    worker.join();
    EXPECT_LT(quitting.elapsed(), kMigrationQuitWaitMs);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->status, QStringLiteral("partial"));
    EXPECT_TRUE(stopped->warnings.contains(
        QStringLiteral("Extraction stopped before every file was read. Run it again to continue where it stopped.")));
    // The hand-over in flight was stored whole; nothing after it.
    EXPECT_EQ(stopped->recordsStaged, 500);
    EXPECT_EQ(checkpointStatus(job, QStringLiteral("a.jsonl")), QStringLiteral("processing"));
    EXPECT_EQ(checkpointOffset(job, QStringLiteral("a.jsonl")), 500);
    EXPECT_EQ(jobStatus(job), QStringLiteral("extraction_partial"));

    // The next start runs it again from the checkpoint.
    withdrawMigrationExtractionStop();
    const MigrationExtractionResult resumed = extract(job);
    EXPECT_EQ(resumed.status, QStringLiteral("complete"));
    EXPECT_EQ(resumed.recordsStaged, 1203);
    const std::vector<StagedRowKey> resumedRows = stagedRows(job.jobId);

    // The same folder in one go, under another account.
    signIn(QStringLiteral("uninterrupted"));
    const SavedJob whole = saveScan({ QStringLiteral("a.jsonl"), QStringLiteral("b.jsonl") });
    EXPECT_EQ(extract(whole).status, QStringLiteral("complete"));
    EXPECT_EQ(stagedRows(whole.jobId), resumedRows);
}

TEST_F(QuitDuringExtraction, WithNoRunTheQuitGoesOnAtOnce)
{
    QElapsedTimer quitting;
    quitting.start();
    stopMigrationWorkOnQuit();
    EXPECT_LT(quitting.elapsed(), 1000);
    EXPECT_TRUE(migrationExtractionStopRequested());
    EXPECT_TRUE(migrationScanStopRequested());
}

} // namespace
} // namespace tarvello::test
