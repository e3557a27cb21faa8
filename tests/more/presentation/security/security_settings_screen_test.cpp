// The security settings screen, keyboard only.
#include "more/presentation/pages/security_settings_screen.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/app_lock/recovery_key_dialog.h"
#include "core/services/security/app_lock_service.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace tarvello;

// Drives the security settings screen and its PIN dialogs with key presses and checks the result
// both on screen and in AppLockService. The screen reports through two callbacks, which the
// fixture records as visited locations and shown messages. Most tests begin with setFirstPin,
// which leaves the recovery key dialog open, and then closeKeyDialog, which brings the screen back
// to the front. Dialogs are found as the active modal widget, so one must be closed before the
// next step on the screen.
class SecuritySettingsScreenTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The service is one instance shared by all tests in the process, so a PIN set by an
        // earlier test would still be there. It is reset before the screen is built, so that the
        // screen starts from the state without a PIN.
        AppLockService::instance().resetForTests();
        SecuritySettingsScreen::Deps deps;
        deps.go = [this](const QString &location) { visited << location; };
        deps.showMessage = [this](const QString &text, int) { messages << text; };
        screen = std::make_unique<SecuritySettingsScreen>(deps);
        screen->resize(800, 600);
        screen->show();
        // Keyboard focus needs an active window; without this, setFocus on a child might not take
        // effect.
        QApplication::setActiveWindow(screen.get());
    }
    void TearDown() override
    {
        // The screen's callbacks write to visited and messages, which are declared after it and so
        // would be destroyed before it. Resetting it here ends it while those lists and the
        // platform set-up still exist.
        screen.reset();
        PlatformTest::TearDown();
    }
    // Gives null both when no modal widget is open and when the open one is of another type, so
    // the same call can wait for a dialog to appear or to go.
    template<typename T> T *modal() { return qobject_cast<T *>(QApplication::activeModalWidget()); }
    QCheckBox *lockSwitch() { return screen->findChild<QCheckBox *>(QStringLiteral("pinLockCheckBox")); }
    // The "lock now" button represents the rows that appear only while a PIN is set; tests read
    // its visibility for the whole group.
    QWidget *rows() { return screen->findChild<QPushButton *>(QStringLiteral("lockNowButton")); }
    // Space toggles a check box and clicks a push button, so one helper serves both. The call must
    // return while a dialog it opened is still showing, since the callers go on to type into that
    // dialog.
    void press(QWidget *widget)
    {
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Space);
    }
    // Needs a screen with no PIN, because the switch opens SetPinDialog only when turning the lock
    // on. It ends with the recovery key dialog open, so a test can look at the key before calling
    // closeKeyDialog.
    void setFirstPin(const QString &pin)
    {
        press(lockSwitch());
        QTRY_VERIFY(modal<SetPinDialog>());
        auto *dialog = modal<SetPinDialog>();
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("newPinField")), pin);
        auto *confirm = dialog->findChild<QLineEdit *>(QStringLiteral("confirmPinField"));
        QTest::keyClicks(confirm, pin);
        QTest::keyClick(confirm, Qt::Key_Return);
        QTRY_VERIFY(modal<RecoveryKeyDialog>());
    }
    // The recovery key dialog must already be open, as the pointer is used without a check.
    void closeKeyDialog()
    {
        auto *dialog = modal<RecoveryKeyDialog>();
        press(dialog->findChild<QPushButton *>(QStringLiteral("savedButton")));
        QTRY_VERIFY(!modal<RecoveryKeyDialog>());
    }

    std::unique_ptr<SecuritySettingsScreen> screen;
    QStringList visited, messages;
};

TEST_F(SecuritySettingsScreenTest, FreshInstallShowsTheSwitchOffAndCancelStoresNothing)
{
    EXPECT_FALSE(lockSwitch()->isChecked());
    // isVisibleTo asks whether the button would show when the screen does, so the answer reflects
    // the row's own hidden state and not that of the window.
    EXPECT_FALSE(rows()->isVisibleTo(screen.get()));
    test::saveScreenshot(screen.get(), QStringLiteral("security_settings_off"));
    press(lockSwitch());
    QTRY_VERIFY(modal<SetPinDialog>());
    QTest::keyClick(modal<SetPinDialog>(), Qt::Key_Escape);
    QTRY_VERIFY(!modal<SetPinDialog>());
    // The key press has already toggled the box, so cancelling must put it back as well as store
    // nothing.
    EXPECT_FALSE(lockSwitch()->isChecked());
    EXPECT_FALSE(AppLockService::instance().isPinEnabled());
}

TEST_F(SecuritySettingsScreenTest, SettingTheFirstPinShowsTheKeyAndTheLockRows)
{
    setFirstPin(QStringLiteral("4826"));
    const QString key = modal<RecoveryKeyDialog>()->findChild<QLabel *>(QStringLiteral("recoveryKeyLabel"))->text();
    EXPECT_EQ(key.size(), 19);
    press(modal<RecoveryKeyDialog>()->findChild<QWidget *>(QStringLiteral("copyKeyButton")));
    EXPECT_EQ(messages.last(), QStringLiteral("Recovery key copied to clipboard!"));
    closeKeyDialog();
    EXPECT_TRUE(lockSwitch()->isChecked());
    EXPECT_TRUE(rows()->isVisibleTo(screen.get()));
    auto *autoLock = screen->findChild<QComboBox *>(QStringLiteral("autoLockComboBox"));
    // The choice shown right after the first PIN is set, before the test touches the box.
    EXPECT_EQ(autoLock->currentText(), QStringLiteral("10 Mins"));
    EXPECT_TRUE(screen->findChild<QLabel *>() != nullptr);
    test::saveScreenshot(screen.get(), QStringLiteral("security_settings_on"));
}

// In the smallest window the program allows, light and dark, the key's dialog reads
// whole: "I Have Saved It" has its room, no text is cut, and its texts stand out.
TEST_F(SecuritySettingsScreenTest, TheKeyDialogReadsWholeInTheSmallestWindowInBothThemes)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedAppTheme theme(dark);
        if (dark) { // a fresh install again, with no PIN
            // The second pass needs a service without a PIN and a screen built under the dark
            // theme, so the fixture is taken down and set up by hand. The calls stay paired: the
            // framework's own TearDown then ends this second set-up. The new screen also has the
            // fixture's 800 by 600 size, which is why the resize comes afterwards.
            TearDown();
            SetUp();
        }
        screen->resize(1280, 720);
        setFirstPin(QStringLiteral("4826"));
        auto *dialog = modal<RecoveryKeyDialog>();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // Layout changes are queued as events. Delivering them now gives the widgets their final
        // sizes before widths and clipping are measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *saved = dialog->findChild<QPushButton *>(QStringLiteral("savedButton"));
        ASSERT_NE(saved, nullptr);
        EXPECT_GE(saved->width(), saved->sizeHint().width());
        EXPECT_FALSE(test::inkTouchesSides(saved));
        EXPECT_EQ(test::clippedTexts(dialog), QStringList());
        EXPECT_TRUE(
            test::showsTexts(dialog, { QStringLiteral("Save Your Recovery Key"), QStringLiteral("I Have Saved It") }));
        // Contrast is measured on the drawn pixels, so it covers the colours as they really
        // appear; one picture serves all three labels.
        const QImage shot = dialog->grab().toImage();
        for (const char *name : { "recoveryKeyTitleLabel", "recoveryKeyTextLabel", "recoveryKeyLabel" }) {
            auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
            ASSERT_NE(label, nullptr) << name;
            EXPECT_GE(test::renderedContrast(shot, dialog, label), 4.5) << name;
        }
        test::saveScreenshotAsShown(
            dialog, QStringLiteral("recovery_key_dialog_") + (dark ? QStringLiteral("dark") : QStringLiteral("light")));
        closeKeyDialog();
    }
}

TEST_F(SecuritySettingsScreenTest, ChangingWithAWrongCurrentPinKeepsEverything)
{
    setFirstPin(QStringLiteral("4826"));
    closeKeyDialog();
    // Holds the result of verifyPin before the attempted change. The same check at the end then
    // shows that the old PIN survived the refusal.
    const auto oldHash = AppLockService::instance().verifyPin(QStringLiteral("4826"));
    ASSERT_TRUE(oldHash);
    press(screen->findChild<QPushButton *>(QStringLiteral("changePinButton")));
    QTRY_VERIFY(modal<SetPinDialog>());
    auto *dialog = modal<SetPinDialog>();
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("currentPinField")), QStringLiteral("0000"));
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("newPinField")), QStringLiteral("1357"));
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("confirmPinField")), QStringLiteral("1357"));
    QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("confirmPinField")), Qt::Key_Return);
    // Polls until the message appears, so the check also holds if the answer comes after the key
    // press returns. The dialog stays open after a refusal, which keeps this pointer usable for
    // Escape.
    QTRY_COMPARE(dialog->message(), QStringLiteral("Current PIN is incorrect"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(AppLockService::instance().verifyPin(QStringLiteral("4826")));
}

TEST_F(SecuritySettingsScreenTest, NeverAutoLockAndTurningOff)
{
    setFirstPin(QStringLiteral("4826"));
    closeKeyDialog();
    auto *autoLock = screen->findChild<QComboBox *>(QStringLiteral("autoLockComboBox"));
    autoLock->setFocus();
    // Home picks the first entry of the box, which the service stores as 0 minutes, meaning no
    // automatic lock.
    QTest::keyClick(autoLock, Qt::Key_Home);
    EXPECT_EQ(AppLockService::instance().getAutoLockTimeoutMinutes(), 0);
    bool foundNever = false;
    for (QLabel *label : screen->findChildren<QLabel *>())
        foundNever |= label->text() == QStringLiteral("Never (Only on app restart or Ctrl+L)");
    EXPECT_TRUE(foundNever);

    press(lockSwitch());
    QTRY_VERIFY(modal<DisablePinDialog>());
    auto *dialog = modal<DisablePinDialog>();
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("currentPinField"));
    QTest::keyClicks(field, QStringLiteral("1111"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(dialog->message(), QStringLiteral("Incorrect PIN"));
    EXPECT_TRUE(AppLockService::instance().isPinEnabled());
    // Empties the field so that the right PIN isn't typed after leftover digits, which could read
    // as 11114826.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("4826"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(!modal<DisablePinDialog>());
    EXPECT_FALSE(lockSwitch()->isChecked());
    EXPECT_FALSE(rows()->isVisibleTo(screen.get()));
    EXPECT_FALSE(AppLockService::instance().isPinEnabled());
}

TEST_F(SecuritySettingsScreenTest, LockNowLocksAndGoesToTheLockScreen)
{
    setFirstPin(QStringLiteral("4826"));
    closeKeyDialog();
    // Setting a PIN leaves the session open; only the button press below locks it.
    EXPECT_TRUE(AppLockService::instance().isUnlocked());
    press(screen->findChild<QPushButton *>(QStringLiteral("lockNowButton")));
    EXPECT_FALSE(AppLockService::instance().isUnlocked());
    EXPECT_EQ(messages.last(), QStringLiteral("Session locked. Enter PIN to resume."));
    // Compares the whole list, so a second or repeated navigation would fail too.
    EXPECT_EQ(visited, QStringList { QStringLiteral("/app-lock") });
}

TEST_F(SecuritySettingsScreenTest, WrongPinsInTheDialogsCountTowardsTheLockOut)
{
    // Time moves only through advanceMs, so the remaining seconds in the messages are exact
    // however slowly the test runs.
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    platform::setClock(clock);
    setFirstPin(QStringLiteral("4826"));
    closeKeyDialog();
    AppLockService &lock = AppLockService::instance();

    // Three wrong current PINs in the change dialog...
    press(screen->findChild<QPushButton *>(QStringLiteral("changePinButton")));
    QTRY_VERIFY(modal<SetPinDialog>());
    auto *change = modal<SetPinDialog>();
    auto *current = change->findChild<QLineEdit *>(QStringLiteral("currentPinField"));
    auto *confirm = change->findChild<QLineEdit *>(QStringLiteral("confirmPinField"));
    // The new PIN is typed once, before the loop. Each round retypes just the current PIN, so the
    // new one has to survive a refusal.
    QTest::keyClicks(change->findChild<QLineEdit *>(QStringLiteral("newPinField")), QStringLiteral("1357"));
    QTest::keyClicks(confirm, QStringLiteral("1357"));
    for (const char *guess : { "0000", "1111", "2222" }) {
        current->clear();
        QTest::keyClicks(current, QString::fromLatin1(guess));
        QTest::keyClick(confirm, Qt::Key_Return);
        QTRY_COMPARE(change->message(), QStringLiteral("Current PIN is incorrect"));
    }
    // The count is kept in the service, not in the dialog, so closing this dialog doesn't clear it
    // and the next dialog carries on from 3.
    EXPECT_EQ(lock.failedAttempts(), 3);
    QTest::keyClick(change, Qt::Key_Escape);
    QTRY_VERIFY(!modal<SetPinDialog>());

    // ...and two in the turn-off dialog make five: the lock-out starts.
    press(lockSwitch());
    QTRY_VERIFY(modal<DisablePinDialog>());
    auto *turnOff = modal<DisablePinDialog>();
    auto *field = turnOff->findChild<QLineEdit *>(QStringLiteral("currentPinField"));
    const auto typePin = [field](const QString &pin) {
        field->clear();
        QTest::keyClicks(field, pin);
        QTest::keyClick(field, Qt::Key_Return);
    };
    typePin(QStringLiteral("3333"));
    QTRY_COMPARE(turnOff->message(), QStringLiteral("Incorrect PIN"));
    typePin(QStringLiteral("4444"));
    // The fifth failure itself gets the lock-out message instead of "Incorrect PIN", with the full
    // 30 seconds still to run.
    QTRY_COMPARE(turnOff->message(), QStringLiteral("Too many failed attempts. Try again in 30 seconds."));

    // During the lock-out even the right PIN is refused unchecked, here and on the lock screen.
    clock->advanceMs(10000);
    typePin(QStringLiteral("4826"));
    QTRY_COMPARE(turnOff->message(), QStringLiteral("Too many failed attempts. Try again in 20 seconds."));
    EXPECT_TRUE(lock.isPinEnabled());
    EXPECT_EQ(lock.attemptPin(QStringLiteral("4826")).result, PinAttempt::Result::LockedOut);

    // Brings the total to exactly 30 seconds, at which point a PIN is checked again. The right one
    // closes the dialog, removes the lock and sets the failure count back to 0.
    clock->advanceMs(20000);
    typePin(QStringLiteral("4826"));
    QTRY_VERIFY(!modal<DisablePinDialog>());
    EXPECT_FALSE(lock.isPinEnabled());
    EXPECT_EQ(lock.failedAttempts(), 0);
}
