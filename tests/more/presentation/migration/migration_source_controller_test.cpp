// The Data Migration page's state and actions, headless, over stand-in services.
#include "more/presentation/pages/migration/migration_source_selection_controller.h"

#include "more/data/migration_reader_errors.h"
#include "source_fake_services.h"
#include "support/test_support.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Runs the controller over fakes whose results, failures and holds are set before the action that
// uses them. Worker steps run on the fakes' pool, so a test calls settle() before it reads their
// outcome, while choosing a source or a folder can be checked directly.
class SourceControllerTest : public ::testing::Test
{
protected:
    // The controller goes first, then the work still in the pool, then events already queued, so
    // nothing from one test is delivered during the next.
    void TearDown() override
    {
        controller.reset();
        fakes.drain();
        QCoreApplication::processEvents();
    }
    // Separate from construction so that a test can prepare the fakes first. Until it is called
    // `controller` is null and state() must not be used.
    MigrationSourceSelectionController &make()
    {
        controller = std::make_unique<MigrationSourceSelectionController>(fakes.services(), &fakes.pool);
        return *controller;
    }
    const MigrationSourceSelectionState &state() const { return controller->state(); }
    // Waits until the controller has no outstanding waits. A scan is followed by a save and a
    // listing, and tests read the results of all three after one call, so the count has to cover
    // the whole chain.
    void settle() { QTRY_COMPARE_WITH_TIMEOUT(controller->pendingWaits(), 0, 5000); }
    // A page with Tally chosen, a folder picked and a saved scan of `scan`.
    void scanned(const MigrationScanResult &scan)
    {
        make();
        // The source comes first because browseFolder() does nothing without one, and the scan in
        // turn needs the folder.
        controller->chooseSource(q("Tally"));
        fakes.nextFolder = q("/media/usb");
        controller->browseFolder();
        fakes.scanResult = scan;
        controller->scanSelectedFolder();
        settle();
        ASSERT_FALSE(state().isScanning);
    }

    test::SourceFakeServices fakes;
    std::unique_ptr<MigrationSourceSelectionController> controller;
};

// A new controller has no source and no folder; the saved runs arrive through refreshSavedJobs().
TEST_F(SourceControllerTest, StartsFreshAndListsTheSavedRuns)
{
    fakes.jobs = { test::runRow(q("r1")), test::runRow(q("r2")) };
    make();
    EXPECT_FALSE(state().selectedSource);
    EXPECT_FALSE(state().selection);
    controller->refreshSavedJobs();
    settle();
    EXPECT_EQ(state().savedJobs.size(), 2u);
    EXPECT_FALSE(state().saveError);
}

// Runs three listings: a failure with nothing shown, a success, and a failure with a run on view.
// The first message is still there at the end, so neither later listing touches saveError.
TEST_F(SourceControllerTest, AListingFailureIsStoredOnlyWhileNoRunsAreShown)
{
    fakes.listFailure = q("disk I/O error");
    make();
    controller->refreshSavedJobs();
    settle();
    EXPECT_EQ(state().saveError, q("disk I/O error"));

    fakes.listFailure.reset();
    fakes.jobs = { test::runRow(q("r1")) };
    controller->refreshSavedJobs();
    settle();
    fakes.listFailure = q("database is locked");
    controller->refreshSavedJobs();
    settle();
    EXPECT_EQ(state().savedJobs.size(), 1u) << "the runs stay";
    EXPECT_EQ(state().saveError, q("disk I/O error")) << "nothing changes";
}

// Sets up a scan, a run and an extraction first, so that what a change of source clears can be
// told from what it keeps.
TEST_F(SourceControllerTest, TheSameSourceChangesNothingAnotherClearsFolderAndScan)
{
    fakes.extractionResult = test::extractionOf(q("complete"), 3);
    fakes.preview = { { { QStringLiteral("record_type"), QStringLiteral("x") } } };
    scanned(test::scanOf(3, 1));
    controller->extractFromCandidate(state().scanResult->candidates.front());
    settle();
    ASSERT_TRUE(state().extractionResult);
    // Copied, because it is compared after the state has changed.
    const QString job = *state().jobId;

    int changes = 0;
    // Connected only after the setup, so the counter sees nothing but the calls below. Choosing
    // the same source again must not even emit the signal.
    QObject::connect(controller.get(), &MigrationSourceSelectionController::stateChanged, controller.get(),
        [&changes] { ++changes; });
    controller->chooseSource(q("Tally"));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(state().selection);
    EXPECT_TRUE(state().scanResult);

    controller->chooseSource(q("Marg ERP"));
    EXPECT_EQ(state().selectedSource, q("Marg ERP"));
    // The folder, the scan and its count belong to the old source and go. The run and its
    // extraction stay, so a candidate can still be extracted for that run.
    EXPECT_FALSE(state().selection);
    EXPECT_FALSE(state().scanResult);
    EXPECT_EQ(state().scannedCount, 0);
    EXPECT_FALSE(state().error);
    // The run and the extraction stay.
    EXPECT_EQ(state().jobId, job);
    EXPECT_TRUE(state().extractionResult);
    EXPECT_EQ(state().previewRows.size(), 1u);
}

TEST_F(SourceControllerTest, ACancelledDialogKeepsEverything)
{
    scanned(test::scanOf(3, 1));
    const auto scan = state().scanResult;
    // An empty nextFolder plays the part of a dialog closed without a choice.
    fakes.nextFolder.reset();
    controller->browseFolder();
    EXPECT_FALSE(state().isBrowsing);
    EXPECT_EQ(state().selection->path, q("/media/usb"));
    EXPECT_EQ(state().scanResult, scan);
    EXPECT_EQ(state().jobId, fakes.jobId);

    // Another folder clears the scan, the extraction and the run.
    fakes.nextFolder = q("/media/other");
    controller->browseFolder();
    EXPECT_EQ(state().selection->path, q("/media/other"));
    EXPECT_FALSE(state().scanResult);
    // Unlike a change of source, a change of folder also drops the run.
    EXPECT_FALSE(state().jobId);
}

TEST_F(SourceControllerTest, TheBrowseButtonDoesNothingWithoutASource)
{
    make();
    fakes.nextFolder = q("/media/usb");
    controller->browseFolder();
    EXPECT_FALSE(state().selection);
}

// One way for the folder dialog to fail, with the error line expected from it.
struct PickFailure
{
    // Identifies the case. GoogleTest accepts only letters, digits and underscores in the names of
    // parameterized cases.
    const char *name;
    // Run in place of a normal pick; it throws the exception under test.
    std::function<void()> raise;
    // The whole line as shown, including any prefix the controller adds.
    const char *error;
};

class FolderFailure : public SourceControllerTest, public ::testing::WithParamInterface<PickFailure>
{
};

TEST_P(FolderFailure, SetsTheErrorLineAndKeepsTheFolder)
{
    make();
    controller->chooseSource(q("Duruda"));
    // The first pick succeeds, so there is a folder that the failing second pick could wrongly
    // clear.
    fakes.nextFolder = q("/media/usb");
    controller->browseFolder();
    fakes.pickThrows = GetParam().raise;
    controller->browseFolder();
    EXPECT_EQ(state().error, q(GetParam().error));
    EXPECT_EQ(state().selection->path, q("/media/usb"));
    EXPECT_FALSE(state().isBrowsing);
}

// A general exception gets the prefix "Could not read this folder: ", while the text of a
// MigrationFormatError is shown as it is.
INSTANTIATE_TEST_SUITE_P(Kinds, FolderFailure,
    ::testing::Values(PickFailure { "gone_folder",
                          [] { throw std::runtime_error("The selected drive or folder is no longer available."); },
                          "Could not read this folder: The selected drive or folder is no longer available." },
        PickFailure { "format_error", [] { throw MigrationFormatError(QStringLiteral("Folder name is malformed.")); },
            "Folder name is malformed." }),
    test::CaseNamed());

// Follows a scan from its progress to the saved run and the new listing, all from one call to
// scanSelectedFolder().
TEST_F(SourceControllerTest, AScanReportsProgressIsSavedAsARunAndListsTheRuns)
{
    make();
    controller->chooseSource(q("Tally"));
    fakes.nextFolder = q("/media/usb");
    controller->browseFolder();
    fakes.scanResult = test::scanOf(600, 2);
    fakes.scanProgress = { 250, 500, 600 };
    fakes.jobs = { test::runRow(fakes.jobId) };
    // Set before the scan starts, since otherwise the worker could finish before the test sees
    // isScanning and the progress.
    fakes.holdScan();
    controller->scanSelectedFolder();
    EXPECT_TRUE(state().isScanning);
    // The last of the three progress values, seen while the scan is still held.
    QTRY_COMPARE(state().scannedCount, 600);
    controller->scanSelectedFolder(); // guarded while one runs
    fakes.release();
    settle();
    EXPECT_EQ(fakes.scans.load(), 1);
    EXPECT_FALSE(state().isScanning);
    ASSERT_TRUE(state().scanResult);
    EXPECT_EQ(state().scanResult->files.size(), 600u);
    EXPECT_EQ(state().jobId, fakes.jobId);
    EXPECT_EQ(fakes.savedRoots, QStringList { q("/media/usb") });
    // The test never calls refreshSavedJobs(), so the list was filled by the scan's own follow-up.
    EXPECT_EQ(state().savedJobs.size(), 1u);
}

// A scan that cannot be saved is still shown, but it has no run id. Its message goes to saveError.
TEST_F(SourceControllerTest, AFailedSaveKeepsTheScanWithoutARun)
{
    fakes.saveFailure = q("Bad state: UNIQUE constraint failed");
    scanned(test::scanOf(2, 2));
    EXPECT_TRUE(state().scanResult);
    EXPECT_FALSE(state().jobId);
    EXPECT_EQ(state().saveError, q("Bad state: UNIQUE constraint failed"));
    // No run, no extraction.
    controller->extractFromCandidate(state().scanResult->candidates.front());
    // Checked at once, because without a run the call must return before it starts any work.
    EXPECT_FALSE(state().isExtracting);
    EXPECT_EQ(fakes.extractions.load(), 0);
}

// The reason gets the prefix "Scan could not finish: ", and the save step is not reached.
TEST_F(SourceControllerTest, AFailedScanSetsTheErrorAndSavesNothing)
{
    make();
    controller->chooseSource(q("Tally"));
    fakes.nextFolder = q("/media/usb");
    controller->browseFolder();
    fakes.scanFailure = q("The selected drive or folder is no longer available.");
    controller->scanSelectedFolder();
    settle();
    EXPECT_EQ(state().error, q("Scan could not finish: The selected drive or folder is no longer available."));
    EXPECT_FALSE(state().scanResult);
    EXPECT_FALSE(state().isScanning);
    EXPECT_EQ(fakes.saves.load(), 0);
}

TEST_F(SourceControllerTest, AnExtractionShowsProgressThenTheResultAndItsPreview)
{
    scanned(test::scanOf(3, 2));
    fakes.extractionProgress
        = { MigrationExtractionProgress(0, 2, q("a.xml")), MigrationExtractionProgress(1, 2, q("b.xml")) };
    fakes.extractionResult = test::extractionOf(q("complete"), 26);
    // 25 preview rows against 26 staged records, so the two numbers cannot be mistaken for one
    // another in the checks below.
    fakes.preview
        = std::vector<QVariantMap>(25, QVariantMap { { QStringLiteral("record_type"), QStringLiteral("x") } });
    // Holds the worker so that the running state, the progress and the ignored second call can be
    // seen before the result arrives.
    fakes.holdExtraction();
    // The scan has already listed the runs, so the check at the end compares with this number and
    // not with zero.
    const int listsBefore = fakes.lists.load();
    controller->extractFromCandidate(state().scanResult->candidates[1]);
    EXPECT_TRUE(state().isExtracting);
    // The progress is empty until the first report, so it is tested before it is read. Waiting for
    // 1 completed file means the second report, b.xml, has arrived.
    QTRY_VERIFY(state().extractionProgress && state().extractionProgress->completedFiles == 1);
    EXPECT_EQ(state().extractionProgress->relativePath, q("b.xml"));
    controller->extractFromCandidate(state().scanResult->candidates[0]); // guarded
    fakes.release();
    settle();
    EXPECT_EQ(fakes.extractions.load(), 1);
    // candidates[1] is the second one, and the fake numbers its folders from 1, hence Company2.
    EXPECT_EQ(fakes.extractedLocations, QStringList { q("/data/Company2") });
    EXPECT_EQ(fakes.extractedSources, QStringList { q("Tally") });
    EXPECT_FALSE(state().isExtracting);
    ASSERT_TRUE(state().extractionResult);
    EXPECT_EQ(state().extractionResult->recordsStaged, 26);
    EXPECT_EQ(state().previewRows.size(), 25u);
    EXPECT_EQ(fakes.lists.load(), listsBefore + 1) << "the runs are listed again";
}

// Picks the step that fails; the expected outcome is the same for both.
struct ExtractionFailure
{
    const char *name;
    // True makes the extraction itself fail; false lets it succeed and makes the preview read
    // after it fail.
    bool extractionThrows;
};

class FailedExtraction : public SourceControllerTest, public ::testing::WithParamInterface<ExtractionFailure>
{
};

TEST_P(FailedExtraction, BecomesAFailedResultWithoutPreviewOrReload)
{
    scanned(test::scanOf(3, 1));
    // The 5 staged records matter in the preview case: the extraction succeeded, yet the state
    // must show a failed result with 0 records.
    fakes.extractionResult = test::extractionOf(q("complete"), 5);
    if (GetParam().extractionThrows)
        fakes.extractionFailure = q("disk full");
    else
        fakes.previewFailure = q("disk full");
    const int listsBefore = fakes.lists.load();
    controller->extractFromCandidate(state().scanResult->candidates.front());
    settle();
    ASSERT_TRUE(state().extractionResult);
    EXPECT_EQ(state().extractionResult->status, q("failed"));
    EXPECT_EQ(state().extractionResult->recordsStaged, 0);
    EXPECT_EQ(state().extractionResult->filesParsed, 0);
    EXPECT_EQ(state().extractionResult->warnings, QStringList { q("Extraction could not finish safely: disk full") });
    EXPECT_TRUE(state().previewRows.empty());
    // A failed extraction does not lead to a new listing of the runs.
    EXPECT_EQ(fakes.lists.load(), listsBefore);
    EXPECT_FALSE(state().isExtracting);
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedExtraction,
    ::testing::Values(ExtractionFailure { "extraction", true }, ExtractionFailure { "preview", false }),
    test::CaseNamed());

// Resuming finds the saved location whose directory_path equals the run's folder, here the second
// entry, and extracts from it without a new scan.
TEST_F(SourceControllerTest, AResumeRebuildsTheCandidateAndSwitchesTheSource)
{
    make();
    controller->chooseSource(q("Marg ERP"));
    fakes.locations = {
        { { QStringLiteral("directory_path"), QStringLiteral("/data/other") } },
        { { QStringLiteral("directory_path"), QStringLiteral("/data/Tally") },
            { QStringLiteral("software"), QStringLiteral("Tally") },
            { QStringLiteral("confidence"), QStringLiteral("medium") } },
    };
    fakes.extractionResult = test::extractionOf(q("complete"), 1);
    controller->resumeSavedJob(test::runRow(q("r7"), q("/data/Tally")));
    settle();
    // The resumed run becomes the current one, and the chosen source changes from Marg ERP to the
    // run's Tally.
    EXPECT_EQ(state().jobId, q("r7"));
    EXPECT_EQ(state().selectedSource, q("Tally"));
    EXPECT_EQ(fakes.extractedLocations, QStringList { q("/data/Tally") });
    EXPECT_EQ(fakes.extractedSources, QStringList { q("Tally") });
    EXPECT_FALSE(state().selection) << "the folder stays as it was";
    EXPECT_EQ(state().extractionResult->status, q("complete"));
}

// No saved location has the run's folder, so the resume stops before the extraction and the run
// does not become the current one.
TEST_F(SourceControllerTest, AResumeWithAMissingLocationReadsTheStateError)
{
    make();
    fakes.locations = { { { QStringLiteral("directory_path"), QStringLiteral("/data/other") } } };
    controller->resumeSavedJob(test::runRow(q("r7"), q("/data/Tally")));
    settle();
    EXPECT_EQ(state().error,
        q("Could not resume this run: Bad state: The saved source location is missing. Run a fresh "
          "scan for this folder."));
    EXPECT_EQ(fakes.extractions.load(), 0);
    EXPECT_FALSE(state().jobId);

    // A run without a confirmed folder does nothing.
    controller->resumeSavedJob(test::runRow(q("r8"), q("")));
    controller->resumeSavedJob(test::runRow(q("r9")));
    // The count is still 1 from the first resume, so a run with an empty or absent folder is
    // turned away before its locations are loaded.
    EXPECT_EQ(fakes.locationLoads.load(), 1);
}

TEST_F(SourceControllerTest, ReviewsOpenForARunWithAnId)
{
    make();
    controller->openSavedJobReview(test::runRow(q("r3")));
    controller->openSavedJobReview({});
    controller->openExtractedReview(); // no run yet
    // Neither the row without an id nor the call without a current run opens anything.
    EXPECT_EQ(fakes.reviewsOpened, QStringList { q("r3") });
}

TEST_F(SourceControllerTest, ClosingMidScanStopsItAndSavesNoRun)
{
    make();
    controller->chooseSource(q("Tally"));
    fakes.nextFolder = q("/media/usb");
    controller->browseFolder();
    fakes.scanResult = test::scanOf(3, 1);
    fakes.holdScan();
    controller->scanSelectedFolder();
    // Waits until the worker is inside the scan, so that closing really interrupts a running walk.
    QTRY_COMPARE(fakes.scans.load(), 1);
    controller.reset();
    // The walk sees its stop without being let go.
    QTRY_COMPARE_WITH_TIMEOUT(fakes.scansStopped.load(), 1, 2000);
    EXPECT_TRUE(fakes.pool.waitForDone(2000));
    // Gives the event loop time to deliver a late result, which would otherwise save a run after
    // the count had been read.
    QTest::qWait(50);
    EXPECT_EQ(fakes.saves.load(), 0);
}

TEST_F(SourceControllerTest, CancelStopsTheScanWithoutAnErrorOrARun)
{
    scanned(test::scanOf(3, 1));
    // Copied now, because the cancel clears the run id from the state.
    const QString earlierRun = *state().jobId;
    fakes.holdScan();
    controller->scanSelectedFolder();
    // 2, because scanned() has already run one scan to its end.
    QTRY_COMPARE(fakes.scans.load(), 2);
    controller->cancelScan();
    EXPECT_TRUE(state().isScanning) << "until the worker has wound down";
    EXPECT_TRUE(state().isCancellingScan);
    // No release() is needed: the held scan ends on the stop request alone.
    settle();
    EXPECT_EQ(fakes.scansStopped.load(), 1);
    EXPECT_FALSE(state().isScanning);
    EXPECT_FALSE(state().isCancellingScan);
    EXPECT_FALSE(state().error);
    // The second scan replaced the first one's result and run when it started, so a cancel leaves
    // neither behind.
    EXPECT_FALSE(state().scanResult);
    EXPECT_FALSE(state().jobId);
    EXPECT_EQ(fakes.saves.load(), 1) << "only the first scan, " << earlierRun.toStdString();

    // A scan after the cancel runs and saves as usual.
    controller->scanSelectedFolder();
    settle();
    EXPECT_TRUE(state().scanResult);
    EXPECT_EQ(fakes.saves.load(), 2);
    controller->cancelScan(); // nothing runs: nothing changes
    EXPECT_FALSE(state().isCancellingScan);
}

TEST_F(SourceControllerTest, TheSourceCannotChangeWhileAScanRuns)
{
    make();
    controller->chooseSource(q("Tally"));
    fakes.nextFolder = q("/media/usb");
    controller->browseFolder();
    fakes.scanResult = test::scanOf(3, 1);
    fakes.holdScan();
    controller->scanSelectedFolder();
    controller->chooseSource(q("Marg ERP"));
    EXPECT_EQ(state().selectedSource, q("Tally"));
    EXPECT_TRUE(state().selection);
    // A resume meanwhile extracts for its own run's source and leaves the chosen card.
    fakes.locations = { { { QStringLiteral("directory_path"), QStringLiteral("/data/Marg") } } };
    fakes.extractionResult = test::extractionOf(q("complete"), 1);
    controller->resumeSavedJob(test::runRow(q("r7"), q("/data/Marg"), 0, q("Marg ERP")));
    // settle() cannot be used here, because the held scan would keep the number of pending waits
    // above zero.
    QTRY_COMPARE(fakes.extractionsFinished.load(), 1);
    EXPECT_EQ(state().selectedSource, q("Tally"));
    EXPECT_EQ(fakes.extractedSources, QStringList { q("Marg ERP") });
    fakes.release();
    settle();
    // Checked again after everything has finished, so a late step of the resume cannot have
    // switched the card either.
    EXPECT_EQ(state().selectedSource, q("Tally"));
    EXPECT_TRUE(state().scanResult);
}

TEST_F(SourceControllerTest, AnExtractionReadsForItsRunsSourceNotTheChosenCard)
{
    scanned(test::scanOf(3, 1));
    // A copy, since choosing another source clears the scan result that holds the candidates.
    const MigrationLocationCandidate candidate = state().scanResult->candidates.front();
    fakes.extractionResult = test::extractionOf(q("complete"), 2);
    // Another card after the scan: the run stays the Tally scan's.
    controller->chooseSource(q("Marg ERP"));
    controller->extractFromCandidate(candidate);
    settle();
    EXPECT_EQ(fakes.extractedSources, QStringList { q("Tally") });
    // A resumed Duruda run, then a candidate of it, reads for Duruda too.
    fakes.locations = { { { QStringLiteral("directory_path"), QStringLiteral("/data/Duruda") } } };
    // With nothing running, the resume makes Duruda the run's source. Choosing Tally afterwards
    // changes only the card, so the same candidate is then read for Duruda.
    controller->resumeSavedJob(test::runRow(q("r9"), q("/data/Duruda"), 0, q("Duruda")));
    settle();
    controller->chooseSource(q("Tally"));
    controller->extractFromCandidate(candidate);
    settle();
    // In order: the candidate of the Tally scan, the resume, and the candidate again under the
    // resumed run.
    EXPECT_EQ(fakes.extractedSources, (QStringList { q("Tally"), q("Duruda"), q("Duruda") }));
}

// Unlike a scan, an extraction is not stopped by closing the page; only its follow-up steps, the
// preview and the new listing, are dropped.
TEST_F(SourceControllerTest, ClosingMidExtractionLetsItFinishButReadsNoPreview)
{
    scanned(test::scanOf(3, 1));
    fakes.extractionResult = test::extractionOf(q("complete"), 4);
    fakes.holdExtraction();
    const int listsBefore = fakes.lists.load();
    controller->extractFromCandidate(state().scanResult->candidates.front());
    // Makes sure the extraction has begun before the controller goes away.
    QTRY_COMPARE(fakes.extractions.load(), 1);
    controller.reset();
    fakes.release();
    fakes.pool.waitForDone();
    // Turns the event loop once the worker is done, so that a follow-up step that was still queued
    // would show in the counts below.
    QTest::qWait(50);
    EXPECT_EQ(fakes.extractionsFinished.load(), 1);
    EXPECT_EQ(fakes.previews.load(), 0);
    EXPECT_EQ(fakes.lists.load(), listsBefore);
}

} // namespace
