// Rupee and paise conversions and half-away-from-zero rounding.
#include "core/utils/money.h"

#include <cmath>
#include <limits>

namespace tarvello {

double roundHalfAwayFromZero(double value)
{
    if (!std::isfinite(value))
        return 0.0;
    return std::round(value); // std::round already rounds halves away from zero.
}

double roundToDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return 0.0;
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // Nudge by a few ulps so that values like 1.005 (stored as 1.00499999...) round up.
    const double nudged = scaled + std::copysign(std::abs(scaled) * 4 * std::numeric_limits<double>::epsilon(), scaled);
    return std::round(nudged) / scale;
}

qint64 rupeesToPaise(double rupees)
{
    if (!std::isfinite(rupees))
        return 0;
    const double paise = roundToDecimals(rupees * 100.0, 0);
    constexpr double limit = 9.0e18;
    if (paise >= limit)
        return static_cast<qint64>(limit);
    if (paise <= -limit)
        return -static_cast<qint64>(limit);
    return static_cast<qint64>(paise);
}

double paiseToRupees(qint64 paise)
{
    return static_cast<double>(paise) / 100.0;
}

qint64 divideRoundHalfAwayFromZero(qint64 numerator, qint64 denominator)
{
    if (denominator == 0)
        return 0;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const qint64 quotient = numerator / denominator;
    const qint64 remainder = numerator % denominator;
    // Compare 2*|r| with d without overflowing: |r| >= d - |r|.
    const qint64 absRemainder = remainder < 0 ? -remainder : remainder;
    if (absRemainder >= denominator - absRemainder)
        return numerator < 0 ? quotient - 1 : quotient + 1;
    return quotient;
}

double roundMoney(double rupees)
{
    return paiseToRupees(rupeesToPaise(rupees));
}

} // namespace tarvello
