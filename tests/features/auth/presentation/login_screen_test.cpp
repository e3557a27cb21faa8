// The login screen driven from the keyboard against the loopback doubles: initial mode,
// password sign-in and its failure routing, the reset dialogs, sign-up with the code
// step, the resend countdown on the manual clock, and the 860 px layout switch.
#include "screen_test_support.h"

#include "core/presentation/widgets/floating_message.h"
#include "core/theme/app_theme.h"
#include "features/auth/presentation/login/login_dialogs.h"
#include "features/auth/presentation/login/login_screen.h"

#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QVBoxLayout>

#include "support/widget_checks.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Drives the login screen through key events and checks what the user would see, where the screen
// navigates and which requests reach the service double. The helpers build a screen wired to the
// fixture's auth object, find widgets by object name, and record navigation in the shared visited
// list. A test usually prepares accounts or a failure first, then types and presses, then waits
// with the QTRY macros, because replies and delayed focus arrive through the event loop. The
// themed tests render the screen to an image and measure contrast on it. Object names are thus
// part of the contract: renaming a widget breaks the tests that look it up.
class LoginScreenTest : public ScreenTest
{
protected:
    // The caller owns the screen. Its callbacks capture the fixture, so the screen must not
    // outlive the test. Both kinds of navigation land in visited, and the "push " prefix keeps a
    // pushed page apart from a replaced one.
    std::unique_ptr<LoginScreen> makeScreen(QUrl launchUri = {})
    {
        LoginScreen::Deps deps;
        deps.auth = auth.get();
        deps.go = [this](const QString &location) { visited.append(location); };
        deps.push = [this](const QString &location) { visited.append(QStringLiteral("push ") + location); };
        deps.launchUri = std::move(launchUri);
        // Short real-time intervals keep the waits brief. The tick only sets how often the
        // countdown is refreshed; the seconds themselves come from the manual clock.
        deps.resendTickMs = 20;
        deps.codeFocusDelayMs = 10;
        auto screen = std::make_unique<LoginScreen>(std::move(deps));
        present(screen.get());
        return screen;
    }

    // The screen inside a root view dressed in `theme` as the program dresses its own.
    std::unique_ptr<QWidget> makeThemedScreen(const ThemeData &theme, LoginScreen *&screen)
    {
        auto host = std::make_unique<QWidget>();
        AppTheme::loadFonts();
        // The theme goes on the host before the screen is created, so the screen is built under a
        // parent that is already dressed.
        AppTheme::apply(*host, theme);
        LoginScreen::Deps deps;
        deps.auth = auth.get();
        // Only go is wired here, so a themed test should not press a link that pushes a page, such
        // as termsLinkButton.
        deps.go = [this](const QString &location) { visited.append(location); };
        deps.resendTickMs = 20;
        deps.codeFocusDelayMs = 10;
        // The host owns the screen through the parent argument. The pointer handed back is valid
        // only while the caller keeps the returned host alive.
        screen = new LoginScreen(std::move(deps), host.get());
        auto *layout = new QVBoxLayout(host.get());
        // With no margins the screen fills the host, and a picture of the host shows just the
        // screen.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        present(host.get());
        return host;
    }

    // Space is used because it activates a focused push button whether or not the button is a
    // default one. A failed ASSERT leaves only this helper, so the calling test carries on after
    // it.
    static void press(QWidget *screen, const char *name)
    {
        auto *button = child<QPushButton>(screen, name);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name << " cannot be pressed";
        // Taking the focus first also makes the field being left see its focus-out, as it would
        // for a user.
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }

    // Adds to what the field already holds, since setting the focus from code does not select the
    // text. Typing "6" after "12345" gives "123456"; a caller that wants to replace the text must
    // clear the field first.
    static void type(QWidget *screen, const char *name, const QString &text)
    {
        auto *field = child<QLineEdit>(screen, name);
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    // A hidden label counts as no error, even if it still holds text from an earlier check.
    static QString error(QWidget *screen, const char *name)
    {
        auto *label = child<QLabel>(screen, name);
        return label->isVisible() ? label->text() : QString();
    }

    // Signs up through the screen up to the code step.
    void signUpToCodeStep(LoginScreen *screen, const QString &email)
    {
        press(screen, "signUpSegmentButton");
        type(screen, "fullNameLineEdit", QStringLiteral("Asha Verma"));
        // Return has to move the focus to the e-mail field, because the address is then typed into
        // whatever widget has the focus. This helper therefore depends on the field order.
        QTest::keyClick(child<QLineEdit>(screen, "fullNameLineEdit"), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), email);
        type(screen, "signUpPasswordLineEdit", QStringLiteral("s3cret pw"));
        QCheckBox *terms = child<QCheckBox>(screen, "termsCheckBox");
        terms->setFocus();
        QTest::keyClick(terms, Qt::Key_Space);
        press(screen, "signUpButton");
        // The step changes only after the sign-up reply, hence the wait. On a timeout only this
        // helper returns, so later failures in a test may stem from here.
        QTRY_COMPARE(screen->step(), LoginScreen::Step::Code);
    }
};

} // namespace

// A mode in the launch address wins over the stored preference, even an unknown one: "mode=other"
// with "signup" stored opens sign-in. An unknown stored value such as "register" also falls back
// to sign-in, and the address may name the mode in its fragment, as "#/signup" does.
TEST_F(LoginScreenTest, OpensInTheModeTheLaunchAddressOrPreferenceAsks)
{
    const struct
    {
        const char *uri;
        const char *stored;
        LoginScreen::Step step;
    } cases[] = {
        { "", nullptr, LoginScreen::Step::SignIn },
        { "", "signup", LoginScreen::Step::SignUp },
        { "", "register", LoginScreen::Step::SignIn },
        { "file:///opt/tarvello/?mode=signin", "signup", LoginScreen::Step::SignIn },
        { "file:///opt/tarvello/?mode=other", "signup", LoginScreen::Step::SignIn },
        { "file:///opt/tarvello/#/signup", nullptr, LoginScreen::Step::SignUp },
    };
    for (const auto &c : cases) {
        // The preferences outlive a row, so the value of the previous one is removed before a new
        // screen reads it.
        preferences->remove(QStringLiteral("auth_initial_mode"));
        if (c.stored)
            preferences->setValue(QStringLiteral("auth_initial_mode"), QString::fromLatin1(c.stored));
        auto screen = makeScreen(QUrl(QString::fromLatin1(c.uri)));
        EXPECT_EQ(screen->step(), c.step) << c.uri << " / " << (c.stored ? c.stored : "-");
    }
}

// The last argument of addAccount decides the destination: false leads to "/onboarding", true to
// "/". Both rows go through Return in the e-mail field, then Return in the password field, without
// touching the button.
TEST_F(LoginScreenTest, PasswordSignInByKeyboardEndsAtTheWizardOrHome)
{
    services->addAccount("new@kirana.in", "s3cret pw", "Asha", false);
    services->addAccount("old@kirana.in", "s3cret pw", "Ravi", true);
    const struct
    {
        const char *email;
        const char *location;
    } cases[] = { { "  new@kirana.in ", "/onboarding" }, { "old@kirana.in", "/" } };
    for (const auto &c : cases) {
        visited.clear();
        auto screen = makeScreen();
        type(screen.get(), "signInEmailLineEdit", QString::fromLatin1(c.email));
        QTest::keyClick(child<QLineEdit>(screen.get(), "signInEmailLineEdit"), Qt::Key_Return);
        // An ASSERT, since the password is typed into the focused widget and would end up
        // elsewhere if Return had not moved the focus.
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("signInPasswordLineEdit"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("s3cret pw"));
        // Only the second row saves the picture, so it is written once.
        if (QString::fromLatin1(c.location) == QStringLiteral("/"))
            saveScreenshot(screen.get(), QStringLiteral("login_desktop"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(visited, QStringList { QString::fromLatin1(c.location) });
        EXPECT_EQ(messageText(screen.get()), QStringLiteral("Signed in successfully!"));
        EXPECT_TRUE(auth->isLoggedIn());
        EXPECT_EQ(QString::fromStdString(services->requests("/api/signin").back().body)
                      .contains(QStringLiteral("\"new@kirana.in\"")),
            QString::fromLatin1(c.email).contains(QStringLiteral("new")));
        // Both rows share one auth object, so the second needs a signed-out start.
        ASSERT_TRUE(QTest::qWaitFor([&] { return auth->logout().isFinished(); }, 5000));
    }
}

// Messages appear for both fields at once, not just for the first faulty one.
TEST_F(LoginScreenTest, AnIncompleteFormShowsItsMessagesAndSendsNothing)
{
    auto screen = makeScreen();
    press(screen.get(), "signInButton");
    EXPECT_EQ(error(screen.get(), "signInEmailErrorLabel"), QStringLiteral("Please enter your email address"));
    EXPECT_EQ(error(screen.get(), "signInPasswordErrorLabel"), QStringLiteral("Please enter your password"));
    // The press had moved the focus to the button; failed validation brings it back to the first
    // field in error.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("signInEmailLineEdit"));

    // The code request checks the address itself and shows no field message.
    press(screen.get(), "otpSignInButton");
    EXPECT_EQ(
        messageText(screen.get()), QStringLiteral("Please enter a valid email address to receive verification code"));
    // The counts cannot be negative, so a sum of zero proves that neither address was called.
    EXPECT_EQ(services->count("/api/signin") + services->count("/api/send-otp"), 0u);
}

// The four rows use the same path and status 401, so only the wording of the error can steer the
// outcome. Changing the texts the screen looks for changes the dialog, colour or action offered.
TEST_F(LoginScreenTest, SignInFailuresAreRoutedByTheirMessage)
{
    const struct
    {
        std::string error;
        QColor colour; // of the floating message; invalid when a dialog opens
        QString action;
        bool passwordless; // the "Account Exists" dialog opens
    } cases[] = {
        { "No account found. Please Sign Up first", message_colours::accent, QStringLiteral("Sign Up"), false },
        { "Incorrect password. Try again", message_colours::deepRed, QStringLiteral("Reset"), false },
        { "Account made via Email OTP; incorrect password", QColor(), QString(), true },
        { "Server is busy", message_colours::error, QString(), false },
    };
    for (const auto &c : cases) {
        auto screen = makeScreen();
        type(screen.get(), "signInEmailLineEdit", QStringLiteral("asha@kirana.in"));
        type(screen.get(), "signInPasswordLineEdit", QStringLiteral("wrong one"));
        // The failure is queued just before the press, so that the sign-in is the request that
        // receives it.
        failNext("/api/signin", c.error, 401);
        press(screen.get(), "signInButton");
        // The message and dialog are read only after loading has ended, otherwise the checks would
        // run before the reply.
        QTRY_VERIFY(!screen->isLoading());
        if (c.passwordless) {
            QTRY_VERIFY(modal<PasswordlessAccountDialog>() != nullptr);
            auto *dialog = modal<PasswordlessAccountDialog>();
            EXPECT_TRUE(child<QLabel>(dialog, "messageLabel")
                            ->text()
                            .startsWith(QStringLiteral("Your account (asha@kirana.in) was created")));
            // Choosing to set a password leads on to the reset dialog, with the address already
            // filled in.
            press(dialog, "setPasswordButton");
            QTRY_VERIFY(modal<ForgotPasswordDialog>() != nullptr);
            EXPECT_EQ(child<QLineEdit>(modal<ForgotPasswordDialog>(), "resetEmailLineEdit")->text(),
                QStringLiteral("asha@kirana.in"));
            // Closes the dialog so that the next row does not find it still open.
            modal<ForgotPasswordDialog>()->reject();
            continue;
        }
        EXPECT_EQ(messageText(screen.get()), QString::fromStdString(c.error)) << c.error;
        EXPECT_EQ(messageColour(screen.get()), c.colour) << c.error;
        // The action button exists even when a message offers no action; it is then hidden, which
        // the check below reads as an empty text.
        auto *action = FloatingMessage::of(screen.get())
                           ->findChild<QPushButton *>(QStringLiteral("floatingMessageActionButton"));
        EXPECT_EQ(action->isVisible() ? action->text() : QString(), c.action) << c.error;
        // The action does more than switch the form: it carries the typed address and password
        // over, so the user need not enter them again.
        if (c.action == QStringLiteral("Sign Up")) {
            QTest::keyClick(action, Qt::Key_Space);
            EXPECT_EQ(screen->step(), LoginScreen::Step::SignUp);
            EXPECT_EQ(child<QLineEdit>(screen.get(), "signUpEmailLineEdit")->text(), QStringLiteral("asha@kirana.in"));
            EXPECT_EQ(child<QLineEdit>(screen.get(), "signUpPasswordLineEdit")->text(), QStringLiteral("wrong one"));
        } else if (c.action == QStringLiteral("Reset")) {
            QTest::keyClick(action, Qt::Key_Space);
            QTRY_VERIFY(modal<ForgotPasswordDialog>() != nullptr);
            modal<ForgotPasswordDialog>()->reject();
        }
        EXPECT_TRUE(visited.isEmpty());
    }
}

// Runs one dialog through three attempts: an empty field stopped locally, an address the service
// does not know, and one that succeeds. The first two leave the dialog open.
TEST_F(LoginScreenTest, TheResetDialogValidatesAndKeepsFailuresInside)
{
    services->addAccount("asha@kirana.in", "s3cret pw", "Asha");
    auto screen = makeScreen();
    press(screen.get(), "forgotPasswordButton");
    QTRY_VERIFY(modal<ForgotPasswordDialog>() != nullptr);
    // The dialog closes by itself on success, so this pointer must not be used after the last
    // press.
    ForgotPasswordDialog *dialog = modal<ForgotPasswordDialog>();
    press(dialog, "sendResetLinkButton");
    EXPECT_EQ(error(dialog, "resetEmailErrorLabel"), QStringLiteral("Please enter your email"));
    EXPECT_EQ(services->count("/v1/accounts:sendOobCode"), 0u);

    type(dialog, "resetEmailLineEdit", QStringLiteral("nobody@kirana.in"));
    press(dialog, "sendResetLinkButton");
    QTRY_VERIFY(!dialog->errorText().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    // The button has to be enabled again after a refusal, or the second address could not be sent.
    EXPECT_TRUE(child<QPushButton>(dialog, "sendResetLinkButton")->isEnabled());

    // Typing adds to the field, so the refused address is removed first.
    child<QLineEdit>(dialog, "resetEmailLineEdit")->clear();
    type(dialog, "resetEmailLineEdit", QStringLiteral("asha@kirana.in"));
    press(dialog, "sendResetLinkButton");
    // On success the dialog goes away and the confirmation appears on the screen beneath it.
    QTRY_VERIFY(modal<ForgotPasswordDialog>() == nullptr);
    EXPECT_TRUE(messageText(screen.get()).startsWith(QStringLiteral("Password reset link sent to asha@kirana.in")));
    EXPECT_EQ(messageColour(screen.get()), message_colours::success);
}

// Validation comes in two stages: field errors first, and the terms box only once the fields are
// valid.
TEST_F(LoginScreenTest, SignUpNeedsTheTermsThenOpensTheCodeStep)
{
    auto screen = makeScreen();
    press(screen.get(), "signUpSegmentButton");
    // Trimmed, this is a single letter, one short of the minimum for a name.
    type(screen.get(), "fullNameLineEdit", QStringLiteral(" A "));
    type(screen.get(), "signUpEmailLineEdit", QStringLiteral("asha@kirana.in"));
    type(screen.get(), "signUpPasswordLineEdit", QStringLiteral("12345"));
    press(screen.get(), "signUpButton");
    EXPECT_EQ(error(screen.get(), "fullNameErrorLabel"), QStringLiteral("Please enter your full name"));
    EXPECT_EQ(
        error(screen.get(), "signUpPasswordErrorLabel"), QStringLiteral("Password must be at least 6 characters"));

    child<QLineEdit>(screen.get(), "fullNameLineEdit")->clear();
    type(screen.get(), "fullNameLineEdit", QStringLiteral("Asha Verma"));
    // Completes "12345" to "123456", exactly the six characters required.
    type(screen.get(), "signUpPasswordLineEdit", QStringLiteral("6"));
    // Return in the last field submits like the button, and the unticked terms box stops the
    // request.
    QTest::keyClick(child<QLineEdit>(screen.get(), "signUpPasswordLineEdit"), Qt::Key_Return);
    EXPECT_EQ(messageText(screen.get()), QStringLiteral("You must agree to the Terms & Conditions to sign up."));
    EXPECT_EQ(services->count("/api/signup"), 0u);
    saveScreenshot(screen.get(), QStringLiteral("login_sign_up"));

    press(screen.get(), "termsLinkButton");
    // The legal page is pushed rather than replacing the form. The steps after it rely on the
    // typed fields still being there.
    EXPECT_EQ(visited, QStringList { QStringLiteral("push /legal?type=terms") });
    QCheckBox *terms = child<QCheckBox>(screen.get(), "termsCheckBox");
    terms->setFocus();
    QTest::keyClick(terms, Qt::Key_Space);
    press(screen.get(), "signUpButton");
    QTRY_COMPARE(screen->step(), LoginScreen::Step::Code);
    // The code step is shared by sign-up and passwordless sign-in; this flag tells which of the
    // two it serves.
    EXPECT_FALSE(screen->isLoginOtp());
    EXPECT_EQ(messageText(screen.get()), QStringLiteral("Verification code sent to asha@kirana.in"));
    EXPECT_FALSE(child<QWidget>(screen.get(), "modeSwitcherFrame")->isVisible());
    EXPECT_EQ(child<QPushButton>(screen.get(), "backFromCodeButton")->text(), QStringLiteral("← Back to Sign Up"));
    // The first box receives the focus after a short delay, so this has to wait.
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("digit0LineEdit"));
}

// Keys go to the focused widget, so the digits reach their boxes only if the focus moves along by
// itself.
TEST_F(LoginScreenTest, CodeBoxesAdvanceGoBackAndVerifyAtTheLastDigit)
{
    auto screen = makeScreen();
    signUpToCodeStep(screen.get(), QStringLiteral("asha@kirana.in"));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("digit0LineEdit"));
    saveScreenshot(screen.get(), QStringLiteral("login_code_entry"));

    // Five digits, then the button: nothing is sent.
    for (const char digit : { '1', '2', '3', '4' })
        QTest::keyClick(QApplication::focusWidget(), digit);
    // Four digits fill boxes 0 to 3, which leaves the focus on the fifth.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("digit4LineEdit"));
    // Backspace moves to the box before the one that received the key, here from 3 to 2.
    QTest::keyClick(child<QLineEdit>(screen.get(), "digit3LineEdit"), Qt::Key_Backspace);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("digit2LineEdit"));
    QLineEdit *first = child<QLineEdit>(screen.get(), "digit0LineEdit");
    first->setFocus();
    // The first box has none before it, so the focus must stay where it is.
    QTest::keyClick(first, Qt::Key_Backspace);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("digit0LineEdit"));
    press(screen.get(), "verifyButton");
    EXPECT_EQ(messageText(screen.get()), QStringLiteral("Please enter the full 6-digit verification code"));
    EXPECT_EQ(services->count("/api/verify-signup-otp"), 0u);

    // A wrong code typed to the end verifies by itself and stays in the boxes.
    for (int i = 0; i < 6; ++i)
        child<QLineEdit>(screen.get(), qPrintable(QStringLiteral("digit%1LineEdit").arg(i)))->clear();
    child<QLineEdit>(screen.get(), "digit0LineEdit")->setFocus();
    // value() throws if no code was issued for this address, which ends the test at once.
    const std::string right = services->codeFor("asha@kirana.in").value();
    // Picks a code that is certain to differ: "000000", unless that is the right one, in which
    // case "111111".
    const QString wrong = right == "000000" ? QStringLiteral("111111") : QStringLiteral("000000");
    for (const QChar digit : wrong)
        QTest::keyClick(QApplication::focusWidget(), digit.toLatin1());
    // No button was pressed, so the sixth digit alone must have sent the request, and only once.
    QTRY_COMPARE(services->count("/api/verify-signup-otp"), 1u);
    QTRY_COMPARE(messageColour(screen.get()), message_colours::error);
    EXPECT_EQ(screen->step(), LoginScreen::Step::Code);
    EXPECT_EQ(child<QLineEdit>(screen.get(), "digit5LineEdit")->text(), wrong.right(1));

    // "Back to Sign Up" keeps the fields and empties the boxes.
    press(screen.get(), "backFromCodeButton");
    EXPECT_EQ(screen->step(), LoginScreen::Step::SignUp);
    EXPECT_EQ(child<QLineEdit>(screen.get(), "fullNameLineEdit")->text(), QStringLiteral("Asha Verma"));
    EXPECT_EQ(child<QLineEdit>(screen.get(), "signUpPasswordLineEdit")->text(), QStringLiteral("s3cret pw"));
    // Returning to the form discards the code but not the form, so a corrected sign-up can be sent
    // without retyping.
    EXPECT_TRUE(child<QLineEdit>(screen.get(), "digit0LineEdit")->text().isEmpty());
}

// Covers pasting a code copied with a stray space in front, and the sign-in that follows without
// another key.
TEST_F(LoginScreenTest, APastedCodeFillsTheBoxesAndSignsTheNewAccountIn)
{
    auto screen = makeScreen();
    signUpToCodeStep(screen.get(), QStringLiteral("asha@kirana.in"));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("digit0LineEdit"));
    QApplication::clipboard()->setText(QString::fromStdString(" " + services->codeFor("asha@kirana.in").value()));
    // The whole text is pasted into the first box, which has to spread the digits over the others.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE(visited, QStringList { QStringLiteral("/onboarding") });
    EXPECT_TRUE(auth->isLoggedIn());
    // Six boxes change during one paste, yet a single request may result.
    EXPECT_EQ(services->count("/api/verify-signup-otp"), 1u);
}

// The countdown is worked out from the clock rather than by counting ticks, so moving the manual
// clock is enough and no test waits thirty seconds.
TEST_F(LoginScreenTest, TheResendCountdownFollowsTheClock)
{
    services->addAccount("asha@kirana.in", "s3cret pw", "Asha", true);
    auto screen = makeScreen();
    type(screen.get(), "signInEmailLineEdit", QStringLiteral("asha@kirana.in"));
    press(screen.get(), "otpSignInButton");
    QTRY_COMPARE(screen->step(), LoginScreen::Step::Code);
    EXPECT_TRUE(screen->isLoginOtp());
    auto *label = child<QLabel>(screen.get(), "resendLabel");
    EXPECT_EQ(label->text(), QStringLiteral("Didn't receive code? Resend in 30s"));
    // After 10.4 s there are 19.6 s left, shown as 20 because the rest is rounded up.
    clock->advanceMs(10'400);
    QTRY_COMPARE(label->text(), QStringLiteral("Didn't receive code? Resend in 20s"));
    // 29.4 s have now passed. The 0.6 s left still show as 1, and "Resend Code" stays hidden until
    // the time has fully run out.
    clock->advanceMs(19'000);
    QTRY_COMPARE(label->text(), QStringLiteral("Didn't receive code? Resend in 1s"));
    EXPECT_FALSE(child<QPushButton>(screen.get(), "resendButton")->isVisible());
    // Reaches 30.4 s, past the end, where the button takes the place of the label.
    clock->advanceMs(1'000);
    QTRY_VERIFY(child<QPushButton>(screen.get(), "resendButton")->isVisible());
    EXPECT_FALSE(label->isVisible());

    // A resend the service refuses says so and leaves "Resend Code" for another try.
    failNext("/api/send-otp", "Mail service down", 500);
    press(screen.get(), "resendButton");
    QTRY_COMPARE(messageColour(screen.get()), message_colours::error);
    // The screen shows its own wording here, not the "Mail service down" sent by the service.
    EXPECT_EQ(messageText(screen.get()),
        QStringLiteral("Failed to send verification code. Please check connection and try again."));
    EXPECT_TRUE(child<QPushButton>(screen.get(), "resendButton")->isVisible());

    press(screen.get(), "resendButton");
    QTRY_COMPARE(messageText(screen.get()), QStringLiteral("A fresh verification code was sent to asha@kirana.in"));
    EXPECT_EQ(messageColour(screen.get()), message_colours::accent);
    // Only a resend that succeeded starts the countdown again, and from the full 30 s.
    EXPECT_EQ(label->text(), QStringLiteral("Didn't receive code? Resend in 30s"));
    // Three requests: the first code, the refused resend and the one that went through.
    EXPECT_EQ(services->count("/api/send-otp"), 3u);

    child<QLineEdit>(screen.get(), "digit0LineEdit")->setFocus();
    // The code is read after the last resend, so it is the latest one issued. This account was
    // added with true, hence "/" rather than "/onboarding".
    for (const QChar digit : QString::fromStdString(services->codeFor("asha@kirana.in").value()))
        QTest::keyClick(QApplication::focusWidget(), digit.toLatin1());
    QTRY_COMPARE(visited, QStringList { QStringLiteral("/") });
}

// 860 is the first width with the desktop layout and 859 the last with the mobile one.
TEST_F(LoginScreenTest, TheLayoutSwitchesAt860AndKeepsTheCodeStep)
{
    auto screen = makeScreen();
    screen->resize(860, 700);
    QTRY_VERIFY(screen->isDesktopLayout());
    EXPECT_TRUE(child<QWidget>(screen.get(), "desktopLayoutWidget")->isVisible());
    screen->resize(859, 700);
    // A minimum width would hold the window wider than asked; this makes sure the size under test
    // was really reached.
    EXPECT_EQ(screen->width(), 859);
    QTRY_VERIFY(!screen->isDesktopLayout());
    EXPECT_TRUE(child<QWidget>(screen.get(), "mobileLayoutWidget")->isVisible());
    screen->resize(420, 760);
    saveScreenshot(screen.get(), QStringLiteral("login_mobile"));

    signUpToCodeStep(screen.get(), QStringLiteral("asha@kirana.in"));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("digit0LineEdit"));
    QTest::keyClick(QApplication::focusWidget(), '1');
    QTest::keyClick(QApplication::focusWidget(), '2');
    // Five seconds pass before the layout changes, so a countdown restarted by the switch would
    // show 30 instead of 25.
    clock->advanceMs(5'000);
    screen->resize(1100, 760);
    QTRY_VERIFY(screen->isDesktopLayout());
    EXPECT_EQ(screen->step(), LoginScreen::Step::Code);
    EXPECT_FALSE(child<QWidget>(screen.get(), "modeSwitcherFrame")->isVisible());
    // The second box still holds the second digit, so the switch kept the typed part of the code.
    EXPECT_EQ(child<QLineEdit>(screen.get(), "digit1LineEdit")->text(), QStringLiteral("2"));
    EXPECT_EQ(screen->resendCountdown(), 25);
    // The missing logo asset is replaced by the accent square.
    EXPECT_FALSE(child<QLabel>(screen.get(), "logoLabel")->text().isEmpty());
}

// Measures contrast on the rendered picture rather than on the theme's colours, so a wrong style
// on a single widget is noticed too. The steps run in order on one screen, since the code step is
// reached through sign-up.
TEST_F(LoginScreenTest, EveryStepReadsInTheLightAndTheDarkTheme)
{
    for (const ThemeData &theme : { AppTheme::lightTheme(), AppTheme::darkTheme() }) {
        const char *themeName = theme.dark ? "dark" : "light";
        LoginScreen *screen = nullptr;
        auto host = makeThemedScreen(theme, screen);
        for (const LoginScreen::Step step :
            { LoginScreen::Step::SignIn, LoginScreen::Step::SignUp, LoginScreen::Step::Code }) {
            if (step == LoginScreen::Step::SignUp)
                press(screen, "signUpSegmentButton");
            // The service double is shared by both themes, so the address carries the theme name
            // and the second sign-up does not meet an existing account.
            if (step == LoginScreen::Step::Code)
                signUpToCodeStep(screen, QStringLiteral("asha+%1@kirana.in").arg(QLatin1String(themeName)));
            ASSERT_EQ(screen->step(), step);
            // Delivers pending layout requests now; otherwise the picture could show widgets at
            // places they are about to leave.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QImage shown = host->grab().toImage();
            // Limits the search to the current page, as the other pages are in the same stack but
            // not in the picture.
            QWidget *page = child<QStackedWidget>(screen, "stepsStackedWidget")->currentWidget();
            // Every text of the form column, against what is painted behind it.
            int checked = 0;
            for (QWidget *widget : page->findChildren<QWidget *>()) {
                const bool text = qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget);
                // The symbols of the inputs are checked below, by what they draw.
                if (!text || !widget->isVisible() || widget->width() < 4 || qobject_cast<QLineEdit *>(widget->parent()))
                    continue;
                if (auto *label = qobject_cast<QLabel *>(widget); label && label->text().trimmed().isEmpty())
                    continue;
                const double ratio = renderedContrast(shown, host.get(), widget);
                // Text marked faint has the lower limit of 3.0, other text 4.5.
                const bool faint = widget->property("role").toString() == QStringLiteral("faint");
                EXPECT_GE(ratio, faint ? 3.0 : 4.5)
                    << themeName << " " << int(step) << " " << widget->metaObject()->className() << " "
                    << widget->objectName().toStdString();
                ++checked;
            }
            // Guards against a loop that skipped everything and so passed without measuring; at
            // least five texts must have been checked.
            EXPECT_GT(checked, 4) << themeName;
            // The symbols inside the inputs are as legible as their text.
            for (QLineEdit *field : page->findChildren<QLineEdit *>()) {
                if (!field->isVisible() || field->actions().isEmpty())
                    continue;
                // The strip at the left of the field where its symbol is drawn, 28 px wide with 4
                // px left out above and below. A field 40 px high gives a rectangle 32 px high.
                const QRect icon(field->mapTo(host.get(), QPoint(4, 4)), QSize(28, field->height() - 8));
                EXPECT_GE(renderedContrast(shown, icon), 3.0) << themeName << " " << field->objectName().toStdString();
            }
        }
        // Runs after the last step, so it sees the screen as the code step left it.
        EXPECT_TRUE(clippedTexts(screen).isEmpty())
            << themeName << " " << clippedTexts(screen).join(QLatin1Char('|')).toStdString();
    }
}

// An empty box has only its frame to be seen by, while a ticked one has its fill and mark, so the
// two states are measured separately.
TEST_F(LoginScreenTest, TheTermsBoxStandsOutFromThePanelTickedOrNot)
{
    for (const ThemeData &theme : { AppTheme::lightTheme(), AppTheme::darkTheme() }) {
        const char *themeName = theme.dark ? "dark" : "light";
        LoginScreen *screen = nullptr;
        auto host = makeThemedScreen(theme, screen);
        press(screen, "signUpSegmentButton");
        QCheckBox *terms = child<QCheckBox>(screen, "termsCheckBox");
        for (const bool ticked : { false, true }) {
            terms->setChecked(ticked);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QStyleOptionButton option;
            option.initFrom(terms);
            // The check box widget is larger than its square, so the style is asked where the
            // indicator lies.
            const QRect box = terms->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, terms);
            // The box with a margin of panel around it.
            const QRect area(terms->mapTo(host.get(), box.topLeft()) - QPoint(3, 3), box.size() + QSize(6, 6));
            EXPECT_GE(renderedContrast(host->grab().toImage(), area), 3.0)
                << themeName << (ticked ? " ticked" : " not ticked");
        }
    }
}

TEST_F(LoginScreenTest, TheResetDialogWearsTheScreensTheme)
{
    const ThemeData theme = AppTheme::darkTheme();
    LoginScreen *screen = nullptr;
    auto host = makeThemedScreen(theme, screen);
    press(screen, "forgotPasswordButton");
    QTRY_VERIFY(modal<ForgotPasswordDialog>() != nullptr);
    ForgotPasswordDialog *dialog = modal<ForgotPasswordDialog>();
    // A window of its own: it takes the application's palette, so that must be the theme's.
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), theme.palette().color(QPalette::Base));
    // Gives the field some text, so that its contrast is measured on typed letters.
    type(dialog, "resetEmailLineEdit", QStringLiteral("asha@kirana.in"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QImage shown = dialog->grab().toImage();
    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        const bool text = qobject_cast<QLabel *>(widget) || qobject_cast<QLineEdit *>(widget);
        if (!text || !widget->isVisible())
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->text().trimmed().isEmpty())
            continue;
        // No lower limit for faint text applies here; labels and the input must reach 4.5 alike.
        EXPECT_GE(renderedContrast(shown, dialog, widget), 4.5) << widget->objectName().toStdString();
    }
    // Closes the dialog before the host goes away.
    dialog->reject();
}

// Qt reads a single "&" in a button text as a shortcut mark and does not draw it, so a visible one
// must be written "&&".
TEST_F(LoginScreenTest, AmpersandsShowAsWrittenInEveryStep)
{
    auto screen = makeScreen();
    press(screen.get(), "signUpSegmentButton");
    EXPECT_EQ(loneAmpersands(screen.get()), QStringList());
    // What a button shows: "&&" drawn as one "&", nothing underlined.
    EXPECT_EQ(
        shownText(child<QPushButton>(screen.get(), "signUpButton")->text()), QStringLiteral("Sign Up & Verify Email"));
    EXPECT_EQ(
        shownText(child<QPushButton>(screen.get(), "termsLinkButton")->text()), QStringLiteral("Terms & Conditions"));
    // The code step is not open here. Its button can still be found because the pages of the stack
    // are built together with the screen.
    EXPECT_EQ(
        shownText(child<QPushButton>(screen.get(), "verifyButton")->text()), QStringLiteral("Verify & Setup Profile"));
}

TEST_F(LoginScreenTest, ThePresentationPromisesNoEncryptionItDoesNotHave)
{
    // The books are a plain database on the PC and the backups plain ZIP files; only the
    // connections to the servers are encrypted, and no outside cloud database is used.
    auto screen = makeScreen();
    // Checked once per form, since switching to sign-up may bring other texts into view; an empty
    // list means no such claim was found.
    EXPECT_EQ(untrueClaims(screen.get()), QStringList());
    press(screen.get(), "signUpSegmentButton");
    EXPECT_EQ(untrueClaims(screen.get()), QStringList());
}
