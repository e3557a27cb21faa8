// Indian digit grouping for money text.
#include "core/utils/indian_money_format.h"

#include "core/utils/money.h"

#include <QtCore/QLatin1Char>

#include <algorithm>
#include <cmath>

namespace tarvello {

namespace {

// Amounts beyond what qint64 paise hold are not a shop's; they print at the limit.
constexpr double kLimitRupees = 9.0e16;

QString signedText(bool negative, const QString &symbol, const QString &body)
{
    return (negative ? QStringLiteral("-") : QString()) + symbol + body;
}

} // namespace

QString groupIndianDigits(const QString &digits)
{
    const qsizetype n = digits.size();
    if (n <= 3)
        return digits;
    // The head before the last three digits goes in pairs from its right end.
    const QString head = digits.left(n - 3);
    QString grouped;
    grouped.reserve(n + n / 2);
    const qsizetype first = head.size() % 2 == 0 ? 2 : 1;
    grouped.append(head.left(first));
    for (qsizetype i = first; i < head.size(); i += 2) {
        grouped.append(QLatin1Char(','));
        grouped.append(head.mid(i, 2));
    }
    grouped.append(QLatin1Char(','));
    grouped.append(digits.right(3));
    return grouped;
}

QString formatIndianMoney(double amount, const QString &symbol)
{
    if (!std::isfinite(amount))
        amount = 0.0;
    amount = std::clamp(amount, -kLimitRupees, kLimitRupees);
    const qint64 paise = rupeesToPaise(amount);
    const qint64 magnitude = paise < 0 ? -paise : paise;
    const QString rupees = groupIndianDigits(QString::number(magnitude / 100));
    const QString fraction = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    // -0.004 rounds to no paise at all and prints without a minus.
    return signedText(paise < 0, symbol, rupees + QLatin1Char('.') + fraction);
}

QString formatIndianWholeUnits(double amount)
{
    if (!std::isfinite(amount))
        amount = 0.0;
    const double whole = roundHalfAwayFromZero(std::clamp(amount, -kLimitRupees, kLimitRupees));
    const qint64 units = static_cast<qint64>(whole);
    const qint64 magnitude = units < 0 ? -units : units;
    return signedText(units < 0, QString(), groupIndianDigits(QString::number(magnitude)));
}

} // namespace tarvello
