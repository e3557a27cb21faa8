// The wizard's first step (the owner's name) and last step (business e-mail, website and
// social links).
#pragma once

#include "features/auth/presentation/onboarding/onboarding_inputs.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace tarvello {

class ValidatedForm;

class CreatorDetailsStep final : public WizardStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreatorDetailsStep)

public:
    // Enter in the name input runs `next` (the wizard's validate-then-advance).
    CreatorDetailsStep(OnboardingInputs &inputs, std::function<void()> next, QWidget *parent = nullptr);
    ~CreatorDetailsStep() override;

    bool validate() override;
    void focusFirst() override;

private:
    void updateGreeting();

    OnboardingInputs &_inputs;
    std::unique_ptr<ValidatedForm> _form;
    QLineEdit *_name = nullptr;
    QLabel *_greeting = nullptr;
    QLabel *_greetingLine = nullptr;
};

class OnlinePresenceStep final : public WizardStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnlinePresenceStep)

public:
    explicit OnlinePresenceStep(OnboardingInputs &inputs, QWidget *parent = nullptr);
    ~OnlinePresenceStep() override;

    bool validate() override;
    void focusFirst() override;

private:
    std::unique_ptr<ValidatedForm> _form;
    QLineEdit *_email = nullptr;
};

} // namespace tarvello
