// The whole migration journey as the program wires it, by keyboard only, on a small real tree:
// from "Settings & More" to the Data Migration page, a Tally scan saved as a run, the
// extraction with its preview, the review over the page and back.
#include "app/migration_work_pool.h"
#include "app/screen_registry.h"
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/platform/file_system.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "features/billing/presentation/bloc/counter_books.h"
#include "more/data/migration_extraction_service.h"
#include "more/data/migration_staging_store.h"
#include "more/presentation/pages/migration/migration_review_workspace_controller.h"
#include "more/presentation/pages/migration/migration_review_workspace_screen.h"
#include "more/presentation/pages/migration/migration_source_widgets.h"
#include "more/presentation/pages/migration_source_selection_screen.h"
#include "more/presentation/pages/more_screen.h"
#include "support/memory_settings_storage.h"
#include "support/screenshots.h"
#include "support/signed_in_session.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <atomic>

using namespace tarvello;
using namespace tarvello::migration_source;
using tarvello::test::q;

namespace {

// This machine's file system, except that while `holdLists` is set listing a folder waits, and
// while `holdFiles` is set resolving a file does (what extraction does first with each file),
// as on a slow network drive; `release()` lets every waiting call go.
class HoldingFileSystem final : public FileSystem
{
public:
    // Mutable because the file system's methods are const, and atomic because the test arms it on
    // its own thread while workers read it.
    mutable std::atomic<bool> holdLists { false };
    mutable std::atomic<bool> holdFiles { false };
    // Counts the calls that have come to the gate and never goes down, so a second held call shows
    // as 2 even while the first still waits.
    mutable std::atomic<int> waiting { 0 };

    // Far more permits than there are held calls, so one release is enough; the spare ones let a
    // later hold pass at once.
    void release() { _gate.release(1000); }

    QString absolute(const QString &path) const override { return _native->absolute(path); }
    FileStatus status(const QString &path, LinkHandling links) const override { return _native->status(path, links); }
    std::unique_ptr<DirectoryListing> list(const QString &folder) const override
    {
        // `exchange` reads and disarms in one step: exactly one listing waits for each time the
        // flag is set, even if several threads arrive together.
        if (holdLists.exchange(false))
            wait();
        return _native->list(folder);
    }
    std::unique_ptr<FileReader> openForReading(const QString &path, qint64 offset) const override
    {
        return _native->openForReading(path, offset);
    }
    QString resolveLinks(const QString &path) const override
    {
        // The ending is tested first, so resolving a folder or another kind of file doesn't use up
        // the hold.
        if (path.endsWith(QLatin1String(".xml")) && holdFiles.exchange(false))
            wait();
        return _native->resolveLinks(path);
    }

private:
    void wait() const
    {
        // Counted before blocking; otherwise the test would never see the count rise while the
        // call is held.
        ++waiting;
        // Bounded, so that a failing test ends instead of hanging.
        _gate.tryAcquire(1, 30000);
    }

    std::shared_ptr<FileSystem> _native = makeNativeFileSystem();
    mutable QSemaphore _gate;
};

// Puts the messages into a Tally import envelope exactly as given, so they must already be
// well-formed XML, with signs such as `&` escaped by the caller.
QByteArray tallyExport(const QString &messages)
{
    return (QStringLiteral("<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>"
                           "<REQUESTDESC><REPORTNAME>All Masters</REPORTNAME></REQUESTDESC><REQUESTDATA>")
        + messages + QStringLiteral("</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>"))
        .toUtf8();
}

// Runs the real app window against a temporary folder tree, with the file dialog replaced. Tests
// move through the router, the keyboard helpers or a page's controller, and wait with the QTRY
// macros because scans and extractions end on worker threads.
class MigrationJourneyTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        sqlite::DatabaseFactory::installNative();
        // The business database and the staging data below both go under the test's temporary
        // folder, away from the user's own files.
        DatabaseHelper::setBaseFolders(tempPath(q("local")), tempPath(q("roaming")));
        MigrationStagingStore::setDataFolder(tempPath(q("staging")));
        // The store is one instance for the whole program, so it is reset after its folder changes
        // and starts without an earlier test's state.
        MigrationStagingStore::instance().closeAndReset();
        AuthSession::setInstance(std::make_shared<test::SignedInSession>());
        selector = std::make_shared<FakeFileSelector>();
        platform::setFileSelector(selector);
        registerScreens();

        // Later checks compare whole paths as text. The canonical form avoids a mismatch when the
        // temporary folder is itself reached through a link.
        root = QDir(tempDir.path()).canonicalPath() + q("/Drive");
        // This file and the next share one folder, which gives the scan a single location with two
        // files; the "Extracting 0/2" and "2/2" labels come from that.
        test::writeFile(root + q("/TallyPrime/Data/Company/Masters.xml"),
            tallyExport(q("<TALLYMESSAGE><LEDGER NAME=\"Ravi Traders\"><PARENT>Sundry Debtors</PARENT></LEDGER>"
                          "<STOCKITEM NAME=\"Soap\"/></TALLYMESSAGE>")));
        test::writeFile(root + q("/TallyPrime/Data/Company/Ledgers.xml"),
            tallyExport(q("<TALLYMESSAGE><LEDGER NAME=\"Gupta Stores\"><PARENT>Sundry Creditors</PARENT></LEDGER>"
                          "</TALLYMESSAGE>")));
        test::writeFile(root + q("/Photos/holiday.txt"), "not a data file");
    }
    // The order matters: the app goes first so that its pages start no more work, then both pools
    // run dry, then results already posted are delivered. Only after that are the stores closed,
    // as a worker still running could be using them.
    void TearDown() override
    {
        app.reset();
        migrationWorkPool().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        AuthSession::setInstance(nullptr);
        MigrationStagingStore::instance().closeAndReset();
        // Clears the folder set for this test, whose temporary path must not be used by a later
        // one.
        MigrationStagingStore::setDataFolder({});
        DatabaseHelper::instance().closeAndReset();
        PlatformTest::TearDown();
    }
    void start()
    {
        TarvelloApp::Deps deps;
        deps.settingsStorage = std::make_shared<test::MemorySettingsStorage>();
        app = std::make_unique<TarvelloApp>(deps);
        app->resize(1280, 800);
        app->show();
        QApplication::setActiveWindow(app.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
        app->router()->go(q("/more"));
        // Waits, since the page may only appear after the event loop has run.
        QTRY_VERIFY(page<MoreScreen>());
    }
    // Null while a page of another type is showing, which is what lets `QTRY_VERIFY(page<T>())`
    // wait for a page to arrive.
    template<typename T> T *page() const { return qobject_cast<T *>(app->router()->currentPage()); }
    QString location() const { return app->router()->currentLocation(); }
    // Gives the widget focus as Tab would, then sends the key. A lookup that found nothing ends as
    // a failed check instead of a crash.
    static void pressOn(QWidget *widget, Qt::Key key = Qt::Key_Space)
    {
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, key);
    }
    // Presses Tab until `match` holds for the focused widget.
    static bool tabUntil(const std::function<bool(QWidget *)> &match)
    {
        // The focused widget is tested before a key is sent, so one that already matches needs no
        // Tab. The limit ends the search when the tab order goes round without a match.
        for (int i = 0; i < 200; ++i) {
            QWidget *focus = QApplication::focusWidget();
            if (focus && match(focus))
                return true;
            if (!focus)
                return false;
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        return false;
    }
    static bool tabTo(const char *name)
    {
        return tabUntil([name](QWidget *widget) { return widget->objectName() == QLatin1String(name); });
    }
    // Acts on whatever has focus, so call it only after a successful `tabTo` or `tabUntil`.
    static void press(Qt::Key key = Qt::Key_Space) { QTest::keyClick(QApplication::focusWidget(), key); }

    std::shared_ptr<FakeFileSelector> selector;
    std::unique_ptr<TarvelloApp> app;
    QString root;
};

// The run's id ties the stages together: the scan creates it, the extraction fills it, and the
// review must open on it. The `screen` pointer is kept throughout, because returning from the
// review must show the same page object with its state, whereas leaving for "Settings & More" and
// coming in again must give a new one.
TEST_F(MigrationJourneyTest, FromMoreThroughScanExtractionAndReviewAndBack)
{
    start();
    auto *more = page<MoreScreen>();
    EXPECT_EQ(more->findChild<QLabel *>(q("businessGroupLabel"))->text(), q("BUSINESS & INVOICING"));
    auto *tile = more->findChild<QWidget *>(q("migrateDataTile"));
    EXPECT_EQ(tile->findChild<QLabel *>(q("entryTitleLabel"))->text(), q("Migrate Data"));
    EXPECT_EQ(tile->findChild<QLabel *>(q("entrySubtitleLabel"))->text(), q("From Marg ERP, Duruda or Tally"));
    EXPECT_TRUE(test::loneAmpersands(more).isEmpty());
    test::saveScreenshot(more, q("more_screen"));
    pressOn(more->findChild<QWidget *>(q("migrateDataTile")), Qt::Key_Return);
    QTRY_VERIFY(page<MigrationSourceSelectionScreen>());
    EXPECT_EQ(location(), q("/more/migrate-data"));
    auto *screen = page<MigrationSourceSelectionScreen>();
    MigrationSourceSelectionController &controller = screen->controller();
    EXPECT_FALSE(screen->findChild<QWidget *>(q("migrationTitleBar"))->isVisible()) << "the shell's top bar names it";

    // Tab and Space choose Tally.
    screen->findChild<SourceCard *>(q("sourceCard"))->setFocus(Qt::TabFocusReason);
    // Picked by label rather than with `tabTo`, since the object name alone doesn't tell one
    // source's card from another's.
    ASSERT_TRUE(tabUntil([](QWidget *widget) {
        auto *card = qobject_cast<SourceCard *>(widget);
        return card && card->label() == QLatin1String("Tally");
    }));
    press();
    EXPECT_EQ(controller.state().selectedSource, q("Tally"));

    // The replaced dialog answers with this folder, so it has to be set before Browse is pressed.
    selector->setNextFolder(root);
    ASSERT_TRUE(tabTo("browseButton"));
    press();
    QTRY_VERIFY(controller.state().selection);
    EXPECT_EQ(controller.state().selection->path, root);
    // Exactly one title also means that the dialog was opened just once.
    EXPECT_EQ(selector->titles(), QStringList { q("Select a drive or folder to scan for company data") });

    ASSERT_TRUE(tabTo("scanButton"));
    press();
    // Both conditions are needed: the scan must be over and its run must have been saved under an
    // id.
    QTRY_VERIFY_WITH_TIMEOUT(controller.state().jobId && !controller.state().isScanning, 10000);
    // A copy, because it is compared again after the review has been opened and closed.
    const QString jobId = *controller.state().jobId;
    EXPECT_EQ(screen->findChild<QLabel *>(q("runLineLabel"))->text(),
        q("Discovery saved locally · Job ") + jobId.left(8) + q(" · separate migration database"));
    ASSERT_FALSE(controller.state().scanResult->candidates.empty());
    // The location offered is the folder that directly holds the exports, not the drive chosen
    // above it.
    EXPECT_EQ(controller.state().scanResult->candidates.front().directoryPath, root + q("/TallyPrime/Data/Company"));

    // Every progress report shows "Extracting i/n" on the button it was pressed on.
    QStringList labels;
    // The label is read at each report because polling could miss a short-lived text. Qt calls
    // slots in the order they were connected, so this one runs after those the page connected
    // earlier.
    QObject::connect(&controller, &MigrationSourceSelectionController::progressChanged, screen,
        [&labels, screen] { labels << screen->findChild<QPushButton *>(q("confirmExtractButton"))->text(); });
    ASSERT_TRUE(tabTo("confirmExtractButton"));
    // In button text Qt takes a single `&` as a shortcut mark; the doubled one shows as one
    // ampersand.
    EXPECT_EQ(qobject_cast<QPushButton *>(QApplication::focusWidget())->text(), q("Confirm this location && extract"));
    press();
    QTRY_VERIFY_WITH_TIMEOUT(controller.state().extractionResult && !controller.state().isExtracting, 10000);
    // 0/2 is reported before the first file is done and 2/2 after the last. The report between
    // them isn't required here.
    EXPECT_TRUE(labels.contains(q("Extracting 0/2"))) << labels.join(q(", ")).toStdString();
    EXPECT_TRUE(labels.contains(q("Extracting 2/2"))) << labels.join(q(", ")).toStdString();
    EXPECT_EQ(controller.state().extractionResult->status, q("complete"));
    // The expected number comes from the result itself, and the heading and the preview rows must
    // agree with it, so no record count is fixed here.
    const qint64 staged = controller.state().extractionResult->recordsStaged;
    EXPECT_GT(staged, 0);
    EXPECT_EQ(screen->findChild<QLabel *>(q("previewHeadingLabel"))->text(),
        q("Extracted data preview (") + QString::number(staged) + q(")"));
    EXPECT_EQ(qsizetype(screen->findChildren<QWidget *>(q("previewRow")).size()), qsizetype(staged));

    // The review opens over the page without a location of its own.
    ASSERT_TRUE(tabTo("reviewExtractedButton"));
    press();
    QTRY_VERIFY(page<MigrationReviewWorkspaceScreen>());
    EXPECT_EQ(location(), q("/more/migrate-data"));
    auto *review = page<MigrationReviewWorkspaceScreen>();
    EXPECT_EQ(review->controller().runId(), jobId);
    // Lets the review finish loading before it is left.
    QTRY_VERIFY(!review->controller().state().loading);

    pressOn(review->findChild<QWidget *>(q("backButton")));
    // Comparing pointers shows that the page was kept beneath the review and not built again.
    QTRY_COMPARE(page<MigrationSourceSelectionScreen>(), screen);
    EXPECT_EQ(controller.state().jobId, jobId);
    EXPECT_EQ(controller.state().extractionResult->recordsStaged, staged);
    EXPECT_EQ(screen->findChild<QLabel *>(q("extractionTitleLabel"))->text(), q("Stage 2 extraction · COMPLETE"));

    // Back again: the shell's back button returns to "Settings & More".
    pressOn(app->findChild<QWidget *>(q("topBarBackButton")));
    QTRY_VERIFY(page<MoreScreen>());
    EXPECT_EQ(location(), q("/more"));

    // A page opened again starts fresh, with the run listed and resumable.
    pressOn(page<MoreScreen>()->findChild<QWidget *>(q("migrateDataTile")), Qt::Key_Return);
    QTRY_VERIFY(page<MigrationSourceSelectionScreen>());
    auto *again = page<MigrationSourceSelectionScreen>();
    EXPECT_FALSE(again->controller().state().selectedSource);
    // The saved runs may arrive after the page is shown, hence the wait.
    QTRY_VERIFY(!again->controller().state().savedJobs.empty());
    QTRY_VERIFY(again->findChild<QPushButton *>(q("resumeExtractionButton")));
}

// Shows that migration work doesn't take threads from the screens' pool. That pool is cut to two
// threads, and one extraction and one scan are then held on the disk; if they ran there, both
// threads would be taken and the counter's read could not start until the release.
TEST_F(MigrationJourneyTest, TheCounterReadsWhileAScanAndAnExtractionWaitOnTheDisk)
{
    // A shop PC with two cores: the screens' pool has two threads.
    QThreadPool *screens = QThreadPool::globalInstance();
    // The global pool outlives this test, so its size is remembered here and put back at the end.
    const int screenThreads = screens->maxThreadCount();
    screens->setMaxThreadCount(2);
    auto disk = std::make_shared<HoldingFileSystem>();
    // Installed before the app is built, so that file work started by its pages goes through the
    // holding disk.
    platform::setFileSystem(disk);
    start();
    // The business database is opened and the counter's read warmed up before the disk waits.
    QFuture<QString> warm = counter_books::previewInvoiceNumber(QDateTime::currentDateTime());
    QTRY_VERIFY_WITH_TIMEOUT(warm.isFinished(), 10000);

    app->router()->go(q("/more/migrate-data"));
    QTRY_VERIFY(page<MigrationSourceSelectionScreen>());
    MigrationSourceSelectionController &controller = page<MigrationSourceSelectionScreen>()->controller();
    controller.chooseSource(q("Tally"));
    selector->setNextFolder(root);
    controller.browseFolder();
    controller.scanSelectedFolder();
    QTRY_VERIFY_WITH_TIMEOUT(controller.state().jobId && !controller.state().isScanning, 10000);
    // A copy, because the scan started below can replace the result it comes from.
    const MigrationLocationCandidate candidate = controller.state().scanResult->candidates.front();

    // An extraction waits on its first file, and a new scan on its first folder.
    disk->holdFiles = true;
    controller.extractFromCandidate(candidate);
    // Reaching 1 proves that the extraction is the call being held. Only then is the second hold
    // armed, so the rise to 2 can only mean the scan.
    QTRY_COMPARE_WITH_TIMEOUT(disk->waiting.load(), 1, 10000);
    disk->holdLists = true;
    controller.scanSelectedFolder();
    QTRY_COMPARE_WITH_TIMEOUT(disk->waiting.load(), 2, 10000);
    // Both flags together show that the page lets a scan start while an extraction is still
    // running.
    EXPECT_TRUE(controller.state().isScanning);
    EXPECT_TRUE(controller.state().isExtracting);

    // The counter's next invoice number comes back at once.
    QElapsedTimer clock;
    clock.start();
    QFuture<QString> number = counter_books::previewInvoiceNumber(QDateTime::currentDateTime());
    // A bounded loop of its own rather than a QTRY macro: a macro would leave the test on failure,
    // before the disk is released, with the workers still held.
    while (!number.isFinished() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(number.isFinished()) << "the counter's read waited behind migration work";

    disk->release();
    QTRY_VERIFY_WITH_TIMEOUT(!controller.state().isScanning && !controller.state().isExtracting, 20000);
    EXPECT_TRUE(number.isFinished());
    // `result()` blocks on an unfinished future, so it is read only after the disk has been let
    // go.
    EXPECT_FALSE(number.result().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(controller.pendingWaits(), 0, 10000);
    // Put back after the migration work has ended, for the tests that follow.
    screens->setMaxThreadCount(screenThreads);
    // The migration pool has kept its own limit, untouched by the change to the global pool.
    EXPECT_EQ(migrationWorkPool().maxThreadCount(), kMigrationWorkThreads);
}

// Two extractions of one run are made to overlap. The first is started directly on a separate
// thread and stopped inside its first progress report; the second comes from the resume button of
// a newly opened page. The second must end as a refusal, and the first must still finish with its
// records intact.
TEST_F(MigrationJourneyTest, AResumeOnAPageOpenedDuringARunIsRefusedAndTheRunGoesOn)
{
    // A saved run whose folder is being extracted by an earlier page's run.
    start();
    pressOn(page<MoreScreen>()->findChild<QWidget *>(q("migrateDataTile")), Qt::Key_Return);
    QTRY_VERIFY(page<MigrationSourceSelectionScreen>());
    auto *first = page<MigrationSourceSelectionScreen>();
    first->controller().chooseSource(q("Tally"));
    selector->setNextFolder(root);
    first->controller().browseFolder();
    first->controller().scanSelectedFolder();
    QTRY_VERIFY_WITH_TIMEOUT(first->controller().state().jobId && !first->controller().state().isScanning, 10000);
    const QString jobId = *first->controller().state().jobId;
    const QString folder = first->controller().state().scanResult->candidates.front().directoryPath;
    // Bind the run to its folder, as a first extraction does, so that it can be resumed.
    MigrationStagingStore::instance().confirmDataLocationAndStartExtraction(folder, jobId);

    // A run of the same job holds the job's lock on a worker of its own until the page below
    // resumes it.
    QSemaphore holding, letGo;
    // A pool of its own, so the blocked run takes no thread from the app's pools.
    QThreadPool runner;
    // Starts as "failed", so the last checks can pass only if the worker has stored a real result
    // here.
    MigrationExtractionResult firstRun(q("failed"), 0, 0, 0, 0, {});
    // Everything is captured by reference, so these locals must stay alive until the wait for the
    // runner below.
    runner.start([&] {
        firstRun = extractMigrationJobFromLocation(
            folder, jobId,
            [&](const MigrationExtractionProgress &progress) {
                // At the report with no file completed the run signals `holding` and then sleeps
                // on `letGo`. Later reports, with a higher count, pass straight through.
                if (progress.completedFiles == 0) {
                    holding.release();
                    letGo.acquire();
                }
            },
            q("Tally"));
    });
    // Blocks until the first run has reported, so the page can't try its resume before that run is
    // under way.
    holding.acquire();

    // The page opened again lists the run; its resume is refused while the first run goes on.
    pressOn(app->findChild<QWidget *>(q("topBarBackButton")));
    QTRY_VERIFY(page<MoreScreen>());
    pressOn(page<MoreScreen>()->findChild<QWidget *>(q("migrateDataTile")), Qt::Key_Return);
    QTRY_VERIFY(page<MigrationSourceSelectionScreen>());
    auto *again = page<MigrationSourceSelectionScreen>();
    // The button depends on the saved runs, which may arrive after the page itself.
    QTRY_VERIFY(again->findChild<QPushButton *>(q("resumeExtractionButton")));
    pressOn(again->findChild<QPushButton *>(q("resumeExtractionButton")));
    // The refusal comes back as an ordinary result, so this waits for a result and not only for
    // the flag to drop.
    QTRY_VERIFY_WITH_TIMEOUT(
        again->controller().state().extractionResult && !again->controller().state().isExtracting, 10000);
    EXPECT_EQ(again->controller().state().extractionResult->status, q("failed"));
    // `value(0)` yields an empty text when there are no warnings, so that case fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(again->controller().state().extractionResult->warnings.value(0),
        q("This migration run is already being extracted."));
    EXPECT_EQ(again->findChild<QLabel *>(q("extractionTitleLabel"))->text(), q("Stage 2 extraction · FAILED"));

    // Let go only after the refusal has been checked; earlier, the first run could finish and the
    // resume would no longer overlap it.
    letGo.release();
    // The worker writes `firstRun` without a lock, so it may be read only once the runner is done.
    runner.waitForDone();
    EXPECT_EQ(firstRun.status, q("complete"));
    EXPECT_GT(firstRun.recordsStaged, 0);
    // The store holds exactly what the first run counted, so the refused resume neither added
    // records nor removed them.
    EXPECT_EQ(MigrationStagingStore::instance().stagedRecordCount(jobId), firstRun.recordsStaged);
}

} // namespace
