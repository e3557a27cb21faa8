// Number text as messages print it.
#include "core/utils/number_text.h"

#include "support/test_support.h"

#include <limits>

using namespace tarvello;

// Checks numbers printed with the fewest digits that read back as the same double, and money
// printed with two decimals. Whole values gain ".0", but exponent forms such as 1e+21 do not.
TEST(NumberText, PrintsShortestRoundTripWithDecimalPart)
{
    const struct
    {
        double in;
        const char *out;
    } cases[] = {
        { 2, "2.0" },
        { 2.5, "2.5" },
        { 0.1, "0.1" },
        { -3, "-3.0" },
        { 0, "0.0" },
        { 100000, "100000.0" },
        { 1.0 / 3, "0.3333333333333333" },
        { 1e21, "1e+21" },
        { 1.5e-7, "1.5e-7" },
        { std::numeric_limits<double>::infinity(), "Infinity" },
        { std::numeric_limits<double>::quiet_NaN(), "NaN" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(numberText(c.in), QString::fromLatin1(c.out)) << c.out;
}

TEST(NumberText, MoneyHasTwoDecimals)
{
    EXPECT_EQ(moneyText(12.5), QStringLiteral("12.50"));
    // Unlike numberText, which writes "Infinity", money text falls back to zero.
    EXPECT_EQ(moneyText(std::numeric_limits<double>::infinity()), QStringLiteral("0.00"));
}
