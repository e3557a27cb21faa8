// The "Security & Password" screen: the master PIN switch, PIN change, auto-lock minutes
// and "Lock Now".
#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tarvello {

class AppLockService;

class SecuritySettingsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SecuritySettingsScreen)

public:
    struct Deps
    {
        AppLockService *lock = nullptr; // production: AppLockService::instance()
        std::function<void(const QString &location)> go; // the router's go
        std::function<void(const QString &text, int ms)> showMessage;
    };

    explicit SecuritySettingsScreen(Deps deps, QWidget *parent = nullptr);

    // The auto-lock choices as shown, with the minutes each stores.
    static const QList<QPair<QString, int>> &autoLockChoices();

private:
    void loadState();
    void showSetPinDialog(bool changeMode);
    void showDisablePinDialog();
    void showRecoveryKeyDisplayDialog(const QString &recoveryKey);
    void render();

    Deps _deps;
    bool _pinEnabled = false;
    int _minutes = 10;

    QCheckBox *_switch = nullptr;
    QLabel *_switchSubtitle = nullptr;
    QWidget *_lockedRows = nullptr;
    QComboBox *_autoLock = nullptr;
    QLabel *_autoLockSubtitle = nullptr;
};

} // namespace tarvello
