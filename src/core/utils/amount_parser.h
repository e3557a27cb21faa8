// Reading the number fields of forms: prices, rates, quantities typed by the user.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace tarvello {

// Reads a typed amount: an optional sign, digits with optional grouping commas between
// them ("1,25,000", "125,000"), an optional decimal part. Blanks around it are ignored.
// Exponents, "NaN", "Infinity", currency signs and anything else are refused, so a field
// never yields a non-finite value.
class AmountParser
{
public:
    enum class Status { ok, empty, invalid };
    struct Result
    {
        Status status = Status::empty;
        double value = 0;
        bool ok() const { return status == Status::ok; }
    };

    static Result parse(const QString &text);
    // The value, or nothing when the text is blank or not an amount.
    static std::optional<double> value(const QString &text);
    // The error a field shows under itself when its text is not an amount ("" when it is
    // an amount, or blank and `required` is false).
    static QString fieldError(const QString &text, bool required = false);
    // As fieldError, and "Cannot be negative" for an amount below 0: money fields whose
    // sign has a meaning of its own elsewhere (a side, a refund) never take a minus.
    static QString nonNegativeFieldError(const QString &text, bool required = false);
};

} // namespace tarvello
