// The disk a migration may use: each source keeps its newest runs, older ones go with their
// rows, checkpoints and raw copies, and a run deleted from its row takes only its own.
#include "extraction_test_support.h"

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace tarvello::test {
namespace {

class RunsKeptTest : public ExtractionTest
{
protected:
    // A run of the source folder for `source`, extracted: its text rows staged, its binary copied.
    SavedJob extractedRun(const QString &source)
    {
        const SavedJob job = saveScan({ QStringLiteral("a.jsonl"), QStringLiteral("blob.bin") });
        store().database()->execute(
            QStringLiteral("UPDATE migration_jobs SET source_name = ? WHERE id = ?"), { source, job.jobId });
        EXPECT_GT(extract(job, source).recordsStaged, 0);
        return job;
    }
    qint64 count(const char *table, const QString &jobId)
    {
        return store()
            .database()
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)
                    + QStringLiteral(" WHERE job_id = ?"),
                { jobId })
            .toLongLong();
    }
    bool hasCopies(const QString &jobId)
    {
        const QDir copies(QDir(folder()).filePath(QStringLiteral("migration_raw_artifacts/")
            + MigrationStagingStore::accountHash(MigrationStagingStore::accountKey()) + u'/' + jobId));
        return copies.exists() && !copies.isEmpty();
    }
    bool isGone(const QString &jobId)
    {
        return !store().getJob(jobId) && count("staged_records", jobId) == 0 && count("source_files", jobId) == 0
            && count("migration_file_checkpoints", jobId) == 0 && count("discovery_locations", jobId) == 0
            && !hasCopies(jobId);
    }
};

TEST_F(RunsKeptTest, RescansPastTheKeptCountRemoveTheOldestRunsOnly)
{
    writeSource(QStringLiteral("a.jsonl"), jsonLines(3));
    writeSource(QStringLiteral("blob.bin"), QByteArray(200, '\0') + "printable words" + QByteArray(200, '\x02'));
    const SavedJob oldest = extractedRun(QStringLiteral("Marg ERP"));
    ASSERT_TRUE(hasCopies(oldest.jobId));
    const SavedJob tally = extractedRun(QStringLiteral("Tally"));
    std::vector<SavedJob> marg;
    for (int i = 0; i < kMigrationRunsKeptPerSource; ++i)
        marg.push_back(saveScan({ QStringLiteral("a.jsonl") }));
    EXPECT_EQ(pruneMigrationJobs(QStringLiteral("Tally")), 0);

    EXPECT_EQ(pruneMigrationJobs(QStringLiteral("Marg ERP")), 1);
    EXPECT_TRUE(isGone(oldest.jobId));
    for (const SavedJob &kept : marg)
        EXPECT_TRUE(store().getJob(kept.jobId)) << kept.jobId.toStdString();
    // The other source's run keeps everything.
    EXPECT_TRUE(store().getJob(tally.jobId));
    EXPECT_GT(count("staged_records", tally.jobId), 0);
    EXPECT_TRUE(hasCopies(tally.jobId));
    EXPECT_EQ(pruneMigrationJobs(QStringLiteral("Marg ERP")), 0);
}

TEST_F(RunsKeptTest, DeletingARunRemovesItsOwnAndNothingElse)
{
    writeSource(QStringLiteral("a.jsonl"), jsonLines(3));
    writeSource(QStringLiteral("blob.bin"), QByteArray(200, '\0') + "printable words" + QByteArray(200, '\x02'));
    const SavedJob first = extractedRun(QStringLiteral("Marg ERP"));
    const SavedJob second = extractedRun(QStringLiteral("Marg ERP"));
    const qint64 secondRows = count("staged_records", second.jobId);

    deleteMigrationJob(first.jobId);
    EXPECT_TRUE(isGone(first.jobId));
    EXPECT_TRUE(store().getJob(second.jobId));
    EXPECT_EQ(count("staged_records", second.jobId), secondRows);
    EXPECT_TRUE(hasCopies(second.jobId));
    // A run that is gone already is no error.
    EXPECT_NO_THROW(deleteMigrationJob(first.jobId));
}

} // namespace
} // namespace tarvello::test
