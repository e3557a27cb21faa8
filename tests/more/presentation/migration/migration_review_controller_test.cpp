// The review workspace's state holder over a stand-in store: loads, tabs, paging, search,
// years and failures, with results that arrive late or out of order.
#include "more/presentation/pages/migration/migration_review_workspace_controller.h"

#include "core/database/sqlite/sqlite_database.h"
#include "more/data/migration_staging_store.h"
#include "more/domain/migration/migration_scan_models.h"

#include "review_fake_source.h"
#include "support/test_support.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::migration_review;

namespace {

// Runs the controller against an in-memory store that a test fills, holds back or makes fail. A
// test adds records first, then calls open(), which builds the controller on the store's own
// thread pool and waits for the first load. Answers arrive later through the event loop, so a step
// that starts a query is followed by settle() before the state is read. The store counts and
// remembers its page calls, so a test can check what was asked as well as what came back.
class ReviewControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A run that exists is the default. The test for an unknown run clears this row to reach
        // the not-found path.
        store.job = test::jobRow(QStringLiteral("extraction_complete"));
        store.sourceFiles = { { { QStringLiteral("file_name"), QStringLiteral("Stock.csv") } } };
    }
    void TearDown() override
    {
        // The controller goes first, so work still outstanding when a test ends finishes with no
        // controller left to receive it.
        controller.reset();
        store.drain();
    }

    // Records of `type`, `count` of them, in `year`.
    void addRecords(const QString &type, int count, const QString &year = QString())
    {
        // The locator is numbered from the size of the whole store, the name from zero in each
        // call. After three items, the first party gets "row:3" and the name "party 0".
        for (int i = 0; i < count; ++i)
            store.records.push_back(test::stagedRow(type, QStringLiteral("row:%1").arg(store.records.size()), year,
                QStringLiteral("{}"), QStringLiteral(R"({"name": "%1 %2"})").arg(type).arg(i)));
        // Rebuilt from all records so far, so a second call with another type keeps the first
        // type's summary. The tabs take their record types from these summaries; records without
        // them would not be found.
        store.typeSummaries = test::typeSummariesOf(store.records);
    }

    // Records and summaries have to be in the store before this call, because the first load reads
    // the summaries.
    MigrationReviewWorkspaceController &open()
    {
        controller = std::make_unique<MigrationReviewWorkspaceController>(
            store.source(), QStringLiteral("job-1"), &store.pool);
        // The load has to be marked as running by the time this call returns. Otherwise settle()
        // would see no load and let the test go on before anything had arrived.
        controller->loadWorkspace();
        settle();
        return *controller;
    }
    // Waits until no load is running.
    void settle() { QTRY_VERIFY(!controller->state().loading); }
    const MigrationReviewState &state() const { return controller->state(); }

    // Declared before the controller and so destroyed after it; the controller holds a pointer to
    // this store's pool.
    test::ReviewFakeStore store;
    std::unique_ptr<MigrationReviewWorkspaceController> controller;
};

} // namespace

TEST_F(ReviewControllerTest, OpeningShowsTheOverviewAndQueriesNoPage)
{
    addRecords(QStringLiteral("item_master_candidate"), 3);
    open();
    EXPECT_EQ(state().activeTab, kOverviewTab);
    ASSERT_TRUE(state().job);
    // Three records of one type make one summary row.
    EXPECT_EQ(state().typeSummaries.size(), 1u);
    // The two counters watch different ends: calls that reached the store, and queries the
    // controller started. A query started but not yet run would show only in the second.
    EXPECT_EQ(store.pageCallCount(), 0);
    EXPECT_EQ(controller->pageQueriesStarted(), 0u);
}

// Raw types belong to none of the three business tabs, so those tabs have no record type to ask
// for and are answered without the store.
TEST_F(ReviewControllerTest, ARunOfRawTypesOnlyListsItsRecordsOnOtherData)
{
    addRecords(QStringLiteral("raw_record"), 4);
    addRecords(QStringLiteral("raw_record_candidate"), 2);
    open();
    for (const QString &tab : { kInventoryTab, kPartiesTab, kInvoicesTab }) {
        controller->selectTab(tab);
        // There is no settle() before this check on purpose: a tab without record types must be
        // finished when selectTab() returns.
        EXPECT_FALSE(state().loading) << tab.toStdString();
        EXPECT_TRUE(state().records.empty());
        EXPECT_EQ(controller->rangeText(), QStringLiteral("0 records"));
    }
    EXPECT_EQ(store.pageCallCount(), 0);
    controller->selectTab(kOtherTab);
    settle();
    EXPECT_EQ(store.pageCallCount(), 1);
    // One query covers both types, in the order of the summaries, and brings back 4 + 2 = 6
    // records.
    EXPECT_EQ(store.lastPageCall().types,
        QStringList({ QStringLiteral("raw_record"), QStringLiteral("raw_record_candidate") }));
    EXPECT_EQ(state().records.size(), 6u);
    const CategoryCounts counts = controller->categoryCounts();
    // The six records are checked as a sum over two categories, and the other two categories must
    // add up to zero.
    EXPECT_EQ(counts.invoices + counts.other, 6);
    EXPECT_EQ(counts.inventory + counts.parties, 0);
}

// Neither word counts as a party type, although both name one in everyday speech. Parties
// therefore stays empty without a load, and Other data lists 2 + 1 = 3 records.
TEST_F(ReviewControllerTest, VendorCandidatesLandOnOtherDataNotParties)
{
    addRecords(QStringLiteral("vendor_candidate"), 2);
    addRecords(QStringLiteral("customer_candidate"), 1);
    open();
    controller->selectTab(kPartiesTab);
    EXPECT_TRUE(state().records.empty());
    controller->selectTab(kOtherTab);
    settle();
    EXPECT_EQ(state().records.size(), 3u);
}

// Pages hold 100 rows unless changed, so 250 matches start at offsets 0, 100 and 200, with 50 rows
// on the last page.
TEST_F(ReviewControllerTest, PagingOver250Matches)
{
    addRecords(QStringLiteral("sales_line"), 250);
    open();
    controller->selectTab(kInvoicesTab);
    settle();
    EXPECT_EQ(controller->rangeText(), QStringLiteral("1–100 of 250 records"));
    EXPECT_FALSE(controller->canGoPrevious());
    EXPECT_TRUE(controller->canGoNext());
    controller->nextPage();
    // Next depends on the running load as well as on the total. That is why each step settles
    // before the following one; a step during the load has no enabled button behind it.
    EXPECT_FALSE(controller->canGoNext()) << "disabled while the page loads";
    settle();
    controller->nextPage();
    settle();
    // Two steps of 100 reach offset 200. The last page ends at 200 + 50 = 250, the total, so there
    // is nothing further to go to.
    EXPECT_EQ(state().pageOffset, 200);
    EXPECT_EQ(controller->rangeText(), QStringLiteral("201–250 of 250 records"));
    EXPECT_FALSE(controller->canGoNext());
    EXPECT_TRUE(controller->canGoPrevious());
    controller->previousPage();
    settle();
    EXPECT_EQ(state().pageOffset, 100);
    // The state and the query have to agree: a state that says 100 over rows fetched from another
    // offset would label the wrong records.
    EXPECT_EQ(store.lastPageCall().offset, 100);
    EXPECT_EQ(controller->rangeText(), QStringLiteral("101–200 of 250 records"));

    // 200 rows on the second page go back to the first page.
    controller->setPageSize(200);
    // Changing the size starts a load by itself. Offset 100 is no page boundary when pages hold
    // 200 rows, so keeping it would give pages that overlap the regular ones.
    settle();
    EXPECT_EQ(state().pageOffset, 0);
    EXPECT_EQ(store.lastPageCall().limit, 200);
    EXPECT_EQ(controller->rangeText(), QStringLiteral("1–200 of 250 records"));
}

TEST_F(ReviewControllerTest, QuickTypingLoadsOnceAfterThePause)
{
    addRecords(QStringLiteral("item"), 5);
    open();
    // On the overview the text only waits for a tab.
    controller->setSearchText(QStringLiteral("it"));
    EXPECT_FALSE(controller->searchTimer()->isActive());
    controller->selectTab(kInventoryTab);
    settle();
    // The text typed on the overview goes out with the first query of the tab.
    EXPECT_EQ(store.lastPageCall().search, QStringLiteral("it"));
    // Counting from here leaves out the query that selectTab() made.
    const int before = store.pageCallCount();

    controller->setSearchText(QStringLiteral("ite"));
    controller->setSearchText(QStringLiteral("item"));
    controller->setSearchText(QStringLiteral("item "));
    // Three changes in a row leave one pending shot of 300 ms, and no query has gone out yet.
    EXPECT_EQ(controller->searchTimer()->interval(), 300);
    EXPECT_TRUE(controller->searchTimer()->isSingleShot());
    EXPECT_TRUE(controller->searchTimer()->isActive());
    EXPECT_EQ(store.pageCallCount(), before);
    // Runs the pending search now, so this test does not depend on the clock.
    controller->flushSearchTimer();
    settle();
    EXPECT_EQ(store.pageCallCount(), before + 1);
    EXPECT_EQ(store.lastPageCall().search, QStringLiteral("item")) << "trimmed";
    // A new search starts at the first page, since the old offset may lie beyond the new matches.
    EXPECT_EQ(store.lastPageCall().offset, 0);
    // Nothing else is pending.
    EXPECT_FALSE(controller->searchTimer()->isActive());
}

// Lets the real timer run, where the test above flushes it by hand.
TEST_F(ReviewControllerTest, TheDebounceTimerFiresOnItsOwn)
{
    addRecords(QStringLiteral("item"), 5);
    open();
    controller->selectTab(kInventoryTab);
    settle();
    const int before = store.pageCallCount();
    controller->setSearchText(QStringLiteral("a"));
    controller->setSearchText(QStringLiteral("ab"));
    // Keeps the event loop turning until the query arrives; the timer could not fire without it.
    QTRY_COMPARE(store.pageCallCount(), before + 1);
    // Longer than the 300 ms pause, so a separate query for the first text would have shown up by
    // now.
    QTest::qWait(400);
    EXPECT_EQ(store.pageCallCount(), before + 1);
}

// The numbers differ on purpose: 7 item records, but only 3 + 2 of them in the year summaries. The
// count thus tells which source was read, the type summaries without a year or the year summaries
// with one.
TEST_F(ReviewControllerTest, AYearOnTheOverviewFiltersWithoutAQuery)
{
    addRecords(QStringLiteral("item_master_candidate"), 7);
    addRecords(QStringLiteral("party"), 2);
    store.yearSummaries
        = { test::yearSummary(QStringLiteral("2024-25"), QStringLiteral("item_master_candidate"), 3, 1, 10),
              test::yearSummary(QStringLiteral("2023-24"), QStringLiteral("item_master_candidate"), 2, 1, 5),
              test::yearSummary(QStringLiteral("2023-24"), QStringLiteral("party"), 1, 0, 0) };
    open();
    // Three summary rows give two options, because 2023-24 has a row for items and one for
    // parties.
    EXPECT_EQ(controller->yearOptions(), QStringList({ QStringLiteral("2024-25"), QStringLiteral("2023-24") }));
    EXPECT_EQ(controller->categoryCounts().inventory, 7);
    controller->selectYear(QStringLiteral("2023-24"));
    EXPECT_EQ(controller->visibleYearSummaries().size(), 2u);
    EXPECT_EQ(controller->categoryCounts().inventory, 2);
    EXPECT_EQ(controller->categoryCounts().parties, 1);
    EXPECT_EQ(store.pageCallCount(), 0);
    // No value clears the filter, so all three year rows are visible again.
    controller->selectYear(std::nullopt);
    EXPECT_EQ(controller->visibleYearSummaries().size(), 3u);
    EXPECT_EQ(controller->categoryCounts().inventory, 7) << "all records, with or without a year";
    EXPECT_EQ(store.pageCallCount(), 0);
}

TEST_F(ReviewControllerTest, AYearCardOpensItsTabAtTheFirstPage)
{
    addRecords(QStringLiteral("item_master_candidate"), 3, QStringLiteral("2024-25"));
    store.yearSummaries
        = { test::yearSummary(QStringLiteral("2024-25"), QStringLiteral("item_master_candidate"), 3, 1, 10) };
    open();
    controller->openYearSummary(store.yearSummaries.front());
    // The tab comes from the record type on the card. Tab and year are both set before the load
    // ends, so they are checked before settle().
    EXPECT_EQ(state().activeTab, kInventoryTab);
    EXPECT_EQ(state().selectedYear, QStringLiteral("2024-25"));
    settle();
    // One call shows that tab and year go into a single query. Setting them one after the other
    // would load the tab first without the year.
    EXPECT_EQ(store.pageCallCount(), 1);
    EXPECT_EQ(store.lastPageCall().offset, 0);
    EXPECT_EQ(store.lastPageCall().year, QStringLiteral("2024-25"));
    EXPECT_EQ(state().records.size(), 3u);
}

TEST_F(ReviewControllerTest, AnUnknownRunFailsAndRetryLoadsIt)
{
    store.job.reset();
    open();
    EXPECT_EQ(state().error, QStringLiteral("Migration run could not be found."));
    EXPECT_FALSE(state().job);
    store.job = test::jobRow(QStringLiteral("extraction_partial"));
    // Retry is the same call on the same controller; a successful load also clears the old error.
    controller->loadWorkspace();
    settle();
    EXPECT_FALSE(state().error);
    ASSERT_TRUE(state().job);
}

TEST_F(ReviewControllerTest, AFailedRefreshKeepsTheData)
{
    addRecords(QStringLiteral("item"), 4);
    open();
    controller->selectTab(kInventoryTab);
    settle();
    // Set only after a good load, so there is older data that the failure could wipe out.
    store.workspaceFailure = QStringLiteral("database disk image is malformed");
    controller->loadWorkspace();
    settle();
    // The store's message reaches the state word for word.
    EXPECT_EQ(state().error, QStringLiteral("database disk image is malformed"));
    ASSERT_TRUE(state().job);
    EXPECT_EQ(state().typeSummaries.size(), 1u);
    EXPECT_EQ(state().records.size(), 4u);
}

TEST_F(ReviewControllerTest, AFailedPageKeepsTheOlderPage)
{
    addRecords(QStringLiteral("item"), 120);
    open();
    controller->selectTab(kInventoryTab);
    settle();
    store.pageFailure = QStringLiteral("disk I/O error");
    controller->nextPage();
    settle();
    EXPECT_EQ(state().error, QStringLiteral("disk I/O error"));
    // Of 120 records the first page holds 100 and the second would hold 20, so 100 rows mean that
    // the first page is still there.
    EXPECT_EQ(state().records.size(), 100u);
}

// Three items against five parties make the two answers easy to tell apart by their size.
TEST_F(ReviewControllerTest, ASlowPageOvertakenByANewerOneNeverReplacesIt)
{
    addRecords(QStringLiteral("item"), 3);
    addRecords(QStringLiteral("party"), 5);
    open();
    store.holdNextPage();
    controller->selectTab(kInventoryTab); // held
    // Waits until the held query has reached the store. If the next tab were selected earlier, its
    // query could be the one held.
    QTRY_COMPARE(store.pageCallCount(), 1);
    controller->selectTab(kPartiesTab); // answers at once
    settle();
    EXPECT_EQ(state().records.size(), 5u);
    // The size alone would not show the list being written again with the same rows; an unchanged
    // revision does.
    const quint64 revision = state().recordsRevision;
    store.release();
    store.pool.waitForDone();
    // The worker is done, but its answer may still wait in this thread's event queue. Turning the
    // loop delivers it before the checks.
    QTest::qWait(50);
    EXPECT_EQ(state().records.size(), 5u);
    EXPECT_EQ(state().recordsRevision, revision);
    EXPECT_FALSE(state().loading);
}

TEST_F(ReviewControllerTest, ResultsAfterClosingAreDropped)
{
    addRecords(QStringLiteral("item"), 3);
    open();
    store.holdNextPage();
    controller->selectTab(kInventoryTab);
    // The query must already be inside the store when the controller goes away, or the late answer
    // would not be tested.
    QTRY_COMPARE(store.pageCallCount(), 1);
    controller->setSearchText(QStringLiteral("x")); // a pending search is cancelled too
    controller.reset();
    store.release();
    store.pool.waitForDone();
    // Longer than the 300 ms search pause, so a timer that outlived the controller would have
    // fired, and a late answer would have been delivered.
    QTest::qWait(350);
    // The one call is the held query itself; the pending search added none.
    EXPECT_EQ(store.pageCallCount(), 1);
}

// ---- Over a real staging file ----------------------------------------------------------------

namespace {

// Saves a run with one file and five records through the staging store itself, then reads it back
// through the controller. The store is one shared instance, so both ends of a test close it and
// set its folder.
class ReviewOverRealStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        sqlite::DatabaseFactory::installNative();
        // The folder is set before the store is closed and reset, so what an earlier test had open
        // is let go and the calls below work in the temporary folder.
        MigrationStagingStore::setDataFolder(folder.path());
        MigrationStagingStore &store = MigrationStagingStore::instance();
        store.closeAndReset();
        std::vector<MigrationScannedFile> files;
        files.emplace_back(QStringLiteral("Notes.csv"), QStringLiteral("Data/Notes.csv"), 64, QString(),
            QStringLiteral("CSV"), QString(), MigrationDataKind::unknown, std::nullopt, std::nullopt, QStringList());
        const MigrationScanResult scan(QStringLiteral("Busy"), 1, 1, 1, 1, false, std::move(files),
            std::vector<MigrationLocationCandidate>(), QStringList());
        jobId = store.saveDiscovery(scan, QStringLiteral("D:/Busy"));
        // The scan holds exactly one file, so front() is valid. Its id ties the records to the
        // file, which is how a card can show the file's name.
        const QString fileId = store.sourceFilesForJob(jobId).front().value(QStringLiteral("id")).toString();
        // Chosen for the searches: two notes differ in letter case, and two hold % and _, which
        // are wildcards in an SQL LIKE pattern.
        const char *notes[] = { "Gupta & Sons", "100% cotton", "gupta & sons ltd", "plain", "under_score" };
        MigrationRecordList records;
        for (int i = 0; i < 5; ++i) {
            JsonMap record = JsonMap::object();
            record["source_key"] = "row:" + std::to_string(i);
            // Locators run from csv-row:2 to csv-row:6, so csv-row:4 is the third note.
            record["source_locator"] = "csv-row:" + std::to_string(i + 2);
            // The double braces matter: nlohmann reads a list of pairs that start with a string as
            // an object. With single braces, "Note" and its text would become an array of two
            // strings.
            record["raw"] = { { "source_path", "Data/Notes.csv" }, { "columns", { { "Note", notes[i] } } } };
            record["normalized"] = { { "source_format", "delimited-text" }, { "values", { { "Note", notes[i] } } } };
            records.push_back(record);
        }
        store.stageDocumentRecords(jobId, QStringLiteral("raw_record"), records, fileId);
    }
    void TearDown() override
    {
        // The order matters: no controller to start new work, then no worker still reading, and
        // only then is the store closed. The empty folder at the end keeps later tests away from a
        // directory about to be deleted.
        controller.reset();
        pool.waitForDone();
        MigrationStagingStore::instance().closeAndReset();
        MigrationStagingStore::setDataFolder({});
    }
    void settle() { QTRY_VERIFY(!controller->state().loading); }

    // Declared first and so deleted last, after TearDown() has closed the store's file inside it.
    QTemporaryDir folder;
    QString jobId;
    QThreadPool pool;
    std::unique_ptr<MigrationReviewWorkspaceController> controller;
};

} // namespace

TEST_F(ReviewOverRealStoreTest, TheRunReadsBackAndTheSearchIsLiteral)
{
    controller = std::make_unique<MigrationReviewWorkspaceController>(
        MigrationReviewSource::of(MigrationStagingStore::instance()), jobId, &pool);
    controller->loadWorkspace();
    settle();
    // Prints the load error on failure, since a missing job alone would not tell why.
    ASSERT_TRUE(controller->state().job) << controller->state().error.value_or(QString()).toStdString();
    EXPECT_EQ(controller->state().sourceFiles.size(), 1u);
    EXPECT_EQ(controller->categoryCounts().other, 5);
    controller->selectTab(kOtherTab);
    settle();
    EXPECT_EQ(controller->state().totalCount, 5);
    EXPECT_EQ(recordCardText(controller->state().records.front()).source, QStringLiteral("Source: Notes.csv"));

    // The first search is trimmed and ignores case, so it finds both Gupta notes. As a wildcard, %
    // would match all five records; taken literally it finds only "100% cotton". The fourth
    // matches a locator instead of a note.
    const std::vector<std::pair<QString, qint64>> searches = {
        { QStringLiteral("  GUPTA & sons "), 2 },
        { QStringLiteral("%"), 1 },
        { QStringLiteral("_score"), 1 },
        { QStringLiteral("csv-row:4"), 1 },
        { QStringLiteral("nowhere"), 0 },
    };
    for (const auto &[search, matches] : searches) {
        controller->setSearchText(search);
        // Flushing saves the 300 ms pause for each search.
        controller->flushSearchTimer();
        settle();
        EXPECT_EQ(controller->state().totalCount, matches) << search.toStdString();
        EXPECT_FALSE(controller->state().error);
    }
    // Relies on the search without matches being last in the list; keep it there when adding
    // cases.
    EXPECT_EQ(controller->rangeText(), QStringLiteral("0 records"));
}

TEST_F(ReviewOverRealStoreTest, AnUnknownRunIsNotFound)
{
    // SetUp() has saved a run under another id, so the store is not empty and the lookup has to go
    // by the id.
    controller = std::make_unique<MigrationReviewWorkspaceController>(
        MigrationReviewSource::of(MigrationStagingStore::instance()), QStringLiteral("missing"), &pool);
    controller->loadWorkspace();
    settle();
    EXPECT_EQ(controller->state().error, QStringLiteral("Migration run could not be found."));
}
