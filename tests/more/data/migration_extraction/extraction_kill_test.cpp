// An extraction killed at random moments, again and again, and rerun each time: in the end its
// staged rows are those of an uninterrupted run, the staging file passes its integrity check,
// and no unfinished copy became a raw artifact.
#include "extraction_test_support.h"

#include "more/data/migration_raw_artifact_store.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace tarvello::test {
namespace {

// Checks that a killed extraction, once repeated, stages the same rows as one left alone. Both
// start from copies of one saved staging file. In each round a child process extracts the job and
// is killed after a random delay; then the test process extracts the same job over what is left
// and compares rows, database and raw copy. The store has to be closed before its file is replaced
// or its folder switched. There are 25 rounds unless TARVELLO_FAULT_RUNS holds a positive integer.
int configuredRuns()
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("TARVELLO_FAULT_RUNS", &ok);
    return ok && runs > 0 ? runs : 25;
}

// Feeds the open file to the hash as a stream and returns the digest in hex, or an empty array
// when the file cannot be opened.
QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

class ExtractionKillTest : public ExtractionTest
{
protected:
    // The piece size is static and outlives the fixture, so without this the 8192 bytes set in the
    // test would carry over to later tests in the process.
    void TearDown() override
    {
        MigrationRawArtifactStore::setPieceBytes(0);
        ExtractionTest::TearDown();
    }

    // SQLite answers with the single row "ok" when it finds no damage; otherwise the first problem
    // is returned and appears in the failure message.
    QString integrity() { return store().database()->scalar(QStringLiteral("PRAGMA integrity_check")).toString(); }
};

TEST_F(ExtractionKillTest, AKilledAndRerunExtractionEndsAsAnUninterruptedOne)
{
    writeSource(QStringLiteral("a_items.jsonl"), jsonLines(1500));
    QByteArray sales("Invoice No,Date,Party Name,Item Name,Qty,Rate,Grand Total\n");
    // i / 3 puts three lines on each invoice, so the 60 lines make 20 invoices, S0 to S19.
    for (int i = 0; i < 60; ++i)
        sales += QStringLiteral("S%1,13/04/2024,Ravi,Soap %2,2,30,60\n").arg(i / 3).arg(i).toUtf8();
    writeSource(QStringLiteral("b_sales.csv"), sales);
    QByteArray opaque;
    // The loop makes 99,890 bytes, which is 13 pieces of at most 8192, so a kill can land in the
    // middle of the raw copy.
    for (int i = 0; i < 1000; ++i)
        opaque += QByteArray(90, '\0') + QStringLiteral("Ledger %1").arg(i).toLatin1();
    writeSource(QStringLiteral("c_books.bak"), opaque);
    writeSource(QStringLiteral("d_items.json"), QByteArray(R"([{"ItemCode":"1","ItemName":"Soap"}])"));
    const SavedJob job = saveScan({ QStringLiteral("a_items.jsonl"), QStringLiteral("b_sales.csv"),
        QStringLiteral("c_books.bak"), QStringLiteral("d_items.json") });
    // The staging file is copied as a plain file next, and an open SQLite database may still keep
    // content outside its main file.
    store().closeAndReset();

    // Every kill starts from the saved job as it was; the uninterrupted run too, on a copy of
    // it in a folder of its own, so that ids and artifact paths are the same.
    const QString stagingFile = stagingFileOf(QStringLiteral("local_default_user"));
    QTemporaryDir saved;
    const QString savedFile = QDir(saved.path()).filePath(QStringLiteral("saved.db"));
    ASSERT_TRUE(QFile::copy(stagingFile, savedFile));
    QTemporaryDir reference;
    ASSERT_TRUE(QFile::copy(savedFile, QDir(reference.path()).filePath(QFileInfo(stagingFile).fileName())));
    MigrationStagingStore::setDataFolder(reference.path());
    MigrationRawArtifactStore::setPieceBytes(8192);
    QElapsedTimer timer;
    timer.start();
    const MigrationExtractionResult uninterrupted = extract(job);
    // The floor of 1000 keeps the bound of the random delay above zero.
    const qint64 runMicros = qMax<qint64>(timer.nsecsElapsed() / 1000, 1000);
    ASSERT_EQ(uninterrupted.filesParsed, 3) << uninterrupted.warnings.join(u'\n').toStdString();
    const std::vector<StagedRowKey> expected = stagedRows(job.jobId);
    store().closeAndReset();
    MigrationStagingStore::setDataFolder(folder());
    const QString artifactFolder = QDir(folder()).filePath(QStringLiteral("migration_raw_artifacts"));

    // The fixed seed repeats the same random sequence, but the delays still scale with the
    // measured run length.
    QRandomGenerator random(20260415);
    const int runs = configuredRuns();
    int finished = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        // QFile::copy does not overwrite, so the old staging file has to go first.
        QFile::remove(stagingFile);
        ASSERT_TRUE(QFile::copy(savedFile, stagingFile));
        QDir(artifactFolder).removeRecursively();

        QProcess child;
        child.start(QStringLiteral(TARVELLO_EXTRACTION_CHILD), { folder(), sourceRoot(), job.jobId });
        ASSERT_TRUE(child.waitForStarted());
        QByteArray output;
        while (!output.contains("ready\n") && child.waitForReadyRead(15000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("ready\n")) << child.readAllStandardError().constData();
        // Anywhere in a run, from its first statement to its end.
        QThread::usleep(unsigned(random.bounded(runMicros)));
        child.kill(); // SIGKILL
        // The child must be gone before this process opens the same database, and its last output
        // can then be read in full.
        child.waitForFinished();
        output += child.readAllStandardOutput();
        finished += output.contains("done") ? 1 : 0;
        // This opens the file in the state the kill left it, before the rerun writes to it.
        ASSERT_EQ(integrity(), QStringLiteral("ok"));

        const MigrationExtractionResult rerun = extract(job);
        EXPECT_EQ(rerun.filesParsed, 3) << rerun.warnings.join(u'\n').toStdString();
        EXPECT_EQ(rerun.filesUnsupported, 1);
        EXPECT_EQ(integrity(), QStringLiteral("ok"));
        const std::vector<StagedRowKey> rows = stagedRows(job.jobId);
        EXPECT_EQ(rows.size(), expected.size());
        EXPECT_TRUE(rows == expected);

        // The one artifact is the whole source; no partial copy is left.
        QStringList artifacts;
        QDirIterator walk(artifactFolder, QDir::Files, QDirIterator::Subdirectories);
        while (walk.hasNext())
            artifacts << walk.next();
        ASSERT_EQ(artifacts.size(), 1) << artifacts.join(u' ').toStdString();
        EXPECT_TRUE(artifacts.front().endsWith(QStringLiteral(".bin")));
        EXPECT_EQ(sha256Of(artifacts.front()), sha256Of(sourcePath(QStringLiteral("c_books.bak"))));
        store().closeAndReset();
        // EXPECT failures do not leave the loop, so this stops at the first bad round.
        if (HasFailure())
            break;
    }
    std::printf("kill runs: %d, finished before the kill: %d, run length: %lld us\n", runs, finished,
        static_cast<long long>(runMicros));
    RecordProperty("kill_runs", runs);
    RecordProperty("finished_runs", finished);
    // At least one round must have been cut short, or the test would have compared only finished
    // runs.
    EXPECT_LT(finished, runs);
}

} // namespace
} // namespace tarvello::test
