// "Keyboard Shortcuts": the remappable actions with their keys, remapping by pressing a
// new combination, and a reset to the defaults.
#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QVBoxLayout;

namespace tarvello {

class KeyboardShortcutService;

class KeyboardShortcutsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyboardShortcutsScreen)

public:
    struct Deps
    {
        KeyboardShortcutService *service = nullptr; // production: the instance
        std::function<void(const QString &text, int ms)> showMessage; // floating bottom message
    };

    explicit KeyboardShortcutsScreen(Deps deps, QWidget *parent = nullptr);

private:
    void rebuildRows();
    void openRemapDialog(const QString &actionId);
    void confirmResetDefaults();

    Deps _deps;
    QVBoxLayout *_sections = nullptr;
};

} // namespace tarvello
