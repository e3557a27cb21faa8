// The unit field of an item form: shows the chosen unit and opens the unit picker.
#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class QLabel;

namespace tarvello {

class UnitPickerBox;

// A form control for an item's unit. It shows the unit as "Kilogram (kg)" when the
// catalogue knows it, else the text as stored, else "Choose a unit"; a click, or Enter or
// Space while it has focus, opens the searchable picker (unless locked). A choice in the
// picker is reported through unitChosen() and nothing else: the field does not change its
// own value, the caller stores the unit and calls setValue(). Closing the picker without
// a choice reports nothing.
class UnitPickerField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitPickerField)

public:
    explicit UnitPickerField(QWidget *parent = nullptr);
    ~UnitPickerField() override;

    // The unit as stored on the item: a catalogue code or a custom text; may be empty.
    QString value() const { return _value; }
    void setValue(const QString &value);
    // Units to recommend for this business and item, best first (codes or any text that
    // names a catalogue unit); the picker's "Suggested" chip lists them.
    QStringList suggestions() const { return _suggestions; }
    void setSuggestions(const QStringList &suggestions) { _suggestions = suggestions; }
    // Caption above the box and small note under it; empty hides them.
    void setLabel(const QString &label);
    void setNote(const QString &note);
    // The dark colours, for the field and the picker it opens.
    bool isDark() const { return _dark; }
    void setDark(bool dark);
    // A locked field shows a lock and opens nothing.
    bool isLocked() const { return _locked; }
    void setLocked(bool locked);
    // Set by a form that moves the focus along its fields from the keyboard: the box then
    // shows a teal, thicker border while it has focus.
    void setKeyboardNavigated(bool navigated);

    // The text the box shows for `value`.
    static QString displayText(const QString &value);
    // The focusable box, for a caller's focus chain.
    QWidget *focusTarget() const;
    QString shownText() const;
    // What the box draws of it at its width: the whole text, else the unit's name alone
    // ("Kilogram"), else the text cut with an ellipsis.
    QString drawnText() const;

    // Opens the picker, as a click does; nothing when locked or already open.
    void openPicker();

Q_SIGNALS:
    // The unit the user picked: a catalogue code or the normalised custom text.
    void unitChosen(const QString &unit);

private:
    void refresh();

    QString _value;
    QStringList _suggestions;
    bool _dark = false;
    bool _locked = false;
    bool _open = false;
    QLabel *_label = nullptr;
    QLabel *_note = nullptr;
    UnitPickerBox *_box = nullptr;
};

} // namespace tarvello
