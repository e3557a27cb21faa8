// Stage 2's run: checks before any file is read, reruns and checkpoints, stops and resumes,
// one run per job, the account a run writes to, and files that fail alone.
#include "extraction_test_support.h"

#include "more/data/migration_raw_artifact_store.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <thread>

namespace tarvello::test {
namespace {

// Adds nothing to its base; it only gives the tests below a suite name of their own.
class ExtractionRunTest : public ExtractionTest
{
};

QString joined(const QStringList &warnings)
{
    return warnings.join(u'\n');
}

// Matches by prefix because some warnings end in details that a test leaves open, such as the
// decoder's or file system's own message after the colon.
bool hasWarningStarting(const QStringList &warnings, const QString &start)
{
    return std::any_of(warnings.cbegin(), warnings.cend(), [&](const QString &w) { return w.startsWith(start); });
}

// The empty job list at the end matters as much as the status: a run given an unknown id must not
// create a row for it.
TEST_F(ExtractionRunTest, AnUnknownJobFailsAndWritesNothing)
{
    const MigrationExtractionResult result = extract(SavedJob { QStringLiteral("no-such-job"), {} });
    EXPECT_EQ(result.status, QStringLiteral("failed"));
    EXPECT_EQ(result.warnings, QStringList { QStringLiteral("The saved discovery job could not be found.") });
    EXPECT_EQ(result.recordsStaged, 0);
    EXPECT_TRUE(store().listJobs().empty());
}

// Tries an unrelated folder and a sibling of the scan root. With a root of /tmp/x the sibling is
// /tmp/x2, which a plain string-prefix check would accept, so the comparison has to respect path
// separators. Both must fail the run, mark the saved job as failed and stage no rows.
TEST_F(ExtractionRunTest, ALocationOutsideTheScanRootFailsTheRun)
{
    QTemporaryDir outside;
    // A sibling whose name only begins like the root's is outside it too.
    const QString sibling = sourceRoot() + QStringLiteral("2");
    ASSERT_TRUE(QDir().mkpath(sibling));
    for (const QString &location : { outside.path(), sibling }) {
        SCOPED_TRACE(location.toStdString());
        writeSource(QStringLiteral("a.jsonl"), jsonLines(1));
        const SavedJob job = saveScan({ QStringLiteral("a.jsonl") }, location);
        const MigrationExtractionResult result = extract(job, QStringLiteral("Marg ERP"), {}, location);
        EXPECT_EQ(result.status, QStringLiteral("failed"));
        // An assertion rather than an expectation, because front() on an empty list is undefined.
        ASSERT_EQ(result.warnings.size(), 1);
        EXPECT_TRUE(result.warnings.front().startsWith(QStringLiteral(
            "Extraction could not continue: The confirmed location is outside the folder scanned in Stage 1.")))
            << result.warnings.front().toStdString();
        EXPECT_EQ(jobStatus(job), QStringLiteral("extraction_failed"));
        EXPECT_EQ(store().stagedRecordCount(job.jobId), 0);
    }
    // The sibling lies beside the source root, not inside it, so removing the root would not take
    // it along. The other folder is a QTemporaryDir, which deletes itself.
    QDir(sibling).removeRecursively();
}

// The link's own path is inside the root, so a check of the path text alone passes. Only following
// the link shows that it leads outside, which is why the expected warning says "resolves outside"
// and differs from the one in the previous test.
TEST_F(ExtractionRunTest, ALocationLinkResolvingOutsideTheRootFailsTheRun)
{
    QTemporaryDir outside;
    const QString link = sourcePath(QStringLiteral("Marg"));
    ASSERT_TRUE(QFile::link(outside.path(), link));
    // No files are saved and the discovered count is 0, so the location is the only thing this run
    // can object to.
    const SavedJob job = saveScan({}, link, 0);
    const MigrationExtractionResult result = extract(job, QStringLiteral("Marg ERP"), {}, link);
    EXPECT_EQ(result.status, QStringLiteral("failed"));
    EXPECT_TRUE(hasWarningStarting(result.warnings,
        QStringLiteral("Extraction could not continue: The confirmed location resolves outside the selected scan "
                       "root.")))
        << joined(result.warnings).toStdString();
    EXPECT_EQ(jobStatus(job), QStringLiteral("extraction_failed"));
}

// The folder exists and is inside the root, but the job's only saved file belongs to another
// folder. That is not a failure: the run ends partial, and its single warning tells the user to
// scan again.
TEST_F(ExtractionRunTest, NoSavedFileInTheFolderEndsPartialWithOneWarning)
{
    writeSource(QStringLiteral("other/a.jsonl"), jsonLines(1));
    ASSERT_TRUE(QDir().mkpath(sourcePath(QStringLiteral("Marg"))));
    const SavedJob job = saveScan({ QStringLiteral("other/a.jsonl") }, sourcePath(QStringLiteral("Marg")));
    const MigrationExtractionResult result
        = extract(job, QStringLiteral("Marg ERP"), {}, sourcePath(QStringLiteral("Marg")));
    const QStringList expected { QStringLiteral("No files from this confirmed folder were saved in the discovery "
                                                "result. Run Stage 1 on this location again.") };
    EXPECT_EQ(result.status, QStringLiteral("partial"));
    EXPECT_EQ(result.warnings, expected);
    EXPECT_EQ(jobStatus(job), QStringLiteral("extraction_partial"));
    // The warnings are also saved with the job, as a compact JSON array. The expected text can be
    // put together by hand because the sentence has no quotes or backslashes that JSON would
    // escape.
    EXPECT_EQ(store().getJob(job.jobId)->value(QStringLiteral("warnings_json")).toString(),
        QStringLiteral("[\"") + expected.front() + QStringLiteral("\"]"));
}

TEST_F(ExtractionRunTest, FewerSavedFilesThanDiscoveryFoundCannotComplete)
{
    writeSource(QStringLiteral("a.jsonl"), jsonLines(2));
    // The last argument is the number of files discovery claims to have found, here 3 against 1
    // saved. Although that one file is parsed, the gap alone keeps the run from ending complete.
    const SavedJob job = saveScan({ QStringLiteral("a.jsonl") }, {}, 3);
    const MigrationExtractionResult result = extract(job);
    EXPECT_EQ(result.status, QStringLiteral("partial"));
    EXPECT_TRUE(result.warnings.contains(
        QStringLiteral("Discovery found 3 source-format files in this folder but saved only 1 file records for "
                       "review. This run cannot be marked complete; rescan a narrower source folder before "
                       "continuing.")));
    EXPECT_EQ(result.filesParsed, 1);
}

// The second run must rebuild the first run's whole result without reporting any file as read.
// Status, counts and warnings can then only come from what the first run saved, and the staged
// rows must be the same, with none added twice.
TEST_F(ExtractionRunTest, ARerunOfUnchangedFilesReadsNothingAndCountsFromSavedRows)
{
    writeSource(QStringLiteral("a.jsonl"), jsonLines(4));
    writeSource(QStringLiteral("b.csv"), QByteArray("a,b\n1,2\n3,4\n"));
    // A good line followed by a broken one, so the comparison of the two runs also covers a file
    // that did not parse cleanly.
    writeSource(QStringLiteral("c.jsonl"), QByteArray("{\"a\":1}\n{broken\n"));
    const SavedJob job = saveScan({ QStringLiteral("a.jsonl"), QStringLiteral("b.csv"), QStringLiteral("c.jsonl") });
    const MigrationExtractionResult first = extract(job);
    const std::vector<StagedRowKey> firstRows = stagedRows(job.jobId);

    int filesReported = 0;
    // Progress reports may come with an empty path, which names no file, so only those with a path
    // are counted.
    const MigrationExtractionResult second = extract(job, QStringLiteral("Marg ERP"), {}, {},
        [&](const MigrationExtractionProgress &p) { filesReported += p.relativePath.isEmpty() ? 0 : 1; });
    EXPECT_EQ(filesReported, 0);
    EXPECT_EQ(second.status, first.status);
    EXPECT_EQ(second.recordsStaged, first.recordsStaged);
    EXPECT_EQ(second.filesParsed, first.filesParsed);
    EXPECT_EQ(second.filesUnsupported, first.filesUnsupported);
    EXPECT_EQ(second.rowsSkipped, first.rowsSkipped);
    EXPECT_EQ(second.warnings, first.warnings);
    EXPECT_EQ(stagedRows(job.jobId), firstRows);
}

// Only the file whose content changed may be read again, and its new rows must replace the old
// ones. The unchanged b.jsonl keeps its rows from the first run.
TEST_F(ExtractionRunTest, AChangedFileIsReadAgainFromTheStart)
{
    writeSource(QStringLiteral("a.jsonl"), jsonLines(3, QStringLiteral("old")));
    writeSource(QStringLiteral("b.jsonl"), jsonLines(2));
    const SavedJob job = saveScan({ QStringLiteral("a.jsonl"), QStringLiteral("b.jsonl") });
    extract(job);
    writeSource(QStringLiteral("a.jsonl"), jsonLines(2, QStringLiteral("new")));

    QStringList read;
    const MigrationExtractionResult result
        = extract(job, QStringLiteral("Marg ERP"), {}, {}, [&](const MigrationExtractionProgress &p) {
              if (!p.relativePath.isEmpty())
                  read << p.relativePath;
          });
    EXPECT_EQ(read, QStringList { QStringLiteral("a.jsonl") });
    EXPECT_EQ(result.status, QStringLiteral("complete"));
    // Two new rows of a.jsonl plus the two kept rows of b.jsonl. Had the three old rows stayed,
    // the total would be 7.
    EXPECT_EQ(result.recordsStaged, 4);
    for (const StagedRowKey &row : stagedRows(job.jobId)) {
        if (row.fileRelativePath == QLatin1String("a.jsonl")) {
            EXPECT_EQ(row.rawJson.indexOf(QStringLiteral("old")), -1) << row.rawJson.toStdString();
        }
    }
    // The file's own count is replaced as well, not added to: 2, not 5.
    EXPECT_EQ(fileRow(job, QStringLiteral("a.jsonl")).value(QStringLiteral("records_found")).toLongLong(), 2);
}

// Stops a run between two chunks, checks what was saved at that point, then resumes and compares
// the rows with those of a run that was never stopped. The 1200 lines go over as 500, 500 and 200.
TEST_F(ExtractionRunTest, AStoppedStreamResumesAtItsCheckpointAndEndsAsAnUninterruptedRun)
{
    // Three chunks of 500 lines.
    writeSource(QStringLiteral("a.jsonl"), jsonLines(1200));
    writeSource(QStringLiteral("b.jsonl"), jsonLines(3));
    const SavedJob job = saveScan({ QStringLiteral("a.jsonl"), QStringLiteral("b.jsonl") });

    int asked = 0;
    MigrationExtractionOptions stopAtSecondChunk;
    // Asked before the first file, then before each hand-over of a.jsonl.
    stopAtSecondChunk.stopRequested = [&] { return ++asked == 3; };
    const MigrationExtractionResult stopped = extract(job, QStringLiteral("Marg ERP"), stopAtSecondChunk);
    EXPECT_EQ(stopped.status, QStringLiteral("partial"));
    EXPECT_TRUE(stopped.warnings.contains(
        QStringLiteral("Extraction stopped before every file was read. Run it again to continue where it stopped.")));
    EXPECT_EQ(stopped.recordsStaged, 500);
    EXPECT_EQ(checkpointStatus(job, QStringLiteral("a.jsonl")), QStringLiteral("processing"));
    EXPECT_EQ(checkpointOffset(job, QStringLiteral("a.jsonl")), 500);
    EXPECT_EQ(fileRow(job, QStringLiteral("b.jsonl")).value(QStringLiteral("parse_status")).toString(),
        QStringLiteral("not_parsed"));
    EXPECT_EQ(jobStatus(job), QStringLiteral("extraction_partial"));

    const MigrationExtractionResult resumed = extract(job);
    EXPECT_EQ(resumed.status, QStringLiteral("complete")) << joined(resumed.warnings).toStdString();
    // 1200 rows of a.jsonl plus 3 of b.jsonl. The 500 rows staged before the stop are included
    // once: neither lost nor staged again.
    EXPECT_EQ(resumed.recordsStaged, 1203);
    // The count covers the whole file, not just the 700 lines read after resuming.
    EXPECT_EQ(fileRow(job, QStringLiteral("a.jsonl")).value(QStringLiteral("records_found")).toLongLong(), 1200);

    // The same folder in one go, under another account.
    const std::vector<StagedRowKey> resumedRows = stagedRows(job.jobId);
    signIn(QStringLiteral("uninterrupted"));
    const SavedJob whole = saveScan({ QStringLiteral("a.jsonl"), QStringLiteral("b.jsonl") });
    extract(whole);
    // Comparing vectors checks order as well as content, so a resumed run must number and arrange
    // its rows just as an uninterrupted one does.
    EXPECT_EQ(stagedRows(whole.jobId), resumedRows);
}

// This stop is not passed to the run through its options but requested globally, before the run
// starts. Since nothing was staged the run ends failed, whereas the stopped run in the previous
// test had 500 rows and ended partial.
TEST_F(ExtractionRunTest, QuittingStopsEveryRunAtItsNextHandOver)
{
    writeSource(QStringLiteral("a.jsonl"), jsonLines(3));
    const SavedJob job = saveScan({ QStringLiteral("a.jsonl") });
    requestMigrationExtractionStop();
    const MigrationExtractionResult result = extract(job);
    // The request stays in force until it is withdrawn. Without this call the run at the end of
    // this test would be stopped too, as would later tests in the same process.
    withdrawMigrationExtractionStop();
    EXPECT_EQ(result.status, QStringLiteral("failed"));
    EXPECT_EQ(store().stagedRecordCount(job.jobId), 0);
    EXPECT_TRUE(result.warnings.contains(
        QStringLiteral("Extraction stopped before every file was read. Run it again to continue where it stopped.")));
    EXPECT_EQ(extract(job).status, QStringLiteral("complete"));
}

// Starts two more runs of the job from inside the progress callback, while the outer run is still
// busy: one on the same thread and one on another. Both must be refused at once. Waiting for the
// outer run would hang, because the outer run cannot go on until the callback returns.
TEST_F(ExtractionRunTest, ASecondRunOfTheSameJobIsRefusedWhileOneRuns)
{
    writeSource(QStringLiteral("a.jsonl"), jsonLines(3));
    writeSource(QStringLiteral("b.jsonl"), jsonLines(3));
    const SavedJob job = saveScan({ QStringLiteral("a.jsonl"), QStringLiteral("b.jsonl") });
    std::optional<MigrationExtractionResult> inner;
    std::optional<MigrationExtractionResult> otherThread;
    const MigrationExtractionResult outer
        = extract(job, QStringLiteral("Marg ERP"), {}, {}, [&](const MigrationExtractionProgress &p) {
              if (p.relativePath != QLatin1String("b.jsonl"))
                  return;
              inner = extract(job);
              std::thread worker([&] { otherThread = extract(job); });
              // Joining here keeps the outer run active for as long as the second thread tries, so
              // the refusal does not depend on timing.
              worker.join();
          });
    const QStringList refused { QStringLiteral("This migration run is already being extracted.") };
    // Also proves that the callback reached b.jsonl; otherwise both optionals would be empty and
    // reading them below would be undefined.
    ASSERT_TRUE(inner && otherThread);
    EXPECT_EQ(inner->status, QStringLiteral("failed"));
    EXPECT_EQ(inner->warnings, refused);
    EXPECT_EQ(otherThread->warnings, refused);
    EXPECT_EQ(outer.status, QStringLiteral("complete"));
    EXPECT_EQ(outer.recordsStaged, 6);
    // The refused calls return failed, but that must not reach the saved job, whose status comes
    // from the outer run alone.
    EXPECT_EQ(jobStatus(job), QStringLiteral("extraction_complete"));
}

// The signed-in account changes while a.jsonl is being reported, so b.bin is handled after the
// switch. Its rows and its raw copy must still go to the account that was signed in when the run
// began.
TEST_F(ExtractionRunTest, ARunStaysOnTheAccountItStartedWith)
{
    signIn(QStringLiteral("asha@example.in"));
    writeSource(QStringLiteral("a.jsonl"), jsonLines(3));
    // Mostly zero bytes around a few readable words, so the file counts as unsupported rather than
    // parsed. It gives the run a raw copy to store after the switch.
    writeSource(QStringLiteral("b.bin"), QByteArray(300, '\0') + "printable words" + QByteArray(300, '\0'));
    const SavedJob job = saveScan({ QStringLiteral("a.jsonl"), QStringLiteral("b.bin") });
    const MigrationExtractionResult result
        = extract(job, QStringLiteral("Marg ERP"), {}, {}, [&](const MigrationExtractionProgress &p) {
              if (p.relativePath == QLatin1String("a.jsonl"))
                  signIn(QStringLiteral("ravi@example.in"));
          });
    EXPECT_EQ(result.status, QStringLiteral("partial")) << joined(result.warnings).toStdString();
    EXPECT_EQ(result.filesParsed, 1);
    EXPECT_EQ(result.filesUnsupported, 1);
    // The other account's file holds no trace of the run, nor its raw copies.
    EXPECT_TRUE(store().listJobs().empty());
    // Raw copies are kept in a folder per account, named by the account's hash, so the absence of
    // that folder shows that nothing was copied there.
    EXPECT_FALSE(QDir(QDir(folder()).filePath(QStringLiteral("migration_raw_artifacts/")
                          + MigrationStagingStore::accountHash(QStringLiteral("ravi@example.in"))))
                     .exists());
    // The store follows the signed-in account, so the first one has to be signed in again before
    // its job can be looked up.
    signIn(QStringLiteral("asha@example.in"));
    EXPECT_EQ(store().stagedRecordCount(job.jobId), result.recordsStaged);
    EXPECT_EQ(jobStatus(job), QStringLiteral("extraction_partial"));
}

// Four files fail for different reasons: one is gone, one has a bad byte, one is a link leading
// outside and one is a folder. The good file comes last in the saved list and must still be
// staged, and the run ends partial rather than failed.
TEST_F(ExtractionRunTest, FilesThatCannotBeReadFailAloneAndTheRunGoesOn)
{
    QTemporaryDir outside;
    writeSource(QStringLiteral("a_gone.jsonl"), jsonLines(1));
    // Valid in the head that picks the route, broken further on.
    writeSource(QStringLiteral("b_bad.jsonl"), jsonLines(2000) + QByteArray("{\"a\":\"\xff\"}\n"));
    // The link is made before its target exists. The block below then writes the target and closes
    // it on leaving the scope, so the content is on disk before the run and the link is refused
    // for where it leads, not for being broken.
    ASSERT_TRUE(QFile::link(
        QDir(outside.path()).filePath(QStringLiteral("x.jsonl")), sourcePath(QStringLiteral("c_link.jsonl"))));
    {
        QFile target(QDir(outside.path()).filePath(QStringLiteral("x.jsonl")));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(jsonLines(1));
    }
    ASSERT_TRUE(QDir().mkpath(sourcePath(QStringLiteral("d_folder.jsonl"))));
    writeSource(QStringLiteral("e_good.jsonl"), jsonLines(2));
    const SavedJob job = saveScan({ QStringLiteral("a_gone.jsonl"), QStringLiteral("b_bad.jsonl"),
        QStringLiteral("c_link.jsonl"), QStringLiteral("d_folder.jsonl"), QStringLiteral("e_good.jsonl") });
    // Removed only after the scan was saved, so the job still lists a file that is no longer
    // there.
    ASSERT_TRUE(QFile::remove(sourcePath(QStringLiteral("a_gone.jsonl"))));

    const MigrationExtractionResult result = extract(job);
    EXPECT_EQ(result.status, QStringLiteral("partial")) << joined(result.warnings).toStdString();
    EXPECT_EQ(result.filesParsed, 1);
    // Compared with the store instead of a fixed number, so the test does not settle how many good
    // lines of b_bad.jsonl stay staged; the reported total just has to agree with the saved rows.
    EXPECT_EQ(result.recordsStaged, store().stagedRecordCount(job.jobId));
    EXPECT_EQ(typeCounts(job, QStringLiteral("e_good.jsonl")).value(QStringLiteral("jsonl_rows")), 2);
    const std::vector<std::pair<QString, QString>> failures = {
        { QStringLiteral("a_gone.jsonl"), QStringLiteral("a_gone.jsonl could not be read safely: ") },
        { QStringLiteral("b_bad.jsonl"), QStringLiteral("b_bad.jsonl has unsupported text encoding: ") },
        { QStringLiteral("c_link.jsonl"),
            QStringLiteral("c_link.jsonl could not be read safely: File resolves outside the confirmed source "
                           "folder.") },
        { QStringLiteral("d_folder.jsonl"),
            QStringLiteral("d_folder.jsonl could not be read safely: Source entry is not a regular file.") },
    };
    // A failure has to show in three places: the warning to the user, the file's row and its
    // checkpoint.
    for (const auto &[path, start] : failures) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(hasWarningStarting(result.warnings, start)) << joined(result.warnings).toStdString();
        EXPECT_EQ(fileRow(job, path).value(QStringLiteral("parse_status")).toString(), QStringLiteral("failed"));
        EXPECT_EQ(checkpointStatus(job, path), QStringLiteral("failed"));
    }
    EXPECT_EQ(fileRow(job, QStringLiteral("e_good.jsonl")).value(QStringLiteral("parse_status")).toString(),
        QStringLiteral("staged"));
}

TEST_F(ExtractionRunTest, AFileChangingWhileItIsCopiedFailsAndIsReadAgainNextRun)
{
    // With pieces of 4096 bytes the 20000-byte file takes five, so there is still copying to do
    // when the source grows at the first piece.
    MigrationRawArtifactStore::setPieceBytes(4096);
    QByteArray bytes(20000, '\0');
    // Replaces 12 zero bytes with 12 characters, so the size stays at 20000, which the size check
    // at the end relies on.
    bytes.replace(100, 12, "Ravi Traders");
    writeSource(QStringLiteral("books.bak"), bytes);
    const SavedJob job = saveScan({ QStringLiteral("books.bak") });
    int asked = 0;
    MigrationExtractionOptions grow;
    // The second question comes at the first copied piece: the source grows then.
    grow.stopRequested = [&] {
        if (++asked == 2) {
            QFile file(sourcePath(QStringLiteral("books.bak")));
            file.open(QIODevice::Append);
            file.write("more");
        }
        // Never asks for a stop: the callback serves only as a hook into the middle of the copy.
        return false;
    };
    const MigrationExtractionResult changed = extract(job, QStringLiteral("Marg ERP"), grow);
    EXPECT_TRUE(changed.warnings.contains(QStringLiteral(
        "books.bak could not be read safely: Source changed during raw artifact capture; retry after confirming the "
        "source is stable.")))
        << joined(changed.warnings).toStdString();
    EXPECT_EQ(checkpointStatus(job, QStringLiteral("books.bak")), QStringLiteral("failed"));

    // Runs without a new scan. The failed checkpoint must not keep the file from being tried
    // again, and the size it has now is accepted.
    const MigrationExtractionResult again = extract(job);
    // The piece size is set on the class and not on one object, so it would carry over into later
    // tests if it were left at 4096.
    MigrationRawArtifactStore::setPieceBytes(0);
    EXPECT_EQ(fileRow(job, QStringLiteral("books.bak")).value(QStringLiteral("parse_status")).toString(),
        QStringLiteral("unsupported"));
    EXPECT_EQ(again.filesUnsupported, 1);
    const auto size = store().database()->scalar(
        QStringLiteral("SELECT json_extract(raw_payload_json, '$.raw_artifact_size_bytes') FROM staged_records WHERE "
                       "record_type = 'raw_file_evidence'"));
    // The 20000 original bytes plus the 4 of "more": the stored evidence describes the grown file,
    // not the one that was scanned.
    EXPECT_EQ(size.toLongLong(), bytes.size() + 4);
}

// Four files with a limit of three: the first run handles f0 to f2 and leaves f3 unparsed. The
// second run has the same limit and still finishes, so files already done must not use up the
// limit; otherwise f3 would never have its turn.
TEST_F(ExtractionRunTest, ARunHandlesAtMostItsFileLimitAndWarnsOnce)
{
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << QStringLiteral("f%1.jsonl").arg(i);
        writeSource(paths.back(), jsonLines(1));
    }
    const SavedJob job = saveScan(paths);
    MigrationExtractionOptions three;
    three.maxFilesPerRun = 3;
    const MigrationExtractionResult first = extract(job, QStringLiteral("Marg ERP"), three);
    const QString limitWarning = QStringLiteral("Only the first 3 candidate files were processed for this run. The "
                                                "remaining files need another bounded extraction pass.");
    // Comparing the whole list, rather than searching it, is what proves that the warning is given
    // once and alone.
    EXPECT_EQ(first.warnings, QStringList { limitWarning });
    EXPECT_EQ(first.status, QStringLiteral("partial"));
    EXPECT_EQ(first.filesParsed, 3);
    EXPECT_EQ(fileRow(job, QStringLiteral("f3.jsonl")).value(QStringLiteral("parse_status")).toString(),
        QStringLiteral("not_parsed"));
    const MigrationExtractionResult second = extract(job, QStringLiteral("Marg ERP"), three);
    EXPECT_EQ(second.status, QStringLiteral("complete"));
    // Three files counted from saved rows plus the one read now. The limit warning of the first
    // run must not be carried over, as the next line checks.
    EXPECT_EQ(second.filesParsed, 4);
    EXPECT_TRUE(second.warnings.isEmpty());
}

} // namespace
} // namespace tarvello::test
