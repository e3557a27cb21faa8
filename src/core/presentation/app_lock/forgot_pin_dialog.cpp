// The forgotten-PIN dialog.
#include "core/presentation/app_lock/forgot_pin_dialog.h"

#include "core/net/async_task.h"
#include "core/services/security/app_lock_service.h"
#include "core/theme/palette.h"

#include <QtCore/QPointer>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Lets the user prove who they are by an e-mailed code or by the recovery key, and reports either
// success with verified(). The code path has two steps: sendCode asks for the mail, and its
// success shows the field and button that lead to verifyCode. verifyKey stands alone and needs no
// address. Each of the three returns early while _busy is set, sets it before starting its future
// and comes back through a QPointer, so one request runs at a time. _deps.lock must not be null
// once a key is checked.
ForgotPinDialog::ForgotPinDialog(Deps deps, QWidget *parent)
    : QDialog(parent)
    , _deps(std::move(deps))
{
    setObjectName(QStringLiteral("forgotPinDialog"));
    setWindowTitle(QStringLiteral("Reset Master PIN"));
    setModal(true);
    setFixedWidth(420);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("⟲ Reset Master PIN"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    layout->addWidget(title);
    auto *intro = new QLabel(QStringLiteral("Choose how you want to unlock and reset your Master PIN:"), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // Without an address the three code widgets stay null and their signals are not connected, so
    // sendCode and verifyCode, which use them unchecked, are not reached. The "OR" line is made in
    // here too, as it makes sense only with two choices.
    if (!_deps.email.isEmpty()) {
        auto *box = new QFrame(this);
        box->setObjectName(QStringLiteral("emailBox"));
        box->setProperty("role", QStringLiteral("infoPanel"));
        // The #emailBox selector keeps the rounded border on the frame itself; a bare rule would
        // be inherited by the label, field and buttons inside it.
        box->setStyleSheet(QStringLiteral("#emailBox { border-radius: 8px; }"));
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(new QLabel(QStringLiteral("✉ Registered Email: ") + _deps.email, box));
        _send = new QPushButton(QStringLiteral("Send Reset OTP to Email"), box);
        _send->setObjectName(QStringLiteral("sendOtpButton"));
        boxLayout->addWidget(_send);
        _code = new QLineEdit(box);
        _code->setObjectName(QStringLiteral("otpLineEdit"));
        _code->setPlaceholderText(QStringLiteral("Enter 6-Digit Email OTP"));
        _code->setMaxLength(6);
        _code->setInputMethodHints(Qt::ImhDigitsOnly);
        // Hidden, along with its button, until sendCode succeeds: there is no code to enter before
        // that.
        _code->hide();
        boxLayout->addWidget(_code);
        _verifyCode = new QPushButton(QStringLiteral("Verify && Set New PIN"), box);
        _verifyCode->setObjectName(QStringLiteral("verifyOtpButton"));
        _verifyCode->setStyleSheet(QStringLiteral("background: %1; color: white; padding: 4px 10px;")
                                       .arg(palette::css(palette::state::kSuccessDeep)));
        _verifyCode->hide();
        boxLayout->addWidget(_verifyCode);
        layout->addWidget(box);
        auto *orLine = new QLabel(QStringLiteral("— OR OFFLINE RECOVERY KEY —"), this);
        orLine->setAlignment(Qt::AlignCenter);
        layout->addWidget(orLine);
        connect(_send, &QPushButton::clicked, this, &ForgotPinDialog::sendCode);
        connect(_verifyCode, &QPushButton::clicked, this, &ForgotPinDialog::verifyCode);
        connect(_code, &QLineEdit::returnPressed, this, &ForgotPinDialog::verifyCode);
    }

    _key = new QLineEdit(this);
    _key->setObjectName(QStringLiteral("recoveryKeyLineEdit"));
    // No maximum length is set: the grouped form in the tool tip is four groups of 4 plus 3
    // hyphens, 19 characters, and a limit of 16 would cut it.
    _key->setPlaceholderText(QStringLiteral("16-Character Emergency Recovery Key"));
    _key->setToolTip(QStringLiteral("e.g. ABCD-EFGH-JKLM-NPQR"));
    _key->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhSensitiveData);
    layout->addWidget(_key);
    connect(_key, &QLineEdit::returnPressed, this, &ForgotPinDialog::verifyKey);

    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("messageLabel"));
    _message->setProperty("role", QStringLiteral("fieldError"));
    _message->setWordWrap(true);
    _message->hide();
    layout->addWidget(_message);

    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return in a field
    // could then press Cancel.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    _verifyKey = new QPushButton(QStringLiteral("Verify Key"), this);
    _verifyKey->setObjectName(QStringLiteral("verifyKeyButton"));
    // Return in the key field already runs verifyKey through returnPressed, so this button must
    // not answer the same key press as well.
    _verifyKey->setAutoDefault(false);
    connect(_verifyKey, &QPushButton::clicked, this, &ForgotPinDialog::verifyKey);
    actions->addWidget(_verifyKey);
    layout->addLayout(actions);
    (_send ? static_cast<QWidget *>(_send) : _key)->setFocus();
}

QString ForgotPinDialog::message() const
{
    return _message->text();
}

void ForgotPinDialog::setMessage(const QString &message)
{
    _message->setText(message);
    _message->setVisible(!message.isEmpty());
}

void ForgotPinDialog::setBusy(bool busy)
{
    _busy = busy;
    // The code buttons are null when there is no address. Cancel is not in the list, so the user
    // can leave while a request is running.
    for (QPushButton *button : { _send, _verifyCode, _verifyKey }) {
        if (button)
            button->setEnabled(!busy);
    }
}

void ForgotPinDialog::sendCode()
{
    if (_busy || !_deps.requestOtp)
        return;
    setBusy(true);
    // The answer may come after the dialog has been destroyed. The QPointer turns null then, where
    // a captured raw this would dangle.
    QPointer<ForgotPinDialog> self(this);
    _deps.requestOtp(_deps.email)
        .then(lifetimeSafeContext(),
            [self](bool sent) {
                if (!self)
                    return;
                // Cleared before the result is looked at, so that after a refusal the Send button
                // works again for another try.
                self->setBusy(false);
                if (!sent) {
                    self->setMessage(QStringLiteral("Failed to send OTP. Check internet connection."));
                    return;
                }
                self->_codeSent = true;
                self->setMessage(QString());
                self->_send->hide();
                self->_code->show();
                self->_verifyCode->show();
                self->_code->setFocus();
            })
        .onFailed(lifetimeSafeContext(), [self] {
            // Reached when the request ends in an exception instead of a bool, which skips the
            // step above. Without it the buttons would stay disabled.
            if (self) {
                self->setBusy(false);
                self->setMessage(QStringLiteral("Failed to send OTP. Check internet connection."));
            }
        });
}

void ForgotPinDialog::verifyCode()
{
    if (_busy || !_deps.verifyOtp)
        return;
    const QString code = _code->text().trimmed();
    // Counted after trimming: "12345 " fills the field's six places but leaves five characters, so
    // it is refused here and no request is made.
    if (code.size() != 6) {
        setMessage(QStringLiteral("Enter 6-digit OTP code"));
        return;
    }
    setBusy(true);
    QPointer<ForgotPinDialog> self(this);
    // Shared by a false answer and a failed request, so both look the same to the user and both
    // end the busy state.
    const auto refuse = [self] {
        if (self) {
            self->setBusy(false);
            self->setMessage(QStringLiteral("Invalid or expired OTP code"));
        }
    };
    _deps.verifyOtp(_deps.email, code)
        .then(lifetimeSafeContext(),
            [self, refuse](bool ok) {
                if (!self)
                    return;
                if (!ok) {
                    refuse();
                    return;
                }
                // Closing comes first, so a listener that opens the next dialog from verified()
                // does not open it over this one. The busy state stays set, since a dialog that
                // has succeeded takes no more input.
                self->accept();
                Q_EMIT self->verified();
            })
        .onFailed(lifetimeSafeContext(), refuse);
}

void ForgotPinDialog::verifyKey()
{
    if (_busy)
        return;
    const QString key = _key->text().trimmed();
    // Only an empty key is caught here. Its form is left to the lock service, so a key of the
    // wrong length gets the same message as one that does not match.
    if (key.isEmpty()) {
        setMessage(QStringLiteral("Please enter recovery key or use email OTP"));
        return;
    }
    setBusy(true);
    QPointer<ForgotPinDialog> self(this);
    _deps.lock->verifyRecoveryKeyAsync(key).then(lifetimeSafeContext(), [self](bool matched) {
        if (!self)
            return;
        if (!matched) {
            self->setBusy(false);
            self->setMessage(QStringLiteral("Invalid Recovery Key. Please check the code."));
            return;
        }
        self->accept();
        Q_EMIT self->verified();
    });
}

} // namespace tarvello
