// Whole-currency amounts with the symbol and grouping in threes.
#include "core/utils/currency_formatter.h"

#include "core/utils/money.h"

#include <algorithm>
#include <utility>

namespace tarvello {

CurrencyFormatter::CurrencyFormatter(QString symbol)
    : _symbol(std::move(symbol))
{ }

QString CurrencyFormatter::format(double amount) const
{
    double whole = roundHalfAwayFromZero(amount);
    // Amounts beyond what a whole number holds are not a shop's; they show at the limit.
    constexpr double limit = 9.0e18;
    whole = std::clamp(whole, -limit, limit);
    const qint64 units = static_cast<qint64>(whole);
    const QString digits = QString::number(units < 0 ? -units : units);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.append(QLatin1Char(','));
        grouped.append(digits.at(i));
    }
    return (units < 0 ? QStringLiteral("-") : QString()) + _symbol + grouped;
}

QString CurrencyFormatter::formatToPaise(double amount) const
{
    const qint64 paise = rupeesToPaise(amount);
    const qint64 fraction = (paise < 0 ? -paise : paise) % 100;
    if (fraction == 0)
        return format(paiseToRupees(paise));
    // Truncate towards zero for the rupees so that -0.40 keeps its sign.
    const QString whole = format(static_cast<double>(paise / 100));
    const QString sign = paise < 0 && !whole.startsWith(QLatin1Char('-')) ? QStringLiteral("-") : QString();
    return sign + whole + QLatin1Char('.') + QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
}

} // namespace tarvello
