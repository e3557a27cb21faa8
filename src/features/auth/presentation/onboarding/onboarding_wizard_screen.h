// The "/onboarding" screen: four steps (owner, business, location, online presence)
// whose answers are saved as the business profile before the shell opens.
#pragma once

#include "core/net/async_task.h"
#include "features/auth/domain/pincode_info.h"
#include "features/auth/domain/user_onboarding_model.h"
#include "features/auth/presentation/onboarding/onboarding_inputs.h"

#include <QtCore/QFuture>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tarvello {

class AuthService;
class BusyButton;

class OnboardingWizardScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnboardingWizardScreen)

public:
    struct Deps
    {
        AuthService *auth = nullptr; // production: AuthService::instance()
        std::function<void(const QString &location)> go; // replaces the current location
        std::function<void()> reloadSettings; // adds LoadSettings to the settings holder
        // The PIN-code lookup; unset: PincodeService::fetchPincodeDetails.
        std::function<QFuture<std::optional<PincodeInfo>>(const QString &code)> lookupPincode;
        int fallbackMs = 3000; // a slow save stops holding the user after this
        QString versionLabel = QStringLiteral("Desktop");
    };

    static constexpr int kSteps = 4;
    static constexpr int kSidePanelsMinWidth = 1060;

    explicit OnboardingWizardScreen(Deps deps, QWidget *parent = nullptr);
    ~OnboardingWizardScreen() override;

    int currentStep() const { return _step; }
    bool isSubmitting() const { return _submitting; }
    const OnboardingInputs &inputs() const { return _inputs; }
    const std::optional<PincodeInfo> &latestPincodeInfo() const { return _pincodeInfo; }
    bool sidePanelsShown() const;

    // The answers as the save receives them: texts as typed, optional ones absent when empty.
    UserOnboardingModel answers() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildProgress();
    QWidget *buildSidePanel(bool left);
    void showStep();
    void refresh();
    void nextStep();
    void previousStep();
    bool validateCurrentStep();
    Async<void> submitOnboarding();
    void leave();

    Deps _deps;
    OnboardingInputs _inputs;
    std::optional<PincodeInfo> _pincodeInfo;
    int _step = 0;
    bool _submitting = false;
    bool _left = false;

    QLabel *_stepChip = nullptr;
    QList<QLabel *> _circles;
    QList<QLabel *> _labels;
    QList<QWidget *> _joins;
    QVBoxLayout *_stepSlot = nullptr;
    WizardStep *_view = nullptr;
    QPushButton *_back = nullptr;
    BusyButton *_next = nullptr;
    QWidget *_leftPanel = nullptr;
    QWidget *_rightPanel = nullptr;
};

} // namespace tarvello
