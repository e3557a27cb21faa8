// The review workspace screen, driven from the keyboard only, over a stand-in store.
#include "more/presentation/pages/migration/migration_review_workspace_screen.h"

#include "more/presentation/pages/migration/migration_review_record_list.h"
#include "more/presentation/pages/migration/migration_review_workspace_controller.h"
#include "review_fake_source.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

#include <gtest/gtest.h>

using namespace tarvello;
using namespace tarvello::migration_review;

namespace {

// Keeps a store filled in SetUp() and a screen that open() builds over it. Tests change the store
// before open() when the first load should see the change, and after it when only a later read
// should. Keys go to whatever widget has the focus, and results are read back from named widgets,
// the controller's state and the store's record of page calls.
class ReviewScreenTest : public ::testing::Test
{
protected:
    // Stages 130 item rows for 2024-25 and one party row for 2023-24. No screen exists yet, so a
    // test can still replace any of this before it calls open().
    void SetUp() override
    {
        store.job = test::jobRow(QStringLiteral("extraction_complete"));
        store.sourceFiles = {
            { { QStringLiteral("file_name"), QStringLiteral("Stock.csv") },
                { QStringLiteral("format"), QStringLiteral("CSV") },
                { QStringLiteral("parse_status"), QStringLiteral("staged") }, { QStringLiteral("size_bytes"), 20480 },
                { QStringLiteral("relative_path"), QStringLiteral("Data/Stock.csv") } },
            { { QStringLiteral("file_name"), QStringLiteral("Master.dbf") }, { QStringLiteral("size_bytes"), 512 } },
        };
        // For i = 0 this gives row:2, "Basmati Rice 1kg", the date 2024-05-01 and Qty 0; for i =
        // 129 it gives row:131, "130kg" and 2024-05-04. The template already holds the leading
        // zero of the day, so i % 9 + 1 keeps the day to one digit, 1 to 9.
        for (int i = 0; i < 130; ++i)
            store.records.push_back(test::stagedRow(QStringLiteral("item_master_candidate"),
                QStringLiteral("row:%1").arg(i + 2), QStringLiteral("2024-25"),
                QStringLiteral(R"({"item_name": "Basmati Rice %1kg", "date": "2024-05-0%2",
                                  "review_mapping": {"confidence": 0.82, "field_candidates":
                                  {"item_name": {"value": "Basmati Rice"}}}})")
                    .arg(i + 1)
                    .arg(i % 9 + 1),
                QStringLiteral(R"({"Item Name": "Basmati Rice %1kg", "Qty": "%2"})").arg(i + 1).arg(i * 3)));
        store.records.push_back(test::stagedRow(QStringLiteral("party_master_candidate"), QStringLiteral("row:2"),
            QStringLiteral("2023-24"), QStringLiteral(R"({"party_name": "Gupta & Sons"})")));
        // Computed from the records, so it has to come after the last push_back; a record added
        // later would be missing from these summaries.
        store.typeSummaries = test::typeSummariesOf(store.records);
        // Written by hand, unlike the type summaries, so the row counts 130 and 1 must be kept in
        // step with the records above.
        store.yearSummaries = {
            test::yearSummary(QStringLiteral("2024-25"), QStringLiteral("item_master_candidate"), 130, 12, 184250.5),
            test::yearSummary(QStringLiteral("2023-24"), QStringLiteral("party_master_candidate"), 1, 0, 0),
        };
    }
    void TearDown() override
    {
        // The screen was given a pointer to store.pool and a source made by the store, so it is
        // destroyed while both still exist, and before the drain.
        screen.reset();
        store.drain();
    }

    // Builds and shows the screen, then waits for the first load to end. A run that is not found
    // also ends the loading, so the error test can open its screen this way too.
    void open(const QString &runId = QStringLiteral("job-1"))
    {
        MigrationReviewWorkspaceScreen::Deps deps;
        deps.source = store.source();
        deps.pool = &store.pool;
        deps.back = [this] { ++backs; };
        screen = std::make_unique<MigrationReviewWorkspaceScreen>(std::move(deps), runId);
        screen->resize(1000, 760);
        screen->show();
        // QApplication::focusWidget() is null unless a window of the application is active, and
        // the keyboard helpers below all start from it.
        QApplication::setActiveWindow(screen.get());
        QTRY_VERIFY(!screen->controller().state().loading);
    }
    // Searches the whole tree below the screen and gives the first match, or null. Where several
    // widgets share a name, as the year cards do, the tests use findChildren instead.
    template<typename T = QWidget> T *find(const QString &name) const { return screen->findChild<T *>(name); }
    QString focusName() const
    {
        // With no focus the name is empty, which equals none of the names the tests look for, so
        // tabTo() keeps pressing.
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }
    // Presses Tab (or Shift+Tab) until `name` has the focus; false after 400 presses (a
    // page holds up to 200 cards).
    bool tabTo(const QString &name, bool backwards = false)
    {
        // The focus widget is looked up again for each press, since the last Tab may have moved
        // it. The screen itself takes the key when nothing has the focus.
        for (int i = 0; i < 400 && focusName() != name; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screen.get(), Qt::Key_Tab,
                backwards ? Qt::ShiftModifier : Qt::NoModifier);
        // Checked again because the loop also ends when its presses run out.
        return focusName() == name;
    }
    // Sends a plain key without modifiers to the current focus widget, so a test moves the focus
    // to the right place first.
    void press(int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); }
    QString text(const QString &name) const
    {
        // A missing label yields a text such as "<missing rangeLabel>", so the comparison fails
        // with the name in its message instead of reading through a null pointer.
        auto *label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }
    // Watches the loading flag alone and passes at once when it is already down. The search steps
    // therefore flush the search timer before they wait here.
    void settle() { QTRY_VERIFY(!screen->controller().state().loading); }

    test::ReviewFakeStore store;
    // Declared after `store`, so that it is also destroyed before it, members going in reverse
    // order.
    std::unique_ptr<MigrationReviewWorkspaceScreen> screen;
    int backs = 0;
};

} // namespace

// Covers the first tab as loaded, then with a year chosen. Both halves must work from the
// summaries alone, which the page call count of 0 checks twice.
TEST_F(ReviewScreenTest, TheOverviewShowsTheRunItsCountsAndYears)
{
    open();
    EXPECT_EQ(text(QStringLiteral("sourceNameLabel")), QStringLiteral("Tally Prime"));
    EXPECT_EQ(text(QStringLiteral("statusChipLabel")), QStringLiteral("EXTRACTION COMPLETE"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("statusChipLabel"))->property("tone").toString(), QStringLiteral("success"));
    EXPECT_EQ(text(QStringLiteral("overviewGroupsLabel")), QStringLiteral("2 groups"));
    // The cards share one name and are told apart by their position in the widget tree: files,
    // items, parties, and a fourth that is 0 here. Reordering the cards on the page would break
    // the indices below.
    const QList<QWidget *> metrics = screen->findChildren<QWidget *>(QStringLiteral("metricCard"));
    ASSERT_EQ(metrics.size(), 4);
    const auto metric
        = [&](int i) { return metrics[i]->findChild<QLabel *>(QStringLiteral("metricValueLabel"))->text(); };
    EXPECT_EQ(metric(0), QStringLiteral("2"));
    EXPECT_EQ(metric(1), QStringLiteral("130"));
    EXPECT_EQ(metric(2), QStringLiteral("1"));
    EXPECT_EQ(metric(3), QStringLiteral("0"));
    const QList<QWidget *> years = screen->findChildren<QWidget *>(QStringLiteral("yearSummaryCard"));
    ASSERT_EQ(years.size(), 2);
    // The stored 184250.5 is shown with two decimals and no digit grouping.
    EXPECT_EQ(years[0]->findChild<QLabel *>(QStringLiteral("netAmountLabel"))->text(), QStringLiteral("₹184250.50"));
    // Looks for a label with exactly this text anywhere in the card, so the label needs no object
    // name.
    const auto shows = [](QWidget *card, const QString &text) {
        for (const QLabel *label : card->findChildren<QLabel *>())
            if (label->text() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(shows(years[0], QStringLiteral("130 rows · 12 documents")));
    // The singular is chosen for each count separately: 1 gives "row" while 0 gives "documents".
    EXPECT_TRUE(shows(years[1], QStringLiteral("1 row · 0 documents")));
    // Looked up below the overview page, so that the box found is certainly the one on this page.
    auto *yearBox = find(QStringLiteral("overviewPage"))->findChild<QComboBox *>(QStringLiteral("yearComboBox"));
    EXPECT_EQ(yearBox->itemText(0), QStringLiteral("All years"));
    EXPECT_EQ(yearBox->itemText(1), QStringLiteral("2024-25"));
    EXPECT_EQ(store.pageCallCount(), 0);
    // Qt reads a single & in a button's text as the mark of a shortcut and does not draw it, so a
    // literal one has to be doubled.
    EXPECT_TRUE(test::loneAmpersands(screen.get()).isEmpty());
    test::saveScreenshot(screen.get(), QStringLiteral("migration_review_overview"));

    // A year filters the year cards and the counts, but not the files, and asks nothing.
    yearBox->setFocus();
    // The first press goes from "All years" to 2024-25 and the second to 2023-24.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(screen->controller().state().selectedYear, QStringLiteral("2023-24"));
    // Searched afresh, because the cards in `years` were found before the filter changed.
    EXPECT_EQ(screen->findChildren<QWidget *>(QStringLiteral("yearSummaryCard")).size(), 1);
    // metric() still reads the four cards found before the filter, so the screen has to update
    // those widgets in place instead of building new ones.
    EXPECT_EQ(metric(0), QStringLiteral("2"));
    EXPECT_EQ(metric(1), QStringLiteral("0"));
    EXPECT_EQ(metric(2), QStringLiteral("1"));
    EXPECT_EQ(text(QStringLiteral("overviewGroupsLabel")), QStringLiteral("2 groups")) << "all years";
    press(Qt::Key_Home);
    // "All years" is held as an empty optional, not as the text of the entry.
    EXPECT_EQ(screen->controller().state().selectedYear, std::nullopt);
    EXPECT_EQ(metric(1), QStringLiteral("130"));
    EXPECT_EQ(store.pageCallCount(), 0);
}

// Checks the fallbacks: an empty source name gets a general title, and a status without a tone of
// its own is still spelled out, in capitals with a space for the underscore, on a neutral chip.
TEST_F(ReviewScreenTest, AJobWithoutANameOrAKnownStatus)
{
    store.job = test::jobRow(QStringLiteral("discovery_partial"), QString());
    // Cleared before open(), because the summaries are read with the first load. One empty card
    // then takes the place of the year cards.
    store.yearSummaries.clear();
    open();
    EXPECT_EQ(text(QStringLiteral("sourceNameLabel")), QStringLiteral("Legacy source"));
    EXPECT_EQ(text(QStringLiteral("statusChipLabel")), QStringLiteral("DISCOVERY PARTIAL"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("statusChipLabel"))->property("tone").toString(), QStringLiteral("neutral"));
    EXPECT_EQ(screen->findChildren<QWidget *>(QStringLiteral("emptyCard")).size(), 1);
    EXPECT_EQ(text(QStringLiteral("overviewGroupsLabel")), QStringLiteral("0 groups"));
}

// One long walk in which each step starts from the focus and page left by the step before, so the
// order of the blocks matters.
TEST_F(ReviewScreenTest, KeyboardOnlyThroughTabsSearchPagingCardsAndBack)
{
    open();
    auto *overviewChip = find<QPushButton>(QStringLiteral("tabChip_overview"));
    ASSERT_TRUE(tabTo(QStringLiteral("tabChip_overview")));
    EXPECT_TRUE(overviewChip->isChecked());
    press(Qt::Key_Right);
    EXPECT_EQ(focusName(), QStringLiteral("tabChip_inventory"));
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(focusName(), QStringLiteral("tabChip_files")) << "the arrows wrap";
    // From the files chip the arrows pass overview and reach inventory, and Space then opens that
    // tab.
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Space);
    EXPECT_EQ(screen->controller().state().activeTab, kInventoryTab);
    settle();
    // 130 and not 131, since the party row does not belong to this tab.
    EXPECT_EQ(text(QStringLiteral("rangeLabel")), QStringLiteral("1–100 of 130 records"));

    // The search waits for the pause, then asks once.
    ASSERT_TRUE(tabTo(QStringLiteral("searchLineEdit")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("searchLineEdit"))->placeholderText(),
        QStringLiteral("Search items by name, code, date or source…"));
    const int before = store.pageCallCount();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12k"));
    EXPECT_EQ(store.pageCallCount(), before);
    EXPECT_TRUE(screen->controller().searchTimer()->isActive());
    // Fires the pending search now, so the test does not depend on the length of the pause.
    screen->controller().flushSearchTimer();
    settle();
    EXPECT_EQ(store.pageCallCount(), before + 1);
    EXPECT_EQ(store.lastPageCall().search, QStringLiteral("12k"));
    // "12k" is found in "12kg" and "112kg", the only two names from 1kg to 130kg that contain it.
    EXPECT_EQ(text(QStringLiteral("rangeLabel")), QStringLiteral("1–2 of 2 records"));
    EXPECT_EQ(focusName(), QStringLiteral("searchLineEdit")) << "typing keeps its place";
    // Three presses remove the three typed characters, and the empty search brings back all 130
    // rows for the steps below.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    screen->controller().flushSearchTimer();
    settle();

    // Enter or Space on a card shows its payloads; the arrows move between the cards.
    ASSERT_TRUE(tabTo(QStringLiteral("recordList")));
    auto *list = qobject_cast<RecordListView *>(QApplication::focusWidget());
    ASSERT_TRUE(list);
    // This index is used again after the card opens and closes, so toggling a card must not reset
    // the model. The paging further down comes after its last use.
    const QModelIndex card = list->currentIndex();
    ASSERT_TRUE(card.isValid());
    EXPECT_EQ(card.row(), 0) << "Tab into the list lands on its first card";
    EXPECT_EQ(card.data(RecordListModel::TitleRole).toString(), QStringLiteral("Basmati Rice 1kg"));
    // The record was stored as row:2 and is shown as row 3, one more than the stored number.
    EXPECT_EQ(card.data(RecordListModel::SubtitleRole).toString(),
        QStringLiteral("item_master_candidate · row 3 · 2024-05-01"));
    press(Qt::Key_Return);
    EXPECT_TRUE(card.data(RecordListModel::ExpandedRole).toBool());
    QWidget *open = list->detailWidget(card);
    ASSERT_TRUE(open);
    auto *detail = open->findChild<QLabel *>(QStringLiteral("recordDetailLabel"));
    ASSERT_TRUE(detail);
    // The stored key review_mapping is shown as review_suggestions, and it comes first although it
    // is last in the stored payload.
    EXPECT_TRUE(detail->text().startsWith(QStringLiteral("{\n  \"review_suggestions\": {\n    \"confidence\": 0.82")));
    EXPECT_EQ(
        open->findChild<QLabel *>(QStringLiteral("recordSourceLabel"))->text(), QStringLiteral("Source: Stock.csv"));
    // visualRect() is in viewport coordinates and geometry() in those of the parent, so the two
    // compare only while the viewport is the parent of the detail widget.
    EXPECT_TRUE(list->visualRect(card).contains(open->geometry())) << "the payloads sit inside their card";
    EXPECT_EQ(focusName(), QStringLiteral("recordList")) << "opening a card keeps the focus on the list";
    test::saveScreenshot(screen.get(), QStringLiteral("migration_review_records"));
    press(Qt::Key_Space);
    EXPECT_FALSE(card.data(RecordListModel::ExpandedRole).toBool());
    EXPECT_FALSE(list->detailWidget(card));
    press(Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().data(RecordListModel::TitleRole).toString(), QStringLiteral("Basmati Rice 2kg"));
    press(Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), 0);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("pageSizeComboBox")) << "the list is one stop between search and footer";

    // Next and Previous keep the focus on the footer.
    ASSERT_TRUE(tabTo(QStringLiteral("nextPageButton")));
    auto *previous = find<QPushButton>(QStringLiteral("previousPageButton"));
    EXPECT_FALSE(previous->isEnabled());
    press(Qt::Key_Space);
    settle();
    EXPECT_EQ(text(QStringLiteral("rangeLabel")), QStringLiteral("101–130 of 130 records"));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("nextPageButton"))->isEnabled());
    // Next is disabled on the last page and a disabled button cannot hold the focus, so it moves
    // to Previous. Back on the first page the same happens the other way round.
    EXPECT_EQ(focusName(), QStringLiteral("previousPageButton"));
    press(Qt::Key_Space);
    settle();
    EXPECT_EQ(screen->controller().state().pageOffset, 0);
    EXPECT_EQ(focusName(), QStringLiteral("nextPageButton"));

    // The page size from the keyboard: 200 rows from the first page.
    ASSERT_TRUE(tabTo(QStringLiteral("pageSizeComboBox"), true));
    // One step down from 100 is 200, so all 130 rows fit on one page.
    press(Qt::Key_Down);
    settle();
    EXPECT_EQ(screen->controller().state().pageSize, 200);
    EXPECT_EQ(text(QStringLiteral("rangeLabel")), QStringLiteral("1–130 of 130 records"));

    ASSERT_TRUE(tabTo(QStringLiteral("backButton"), true));
    press(Qt::Key_Space);
    EXPECT_EQ(backs, 1);
}

TEST_F(ReviewScreenTest, TheSourceFilesTab)
{
    // The count beside the title is that of the year groups, not of the files.
    store.yearSummaries.push_back(
        test::yearSummary(QStringLiteral("2022-23"), QStringLiteral("sales_line"), 4, 2, 99.5));
    open();
    // No wait follows, as this tab shows data that came with the first load and asks for no page.
    screen->controller().selectTab(kFilesTab);
    EXPECT_EQ(text(QStringLiteral("filesGroupsLabel")), QStringLiteral("3 groups"));
    const QList<QWidget *> files = screen->findChildren<QWidget *>(QStringLiteral("sourceFileCard"));
    ASSERT_EQ(files.size(), 2);
    QStringList lines;
    for (QLabel *label : files[1]->findChildren<QLabel *>())
        lines << label->text();
    // Master.dbf was given only a name and a size, so the format and the parse status fall back to
    // fixed words. The line break at the end is part of the expected text.
    EXPECT_TRUE(lines.contains(QStringLiteral("Unknown format · not parsed · 512 bytes\n")))
        << lines.join(u'|').toStdString();
    EXPECT_EQ(store.pageCallCount(), 0);
    test::saveScreenshot(screen.get(), QStringLiteral("migration_review_files"));
}

TEST_F(ReviewScreenTest, AnUnknownRunShowsTheErrorAndRetryWorks)
{
    // Without a job the load ends in the error state. The job is put back before Retry, so the
    // second load finds a run.
    store.job.reset();
    open(QStringLiteral("no-such-run"));
    EXPECT_EQ(text(QStringLiteral("errorMessageLabel")), QStringLiteral("Migration run could not be found."));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("reviewErrorState"))->isVisible());
    test::saveScreenshot(screen.get(), QStringLiteral("migration_review_error"));
    store.job = test::jobRow(QStringLiteral("extraction_partial"));
    ASSERT_TRUE(tabTo(QStringLiteral("retryButton")));
    press(Qt::Key_Space);
    settle();
    EXPECT_FALSE(find<QWidget>(QStringLiteral("reviewErrorState"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("statusChipLabel"))->property("tone").toString(), QStringLiteral("warning"));
}

TEST_F(ReviewScreenTest, AFailedPageShowsItsReasonWhenTheListIsEmpty)
{
    open();
    // Set after open(), so that the first load succeeds and only the page read of the next tab
    // fails.
    store.pageFailure = QStringLiteral("disk I/O error");
    screen->controller().selectTab(kPartiesTab);
    settle();
    EXPECT_EQ(text(QStringLiteral("recordsEmptyLabel")), QStringLiteral("Records could not be loaded: disk I/O error"));
    store.pageFailure.reset();
    screen->controller().selectTab(kInvoicesTab);
    // Read without settle(), so the earlier failure must be gone from the label as soon as
    // selectTab() returns.
    EXPECT_EQ(text(QStringLiteral("recordsEmptyLabel")), QStringLiteral("No matching staged records."));
    EXPECT_EQ(text(QStringLiteral("rangeLabel")), QStringLiteral("0 records"));
}

TEST_F(ReviewScreenTest, AYearCardFromTheKeyboardOpensItsRecords)
{
    open();
    // Both year cards have this name, and tabbing stops at the first one reached, which is
    // 2024-25.
    ASSERT_TRUE(tabTo(QStringLiteral("yearSummaryCard")));
    press(Qt::Key_Return);
    // The tab and the year change at once; only the records need the wait that follows.
    EXPECT_EQ(screen->controller().state().activeTab, kInventoryTab);
    EXPECT_EQ(screen->controller().state().selectedYear, QStringLiteral("2024-25"));
    settle();
    EXPECT_EQ(store.lastPageCall().year, QStringLiteral("2024-25"));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("tabChip_inventory"))->isChecked(), true);
}

TEST_F(ReviewScreenTest, TheOpenJsonTakesAClickForCopyingAndTabMovesOnPastTheList)
{
    open();
    screen->controller().selectTab(kInventoryTab);
    settle();
    auto *list = find<RecordListView>(QStringLiteral("recordList"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(tabTo(QStringLiteral("recordList")));
    press(Qt::Key_Return);
    QWidget *open = list->detailWidget(list->currentIndex());
    ASSERT_TRUE(open);
    auto *json = open->findChild<QLabel *>(QStringLiteral("recordDetailLabel"));
    // The click gives the JSON label the focus, which Tab does not do, as the Shift+Tab below
    // shows by going from the footer straight back to the list.
    QTest::mouseClick(json, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(focusName(), QStringLiteral("recordDetailLabel"));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("pageSizeComboBox"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), QStringLiteral("recordList")) << "the JSON is no Tab stop of its own";
    QTest::mouseClick(json, Qt::LeftButton, {}, QPoint(12, 12));
    // Escape gives the focus back to the list, and the payload stays on view.
    press(Qt::Key_Escape);
    EXPECT_EQ(focusName(), QStringLiteral("recordList"));
    EXPECT_TRUE(list->currentIndex().data(RecordListModel::ExpandedRole).toBool()) << "Escape leaves the card open";
}
