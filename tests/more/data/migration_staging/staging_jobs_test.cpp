// The staging store's runs, one case per row: saving a scan, listing and reading runs,
// binding a run to its confirmed folder, statuses and warnings.
#include "more/data/migration_staging_store.h"
#include "more/data/migration_state_error.h"

#include "more/domain/migration/migration_scan_models.h"
#include "staging_test_support.h"

#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// Runs a table of named cases against a migration staging store and checks what each run leaves in
// its rows. Small builders make scans with fixed figures, a case passes them to saveDiscovery, and
// the returned job id is the key for reading the job, its locations and its files back. Cases that
// bind a folder must save first, because the folder has to be among that job's saved candidates.
// The table feeds one parameterized test, which hands each case the fixture's store. Several cases
// expect no earlier jobs in that store, so they depend on starting from an empty one.
const QString kRoot = QStringLiteral("D:\\Tally");
// Both folders are candidates in typicalScan. The store matches them as exact strings, so the
// spelling here, with no trailing backslash, matters to the binding cases.
const QString kFolderA = QStringLiteral("D:\\Tally\\Data\\10000");
const QString kFolderB = QStringLiteral("D:\\Tally\\Data\\10001");

// Only path, score and company vary. The file count of 4, the two evidence lines and the one
// warning are fixed, and CandidateColumnsAreWrittenAsScanned expects exactly these values.
MigrationLocationCandidate candidate(const QString &path, int score, std::optional<QString> company = std::nullopt)
{
    return MigrationLocationCandidate(path, QStringLiteral("Tally"), QStringLiteral("Tally XML"), std::move(company),
        MigrationConfidence::medium, score, 4, { QStringLiteral("4 Tally files"), QStringLiteral("Company.900") },
        { QStringLiteral("Folder is read-only") });
}

// The file name is the last backslash-separated part of the path: "Data\10000\Master.xml" gives
// "Master.xml", and a path without a backslash is used whole. The kind is deliberately something
// other than unknown, so a case can tell that the store does not keep it.
MigrationScannedFile scannedFile(const QString &relativePath, std::optional<qint64> found = std::nullopt)
{
    return MigrationScannedFile(relativePath.section(u'\\', -1), relativePath, 2048,
        QStringLiteral("2024-03-31T18:30:00.000Z"), QStringLiteral("XML"), QStringLiteral("Tally export"),
        MigrationDataKind::sales, found, std::nullopt, { QStringLiteral("big file") });
}

// The totals 120, 14, 8192 and 4 are constants and do not follow the lists passed in, so even a
// scan with no files or candidates reports them. Pass an empty list explicitly to get a scan
// without warnings, since the default holds one.
MigrationScanResult scan(std::vector<MigrationLocationCandidate> candidates, std::vector<MigrationScannedFile> files,
    bool partial = false, QStringList warnings = { QStringLiteral("Skipped 2 unreadable folders") })
{
    return MigrationScanResult(QStringLiteral("Tally"), 120, 14, 8192, 4, partial, std::move(files),
        std::move(candidates), std::move(warnings));
}

// The two candidates differ in having a company name, and the two files in having a record count,
// so one save covers both the filled and the NULL form of those columns.
MigrationScanResult typicalScan()
{
    return scan({ candidate(kFolderA, 80, QStringLiteral("Sharma Traders")), candidate(kFolderB, 60) },
        { scannedFile(QStringLiteral("Data\\10000\\Master.xml"), 12), scannedFile(QStringLiteral("Data\\a.xml")) });
}

// Parses the column instead of comparing its text, so the way the JSON escapes or spaces its
// strings does not matter. Text that is not valid JSON, including the empty string a NULL column
// turns into, throws and fails the case, as does an item that is not a string.
QStringList jsonTexts(const QVariant &column)
{
    QStringList texts;
    for (const auto &item : nlohmann::ordered_json::parse(column.toString().toStdString()))
        texts.append(QString::fromStdString(item.get<std::string>()));
    return texts;
}

// A NULL column comes back as an empty string here, so cases that must tell the two apart call
// isNull on the value itself.
QString text(const MigrationStagingRow &row, const char *column)
{
    return row.value(QString::fromLatin1(column)).toString();
}

// NULL and text that is not a number both read as 0, so the optional counts are checked with
// isNull instead.
qint64 number(const MigrationStagingRow &row, const char *column)
{
    return row.value(QString::fromLatin1(column)).toLongLong();
}

// Calls `action` and returns the sentence of the MigrationStateError it throws ("" if none).
QString refusalOf(const std::function<void()> &action)
{
    // Only MigrationStateError is caught. Any other exception passes through and fails the running
    // case, so a database error cannot be mistaken for a refusal.
    try {
        action();
    } catch (const MigrationStateError &error) {
        // Also checks on each refusal that what() is the message behind a "Bad state: " prefix,
        // while callers compare the bare message.
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Bad state: ") + error.message());
        return error.message();
    }
    return {};
}

// The refusal sentences are compared whole, so a change of wording in the store has to be made
// here as well.
const QString kNotCandidate = QStringLiteral("The selected data folder is not a candidate in this scan.");
const QString kJobMissing = QStringLiteral("Migration discovery job was not found.");
const QString kAlreadyBound = QStringLiteral("This migration run is already bound to a different company-data "
                                             "folder. Start a new scan to select another folder.");

// The name becomes part of the test's name, so it must be unique and hold only characters
// GoogleTest accepts there. A case signals failure through the EXPECT and ASSERT macros, and
// ASSERT needs a function returning void, which run is.
struct JobCase
{
    const char *name;
    std::function<void(MigrationStagingStore &)> run;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// JobCase. Without it, a failure would print the struct as raw bytes.
void PrintTo(const JobCase &c, std::ostream *out)
{
    *out << c.name;
}

// The table is a function-local static, built on the first call, so it does not depend on the
// order in which globals are initialized.
const std::vector<JobCase> &jobCases()
{
    static const std::vector<JobCase> cases = {
        { "SaveWritesTheJobWithOneUtcTimestamp",
            [](MigrationStagingStore &store) {
                const QString id = store.saveDiscovery(typicalScan(), kRoot);
                // The id must be a version 4 UUID in lower case without braces: the third group
                // starts with 4 and the fourth with 8, 9, a or b. QUuid's default text form, which
                // has braces, would not match.
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                                              "[0-9a-f]{12}$"))
                                .match(id)
                                .hasMatch())
                    << id.toStdString();
                const auto job = store.getJob(id);
                ASSERT_TRUE(job.has_value());
                EXPECT_EQ(text(*job, "source_name"), QStringLiteral("Tally"));
                EXPECT_EQ(text(*job, "selected_root_path"), kRoot);
                EXPECT_TRUE(job->value(QStringLiteral("confirmed_data_path")).isNull());
                EXPECT_EQ(text(*job, "status"), QStringLiteral("discovery_complete"));
                EXPECT_EQ(number(*job, "scanned_file_count"), 120);
                EXPECT_EQ(number(*job, "scanned_directory_count"), 14);
                EXPECT_EQ(number(*job, "candidate_bytes"), 8192);
                EXPECT_EQ(number(*job, "candidate_file_count"), 4);
                EXPECT_EQ(number(*job, "is_truncated"), 0);
                EXPECT_EQ(text(*job, "warnings_json"), QStringLiteral("[\"Skipped 2 unreadable folders\"]"));
                const QString created = text(*job, "created_at_utc");
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                                .match(created)
                                .hasMatch())
                    << created.toStdString();
                // The three times are compared as exact text, so the save has to use one clock
                // reading for all of them; separate readings could differ by a millisecond.
                EXPECT_EQ(text(*job, "started_at_utc"), created);
                EXPECT_EQ(text(*job, "completed_at_utc"), created);
            } },
        { "APartialScanIsMarkedTruncated",
            [](MigrationStagingStore &store) {
                const auto job = store.getJob(store.saveDiscovery(scan({}, {}, true), kRoot));
                EXPECT_EQ(text(*job, "status"), QStringLiteral("discovery_partial"));
                EXPECT_EQ(number(*job, "is_truncated"), 1);
            } },
        { "CandidatesAreRankedOneToNInScanOrder",
            [](MigrationStagingStore &store) {
                std::vector<MigrationLocationCandidate> candidates;
                // The scores come out as 0, 37, 74, 11, 48. Sorting by score would put D:\c2
                // first, whereas scan order keeps D:\c0 at rank 1 and D:\c4 at rank 5.
                for (int i = 0; i < 5; ++i) // scores out of order: the rank is the position, not the score
                    candidates.push_back(candidate(QStringLiteral("D:\\c%1").arg(i), (i * 37) % 100));
                const QString id = store.saveDiscovery(scan(candidates, {}), kRoot);
                const auto rows = store.locationsForJob(id);
                // ASSERT rather than EXPECT, because the loop below indexes five rows and must not
                // run on a shorter list.
                ASSERT_EQ(rows.size(), 5u);
                for (int i = 0; i < 5; ++i) {
                    EXPECT_EQ(number(rows[i], "rank"), i + 1);
                    EXPECT_EQ(text(rows[i], "directory_path"), QStringLiteral("D:\\c%1").arg(i));
                    EXPECT_EQ(number(rows[i], "score"), (i * 37) % 100);
                    EXPECT_EQ(text(rows[i], "job_id"), id);
                }
            } },
        { "CandidateColumnsAreWrittenAsScanned",
            [](MigrationStagingStore &store) {
                const auto rows = store.locationsForJob(store.saveDiscovery(typicalScan(), kRoot));
                ASSERT_EQ(rows.size(), 2u);
                EXPECT_EQ(text(rows[0], "software"), QStringLiteral("Tally"));
                EXPECT_EQ(text(rows[0], "data_format"), QStringLiteral("Tally XML"));
                EXPECT_EQ(text(rows[0], "company_name"), QStringLiteral("Sharma Traders"));
                EXPECT_TRUE(rows[1].value(QStringLiteral("company_name")).isNull());
                EXPECT_EQ(text(rows[0], "confidence"), QStringLiteral("medium"));
                EXPECT_EQ(number(rows[0], "relevant_file_count"), 4);
                EXPECT_EQ(jsonTexts(rows[0].value(QStringLiteral("evidence_json"))),
                    QStringList({ QStringLiteral("4 Tally files"), QStringLiteral("Company.900") }));
                EXPECT_EQ(jsonTexts(rows[0].value(QStringLiteral("warnings_json"))),
                    QStringList({ QStringLiteral("Folder is read-only") }));
            } },
        { "FilesAreSavedUnparsedAndListedByRelativePath",
            [](MigrationStagingStore &store) {
                const QString id = store.saveDiscovery(typicalScan(), kRoot);
                const auto rows = store.sourceFilesForJob(id);
                ASSERT_EQ(rows.size(), 2u);
                // The character 1 sorts before a, so the nested Master.xml precedes a.xml by path.
                EXPECT_EQ(text(rows[0], "relative_path"), QStringLiteral("Data\\10000\\Master.xml"));
                EXPECT_EQ(text(rows[1], "relative_path"), QStringLiteral("Data\\a.xml"));
                const MigrationStagingRow &file = rows[0];
                EXPECT_EQ(text(file, "file_name"), QStringLiteral("Master.xml"));
                EXPECT_EQ(number(file, "size_bytes"), 2048);
                EXPECT_EQ(text(file, "modified_at_utc"), QStringLiteral("2024-03-31T18:30:00.000Z"));
                EXPECT_EQ(text(file, "format"), QStringLiteral("XML"));
                EXPECT_EQ(text(file, "classification"), QStringLiteral("Tally export"));
                // Whatever kind the scan guessed, a saved file starts as unknown.
                EXPECT_EQ(text(file, "data_kind"), QStringLiteral("unknown"));
                EXPECT_EQ(number(file, "records_found"), 12);
                EXPECT_TRUE(file.value(QStringLiteral("records_skipped")).isNull());
                // The second file was scanned without a record count, which has to stay NULL and
                // not turn into 0, so that "not counted" and "no records" remain distinct.
                EXPECT_TRUE(rows[1].value(QStringLiteral("records_found")).isNull());
                EXPECT_EQ(text(file, "warnings_json"), QStringLiteral("[\"big file\"]"));
                EXPECT_TRUE(file.value(QStringLiteral("content_hash")).isNull());
                EXPECT_TRUE(file.value(QStringLiteral("parser_version")).isNull());
                EXPECT_EQ(text(file, "parse_status"), QStringLiteral("not_parsed"));
            } },
        { "ADuplicateRelativePathRollsBackTheWholeSave",
            [](MigrationStagingStore &store) {
                // The candidate is valid and only the second file clashes with the first, so a
                // save without one enclosing transaction could leave a job or a location behind.
                const MigrationScanResult duplicate = scan({ candidate(kFolderA, 80) },
                    { scannedFile(QStringLiteral("a.xml")), scannedFile(QStringLiteral("a.xml")) });
                EXPECT_THROW(store.saveDiscovery(duplicate, kRoot), sqlite::SqliteError);
                EXPECT_TRUE(store.listJobs().empty());
                // The failed save returned no id to read by, so the tables are counted directly.
                const auto db = store.database();
                EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM discovery_locations")).toInt(), 0);
                EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM source_files")).toInt(), 0);
                // The connection is still good for the next save.
                EXPECT_FALSE(store.saveDiscovery(typicalScan(), kRoot).isEmpty());
            } },
        { "AnEmptyScanStillMakesAJob",
            [](MigrationStagingStore &store) {
                // The explicit empty list replaces the default warning. The column must then hold
                // an empty JSON array, not NULL or empty text, so that readers can parse it
                // without a special case.
                const QString id = store.saveDiscovery(scan({}, {}, false, {}), kRoot);
                ASSERT_TRUE(store.getJob(id).has_value());
                EXPECT_EQ(text(*store.getJob(id), "warnings_json"), QStringLiteral("[]"));
                EXPECT_TRUE(store.locationsForJob(id).empty());
                EXPECT_TRUE(store.sourceFilesForJob(id).empty());
            } },
        { "ListJobsGivesTheTenNewestOfEleven",
            [](MigrationStagingStore &store) {
                QStringList ids;
                for (int i = 0; i < 11; ++i)
                    ids.append(store.saveDiscovery(scan({}, {}), kRoot));
                // With eleven saves, jobs[0] must be ids[10] and jobs[9] must be ids[1]; the
                // oldest, ids[0], drops off.
                const auto jobs = store.listJobs();
                ASSERT_EQ(jobs.size(), 10u);
                // Saves in the same millisecond keep their order too.
                for (int i = 0; i < 10; ++i)
                    EXPECT_EQ(text(jobs[i], "id"), ids[10 - i]) << i;
            } },
        { "UnknownJobsReadAsNothing",
            [](MigrationStagingStore &store) {
                EXPECT_FALSE(store.getJob(QStringLiteral("no-such-job")).has_value());
                EXPECT_TRUE(store.locationsForJob(QStringLiteral("no-such-job")).empty());
                EXPECT_TRUE(store.sourceFilesForJob(QStringLiteral("no-such-job")).empty());
                EXPECT_TRUE(store.listJobs().empty());
            } },
        { "ConfirmingTheSameFolderTwiceBindsItOnce",
            [](MigrationStagingStore &store) {
                const QString id = store.saveDiscovery(typicalScan(), kRoot);
                store.confirmDataLocationAndStartExtraction(kFolderA, id);
                // Repeating the same choice is accepted: a refusal would throw out of the case and
                // fail it.
                store.confirmDataLocationAndStartExtraction(kFolderA, id);
                const auto job = store.getJob(id);
                EXPECT_EQ(text(*job, "confirmed_data_path"), kFolderA);
                EXPECT_EQ(text(*job, "status"), QStringLiteral("extracting"));
            } },
        { "ConfirmingASecondCandidateIsAlreadyBound",
            [](MigrationStagingStore &store) {
                const QString id = store.saveDiscovery(typicalScan(), kRoot);
                store.confirmDataLocationAndStartExtraction(kFolderA, id);
                // Moves the status off "extracting" so that the refused call below would show if
                // it had restarted the extraction. Folder B is a real candidate of this job, so
                // the refusal comes from the existing binding and not from the candidate lookup.
                store.updateJobStatus(id, QStringLiteral("extraction_partial"));
                EXPECT_EQ(refusalOf([&] { store.confirmDataLocationAndStartExtraction(kFolderB, id); }), kAlreadyBound);
                const auto job = store.getJob(id);
                EXPECT_EQ(text(*job, "confirmed_data_path"), kFolderA);
                EXPECT_EQ(text(*job, "status"), QStringLiteral("extraction_partial"));
            } },
        { "APathThatDiffersInCaseOrTrailingSeparatorIsNoCandidate",
            [](MigrationStagingStore &store) {
                const QString id = store.saveDiscovery(typicalScan(), kRoot);
                // Windows would take all three spellings for the same folder, but the store
                // compares the text exactly. A caller must therefore pass back the path as it was
                // saved.
                for (const QString &path : QStringList { kFolderA.toLower(), kFolderA + u'\\', kFolderA + u'/' })
                    EXPECT_EQ(refusalOf([&] { store.confirmDataLocationAndStartExtraction(path, id); }), kNotCandidate)
                        << path.toStdString();
                EXPECT_TRUE(store.getJob(id)->value(QStringLiteral("confirmed_data_path")).isNull());
                EXPECT_EQ(text(*store.getJob(id), "status"), QStringLiteral("discovery_complete"));
            } },
        { "ACandidateOfAnotherJobIsNoCandidate",
            [](MigrationStagingStore &store) {
                // This first job does hold folder A, so the refusal below shows that candidates
                // are looked up within the given job and not across the whole table.
                store.saveDiscovery(typicalScan(), kRoot);
                const QString other = store.saveDiscovery(scan({ candidate(kFolderB, 50) }, {}), kRoot);
                EXPECT_EQ(
                    refusalOf([&] { store.confirmDataLocationAndStartExtraction(kFolderA, other); }), kNotCandidate);
                // The folder is looked up first, so a missing job has no candidates either.
                EXPECT_EQ(refusalOf([&] {
                    store.confirmDataLocationAndStartExtraction(kFolderA, QStringLiteral("no-such-job"));
                }),
                    kNotCandidate);
            } },
        { "ACandidateWhoseJobIsGoneIsAMissingJob",
            [](MigrationStagingStore &store) {
                // Only a file written without foreign keys can hold such a row.
                const auto db = store.database();
                db->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
                // The row gives job "gone" a matching candidate, which gets the call past the
                // folder lookup. Only then can the missing job itself be reported, unlike the
                // "no-such-job" call in the previous case.
                db->execute(QStringLiteral(
                                "INSERT INTO discovery_locations (id, job_id, directory_path, software, data_format, "
                                "confidence, score, rank) VALUES ('l', 'gone', ?, 'Tally', 'XML', 'low', 10, 1)"),
                    { kFolderA });
                db->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
                EXPECT_EQ(
                    refusalOf([&] { store.confirmDataLocationAndStartExtraction(kFolderA, QStringLiteral("gone")); }),
                    kJobMissing);
            } },
        { "AJobThatCompletedExtractionStaysComplete",
            [](MigrationStagingStore &store) {
                const QString id = store.saveDiscovery(typicalScan(), kRoot);
                store.confirmDataLocationAndStartExtraction(kFolderA, id);
                store.updateJobStatus(id, QStringLiteral("extraction_complete"));
                // Confirming the bound folder again is allowed, but it must not pull a finished
                // job back to "extracting".
                store.confirmDataLocationAndStartExtraction(kFolderA, id);
                EXPECT_EQ(text(*store.getJob(id), "status"), QStringLiteral("extraction_complete"));
            } },
        { "StatusAndWarningsAreReplaced",
            [](MigrationStagingStore &store) {
                const QString id = store.saveDiscovery(typicalScan(), kRoot);
                store.updateJobStatus(id, QStringLiteral("extraction_failed"));
                // The second warning mixes Devanagari letters with quotation marks, so it only
                // survives if the text is stored as proper Unicode and the quotes are escaped in
                // the JSON.
                store.updateJobWarnings(id, { QStringLiteral("a.xml: Bad state: x"), QStringLiteral("दुकान \"1\"") });
                auto job = store.getJob(id);
                EXPECT_EQ(text(*job, "status"), QStringLiteral("extraction_failed"));
                EXPECT_EQ(jsonTexts(job->value(QStringLiteral("warnings_json"))),
                    QStringList({ QStringLiteral("a.xml: Bad state: x"), QStringLiteral("दुकान \"1\"") }));
                // An empty list clears the column, which shows that warnings are replaced and not
                // appended. The job read above is kept as the earlier state for the timestamp
                // comparison.
                store.updateJobWarnings(id, {});
                EXPECT_EQ(text(*store.getJob(id), "warnings_json"), QStringLiteral("[]"));
                // Nothing but the two columns changed.
                EXPECT_EQ(text(*store.getJob(id), "started_at_utc"), text(*job, "started_at_utc"));
                // An unknown job is no error.
                store.updateJobStatus(QStringLiteral("no-such-job"), QStringLiteral("extracting"));
            } },
    };
    return cases;
}

// Joins the fixture that supplies store() with the table row that GetParam() returns.
class Jobs : public StagingStoreTest, public ::testing::WithParamInterface<JobCase>
{
};

TEST_P(Jobs, Case)
{
    // A failed ASSERT inside a case only returns from its lambda, so any step added after this
    // call would still run.
    GetParam().run(store());
}

// Names each test after its row instead of its index, for example
// Runs/Jobs.Case/AnEmptyScanStillMakesAJob, so inserting a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Runs, Jobs, ::testing::ValuesIn(jobCases()),
    [](const ::testing::TestParamInfo<JobCase> &row) { return std::string(row.param.name); });

} // namespace
} // namespace tarvello::test
