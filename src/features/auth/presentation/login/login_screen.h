// The "/login" screen: password sign-in, sign-up with a mailed code, sign-in with a
// one-time code, and the password-reset mail, in a desktop or a narrow layout.
#pragma once

#include "core/net/async_task.h"

#include <QtCore/QDateTime>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

// Declares a single widget whose services and navigation come in through Deps, so the screen can
// run against substitutes. A few flags and one start time hold its state, which the public getters
// expose without letting callers change it. Widget and service types are only forward-declared
// here, so any code that uses their members must include their headers itself.
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace tarvello {

class AuthService;
class BusyButton;
class OtpCodeBoxes;
class ValidatedForm;

class LoginScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginScreen)

public:
    // Code alone does not say whether a sign-up or a one-time-code sign-in is waiting;
    // isLoginOtp() reports that separately.
    enum class Step { SignIn, SignUp, Code };

    struct Deps
    {
        AuthService *auth = nullptr; // production: AuthService::instance()
        std::function<void(const QString &location)> go; // replaces the current location
        std::function<void(const QString &location)> push; // opens a location above this one
        QUrl launchUri; // the address the program started from
        // With the defaults, a 30 second wait at 1000 ms per tick gives about 30 refreshes; a
        // smaller value refreshes more often without altering kResendSeconds.
        int resendTickMs = 1000; // the countdown's refresh interval
        int codeFocusDelayMs = 150;
    };

    static constexpr int kDesktopMinWidth = 860;
    static constexpr int kResendSeconds = 30;

    explicit LoginScreen(Deps deps, QWidget *parent = nullptr);
    // Must be defined where ValidatedForm is a complete type, because destroying the unique_ptr
    // members deletes the forms; a defaulted body in this header would break that.
    ~LoginScreen() override;

    Step step() const;
    bool isDesktopLayout() const { return _desktop; }
    bool isLoading() const { return _isLoading; }
    bool isLoginOtp() const { return _isLoginOtp; }
    int resendCountdown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildModeSwitcher();
    QWidget *buildSignInStep();
    QWidget *buildSignUpStep();
    QWidget *buildOtpStep();
    QWidget *buildDesktopLayout();
    QWidget *buildMobileLayout();
    QWidget *buildBrandHeader(bool onDark, int logoSide, QWidget *parent);
    QWidget *buildProductPreviewCard(QWidget *parent);
    QLineEdit *passwordField(const QString &name, const QString &hint, QWidget *parent);

    void checkInitialAuthMode();
    void applyLayout();
    void refresh();
    void setSignUp(bool signUp);
    void setLoading(bool loading);
    void leaveCodeStep();

    Async<void> handleSignIn();
    // The message is taken by value, so the asynchronous work does not depend on the caller's
    // string staying alive.
    Async<void> finishSignIn(bool onboardingCompleted, QString successMessage = {});
    Async<void> handleSignUp();
    Async<void> handleSendLoginOtp();
    Async<void> handleVerifyOtp();
    Async<void> handleResendOtp();
    void startResendTimer();
    void tickResend();
    void focusFirstBoxSoon();

    void showPasswordlessAccountDialog(const QString &email);
    void showForgotPasswordDialog();
    void showErrorSnackBar(const QString &text);

    Deps _deps;
    // Members are destroyed before the QWidget base deletes its children, so both forms go while
    // the screen's child fields still exist.
    std::unique_ptr<ValidatedForm> _signInForm;
    std::unique_ptr<ValidatedForm> _signUpForm;

    bool _isSignUp = false;
    bool _showOtpStep = false;
    bool _isLoginOtp = false;
    bool _isLoading = false;
    bool _obscurePassword = true;
    bool _desktop = true;
    // Starts out as an invalid date-time, meaning no countdown has a start yet.
    QDateTime _resendStartedAt;

    // This and the widget pointers below stay null until assigned, so code that can run earlier
    // must not dereference them. Being plain pointers, they delete nothing themselves.
    QStackedWidget *_layouts = nullptr;
    QWidget *_desktopPage = nullptr;
    QWidget *_mobilePage = nullptr;
    QVBoxLayout *_desktopSlot = nullptr;
    QVBoxLayout *_mobileSlot = nullptr;
    QWidget *_stepArea = nullptr;
    QWidget *_modeSwitcher = nullptr;
    QPushButton *_signInSegment = nullptr;
    QPushButton *_signUpSegment = nullptr;
    QStackedWidget *_steps = nullptr;

    QLineEdit *_signInEmail = nullptr;
    QLineEdit *_signInPassword = nullptr;
    BusyButton *_signInButton = nullptr;
    QPushButton *_otpSignInButton = nullptr;

    QLineEdit *_name = nullptr;
    QLineEdit *_signUpEmail = nullptr;
    QLineEdit *_signUpPassword = nullptr;
    QCheckBox *_terms = nullptr;
    BusyButton *_signUpButton = nullptr;

    QPushButton *_backFromCode = nullptr;
    QLabel *_codeEmail = nullptr;
    OtpCodeBoxes *_boxes = nullptr;
    BusyButton *_verifyButton = nullptr;
    QLabel *_resendLabel = nullptr;
    QPushButton *_resendButton = nullptr;
    QTimer *_resendTimer = nullptr;
};

} // namespace tarvello
