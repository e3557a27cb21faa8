// Staged records and parse checkpoints: the checkpoint's life as a table of transitions, and
// what one record becomes as a row.
#include "more/data/migration_record_mapper.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_state_error.h"
#include "more/domain/migration/migration_scan_models.h"
#include "staging_test_support.h"

#include <QtCore/QUuid>

#include <nlohmann/json.hpp>

#include <functional>

namespace tarvello::test {
namespace {

// Two files of the same job. Most tests work on the first; the second shows what happens to a file
// that is given no records.
const QString kPath = QStringLiteral("Sales/Bills.csv");
const QString kOther = QStringLiteral("Sales/Other.csv");

// A streamed row whose columns match no alias, so it keeps the type it is staged under.
JsonMap plainRow(int n)
{
    // The number goes into the key, the locator and the cell: 2 gives "row:2", "csv-row:2" and
    // "red 2". Building the same number twice therefore yields the same locator, which is how the
    // tests produce duplicates.
    const JsonMap columns = { { "Colour", "red " + std::to_string(n) } };
    JsonMap record = JsonMap::object();
    record["source_key"] = "row:" + std::to_string(n);
    record["source_locator"] = "csv-row:" + std::to_string(n);
    record["raw"] = { { "source_path", "Sales/Bills.csv" }, { "columns", columns } };
    record["normalized"] = { { "source_format", "delimited-text" }, { "values", columns } };
    return record;
}

// Rows first to first + count - 1 in a single group, so chunkOf(3, 2) holds rows 3 and 4.
// Overlapping ranges replay rows on purpose.
MigrationRecordGroups chunkOf(int first, int count)
{
    MigrationRecordGroups chunk;
    for (int n = first; n < first + count; ++n)
        chunk.add(QStringLiteral("delimited_rows"), plainRow(n));
    return chunk;
}

// A checkpoint as its table holds it. The numbers start at -1 so that an unfilled value cannot
// pass for a real offset or count of 0.
struct CheckpointRow
{
    QString status;
    qint64 offset = -1;
    qint64 found = -1;
    qint64 skipped = -1;
    QString error;
};

// Gives each test a saved job with two files and no checkpoint. Tests that need one call open() or
// openWithAChunk() first.
class StagedRecords : public StagingStoreTest
{
public:
    // The transition table below drives the fixture from outside.
    using StagingStoreTest::store;

protected:
    void SetUp() override
    {
        StagingStoreTest::SetUp();
        job = saveJobWithFiles({ kPath, kOther });
        fileId = job.fileId(kPath);
    }

public:
    // Reads the table directly rather than asking the store, because the two can differ: a failed
    // checkpoint keeps offset 10 in its row while the store reports 0. Empty when the file has no
    // checkpoint.
    std::optional<CheckpointRow> checkpoint()
    {
        const std::vector<sqlite::Row> rows = store().database()->select(
            QStringLiteral("SELECT status, next_record_offset, records_found, records_skipped, error_message "
                           "FROM migration_file_checkpoints WHERE source_file_id = ?"),
            { fileId });
        if (rows.empty())
            return std::nullopt;
        return CheckpointRow { rows[0].value(0).toString(), rows[0].value(1).toLongLong(),
            rows[0].value(2).toLongLong(), rows[0].value(3).toLongLong(), rows[0].value(4).toString() };
    }
    qint64 rowsOfFile()
    {
        return store()
            .database()
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM staged_records WHERE source_file_id = ?"), { fileId })
            .toLongLong();
    }
    // The store compares this time and size with those of the existing checkpoint. A test passes a
    // different value to make the file look changed; the defaults stand for the same file.
    void open(const QString &time = kFileTime, qint64 size = 2048)
    {
        store().markSourceFileProcessing(job.jobId, fileId, time, size);
    }
    // The file opened and two rows staged at offset 10 (10 found, 1 skipped).
    void openWithAChunk()
    {
        // The chunk needs an open checkpoint, so the order matters. Found and skipped are the
        // caller's own numbers and are not derived from the rows, which is why 10 found goes with
        // 2 rows.
        open();
        store().stageCheckpointChunk(chunkOf(1, 2), job.jobId, 10, 10, 1, fileId);
    }
    // Returns an empty map when no row matches, and its values then read as null, so a null check
    // alone does not prove that the row exists. Only the first match is returned, though rows of
    // different types may share a locator.
    QVariantMap rowAt(const QString &locator)
    {
        const std::vector<sqlite::Row> rows = store().database()->select(
            QStringLiteral("SELECT * FROM staged_records WHERE source_file_id = ? AND source_locator = ?"),
            { fileId, locator });
        return rows.empty() ? QVariantMap() : rows.front().toMap();
    }

    // Public because the event lambdas and setUpFrom use them from outside the class.
    SavedJob job;
    QString fileId;
};

// ---- The checkpoint's transitions ----------------------------------------------------------

enum class From { none, processing, failed, completed };

// One case: bring the checkpoint into a state, fire one event, then compare. The status, offset
// and counters are the checkpoint row's values afterwards, and the last number is how many staged
// rows the file has.
struct Transition
{
    const char *name;
    From from;
    std::function<void(StagedRecords &)> event;
    const char *status;
    qint64 offset, found, skipped;
    qint64 rows;
};

// Failed and completed are both reached through processing, so each starts with the same two
// staged rows. Only "none" leaves the file without rows and without a checkpoint.
void setUpFrom(StagedRecords &t, From from)
{
    if (from == From::none)
        return;
    t.openWithAChunk();
    // Failing keeps the progress: offset 10, 10 found, 1 skipped. That is what a later open()
    // resumes from.
    if (from == From::failed)
        t.store().markSourceFileFailed(t.job.jobId, QStringLiteral("Disk went away."), t.fileId);
    // Completing overwrites the counters with 12 found and 1 skipped and puts the offset back to
    // 0.
    if (from == From::completed)
        t.store().updateSourceFileParseState(QString(), 12, 1, t.fileId, QStringLiteral("staged"), {});
}

const std::vector<Transition> &transitions()
{
    // A chunk replaces the offset but adds to the counters: from 10 found and 1 skipped, a chunk
    // of 5 and 2 at offset 25 gives 15 and 3, and its two rows make four. Reopening with the same
    // time and size resumes, or leaves a completed file alone. Any difference in time, size or
    // parser version starts over and drops the rows, whereas a reset clears the numbers and keeps
    // the rows.
    static const std::vector<Transition> table = {
        { "noneOpens", From::none, [](StagedRecords &t) { t.open(); }, "processing", 0, 0, 0, 0 },
        { "chunkAdvances", From::processing,
            [](StagedRecords &t) { t.store().stageCheckpointChunk(chunkOf(3, 2), t.job.jobId, 25, 5, 2, t.fileId); },
            "processing", 25, 15, 3, 4 },
        { "resetKeepsRows", From::processing,
            [](StagedRecords &t) { t.store().resetSourceFileCheckpointOffset(t.job.jobId, t.fileId); }, "processing", 0,
            0, 0, 2 },
        { "processingResumes", From::processing, [](StagedRecords &t) { t.open(); }, "processing", 10, 10, 1, 2 },
        { "failedResumes", From::failed, [](StagedRecords &t) { t.open(); }, "processing", 10, 10, 1, 2 },
        { "processingWithAnotherSizeStartsOver", From::processing, [](StagedRecords &t) { t.open(kFileTime, 2049); },
            "processing", 0, 0, 0, 0 },
        { "failedWithAnotherTimeStartsOver", From::failed,
            [](StagedRecords &t) { t.open(QStringLiteral("2024-04-01T00:00:00.000Z")); }, "processing", 0, 0, 0, 0 },
        { "completedWithAnotherTimeStartsOver", From::completed,
            [](StagedRecords &t) { t.open(QStringLiteral("2024-04-01T00:00:00.000Z")); }, "processing", 0, 0, 0, 0 },
        { "anotherParserVersionStartsOver", From::failed,
            [](StagedRecords &t) {
                // Changes the recorded version behind the store's back, as if another parser had
                // written the checkpoint. Time and size stay the same, so the version alone causes
                // the fresh start.
                t.store().database()->execute(
                    QStringLiteral("UPDATE migration_file_checkpoints SET parser_version = 'migration-stage2-v6'"));
                t.open();
            },
            "processing", 0, 0, 0, 0 },
        { "noneCompletes", From::none,
            [](StagedRecords &t) {
                // No checkpoint was opened here; completing creates one that holds just the given
                // counters and no rows.
                t.store().updateSourceFileParseState(QString(), 7, 2, t.fileId, QStringLiteral("staged"), {});
            },
            "completed", 0, 7, 2, 0 },
        { "processingCompletesAtOffsetZero", From::processing,
            [](StagedRecords &t) {
                // "partial" completes the checkpoint just as "staged" does. The counters are
                // replaced, not added, so 10 found becomes 12 and not 22, while the two rows stay.
                t.store().updateSourceFileParseState(QString(), 12, 1, t.fileId, QStringLiteral("partial"), {});
            },
            "completed", 0, 12, 1, 2 },
        { "processingFailsKeepingOffset", From::processing,
            [](StagedRecords &t) { t.store().markSourceFileFailed(t.job.jobId, QStringLiteral("Broken."), t.fileId); },
            "failed", 10, 10, 1, 2 },
        { "completedFails", From::completed,
            [](StagedRecords &t) { t.store().markSourceFileFailed(t.job.jobId, QStringLiteral("Broken."), t.fileId); },
            "failed", 0, 12, 1, 2 },
        // A file that fails before its checkpoint was opened still has its failure recorded.
        { "noneFails", From::none,
            [](StagedRecords &t) { t.store().markSourceFileFailed(t.job.jobId, QStringLiteral("Broken."), t.fileId); },
            "failed", 0, 0, 0, 0 },
        { "completedUnchangedStays", From::completed, [](StagedRecords &t) { t.open(); }, "completed", 0, 12, 1, 2 },
    };
    return table;
}

// Runs the table against a single job and file, so each case has to start from cleared tables.
TEST_F(StagedRecords, CheckpointTransitions)
{
    for (const Transition &row : transitions()) {
        SCOPED_TRACE(row.name);
        // Also resets the parse columns of the source files, since the events change these as
        // well. Without this, one case's state would leak into the next.
        store().database()->exec(
            QStringLiteral("DELETE FROM staged_records; DELETE FROM migration_file_checkpoints; "
                           "UPDATE source_files SET parser_version = NULL, parse_status = 'not_parsed'"));
        setUpFrom(*this, row.from);
        row.event(*this);
        const std::optional<CheckpointRow> after = checkpoint();
        // Must stop here if there is no checkpoint, because the lines below dereference it.
        ASSERT_TRUE(after);
        EXPECT_EQ(after->status, QString::fromLatin1(row.status));
        EXPECT_EQ(after->offset, row.offset);
        EXPECT_EQ(after->found, row.found);
        EXPECT_EQ(after->skipped, row.skipped);
        EXPECT_EQ(rowsOfFile(), row.rows);
        // The store hands out a resume offset only while the checkpoint is processing. After
        // "processingFailsKeepingOffset" the row still says 10, yet this call returns 0 until the
        // file is opened again.
        EXPECT_EQ(store().sourceFileCheckpointOffset(job.jobId, fileId),
            after->status == QStringLiteral("processing") ? row.offset : 0);
        // Unlike the offset, the counters are reported in whatever state the checkpoint is.
        const MigrationStagingStore::CheckpointCounts counts = store().sourceFileCheckpointCounts(job.jobId, fileId);
        EXPECT_EQ(counts.recordsFound, row.found);
        EXPECT_EQ(counts.recordsSkipped, row.skipped);
    }
}

TEST_F(StagedRecords, FailureRecordsTheMessageOnFileAndCheckpoint)
{
    // The file was never opened, so recording the failure has to create the checkpoint as well.
    store().markSourceFileFailed(job.jobId, QStringLiteral("The reader stopped."), fileId);
    EXPECT_EQ(checkpoint()->error, QStringLiteral("The reader stopped."));
    const std::vector<MigrationStagingRow> files = store().sourceFilesForJob(job.jobId);
    // Finds the file by id, since the job has two and the test relies on no particular order.
    const auto file = std::find_if(files.begin(), files.end(),
        [&](const MigrationStagingRow &r) { return r.value(QStringLiteral("id")).toString() == fileId; });
    EXPECT_EQ(file->value(QStringLiteral("parse_status")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(file->value(QStringLiteral("warnings_json")).toString(), QStringLiteral("[\"The reader stopped.\"]"));

    // Another job's file is refused and nothing is recorded for it.
    const SavedJob other = saveJobWithFiles({ kPath });
    try {
        // The path is the same in both jobs but the file id belongs to the other one, so it is the
        // pairing of job and file that is refused.
        store().markSourceFileFailed(job.jobId, QStringLiteral("x"), other.fileId(kPath));
        FAIL() << "expected a refusal";
    } catch (const MigrationStateError &error) {
        EXPECT_STREQ(error.what(), "Bad state: No active checkpoint exists for this source file.");
    }
}

// Current means completed, for the same job, time, size and parser version. After one check that
// succeeds, each check below changes just one of these.
TEST_F(StagedRecords, CheckpointIsCurrentOnlyForTheSameFileAndParser)
{
    EXPECT_FALSE(store().isSourceFileCheckpointCurrent(job.jobId, fileId, kFileTime, 2048));
    open();
    EXPECT_FALSE(store().isSourceFileCheckpointCurrent(job.jobId, fileId, kFileTime, 2048)) << "still processing";
    // Completing the file is the one step between the false answer above and the true one below.
    store().updateSourceFileParseState(QStringLiteral("CSV"), 3, 0, fileId, QStringLiteral("staged"), {});
    EXPECT_TRUE(store().isSourceFileCheckpointCurrent(job.jobId, fileId, kFileTime, 2048));
    EXPECT_FALSE(store().isSourceFileCheckpointCurrent(job.jobId, fileId, kFileTime, 2049));
    EXPECT_FALSE(
        store().isSourceFileCheckpointCurrent(job.jobId, fileId, QStringLiteral("2024-04-01T00:00:00.000Z"), 2048));
    const SavedJob other = saveJobWithFiles({ kPath });
    EXPECT_FALSE(store().isSourceFileCheckpointCurrent(other.jobId, fileId, kFileTime, 2048));
    // Comes last because it alters the stored checkpoint; from here on even the matching time and
    // size no longer count as current.
    store().database()->execute(QStringLiteral("UPDATE migration_file_checkpoints SET parser_version = 'v6'"));
    EXPECT_FALSE(store().isSourceFileCheckpointCurrent(job.jobId, fileId, kFileTime, 2048));
}

TEST_F(StagedRecords, OpeningAnotherJobsFileIsRefused)
{
    // Another job with a file of the same path. Its file id must not be accepted together with
    // this job's id.
    const SavedJob other = saveJobWithFiles({ kPath });
    EXPECT_THROW(
        store().markSourceFileProcessing(job.jobId, other.fileId(kPath), kFileTime, 2048), MigrationStateError);
    // This job's own file has no checkpoint either, which the reset below depends on: a reset
    // needs an active checkpoint and does not create one.
    EXPECT_FALSE(checkpoint());
    try {
        store().resetSourceFileCheckpointOffset(job.jobId, fileId);
        FAIL() << "expected a refusal";
    } catch (const MigrationStateError &error) {
        EXPECT_STREQ(error.what(), "Bad state: No active source checkpoint exists for reset.");
    }
}

// ---- Chunks --------------------------------------------------------------------------------

TEST_F(StagedRecords, AFailingRecordLeavesRowsAndCheckpointUntouched)
{
    openWithAChunk();
    // Rows 3 and 4 are valid and come before the bad record. If records were stored one by one,
    // these two would remain after the failure.
    MigrationRecordGroups chunk = chunkOf(3, 2);
    JsonMap bad = plainRow(5);
    bad["source_locator"] = 5; // a number, not text
    chunk.add(QStringLiteral("delimited_rows"), bad);
    EXPECT_THROW(store().stageCheckpointChunk(chunk, job.jobId, 30, 3, 0, fileId), MigrationStateError);
    // Still the two rows from the start, and the checkpoint below keeps offset 10 and 10 found. A
    // run that resumes there meets the whole chunk again.
    EXPECT_EQ(rowsOfFile(), 2);
    EXPECT_EQ(checkpoint()->offset, 10);
    EXPECT_EQ(checkpoint()->found, 10);

    // A value that is not plain data fails the same way.
    MigrationRecordGroups bytes = chunkOf(3, 1);
    // Valid in every field the row needs, but with a binary value deep inside the raw payload. It
    // is refused like the bad locator and takes row 3 down with it.
    JsonMap binary = plainRow(6);
    binary["raw"]["blob"] = JsonMap::binary({ 1, 2, 3 });
    bytes.add(QStringLiteral("delimited_rows"), binary);
    EXPECT_THROW(store().stageCheckpointChunk(bytes, job.jobId, 30, 2, 0, fileId), MigrationStateError);
    EXPECT_EQ(rowsOfFile(), 2);
}

TEST_F(StagedRecords, ABackwardsOffsetIsRefusedAndAnEqualOneAccepted)
{
    openWithAChunk();
    try {
        // Offset 9 lies behind the stored 10. The refusal comes with an otherwise valid row, and
        // that row must not be stored either.
        store().stageCheckpointChunk(chunkOf(3, 1), job.jobId, 9, 1, 0, fileId);
        FAIL() << "expected a refusal";
    } catch (const MigrationStateError &error) {
        EXPECT_STREQ(error.what(), "Bad state: Parser checkpoint cannot move backwards.");
    }
    EXPECT_EQ(rowsOfFile(), 2);
    // The same offset is allowed, so a chunk may add records without moving forward: row 3 is new
    // and found goes from 10 to 11.
    EXPECT_EQ(store().stageCheckpointChunk(chunkOf(3, 1), job.jobId, 10, 1, 0, fileId), 1);
    EXPECT_EQ(rowsOfFile(), 3);
    EXPECT_EQ(checkpoint()->found, 11);
}

TEST_F(StagedRecords, CompletedFailedOrMissingCheckpointsRefuseChunks)
{
    // Returns the refusal's message, or an empty string if the chunk was accepted, so each state
    // below can be compared in one line. Other kinds of exception are not caught and fail the
    // test.
    const auto refused = [&] {
        try {
            store().stageCheckpointChunk(chunkOf(8, 1), job.jobId, 40, 1, 0, fileId);
        } catch (const MigrationStateError &error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    const QString message = QStringLiteral("Bad state: No active source checkpoint exists for this chunk.");
    EXPECT_EQ(refused(), message) << "no checkpoint";
    openWithAChunk();
    store().markSourceFileFailed(job.jobId, QStringLiteral("x"), fileId);
    EXPECT_EQ(refused(), message) << "failed";
    // Takes the failed checkpoint back to processing with its rows kept, so that the next line
    // completes it from there.
    open();
    store().updateSourceFileParseState(QString(), 2, 0, fileId, QStringLiteral("staged"), {});
    EXPECT_EQ(refused(), message) << "completed";
    // Only the two rows from openWithAChunk remain; none of the refused chunks left its row 8
    // behind.
    EXPECT_EQ(rowsOfFile(), 2);
}

TEST_F(StagedRecords, AReplayedChunkAddsNoRowsButCountsItsRecords)
{
    openWithAChunk();
    // The return value counts the records handed over, not the rows added: 2 here, although both
    // locators already exist. The list and group calls below return only the new rows instead.
    EXPECT_EQ(store().stageCheckpointChunk(chunkOf(1, 2), job.jobId, 10, 0, 0, fileId), 2);
    EXPECT_EQ(rowsOfFile(), 2);
    // An empty chunk only moves the offset and the counters.
    EXPECT_EQ(store().stageCheckpointChunk(MigrationRecordGroups(), job.jobId, 4096, 0, 3, fileId), 0);
    // Skipped goes from 1 to 4: nothing from the replayed chunk and 3 from the empty one.
    EXPECT_EQ(checkpoint()->offset, 4096);
    EXPECT_EQ(checkpoint()->skipped, 4);
}

// ---- Lists and groups ----------------------------------------------------------------------

TEST_F(StagedRecords, ReplayingAListAddsNothing)
{
    const MigrationRecordList records = { plainRow(1), plainRow(2), plainRow(3) };
    EXPECT_EQ(store().stageDocumentRecords(job.jobId, QStringLiteral("raw_record"), records, fileId), 3);
    // The same list again returns 0 because each record is recognised by its locator, which makes
    // it harmless to repeat a whole document.
    EXPECT_EQ(store().stageDocumentRecords(job.jobId, QStringLiteral("raw_record"), records, fileId), 0);
    EXPECT_EQ(store().stagedRecordCount(job.jobId), 3);
    // The file id stays the first job's, so staging under the other job is refused even though the
    // records themselves are fine.
    const SavedJob other = saveJobWithFiles({ kPath });
    EXPECT_THROW(
        store().stageDocumentRecords(other.jobId, QStringLiteral("raw_record"), records, fileId), MigrationStateError);
}

TEST_F(StagedRecords, PositionalLocatorsCollideAcrossCalls)
{
    JsonMap first = plainRow(1), second = plainRow(2), third = plainRow(3);
    // Without a locator of its own, a record is stored under its position in the list, as text:
    // "0", "1" and "2" for these three.
    for (JsonMap *record : { &first, &second, &third })
        record->erase("source_locator");
    EXPECT_EQ(
        store().stageDocumentRecords(job.jobId, QStringLiteral("raw_record"), { first, second, third }, fileId), 3);
    EXPECT_EQ(rowAt(QStringLiteral("2")).value(QStringLiteral("source_key")).toString(), QStringLiteral("row:3"));
    // Another list starts at 0 again: its first record meets the first list's first.
    EXPECT_EQ(store().stageDocumentRecords(job.jobId, QStringLiteral("raw_record"), { third }, fileId), 0);
    EXPECT_EQ(rowAt(QStringLiteral("0")).value(QStringLiteral("source_key")).toString(), QStringLiteral("row:1"));
}

TEST_F(StagedRecords, ANonTextLocatorFailsTheWholeCall)
{
    JsonMap bad = plainRow(2);
    // An array is refused rather than turned into text. The valid row ahead of it in the same call
    // must vanish too, hence the count of 0 below.
    bad["source_locator"] = JsonMap::array({ "csv-row", 2 });
    EXPECT_THROW(store().stageDocumentRecords(job.jobId, QStringLiteral("raw_record"), { plainRow(1), bad }, fileId),
        MigrationStateError);
    EXPECT_EQ(store().stagedRecordCount(job.jobId), 0);
}

TEST_F(StagedRecords, GroupsCountTheirNewRowsAndMarkTheFileStaged)
{
    // A record counts as a duplicate only if its type matches as well as its locator, so the three
    // records here make three rows.
    MigrationRecordGroups groups;
    groups.add(QStringLiteral("ledgers"), plainRow(1));
    groups.add(QStringLiteral("items"), plainRow(1)); // same locator, another type: its own row
    groups.add(QStringLiteral("ledgers"), plainRow(2));
    EXPECT_EQ(store().stageRecordGroups(groups, job.jobId, fileId), 3);
    EXPECT_EQ(store().stageRecordGroups(groups, job.jobId, fileId), 0);
    // No records and no rows, but the second file is still marked as staged. The loop below checks
    // both files.
    EXPECT_EQ(store().stageRecordGroups(MigrationRecordGroups(), job.jobId, job.fileId(kOther)), 0);
    for (const MigrationStagingRow &file : store().sourceFilesForJob(job.jobId))
        EXPECT_EQ(file.value(QStringLiteral("parse_status")).toString(), QStringLiteral("staged"));
}

// Each case holds columns, a source path and the type expected in the row. The numbers in the case
// names are the mapper's confidence, so the cases lie on both sides of 0.65.
TEST_F(StagedRecords, TheMappersTypeIsTakenFromPointSixFiveAndNeverForRawCandidates)
{
    struct Case
    {
        const char *name;
        JsonMap columns;
        const char *path;
        const char *storedType;
    };
    // A conflict is two columns competing for one meaning, such as "Amount" and "Value", and it
    // lowers the confidence. At 0.68 the item type is still taken; at 0.62 the stock movement
    // falls back to the type it was staged under, as does the transaction that drops from 0.7 to
    // 0.5.
    const Case cases[] = {
        { "itemMaster", { { "Barcode", "8901" } }, "List.csv", "item_master_candidate" },
        { "itemMasterWithConflictAt068", { { "Item Code", "A1" }, { "Barcode", "8901" } }, "List.csv",
            "item_master_candidate" },
        { "stockMovementWithConflictAt062", { { "Item Name", "Sugar" }, { "Product", "Salt" }, { "Qty", 1 } },
            "StockLedger.csv", "delimited_rows" },
        { "directionUnknownAt07", { { "Invoice No", "1" }, { "Date", "2024-04-01" }, { "Amount", "5" }, { "Qty", 1 } },
            "Bills.csv", "transaction_candidate_direction_unknown" },
        { "directionUnknownWithConflictAt05",
            { { "Invoice No", "1" }, { "Date", "2024-04-01" }, { "Amount", "5" }, { "Value", "6" }, { "Qty", 1 } },
            "Bills.csv", "delimited_rows" },
        { "ambiguousAt045", { { "Party Name", "R" }, { "Mobile", "9" }, { "Item Name", "S" } }, "List.csv",
            "delimited_rows" },
        { "rawCandidate", { { "Colour", "red" } }, "List.csv", "delimited_rows" },
    };
    MigrationRecordList records;
    for (const Case &c : cases) {
        JsonMap record = JsonMap::object();
        // The case name serves as the locator, so all cases can be staged in one call and each row
        // found again by name.
        record["source_locator"] = c.name;
        record["raw"] = { { "source_path", c.path }, { "values", c.columns } };
        record["normalized"] = { { "values", c.columns } };
        records.push_back(record);
    }
    // Staged as "delimited_rows", which is therefore the expected type wherever the mapper's
    // suggestion is not taken.
    store().stageDocumentRecords(job.jobId, QStringLiteral("delimited_rows"), records, fileId);
    for (const Case &c : cases)
        EXPECT_EQ(rowAt(QString::fromLatin1(c.name)).value(QStringLiteral("record_type")).toString(),
            QString::fromLatin1(c.storedType))
            << c.name;
}

// Uses the gross_amount column to show which values become numbers. Whatever cannot be read as a
// finite number is stored as NULL, not as 0 and not as an error.
TEST_F(StagedRecords, ValuesAreStoredAsTheirColumnsRead)
{
    struct Case
    {
        const char *name;
        JsonMap value;
        QVariant stored; // the gross_amount column; invalid for NULL
    };
    // Surrounding blanks and thousands commas are dropped, so "1,234.50" reads as 1234.5. The rest
    // must be a number as a whole: "12 kg" is not cut down to 12, and "1e999" is too large for a
    // double.
    const Case cases[] = {
        { "thousandsComma", "1,234.50", 1234.5 },
        { "blanksAround", "  12.5 ", 12.5 },
        { "integer", 12, 12.0 },
        { "double", 0.25, 0.25 },
        { "negativeText", "-3", -3.0 },
        { "exponent", "1e3", 1000.0 },
        { "unitAfter", "12 kg", QVariant() },
        { "rupeeSign", "₹12", QVariant() },
        { "infinityWord", "inf", QVariant() },
        { "notANumberWord", "nan", QVariant() },
        { "tooLarge", "1e999", QVariant() },
        { "empty", "", QVariant() },
        { "boolean", true, QVariant() },
        { "list", JsonMap::array({ 1 }), QVariant() },
    };
    MigrationRecordList records;
    for (const Case &c : cases) {
        JsonMap record = plainRow(1);
        // Replaces the locator that plainRow(1) sets. Otherwise all cases would share "csv-row:1"
        // and only the first would get a row.
        record["source_locator"] = c.name;
        record["gross_amount"] = c.value;
        records.push_back(record);
    }
    store().stageDocumentRecords(job.jobId, QStringLiteral("raw_record"), records, fileId);
    for (const Case &c : cases) {
        const QVariant stored = rowAt(QString::fromLatin1(c.name)).value(QStringLiteral("gross_amount"));
        if (!c.stored.isValid()) {
            EXPECT_TRUE(stored.isNull()) << c.name << " " << stored.toString().toStdString();
        } else {
            // The type is checked along with the value: the integer 12 and the text "-3" must both
            // come back as doubles.
            EXPECT_EQ(stored.typeId(), QMetaType::Double) << c.name;
            EXPECT_DOUBLE_EQ(stored.toDouble(), c.stored.toDouble()) << c.name;
        }
    }
}

// Follows a single record through the columns: text fields given as numbers, number fields given
// as text, fields left out, and values the store adds itself.
TEST_F(StagedRecords, OneRecordBecomesOneRow)
{
    JsonMap record = plainRow(1);
    // A number in a text column is stored as its JSON text, so 123 becomes "123" and the 45.0
    // below keeps its decimal and becomes "45.0".
    record["source_key"] = 123;
    record["financial_year"] = "2024-25";
    record["transaction_date"] = "2024-04-01";
    record["source_document_key"] = 45.0;
    record["quantity"] = "3";
    record["reridar_due"] = "1,000";
    store().stageDocumentRecords(job.jobId, QStringLiteral("raw_record"), { record }, fileId);
    const QVariantMap row = rowAt(QStringLiteral("csv-row:1"));
    EXPECT_EQ(row.value(QStringLiteral("source_key")), QVariant(QStringLiteral("123")));
    EXPECT_EQ(row.value(QStringLiteral("source_document_key")).toString(), QStringLiteral("45.0"));
    EXPECT_EQ(row.value(QStringLiteral("financial_year")).toString(), QStringLiteral("2024-25"));
    // Fields the record does not have are stored as NULL, both in text columns like this one and
    // in number columns like net_amount.
    EXPECT_TRUE(row.value(QStringLiteral("party_source_key")).isNull());
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("quantity")).toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("reridar_due")).toDouble(), 1000.0);
    EXPECT_TRUE(row.value(QStringLiteral("net_amount")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("validation_status")).toString(), QStringLiteral("needs_review"));
    // The id and the creation time are made by the store and differ on every run, so only their
    // form is checked: a random UUID and a time that ends in Z for UTC.
    EXPECT_EQ(QUuid::fromString(row.value(QStringLiteral("id")).toString()).version(), QUuid::Random);
    EXPECT_TRUE(row.value(QStringLiteral("created_at_utc")).toString().endsWith(u'Z'));

    // Maps the input again under the same type it was staged with. The type is an argument of the
    // mapper, so a different one here could give other payloads.
    const JsonMap mapped = mapMigrationRecordForReview(record, QStringLiteral("raw_record"));
    EXPECT_EQ(
        row.value(QStringLiteral("raw_payload_json")).toString().toStdString(), migrationPayloadText(mapped["raw"]));
    EXPECT_EQ(row.value(QStringLiteral("normalized_payload_json")).toString().toStdString(),
        migrationPayloadText(mapped["normalized"]));
}

TEST_F(StagedRecords, ARecordWithoutRawIsItsOwnRawPayload)
{
    // Built by hand instead of with plainRow, which would add a "raw" part. The extra field shows
    // that the raw payload is the complete record and not a selection of known fields.
    JsonMap record = JsonMap::object();
    record["source_locator"] = "x";
    record["normalized"] = { { "values", { { "Colour", "red" } } } };
    record["extra"] = "kept";
    store().stageDocumentRecords(job.jobId, QStringLiteral("raw_record"), { record }, fileId);
    EXPECT_EQ(rowAt(QStringLiteral("x")).value(QStringLiteral("raw_payload_json")).toString().toStdString(),
        migrationPayloadText(record));
    // Parsed instead of compared as text, because the mapper adds its review_mapping next to the
    // values the record came with.
    const JsonMap normalized = JsonMap::parse(
        rowAt(QStringLiteral("x")).value(QStringLiteral("normalized_payload_json")).toString().toStdString());
    EXPECT_TRUE(normalized.contains("values"));
    EXPECT_EQ(normalized["review_mapping"]["candidate_record_type"], "raw_record_candidate");
}

TEST_F(StagedRecords, AReopenedChangedFileLosesItsCommitReceipts)
{
    openWithAChunk();
    // The id has to be read now, because reopening the file below deletes the row.
    const QString stagedId = rowAt(QStringLiteral("csv-row:1")).value(QStringLiteral("id")).toString();
    // Inserted directly, as a receipt that points to the staged row. It must not outlive that row.
    store().database()->execute(
        QStringLiteral("INSERT INTO migration_commit_receipts (id, job_id, staged_record_id, target_type, target_id, "
                       "committed_at_utc) VALUES ('r1', ?, ?, 'product', 'p1', '2024-01-01T00:00:00.000Z')"),
        { job.jobId, stagedId });
    // Size 4096 instead of 2048 makes this a changed file, so it starts over. The rows go, and the
    // receipt for one of them goes as well.
    open(kFileTime, 4096);
    EXPECT_EQ(rowsOfFile(), 0);
    EXPECT_EQ(store().database()->scalar(QStringLiteral("SELECT COUNT(*) FROM migration_commit_receipts")).toInt(), 0);
}

TEST_F(StagedRecords, ParseStateOfAMissingFileIsRefused)
{
    try {
        // The id matches no source file. The call is refused with a message instead of quietly
        // updating nothing.
        store().updateSourceFileParseState(QString(), 0, 0, QStringLiteral("nope"), QStringLiteral("staged"), {});
        FAIL() << "expected a refusal";
    } catch (const MigrationStateError &error) {
        EXPECT_STREQ(error.what(), "Bad state: Migration source file was not found.");
    }
    // Works without an open checkpoint and writes to the file's own row: the format, the counter
    // and the warnings, which are stored as a JSON array.
    store().updateSourceFileParseState(
        QStringLiteral("Tally XML"), 4, 1, fileId, QStringLiteral("partial"), { QStringLiteral("Half read.") });
    for (const MigrationStagingRow &file : store().sourceFilesForJob(job.jobId)) {
        // The job's second file was not updated, so it is passed over.
        if (file.value(QStringLiteral("id")).toString() != fileId)
            continue;
        EXPECT_EQ(file.value(QStringLiteral("format")).toString(), QStringLiteral("Tally XML"));
        EXPECT_EQ(file.value(QStringLiteral("records_found")).toLongLong(), 4);
        EXPECT_EQ(file.value(QStringLiteral("warnings_json")).toString(), QStringLiteral("[\"Half read.\"]"));
    }
}

} // namespace
} // namespace tarvello::test
