// The form's unit choice.
#include "features/inventory/presentation/form/unit_choice_field.h"

#include "core/models/unit_definition.h"
#include "core/presentation/item_editor/unit_picker_field.h"

#include <QtCore/QEvent>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Wraps a unit picker as a form field that keeps the chosen unit, announces it and follows the
// palette. The setters forward to the picker, which holds the only copy of the value, and the
// focus proxy passes this field's focus on to the picker's target.
UnitChoiceField::UnitChoiceField(const QString &label, const QString &helpText, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _picker = new UnitPickerField(this);
    _picker->setObjectName(QStringLiteral("unitPickerField"));
    _picker->setLabel(label);
    _picker->setNote(helpText);
    _picker->setKeyboardNavigated(true);
    layout->addWidget(_picker);
    setFocusProxy(_picker->focusTarget());
    // The picker reports a choice and leaves storing it to the form.
    connect(_picker, &UnitPickerField::unitChosen, this, [this](const QString &unit) {
        // Stored before the signal, because unit() reads the picker and would otherwise announce
        // the previous unit.
        _picker->setValue(unit);
        Q_EMIT unitPicked(this->unit());
    });
    followTheme();
}

QString UnitChoiceField::unit() const
{
    // Normalized on reading, so the result can differ from the text given to setUnit.
    return UnitCatalog::normalize(_picker->value());
}

void UnitChoiceField::setUnit(const QString &unit)
{
    _picker->setValue(unit);
}

void UnitChoiceField::setSuggestions(const QStringList &units)
{
    _picker->setSuggestions(units);
}

void UnitChoiceField::setLocked(bool locked)
{
    _picker->setLocked(locked);
}

void UnitChoiceField::setHelpText(const QString &text)
{
    _picker->setNote(text);
}

void UnitChoiceField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        followTheme();
}

void UnitChoiceField::followTheme()
{
    // Lightness runs from 0 to 255, so a window colour of 40 counts as dark and 128 as light.
    _picker->setDark(palette().color(QPalette::Window).lightness() < 128);
}

} // namespace tarvello
