// The wizard's nine answers as typed, kept by the wizard so they survive moving between
// steps, and the base of its step views.
#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QLineEdit;

namespace tarvello {

struct OnboardingInputs
{
    QString ownerName;
    QString businessName;
    QString businessType;
    QString businessCategory;
    QString gstin;
    QString pincode;
    QString website;
    QString businessEmail;
    QString socialLinks;
};

// A step view: built fresh each time its step is shown, from the wizard's inputs, which it
// edits in place. It validates only when the wizard asks.
class WizardStep : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Shows the messages of failing fields; true when the step may be left forwards.
    virtual bool validate() = 0;
    // Puts the keyboard focus where the step starts.
    virtual void focusFirst() = 0;
};

// The heading row of a step: an icon, "Step N of 4" and the step's name.
QWidget *stepHeading(const QString &icon, const QString &first, const QString &second, QWidget *parent);

// An input showing `answer` that writes every change back to it; `answer` must outlive it.
QLineEdit *boundInput(QString &answer, const QString &name, QWidget *parent);
// Capitalises the first letter of each word as it is typed.
void capitaliseWords(QLineEdit *input);

} // namespace tarvello
