// Number text in the forms the rest of the system prints.
#include "core/utils/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace tarvello {

// Turns doubles into text through std::to_chars, which gives the shortest digits that read back as
// the same value, then adjusts the result inside the caller's buffer. numberText wraps this in a
// QString. The buffer gets no terminating zero, so callers must use the returned length.
int numberTextInto(double value, char (&buffer)[kNumberTextCapacity])
{
    const auto put = [&buffer](const char *text) {
        const int length = int(std::strlen(text));
        std::memcpy(buffer, text, size_t(length));
        return length;
    };
    if (std::isnan(value))
        return put("NaN");
    if (std::isinf(value))
        return put(value > 0 ? "Infinity" : "-Infinity");

    const double magnitude = std::abs(value);
    char *const end = buffer + kNumberTextCapacity;
    std::to_chars_result result;
    // Zero is tested apart because it lies below 1e-6 and would otherwise print in exponent form.
    if (magnitude != 0.0 && (magnitude >= 1e21 || magnitude < 1e-6))
        result = std::to_chars(buffer, end, value, std::chars_format::scientific);
    else
        result = std::to_chars(buffer, end, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return put("0.0");

    char *const exponentAt = std::find(buffer, result.ptr, 'e');
    if (exponentAt != result.ptr) {
        // "1e+21" style: a sign is always shown, no leading zeros in the exponent.
        char *digits = exponentAt + 1;
        char sign = '+';
        if (*digits == '-' || *digits == '+')
            sign = *digits++;
        // to_chars writes at least two exponent digits, so 1e-7 arrives as "1e-07" and leaves as
        // "1e-7".
        while (result.ptr - digits > 1 && *digits == '0')
            ++digits;
        char exponent[8];
        const auto exponentLength = size_t(result.ptr - digits);
        // The digits go through a copy because source and target can overlap, which memcpy does
        // not allow.
        std::memcpy(exponent, digits, exponentLength);
        exponentAt[1] = sign;
        std::memcpy(exponentAt + 2, exponent, exponentLength);
        return int(exponentAt + 2 + exponentLength - buffer);
    }
    // Exponent forms have already returned, so "1e+21" gains no ".0", while "2" becomes "2.0".
    if (std::find(buffer, result.ptr, '.') == result.ptr) {
        *result.ptr++ = '.';
        *result.ptr++ = '0';
    }
    return int(result.ptr - buffer);
}

QString numberText(double value)
{
    char buffer[kNumberTextCapacity];
    return QString::fromLatin1(buffer, numberTextInto(value, buffer));
}

QString moneyText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    return QString::number(value, 'f', 2);
}

} // namespace tarvello
