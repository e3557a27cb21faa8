// Rupee and paise conversions and the one rounding rule of the books: half away from zero.
#pragma once

#include <QtCore/QtGlobal>

namespace tarvello {

// Rounds to the nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3).
// Non-finite input gives 0.
double roundHalfAwayFromZero(double value);

// Rounds to `decimals` places, halves away from zero. Corrects for binary
// representation so that 1.005 rounds to 1.01 as a shopkeeper expects.
double roundToDecimals(double value, int decimals);

// Whole paise for a rupee amount, halves away from zero. Non-finite gives 0;
// values beyond the qint64 range are clamped.
qint64 rupeesToPaise(double rupees);

// Rupees for a paise amount.
double paiseToRupees(qint64 paise);

// numerator / denominator rounded half away from zero; denominator must not be 0
// (returns 0 when it is).
qint64 divideRoundHalfAwayFromZero(qint64 numerator, qint64 denominator);

// Rounds a rupee amount to two decimals (whole paise).
double roundMoney(double rupees);

} // namespace tarvello
