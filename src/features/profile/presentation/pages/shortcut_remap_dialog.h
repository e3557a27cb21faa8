// "Press Any Key": records a new key combination for one shortcut action and warns
// when another action already has it.
#pragma once

#include <QtWidgets/QDialog>

class QKeyEvent;
class QLabel;

namespace tarvello {

class KeyboardShortcutService;

class ShortcutRemapDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutRemapDialog)

public:
    ShortcutRemapDialog(KeyboardShortcutService &service, const QString &actionId, QWidget *parent = nullptr);

    // The combination a key-down event names: "Ctrl+", "Alt+", "Shift+" as held, then
    // the key's printed name ("+", "Space", "Insert", "F9", "K"). Empty for a modifier alone.
    static QString comboForEvent(const QKeyEvent &event);

    QString capturedCombo() const { return _combo; }
    QString conflictingLabel() const { return _conflict; }

Q_SIGNALS:
    void saved(const QString &actionId, const QString &combo);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void capture(const QString &combo);
    void save();

    KeyboardShortcutService &_service;
    QString _actionId;
    QString _combo;
    QString _conflict;
    QLabel *_comboLabel = nullptr;
    QLabel *_warning = nullptr;
};

} // namespace tarvello
