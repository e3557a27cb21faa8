// Number text as the system prints it in messages and stored text.
#pragma once

#include <QtCore/QString>

namespace tarvello {

// Shortest text that reads back as the same double, always with a decimal part
// for whole values: 2 -> "2.0", 2.5 -> "2.5", 0.1 -> "0.1", -0.0 -> "-0.0";
// NaN -> "NaN", infinities -> "Infinity" / "-Infinity". Very large or small
// magnitudes (>= 1e21 or < 1e-6) use exponent form ("1e+21").
QString numberText(double value);

// numberText written into `buffer` as Latin-1, without allocating (for writers that
// print many numbers); returns the length.
inline constexpr int kNumberTextCapacity = 32;
int numberTextInto(double value, char (&buffer)[kNumberTextCapacity]);

// Fixed two decimals, no grouping: 12.5 -> "12.50". Non-finite gives "0.00".
QString moneyText(double value);

} // namespace tarvello
