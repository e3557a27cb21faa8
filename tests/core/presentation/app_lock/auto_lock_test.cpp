// The inactivity lock of the running application, on a clock under the test's hand.
#include "app/screen_registry.h"
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/presentation/app_lock/app_lock_screen.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/auto_lock_watcher.h"
#include "support/memory_settings_storage.h"
#include "support/test_support.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>

using namespace tarvello;

namespace {

using test::MemorySettingsStorage;

// Runs the whole application window and checks when the PIN lock takes over the screen. The
// fixture signs a user in, sets a master PIN with a five-minute limit and opens the shell at "/".
// Each test then advances the clock or sends keys, and waits in real time for the watcher's next
// comparison. A lock is checked from both sides: the visible screen with its route, and the lock
// service's own state.
constexpr qint64 kMinute = 60 * 1000;
// The watcher compares once a second; a comparison is let run within this.
constexpr int kCheckWaitMs = 3 * AutoLockWatcher::kCheckIntervalMs;

class AutoLockTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        // The manual clock goes in before the PIN is set, so the activity time recorded there and
        // the later comparisons use the same clock.
        platform::setClock(clock);
        DatabaseHelper::setBaseFolders(tempPath(QStringLiteral("local")), tempPath(QStringLiteral("roaming")));
        PreferenceStore &prefs = platform::preferences();
        prefs.setValue(QStringLiteral("auth_is_logged_in"), true);
        prefs.setValue(QStringLiteral("auth_onboarding_completed"), true);
        AuthSession::setInstance(nullptr);
        // init() picks up the two sign-in preferences, so they have to be written before it.
        AuthSession::instance().init();
        // The lock service is shared by the whole process; without the reset, a PIN or limit from
        // another test would still apply.
        lock().resetForTests();
        lock().setMasterPin(QStringLiteral("2580")); // unlocked, activity now
        lock().setAutoLockTimeoutMinutes(5);

        // The lock screen and the shell are the screens the program registers.
        registerScreens();
        TarvelloApp::Deps deps;
        deps.settingsStorage = std::make_shared<MemorySettingsStorage>();
        app = std::make_unique<TarvelloApp>(deps);
        app->resize(1280, 720);
        app->show();
        QApplication::setActiveWindow(app.get());
        app->router()->go(QStringLiteral("/"));
        QTRY_VERIFY(app->router()->isShellShown());
    }
    void TearDown() override
    {
        // The window goes before the services it uses. The database is closed only after
        // background work has ended, and its folders are cleared last.
        app.reset();
        DatabaseHelper::waitForBackgroundWork();
        DatabaseHelper::instance().closeAndReset();
        DatabaseHelper::clearBaseFolders();
        AuthSession::setInstance(nullptr);
        lock().resetForTests();
        PlatformTest::TearDown();
    }
    AppLockService &lock() { return AppLockService::instance(); }
    // False while no lock screen has been built. The route is compared by its start because the
    // page to return to follows as "?redirect=".
    bool lockScreenShown() const
    {
        auto *screen = app->findChild<AppLockScreen *>();
        return screen && screen->isVisible() && app->router()->currentLocation().startsWith(QLatin1String("/app-lock"));
    }
    // A key press anywhere in the window, as a shopkeeper's typing.
    void press() { QTest::keyClick(app.get(), Qt::Key_Shift); }

    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<TarvelloApp> app;
};

TEST_F(AutoLockTest, SixIdleMinutesBringUpTheLockScreenWhichLeadsBack)
{
    clock->advanceMs(6 * kMinute);
    QTRY_VERIFY_WITH_TIMEOUT(lockScreenShown(), kCheckWaitMs);
    EXPECT_FALSE(lock().isUnlocked());
    EXPECT_EQ(app->router()->currentLocation(), QStringLiteral("/app-lock?redirect=%2F"));

    auto *field = app->findChild<AppLockScreen *>()->findChild<QLineEdit *>(QStringLiteral("pinLineEdit"));
    QTest::keyClicks(field, QStringLiteral("2580"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(app->router()->currentLocation(), QStringLiteral("/"));
    EXPECT_TRUE(lock().isUnlocked());
}

// Idle time counts from the last input, not from the unlock: the key at 4:59 keeps the window open
// at 6:00, and the lock comes at 10:00.
TEST_F(AutoLockTest, InputJustBeforeTheMinutesKeepsTheApplicationOpen)
{
    clock->advanceMs(5 * kMinute - 1000); // 4:59
    press();
    clock->advanceMs(61 * 1000); // 6:00 since the unlock, 1:01 since the input
    // A fixed wait, since nothing should happen: it spans three check intervals, so the watcher
    // has had time to compare.
    QTest::qWait(kCheckWaitMs);
    EXPECT_FALSE(lockScreenShown());
    EXPECT_TRUE(lock().isUnlocked());

    clock->advanceMs(4 * kMinute); // 5:01 since the input
    QTRY_VERIFY_WITH_TIMEOUT(lockScreenShown(), kCheckWaitMs);
}

TEST_F(AutoLockTest, NeverAndAnOpenDialog)
{
    // "Never" never locks.
    lock().setAutoLockTimeoutMinutes(0);
    clock->advanceMs(120 * kMinute);
    QTest::qWait(kCheckWaitMs);
    EXPECT_FALSE(lockScreenShown());

    // A dialog left open does not stay usable above the lock screen.
    press();
    // The key press has to come first: 120 minutes have passed since the unlock, and a limit
    // restored without new input could lock at once.
    lock().setAutoLockTimeoutMinutes(5);
    auto *dialog = new QDialog(app.get());
    // The dialog deletes itself when closed, so after the lock the test asks for the active modal
    // widget instead of using this pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QTRY_VERIFY(QApplication::activeModalWidget() == dialog);
    // Exactly the limit, as the manual clock adds nothing: reaching five minutes is enough.
    clock->advanceMs(5 * kMinute);
    QTRY_VERIFY_WITH_TIMEOUT(lockScreenShown(), kCheckWaitMs);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AutoLockTest, CtrlLLocksAtOnceAndThePinLeadsBackToTheCounter)
{
    app->router()->go(QStringLiteral("/finance/add"));
    QTRY_COMPARE(app->router()->currentLocation(), QStringLiteral("/finance/add"));
    QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : app.get();
    QTest::keyClick(keys, Qt::Key_L, Qt::ControlModifier);
    QTRY_VERIFY(lockScreenShown());
    EXPECT_FALSE(lock().isUnlocked());
    EXPECT_EQ(app->router()->currentLocation(), QStringLiteral("/app-lock?redirect=%2Ffinance%2Fadd"));

    auto *field = app->findChild<AppLockScreen *>()->findChild<QLineEdit *>(QStringLiteral("pinLineEdit"));
    QTest::keyClicks(field, QStringLiteral("2580"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(app->router()->currentLocation(), QStringLiteral("/finance/add"));
    EXPECT_TRUE(lock().isUnlocked());
}

TEST_F(AutoLockTest, CtrlLWithoutAMasterPinLocksNothing)
{
    ASSERT_TRUE(lock().disableMasterPin(QStringLiteral("2580")));
    app->router()->go(QStringLiteral("/reports"));
    QTRY_COMPARE(app->router()->currentLocation(), QStringLiteral("/reports"));
    QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : app.get();
    QTest::keyClick(keys, Qt::Key_L, Qt::ControlModifier);
    // Lets work queued by the key run before checking that nothing locked.
    QApplication::processEvents();
    EXPECT_FALSE(lockScreenShown());
    EXPECT_EQ(app->router()->currentLocation(), QStringLiteral("/reports"));
}

} // namespace
