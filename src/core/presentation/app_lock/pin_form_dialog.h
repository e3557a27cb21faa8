// The small PIN dialogs of the lock: set or change the PIN, create a new PIN after a
// recovery, and turn the lock off. Each checks its fields, shows its message in red
// and stays open until its action succeeds.
#pragma once

#include <QtWidgets/QDialog>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarvello {

class AppLockService;
class PinField;

class PinFormDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PinFormDialog)

public:
    void setMessage(const QString &message);
    QString message() const;

protected:
    PinFormDialog(const QString &objectName, const QString &title, int width, QWidget *parent);
    PinField *addPinField(const QString &objectName, const QString &placeholder);
    QPushButton *addAction(const QString &objectName, const QString &text, bool destructive = false);
    void addText(const QString &text);
    void finishLayout();
    // Checks the new PIN and its confirmation, sets it and returns the new recovery key;
    // empty (with the message shown) when refused.
    QString saveNewPin(AppLockService &lock, PinField *pin, PinField *confirmation);

private:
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

// Runs `setMasterPin` and turns a store failure into a message instead of an escape.
QString setPinOrMessage(AppLockService &lock, const QString &pin, QString *message);

} // namespace tarvello
