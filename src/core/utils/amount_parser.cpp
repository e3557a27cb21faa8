// Reading the number fields of forms.
#include "core/utils/amount_parser.h"

#include <cmath>

namespace tarvello {

AmountParser::Result AmountParser::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return { Status::empty, 0 };
    QString plain;
    plain.reserve(trimmed.size());
    int i = 0;
    // The sign is taken only here; a later one reaches the final branch of the loop and is
    // refused.
    if (trimmed[0] == QLatin1Char('+') || trimmed[0] == QLatin1Char('-')) {
        plain.append(trimmed[0]);
        ++i;
    }
    int digitsBefore = 0;
    int digitsAfter = 0;
    bool point = false;
    bool lastWasDigit = false;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (point ? digitsAfter : digitsBefore)++;
            plain.append(c);
            lastWasDigit = true;
        } else if (c == QLatin1Char(',')) {
            // Grouping only between digits of the whole part.
            if (point || !lastWasDigit || i + 1 >= trimmed.size() || !trimmed[i + 1].isDigit())
                return { Status::invalid, 0 };
            // The comma is checked but not copied, so "1,25,000" is converted as "125000". Group
            // lengths are not checked, which lets both Indian and Western grouping through.
            lastWasDigit = false;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            plain.append(c);
            lastWasDigit = false;
        } else {
            // A second point also ends here, because the branch above accepts one only while
            // `point` is false.
            return { Status::invalid, 0 };
        }
    }
    // Refuses a lone sign or point, such as "-" or "."; one digit on either side is enough, so
    // ".5" passes.
    if (digitsBefore + digitsAfter == 0)
        return { Status::invalid, 0 };
    bool converted = false;
    const double value = plain.toDouble(&converted);
    // Digits alone can still exceed the range of a double, for instance a run of 400 nines.
    if (!converted || !std::isfinite(value))
        return { Status::invalid, 0 };
    // "-0" converts to negative zero, which equals 0, so it is returned as plain 0.0.
    return { Status::ok, value == 0 ? 0.0 : value };
}

std::optional<double> AmountParser::value(const QString &text)
{
    const Result result = parse(text);
    if (!result.ok())
        return std::nullopt;
    return result.value;
}

QString AmountParser::fieldError(const QString &text, bool required)
{
    switch (parse(text).status) {
    case Status::ok:
        return {};
    case Status::empty:
        return required ? QStringLiteral("Enter a number") : QString();
    case Status::invalid:
        break;
    }
    return QStringLiteral("Enter a valid number");
}

QString AmountParser::nonNegativeFieldError(const QString &text, bool required)
{
    const QString error = fieldError(text, required);
    if (!error.isEmpty())
        return error;
    // Past the check above the text is an amount or an optional blank; ok() tells them apart.
    // "-0.5" gets the message, "-0" does not.
    const Result result = parse(text);
    return result.ok() && result.value < 0 ? QStringLiteral("Cannot be negative") : QString();
}

} // namespace tarvello
