// Start-up order, recovery screen, error panel, exit listener and the root view's themes.
#include "app/app_entry.h"
#include "app/screen_registry.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/presentation/app_exit.h"
#include "core/presentation/main_navigation_wrapper.h"
#include "core/presentation/screen_error_panel.h"
#include "core/presentation/startup_error_app.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "features/backup/domain/sync_coordinator_service.h"
#include "more/data/migration_staging_store.h"
#include "support/memory_settings_storage.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "sync_test_doubles.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace tarvello;

namespace {

using test::MemorySettingsStorage;

// Follows the application from start-up to exit: the step order and recovery after a failed step,
// a screen that cannot be built, the exit request with changes still pending, and a root view that
// follows settings and sign-in. Start-up tests run the recorded steps, whose failure is steered by
// two fields of the fixture. Exit tests feed the sync coordinator from a rig on the stack. The
// factory and the exit listener hold references to such locals, so each of these tests removes
// them before it ends. The session and the coordinator are shared by the process and are reset
// around every test.
class EntryTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        AuthSession::setInstance(nullptr);
        SyncCoordinatorService::resetInstance();
        // The root view shows what the screen registry registered, as the program does.
        registerScreens();
    }
    void TearDown() override
    {
        SyncCoordinatorService::resetInstance();
        AuthSession::setInstance(nullptr);
        PlatformTest::TearDown();
    }

    // Steps that record themselves; `failAt` throws there while `fault` holds.
    StartupSteps recordingSteps()
    {
        StartupSteps steps;
        // Builds one step per name. The step keeps a pointer to the fixture, so it may run only
        // while the test is alive.
        const auto record = [this](const char *name) {
            return [this, name] {
                // Recorded before the throw, so a failing step still appears in the list.
                order.append(QLatin1String(name));
                // Both fields are read when the step runs, not when it is built. A test can
                // therefore clear the fault and let the same steps succeed on a reload.
                if (fault && failAt == QLatin1String(name))
                    throw std::runtime_error("SQLite library could not be loaded");
            };
        };
        steps.installErrorHooks = record("errorHooks");
        steps.configInit = record("config");
        steps.checkSqlite = record("sqliteCheck");
        steps.chooseSqliteEngine = record("sqliteEngine");
        steps.restoreSignIn = record("signIn");
        steps.setDataChangeHook = record("dataChangeHook");
        steps.installExitListener = record("exitListener");
        // Written out because it has to return a widget. It does not go through the recorder, so
        // failAt has no effect on it. The view shares the fixture's storage, which lets a test
        // prepare rows and read back what was saved.
        steps.buildRootView = [this]() -> QWidget * {
            order.append(QStringLiteral("rootView"));
            TarvelloApp::Deps deps;
            deps.settingsStorage = storage;
            return new TarvelloApp(deps);
        };
        steps.startUpdateCheck = record("updateCheck");
        return steps;
    }

    std::shared_ptr<MemorySettingsStorage> storage = std::make_shared<MemorySettingsStorage>();
    QStringList order;
    QString failAt;
    bool fault = false;
};

TEST_F(EntryTest, StepsRunInOrder)
{
    QMainWindow window;
    runStartup(window, recordingSteps());
    // The whole list is compared, so a step that is missing, repeated or moved fails the test.
    EXPECT_EQ(order,
        (QStringList { QStringLiteral("errorHooks"), QStringLiteral("config"), QStringLiteral("sqliteCheck"),
            QStringLiteral("sqliteEngine"), QStringLiteral("signIn"), QStringLiteral("dataChangeHook"),
            QStringLiteral("exitListener"), QStringLiteral("rootView"), QStringLiteral("updateCheck") }));
    EXPECT_NE(window.findChild<TarvelloApp *>(), nullptr);
}

// Runs start-up three times in one window: the first run and the first reload fail at the SQLite
// check, and the second reload succeeds.
TEST_F(EntryTest, FailedStepShowsRecoveryAndReloadRetries)
{
    failAt = QStringLiteral("sqliteCheck");
    fault = true;
    QMainWindow window;
    window.resize(1000, 700);
    runStartup(window, recordingSteps());
    auto *recovery = qobject_cast<StartupErrorApp *>(window.centralWidget());
    ASSERT_NE(recovery, nullptr);
    // A throwing step ends the run: nothing after the SQLite check is reached, neither the root
    // view nor the update check.
    EXPECT_FALSE(order.contains(QStringLiteral("rootView")));
    EXPECT_FALSE(order.contains(QStringLiteral("updateCheck")));
    EXPECT_EQ(recovery->findChild<QLabel *>(QStringLiteral("recoveryErrorLabel"))->text(),
        QStringLiteral("SQLite library could not be loaded"));
    window.show();
    test::saveScreenshotAsShown(&window, QStringLiteral("startup_recovery")); // always light

    // Still failing: a fresh recovery screen.
    auto *reload = recovery->findChild<QPushButton *>(QStringLiteral("reloadButton"));
    reload->setFocus();
    QTest::keyClick(reload, Qt::Key_Space);
    // The old screen may already be deleted here, so its pointer is only compared and the new
    // screen is fetched from the window.
    QTRY_VERIFY(window.centralWidget() != recovery);
    auto *second = qobject_cast<StartupErrorApp *>(window.centralWidget());
    ASSERT_NE(second, nullptr);

    // The fault is gone: the root view replaces the recovery screen.
    fault = false;
    // Without this the first entry would come from the first attempt. The check below then shows
    // that a reload starts again from the very first step, not from the one that failed.
    order.clear();
    reload = second->findChild<QPushButton *>(QStringLiteral("reloadButton"));
    reload->setFocus();
    QTest::keyClick(reload, Qt::Key_Space);
    QTRY_VERIFY(qobject_cast<TarvelloApp *>(window.centralWidget()) != nullptr);
    EXPECT_EQ(order.first(), QStringLiteral("errorHooks"));
    EXPECT_EQ(order.last(), QStringLiteral("updateCheck"));
}

TEST_F(EntryTest, FailingScreenShowsTheRedPanelAndTheRestWorks)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("otherLineEdit"));
    layout->addWidget(field);
    // The guard catches the builder's exception and returns a panel in the screen's place, so the
    // caller adds the result to its layout like any other widget. The panel shows the exception's
    // own text below a fixed heading.
    QWidget *screen = buildScreenGuarded(
        []() -> QWidget * { throw std::runtime_error("Null check operator"); }, QStringLiteral("/items"), &window);
    layout->addWidget(screen);
    window.show();
    ASSERT_NE(qobject_cast<ScreenErrorPanel *>(screen), nullptr);
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("errorHeadingLabel"))->text(),
        QStringLiteral("🚨 UI Error Detected"));
    EXPECT_EQ(
        screen->findChild<QLabel *>(QStringLiteral("errorTextLabel"))->text(), QStringLiteral("Null check operator"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("still works"));
    EXPECT_EQ(field->text(), QStringLiteral("still works"));
    test::saveScreenshot(&window, QStringLiteral("screen_error_panel"));
}

TEST_F(EntryTest, ExitWithNothingPendingGoesAheadAtOnce)
{
    test::SyncRig rig;
    SyncCoordinatorService::setDependencyFactory([&rig] { return rig.deps(); });
    int vaultCopies = 0;
    int questions = 0;
    // The comma expression counts the question and then answers "do not quit". A question asked by
    // mistake would show twice: in the counter and in a false result.
    ExitRequestHandler::install([&vaultCopies] { ++vaultCopies; }, [&questions] { return ++questions, false; });
    EXPECT_TRUE(requestApplicationExit(std::chrono::milliseconds(1000)));
    EXPECT_EQ(vaultCopies, 1);
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(rig.vault->uploadsAtMs.isEmpty());
    // The listener refers to the two counters and the factory to the rig, so both are removed
    // before these locals go out of scope.
    setExitRequestListener({});
    SyncCoordinatorService::setDependencyFactory({});
}

TEST_F(EntryTest, ExitOnlineUploadsTheLastChangesWithoutAsking)
{
    test::SyncRig rig;
    SyncCoordinatorService::setDependencyFactory([&rig] { return rig.deps(); });
    int questions = 0;
    ExitRequestHandler::install({}, [&questions] { return ++questions, false; });
    // Marks a change as pending, which is what makes the exit request try an upload.
    SyncCoordinatorService::instance().notifyDataChanged();
    EXPECT_TRUE(requestApplicationExit(std::chrono::milliseconds(5000)));
    // Exactly one upload: the exit sends the pending change once and does not repeat it.
    EXPECT_EQ(rig.vault->uploadsAtMs.size(), 1);
    EXPECT_EQ(questions, 0);
    EXPECT_FALSE(SyncCoordinatorService::instance().hasPendingChanges());
    setExitRequestListener({});
    SyncCoordinatorService::setDependencyFactory({});
}

TEST_F(EntryTest, ExitOfflineTriesOnceThenTheUserDecides)
{
    test::SyncRig rig;
    rig.vault->failing = true;
    SyncCoordinatorService::setDependencyFactory([&rig] { return rig.deps(); });
    // One notification serves both rounds of the loop, because a failed upload leaves the change
    // pending.
    SyncCoordinatorService::instance().notifyDataChanged();
    for (const bool quit : { true, false }) {
        int questions = 0;
        ExitRequestHandler::install({}, [&questions, quit] { return ++questions, quit; });
        // Failed attempts are recorded too, so the second round has to count from the number
        // already there.
        const qsizetype attemptsBefore = rig.vault->uploadsAtMs.size();
        // With the upload failed, the result is the user's answer: true in the first round, false
        // in the second.
        EXPECT_EQ(requestApplicationExit(std::chrono::milliseconds(5000)), quit);
        EXPECT_EQ(rig.vault->uploadsAtMs.size(), attemptsBefore + 1); // one last attempt
        EXPECT_EQ(questions, 1);
        EXPECT_TRUE(SyncCoordinatorService::instance().hasPendingChanges());
    }
    setExitRequestListener({});
    SyncCoordinatorService::setDependencyFactory({});
}

TEST_F(EntryTest, ExitQuestionQuitsOnEnterAndStaysOnEscape)
{
    QMainWindow window;
    window.resize(480, 320);
    window.show();
    window.activateWindow();
    for (const auto &[key, quits] : { std::pair { Qt::Key_Return, true }, std::pair { Qt::Key_Escape, false } }) {
        // The question blocks in its own event loop, so the key press is queued beforehand and
        // runs once the dialog is open. The key is copied into the lambda under a new name.
        QTimer::singleShot(0, [pressed = key] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), QStringLiteral("quitWithChangesPendingDialog"));
            // This is the object name QMessageBox gives its own text label.
            auto *text = dialog->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(),
                QStringLiteral("Your latest changes are saved on this computer but not yet in the cloud."));
            if (pressed == Qt::Key_Return)
                test::saveScreenshot(dialog, QStringLiteral("exit_changes_pending_dialog"));
            QTest::keyClick(dialog, pressed);
        });
        EXPECT_EQ(askQuitWithChangesPending(), quits);
    }
}

// The reset stands in for a restart: the second coordinator is a new object, so it can know of the
// pending change only from what was stored outside the first.
TEST_F(EntryTest, PendingFlagSurvivesARestart)
{
    test::SyncRig rig;
    // With the vault unavailable the change cannot be uploaded, so it stays pending until the
    // reset.
    rig.vault->available = false;
    SyncCoordinatorService::setDependencyFactory([&rig] { return rig.deps(); });
    SyncCoordinatorService::instance().notifyDataChanged();
    SyncCoordinatorService::resetInstance();
    EXPECT_TRUE(SyncCoordinatorService::instance().hasPendingChanges());
    // The second coordinator was also built from the rig, so it is dropped while the rig still
    // exists.
    SyncCoordinatorService::resetInstance();
    SyncCoordinatorService::setDependencyFactory({});
}

TEST_F(EntryTest, RootViewFollowsTheThemeSetting)
{
    platform::preferences().setValue(QStringLiteral("auth_is_logged_in"), true);
    platform::preferences().setValue(QStringLiteral("auth_onboarding_completed"), true);
    platform::preferences().setValue(QStringLiteral("businessName"), QStringLiteral("Sharma Kirana"));
    AuthSession::instance().init();
    // Stored before the view is built, so that its first load of the settings finds the light
    // theme.
    storage->rows.insert(QStringLiteral("themeMode"), QStringLiteral("light"));
    TarvelloApp::Deps deps;
    deps.settingsStorage = storage;
    TarvelloApp app(deps);
    app.resize(1280, 720);
    app.show();
    QTRY_VERIFY(!app.isDarkTheme());
    app.router()->go(QStringLiteral("/"));
    QTRY_VERIFY(app.router()->isShellShown() && app.router()->shell()->isWideLayout());
    test::saveScreenshotAsShown(&app, QStringLiteral("root_view_light"));
    QSignalSpy changed(&app.settingsBloc(), &SettingsBloc::stateChanged);
    // The change goes through the settings bloc, as an event, and the view follows the new state.
    // The same event also writes "dark" back to the storage, checked below.
    app.settingsBloc().add(ToggleTheme { true });
    QTRY_VERIFY(app.isDarkTheme());
    // The old look fades out, then the overlay is gone.
    EXPECT_NE(app.findChild<QLabel *>(QStringLiteral("themeFadeLabel")), nullptr);
    QTRY_COMPARE(app.findChild<QLabel *>(QStringLiteral("themeFadeLabel")), nullptr);
    EXPECT_EQ(storage->rows.value(QStringLiteral("themeMode")), QStringLiteral("dark"));
    // The number is read as red, green and blue, 9, 9 and 11, and the colour is opaque.
    EXPECT_EQ(app.palette().color(QPalette::Window), QColor(0x09090B));
    test::saveScreenshotAsShown(&app, QStringLiteral("root_view_dark"));
}

TEST_F(EntryTest, FreshInstallationStartsOnTheSplash)
{
    TarvelloApp::Deps deps;
    deps.settingsStorage = storage;
    TarvelloApp app(deps);
    // Read straight after construction, without showing the window or waiting: with no sign-in
    // stored, the splash is already the first location.
    EXPECT_EQ(app.router()->currentLocation(), QStringLiteral("/splash"));
}

TEST_F(EntryTest, SignOutForgetsPaymentDetailsAndOnboardingReloadsSettings)
{
    auto session = std::make_shared<PreferenceAuthSession>();
    // The test keeps this session and installs it for the application as well, so that its own
    // logout() and reload() calls reach the view.
    AuthSession::setInstance(session);
    PreferenceStore &prefs = platform::preferences();
    prefs.setValue(QStringLiteral("auth_is_logged_in"), true);
    prefs.setValue(QStringLiteral("auth_firebase_uid"), QStringLiteral("shop-a"));
    session->init();
    storage->rows.insert(QStringLiteral("upiId"), QStringLiteral("shopa@upi"));
    // The payment address is held in two places, the settings storage and the preferences. Signing
    // out has to empty both the loaded state and the preference.
    prefs.setValue(QStringLiteral("upiId"), QStringLiteral("shopa@upi"));
    TarvelloApp::Deps deps;
    deps.settingsStorage = storage;
    TarvelloApp app(deps);
    QTRY_COMPARE(app.settingsBloc().state().upiId, std::optional<QString>(QStringLiteral("shopa@upi")));

    session->logout();
    QTRY_VERIFY(!app.settingsBloc().state().upiId.has_value());
    EXPECT_FALSE(prefs.contains(QStringLiteral("upiId")));

    // A new account finishes onboarding as a pharmacy: the settings load again.
    storage->rows.clear();
    // The rows and the preferences are in place before reload(), which sets off the new load. With
    // the old rows gone, only this business type can make the state a pharmacy.
    storage->rows.insert(QStringLiteral("businessType"), QStringLiteral("Medical Store"));
    prefs.setValue(QStringLiteral("auth_is_logged_in"), true);
    prefs.setValue(QStringLiteral("auth_firebase_uid"), QStringLiteral("shop-b"));
    prefs.setValue(QStringLiteral("auth_onboarding_completed"), true);
    session->reload();
    QTRY_VERIFY(app.settingsBloc().state().isPharmacy());
}

TEST_F(EntryTest, TheSignInRestoreHandsTheAccountToTheMigrationStores)
{
    PreferenceStore &prefs = platform::preferences();
    prefs.setValue(QStringLiteral("auth_is_logged_in"), true);
    prefs.setValue(QStringLiteral("auth_user_email"), QStringLiteral("owner@shop.in"));
    prefs.setValue(QStringLiteral("auth_firebase_uid"), QStringLiteral("shop-a"));

    // An empty provider gives the default key. Setting it here keeps the first check independent
    // of what an earlier test installed.
    MigrationStagingStore::setAccountKeyProvider({});
    EXPECT_EQ(MigrationStagingStore::accountKey(), QStringLiteral("local_default_user"));

    // The staging file and raw copies then follow the restored account, not the default user.
    productionStartupSteps().restoreSignIn();
    // Both an email and a UID are stored; the UID is the one that becomes the account key.
    EXPECT_EQ(MigrationStagingStore::accountKey(), QStringLiteral("shop-a"));
    // The provider is static, so it would otherwise stay in place for later tests.
    MigrationStagingStore::setAccountKeyProvider({});
}

} // namespace
