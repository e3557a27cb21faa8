// Number text in the forms the rest of the system prints.
#include "core/utils/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tarvello {

QString numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");

    const double magnitude = std::abs(value);
    char buffer[64];
    std::to_chars_result result;
    if (magnitude != 0.0 && (magnitude >= 1e21 || magnitude < 1e-6))
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    else
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QStringLiteral("0.0");

    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    const qsizetype exponentAt = text.indexOf(QLatin1Char('e'));
    if (exponentAt >= 0) {
        // "1e+21" style: a sign is always shown, no leading zeros in the exponent.
        QString mantissa = text.left(exponentAt);
        QString exponent = text.mid(exponentAt + 1);
        QChar sign = QLatin1Char('+');
        if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) {
            sign = exponent.at(0);
            exponent.remove(0, 1);
        }
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        return mantissa + QLatin1Char('e') + sign + exponent;
    }
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString moneyText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    return QString::number(value, 'f', 2);
}

} // namespace tarvello
