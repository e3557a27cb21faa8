// Indian digit grouping.
#include "core/utils/indian_number_format.h"

#include <cmath>

namespace tarvello {

QString indianGroupedWhole(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double rounded = std::round(value); // halves away from zero
    if (rounded == 0)
        return QStringLiteral("0");
    // Digits from the double itself, so amounts beyond the range of a 64-bit integer
    // still print whole.
    const QString digits = QString::number(std::fabs(rounded), 'f', 0);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 2 + 1);
    const qsizetype length = digits.size();
    for (qsizetype i = 0; i < length; ++i) {
        const qsizetype fromEnd = length - i; // digits left, this one included
        if (i > 0 && (fromEnd == 3 || (fromEnd > 3 && (fromEnd - 3) % 2 == 0)))
            grouped.append(QLatin1Char(','));
        grouped.append(digits.at(i));
    }
    return rounded < 0 ? QLatin1Char('-') + grouped : grouped;
}

} // namespace tarvello
