// "Reset Master PIN": prove who you are with an e-mailed one-time code or the recovery key.
#pragma once

#include <QtCore/QFuture>
#include <QtWidgets/QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class AppLockService;

class ForgotPinDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForgotPinDialog)

public:
    struct Deps
    {
        AppLockService *lock = nullptr;
        QString email; // empty: no code path
        std::function<QFuture<bool>(const QString &email)> requestOtp;
        std::function<QFuture<bool>(const QString &email, const QString &code)> verifyOtp;
    };

    explicit ForgotPinDialog(Deps deps, QWidget *parent = nullptr);
    QString message() const;

Q_SIGNALS:
    // The user proved who they are; a new PIN follows.
    void verified();

private:
    void sendCode();
    void verifyCode();
    void verifyKey();
    void setBusy(bool busy);
    void setMessage(const QString &message);

    Deps _deps;
    bool _codeSent = false;
    bool _busy = false;
    QPushButton *_send = nullptr;
    QLineEdit *_code = nullptr;
    QPushButton *_verifyCode = nullptr;
    QLineEdit *_key = nullptr;
    QPushButton *_verifyKey = nullptr;
    QLabel *_message = nullptr;
};

} // namespace tarvello
