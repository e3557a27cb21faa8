// The form's unit choice.
#include "features/inventory/presentation/form/unit_choice_field.h"

#include "core/models/unit_definition.h"
#include "core/presentation/widgets/validated_form.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

UnitChoiceField::UnitChoiceField(const QString &label, const QString &helpText, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fieldLabel(label, this));
    _combo = new QComboBox(this);
    _combo->setObjectName(QStringLiteral("unitComboBox"));
    _combo->setEditable(true);
    _combo->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(_combo);
    _help = new QLabel(helpText, this);
    _help->setObjectName(QStringLiteral("unitHelpLabel"));
    _help->setWordWrap(true);
    layout->addWidget(_help);
    connect(_combo, &QComboBox::activated, this, [this](int) {
        if (!_updating)
            Q_EMIT unitPicked(unit());
    });
    connect(_combo->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!_updating && _combo->lineEdit()->isModified()) {
            _combo->lineEdit()->setModified(false);
            Q_EMIT unitPicked(unit());
        }
    });
}

QString UnitChoiceField::unit() const
{
    return UnitCatalog::normalize(_combo->currentText());
}

void UnitChoiceField::setUnit(const QString &unit)
{
    _updating = true;
    const int index = _combo->findText(unit, Qt::MatchFixedString);
    if (index >= 0)
        _combo->setCurrentIndex(index);
    else
        _combo->setEditText(unit);
    _updating = false;
}

void UnitChoiceField::setSuggestions(const QStringList &units)
{
    const QString current = _combo->currentText();
    _updating = true;
    _combo->clear();
    _combo->addItems(units);
    _updating = false;
    setUnit(current);
}

void UnitChoiceField::setLocked(bool locked)
{
    _combo->setEnabled(!locked);
}

void UnitChoiceField::setHelpText(const QString &text)
{
    _help->setText(text);
}

} // namespace tarvello
