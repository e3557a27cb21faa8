// Rounding and rupee/paise conversion.
#include "core/utils/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tarvello;

// Checks the rounding behind money sums: halves going away from zero, rupees turned into whole
// paise, and integer division. None of these functions may fail on odd input; NaN, infinity and a
// zero divisor give 0.
TEST(Money, RoundsHalvesAwayFromZero)
{
    const struct
    {
        double in;
        double out;
    } cases[] = {
        { 2.5, 3 },
        { -2.5, -3 },
        { 2.4999, 2 },
        { 0.5, 1 },
        { -0.5, -1 },
        { 0, 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(roundHalfAwayFromZero(c.in), c.out) << c.in;
}

TEST(Money, RupeesToPaiseSurvivesBinaryFractions)
{
    // 1.005 is stored slightly below its written value, so plainly multiplying by 100 gives just
    // under 100.5 and would round to 100; the expected answer is 101.
    const struct
    {
        double rupees;
        qint64 paise;
    } cases[] = {
        { 1.005, 101 },
        { 0.285, 29 },
        { -1.005, -101 },
        { 19.99, 1999 },
        { 0.1 + 0.2, 30 },
        { 1234567.895, 123456790 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(rupeesToPaise(c.rupees), c.paise) << c.rupees;
}

TEST(Money, NonFiniteAndHugeValuesAreContained)
{
    EXPECT_EQ(rupeesToPaise(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(rupeesToPaise(std::numeric_limits<double>::infinity()), 0);
    // Only the sign is fixed for finite values too big for paise: they must not wrap round to the
    // other side of zero.
    EXPECT_GT(rupeesToPaise(1e300), 0);
    EXPECT_LT(rupeesToPaise(-1e300), 0);
    EXPECT_EQ(roundToDecimals(std::nan(""), 2), 0.0);
}

TEST(Money, IntegerDivisionRoundsHalfAwayFromZero)
{
    const struct
    {
        qint64 n, d, q;
    } cases[] = {
        { 5, 2, 3 },
        { -5, 2, -3 },
        { 5, -2, -3 },
        { 4, 3, 1 },
        { -4, 3, -1 },
        { 7, 7, 1 },
        { 1, 3, 0 },
        { 3, 0, 0 },
    };
    // The sign of either operand counts: 5 / -2 is -2.5 and rounds to -3.
    for (const auto &c : cases)
        EXPECT_EQ(divideRoundHalfAwayFromZero(c.n, c.d), c.q) << c.n << "/" << c.d;
}
