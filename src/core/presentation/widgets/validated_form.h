// A form that validates only when asked: each field has a rule and a message label
// under it; validate() shows every failing rule's message and focuses the first.
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QIcon>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;

namespace tarvello {

class ValidatedForm
{
public:
    using Rule = std::function<QString(const QString &text)>;

    // Builds the message label (object name: the field's name with "LineEdit" replaced
    // by "ErrorLabel") and returns it, hidden, for the caller to place under the field.
    // Once shown, the message is checked again as the field's text changes and hides when
    // the rule passes.
    QLabel *add(QLineEdit *field, Rule rule);

    // True when every rule passes; otherwise the messages show and the first failing
    // field takes the focus.
    bool validate();
    // Hides every message.
    void clearMessages();

private:
    struct Entry
    {
        QLineEdit *field;
        QLabel *message;
        Rule rule;
    };
    std::vector<Entry> _entries;
};

// `text` with every "&" doubled: buttons, check boxes, tabs and menu actions read a lone
// "&" as a keyboard mnemonic and would hide it; data and user text shown there go
// through this (texts written in the code spell "&&" themselves).
QString escapeAmpersands(const QString &text);

// A small semi-bold caption written above a field.
QLabel *fieldLabel(const QString &text, QWidget *parent);

// An icon drawn from a glyph (the screens' icons are text symbols). A monochrome glyph
// takes `colour`; without one it takes the text colour `owner` has when it is drawn, so it
// follows the theme; emoji keep their own colours.
QIcon textIcon(const QString &glyph, const QWidget *owner = nullptr, const QColor &colour = QColor());

// Gives `widget` the theme role `role` (none when empty) and restyles it when the role
// changed, or always with `force` (after another property the theme's rules read changed).
void setRole(QWidget *widget, const QString &role, bool force = false);

// The common look of the sign-in, onboarding and dialog inputs (the theme's "formField").
void styleInput(QLineEdit *field, const QString &hint, const QString &icon);

} // namespace tarvello
