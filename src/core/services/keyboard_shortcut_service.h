// The remappable keyboard shortcuts: eight actions, stored overrides and the matcher.
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <utility>

class QKeyEvent;

namespace tarvello {

struct ShortcutActionInfo
{
    QString actionId;
    QString label;
    QString category;
    QString description;
    QString defaultCombo;
    QString icon;
};

class KeyboardShortcutService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyboardShortcutService)

public:
    static KeyboardShortcutService &instance();
    static const QList<ShortcutActionInfo> &actions();
    static QString storageKey() { return QStringLiteral("tarvello_custom_keyboard_shortcuts_v1"); }

    // Loads the defaults and the stored overrides once, then notifies. Unreadable stored
    // text is ignored (the defaults stand).
    void init();
    bool isLoaded() const { return _loaded; }
    QString getShortcut(const QString &actionId);
    // Trims the combo; empty is refused (false). Notifies, then stores the whole table.
    bool setShortcut(const QString &actionId, const QString &combo);
    void resetToDefaults();

    // Whether this key-down event triggers the action. `textInputFocused` is the caller's
    // isAnyTextInputFocused() for this event: it suppresses combos without Ctrl or Alt.
    bool matches(const QString &actionId, const QKeyEvent &event, bool textInputFocused);

    // True when the widget with keyboard focus is an editable text control or lies inside one.
    static bool isAnyTextInputFocused();

    // For tests: back to the state of a fresh process.
    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    KeyboardShortcutService() = default;
    void loadDefaults();
    static bool matchesCombo(const QString &combo, const QKeyEvent &event);
    static bool matchesKeyName(const QString &name, const QKeyEvent &event);

    QList<std::pair<QString, QString>> _combos; // insertion-ordered
    bool _loaded = false;
};

} // namespace tarvello
