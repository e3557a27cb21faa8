// The review queries: preview, paged search, and the totals per type and per financial year.
#include "more/data/migration_staging_store.h"
#include "more/domain/migration/migration_scan_models.h"
#include "staging_test_support.h"

#include <nlohmann/json.hpp>

#include <QtCore/QThread>

#include <atomic>
#include <thread>

namespace tarvello::test {
namespace {

// The locator also feeds the source key, so locator "f" gives the key "key-f". The colour is
// stored in both payloads, and searches for cell text find it there.
JsonMap reviewRow(const std::string &locator, const std::string &colour)
{
    const JsonMap columns = { { "Colour", colour } };
    JsonMap record = JsonMap::object();
    record["source_key"] = "key-" + locator;
    record["source_locator"] = locator;
    record["raw"] = { { "values", columns } };
    record["normalized"] = { { "values", columns } };
    return record;
}

// Each test starts with one saved job that owns two source files. The base set-up runs first, and
// the job is saved after it, so the tests only have to add records.
class ReviewQueries : public StagingStoreTest
{
protected:
    void SetUp() override
    {
        StagingStoreTest::SetUp();
        job = saveJobWithFiles({ QStringLiteral("Sales/Bills.csv"), QStringLiteral("Masters/Parties.csv") });
    }

    // The path must name one of the two files saved in SetUp, because the records are staged under
    // that file's id.
    void stage(const QString &path, const QString &type, const MigrationRecordList &records)
    {
        store().stageDocumentRecords(job.jobId, type, records, job.fileId(path));
    }

    QStringList locators(const MigrationStagingStore::StagedRecordPage &page)
    {
        QStringList list;
        for (const MigrationStagingRow &row : page.records)
            list << row.value(QStringLiteral("source_locator")).toString();
        return list;
    }

    // Puts the search text first and fills in the rest: type "t", no year, limit 100, offset 0.
    // The order of the arguments differs from stagedRecordPage, which takes the year first and the
    // search last.
    MigrationStagingStore::StagedRecordPage page(const QString &search,
        const QStringList &types = { QStringLiteral("t") }, std::optional<QString> year = std::nullopt, int limit = 100,
        int offset = 0)
    {
        return store().stagedRecordPage(year, job.jobId, limit, offset, types, search);
    }

    SavedJob job;
};

TEST_F(ReviewQueries, SearchMatchesLiterallyInEveryTextField)
{
    JsonMap gst = reviewRow("a", "GST_18");
    JsonMap wild = reviewRow("b", "GSTX18");
    JsonMap percent = reviewRow("c", "100% cotton");
    JsonMap slash = reviewRow("d", "A\\B");
    JsonMap upper = reviewRow("Row-E", "plain");
    stage(QStringLiteral("Sales/Bills.csv"), QStringLiteral("t"), { gst, wild, percent, slash, upper });
    stage(QStringLiteral("Masters/Parties.csv"), QStringLiteral("t"), { reviewRow("f", "blue") });

    struct Case
    {
        QString search;
        QStringList expected;
    };
    // The rows are a to d and Row-E in the bills file and f in the parties file. Each expected
    // list has to be in sorted order, since the loop sorts what it finds before comparing.
    const Case cases[] = {
        { QStringLiteral("GST_18"), { QStringLiteral("a") } },
        { QStringLiteral("T_1"), { QStringLiteral("a") } }, // "_" is no wildcard: GSTX18 stays out
        { QStringLiteral("100%"), { QStringLiteral("c") } },
        { QStringLiteral("%"), { QStringLiteral("c") } },
        { QStringLiteral("A\\\\B"), { QStringLiteral("d") } }, // the JSON text escapes the backslash
        { QStringLiteral("gstx18"), { QStringLiteral("b") } },
        { QStringLiteral("row-e"), { QStringLiteral("Row-E") } }, // locator, any case
        { QStringLiteral("KEY-F"), { QStringLiteral("f") } }, // source key
        { QStringLiteral("parties.CSV"), { QStringLiteral("f") } }, // file name
        { QStringLiteral("masters/"), { QStringLiteral("f") } }, // file path
        { QStringLiteral("review_mapping"), {} }, // only inside payloads: every row
        { QStringLiteral("  blue  "), { QStringLiteral("f") } },
        { QStringLiteral("nothing like it"), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        const MigrationStagingStore::StagedRecordPage result = page(c.search);
        // reviewRow never writes this word, so a hit shows that staging added it to the stored
        // JSON. The search covers the payload text as a whole, keys included, and so finds all 5 +
        // 1 rows. The empty list in the table is not compared.
        if (c.search == QStringLiteral("review_mapping")) {
            EXPECT_EQ(result.totalCount, 6);
            continue;
        }
        // Sorting keeps this test independent of the page order, which TypesLimitsOffsetsAndYears
        // checks.
        QStringList found = locators(result);
        found.sort();
        EXPECT_EQ(found, c.expected);
        EXPECT_EQ(result.totalCount, c.expected.size());
    }
}

TEST_F(ReviewQueries, TypesLimitsOffsetsAndYears)
{
    MigrationRecordList records;
    // 620 rows are more than the largest page of 500, so the cap shows. Rows 0 to 9 get 2023-24,
    // rows 10 to 19 get 2024-25, and the other 600 have no year.
    for (int i = 0; i < 620; ++i) {
        // Padding to four digits makes text order equal to number order: 7 becomes "0007" and
        // sorts before "0010".
        JsonMap record = reviewRow(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')).toStdString(), "x");
        if (i < 10)
            record["financial_year"] = "2023-24";
        else if (i < 20)
            record["financial_year"] = "2024-25";
        records.push_back(record);
    }
    stage(QStringLiteral("Sales/Bills.csv"), QStringLiteral("t"), records);
    stage(QStringLiteral("Sales/Bills.csv"), QStringLiteral("other"), { reviewRow("z", "x") });

    // An empty type list selects nothing; it does not mean all types. Blank entries are dropped,
    // so a list of blanks ends up the same way.
    EXPECT_EQ(page({}, {}).totalCount, 0);
    EXPECT_TRUE(page({}, { QStringLiteral("  "), QString() }).records.empty());
    EXPECT_EQ(page({}, { QStringLiteral("  "), QString() }).totalCount, 0);
    // The total counts all matches, 620 + 1, although the page itself holds at most 100 rows here.
    EXPECT_EQ(page({}, { QStringLiteral("t"), QStringLiteral("other") }).totalCount, 621);
    EXPECT_EQ(page({}, { QStringLiteral(" t") }).totalCount, 0) << "a kept type is used untrimmed";

    // The limit is held between 1 and 500: 0 is raised to 1 and 1000 is cut to 500. A negative
    // offset still gives a full page.
    EXPECT_EQ(page({}, { QStringLiteral("t") }, std::nullopt, 0).records.size(), 1u);
    EXPECT_EQ(page({}, { QStringLiteral("t") }, std::nullopt, 1000).records.size(), 500u);
    EXPECT_EQ(page({}, { QStringLiteral("t") }, std::nullopt, 3, -5).records.size(), 3u);

    // Newest year first, rows without a year last, then by locator.
    const QStringList first = locators(page({}, { QStringLiteral("t") }, std::nullopt, 12, -5));
    // The ten rows of 2024-25, 0010 to 0019, fill positions 0 to 9, so positions 10 and 11 are the
    // first two of 2023-24. Starting at -5 gives the same rows as starting at 0.
    EXPECT_EQ(first.mid(0, 2), QStringList({ QStringLiteral("0010"), QStringLiteral("0011") }));
    EXPECT_EQ(first.mid(10, 2), QStringList({ QStringLiteral("0000"), QStringLiteral("0001") }));
    EXPECT_EQ(
        locators(page({}, { QStringLiteral("t") }, std::nullopt, 1, 20)), QStringList({ QStringLiteral("0020") }));

    // A blank year means no year filter, so the 600 rows without a year count as well. Otherwise
    // the year is trimmed before it is compared, unlike a record type.
    EXPECT_EQ(page({}, { QStringLiteral("t") }, QStringLiteral("   ")).totalCount, 620);
    EXPECT_EQ(page({}, { QStringLiteral("t") }, QStringLiteral(" 2023-24 ")).totalCount, 10);

    const MigrationStagingRow row = page({}, { QStringLiteral("t") }, std::nullopt, 1).records.front();
    // An exact count of the keys, so adding or dropping a column in the page query fails here. The
    // path and format come from the source file, as staged_records has no such columns.
    EXPECT_EQ(row.keys().size(), 23);
    EXPECT_EQ(row.value(QStringLiteral("relative_path")).toString(), QStringLiteral("Sales/Bills.csv"));
    EXPECT_EQ(row.value(QStringLiteral("format")).toString(), QStringLiteral("CSV"));
}

TEST_F(ReviewQueries, PreviewAndSummaries)
{
    JsonMap a = reviewRow("1", "x");
    a["financial_year"] = "2023-24";
    a["source_document_key"] = "INV-1";
    a["gross_amount"] = 100;
    // The amount is given as text on purpose: the totals below must still count it as the number
    // 25.
    a["reridar_due"] = "25";
    JsonMap b = reviewRow("2", "x");
    b["financial_year"] = "2023-24";
    b["source_document_key"] = "INV-1";
    b["gross_amount"] = 50.5;
    JsonMap c = reviewRow("3", "x");
    c["financial_year"] = "2024-25";
    JsonMap noYear = reviewRow("4", "x");
    noYear["gross_amount"] = 7;
    stage(QStringLiteral("Sales/Bills.csv"), QStringLiteral("sales_line"), { a, b, c, noYear });
    stage(QStringLiteral("Masters/Parties.csv"), QStringLiteral("party"), { reviewRow("p", "x") });

    const std::vector<MigrationStagingRow> preview = store().stagedRecordPreview(job.jobId);
    ASSERT_EQ(preview.size(), 5u);
    // The parties row comes first although it was staged last, so the preview does not follow the
    // order of staging.
    EXPECT_EQ(preview.front().value(QStringLiteral("relative_path")).toString(), QStringLiteral("Masters/Parties.csv"));
    EXPECT_EQ(preview.front().keys().size(), 8);

    const std::vector<MigrationStagingRow> types = store().stagedRecordTypeSummaries(job.jobId);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].value(QStringLiteral("record_type")).toString(), QStringLiteral("party"));
    EXPECT_EQ(types[1].value(QStringLiteral("record_count")).toInt(), 4);
    // 100 + 50.5 + 7 = 157.5: the row without a year counts here, and row c, which has no gross
    // amount, adds nothing.
    EXPECT_DOUBLE_EQ(types[1].value(QStringLiteral("gross_amount_total")).toDouble(), 157.5);
    EXPECT_DOUBLE_EQ(types[1].value(QStringLiteral("reridar_due_total")).toDouble(), 25.0);
    EXPECT_DOUBLE_EQ(types[0].value(QStringLiteral("net_amount_total")).toDouble(), 0.0);
    EXPECT_FALSE(types[0].value(QStringLiteral("net_amount_total")).isNull());

    const std::vector<MigrationStagingRow> years = store().financialYearSummaries(job.jobId);
    // Two years, not three: the rows without a year, noYear and the party row, form no group of
    // their own.
    ASSERT_EQ(years.size(), 2u);
    EXPECT_EQ(years[0].value(QStringLiteral("financial_year")).toString(), QStringLiteral("2024-25"));
    // Row c has no source document key, so its year counts one record but no document.
    EXPECT_EQ(years[0].value(QStringLiteral("document_count")).toInt(), 0);
    EXPECT_DOUBLE_EQ(years[0].value(QStringLiteral("gross_amount")).toDouble(), 0.0);
    EXPECT_EQ(years[1].value(QStringLiteral("record_count")).toInt(), 2);
    // Rows a and b share the key INV-1, so two records make one document. Their gross amounts are
    // still both added: 100 + 50.5.
    EXPECT_EQ(years[1].value(QStringLiteral("document_count")).toInt(), 1);
    EXPECT_DOUBLE_EQ(years[1].value(QStringLiteral("gross_amount")).toDouble(), 150.5);

    EXPECT_TRUE(store().stagedRecordPreview(QStringLiteral("no-such-job")).empty());
    EXPECT_TRUE(store().financialYearSummaries(QStringLiteral("no-such-job")).empty());
}

// Enough rows that a search through every payload runs for a good while.
void fillManyRows(sqlite::Database &db, const QString &jobId, const QString &fileId, int rows)
{
    // One recursive statement counts i from 1 to `rows` and writes the rows directly, without the
    // store. Each payload holds a number padded to 500 digits, so 50000 rows carry about 50 MB of
    // JSON text. The three values bind in the order they appear: row count, job, file.
    db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                              "INSERT INTO staged_records (id, job_id, source_file_id, record_type, source_locator, "
                              "raw_payload_json, normalized_payload_json, created_at_utc) "
                              "SELECT 'id-' || i, ?, ?, 't', 'loc-' || i, printf('{\"text\":\"%0500d\"}', i), "
                              "printf('{\"text\":\"%0500d\"}', i), '2024-01-01T00:00:00.000Z' FROM n"),
        { rows, jobId, fileId });
}

TEST_F(ReviewQueries, APageLoadThatANewerOneOvertakesIsInterruptedNotQueued)
{
    const std::shared_ptr<sqlite::Database> db = store().database();
    fillManyRows(*db, job.jobId, job.fileId(QStringLiteral("Sales/Bills.csv")), 50000);

    // The older load runs its long search; the newer one starts while it holds the connection.
    std::atomic<int> outcome { 0 }; // 1: overtaken, 2: finished, 3: other error
    // Read before the thread starts; a later reading could already include the older load, and the
    // wait below would never end.
    const quint64 begun = store().pageLoadsBegun();
    std::thread older([&] {
        try {
            // The payloads hold digits and one short key, so this text matches no row and the
            // search cannot stop early.
            page(QStringLiteral("no row holds this"));
            outcome = 2;
        } catch (const MigrationPageLoadOvertaken &) {
            outcome = 1;
        } catch (...) {
            outcome = 3;
        }
    });
    // Wait until the older load has begun and holds the connection (its query is running).
    while (store().pageLoadsBegun() == begun)
        QThread::yieldCurrentThread();
    // Getting the lock means the older load does not hold the connection yet, so it is given back
    // and tried again. The loop ends when tryLock fails, or when the load has already ended and
    // the lock would stay free for ever.
    while (db->lock().tryLock()) {
        db->lock().unlock();
        if (outcome != 0)
            break;
        QThread::yieldCurrentThread();
    }
    ASSERT_EQ(outcome.load(), 0) << "the older load ended before the newer one began; make it longer";
    // Runs on the test's own thread while the older search still holds the connection. It returns
    // once the older one has given way, with loc-7, loc-70 and so on as matches.
    const MigrationStagingStore::StagedRecordPage newer = page(QStringLiteral("loc-7"), { QStringLiteral("t") });
    older.join();
    EXPECT_EQ(outcome.load(), 1);
    EXPECT_GT(newer.totalCount, 0);
}

TEST_F(ReviewQueries, AnOvertakenLoadStillWaitingNeverRuns)
{
    stage(QStringLiteral("Sales/Bills.csv"), QStringLiteral("t"), { reviewRow("a", "x") });
    const std::shared_ptr<sqlite::Database> db = store().database();
    std::atomic<int> outcome { 0 };
    // With the connection held here neither load can start its query, so both must wait and their
    // order is settled by when they begin.
    db->lock().lock(); // something else holds the connection
    const quint64 begun = store().pageLoadsBegun();
    std::thread older([&] {
        try {
            page(QStringLiteral("x"));
            outcome = 2;
        } catch (const MigrationPageLoadOvertaken &) {
            outcome = 1;
        }
    });
    // The second thread starts only after the first load has been counted. Otherwise either of the
    // two could turn out to be the newer one.
    while (store().pageLoadsBegun() == begun)
        QThread::yieldCurrentThread();
    std::thread newer([&] { EXPECT_EQ(page(QStringLiteral("x")).totalCount, 1); });
    // Both loads have now begun and are waiting, so the older one is already overtaken when the
    // lock is released.
    while (store().pageLoadsBegun() < begun + 2)
        QThread::yieldCurrentThread();
    db->lock().unlock();
    older.join();
    newer.join();
    // 1 means the older load threw; 2 would mean that it ran its query after all.
    EXPECT_EQ(outcome.load(), 1);
    // The connection's progress handler is gone: other work runs unbounded.
    EXPECT_EQ(store().stagedRecordCount(job.jobId), 1);
}

} // namespace
} // namespace tarvello::test
