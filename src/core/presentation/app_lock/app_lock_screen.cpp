// The lock screen.
#include "core/presentation/app_lock/app_lock_screen.h"

#include "core/net/async_task.h"
#include "core/presentation/app_lock/forgot_pin_dialog.h"
#include "core/presentation/app_lock/pin_dots.h"
#include "core/presentation/app_lock/pin_field.h"
#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/app_lock/recovery_key_dialog.h"
#include "core/presentation/widgets/theme_follow.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"
#include "core/utils/pin_hash.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPalette>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Shows a PIN pad and leaves it by calling go with the redirect target or "/". Digits from
// keyboard and keypad gather in one field; a full entry, Enter or Unlock leads to handleUnlock,
// which hands the owner's PIN to the lock service or checks a picked member's PIN against the
// stored hash. Refused PINs meet in showWrongPin, which clears the entry and may start a lock-out.
// Three flags steer this: _verifying while a check runs, _lockedOut until the timer sees the
// lock-out end, and _left once the screen has navigated.
constexpr int kLockoutTickMs = 250;
constexpr int kStaffPinLength = 4;

const QString kOwnerSubtitle = QStringLiteral("Enter Master PIN to access store counter and financials");

QString lockScreenLockoutText(int seconds)
{
    return QStringLiteral("Too many failed attempts. Use \"Forgot PIN\" or wait %1.")
        .arg(AppLockService::lockoutLengthText(seconds));
}

// Lightness runs from 0 to 255, so the window colour counts as dark in the lower half: 127 is
// dark, 128 is light.
bool isDarkPalette(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

// The build order matters. startLockout uses the unlock button, the message label and the timer,
// so the test for a lock-out still running comes last, when all three exist.
AppLockScreen::AppLockScreen(Deps deps, std::optional<QString> redirectTo, QWidget *parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _redirectTo(std::move(redirectTo))
{
    setObjectName(QStringLiteral("appLockScreen"));
    // Null services are replaced by the shared instances here, which lets the other methods use
    // both pointers without a check.
    if (!_deps.lock)
        _deps.lock = &AppLockService::instance();
    if (!_deps.session)
        _deps.session = &StaffSession::instance();
    if (_deps.staff) {
        for (const TeamMember &member : _deps.staff()) {
            // A member whose stored PIN is not in hash form is left out, since the later check
            // verifies against a hash. The list is read once, so the picker does not follow later
            // staff changes.
            if (member.isActive && member.hasOwnPin && pin_hash::isHash(member.pin))
                _members.append(member);
        }
    }
    // applyBackground and dressPicker choose their colours by this flag, so it is set before
    // either runs.
    _dark = isDarkPalette(this);
    // Lets the widget paint the window colour that applyBackground puts into its palette.
    setAutoFillBackground(true);
    applyBackground();

    auto *column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    auto *tile = new QLabel(QStringLiteral("🛡"), this);
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(72, 72);
    tile->setStyleSheet(QStringLiteral("font-size: 34px; color: white; border-radius: 18px;"
                                       "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);")
                            .arg(palette::css(palette::kind::kNavigation), palette::css(palette::kind::kShield)));
    column->addWidget(tile, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Tarvello Protected"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800;"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    _subtitle = new QLabel(kOwnerSubtitle, this);
    _subtitle->setObjectName(QStringLiteral("subtitleLabel"));
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setProperty("role", QStringLiteral("body"));
    column->addWidget(_subtitle, 0, Qt::AlignHCenter);

    // A shared counter PC: whoever signs in picks themselves first (Tab reaches the picker,
    // arrow keys choose, Tab goes back to the PIN).
    if (!_members.isEmpty()) {
        _person = new QComboBox(this);
        _person->setObjectName(QStringLiteral("personComboBox"));
        _person->setAccessibleName(QStringLiteral("Who is signing in"));
        _person->setMinimumWidth(280);
        // The owner takes index 0, which puts each member one place further down than in _members.
        _person->addItem(QStringLiteral("Owner (Master PIN)"));
        for (const TeamMember &member : std::as_const(_members))
            _person->addItem(member.name + QStringLiteral(" • ") + member.role);
        // Connected after the items are added: the first item added becomes current and emits this
        // signal, and onPersonPicked would then use the field, dots and button before they exist.
        connect(_person, &QComboBox::currentIndexChanged, this, &AppLockScreen::onPersonPicked);
        column->addWidget(_person, 0, Qt::AlignHCenter);
        // applyBackground ran before the picker existed and passed over it, so its style is set
        // here.
        dressPicker();
    }

    _dots = new PinDots(this);
    column->addWidget(_dots, 0, Qt::AlignHCenter);
    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("messageLabel"));
    _message->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 6px 10px;")
            .arg(palette::css(palette::state::kErrorText), palette::css(palette::state::kErrorPanel)));
    _message->hide();
    column->addWidget(_message, 0, Qt::AlignHCenter);
    column->addWidget(buildKeypad(), 0, Qt::AlignHCenter);

    // The entry itself: digits typed on the keyboard land here, keypad presses too.
    _field = new PinField(QString(), false, this);
    _field->setObjectName(QStringLiteral("pinLineEdit"));
    // The field stays shown, one pixel in size and transparent, because a hidden widget cannot
    // take the keyboard focus. The dots show the entry in its place.
    _field->setFixedSize(1, 1);
    _field->setStyleSheet(QStringLiteral("background: transparent; border: none; color: transparent;"));
    column->addWidget(_field, 0, Qt::AlignHCenter);
    // textEdited reports the user's typing but not setText or clear, so the code paths that change
    // the field themselves must also update the dots and the button.
    connect(_field, &QLineEdit::textEdited, this, &AppLockScreen::onEntryChanged);
    connect(_field, &QLineEdit::returnPressed, this, &AppLockScreen::handleUnlock);

    _lockoutTimer = new QTimer(this);
    _lockoutTimer->setInterval(kLockoutTickMs);
    connect(_lockoutTimer, &QTimer::timeout, this, &AppLockScreen::checkLockout);
    // A lock-out from before a restart still holds.
    if (const int left = _deps.lock->lockoutSecondsRemaining(); left > 0)
        startLockout(left);
}

// Index 0 is the owner and -1 means no selection; both give nothing, as does a screen without a
// picker. Index 3 gives _members[2].
std::optional<TeamMember> AppLockScreen::pickedMember() const
{
    if (!_person || _person->currentIndex() <= 0)
        return std::nullopt;
    return _members.value(_person->currentIndex() - 1);
}

// Digits typed for one person must not be checked against another, so a new choice empties the
// entry.
void AppLockScreen::onPersonPicked()
{
    const std::optional<TeamMember> member = pickedMember();
    _subtitle->setText(member ? QStringLiteral("Enter the 4-digit staff PIN of %1").arg(member->name) : kOwnerSubtitle);
    _field->clear();
    _dots->setFilled(0);
    _unlock->setEnabled(false);
    // A lock-out holds for the whole screen whoever is picked, so its message stays.
    if (!_lockedOut)
        setMessage(QString());
}

QWidget *AppLockScreen::buildKeypad()
{
    auto *pad = new QWidget(this);
    pad->setFixedWidth(280);
    auto *grid = new QGridLayout(pad);
    grid->setSpacing(10);
    const auto key = [pad](const QString &name, const QString &text) {
        auto *button = new QPushButton(text, pad);
        button->setObjectName(name);
        button->setFixedSize(80, 60);
        button->setFocusPolicy(Qt::NoFocus); // the entry keeps the keyboard focus
        button->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
        return button;
    };
    for (int digit = 1; digit <= 9; ++digit) {
        QPushButton *button = key(QStringLiteral("key%1Button").arg(digit), QString::number(digit));
        connect(button, &QPushButton::clicked, this, [this, digit] { onKeypadPress(digit); });
        // Fills three rows of three: digit 6 lands in row 1, column 2, counted from zero.
        grid->addWidget(button, (digit - 1) / 3, (digit - 1) % 3);
    }
    QPushButton *forgot = key(QStringLiteral("forgotButton"), QStringLiteral("Forgot?"));
    forgot->setStyleSheet(
        QStringLiteral("font-size: 13px; border: none; color: %1;").arg(palette::css(palette::brand::kLink)));
    connect(forgot, &QPushButton::clicked, this, &AppLockScreen::showForgotPinDialog);
    grid->addWidget(forgot, 3, 0);
    QPushButton *zero = key(QStringLiteral("key0Button"), QStringLiteral("0"));
    connect(zero, &QPushButton::clicked, this, [this] { onKeypadPress(0); });
    grid->addWidget(zero, 3, 1);
    QPushButton *back = key(QStringLiteral("backspaceButton"), QStringLiteral("⌫"));
    connect(back, &QPushButton::clicked, this, &AppLockScreen::onBackspace);
    grid->addWidget(back, 3, 2);
    // PINs are 4 to 6 digits: six digits check at once, fewer on Enter or "Unlock".
    _unlock = new QPushButton(QStringLiteral("Unlock"), pad);
    _unlock->setObjectName(QStringLiteral("unlockButton"));
    _unlock->setFocusPolicy(Qt::NoFocus);
    _unlock->setEnabled(false);
    connect(_unlock, &QPushButton::clicked, this, &AppLockScreen::handleUnlock);
    grid->addWidget(_unlock, 4, 0, 1, 3);
    return pad;
}

void AppLockScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on the next turn of the event loop, after the show event has been handled. Without the
    // focus, typed digits would not reach the field.
    QTimer::singleShot(0, _field, qOverload<>(&QWidget::setFocus));
}

QString AppLockScreen::message() const
{
    // isVisible is also false while a parent is hidden, so a text that is set counts by itself.
    return _message->isVisible() || !_message->text().isEmpty() ? _message->text() : QString();
}

QString AppLockScreen::entry() const
{
    return _field->text();
}

void AppLockScreen::setMessage(const QString &message)
{
    _message->setText(message);
    _message->setVisible(!message.isEmpty());
}

// setText does not emit textEdited, so onEntryChanged is called by hand and a keypad digit takes
// the same path as a typed one.
void AppLockScreen::onKeypadPress(int digit)
{
    if (_lockedOut || _verifying || _field->text().size() >= 6)
        return;
    _field->setText(_field->text() + QString::number(digit));
    onEntryChanged();
}

void AppLockScreen::onBackspace()
{
    // During a lock-out the field is already empty, so this return also keeps the lock-out message
    // in place.
    if (_field->text().isEmpty())
        return;
    _field->setText(_field->text().chopped(1));
    setMessage(QString());
    _dots->setFilled(int(_field->text().size()));
    _unlock->setEnabled(_field->text().size() >= 4 && !_lockedOut);
}

void AppLockScreen::onEntryChanged()
{
    // Digits typed while locked out or checking are dropped.
    if (_lockedOut || _verifying) {
        // The dots hold the last accepted count, so the field is cut back to it: with four dots, a
        // fifth digit typed at the end is removed.
        _field->setText(_field->text().left(_dots->filled()));
        return;
    }
    setMessage(QString());
    const int count = int(_field->text().size());
    _dots->setFilled(count);
    _unlock->setEnabled(count >= 4);
    // A staff PIN has four digits, the master PIN up to six.
    if (count == (pickedMember() ? kStaffPinLength : 6))
        handleUnlock();
}

// Changes only the Window colour of the current palette and keeps the others, then restyles the
// picker, whose colours depend on _dark too.
void AppLockScreen::applyBackground()
{
    QPalette background = palette();
    background.setColor(
        QPalette::Window, QColor::fromRgba(_dark ? palette::kind::kLockNight : palette::kLight.pageBackground));
    setPalette(background);
    dressPicker();
}

// The picker stands out from the page in either theme: the fields' own border matches
// the light page, so it takes the theme's outline there.
void AppLockScreen::dressPicker()
{
    if (!_person)
        return;
    const palette::Colours &colours = palette::colours(_dark);
    // The first arg call fills %1 to %3 together; the next two each take the lowest marker left,
    // %4 and then %5, so their order must match the text.
    _person->setStyleSheet(QStringLiteral("QComboBox#personComboBox { background: %1; color: %2;"
                                          " border: 1px solid %3; border-radius: %4px; padding: 8px 12px; }"
                                          "QComboBox#personComboBox:focus { border: 2px solid %5; }")
                               .arg(palette::css(colours.inputFill), palette::css(colours.inputText),
                                   palette::css(_dark ? colours.inputBorder : colours.outline))
                               .arg(palette::radius::kField)
                               .arg(palette::css(colours.fieldFocusBorder)));
}

void AppLockScreen::changeEvent(QEvent *event)
{
    // The text follows the theme; the background, chosen here, follows it too.
    if (themeFlipped(event, _dark))
        applyBackground();
    QWidget::changeEvent(event);
}

// Enter gets here even while the Unlock button is disabled, so the length is checked again. The
// flags drop a second request while one check is running.
void AppLockScreen::handleUnlock()
{
    if (_verifying || _lockedOut || _left)
        return;
    const QString pin = _field->text().trimmed();
    if (const std::optional<TeamMember> member = pickedMember()) {
        if (pin.size() != kStaffPinLength) {
            setMessage(QStringLiteral("Enter your 4-digit staff PIN"));
            return;
        }
        handleMemberUnlock(*member, pin);
        return;
    }
    if (pin.size() < 4) {
        setMessage(QStringLiteral("Enter your 4 to 6 digit Master PIN"));
        return;
    }
    _verifying = true;
    setMessage(QString());
    // The slow hash runs off the UI thread; the dots stay as typed meanwhile.
    QPointer<AppLockScreen> self(this);
    // The answer may come after the screen is destroyed, hence the guarded pointer, or after it
    // was left through the forgotten-PIN dialogs, hence the test of _left.
    _deps.lock->attemptPinAsync(pin).then(lifetimeSafeContext(), [self](const PinAttempt &attempt) {
        if (!self || self->_left)
            return;
        // On an error the digits stay in the field and can be submitted again, unlike after a
        // wrong PIN.
        if (!attempt.error.isEmpty()) {
            self->_verifying = false;
            self->setMessage(attempt.error);
            return;
        }
        // _verifying stays true on a match, so the pad takes no more digits. The session is
        // unlocked and the owner signed in before go runs.
        if (attempt.result == PinAttempt::Result::Matched) {
            self->_deps.lock->unlockSession();
            self->_deps.session->signInOwner();
            self->navigateToHome();
            return;
        }
        self->showWrongPin(attempt);
    });
}

// Staff PINs are verified here and not through attemptPinAsync, so this method itself asks the
// lock service about a running lock-out, has it count a wrong PIN and resets the count after a
// sign-in.
void AppLockScreen::handleMemberUnlock(const TeamMember &member, const QString &pin)
{
    if (const std::optional<PinAttempt> refused = _deps.lock->refusedByLockout()) {
        showWrongPin(*refused);
        return;
    }
    _verifying = true;
    setMessage(QString());
    // The slow hash runs off the UI thread; the dots stay as typed meanwhile.
    const QString stored = member.pin;
    QPointer<AppLockScreen> self(this);
    // The worker gets copies of the PIN and the hash and never touches the screen, so it can
    // finish after the screen is gone.
    QtConcurrent::run([pin, stored] {
        return pin_hash::verify(pin, stored);
    }).then(lifetimeSafeContext(), [self, member](bool matched) {
        if (!self || self->_left)
            return;
        if (!matched) {
            self->showWrongPin(self->_deps.lock->countWrongPin());
            return;
        }
        // Blocked or removed while the PIN was typed: refused like a wrong one.
        if (!self->_deps.session->signInMember(member)) {
            self->_verifying = false;
            self->setMessage(QStringLiteral("This staff member is blocked. Ask the owner."));
            return;
        }
        // The count is cleared only once the sign-in has succeeded; a correct PIN of a blocked
        // member leaves it as it was.
        self->_deps.lock->resetFailedAttempts();
        self->_deps.lock->unlockSession();
        self->navigateToHome();
    });
}

// Common end of a refused PIN for owner and staff. It opens the pad for a new entry, unless the
// result is something other than Wrong, which is treated as a lock-out.
void AppLockScreen::showWrongPin(const PinAttempt &attempt)
{
    _verifying = false;
    _field->clear();
    _dots->setFilled(0);
    _unlock->setEnabled(false);
    if (attempt.result == PinAttempt::Result::Wrong)
        setMessage(
            QStringLiteral("Incorrect PIN. ") + (attempt.failures >= 3 ? QStringLiteral("Try Forgot PIN") : QString()));
    else
        startLockout(attempt.lockoutSeconds);
    // The picker may hold the focus, and the next digits must land in the field again.
    _field->setFocus();
}

// The seconds passed in serve only the message. When the lock-out ends is decided by checkLockout,
// which asks the service.
void AppLockScreen::startLockout(int seconds)
{
    _lockedOut = true;
    _unlock->setEnabled(false);
    // The text names the larger of the time left and the full length for the current failure
    // count, and is not counted down. If 20 seconds are left and the full length is 60, it is made
    // for 60.
    setMessage(
        lockScreenLockoutText(qMax(seconds, AppLockService::lockoutLengthSeconds(_deps.lock->failedAttempts()))));
    _lockoutTimer->start();
}

// Called by the timer every 250 ms, so the pad opens again shortly after the service reports no
// time left. Unlock stays disabled, as the entry is empty until new digits come.
void AppLockScreen::checkLockout()
{
    if (_deps.lock->lockoutSecondsRemaining() > 0)
        return;
    // The count stays: the next wrong PIN starts a longer lock-out at once.
    _lockoutTimer->stop();
    _lockedOut = false;
    setMessage(QString());
}

void AppLockScreen::showForgotPinDialog()
{
    ForgotPinDialog::Deps deps;
    deps.lock = _deps.lock;
    // Without a userEmail callback the dialog gets an empty address.
    deps.email = _deps.userEmail ? _deps.userEmail() : QString();
    deps.requestOtp = _deps.requestOtp;
    deps.verifyOtp = _deps.verifyOtp;
    auto *dialog = new ForgotPinDialog(std::move(deps), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only a verified code leads on to the new PIN; closing the dialog any other way returns to
    // the pad.
    connect(dialog, &ForgotPinDialog::verified, this, &AppLockScreen::showNewPinDialog);
    dialog->open();
}

// Second step of the forgotten-PIN path. Once a PIN is set, the owner is signed in without typing
// it again, and the recovery key is shown before the screen is left.
void AppLockScreen::showNewPinDialog()
{
    auto *dialog = new NewPinDialog(*_deps.lock, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &NewPinDialog::pinSet, this, [this](const QString &key) {
        _deps.lock->resetFailedAttempts();
        _deps.session->signInOwner();
        auto *shown = new RecoveryKeyDialog(key, _deps.showMessage, this);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        // finished is emitted however the dialog is closed, so the screen moves on whether the key
        // was confirmed or dismissed.
        connect(shown, &QDialog::finished, this, &AppLockScreen::navigateToHome);
        shown->open();
    });
    dialog->open();
}

// A PIN check and the recovery key dialog can both end here; _left lets only the first through, so
// go is called at most once. It is the last step, so nothing here uses the screen after the router
// has moved on.
void AppLockScreen::navigateToHome()
{
    if (_left)
        return;
    _left = true;
    _lockoutTimer->stop();
    const QString target = _redirectTo && !_redirectTo->isEmpty() ? *_redirectTo : QStringLiteral("/");
    if (_deps.go)
        _deps.go(target);
}

} // namespace tarvello
