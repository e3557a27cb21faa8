// The login screen's dialogs.
#include "features/auth/presentation/login/login_dialogs.h"

#include "core/presentation/widgets/busy_button.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/theme/palette.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/presentation/auth_form_rules.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Puts the icon tile on the left and the title over the subtitle on the right. The text column has
// the stretch, so it takes the spare width while the tile keeps its 44 by 44. Everything is
// parented under `parent`, which therefore owns the result.
QWidget *dialogHeader(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *tile = new QLabel(icon, header);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setProperty("role", QStringLiteral("accentTile"));
    tile->setStyleSheet(QStringLiteral("font-size: 20px;"));
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    auto *titleLabel = new QLabel(title, header);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setProperty("role", QStringLiteral("heading"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 18px;"));
    texts->addWidget(titleLabel);
    auto *subtitleLabel = new QLabel(subtitle, header);
    subtitleLabel->setProperty("role", QStringLiteral("body"));
    subtitleLabel->setStyleSheet(QStringLiteral("font-size: 12px;"));
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    return header;
}

} // namespace

// The dialog decides nothing itself: both buttons close it and emit a signal, and the login screen
// connects those signals to the reset dialog and to the code request. Closing it another way emits
// neither.
PasswordlessAccountDialog::PasswordlessAccountDialog(const QString &email, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("passwordlessAccountDialog"));
    setWindowTitle(QStringLiteral("Account Exists"));
    setModal(true);
    auto *column = new QVBoxLayout(this);
    column->addWidget(dialogHeader(
        QStringLiteral("✉"), QStringLiteral("Account Exists"), QStringLiteral("Registered via Email OTP"), this));
    auto *text = new QLabel(QStringLiteral("Your account (") + email
            + QStringLiteral(") was created using Email OTP verification and does not have a password set yet.")
            + QStringLiteral("\n\n") + QStringLiteral("You can sign in instantly with a 6-digit Email OTP, or click ")
            + QLatin1Char('"') + QStringLiteral("Set Password") + QLatin1Char('"')
            + QStringLiteral(" to create a permanent password for direct login."),
        this);
    text->setObjectName(QStringLiteral("messageLabel"));
    text->setWordWrap(true);
    text->setMaximumWidth(420);
    column->addWidget(text);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *setPassword = new QPushButton(QStringLiteral("Set Password"), this);
    setPassword->setObjectName(QStringLiteral("setPasswordButton"));
    setPassword->setFlat(true);
    actions->addWidget(setPassword);
    auto *codeSignIn = new QPushButton(QStringLiteral("➤ Sign In with Email OTP"), this);
    codeSignIn->setObjectName(QStringLiteral("codeSignInButton"));
    // Enter presses this button, which makes the one-time code the suggested way in.
    codeSignIn->setDefault(true);
    codeSignIn->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 8px 14px;")
                                  .arg(palette::css(palette::brand::kAccent)));
    actions->addWidget(codeSignIn);
    column->addLayout(actions);
    // The dialog closes before the signal goes out, so the reset dialog opened by the receiver
    // does not appear on top of this modal one. Under WA_DeleteOnClose the deletion is deferred to
    // the event loop, so emitting after accept() still works.
    connect(setPassword, &QPushButton::clicked, this, [this] {
        accept();
        Q_EMIT setPasswordChosen();
    });
    connect(codeSignIn, &QPushButton::clicked, this, [this] {
        accept();
        Q_EMIT codeSignInChosen();
    });
}

// `email` prefills the field and can be edited before sending. `auth` is kept as a plain pointer
// and not owned, so the service has to outlive the dialog.
ForgotPasswordDialog::ForgotPasswordDialog(AuthService *auth, const QString &email, QWidget *parent)
    : QDialog(parent)
    , _auth(auth)
    , _form(std::make_unique<ValidatedForm>())
{
    setObjectName(QStringLiteral("forgotPasswordDialog"));
    setWindowTitle(QStringLiteral("Reset Password"));
    setModal(true);
    auto *column = new QVBoxLayout(this);
    column->addWidget(dialogHeader(
        QStringLiteral("⟲"), QStringLiteral("Reset Password"), QStringLiteral("via Firebase Auth Email"), this));
    auto *text = new QLabel(
        QStringLiteral(
            "Enter your registered email address. Firebase will send you a secure link to reset your password."),
        this);
    text->setWordWrap(true);
    text->setMaximumWidth(420);
    column->addWidget(text);
    column->addWidget(fieldLabel(QStringLiteral("Email Address"), this));
    _email = new QLineEdit(email, this);
    _email->setObjectName(QStringLiteral("resetEmailLineEdit"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    styleInput(_email, QStringLiteral("you@yourshop.in"), QStringLiteral("✉"));
    column->addWidget(_email);
    // add() ties the field to its rule and returns the widget for its message, which is placed
    // directly under the input. send() later runs the rule through validate().
    column->addWidget(_form->add(_email, auth_forms::resetEmailError));
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("resetErrorLabel"));
    _error->setWordWrap(true);
    _error->setProperty("role", QStringLiteral("errorBox"));
    _error->hide();
    column->addWidget(_error);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    _cancel = new QPushButton(QStringLiteral("Cancel"), this);
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    // Buttons in a dialog are auto-default, which would let Cancel take over Enter when it has
    // focus. With that off, Enter stays with the send button.
    _cancel->setAutoDefault(false);
    actions->addWidget(_cancel);
    _send = new BusyButton(QStringLiteral("Send Reset Link"), this);
    _send->setObjectName(QStringLiteral("sendResetLinkButton"));
    _send->setDefault(true);
    actions->addWidget(_send);
    column->addLayout(actions);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_send, &QPushButton::clicked, this, [this] { send(); });
    _email->setFocus();
}

// Defined here because the unique_ptr member needs the full ValidatedForm type to delete it, and
// the header only declares that type.
ForgotPasswordDialog::~ForgotPasswordDialog() = default;

// isHidden() reports the label's own hide() and show() state. isVisible() would also be false
// while the dialog itself is not on screen, and the message would seem to be missing.
QString ForgotPasswordDialog::errorText() const
{
    return _error->isHidden() ? QString() : _error->text();
}

// Locks both buttons during a request. Escape can still close the dialog then, which is why send()
// tests isVisible() after its wait.
void ForgotPasswordDialog::setSending(bool sending)
{
    _send->setBusy(sending);
    _cancel->setEnabled(!sending);
}

Async<void> ForgotPasswordDialog::send()
{
    // Enter and a click both arrive here, so the busy test drops a second request while one is
    // running. It comes before validate(), so the field messages do not change during a request
    // either.
    if (_send->isBusy() || !_form->validate())
        co_return;
    setSending(true);
    // Clears the message of an earlier failed try, so it does not stay up while the new request
    // runs.
    _error->hide();
    const PlainResult result = co_await _auth->sendPasswordResetEmail(_email->text().trimmed());
    if (!isVisible())
        co_return; // closed meanwhile
    if (result.success) {
        // The message is handed over before the dialog closes, and the receiver shows it on the
        // login screen. The busy state is left on, since the dialog is done.
        Q_EMIT sent(result.message);
        accept();
        co_return;
    }
    // A failure unlocks the buttons and keeps the typed address, so the user can correct it and
    // send again.
    setSending(false);
    _error->setText(result.message);
    _error->show();
}

} // namespace tarvello
