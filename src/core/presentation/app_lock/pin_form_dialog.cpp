// The PIN dialogs of the lock.
#include "core/presentation/app_lock/pin_form_dialog.h"

#include "core/net/async_task.h"
#include "core/presentation/app_lock/pin_field.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/staff_session.h"
#include "core/theme/palette.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Gives the PIN dialogs one frame and one way to check or store a PIN, and opens the approval
// dialog for callers. A subclass constructor adds its texts, fields and buttons through the base
// and ends with finishLayout. Its action then goes through checkMasterPin, saveNewPin or both,
// which start or take a future, hold the dialog busy and run a callback on success. On a refusal
// the message label says why and the dialog stays open. Subclasses close themselves first and emit
// their signal after that.
QString lockoutMessage(int seconds)
{
    return QStringLiteral("Too many failed attempts. Try again in %1.").arg(AppLockService::lockoutLengthText(seconds));
}

} // namespace

void PinFormDialog::setBusy(bool busy)
{
    _busy = busy;
    // Looks the inputs up among the children, so fields and buttons a subclass has added are
    // covered without a list to maintain. Cancel is a push button too and is disabled with the
    // rest.
    for (QWidget *input : findChildren<PinField *>())
        input->setEnabled(!busy);
    for (QWidget *button : findChildren<QPushButton *>())
        button->setEnabled(!busy);
    // A disabled field loses the keyboard focus, so it is given back to the first field for the
    // next try.
    if (!busy) {
        if (auto *first = findChild<PinField *>())
            first->setFocus();
    }
}

// The caller has already started the attempt by building `check`; this only waits for its result.
// Callers may capture a raw this in `matched`, because it runs only after the dialog has been
// found alive.
void PinFormDialog::checkMasterPin(QFuture<PinAttempt> check, const QString &wrongText, std::function<void()> matched)
{
    setBusy(true);
    setMessage(QString());
    QPointer<PinFormDialog> self(this);
    check.then(lifetimeSafeContext(), [self, wrongText, matched = std::move(matched)](const PinAttempt &attempt) {
        if (!self)
            return;
        // Must come before matched(): in SetPinDialog that callback calls saveNewPin, which sets
        // the busy state again, and clearing it afterwards would open the dialog to input during
        // the save.
        self->setBusy(false);
        // A match that carries an error is not a success. The error text is shown first of all,
        // then the lock-out time, and wrongText only when neither applies.
        if (attempt.result == PinAttempt::Result::Matched && attempt.error.isEmpty()) {
            matched();
            return;
        }
        if (!attempt.error.isEmpty())
            self->setMessage(attempt.error);
        else if (attempt.result == PinAttempt::Result::LockedOut)
            self->setMessage(lockoutMessage(attempt.lockoutSeconds));
        else
            self->setMessage(wrongText);
    });
}

void PinFormDialog::saveNewPin(
    AppLockService &lock, PinField *pin, PinField *confirmation, std::function<void(const QString &recoveryKey)> saved)
{
    const QString newPin = pin->text().trimmed();
    // Both checks are made before the service is called, so a PIN such as "123" or a mistyped
    // confirmation costs no request and leaves the dialog enabled.
    if (!isPinText(newPin)) {
        setMessage(QStringLiteral("PIN must be 4 to 6 digits"));
        return;
    }
    if (newPin != confirmation->text().trimmed()) {
        setMessage(QStringLiteral("PINs do not match"));
        return;
    }
    setBusy(true);
    QPointer<PinFormDialog> self(this);
    lock.setMasterPinAsync(newPin).then(
        lifetimeSafeContext(), [self, saved = std::move(saved)](const PinChange &change) {
            if (!self)
                return;
            self->setBusy(false);
            // An empty recovery key is the sign of failure, and change.error then holds the
            // reason. A stored PIN comes with a new key, which goes to `saved`.
            if (change.recoveryKey.isEmpty()) {
                self->setMessage(change.error);
                return;
            }
            saved(change.recoveryKey);
        });
}

PinFormDialog::PinFormDialog(const QString &objectName, const QString &title, int width, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("titleLabel"));
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    layout->addWidget(heading);
    // Empty for now. Having their own layout lets subclasses add fields later and still have them
    // appear above the message and the buttons.
    _fields = new QVBoxLayout();
    layout->addLayout(_fields);
    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("messageLabel"));
    _message->setProperty("role", QStringLiteral("fieldError"));
    _message->setWordWrap(true);
    _message->hide();
    layout->addWidget(_message);
    _actions = new QHBoxLayout();
    // The stretch comes first, so buttons added later line up at the right edge in the order of
    // the addAction calls.
    _actions->addStretch(1);
    layout->addLayout(_actions);
}

PinField *PinFormDialog::addPinField(const QString &objectName, const QString &placeholder)
{
    auto *field = new PinField(placeholder, true, this);
    field->setObjectName(objectName);
    _fields->addWidget(field);
    return field;
}

void PinFormDialog::addText(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setWordWrap(true);
    _fields->addWidget(label);
}

QPushButton *PinFormDialog::addAction(const QString &objectName, const QString &text, bool destructive)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    // Keeps Return from pressing whichever button comes first, which is often Cancel. A subclass
    // that wants Return to press a button calls setDefault on it.
    button->setAutoDefault(false);
    if (destructive)
        button->setStyleSheet(QStringLiteral("color: white; background: %1; padding: 4px 12px;")
                                  .arg(palette::css(palette::state::kDeepRed)));
    _actions->addWidget(button);
    return button;
}

// Call it after the fields have been added: the focus goes to the first one created, the current
// PIN when there is one.
void PinFormDialog::finishLayout()
{
    if (auto *first = findChild<PinField *>())
        first->setFocus();
}

void PinFormDialog::setMessage(const QString &message)
{
    _message->setText(message);
    _message->setVisible(!message.isEmpty());
}

QString PinFormDialog::message() const
{
    return _message->text();
}

SetPinDialog::SetPinDialog(AppLockService &lock, bool changeMode, QWidget *parent)
    : PinFormDialog(QStringLiteral("setPinDialog"),
        changeMode ? QStringLiteral("Change Master PIN") : QStringLiteral("Set Master PIN"), 360, parent)
    , _lock(lock)
{
    // In set mode _current stays null, and save() reads that as "no old PIN to check".
    if (changeMode)
        _current = addPinField(QStringLiteral("currentPinField"), QStringLiteral("Current Master PIN"));
    _new = addPinField(QStringLiteral("newPinField"), QStringLiteral("New 4-6 Digit PIN"));
    _confirm = addPinField(QStringLiteral("confirmPinField"), QStringLiteral("Confirm New PIN"));
    connect(addAction(QStringLiteral("cancelButton"), QStringLiteral("Cancel")), &QPushButton::clicked, this,
        &QDialog::reject);
    auto *save = addAction(QStringLiteral("savePinButton"), QStringLiteral("Save PIN"));
    save->setDefault(true);
    // Return in any field presses the default button, once: a second handler on the field
    // would count one wrong PIN twice.
    connect(save, &QPushButton::clicked, this, &SetPinDialog::save);
    finishLayout();
}

void SetPinDialog::save()
{
    if (isBusy())
        return;
    // Runs at once in set mode, or as the `matched` callback in change mode. The new PIN is thus
    // looked at only after the current one has matched.
    const auto saveNew = [this] {
        saveNewPin(_lock, _new, _confirm, [this](const QString &key) {
            accept();
            Q_EMIT pinSet(key);
        });
    };
    if (!_current) {
        saveNew();
        return;
    }
    checkMasterPin(
        _lock.attemptPinAsync(_current->text().trimmed()), QStringLiteral("Current PIN is incorrect"), saveNew);
}

NewPinDialog::NewPinDialog(AppLockService &lock, QWidget *parent)
    : PinFormDialog(QStringLiteral("newPinDialog"), QStringLiteral("Create New Master PIN"), 360, parent)
    , _lock(lock)
{
    _new = addPinField(QStringLiteral("newPinField"), QStringLiteral("New 4-6 Digit PIN"));
    _confirm = addPinField(QStringLiteral("confirmPinField"), QStringLiteral("Confirm New PIN"));
    auto *save = addAction(QStringLiteral("saveUnlockButton"), QStringLiteral("Save && Unlock"));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &NewPinDialog::save); // Return presses it (default)
    finishLayout();
}

void NewPinDialog::keyPressEvent(QKeyEvent *event)
{
    // reject() does nothing in this class, so closing the window does not dismiss the dialog
    // either; it ends through done() in save().
    if (event->key() == Qt::Key_Escape) { // no way out but a new PIN
        event->accept();
        return;
    }
    PinFormDialog::keyPressEvent(event);
}

void NewPinDialog::save()
{
    if (isBusy())
        return;
    saveNewPin(_lock, _new, _confirm, [this](const QString &key) {
        // The session is unlocked before the dialog closes and pinSet goes out, so whoever reacts
        // to either finds it unlocked.
        _lock.unlockSession();
        done(QDialog::Accepted);
        Q_EMIT pinSet(key);
    });
}

DisablePinDialog::DisablePinDialog(AppLockService &lock, QWidget *parent)
    : PinFormDialog(QStringLiteral("disablePinDialog"), QStringLiteral("Turn Off Master App Lock"), 360, parent)
    , _lock(lock)
{
    addText(QStringLiteral("Enter your current PIN to turn off app lock protection:"));
    _pin = addPinField(QStringLiteral("currentPinField"), QStringLiteral("Current PIN"));
    connect(addAction(QStringLiteral("cancelButton"), QStringLiteral("Cancel")), &QPushButton::clicked, this,
        &QDialog::reject);
    auto *off = addAction(QStringLiteral("turnOffButton"), QStringLiteral("Turn Off"), true);
    const auto turnOff = [this] {
        if (isBusy())
            return;
        // On a match no further call to the service follows here; the dialog just closes and
        // reports turnedOff.
        checkMasterPin(_lock.attemptDisableAsync(_pin->text().trimmed()), QStringLiteral("Incorrect PIN"), [this] {
            accept();
            Q_EMIT turnedOff();
        });
    };
    connect(off, &QPushButton::clicked, this, turnOff);
    // No button is the default in this dialog, so Return arrives only through this signal and one
    // key press makes one attempt.
    connect(_pin, &QLineEdit::returnPressed, this, turnOff);
    finishLayout();
}

MasterPinDialog::MasterPinDialog(AppLockService &lock, const QString &purpose, QWidget *parent)
    : PinFormDialog(QStringLiteral("masterPinDialog"), QStringLiteral("Owner Approval"), 360, parent)
    , _lock(lock)
{
    addText(purpose + QStringLiteral(" Enter the Master PIN to continue:"));
    _pin = addPinField(QStringLiteral("masterPinField"), QStringLiteral("Master PIN"));
    connect(addAction(QStringLiteral("cancelButton"), QStringLiteral("Cancel")), &QPushButton::clicked, this,
        &QDialog::reject);
    auto *confirm = addAction(QStringLiteral("approveButton"), QStringLiteral("Continue"));
    const auto check = [this] {
        if (isBusy())
            return;
        // Read before the field is cleared on the next line; the other way round an empty PIN
        // would be checked.
        const QString pin = _pin->text().trimmed();
        _pin->clear(); // a wrong PIN is typed again from the start
        checkMasterPin(_lock.attemptPinAsync(pin), QStringLiteral("Incorrect PIN"), [this] {
            accept();
            Q_EMIT approved();
        });
    };
    connect(confirm, &QPushButton::clicked, this, check);
    connect(_pin, &QLineEdit::returnPressed, this, check);
    finishLayout();
}

// One of the two callbacks runs, either of which may be empty. With no master PIN set that happens
// before this returns, otherwise after the dialog closes.
void requestOwnerApproval(QWidget *context, const QString &purpose, std::function<void()> approved,
    std::function<void()> refused, AppLockService *lock)
{
    AppLockService &service = lock ? *lock : AppLockService::instance();
    if (!service.isPinEnabled()) {
        // Without a master PIN only the owner can be at the counter (staff need the lock).
        const bool owner = !StaffSession::instance().isMember();
        if (const auto &next = owner ? approved : refused)
            next();
        return;
    }
    auto *dialog = new MasterPinDialog(service, purpose, context);
    // Deletion on close is deferred to the event loop, so the approved signal sent after accept()
    // still reaches its handler.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &MasterPinDialog::approved, dialog, [approved = std::move(approved)] {
        if (approved)
            approved();
    });
    // Cancel, Escape and closing the window all end in rejected. accept() does not emit it, so an
    // approval does not run `refused` as well.
    QObject::connect(dialog, &QDialog::rejected, dialog, [refused = std::move(refused)] {
        if (refused)
            refused();
    });
    // Returns without waiting for the PIN, so whatever the callbacks capture must still exist when
    // the dialog ends.
    dialog->open();
}

} // namespace tarvello
