// Reading typed amounts: what a number field accepts and refuses.
#include "core/utils/amount_parser.h"

#include "support/test_support.h"

using namespace tarvello;
using tarvello::test::q;

namespace {

// Checks how AmountParser turns typed text into a status and a number, then how its field
// functions turn the same kind of text into an error message. The table rows feed one
// parameterised test, so a failing row shows up as its own test and the others still run. The two
// plain tests after it share no state with the table and call the message functions directly, with
// an empty string standing for "no error".
struct AmountCase
{
    const char *text;
    AmountParser::Status status;
    // Compared only when status is ok; rows for empty or invalid text carry 0 as filler.
    double value;
};

class AmountParserCases : public ::testing::TestWithParam<AmountCase>
{
};

TEST_P(AmountParserCases, ReadsOrRefuses)
{
    const AmountCase &c = GetParam();
    const auto result = AmountParser::parse(q(c.text));
    EXPECT_EQ(result.status, c.status) << c.text;
    // A refused text is judged by its status alone. For "-0" the comparison with 0 holds whichever
    // sign the zero keeps, since the two zeros compare equal.
    if (c.status == AmountParser::Status::ok) {
        EXPECT_DOUBLE_EQ(result.value, c.value) << c.text;
    }
}

using S = AmountParser::Status;
// Indian grouping ("1,25,000") and thousands grouping ("125,000.75") both read, but a comma that
// leads, trails, is doubled or follows the decimal point is refused. Outer spaces are dropped, so
// "  45.50 " gives 45.5, while a space between digits is invalid. Blank text is empty rather than
// invalid, which lets a field treat it as optional.
INSTANTIATE_TEST_SUITE_P(Amounts, AmountParserCases,
    ::testing::Values(AmountCase { "120", S::ok, 120 }, AmountCase { "  45.50 ", S::ok, 45.5 },
        AmountCase { "1,25,000", S::ok, 125000 }, AmountCase { "125,000.75", S::ok, 125000.75 },
        AmountCase { "-3", S::ok, -3 }, AmountCase { "+2.5", S::ok, 2.5 }, AmountCase { ".5", S::ok, 0.5 },
        AmountCase { "7.", S::ok, 7 }, AmountCase { "-0", S::ok, 0 }, AmountCase { "", S::empty, 0 },
        AmountCase { "   ", S::empty, 0 }, AmountCase { "abc", S::invalid, 0 }, AmountCase { "NaN", S::invalid, 0 },
        AmountCase { "nan", S::invalid, 0 }, AmountCase { "Infinity", S::invalid, 0 },
        AmountCase { "inf", S::invalid, 0 }, AmountCase { "1e5", S::invalid, 0 }, AmountCase { "12abc", S::invalid, 0 },
        AmountCase { "1.2.3", S::invalid, 0 }, AmountCase { ",100", S::invalid, 0 },
        AmountCase { "100,", S::invalid, 0 }, AmountCase { "1,,000", S::invalid, 0 },
        AmountCase { "1.000,5", S::invalid, 0 }, AmountCase { "-", S::invalid, 0 }, AmountCase { ".", S::invalid, 0 },
        AmountCase { "₹100", S::invalid, 0 }, AmountCase { "1 000", S::invalid, 0 },
        // Digits beyond a double's range would read as infinity.
        AmountCase { "1"
                     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
            S::invalid, 0 }));

TEST(AmountParser, FieldErrors)
{
    EXPECT_EQ(AmountParser::fieldError(QStringLiteral("12")), QString());
    // Blank text is an error only when the second argument marks the field as required, as the
    // next check does.
    EXPECT_EQ(AmountParser::fieldError(QString()), QString());
    EXPECT_EQ(AmountParser::fieldError(QString(), true), QStringLiteral("Enter a number"));
    EXPECT_EQ(AmountParser::fieldError(QStringLiteral("NaN")), QStringLiteral("Enter a valid number"));
    // Refused text gives a result that tests false, so a caller can tell it from a typed 0.
    EXPECT_FALSE(AmountParser::value(QStringLiteral("abc")));
    EXPECT_EQ(AmountParser::value(QStringLiteral("1,000")), 1000.0);
}

TEST(AmountParser, NonNegativeFieldErrors)
{
    // The sign is judged on the parsed number: "-0" passes because negative zero is not below
    // zero, while "-0.01" fails.
    const struct
    {
        const char *text;
        bool required;
        const char *error;
    } cases[] = {
        { "-1", false, "Cannot be negative" },
        { "-0.01", true, "Cannot be negative" },
        { "-0", false, "" },
        { "0", true, "" },
        { "1,250.40", true, "" },
        { "", false, "" },
        { "", true, "Enter a number" },
        { "12abc", false, "Enter a valid number" },
    };
    for (const auto &c : cases) {
        // Adds the typed text to a failure message, since the loop runs all rows inside one test.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            AmountParser::nonNegativeFieldError(QString::fromLatin1(c.text), c.required), QString::fromLatin1(c.error));
    }
}

} // namespace
