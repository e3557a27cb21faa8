// The form's unit choice: the shared unit field, which opens the searchable unit picker.
#pragma once

#include <QtWidgets/QWidget>

namespace tarvello {

class UnitPickerField;

class UnitChoiceField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitChoiceField)

public:
    UnitChoiceField(const QString &label, const QString &helpText, QWidget *parent = nullptr);

    // The unit as stored: a catalogue code or the custom text.
    QString unit() const;
    // Shows `unit` without counting as a pick by hand.
    void setUnit(const QString &unit);
    void setSuggestions(const QStringList &units);
    // A locked field shows the unit and cannot change it.
    void setLocked(bool locked);
    void setHelpText(const QString &text);
    UnitPickerField *picker() const { return _picker; }

Q_SIGNALS:
    // The user chose a unit in the picker.
    void unitPicked(const QString &unit);

protected:
    void changeEvent(QEvent *event) override;

private:
    void followTheme();

    UnitPickerField *_picker = nullptr;
};

} // namespace tarvello
