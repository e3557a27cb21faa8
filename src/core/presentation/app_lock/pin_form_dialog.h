// The small PIN dialogs of the lock: set or change the PIN, create a new PIN after a
// recovery, and turn the lock off. Each checks its fields, shows its message in red
// and stays open until its action succeeds.
#pragma once

#include "core/services/security/app_lock_service.h"

#include <QtCore/QFuture>
#include <QtWidgets/QDialog>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarvello {

class PinField;

class PinFormDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PinFormDialog)

public:
    void setMessage(const QString &message);
    QString message() const;
    // A PIN is being checked or stored off the UI thread.
    bool isBusy() const { return _busy; }

protected:
    PinFormDialog(const QString &objectName, const QString &title, int width, QWidget *parent);
    PinField *addPinField(const QString &objectName, const QString &placeholder);
    QPushButton *addAction(const QString &objectName, const QString &text, bool destructive = false);
    void addText(const QString &text);
    void finishLayout();
    // Checks the new PIN and its confirmation and sets it off the UI thread; `saved` runs
    // with the new recovery key. Refused, the message says why and the dialog stays.
    void saveNewPin(AppLockService &lock, PinField *pin, PinField *confirmation,
        std::function<void(const QString &recoveryKey)> saved);
    // Checks `pin` as the master PIN off the UI thread (disabling the dialog meanwhile);
    // `matched` runs on a match, otherwise the message tells the refusal (`wrongText` for a
    // plain wrong PIN). A wrong PIN counts towards the lock-out either way.
    void checkMasterPin(QFuture<PinAttempt> check, const QString &wrongText, std::function<void()> matched);
    // While a check runs, the fields and actions take no input.
    void setBusy(bool busy);

private:
    bool _busy = false;
    QVBoxLayout *_fields = nullptr;
    QHBoxLayout *_actions = nullptr;
    QLabel *_message = nullptr;
};

// "Set Master PIN" / "Change Master PIN". Emits pinSet with the new recovery key.
class SetPinDialog final : public PinFormDialog
{
    Q_OBJECT

public:
    SetPinDialog(AppLockService &lock, bool changeMode, QWidget *parent = nullptr);

Q_SIGNALS:
    void pinSet(const QString &recoveryKey);

private:
    void save();

    AppLockService &_lock;
    PinField *_current = nullptr;
    PinField *_new = nullptr;
    PinField *_confirm = nullptr;
};

// "Create New Master PIN" after a recovery: no cancel. Emits pinSet with the new key.
class NewPinDialog final : public PinFormDialog
{
    Q_OBJECT

public:
    NewPinDialog(AppLockService &lock, QWidget *parent = nullptr);

Q_SIGNALS:
    void pinSet(const QString &recoveryKey);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override { }

private:
    void save();

    AppLockService &_lock;
    PinField *_new = nullptr;
    PinField *_confirm = nullptr;
};

// "Turn Off Master App Lock".
class DisablePinDialog final : public PinFormDialog
{
    Q_OBJECT

public:
    DisablePinDialog(AppLockService &lock, QWidget *parent = nullptr);

Q_SIGNALS:
    void turnedOff();

private:
    AppLockService &_lock;
    PinField *_pin = nullptr;
};

// "Owner Approval": the master PIN before an action only the owner may take. A wrong PIN
// counts towards the lock-out like one on the lock screen. Emits approved on a match.
class MasterPinDialog final : public PinFormDialog
{
    Q_OBJECT

public:
    MasterPinDialog(AppLockService &lock, const QString &purpose, QWidget *parent = nullptr);

Q_SIGNALS:
    void approved();

private:
    AppLockService &_lock;
    PinField *_pin = nullptr;
};

// Runs `approved` once the master PIN has been typed in a dialog over `context`, or at
// once when no master PIN is set and the owner is at the counter. Otherwise (cancelled,
// or a member without a master PIN to ask for) `refused` runs. `lock` is the process's
// service when null.
void requestOwnerApproval(QWidget *context, const QString &purpose, std::function<void()> approved,
    std::function<void()> refused = {}, AppLockService *lock = nullptr);

} // namespace tarvello
