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

// A small semi-bold caption written above a field.
QLabel *fieldLabel(const QString &text, QWidget *parent);

// An icon drawn from a glyph (the screens' icons are text symbols).
QIcon textIcon(const QString &glyph, const QColor &colour = QColor(0x64, 0x74, 0x8B));

// The common look of the sign-in, onboarding and dialog inputs.
void styleInput(QLineEdit *field, const QString &hint, const QString &icon);

} // namespace tarvello
