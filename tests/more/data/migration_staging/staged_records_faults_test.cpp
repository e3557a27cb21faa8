// A streamed file whose staging meets a failing disk part-way: the chunk in flight is stored
// not at all, and the next run resumes at the last stored chunk and ends with every row once.
#include "core/database/faults/failing_vfs.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_streaming_extractors.h"
#include "staging_test_support.h"

#include <QtCore/QDir>

#include <QtCore/QFile>

namespace tarvello::test {
namespace {

constexpr int kRows = 1600; // the delimited reader hands over 500 rows at a time

class StagingOnAFailingDisk : public StagingStoreTest
{
protected:
    void SetUp() override
    {
        StagingStoreTest::SetUp();
        csvPath = QDir(folder()).filePath(QStringLiteral("Bills.csv"));
        QFile file(csvPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Invoice No,Date,Amount,Qty\n");
        for (int i = 1; i <= kRows; ++i)
            file.write(QStringLiteral("INV-%1,2024-04-01,%2,1\n").arg(i).arg(i * 10).toUtf8());
        file.close();
        // Connections opened from here on go through the failing layer.
        store().closeAndReset();
        failing_vfs::install();
        job = saveJobWithFiles({ QStringLiteral("Bills.csv") });
        fileId = job.fileId(QStringLiteral("Bills.csv"));
    }
    void TearDown() override
    {
        failing_vfs::failing = false;
        store().closeAndReset();
        failing_vfs::uninstall();
        StagingStoreTest::TearDown();
    }

    // Streams the file from the stored offset into the store; the disk starts failing before
    // hand-over number `failAt` (1-based; 0: never).
    MigrationStreamingResult run(int failAt)
    {
        int handOvers = 0;
        const MigrationPersistChunk persist
            = [&](const MigrationRecordGroups &chunk, qint64 offset, qint64 found, qint64 skipped) {
                  if (++handOvers == failAt)
                      failing_vfs::failing = true;
                  store().stageCheckpointChunk(chunk, job.jobId, offset, found, skipped, fileId);
              };
        store().markSourceFileProcessing(job.jobId, fileId, kFileTime, 2048);
        return extractDelimitedTextFile(QStringLiteral(","), persist, QStringLiteral("Bills.csv"), csvPath,
            store().sourceFileCheckpointOffset(job.jobId, fileId));
    }

    QString csvPath;
    SavedJob job;
    QString fileId;
};

TEST_F(StagingOnAFailingDisk, TheChunkInFlightIsLostWholeAndTheRunResumesAfterTheLastStoredOne)
{
    EXPECT_THROW(run(3), sqlite::SqliteError);

    // The process "restarts": the disk works again and the store opens its file anew.
    failing_vfs::failing = false;
    store().closeAndReset();
    EXPECT_EQ(store().stagedRecordCount(job.jobId), 1000);
    EXPECT_EQ(store().sourceFileCheckpointOffset(job.jobId, fileId), 1000);
    EXPECT_EQ(store().sourceFileCheckpointCounts(job.jobId, fileId).recordsFound, 1000);

    const MigrationStreamingResult resumed = run(0);
    EXPECT_EQ(resumed.recordsFound, kRows - 1000);
    EXPECT_EQ(resumed.nextRecordOffset, kRows);
    EXPECT_EQ(store().stagedRecordCount(job.jobId), kRows);
    EXPECT_EQ(store().sourceFileCheckpointCounts(job.jobId, fileId).recordsFound, kRows);
    const std::shared_ptr<sqlite::Database> db = store().database();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(DISTINCT source_locator) FROM staged_records")).toInt(), kRows);
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST_F(StagingOnAFailingDisk, AFailedFirstChunkResumesFromTheStart)
{
    EXPECT_THROW(run(1), sqlite::SqliteError);
    failing_vfs::failing = false;
    store().closeAndReset();
    EXPECT_EQ(store().stagedRecordCount(job.jobId), 0);
    EXPECT_EQ(store().sourceFileCheckpointOffset(job.jobId, fileId), 0);
    run(0);
    EXPECT_EQ(store().stagedRecordCount(job.jobId), kRows);
}

} // namespace
} // namespace tarvello::test
