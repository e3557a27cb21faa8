// The lock screen, driven from the keyboard as a shopkeeper would.
#include "core/presentation/app_lock/app_lock_screen.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/app_lock/forgot_pin_dialog.h"
#include "core/presentation/app_lock/pin_dots.h"
#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/app_lock/recovery_key_dialog.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/staff_session.h"
#include "core/utils/pin_hash.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace tarvello;

class AppLockScreenTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        platform::setClock(clock);
        lock().resetForTests();
        recoveryKey = lock().setMasterPin(QStringLiteral("2580"));
        lock().lockSession();
    }
    AppLockService &lock() { return AppLockService::instance(); }

    std::unique_ptr<AppLockScreen> open(std::optional<QString> redirect = std::nullopt, QString email = {})
    {
        AppLockScreen::Deps deps;
        deps.session = &session;
        deps.staff = [this] { return staff; };
        deps.go = [this](const QString &location) { visited << location; };
        deps.userEmail = [email] { return email; };
        deps.requestOtp = [this](const QString &address) {
            otpRequests << address;
            return QtFuture::makeReadyFuture(true);
        };
        deps.verifyOtp = [this](const QString &, const QString &code) {
            otpChecks << code;
            return QtFuture::makeReadyFuture(code == QStringLiteral("123456"));
        };
        auto screen = std::make_unique<AppLockScreen>(deps, redirect);
        screen->resize(900, 700);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        pinField(*screen)->setFocus();
        return screen;
    }
    static QLineEdit *pinField(QWidget &screen) { return screen.findChild<QLineEdit *>(QStringLiteral("pinLineEdit")); }
    static void type(QWidget &screen, const QString &digits) { QTest::keyClicks(pinField(screen), digits); }
    std::shared_ptr<ManualClock> clock;
    QString recoveryKey;
    QStringList visited, otpRequests, otpChecks;
    StaffSession session { nullptr };
    QList<TeamMember> staff;
};

namespace {

TeamMember lockScreenMember(const QString &id, const QString &name, const QString &pin, bool active = true)
{
    TeamMember member;
    member.id = id;
    member.name = name;
    member.role = QStringLiteral("Cashier");
    member.pin = pin_hash::make(pin);
    member.isActive = active;
    return member;
}

// Moves the keyboard focus with Tab (or Shift+Tab) until `target` has it.
bool tabUntil(QWidget *target, bool backwards)
{
    for (int i = 0; i < 12 && QApplication::focusWidget() != target; ++i) {
        QWidget *from = QApplication::focusWidget();
        if (!from)
            return false;
        QTest::keyClick(
            from, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return QApplication::focusWidget() == target;
}

} // namespace

// The person picker's edge stands out from the lock screen's page in either theme (the
// fields' own border is the light page's colour).
TEST_F(AppLockScreenTest, ThePersonPickerHasAnEdgeThatShowsInBothThemes)
{
    staff = { lockScreenMember(QStringLiteral("stf_1"), QStringLiteral("Ravi"), QStringLiteral("4821")) };
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const test::ScopedAppTheme theme(dark);
        auto screen = open();
        auto *person = screen->findChild<QComboBox *>(QStringLiteral("personComboBox"));
        ASSERT_NE(person, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        const QImage picker = person->grab().toImage();
        const QColor edge = picker.pixelColor(picker.width() / 2, 0);
        const QColor page = screen->palette().color(QPalette::Window);
        EXPECT_GE(std::abs(edge.lightness() - page.lightness()), 24)
            << edge.name().toStdString() << " on " << page.name().toStdString();
        // The list it opens, as the person at the counter sees it.
        person->showPopup();
        QWidget *list = person->view()->window();
        QTRY_VERIFY(list->isVisible());
        test::saveScreenshotAsShown(
            list, dark ? QStringLiteral("app_lock_person_list_dark") : QStringLiteral("app_lock_person_list_light"));
        person->hidePopup();
    }
}

TEST_F(AppLockScreenTest, AMemberPicksThemselvesAndSignsInWithTheirOwnPin)
{
    TeamMember pinless = lockScreenMember(QStringLiteral("stf_3"), QStringLiteral("Kiran"), QStringLiteral("1234"));
    pinless.hasOwnPin = false;
    pinless.pin = TeamMember::defaultStaffPin();
    staff = { lockScreenMember(QStringLiteral("stf_1"), QStringLiteral("Ravi"), QStringLiteral("4821")),
        lockScreenMember(QStringLiteral("stf_2"), QStringLiteral("Meena"), QStringLiteral("1357"), false), pinless };
    auto screen = open(QStringLiteral("/finance/add"));
    auto *person = screen->findChild<QComboBox *>(QStringLiteral("personComboBox"));
    ASSERT_NE(person, nullptr);
    // Blocked members and members without a PIN of their own are not offered.
    ASSERT_EQ(person->count(), 2);
    EXPECT_EQ(person->itemText(1), QStringLiteral("Ravi • Cashier"));
    test::saveScreenshot(screen.get(), QStringLiteral("app_lock_screen_staff"));

    QTRY_VERIFY(pinField(*screen)->hasFocus());
    ASSERT_TRUE(tabUntil(person, true));
    QTest::keyClick(person, Qt::Key_Down);
    ASSERT_EQ(screen->pickedMember()->id, QStringLiteral("stf_1"));
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("subtitleLabel"))->text(),
        QStringLiteral("Enter the 4-digit staff PIN of Ravi"));
    ASSERT_TRUE(tabUntil(pinField(*screen), false));

    // The master PIN is not Ravi's.
    type(*screen, QStringLiteral("2580"));
    QTRY_COMPARE(screen->message(), QStringLiteral("Incorrect PIN. "));
    EXPECT_TRUE(visited.isEmpty());
    EXPECT_EQ(lock().failedAttempts(), 1);

    // Four digits check themselves, off the UI thread.
    type(*screen, QStringLiteral("4821"));
    QTRY_COMPARE(visited, QStringList { QStringLiteral("/finance/add") });
    EXPECT_TRUE(session.isMember());
    EXPECT_EQ(session.memberName(), QStringLiteral("Ravi"));
    EXPECT_EQ(lock().failedAttempts(), 0);
    EXPECT_TRUE(lock().isUnlocked());
}

TEST_F(AppLockScreenTest, WrongStaffPinsLockTheDeviceOutForLongerEachTime)
{
    staff = { lockScreenMember(QStringLiteral("stf_1"), QStringLiteral("Ravi"), QStringLiteral("4821")) };
    auto screen = open();
    auto *person = screen->findChild<QComboBox *>(QStringLiteral("personComboBox"));
    ASSERT_NE(person, nullptr);
    person->setCurrentIndex(1);
    pinField(*screen)->setFocus();
    for (int i = 1; i <= 5; ++i) {
        type(*screen, QStringLiteral("0000"));
        QTRY_VERIFY(!screen->isVerifying());
    }
    EXPECT_TRUE(screen->isLockedOut());
    EXPECT_EQ(screen->message(), QStringLiteral("Too many failed attempts. Use \"Forgot PIN\" or wait 30 seconds."));
    // Whoever is picked: the owner is locked out as well.
    person->setCurrentIndex(0);
    type(*screen, QStringLiteral("2580"));
    QTest::keyClick(pinField(*screen), Qt::Key_Return);
    EXPECT_TRUE(visited.isEmpty());

    clock->advanceMs(30000);
    QTRY_VERIFY(!screen->isLockedOut());
    person->setCurrentIndex(1);
    pinField(*screen)->setFocus();
    type(*screen, QStringLiteral("0000"));
    QTRY_VERIFY(screen->isLockedOut());
    EXPECT_EQ(screen->message(), QStringLiteral("Too many failed attempts. Use \"Forgot PIN\" or wait 1 minute."));
    EXPECT_FALSE(session.isMember());
}

// The screen draws its own background: a switch of theme while it is shown must not
// leave light text on a light page or the other way round.
TEST_F(AppLockScreenTest, TheTitleStaysLegibleWhenTheThemeSwitches)
{
    test::ScopedAppTheme theme(false);
    auto screen = open();
    for (const bool dark : { true, false, true }) {
        theme.use(dark);
        QTest::qWait(50);
        const QImage shown = screen->grab().toImage();
        for (const char *name : { "titleLabel", "subtitleLabel" }) {
            EXPECT_GE(
                test::renderedContrast(shown, screen.get(), screen->findChild<QLabel *>(QLatin1String(name))), 3.0)
                << (dark ? "dark " : "light ") << name;
        }
    }
}

TEST_F(AppLockScreenTest, FreshScreenTakesDigitsOnlyAndFocusesTheEntry)
{
    auto screen = open();
    QTRY_VERIFY(pinField(*screen)->hasFocus());
    EXPECT_EQ(screen->findChild<PinDots *>()->filled(), 0);
    EXPECT_TRUE(screen->message().isEmpty());
    type(*screen, QStringLiteral("ab-x"));
    EXPECT_TRUE(screen->entry().isEmpty());
    test::saveScreenshot(screen.get(), QStringLiteral("app_lock_screen"));
}

TEST_F(AppLockScreenTest, CorrectPinOnEnterContinuesToTheRequestedLocation)
{
    auto screen = open(QStringLiteral("/finance/invoices"));
    type(*screen, QStringLiteral("258"));
    QTest::keyClick(pinField(*screen), Qt::Key_Return);
    EXPECT_EQ(screen->message(), QStringLiteral("Enter your 4 to 6 digit Master PIN"));
    type(*screen, QStringLiteral("0"));
    EXPECT_TRUE(screen->message().isEmpty());
    QTest::keyClick(pinField(*screen), Qt::Key_Return);
    QTRY_COMPARE(visited, QStringList { QStringLiteral("/finance/invoices") });
    EXPECT_TRUE(lock().isUnlocked());
}

TEST_F(AppLockScreenTest, SixDigitPinChecksItselfAndNoRedirectMeansHome)
{
    lock().setMasterPin(QStringLiteral("135790"));
    lock().lockSession();
    auto screen = open(QString());
    type(*screen, QStringLiteral("1357"));
    EXPECT_TRUE(visited.isEmpty()); // never checked on the first four digits of a longer PIN
    type(*screen, QStringLiteral("909"));
    EXPECT_EQ(screen->entry().size(), 6); // a seventh digit is ignored
    QTRY_COMPARE(visited, QStringList { QStringLiteral("/") });
}

TEST_F(AppLockScreenTest, WrongPinsWarnThenLockOutAcrossARestart)
{
    auto screen = open();
    const QStringList expected = { QStringLiteral("Incorrect PIN. "), QStringLiteral("Incorrect PIN. "),
        QStringLiteral("Incorrect PIN. Try Forgot PIN"), QStringLiteral("Incorrect PIN. Try Forgot PIN") };
    for (const QString &message : expected) {
        type(*screen, QStringLiteral("1111"));
        QTest::keyClick(pinField(*screen), Qt::Key_Return);
        QTRY_COMPARE(screen->message(), message);
        EXPECT_TRUE(screen->entry().isEmpty());
    }
    type(*screen, QStringLiteral("1111"));
    QTest::keyClick(pinField(*screen), Qt::Key_Return);
    QTRY_VERIFY(screen->isLockedOut());
    EXPECT_EQ(screen->message(), QStringLiteral("Too many failed attempts. Use \"Forgot PIN\" or wait 30 seconds."));
    type(*screen, QStringLiteral("2580"));
    EXPECT_TRUE(screen->entry().isEmpty());
    EXPECT_TRUE(visited.isEmpty());

    // Closing and reopening does not lift it.
    screen.reset();
    auto reopened = open();
    EXPECT_TRUE(reopened->isLockedOut());
    clock->advanceMs(30000);
    QTRY_VERIFY(!reopened->isLockedOut());
    EXPECT_TRUE(reopened->message().isEmpty());
    type(*reopened, QStringLiteral("2580"));
    QTest::keyClick(pinField(*reopened), Qt::Key_Return);
    QTRY_COMPARE(visited, QStringList { QStringLiteral("/") });
}

TEST_F(AppLockScreenTest, RecoveryKeyResetSetsANewPinAndShowsTheNewKeyOnce)
{
    auto screen = open(QStringLiteral("/items"));
    screen->findChild<QPushButton *>(QStringLiteral("forgotButton"))->click();
    QTRY_VERIFY(qobject_cast<ForgotPinDialog *>(QApplication::activeModalWidget()));
    auto *forgot = qobject_cast<ForgotPinDialog *>(QApplication::activeModalWidget());
    EXPECT_EQ(forgot->findChild<QPushButton *>(QStringLiteral("sendOtpButton")), nullptr); // no e-mail held
    auto *keyField = forgot->findChild<QLineEdit *>(QStringLiteral("recoveryKeyLineEdit"));
    keyField->setFocus();
    QTest::keyClick(keyField, Qt::Key_Return);
    EXPECT_EQ(forgot->message(), QStringLiteral("Please enter recovery key or use email OTP"));
    QTest::keyClicks(keyField, QStringLiteral("WRONG-KEY"));
    QTest::keyClick(keyField, Qt::Key_Return);
    QTRY_COMPARE(forgot->message(), QStringLiteral("Invalid Recovery Key. Please check the code."));
    keyField->clear();
    QTest::keyClicks(keyField, QString(recoveryKey).remove(QLatin1Char('-')).toLower());
    QTest::keyClick(keyField, Qt::Key_Return);

    QTRY_VERIFY(qobject_cast<NewPinDialog *>(QApplication::activeModalWidget()));
    auto *newPin = qobject_cast<NewPinDialog *>(QApplication::activeModalWidget());
    auto *first = newPin->findChild<QLineEdit *>(QStringLiteral("newPinField"));
    auto *second = newPin->findChild<QLineEdit *>(QStringLiteral("confirmPinField"));
    QTest::keyClicks(first, QStringLiteral("999"));
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(newPin->message(), QStringLiteral("PIN must be 4 to 6 digits"));
    QTest::keyClick(newPin, Qt::Key_Escape);
    EXPECT_TRUE(newPin->isVisible()); // no way out but a new PIN
    QTest::keyClicks(first, QStringLiteral("9"));
    QTest::keyClicks(second, QStringLiteral("9998"));
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(newPin->message(), QStringLiteral("PINs do not match"));
    second->clear();
    QTest::keyClicks(second, QStringLiteral("9999"));
    QTest::keyClick(second, Qt::Key_Return);

    QTRY_VERIFY(qobject_cast<RecoveryKeyDialog *>(QApplication::activeModalWidget()));
    auto *shown = qobject_cast<RecoveryKeyDialog *>(QApplication::activeModalWidget());
    const QString newKey = shown->findChild<QLabel *>(QStringLiteral("recoveryKeyLabel"))->text();
    EXPECT_NE(newKey, recoveryKey);
    EXPECT_TRUE(visited.isEmpty());
    shown->findChild<QPushButton *>(QStringLiteral("savedButton"))->setFocus();
    QTest::keyClick(shown->findChild<QPushButton *>(QStringLiteral("savedButton")), Qt::Key_Space);
    QTRY_COMPARE(visited, QStringList { QStringLiteral("/items") });
    EXPECT_FALSE(lock().verifyRecoveryKey(recoveryKey));
    EXPECT_TRUE(lock().verifyPin(QStringLiteral("9999")));
}

TEST_F(AppLockScreenTest, EmailCodeResetChecksTheCodeLength)
{
    auto screen = open(std::nullopt, QStringLiteral("owner@shop.in"));
    screen->findChild<QPushButton *>(QStringLiteral("forgotButton"))->click();
    QTRY_VERIFY(qobject_cast<ForgotPinDialog *>(QApplication::activeModalWidget()));
    auto *forgot = qobject_cast<ForgotPinDialog *>(QApplication::activeModalWidget());
    auto *send = forgot->findChild<QPushButton *>(QStringLiteral("sendOtpButton"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(test::loneAmpersands(forgot), QStringList()); // "Verify & Set New PIN"
    QTest::keyClick(send, Qt::Key_Space);
    QTRY_COMPARE(otpRequests, QStringList { QStringLiteral("owner@shop.in") });
    auto *code = forgot->findChild<QLineEdit *>(QStringLiteral("otpLineEdit"));
    QTRY_VERIFY(code->isVisible());
    QTest::keyClicks(code, QStringLiteral("12345"));
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(forgot->message(), QStringLiteral("Enter 6-digit OTP code"));
    EXPECT_TRUE(otpChecks.isEmpty());
    QTest::keyClicks(code, QStringLiteral("0"));
    QTest::keyClick(code, Qt::Key_Return);
    QTRY_COMPARE(forgot->message(), QStringLiteral("Invalid or expired OTP code"));
    code->clear();
    QTest::keyClicks(code, QStringLiteral("123456"));
    QTest::keyClick(code, Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<NewPinDialog *>(QApplication::activeModalWidget()));
    test::saveScreenshot(QApplication::activeModalWidget(), QStringLiteral("app_lock_new_pin_dialog"));
    EXPECT_EQ(test::loneAmpersands(QApplication::activeModalWidget()), QStringList());
    QApplication::activeModalWidget()->close();
}
