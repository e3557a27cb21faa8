// Assistant amounts: the symbol, no decimals, digits grouped in threes.
#include "core/utils/currency_formatter.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvello {
namespace {

// Each row gives a symbol, an amount and the exact text expected, for whole amounts and for
// amounts shown to the paisa.
struct AmountCase
{
    const char *symbol;
    double amount;
    const char *expected;
};

TEST(CurrencyFormatter, FormatsWholeAmountsWithGrouping)
{
    // Halves round away from zero: 0.5 gives 1 and -1234.5 gives -1,235. The minus stands before
    // the symbol, and amounts that are not finite read as zero.
    const AmountCase cases[] = {
        { "₹", 1234567, "₹1,234,567" },
        { "₹", -500, "-₹500" },
        { "$", 1249.60, "$1,250" },
        { "₹", 0, "₹0" },
        { "₹", 999, "₹999" },
        { "₹", 1000, "₹1,000" },
        { "₹", 100000, "₹100,000" },
        { "€", 0.5, "€1" },
        { "₹", 2.4999, "₹2" },
        { "£", -1234.5, "-£1,235" },
        { "₹", -0.4, "₹0" }, // rounds to nothing: no minus sign
        { "₹", std::numeric_limits<double>::quiet_NaN(), "₹0" },
        { "₹", std::numeric_limits<double>::infinity(), "₹0" },
    };
    for (const AmountCase &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(CurrencyFormatter(QString::fromUtf8(c.symbol)).format(c.amount), QString::fromUtf8(c.expected));
    }
}

TEST(CurrencyFormatter, ToThePaisaShowsDecimalsOnlyWhenNotWhole)
{
    // Rounding to two places comes before the choice of decimals. 1499.999 becomes 1500.00, which
    // is whole and shows none, and 0.004 becomes plain zero. 0.40 keeps both digits, and -0.40
    // keeps its minus, unlike in the whole form.
    const AmountCase cases[] = {
        { "₹", 100.40, "₹100.40" },
        { "₹", 0.40, "₹0.40" },
        { "₹", 0.004, "₹0" },
        { "₹", 600, "₹600" },
        { "₹", 1234.4, "₹1,234.40" },
        { "₹", 1499.999, "₹1,500" },
        { "₹", 12345.06, "₹12,345.06" },
        { "₹", -0.40, "-₹0.40" },
        { "₹", -1234.56, "-₹1,234.56" },
        { "₹", std::numeric_limits<double>::quiet_NaN(), "₹0" },
    };
    for (const AmountCase &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(
            CurrencyFormatter(QString::fromUtf8(c.symbol)).formatToPaise(c.amount), QString::fromUtf8(c.expected));
    }
}

TEST(CurrencyFormatter, DefaultSymbolIsRupee)
{
    EXPECT_EQ(CurrencyFormatter().format(25), QStringLiteral("₹25"));
}

} // namespace
} // namespace tarvello
