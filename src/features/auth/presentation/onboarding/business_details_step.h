// The wizard's second step: business name, type and category (picked from sheets) and
// the optional GSTIN.
#pragma once

#include "features/auth/presentation/onboarding/onboarding_inputs.h"

#include <functional>
#include <memory>

class QLineEdit;

namespace tarvello {

class ValidatedForm;

class BusinessDetailsStep final : public WizardStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusinessDetailsStep)

public:
    // `changed` runs after every pick.
    BusinessDetailsStep(OnboardingInputs &inputs, std::function<void()> changed, QWidget *parent = nullptr);
    ~BusinessDetailsStep() override;

    bool validate() override;
    void focusFirst() override;

    void openBusinessTypePicker();
    void openBusinessCategoryPicker();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OnboardingInputs &_inputs;
    std::function<void()> _changed;
    std::unique_ptr<ValidatedForm> _form;
    QLineEdit *_name = nullptr;
    QLineEdit *_type = nullptr;
    QLineEdit *_category = nullptr;
};

} // namespace tarvello
