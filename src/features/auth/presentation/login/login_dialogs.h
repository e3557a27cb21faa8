// The login screen's two dialogs: the notice for accounts made without a password, and
// the password-reset mail request.
#pragma once

#include "core/net/async_task.h"

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class AuthService;
class BusyButton;
class ValidatedForm;

// "Account Exists": offers a password reset or a one-time-code sign-in.
class PasswordlessAccountDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordlessAccountDialog)

public:
    PasswordlessAccountDialog(const QString &email, QWidget *parent = nullptr);

Q_SIGNALS:
    void setPasswordChosen();
    void codeSignInChosen();
};

// "Reset Password": asks the identity service to mail a reset link. Stays open with the
// service's message after a failure; emits `sent` with the message and closes on success.
class ForgotPasswordDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForgotPasswordDialog)

public:
    ForgotPasswordDialog(AuthService *auth, const QString &email, QWidget *parent = nullptr);
    ~ForgotPasswordDialog() override;

    QString errorText() const;

Q_SIGNALS:
    void sent(const QString &message);

private:
    Async<void> send();
    void setSending(bool sending);

    AuthService *_auth;
    std::unique_ptr<ValidatedForm> _form;
    QLineEdit *_email = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_cancel = nullptr;
    BusyButton *_send = nullptr;
};

} // namespace tarvello
