// The Data Migration page over stand-in services: what each state shows, from the keyboard.
#include "more/presentation/pages/migration_source_selection_screen.h"

#include "core/theme/palette.h"
#include "more/presentation/pages/migration/migration_source_widgets.h"
#include "source_fake_services.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <optional>

using namespace tarvello;
using namespace tarvello::migration_source;
using tarvello::test::q;

namespace {

// Puts one real page on screen over `fakes` and drives it mostly by simulated keys. A test sets
// the fake answers first, calls open(), moves with tabTo() or tabUntil(), activates with press(),
// then waits in settle() before it reads labels, controller state or the fakes' counters. Some
// tests call the controller directly where the key path is not the point. The helpers act on
// whichever widget has the focus, so the order of calls within a test matters.
class SourceScreenTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The page goes before the drain because its services come from `fakes` and it works on
        // the address of `fakes.pool`.
        screen.reset();
        fakes.drain();
        QCoreApplication::processEvents();
    }
    // Set what the page loads at start, such as `fakes.jobs`, before this call. The assertion is
    // fatal to this helper alone: when it fails, open() returns and the calling test carries on.
    // It can be called again after `screen` is reset, which gives a new page over the same fakes.
    void open(int width = 1200, int height = 900)
    {
        MigrationSourceSelectionScreen::Deps deps;
        deps.services = fakes.services();
        deps.pool = &fakes.pool;
        // These callbacks capture the fixture and read its fields when the page calls them, so a
        // test can change `canPop` after the page is open.
        deps.canPop = [this] { return canPop; };
        deps.pop = [this] { ++pops; };
        deps.go = [this](const QString &location) { gone << location; };
        screen = std::make_unique<MigrationSourceSelectionScreen>(std::move(deps));
        screen->resize(width, height);
        screen->show();
        // Qt reports a focus widget only inside the active window, and tabUntil(), press() and
        // focusName() depend on QApplication::focusWidget().
        QApplication::setActiveWindow(screen.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        settle();
    }
    MigrationSourceSelectionController &controller() const { return screen->controller(); }
    // Runs the event loop while it polls, so results queued from the pool can reach the page, and
    // fails if waits are still pending after 5 seconds. While a fake holds a scan or an
    // extraction, tests wait on a specific state instead and settle after the release or the
    // cancel.
    void settle() { QTRY_COMPARE_WITH_TIMEOUT(controller().pendingWaits(), 0, 5000); }
    // Searches the whole tree below the page and gives null when nothing matches. Names such as
    // "confirmExtractButton" repeat on several cards, so use all() or search from one card when it
    // matters which is meant.
    template<typename T = QWidget> T *find(const QString &name) const { return screen->findChild<T *>(name); }
    template<typename T = QWidget> QList<T *> all(const QString &name) const { return screen->findChildren<T *>(name); }
    // A label that does not exist yields a marker such as "<missing infoLabel>", so the comparison
    // fails with a readable message instead of dereferencing null.
    QString text(const QString &name) const
    {
        auto *label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }
    // False both for a widget that was never created and for one that is hidden. Where a test must
    // tell these apart, it checks the pointer from find() instead.
    bool shows(const QString &name) const
    {
        QWidget *widget = find(name);
        return widget && widget->isVisibleTo(screen.get());
    }
    QString focusName() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }
    // Presses Tab until `match` holds for the focused widget; false after 200 presses.
    bool tabUntil(const std::function<bool(QWidget *)> &match)
    {
        QStringList seen;
        for (int i = 0; i < 200; ++i) {
            QWidget *focus = QApplication::focusWidget();
            if (focus && match(focus))
                return true;
            seen << (focus ? focus->objectName() : QStringLiteral("(none)"));
            QTest::keyClick(focus ? focus : screen.get(), Qt::Key_Tab);
        }
        // Lists the first 30 names passed on the way, enough to see the tab order without printing
        // all 200.
        ADD_FAILURE() << seen.mid(0, 30).join(QLatin1Char(' ')).toStdString();
        return false;
    }
    bool tabTo(const QString &name)
    {
        return tabUntil([&name](QWidget *widget) { return widget->objectName() == name; });
    }
    // Sends the key to the focused widget, so there must be one; callers normally reach it with
    // tabTo() first. Space is the default because it activates a focused button.
    void press(int key = Qt::Key_Space) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); }
    // Chooses `source` by keyboard, a folder and a scan of `scan`.
    void scanned(const MigrationScanResult &scan, const QString &source = q("Tally"))
    {
        // The source cards all have the object name "sourceCard", so they are told apart by class
        // and label.
        ASSERT_TRUE(tabUntil([&source](QWidget *widget) {
            auto *card = qobject_cast<SourceCard *>(widget);
            return card && card->label() == source;
        }));
        press();
        // Must be set before Browse is pressed, since this is the folder the fake will hand back.
        // The same goes for `scanResult` and the scan button below.
        fakes.nextFolder = q("/media/usb/Books");
        ASSERT_TRUE(tabTo(q("browseButton")));
        press();
        fakes.scanResult = scan;
        ASSERT_TRUE(tabTo(q("scanButton")));
        press();
        settle();
        // Callers go on to use the candidates and labels that exist only with a result, so a scan
        // that ended without one is reported here first.
        ASSERT_TRUE(controller().state().scanResult);
    }

    // Answers the question "Delete run" asks, from the keyboard: Tab to its own button and
    // Space to delete, or Escape to keep the run.
    void answerDeleteRun(bool remove)
    {
        QMessageBox *box = nullptr;
        // The lookup sits inside the condition so that it is repeated at each poll; the box may
        // not exist yet on the first one.
        QTRY_VERIFY_WITH_TIMEOUT((box = find<QMessageBox>(q("deleteRunConfirmBox"))) && box->isVisible(), 5000);
        QApplication::setActiveWindow(box);
        // The focus has to be inside the box before any key is sent, otherwise Tab or Escape would
        // go to a widget of the page behind it.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && box->isAncestorOf(QApplication::focusWidget()), 5000);
        if (remove) {
            ASSERT_TRUE(tabTo(q("confirmDeleteRunButton")));
            press();
        } else {
            press(Qt::Key_Escape);
        }
        // Waits until the box no longer exists as a child, not just until it is hidden, so that a
        // later search for the same name cannot find the old one.
        QTRY_VERIFY_WITH_TIMEOUT(!find<QMessageBox>(q("deleteRunConfirmBox")), 5000);
        QApplication::setActiveWindow(screen.get());
    }

    // Declared before `screen` so that it is destroyed after it: members are destroyed in reverse
    // order.
    test::SourceFakeServices fakes;
    std::unique_ptr<MigrationSourceSelectionScreen> screen;
    bool canPop = false;
    int pops = 0;
    // The locations the page asked to go to, in order.
    QStringList gone;
};

TEST_F(SourceScreenTest, WithNoSourceTheFolderStepWaitsAndTheInfoBoxSaysSo)
{
    open();
    EXPECT_EQ(all<SourceCard>(q("sourceCard")).size(), 3);
    auto *browse = find<QPushButton>(q("browseButton"));
    EXPECT_FALSE(browse->isEnabled());
    EXPECT_EQ(browse->text(), q("Browse drives / folders"));
    EXPECT_TRUE(shows(q("browseHintLabel")));
    EXPECT_EQ(text(q("browseHintLabel")), q("Select a source software above to continue."));
    EXPECT_TRUE(text(q("infoLabel")).startsWith(q("Choose your current software and a drive or folder.")));
    EXPECT_FALSE(shows(q("folderSection")));
    EXPECT_FALSE(shows(q("errorLabel")));
    EXPECT_TRUE(test::loneAmpersands(screen.get()).isEmpty());
    test::saveScreenshot(screen.get(), q("migration_source_no_source"));

    // Tab and Space choose a card; the card shows its check mark and the folder step opens.
    ASSERT_TRUE(tabUntil([](QWidget *widget) { return qobject_cast<SourceCard *>(widget) != nullptr; }));
    press();
    EXPECT_EQ(controller().state().selectedSource, q("Marg ERP"));
    EXPECT_TRUE(browse->isEnabled());
    EXPECT_FALSE(shows(q("browseHintLabel")));
    // Compares the first 28 characters: 17 for "Selected source: ", 8 for the card's name and 3
    // for ". D", one letter into the next sentence. This ties the test to the chosen name but not
    // to the wording that follows.
    EXPECT_EQ(text(q("infoLabel")).left(28), q("Selected source: Marg ERP. D"));
    const QList<SourceCard *> cards = all<SourceCard>(q("sourceCard"));
    EXPECT_TRUE(cards[0]->isChosen());
    EXPECT_EQ(cards[0]->findChild<QLabel *>(q("sourceMarkLabel"))->text(), q("✔"));
    EXPECT_EQ(cards[1]->findChild<QLabel *>(q("sourceMarkLabel"))->text(), q("○"));
}

TEST_F(SourceScreenTest, TheScanResultsShowTheRunLineTheCandidatesAndTheFiles)
{
    fakes.jobs = { test::runRow(fakes.jobId) };
    open();
    MigrationScanResult scan = test::scanOf(41, 3, false, { q("Some files or folders could not be read.") });
    // Two files carry the same warning, while the list expected below has it once, after the
    // warning of the scan itself. Repeated file warnings must therefore be merged.
    scan.files[5].warnings = { q("Locked file") };
    scan.files[9].warnings = { q("Locked file") };
    scanned(scan);
    EXPECT_EQ(text(q("scanHeaderLabel")), q("Scan result · Tally"));
    EXPECT_EQ(text(q("scanStatusLabel")), q("SCAN COMPLETE · VERIFY CANDIDATES"));
    EXPECT_EQ(text(q("runLineLabel")), q("Discovery saved locally · Job 3f2a9c1e · separate migration database"));
    EXPECT_EQ(text(q("databaseChipLabel")), q("Database-like files (listed)  14"));
    ASSERT_TRUE(find<DetectedFileList>(q("detectedFilesList")));
    const auto &lines = find<DetectedFileList>(q("detectedFilesList"))->lines();
    // The list stops at 40 lines. With 41 files that leaves 41 - 40 = 1 for the "+ 1 more" line
    // below.
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[3].path, q("Data/Company/file3.dbf"));
    EXPECT_EQ(lines[3].classification, q("DBF Database candidate"));
    EXPECT_EQ(lines[3].size, q("4.0 KB"));
    EXPECT_EQ(text(q("moreFilesLabel")), q("+ 1 more detected file"));
    QStringList warnings;
    for (QLabel *label : all<QLabel>(q("scanWarningLabel")))
        warnings << label->text();
    EXPECT_EQ(warnings, (QStringList { q("• Some files or folders could not be read."), q("• Locked file") }));

    // Confidence colours and capitals, best first.
    const QList<CandidateCard *> cards = all<CandidateCard>(q("candidateCard"));
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->property("accent").toString(), palette::css(palette::state::kSuccess));
    EXPECT_EQ(cards[1]->property("accent").toString(), palette::css(palette::accent::kAmber));
    EXPECT_EQ(cards[2]->property("accent").toString(), palette::css(palette::accent::kGrey));
    EXPECT_EQ(cards[2]->findChild<QLabel *>(q("candidateTitleLabel"))->text(), q("Candidate 3 · LOW heuristic match"));
    for (CandidateCard *card : cards)
        EXPECT_TRUE(card->findChild<QPushButton *>(q("confirmExtractButton"))->isEnabled());
    EXPECT_FALSE(shows(q("saveFirstNoteLabel")));
    EXPECT_TRUE(test::loneAmpersands(screen.get()).isEmpty());
    test::saveScreenshot(screen.get(), q("migration_source_scan_results"));
}

// One scan without candidates. `files` and `partial` shape the scan; the strings are the exact
// texts the page must then show.
struct ListingCase
{
    const char *name;
    int files;
    bool partial;
    const char *moreLine; // empty: none
    const char *emptyBox;
    const char *status;
};

// Adds GetParam() to the page fixture, so TEST_P bodies can use open(), scanned() and the other
// helpers unchanged.
class ScanListing : public SourceScreenTest, public ::testing::WithParamInterface<ListingCase>
{
};

TEST_P(ScanListing, ListsFortyFilesAndTheRightEmptyBox)
{
    open();
    scanned(test::scanOf(GetParam().files, 0, GetParam().partial));
    auto *list = find<DetectedFileList>(q("detectedFilesList"));
    // Without files there may be no list widget at all, which counts as 0. Otherwise the cap
    // applies: 40 files give 40 lines, and 42 files also give 40.
    EXPECT_EQ(list ? int(list->lines().size()) : 0, std::min(GetParam().files, 40));
    if (*GetParam().moreLine)
        EXPECT_EQ(text(q("moreFilesLabel")), q(GetParam().moreLine));
    else
        EXPECT_FALSE(find(q("moreFilesLabel")));
    EXPECT_EQ(text(q("noCandidatesLabel")), q(GetParam().emptyBox));
    EXPECT_EQ(text(q("scanStatusLabel")), q(GetParam().status));
    EXPECT_EQ(shows(q("noFilesLabel")), GetParam().files == 0);
}

const char *const kPartialBox
    = "Scan was partial. Do not treat this as “database not found”; scan a narrower scope or another drive.";
const char *const kNoMatchBox
    = "No strong database location match was found on this drive. You can scan another drive.";

// The counts sit around the cap of 40: exactly 40 has no extra line, 41 needs the singular "file",
// 42 the plural "files", and 0 brings up the no-files label. The partial cases must warn against
// reading an incomplete scan as "not found".
INSTANTIATE_TEST_SUITE_P(Cases, ScanListing,
    ::testing::Values(
        ListingCase { "forty_files_complete", 40, false, "", kNoMatchBox, "SCAN COMPLETE · VERIFY CANDIDATES" },
        ListingCase { "forty_one_files_partial", 41, true, "+ 1 more detected file", kPartialBox, "PARTIAL SCAN" },
        ListingCase { "forty_two_files_partial", 42, true, "+ 2 more detected files", kPartialBox, "PARTIAL SCAN" },
        ListingCase { "no_files", 0, false, "", kNoMatchBox, "SCAN COMPLETE · VERIFY CANDIDATES" }),
    test::CaseNamed());

TEST_F(SourceScreenTest, AFailedSaveDisablesEveryCandidate)
{
    // The scan itself still succeeds here, so the candidates appear; what fails is storing the
    // run, and extraction depends on that record.
    fakes.saveFailure = q("Bad state: disk I/O error");
    open();
    scanned(test::scanOf(3, 3));
    EXPECT_EQ(text(q("runLineLabel")),
        q("Scan completed, but its local migration record could not be saved: Bad state: disk I/O error"));
    const QList<CandidateCard *> cards = all<CandidateCard>(q("candidateCard"));
    ASSERT_EQ(cards.size(), 3);
    // Looks inside each card separately, because a search from the page would return a single
    // button and could miss a card that was left enabled.
    for (CandidateCard *card : cards) {
        EXPECT_FALSE(card->findChild<QPushButton *>(q("confirmExtractButton"))->isEnabled());
        EXPECT_TRUE(card->findChild<QLabel *>(q("saveFirstNoteLabel"))->isVisibleTo(screen.get()));
        EXPECT_EQ(card->findChild<QLabel *>(q("saveFirstNoteLabel"))->text(),
            q("Save the discovery scan locally before extraction."));
    }
}

TEST_F(SourceScreenTest, AnExtractionRunsOnEveryCardThenShowsItsResultAndPreview)
{
    open();
    scanned(test::scanOf(5, 2));
    fakes.extractionProgress = { MigrationExtractionProgress(0, 3, q("Data/Master.xml")) };
    // The figures are chosen to pass two display limits: 26 records against 25 preview rows gives
    // the heading "(25+)", and 13 warnings against 12 lines gives "And 1 more warning."
    fakes.extractionResult = test::extractionOf(q("partial"), 26, 13);
    for (int i = 0; i < 25; ++i)
        fakes.preview.push_back({ { QStringLiteral("record_type"), QStringLiteral("ledger_candidate") },
            { QStringLiteral("file_name"), QStringLiteral("Master.xml") },
            { QStringLiteral("source_locator"), QStringLiteral("element:%1").arg(i + 1) },
            { QStringLiteral("format"), QStringLiteral("Tally XML") },
            { QStringLiteral("raw_payload_json"),
                QStringLiteral(R"({"NAME":"Ravi Traders","PARENT":"Sundry Debtors"})") } });
    fakes.jobs = { test::runRow(fakes.jobId, q("/data/Company1")) };
    // Keeps the extraction unfinished until release(), so the checks on the running state below
    // cannot race with its end. It has to be set before the button is pressed.
    fakes.holdExtraction();
    ASSERT_TRUE(tabTo(q("confirmExtractButton")));
    press();
    // Waits for the progress report rather than through settle(), because the extraction is still
    // held at this point.
    QTRY_VERIFY(controller().state().extractionProgress);
    // The pressed button is disabled; with nothing usable below it the focus goes back up to
    // the scan button, not to the top of the page.
    EXPECT_EQ(focusName(), q("scanButton"));
    // One card was pressed, yet all of them must spin and be disabled, so that no second
    // extraction can be started from another card.
    for (CandidateCard *card : all<CandidateCard>(q("candidateCard"))) {
        auto *button = card->findChild<SpinnerButton *>(q("confirmExtractButton"));
        EXPECT_EQ(button->text(), q("Extracting 0/3"));
        EXPECT_TRUE(button->isSpinning());
        EXPECT_FALSE(button->isEnabled());
    }
    test::saveScreenshot(screen.get(), q("migration_source_extracting"));
    fakes.release();
    settle();

    EXPECT_EQ(text(q("extractionTitleLabel")), q("Stage 2 extraction · PARTIAL"));
    EXPECT_EQ(find(q("extractionResultCard"))->property("accent").toString(), palette::css(palette::accent::kAmber));
    EXPECT_EQ(text(q("extractionFiguresLabel")),
        q("26 records staged · 3 files parsed · 1 file unsupported · 2 rows skipped"));
    EXPECT_EQ(text(q("previewHeadingLabel")), q("Extracted data preview (25+)"));
    EXPECT_TRUE(text(q("previewFootnoteLabel")).startsWith(q("Showing first 25 rows.")));
    EXPECT_EQ(all(q("previewRow")).size(), 25);
    EXPECT_EQ(all(q("extractionWarningLabel")).size(), 12);
    EXPECT_EQ(text(q("moreWarningsLabel")), q("And 1 more warning."));
    EXPECT_TRUE(shows(q("reviewExtractedButton")));
    // A button's text treats "&" as a shortcut marker, so a visible ampersand has to be written
    // twice; text() returns it in that doubled form.
    for (CandidateCard *card : all<CandidateCard>(q("candidateCard")))
        EXPECT_EQ(
            card->findChild<QPushButton *>(q("confirmExtractButton"))->text(), q("Confirm this location && extract"));

    // A preview row opens from the keyboard and shows its payload indented.
    ASSERT_TRUE(tabTo(q("previewRowHeader")));
    press(Qt::Key_Return);
    auto *payload = find<QLabel>(q("previewPayloadLabel"));
    ASSERT_TRUE(payload && payload->isVisible());
    EXPECT_EQ(payload->text(), q("{\n  \"NAME\": \"Ravi Traders\",\n  \"PARENT\": \"Sundry Debtors\"\n}"));
    test::saveScreenshot(screen.get(), q("migration_source_preview"));
    // Space closes the row that Return opened, so the header must answer to both keys. The label
    // is hidden but stays alive, which is why `payload` can still be read on the next line.
    press();
    EXPECT_FALSE(payload->isVisible());

    ASSERT_TRUE(tabTo(q("reviewExtractedButton")));
    press();
    EXPECT_EQ(fakes.reviewsOpened, QStringList { fakes.jobId });
}

TEST_F(SourceScreenTest, NoRecordsStagedNoReviewButtonAndAFailureIsRed)
{
    open();
    scanned(test::scanOf(2, 1));
    fakes.extractionFailure = q("disk full");
    // The result says "complete" while the failure is set as well; the card must show FAILED, so
    // the failure takes precedence over the status.
    fakes.extractionResult = test::extractionOf(q("complete"), 0);
    // Starts the extraction through the controller, as the subject here is the result card and not
    // the way to the button. front() needs a non-empty list, which the one candidate of the scan
    // above provides.
    controller().extractFromCandidate(controller().state().scanResult->candidates.front());
    settle();
    EXPECT_EQ(text(q("extractionTitleLabel")), q("Stage 2 extraction · FAILED"));
    EXPECT_EQ(find(q("extractionResultCard"))->property("accent").toString(), palette::css(palette::state::kError));
    EXPECT_FALSE(find(q("reviewExtractedButton")));
    EXPECT_EQ(text(q("extractionWarningLabel")), q("• Extraction could not finish safely: disk full"));
}

TEST_F(SourceScreenTest, SavedRunsShowFiveWithButtonsOnlyForConfirmedFolders)
{
    // Odd runs get a folder, that is 1, 3 and 5, and run 1 alone is partial. The page shows the
    // first five, runs 0 to 4, so run 5 drops out and two rows, 1 and 3, have the buttons.
    for (int i = 0; i < 7; ++i)
        fakes.jobs.push_back(
            test::runRow(QStringLiteral("run-%1").arg(i), i % 2 ? q("/data/Tally") : QString(), i == 1 ? 1 : 0));
    open();
    EXPECT_EQ(all(q("savedJobRow")).size(), 5);
    const QList<QLabel *> details = all<QLabel>(q("savedJobDetailsLabel"));
    EXPECT_TRUE(details[0]->text().endsWith(q("bounded scan finished")));
    EXPECT_TRUE(details[1]->text().endsWith(q("· partial")));
    EXPECT_EQ(all(q("resumeExtractionButton")).size(), 2); // runs 1 and 3
    EXPECT_EQ(all(q("reviewStagedButton")).size(), 2);
    EXPECT_EQ(text(q("savedJobsFooterLabel")),
        q("Local-only staging. These discovery records are separate from live inventory and financial books."));
    test::saveScreenshot(screen.get(), q("migration_source_saved_runs"));

    // A resume whose folder is not among the run's locations ends in the error line.
    ASSERT_TRUE(tabTo(q("resumeExtractionButton")));
    press();
    settle();
    EXPECT_EQ(text(q("errorLabel")),
        q("Could not resume this run: Bad state: The saved source location is missing. "
          "Run a fresh scan for this folder."));
    EXPECT_TRUE(shows(q("errorLabel")));

    ASSERT_TRUE(tabTo(q("reviewStagedButton")));
    press();
    EXPECT_EQ(fakes.reviewsOpened, QStringList { q("run-1") });
}

TEST_F(SourceScreenTest, AResumeDisablesTheResumeButtonsWhileItRuns)
{
    fakes.jobs = { test::runRow(q("run-1"), q("/data/Tally")) };
    // Gives the run a saved location equal to its folder. Without a match the resume would end in
    // the error line that the saved-runs test expects, and no extraction would start.
    fakes.locations = { { { QStringLiteral("directory_path"), QStringLiteral("/data/Tally") } } };
    fakes.extractionResult = test::extractionOf(q("complete"), 1);
    fakes.holdExtraction();
    open();
    ASSERT_TRUE(tabTo(q("resumeExtractionButton")));
    press();
    QTRY_VERIFY(controller().state().isExtracting);
    EXPECT_FALSE(find(q("resumeExtractionButton"))->isEnabled());
    // Reviewing what is already staged stays possible while an extraction runs; just the resume
    // button is blocked.
    EXPECT_TRUE(find(q("reviewStagedButton"))->isEnabled());
    // No card was pressed in this test, so the choice must come from the resume itself, which
    // selects the source of the run.
    EXPECT_TRUE(all<SourceCard>(q("sourceCard"))[2]->isChosen()) << "the run's source";
    fakes.release();
    settle();
    EXPECT_TRUE(find(q("resumeExtractionButton"))->isEnabled());
    EXPECT_EQ(text(q("extractionTitleLabel")), q("Stage 2 extraction · COMPLETE"));
}

// Expected layout for one window width. The title bar and the card row are separate expectations
// because they change at different widths.
struct WidthCase
{
    const char *name;
    int width;
    bool titleBar;
    bool sideBySide;
};

class PageWidth : public SourceScreenTest, public ::testing::WithParamInterface<WidthCase>
{
};

TEST_P(PageWidth, NarrowWindowsHaveTheirOwnTitleBar)
{
    open(GetParam().width, 800);
    EXPECT_EQ(shows(q("migrationTitleBar")), GetParam().titleBar);
    const QList<SourceCard *> cards = all<SourceCard>(q("sourceCard"));
    // Cards with the same y stand in one row; stacked cards differ in y.
    EXPECT_EQ(cards[0]->y() == cards[1]->y(), GetParam().sideBySide);
    if (!GetParam().titleBar)
        return;
    EXPECT_EQ(find(q("backButton"))->toolTip(), q("Back to Settings & More"));
    EXPECT_EQ(text(q("pageTitleLabel")), q("Data Migration"));
    find(q("backButton"))->setFocus();
    press();
    // With `canPop` false there is nothing to return to, so the button goes to "/more" by
    // location. Once it is true, the same button must pop instead.
    EXPECT_EQ(gone, QStringList { q("/more") });
    canPop = true;
    press();
    EXPECT_EQ(pops, 1);
}

// 899 and 900 pin the exact edge of the title bar: the first has it, the second does not. At 900
// the cards are still stacked, while at 1300 they stand side by side.
INSTANTIATE_TEST_SUITE_P(Widths, PageWidth,
    ::testing::Values(WidthCase { "narrow", 899, true, false }, WidthCase { "at_the_limit", 900, false, false },
        WidthCase { "wide", 1300, false, true }),
    test::CaseNamed());

TEST_F(SourceScreenTest, ClosingMidScanChangesNothingAndTheNextPageStartsFresh)
{
    fakes.jobs = { test::runRow(q("run-1")) };
    open();
    ASSERT_TRUE(tabUntil([](QWidget *widget) { return qobject_cast<SourceCard *>(widget) != nullptr; }));
    press();
    fakes.nextFolder = q("/media/usb");
    controller().browseFolder();
    fakes.scanResult = test::scanOf(3, 1);
    // The hold must be in place before the scan starts, or the scan could finish before the page
    // is closed.
    fakes.holdScan();
    controller().scanSelectedFolder();
    // Makes sure the scan has really begun on the pool. Closing the page earlier would test a scan
    // that never ran.
    QTRY_COMPARE(fakes.scans.load(), 1);
    screen.reset();
    fakes.release();
    fakes.pool.waitForDone();
    // Once the pool is done, its results may still be queued as events. Running the loop for a
    // moment gives a late result the chance to cause a save, which makes the zero below
    // meaningful.
    QTest::qWait(50);
    EXPECT_EQ(fakes.saves.load(), 0);

    open();
    EXPECT_FALSE(controller().state().selectedSource);
    EXPECT_FALSE(controller().state().scanResult);
    // The saved run comes from the fake store and so survives the page, unlike the chosen source
    // and the scan, which belonged to the closed page's controller.
    EXPECT_EQ(all(q("savedJobRow")).size(), 1);
}

TEST_F(SourceScreenTest, CancelStopsAScanByKeyboardWhileTheCardsWait)
{
    open();
    ASSERT_TRUE(tabUntil([](QWidget *widget) {
        auto *card = qobject_cast<SourceCard *>(widget);
        return card && card->label() == QLatin1String("Tally");
    }));
    press();
    fakes.nextFolder = q("/media/usb/Books");
    ASSERT_TRUE(tabTo(q("browseButton")));
    press();
    fakes.scanResult = test::scanOf(3, 1);
    fakes.scanProgress = { 250 };
    fakes.holdScan();
    ASSERT_TRUE(tabTo(q("scanButton")));
    press();
    QTRY_COMPARE(find<QPushButton>(q("scanButton"))->text(), q("Scanning 250 files…"));
    EXPECT_TRUE(shows(q("cancelScanButton")));
    EXPECT_EQ(focusName(), q("cancelScanButton")) << "the focus moves off the disabled scan button";
    for (SourceCard *card : screen->findChildren<SourceCard *>(q("sourceCard")))
        EXPECT_FALSE(card->isEnabled()) << card->label().toStdString();
    test::saveScreenshot(screen.get(), q("migration_source_scanning"));

    // Sent without tabbing first: the focus has already moved to the cancel button, as checked
    // above, so Space activates Cancel.
    press();
    settle();
    // The test never calls release(), so the held scan has to end through the cancel. A cancelled
    // scan counts as neither a failure nor a result: no error line, nothing saved, and the page is
    // ready to scan again.
    EXPECT_EQ(fakes.scansStopped.load(), 1);
    EXPECT_FALSE(controller().state().isScanning);
    EXPECT_FALSE(shows(q("cancelScanButton")));
    EXPECT_FALSE(shows(q("errorLabel")));
    EXPECT_TRUE(find<QPushButton>(q("scanButton"))->isEnabled());
    EXPECT_EQ(find<QPushButton>(q("scanButton"))->text(), q("Scan drive for company data"));
    EXPECT_EQ(fakes.saves.load(), 0);
    for (SourceCard *card : screen->findChildren<SourceCard *>(q("sourceCard")))
        EXPECT_TRUE(card->isEnabled());
}

TEST_F(SourceScreenTest, ASavedRunIsDeletedFromItsRow)
{
    fakes.jobs = { test::runRow(q("run-1"), q("/data/Tally")), test::runRow(q("run-2")) };
    open();
    EXPECT_EQ(all(q("deleteRunButton")).size(), 2);
    const int listsBefore = fakes.lists.load();
    // Set before the deletion, so that the reload after it returns the shorter list. The growing
    // count of listings below shows that the page asked the store again.
    fakes.jobs = { test::runRow(q("run-2")) };
    ASSERT_TRUE(tabTo(q("deleteRunButton")));
    press();
    answerDeleteRun(true);
    settle();
    EXPECT_EQ(fakes.deletedJobs, QStringList { q("run-1") });
    EXPECT_GT(fakes.lists.load(), listsBefore);
    EXPECT_EQ(all(q("savedJobRow")).size(), 1);

    // The second deletion, of the remaining run, is confirmed in the same way but refused by the
    // store; the page must put its own words in front of the reason.
    fakes.deleteFailure = q("Bad state: This run is being extracted. Delete it once the extraction ends.");
    ASSERT_TRUE(tabTo(q("deleteRunButton")));
    press();
    answerDeleteRun(true);
    settle();
    EXPECT_EQ(text(q("errorLabel")),
        q("Could not delete this run: Bad state: This run is being extracted. Delete it once the extraction ends."));
}

// Cancel is the default and keeps it there: Enter and Escape keep the run, also with the focus
// on the deleting button (which needs Space or a click) and after a theme switch, which has the
// question's buttons hidden and shown again.
TEST_F(SourceScreenTest, DeletingARunAsksFirstAndEnterOrEscapeKeepIt)
{
    fakes.jobs = { test::runRow(q("run-1"), q("/data/Tally")) };
    open();
    // What happens between the opening of the question and the key that answers it.
    enum class Before { nothing, themeSwitch, tabToDelete };
    struct Case
    {
        const char *name;
        Before before;
        int key;
    };
    const Case cases[] = {
        { "Escape", Before::nothing, Qt::Key_Escape },
        { "Enter", Before::nothing, Qt::Key_Return },
        { "Enter after a theme switch", Before::themeSwitch, Qt::Key_Return },
        { "Enter on the deleting button", Before::tabToDelete, Qt::Key_Return },
    };
    // All cases share one page and one run. This works because each answer keeps the run, so its
    // row is there for the next case to ask again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tabTo(q("deleteRunButton")));
        press();
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = find<QMessageBox>(q("deleteRunConfirmBox"))) && box->isVisible(), 5000);
        EXPECT_EQ(box->text(), q("Delete the run \"Tally · scanned\"?"));
        QApplication::setActiveWindow(box);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && box->isAncestorOf(QApplication::focusWidget()), 5000);
        auto *cancel = box->findChild<QPushButton *>(q("cancelDeleteRunButton"));
        auto *remove = box->findChild<QPushButton *>(q("confirmDeleteRunButton"));
        // Optional so that the theme changes in one case alone; it is reset at the end of the
        // round, after the box has gone, so the next case does not inherit it.
        std::optional<test::ScopedAppTheme> theme;
        if (c.before == Before::themeSwitch) {
            theme.emplace(true);
            // Delivers the waiting layout requests now, so that their effect on the box's buttons
            // has taken place before focus and default are checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            test::saveScreenshot(box, q("migration_source_delete_run_question"));
        } else if (c.before == Before::tabToDelete) {
            ASSERT_TRUE(tabTo(q("confirmDeleteRunButton")));
        }
        EXPECT_EQ(QApplication::focusWidget(), c.before == Before::tabToDelete ? remove : cancel);
        // In a dialog, a focused auto-default button normally takes over as the default one. Here
        // Cancel must remain the default even while the deleting button has the focus, so that
        // Enter still means Cancel.
        EXPECT_TRUE(cancel->isDefault());
        EXPECT_FALSE(remove->isDefault());
        press(c.key);
        QTRY_VERIFY_WITH_TIMEOUT(!find<QMessageBox>(q("deleteRunConfirmBox")), 5000);
        theme.reset();
        QApplication::setActiveWindow(screen.get());
        settle();
        EXPECT_TRUE(fakes.deletedJobs.isEmpty());
        EXPECT_EQ(all(q("savedJobRow")).size(), 1);
    }
}

} // namespace
