// Amounts with the digits grouped the Indian way (last three, then pairs): the form the
// reports, the sales register and the home screen's key figures print.
#pragma once

#include <QtCore/QString>

namespace tarvello {

// "₹12,34,567.50", "-₹1,234.00": a leading minus, the symbol, Indian grouping and two
// decimals, rounded to whole paise half away from zero. Non-finite amounts print as 0.
// Does not depend on the system's locale data.
QString formatIndianMoney(double amount, const QString &symbol = QStringLiteral("₹"));

// Whole units, rounded half away from zero: "12,34,568", "-1,235" (no symbol; callers
// put theirs in front, with the blank they want).
QString formatIndianWholeUnits(double amount);

// Only the grouping of a run of decimal digits: "1234567" -> "12,34,567".
QString groupIndianDigits(const QString &digits);

} // namespace tarvello
