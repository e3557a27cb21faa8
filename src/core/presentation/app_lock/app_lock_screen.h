// The full-window PIN pad between start-up and the application while the lock is on.
#pragma once

#include "core/models/team_member.h"

#include <QtCore/QFuture>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace tarvello {

class AppLockService;
struct PinAttempt;
class StaffSession;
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
        // The staff list as read at start; the active members with a PIN of their own may
        // sign in here besides the owner. Empty: only the owner.
        std::function<QList<TeamMember>()> staff;
        StaffSession *session = nullptr; // production: the instance
    };

    AppLockScreen(Deps deps, std::optional<QString> redirectTo, QWidget *parent = nullptr);

    QString message() const;
    QString entry() const;
    // The members offered besides the owner, in the order of the picker.
    QList<TeamMember> members() const { return _members; }
    // The person picked: nothing for the owner.
    std::optional<TeamMember> pickedMember() const;
    bool isVerifying() const { return _verifying; }
    bool isLockedOut() const { return _lockedOut; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onKeypadPress(int digit);
    void onBackspace();
    void onEntryChanged();
    void handleUnlock();
    void showForgotPinDialog();
    void showNewPinDialog();
    void navigateToHome();
    void setMessage(const QString &message);
    void startLockout(int seconds);
    void onPersonPicked();
    void handleMemberUnlock(const TeamMember &member, const QString &pin);
    void showWrongPin(const PinAttempt &attempt);
    void checkLockout();
    QWidget *buildKeypad();
    void applyBackground();
    void dressPicker();

    Deps _deps;
    std::optional<QString> _redirectTo;
    bool _verifying = false;
    bool _lockedOut = false;
    bool _left = false;
    bool _dark = false; // the background drawn is the dark one

    QList<TeamMember> _members;
    QComboBox *_person = nullptr;
    QLabel *_subtitle = nullptr;
    PinField *_field = nullptr;
    PinDots *_dots = nullptr;
    QLabel *_message = nullptr;
    QPushButton *_unlock = nullptr;
    QTimer *_lockoutTimer = nullptr;
};

} // namespace tarvello
