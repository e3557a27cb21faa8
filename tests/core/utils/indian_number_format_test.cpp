// Indian digit grouping of whole amounts.
#include "core/utils/indian_number_format.h"

#include "support/test_support.h"

#include <limits>

using namespace tarvello;

// Checks whole-number text grouped by three digits and then by twos, after rounding halves away
// from zero. Rounding comes first, so 999.5 becomes 1,000 with a comma. Non-finite input gives
// plain "0".
TEST(IndianGroupedWhole, GroupsThreeThenTwos)
{
    const struct
    {
        double in;
        const char *out;
    } cases[] = {
        { 0, "0" },
        { 7, "7" },
        { 999, "999" },
        { 999.5, "1,000" },
        { 1000, "1,000" },
        { 99999, "99,999" },
        { 100000, "1,00,000" },
        { 1234567.8, "12,34,568" },
        { 12345678.9, "1,23,45,679" },
        { 1234567890123.0, "12,34,56,78,90,123" },
        { 2.5, "3" }, // halves away from zero
        { -2.5, "-3" },
        { -999, "-999" },
        { -1000, "-1,000" },
        { -1234567.8, "-12,34,568" },
        { -0.4, "0" }, // no "-0"
        { std::numeric_limits<double>::quiet_NaN(), "0" },
        { std::numeric_limits<double>::infinity(), "0" },
        { -std::numeric_limits<double>::infinity(), "0" },
    };
    // For 1234567.8 the rounded 1234568 splits from the right into 568, 34 and 12, giving
    // 12,34,568.
    for (const auto &c : cases)
        EXPECT_EQ(indianGroupedWhole(c.in), QString::fromUtf8(c.out)) << c.out;
}
