// Indian digit grouping of money text, without the system's locale data.
#include "core/utils/indian_money_format.h"

#include "support/test_support.h"

#include <limits>

using namespace tarvello;
using tarvello::test::q;

// Checks that amounts become rupee text with the last three digits grouped together and the rest
// in pairs. The amount is rounded before it is grouped, so 999.999 turns into 1,000.00 and gains a
// comma. Values that are not finite print as zero. The later tests cover a caller's own symbol,
// whole units without decimals, and amounts too large to print exactly.
TEST(IndianMoneyFormat, GroupsTheLastThreeThenPairs)
{
    const struct
    {
        double amount;
        const char *text;
    } cases[] = {
        { 0.0, "₹0.00" },
        { 5.0, "₹5.00" },
        { 999.999, "₹1,000.00" },
        { 1234.0, "₹1,234.00" },
        { 12345.6, "₹12,345.60" },
        { 123456.0, "₹1,23,456.00" },
        { 1234567.5, "₹12,34,567.50" },
        { 12345678.0, "₹1,23,45,678.00" },
        { 1234567890.12, "₹1,23,45,67,890.12" },
        { -1234.0, "-₹1,234.00" },
        { -500.0, "-₹500.00" },
        { 1.005, "₹1.01" }, // halves away from zero, as the books round
        { -1.005, "-₹1.01" },
        { -0.004, "₹0.00" }, // nothing left to be negative about
        { std::numeric_limits<double>::quiet_NaN(), "₹0.00" },
        { std::numeric_limits<double>::infinity(), "₹0.00" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatIndianMoney(c.amount), q(c.text)) << c.amount;
}

TEST(IndianMoneyFormat, TakesTheSymbolItIsGiven)
{
    // The minus sign goes before the symbol, not between it and the digits.
    EXPECT_EQ(formatIndianMoney(-1234567.0, QStringLiteral("$")), QStringLiteral("-$12,34,567.00"));
    // An empty symbol leaves the bare number.
    EXPECT_EQ(formatIndianMoney(10.0, QString()), QStringLiteral("10.00"));
}

TEST(IndianMoneyFormat, WholeUnitsRoundHalfAwayFromZero)
{
    // No symbol or decimals here: 1234567.5 rounds to 1234568 and is grouped from the right as
    // 568, 34, 12.
    const struct
    {
        double amount;
        const char *text;
    } cases[] = {
        { 0.0, "0" },
        { 0.5, "1" },
        { -0.5, "-1" },
        { 1234567.5, "12,34,568" },
        { -1234.4, "-1,234" },
        { 100000.0, "1,00,000" },
        { std::numeric_limits<double>::quiet_NaN(), "0" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatIndianWholeUnits(c.amount), q(c.text)) << c.amount;
}

TEST(IndianMoneyFormat, HugeAmountsStayReadable)
{
    // Beyond any shop's books: printed at the limit rather than overflowing into nonsense.
    EXPECT_EQ(formatIndianMoney(1.0e300), q("₹90,00,00,00,00,00,00,000.00"));
    // The limit keeps the sign. It is 9e16 rupees, or 9e18 paise, which still fits a signed 64-bit
    // integer.
    EXPECT_EQ(formatIndianMoney(-1.0e300), q("-₹90,00,00,00,00,00,00,000.00"));
}
