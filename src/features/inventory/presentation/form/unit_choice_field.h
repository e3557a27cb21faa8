// The form's unit choice: one slot for the unit picker. Until the picker exists it is an
// editable list of the suggested units.
#pragma once

#include <QtWidgets/QWidget>

class QComboBox;
class QLabel;

namespace tarvello {

class UnitChoiceField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitChoiceField)

public:
    UnitChoiceField(const QString &label, const QString &helpText, QWidget *parent = nullptr);

    QString unit() const;
    // Shows `unit` without counting as a pick by hand.
    void setUnit(const QString &unit);
    void setSuggestions(const QStringList &units);
    // A locked field shows the unit and cannot change it.
    void setLocked(bool locked);
    void setHelpText(const QString &text);

Q_SIGNALS:
    // The user chose a unit (by list or by typing and leaving the field).
    void unitPicked(const QString &unit);

private:
    QComboBox *_combo = nullptr;
    QLabel *_help = nullptr;
    bool _updating = false;
};

} // namespace tarvello
