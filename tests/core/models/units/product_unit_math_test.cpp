// Per-unit prices, stock and unit choices of products sold in other units.
#include "core/utils/product_unit_math.h"

#include "core/models/product.h"

#include "support/test_support.h"

#include <limits>

using namespace tarvello;

using tarvello::test::q;

namespace {

// Checks how a price and a stock level kept in a product's stock unit are expressed in another
// unit. The link is the number of stock units in one requested unit: a price is multiplied by it
// and a stock level divided by it. For a strip of 10 tablets at 50 the factor is 0.1, so a tablet
// costs 5 and 25 strips hold 250 tablets. Units that cannot be related give an empty optional, not
// zero, so the tests check for a value before relying on it. The products come from this helper,
// whose default rate of 1 means no pack.
Product product(const char *unit, const char *subUnit = nullptr, double rate = 1, double price = 0, double stock = 0)
{
    Product p;
    p.unit = q(unit);
    if (subUnit)
        p.secondaryUnit = q(subUnit);
    p.conversionRate = rate;
    p.sellingPrice = price;
    p.currentStock = stock;
    return p;
}

} // namespace

TEST(ProductUnitMath, StockUnitsPerSaleUnit)
{
    const Product kg = product("kg");
    const Product grams = product("g");
    const Product strip = product("strip", "Tablets", 10);
    const Product stripNoPack = product("strip", "Tablets", 1);
    const Product dozen = product("Dozen");
    // The expected number is how many stock units one requested unit takes, so g for a product
    // kept in kg gives 0.001 and kg for one kept in g gives 1000. There is no value across
    // dimensions (kg to ltr), for a sub-unit the pack does not hold (capsule), or when the pack
    // rate is 1.
    const struct
    {
        // Points at the products above, which therefore have to outlive the table.
        const Product *product;
        const char *unit;
        std::optional<double> expected;
    } cases[] = {
        { &kg, "g", 0.001 },
        { &kg, "Kilogram", 1.0 },
        { &kg, "mg", 0.000001 },
        { &kg, "ltr", std::nullopt },
        { &grams, "kg", 1000.0 },
        { &strip, "tablet", 0.1 },
        { &strip, "Strips", 1.0 },
        { &strip, "capsule", std::nullopt },
        { &stripNoPack, "tablet", std::nullopt },
        { &dozen, "pcs", 1.0 / 12 },
        { &dozen, "pair", 2.0 / 12 },
        { &dozen, "", std::nullopt },
    };
    for (const auto &c : cases) {
        const auto result = ProductUnitMath::stockUnitsPerUnit(*c.product, q(c.unit));
        // Stops the test when only one side has a value, so the dereference below is never made on
        // an empty result.
        ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.product->unit.toStdString() << " / " << c.unit;
        if (c.expected) {
            // Factors such as 1/12 have no exact binary form, hence a tolerance instead of
            // equality.
            EXPECT_NEAR(*result, *c.expected, 1e-12) << c.product->unit.toStdString() << " / " << c.unit;
        }
    }
}

TEST(ProductUnitMath, PricesAndStockOfAPackInItsSubUnit)
{
    const Product strip = product("strip", "Tablets", 10, 50, 25);
    EXPECT_DOUBLE_EQ(*ProductUnitMath::sellingPrice(strip, q("tablet")), 5);
    EXPECT_DOUBLE_EQ(*ProductUnitMath::sellingPrice(strip, q("strip")), 50);
    EXPECT_DOUBLE_EQ(*ProductUnitMath::availableQuantity(strip, q("tablet")), 250);
    EXPECT_DOUBLE_EQ(*ProductUnitMath::availableQuantity(strip, q("strip")), 25);
    // A strip has no relation to kg, so both calls must report that there is no answer; a zero
    // would read as free or out of stock.
    EXPECT_FALSE(ProductUnitMath::sellingPrice(strip, q("kg")).has_value());
    EXPECT_FALSE(ProductUnitMath::availableQuantity(strip, q("kg")).has_value());
    // Converts the price passed in, not the product's own: 32 per strip of 10 is 3.2 per tablet,
    // whatever the selling price of 50.
    EXPECT_DOUBLE_EQ(*ProductUnitMath::stockPriceInUnit(strip, q("tablet"), 32), 3.2);

    // Half a tablet of a strip of 10 left in stock.
    const Product loose = product("strip", "tablet", 10, 50, 0.05);
    // 0.05 strips x 10 = 0.5 tablets; the result is not rounded to whole pieces.
    EXPECT_NEAR(*ProductUnitMath::availableQuantity(loose, q("tablet")), 0.5, 1e-12);

    // No pack is set here, so the conversion comes from the standard units: 60 / 1000 = 0.06 per
    // gram and 2.5 x 1000 = 2500 grams. The spelling "gm" works like "g".
    const Product rice = product("kg", nullptr, 1, 60, 2.5);
    EXPECT_NEAR(*ProductUnitMath::sellingPrice(rice, q("g")), 0.06, 1e-12);
    EXPECT_DOUBLE_EQ(*ProductUnitMath::availableQuantity(rice, q("gm")), 2500);
}

TEST(ProductUnitMath, ConvertsBetweenAPackAndItsPiecesBothWays)
{
    // A box of 12 pieces kept in boxes, and a product kept in pieces sold by the dozen.
    const Product box = product("box", "pcs", 12, 240, 3);
    // One piece is 1/12 of a box, so 240 / 12 = 20 per piece and 3 x 12 = 36 pieces.
    EXPECT_NEAR(*ProductUnitMath::stockUnitsPerUnit(box, q("piece")), 1.0 / 12, 1e-12);
    EXPECT_DOUBLE_EQ(*ProductUnitMath::sellingPrice(box, q("pcs")), 20);
    EXPECT_DOUBLE_EQ(*ProductUnitMath::availableQuantity(box, q("pcs")), 36);
    EXPECT_EQ(ProductUnitMath::saleUnits(box), (QStringList { q("box"), q("pcs") }));

    // The requested unit is now the larger one, so the factor is 12: a dozen costs 5 x 12 = 60,
    // and 30 pieces make 30 / 12 = 2.5 dozen.
    const Product pieces = product("pcs", nullptr, 1, 5, 30);
    EXPECT_DOUBLE_EQ(*ProductUnitMath::stockUnitsPerUnit(pieces, q("dozen")), 12);
    EXPECT_DOUBLE_EQ(*ProductUnitMath::sellingPrice(pieces, q("dozen")), 60);
    EXPECT_DOUBLE_EQ(*ProductUnitMath::availableQuantity(pieces, q("dozen")), 2.5);
    // A box holds no standard number of pieces, so without a pack rate on the product there is
    // nothing to convert with.
    EXPECT_FALSE(ProductUnitMath::stockUnitsPerUnit(pieces, q("box")).has_value());

    // A pack rate that is not a finite number offers no sub-unit.
    const Product broken = product("strip", "tablet", std::numeric_limits<double>::infinity(), 50, 2);
    EXPECT_FALSE(ProductUnitMath::stockUnitsPerUnit(broken, q("tablet")).has_value());
    EXPECT_EQ(ProductUnitMath::saleUnits(broken), (QStringList { q("strip") }));
}

TEST(ProductUnitMath, SellingPriceFallsBackToTheMrp)
{
    // The selling price is left at 0, which counts as not set and lets the MRP step in.
    Product p = product("pcs");
    p.mrp = 40;
    EXPECT_DOUBLE_EQ(*ProductUnitMath::sellingPrice(p, q("pcs")), 40);
    // With both prices at zero the result is still a value, 0, because the unit itself is valid.
    p.mrp = 0;
    EXPECT_DOUBLE_EQ(*ProductUnitMath::sellingPrice(p, q("pcs")), 0);
    // A negative selling price counts as not set, just like zero.
    p.sellingPrice = -5;
    p.mrp = 30;
    EXPECT_DOUBLE_EQ(*ProductUnitMath::sellingPrice(p, q("pcs")), 30);
}

TEST(ProductUnitMath, OffersTheStockUnitItsPartnerAndThePackSubUnit)
{
    // The order matters: the stock unit first, then its metric partner, then the pack sub-unit,
    // each under its normalised spelling and without repeats. A rate of 1 or a blank sub-unit adds
    // nothing, and a unit the catalogue does not know, such as Nos, is offered in lower case.
    const struct
    {
        Product product;
        QStringList expected;
    } cases[] = {
        { product("kg"), { q("kg"), q("g") } },
        { product("Grams"), { q("g"), q("kg") } },
        { product("Litre"), { q("ltr"), q("ml") } },
        { product("ml"), { q("ml"), q("ltr") } },
        { product("strip", "Tablets", 10), { q("strip"), q("tablet") } },
        { product("strip", "Tablets", 1), { q("strip") } },
        { product("strip", "  ", 10), { q("strip") } },
        { product("kg", "g", 1000), { q("kg"), q("g") } }, // the sub-unit is already there
        { product("kg", "packet", 4), { q("kg"), q("g"), q("packet") } },
        { product("pcs"), { q("pcs") } },
        { product("Nos"), { q("nos") } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProductUnitMath::saleUnits(c.product), c.expected) << c.product.unit.toStdString();
}

TEST(ProductUnitMath, WritesRatesAndQuantitiesForEditing)
{
    // Rates show at least two decimals and at most six, so 12 becomes 12.00, 0.125 keeps its third
    // decimal and 1/3 stops at 0.333333. Rounding also hides binary noise: 0.1 + 0.2 shows as
    // 0.30.
    const struct
    {
        double value;
        const char *expected;
    } rates[] = {
        { 12.5, "12.50" },
        { 12, "12.00" },
        { 0.125, "0.125" },
        { 1.0 / 3, "0.333333" },
        { 2.1234567, "2.123457" },
        { 0, "0.00" },
        { -0.0, "0.00" },
        { 99.99, "99.99" },
        { 0.1 + 0.2, "0.30" },
        { 1e-7, "0" },
        { std::numeric_limits<double>::quiet_NaN(), "0.00" },
    };
    for (const auto &c : rates)
        EXPECT_EQ(ProductUnitMath::displayRate(c.value), q(c.expected)) << c.value;

    // Quantities are not rounded, so that editing and saving does not change the stored number:
    // 0.1 + 0.2 keeps all its digits. Whole numbers have no decimal point, negative zero loses its
    // sign and infinity becomes 0.
    const struct
    {
        double value;
        const char *expected;
    } quantities[] = {
        { 3.0, "3" },
        { 2.5, "2.5" },
        { -1.0, "-1" },
        { 0.1, "0.1" },
        { -0.0, "0" },
        { 1e-7, "1e-7" },
        { 1234567.0, "1234567" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { std::numeric_limits<double>::infinity(), "0" },
    };
    for (const auto &c : quantities)
        EXPECT_EQ(ProductUnitMath::editableQuantity(c.value), q(c.expected)) << c.value;
}
