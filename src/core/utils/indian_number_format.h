// Whole numbers with their digits grouped the Indian way (thousands, then lakhs and crores).
#pragma once

#include <QtCore/QString>

namespace tarvello {

// `value` rounded to a whole number (halves away from zero) and written with the pattern
// "#,##,###": the last three digits, then groups of two (1234567.8 -> "12,34,568",
// 100000 -> "1,00,000"). A negative value keeps its minus sign in front ("-12,34,568");
// a value that rounds to zero is "0"; a value that is not finite is "0".
QString indianGroupedWhole(double value);

} // namespace tarvello
