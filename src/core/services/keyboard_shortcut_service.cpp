// The shortcut table, its stored form and the key matcher.
#include "core/services/keyboard_shortcut_service.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

#include <nlohmann/json.hpp>

namespace tarvello {

// Keeps a key combo for each action id and decides whether a key press triggers an action. The
// fixed table in actions() supplies the defaults, init() lays the combos stored as one JSON object
// in the preferences over them, and _combos holds the result. setShortcut() and resetToDefaults()
// change _combos first, then emit changed(), then update the stored text. For a key event,
// matches() fetches the combo through getShortcut(), matchesCombo() compares the modifiers and
// matchesKeyName() the key. init() has to run before shortcuts are read or set, because until then
// getShortcut() puts the defaults back into _combos.
KeyboardShortcutService &KeyboardShortcutService::instance()
{
    static KeyboardShortcutService service;
    return service;
}

const QList<ShortcutActionInfo> &KeyboardShortcutService::actions()
{
    // The order of the rows matters: getShortcut() answers an unknown id with the default of the
    // first row, so the table must also never be empty. The ids are the keys of the stored JSON,
    // so renaming one orphans the combo a user has saved under it.
    static const QList<ShortcutActionInfo> table {
        { QStringLiteral("new_sale"), QStringLiteral("New Sale / Billing Counter"), QStringLiteral("POS & Billing"),
            QStringLiteral("Jumps straight to the Sale / POS invoice screen from anywhere in the app."),
            QStringLiteral("+"), QStringLiteral("point_of_sale") },
        { QStringLiteral("search_item"), QStringLiteral("Search & Add Item"), QStringLiteral("POS & Billing"),
            QStringLiteral("Opens and focuses product search bar inside the billing screen."), QStringLiteral("F2"),
            QStringLiteral("search") },
        { QStringLiteral("focus_customer"), QStringLiteral("Focus Customer"), QStringLiteral("POS & Billing"),
            QStringLiteral("Focuses the Customer / Walk-in input on the billing screen."), QStringLiteral("F1"),
            QStringLiteral("person") },
        { QStringLiteral("focus_doctor"), QStringLiteral("Focus Doctor"), QStringLiteral("POS & Billing"),
            QStringLiteral("Focuses Doctor search/entry for prescription medicine billing."), QStringLiteral("F3"),
            QStringLiteral("medical_services") },
        { QStringLiteral("save_bill"), QStringLiteral("Save Bill (Direct)"), QStringLiteral("POS & Billing"),
            QStringLiteral("Instantly saves the current bill without printing."), QStringLiteral("Ctrl+S"),
            QStringLiteral("save") },
        { QStringLiteral("print_bill"), QStringLiteral("Save & Print Invoice"), QStringLiteral("POS & Billing"),
            QStringLiteral("Saves invoice and immediately sends it to the printer or receipt preview."),
            QStringLiteral("F4"), QStringLiteral("print") },
        { QStringLiteral("open_inventory"), QStringLiteral("Open Inventory Catalog"),
            QStringLiteral("General Navigation"),
            QStringLiteral("Navigates directly to the Items / Stock management screen."), QStringLiteral("Alt+I"),
            QStringLiteral("inventory") },
        { QStringLiteral("quick_add_product"), QStringLiteral("Quick Add Product"),
            QStringLiteral("General Navigation"),
            QStringLiteral("Opens Add Product modal dialog from anywhere in the app."), QStringLiteral("Alt+N"),
            QStringLiteral("add_box") },
    };
    return table;
}

void KeyboardShortcutService::loadDefaults()
{
    // Clearing first also drops ids that came from the stored text or setShortcut() and have no
    // row in actions().
    _combos.clear();
    for (const ShortcutActionInfo &action : actions())
        _combos.append({ action.actionId, action.defaultCombo });
}

void KeyboardShortcutService::init()
{
    if (_loaded)
        return;
    // The defaults go in first so that stored text naming only some actions changes just those:
    // {"print_bill":"F6"} leaves save_bill on Ctrl+S.
    loadDefaults();
    try {
        const QString stored = platform::preferences().getString(storageKey(), QString());
        if (!stored.isEmpty()) {
            const auto json = nlohmann::ordered_json::parse(stored.toStdString());
            if (json.is_object()) {
                for (const auto &[name, value] : json.items()) {
                    // Entries that are not strings, or are empty, are skipped one by one and the
                    // action keeps its default; only text that does not parse discards the whole
                    // set.
                    if (!value.is_string() || value.get<std::string>().empty())
                        continue;
                    const QString id = QString::fromStdString(name);
                    const QString combo = QString::fromStdString(value.get<std::string>());
                    auto it = std::find_if(
                        _combos.begin(), _combos.end(), [&id](const auto &entry) { return entry.first == id; });
                    if (it != _combos.end())
                        it->second = combo;
                    else
                        _combos.append({ id, combo });
                }
            }
        }
    } catch (const std::exception &) {
        // Unreadable stored shortcuts: the defaults stand.
    }
    // Set even when reading failed, so a later init() does not try again. It must come before the
    // signal: a directly connected slot calling getShortcut() would otherwise still see it false
    // and reload the defaults over the stored combos.
    _loaded = true;
    Q_EMIT changed();
}

QString KeyboardShortcutService::getShortcut(const QString &actionId)
{
    if (!_loaded)
        loadDefaults();
    for (const auto &[id, combo] : std::as_const(_combos)) {
        if (id == actionId)
            return combo;
    }
    for (const ShortcutActionInfo &action : actions()) {
        if (action.actionId == actionId)
            return action.defaultCombo;
    }
    return actions().first().defaultCombo;
}

// A blank combo returns false and changes nothing. False after a failed write is different: the
// new combo is already in _combos and changed() has been emitted, so it stays in effect for this
// run.
bool KeyboardShortcutService::setShortcut(const QString &actionId, const QString &combo)
{
    const QString trimmed = combo.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (!_loaded && _combos.isEmpty())
        loadDefaults();
    auto it = std::find_if(
        _combos.begin(), _combos.end(), [&actionId](const auto &entry) { return entry.first == actionId; });
    if (it != _combos.end())
        it->second = trimmed;
    else
        _combos.append({ actionId, trimmed });
    Q_EMIT changed();
    try {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        // The whole table is written, not just the changed entry, because the stored text is
        // replaced as one value.
        for (const auto &[id, value] : std::as_const(_combos))
            json[id.toStdString()] = value.toStdString();
        platform::preferences().setValue(storageKey(), QString::fromStdString(json.dump()));
        platform::preferences().sync();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void KeyboardShortcutService::resetToDefaults()
{
    loadDefaults();
    Q_EMIT changed();
    try {
        // With the key gone, a later init() finds no stored text and keeps the defaults of
        // actions().
        platform::preferences().remove(storageKey());
    } catch (const std::exception &) { }
}

void KeyboardShortcutService::resetForTesting()
{
    // The stored text is left alone, so the next init() reads it again.
    _combos.clear();
    _loaded = false;
}

namespace {

bool ctrlHeld(const QKeyEvent &event)
{
    // Meta counts as Ctrl, so a combo such as Ctrl+S also matches S with Meta held.
    return event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
}

bool isPlusKey(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Plus;
}

} // namespace

bool KeyboardShortcutService::matches(const QString &actionId, const QKeyEvent &event, bool textInputFocused)
{
    const QString combo = getShortcut(actionId).trimmed().toUpper();
    const bool ctrl = ctrlHeld(event);
    const bool alt = event.modifiers() & Qt::AltModifier;
    // The plus key needs this branch: the combo "+" splits into empty parts in matchesCombo() and
    // matches nothing there. Alt+S and Ctrl+B also trigger new_sale here, whatever its combo is
    // and even while a text input has the focus.
    if (actionId == QLatin1String("new_sale")) {
        if (isPlusKey(event) || (event.text() == QLatin1String("+") && !ctrl)) {
            if (!textInputFocused)
                return true;
        } else if (alt && event.key() == Qt::Key_S) {
            return true;
        } else if (ctrl && event.key() == Qt::Key_B) {
            return true;
        }
    }
    // Keys without Ctrl or Alt belong to the text input while one is focused: F4 is then refused,
    // while Ctrl+S goes on to the comparison.
    if (!combo.contains(QLatin1String("CTRL")) && !combo.contains(QLatin1String("ALT")) && textInputFocused)
        return false;
    return matchesCombo(combo, event);
}

bool KeyboardShortcutService::matchesCombo(const QString &combo, const QKeyEvent &event)
{
    bool wantsCtrl = false;
    bool wantsAlt = false;
    bool wantsShift = false;
    QString keyName;
    // "CTRL+S" gives wantsCtrl and the key "S". With several keys the last one wins, and a
    // trailing plus sign leaves the name empty, so a plus key with modifiers has to be written
    // "CTRL+PLUS".
    for (const QString &rawPart : combo.split(QLatin1Char('+'))) {
        const QString part = rawPart.trimmed().toUpper();
        if (part == QLatin1String("CTRL") || part == QLatin1String("CONTROL"))
            wantsCtrl = true;
        else if (part == QLatin1String("ALT"))
            wantsAlt = true;
        else if (part == QLatin1String("SHIFT"))
            wantsShift = true;
        else
            keyName = part;
    }
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Modifiers must agree both ways: "F4" does not match Alt+F4, nor "CTRL+S" Ctrl+Shift+S. The
    // keypad modifier is not compared.
    if (ctrlHeld(event) != wantsCtrl || bool(mods & Qt::AltModifier) != wantsAlt
        || bool(mods & Qt::ShiftModifier) != wantsShift)
        return false;
    return matchesKeyName(keyName, event);
}

// Expects the name trimmed and in upper case, as matchesCombo() passes it.
bool KeyboardShortcutService::matchesKeyName(const QString &name, const QKeyEvent &event)
{
    if (name.isEmpty())
        return false;
    const int key = event.key();
    if (name == QLatin1String("+") || name == QLatin1String("PLUS") || name == QLatin1String("NUMPADADD"))
        return key == Qt::Key_Plus || event.text() == QLatin1String("+");
    if (name == QLatin1String("INSERT"))
        return key == Qt::Key_Insert;
    if (name == QLatin1String("SPACE"))
        return key == Qt::Key_Space;
    // Qt numbers the function keys consecutively, so "F4" becomes Key_F1 + 3. The length test
    // leaves a lone "F" to the single-character case below, and "F13" ends up matching nothing.
    if (name.size() >= 2 && name.size() <= 3 && name.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int number = name.mid(1).toInt(&ok);
        if (ok && number >= 1 && number <= 12)
            return key == Qt::Key_F1 + (number - 1);
    }
    if (name.size() == 1) {
        const QString lowerName = name.toLower();
        if (!event.text().isEmpty() && event.text().toLower() == lowerName)
            return true;
        // The key's printed label, for events whose text is a control character (Ctrl+S).
        const QString label = QKeySequence(key).toString(QKeySequence::PortableText).toLower();
        return label == lowerName;
    }
    return false;
}

bool KeyboardShortcutService::isAnyTextInputFocused()
{
    // Climbs from the focused widget because the focus may sit on a child inside an input. The
    // nearest input decides: a read-only one gives false without a look at its parents, whereas a
    // combo box that is not editable is passed over. Without a focused widget the answer is false.
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto *line = qobject_cast<QLineEdit *>(widget))
            return !line->isReadOnly();
        if (auto *text = qobject_cast<QTextEdit *>(widget))
            return !text->isReadOnly();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            return !plain->isReadOnly();
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget))
            return !spin->isReadOnly();
        if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->isEditable())
            return true;
    }
    return false;
}

} // namespace tarvello
