// The wizard's third step: the postal PIN code, looked up as soon as six digits stand,
// with a preview of the place it names.
#pragma once

#include "core/net/async_task.h"
#include "features/auth/domain/pincode_info.h"
#include "features/auth/presentation/onboarding/onboarding_inputs.h"

#include <QtCore/QFuture>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace tarvello {

class ValidatedForm;

class LocationDetailsStep final : public WizardStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationDetailsStep)

public:
    using Lookup = std::function<QFuture<std::optional<PincodeInfo>>(const QString &code)>;
    using ResultAction = std::function<void(const std::optional<PincodeInfo> &)>;

    // `lookup` answers a place or nothing and never fails; `onResult` receives each
    // applied answer, and nothing when the code stops being complete.
    LocationDetailsStep(OnboardingInputs &inputs, Lookup lookup, ResultAction onResult, QWidget *parent = nullptr);
    ~LocationDetailsStep() override;

    bool validate() override;
    void focusFirst() override;

    bool isLoading() const { return _loading; }
    const std::optional<PincodeInfo> &result() const { return _result; }
    QString errorText() const { return _error; }

private:
    void onEdited(const QString &text);
    void onChanged();
    Async<void> lookupPincode(QString code);
    void clearResult();
    void refresh();

    OnboardingInputs &_inputs;
    Lookup _lookup;
    ResultAction _onResult;
    std::unique_ptr<ValidatedForm> _form;
    bool _loading = false;
    std::optional<PincodeInfo> _result;
    QString _error;
    quint64 _generation = 0; // the newest lookup started

    QLineEdit *_pin = nullptr;
    QLabel *_status = nullptr;
    QLabel *_errorLabel = nullptr;
    QPushButton *_retry = nullptr;
    QFrame *_preview = nullptr;
    QLabel *_previewTitle = nullptr;
    QLabel *_previewLine = nullptr;
    QWidget *_badges = nullptr;
    QLabel *_city = nullptr;
    QLabel *_district = nullptr;
    QLabel *_state = nullptr;
    QLabel *_country = nullptr;
    QLabel *_postalAreas = nullptr;
};

} // namespace tarvello
