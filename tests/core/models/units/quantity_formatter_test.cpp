// Quantity text in the invoice and stock styles.
#include "core/utils/quantity_formatter.h"

#include "support/test_support.h"

#include <limits>

using namespace tarvello;

using tarvello::test::q;

namespace {

// Checks the text made from a quantity, its unit and an optional pack definition in two styles.
// Each table row goes through check(), which calls the formatter once with the invoice flag on or
// off. The stock style splits packs into whole packs and loose pieces, while the invoice style
// prints packs as a bare number and moves large gram and millilitre amounts up to kg and L.
// Kilogram and litre quantities read the same in both styles, so their table is run twice.
std::optional<QString> optionalText(const char *text)
{
    return text ? std::optional<QString>(q(text)) : std::nullopt;
}

// Rows are filled by position, so the order of the fields must stay as it is. A pack needs a rate
// above 1 and a sub-unit that is not blank; otherwise the quantity is formatted without splitting.
struct Case
{
    const char *unit;
    std::optional<double> rate;
    const char *secondary; // nullptr: none
    double quantity;
    const char *expected;
};

// The sub-unit passes through optionalText, so nullptr means none at all while blank text still
// reaches the formatter as a value. The failure text names the style because one row may run in
// both.
void check(const Case &c, bool isInvoice)
{
    EXPECT_EQ(QuantityFormatter::formatQuantity(q(c.unit), c.rate, optionalText(c.secondary), c.quantity, isInvoice),
        q(c.expected))
        << c.unit << " " << c.quantity << (isInvoice ? " (invoice)" : " (stock)");
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

} // namespace

TEST(QuantityFormatter, StockStyleSplitsPacksAndKeepsTheUnitAsPassed)
{
    // The fraction of a pack is multiplied by the rate and rounded: 2.5 strips of 10 give 2 strips
    // and 0.5 x 10 = 5 tablets, while 0.04 gives 0.4 tablets, which round to none. Negative pack
    // quantities print as zero, but plain units keep their sign. 2.005 must give 2.01 although its
    // binary value lies just below the half.
    const Case cases[] = {
        { "strip", 10, "tablet", 2.5, "2 strip + 5 tablet" },
        { "strip", 10, "tablet", 0.3, "3 tablet" },
        { "strip", 10, "tablet", 3, "3 strip" },
        { "strip", 10, "tablet", 0, "0 strip" },
        { "strip", 10, "tablet", -2.5, "0 strip" },
        { "strip", 10, "tablet", 2.96, "3 strip" }, // 9.6 tablets round to a whole strip
        { "strip", 10, "tablet", 0.97, "1 strip" },
        { "strip", 10, "tablet", 0.04, "0 strip" },
        { "Strip", 15, "Tab", 1.2, "1 Strip + 3 Tab" },
        { "Box", 1, "pcs", 3, "3 Box" }, // rate 1: no pack
        { "box", 12, "  ", 2.5, "2.50 box" }, // blank sub-unit: no pack
        { "pcs", std::nullopt, nullptr, 2.5, "2.50 pcs" },
        { "pcs", std::nullopt, nullptr, 2, "2 pcs" },
        { "pcs", std::nullopt, nullptr, -3, "-3 pcs" },
        { "pcs", std::nullopt, nullptr, 2.005, "2.01 pcs" },
        { "pcs", std::nullopt, nullptr, notANumber, "0 pcs" },
        { "pcs", std::nullopt, nullptr, infinite, "0 pcs" },
        { "KG", std::nullopt, nullptr, 1.25, "1 kg 250 gm" },
        { "ltr", std::nullopt, nullptr, 0.75, "750 ml" },
        { "g", std::nullopt, nullptr, 1500, "1500 g" }, // gram rules belong to the invoice style
        { "kilograms", std::nullopt, nullptr, 1.5, "1.50 kilograms" },
    };
    for (const Case &c : cases)
        check(c, false);
}

TEST(QuantityFormatter, KilogramAndLitreFormsCarryARoundedFullUnit)
{
    // The part below one is rounded to whole gm or ml and then carried: 1.9996 kg is 1 kg and
    // 999.6 gm, which rounds to 1000 gm and so prints as 2 kg. Half a gram rounds up, so 0.0005
    // gives 1 gm and 0.0004 gives 0 kg. Negative and non-finite quantities print as zero.
    const Case cases[] = {
        { "kg", std::nullopt, nullptr, 1.25, "1 kg 250 gm" },
        { "kg", std::nullopt, nullptr, 0.5, "500 gm" },
        { "kg", std::nullopt, nullptr, 2, "2 kg" },
        { "kg", std::nullopt, nullptr, 0, "0 kg" },
        { "kg", std::nullopt, nullptr, -1.5, "0 kg" },
        { "kg", std::nullopt, nullptr, 1.9996, "2 kg" },
        { "kg", std::nullopt, nullptr, 0.9999, "1 kg" },
        { "kg", std::nullopt, nullptr, 0.0004, "0 kg" },
        { "kg", std::nullopt, nullptr, 0.0005, "1 gm" },
        { " Kilo ", std::nullopt, nullptr, 3.001, "3 kg 1 gm" },
        { "l", std::nullopt, nullptr, 1.25, "1 L 250 ml" },
        { "litre", std::nullopt, nullptr, 0.2, "200 ml" },
        { "ltr", std::nullopt, nullptr, 4.9999, "5 L" },
        { "ltr", std::nullopt, nullptr, -0.2, "0 L" },
        { "kg", std::nullopt, nullptr, notANumber, "0 kg" },
    };
    // Both styles share these forms, so a change made for one must hold for the other.
    for (const Case &c : cases) {
        check(c, true);
        check(c, false);
    }
}

TEST(QuantityFormatter, InvoiceStyle)
{
    // From 1000 on, grams and millilitres are split into the large unit and a whole rest, so
    // 3000.4 ml loses its 0.4 and prints 3 L. Smaller gram amounts keep one decimal, 12.25
    // becoming 12.3, and the rows of 5 g and 9 ml print without a unit. Other units show up to two
    // decimals with trailing zeros dropped.
    const Case cases[] = {
        { "g", std::nullopt, nullptr, 1500, "1 kg 500 gm" },
        { "g", std::nullopt, nullptr, 2000, "2 kg" },
        { "g", std::nullopt, nullptr, 250, "250 gm" },
        { "g", std::nullopt, nullptr, 12.5, "12.5 gm" },
        { "g", std::nullopt, nullptr, 12.25, "12.3 gm" },
        { "g", std::nullopt, nullptr, 5, "5" },
        { "gms", std::nullopt, nullptr, 1999.6, "2 kg" }, // 999.6 gm round to a whole kilogram
        { "gm", std::nullopt, nullptr, 999.96, "1 kg" }, // one decimal would print 1000.0 gm
        { "grams", std::nullopt, nullptr, 999.94, "999.9 gm" },
        { "ml", std::nullopt, nullptr, 1250, "1 L 250 ml" },
        { "ml", std::nullopt, nullptr, 500, "500 ml" },
        { "mls", std::nullopt, nullptr, 3000.4, "3 L" },
        { "ml", std::nullopt, nullptr, 9, "9" },
        { "pcs", std::nullopt, nullptr, 2.5, "2.5" },
        { "pcs", std::nullopt, nullptr, 2.25, "2.25" },
        { "pcs", std::nullopt, nullptr, 10.001, "10" },
        { "pcs", std::nullopt, nullptr, 2, "2" },
        { "pcs", std::nullopt, nullptr, -1.5, "-1.5" },
        { "strip", 10, "tablet", 2.5, "2.5" }, // packs print as the number on documents
        { "pcs", std::nullopt, nullptr, notANumber, "0" },
    };
    for (const Case &c : cases)
        check(c, true);
}

TEST(QuantityFormatter, UnitFamiliesAreTheFormattersOwn)
{
    // Case and outer spaces are ignored, but the spelling must be on the formatter's own list.
    // "kilograms" is not, which is why the stock table prints 1.50 kilograms instead of splitting
    // it.
    for (const char *unit : { "kg", " KG ", "kilo", "kilogram", "kgs" })
        EXPECT_TRUE(QuantityFormatter::isWeightUnit(q(unit))) << unit;
    for (const char *unit : { "kilograms", "g", "" })
        EXPECT_FALSE(QuantityFormatter::isWeightUnit(q(unit))) << unit;
    for (const char *unit : { "l", "ltr", "litre", "liter", "litres" })
        EXPECT_TRUE(QuantityFormatter::isVolumeUnit(q(unit))) << unit;
    // The list takes "liter" and "litres" but not this plural; adding it would change the printed
    // text.
    EXPECT_FALSE(QuantityFormatter::isVolumeUnit(q("liters")));
    for (const char *unit : { "g", "gm", "gms", "gram", "grams" })
        EXPECT_TRUE(QuantityFormatter::isGramUnit(q(unit))) << unit;
    EXPECT_FALSE(QuantityFormatter::isGramUnit(q("mg")));
    for (const char *unit : { "ml", "milliliter", "millilitre", "mls" })
        EXPECT_TRUE(QuantityFormatter::isMlUnit(q(unit))) << unit;
    // The catalogue converts cc to ml one to one, but the formatter does not treat it as a
    // millilitre unit.
    EXPECT_FALSE(QuantityFormatter::isMlUnit(q("cc")));
}
