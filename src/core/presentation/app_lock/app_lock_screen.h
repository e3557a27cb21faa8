// The full-window PIN pad between start-up and the application while the lock is on.
#pragma once

#include <QtCore/QFuture>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace tarvello {

class AppLockService;
class PinDots;
class PinField;

class AppLockScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLockScreen)

public:
    struct Deps
    {
        AppLockService *lock = nullptr; // production: the instance
        std::function<void(const QString &location)> go; // the router's go
        std::function<QString()> userEmail; // the signed-in e-mail, or ""
        std::function<QFuture<bool>(const QString &email)> requestOtp;
        std::function<QFuture<bool>(const QString &email, const QString &code)> verifyOtp;
        std::function<void(const QString &text, int ms)> showMessage;
    };

    AppLockScreen(Deps deps, std::optional<QString> redirectTo, QWidget *parent = nullptr);

    QString message() const;
    QString entry() const;
    bool isLockedOut() const { return _lockedOut; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onKeypadPress(int digit);
    void onBackspace();
    void onEntryChanged();
    void handleUnlock();
    void showForgotPinDialog();
    void showNewPinDialog();
    void navigateToHome();
    void setMessage(const QString &message);
    void startLockout();
    void checkLockout();
    QWidget *buildKeypad();

    Deps _deps;
    std::optional<QString> _redirectTo;
    bool _verifying = false;
    bool _lockedOut = false;
    bool _left = false;

    PinField *_field = nullptr;
    PinDots *_dots = nullptr;
    QLabel *_message = nullptr;
    QPushButton *_unlock = nullptr;
    QTimer *_lockoutTimer = nullptr;
};

} // namespace tarvello
