// The counter's prescriber fields after prescription capture.
#include "features/billing/presentation/counter_compliance.h"

namespace tarvello {

namespace {

// Settles a prescriber's name and registration number separately, each from the first of three
// sources that holds more than blanks: the captured details, the chosen doctor, the typed text.
// The name can therefore come from one source and the number from another.
std::optional<QString> firstFilled(std::initializer_list<std::optional<QString>> candidates)
{
    for (const std::optional<QString> &candidate : candidates)
        if (candidate && !candidate->trimmed().isEmpty())
            return candidate->trimmed();
    return std::nullopt;
}

std::optional<QString> detail(const PrescriptionCaptureResult &result, const char *key)
{
    // The type is checked before the key is looked up, so details of another shape count as
    // absent.
    if (!result.details || !result.details->is_object() || !result.details->contains(key))
        return std::nullopt;
    const JsonMap &value = result.details->at(key);
    // A null or a number under the key counts as absent, which lets the next source be tried.
    return value.is_string() ? std::optional<QString>(toQString(value)) : std::nullopt;
}

} // namespace

CounterPrescriber counterPrescriber(const PrescriptionCaptureResult &result, const std::optional<Doctor> &chosen,
    const QString &typedName, const QString &typedRegNo)
{
    CounterPrescriber prescriber;
    prescriber.name = firstFilled(
        { detail(result, "prescriber_name"), chosen ? std::optional<QString>(chosen->name) : std::nullopt, typedName });
    prescriber.regNo
        = firstFilled({ detail(result, "prescriber_reg_no"), chosen ? chosen->regNo : std::nullopt, typedRegNo });
    return prescriber;
}

} // namespace tarvello
