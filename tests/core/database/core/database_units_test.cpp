// Bill-line units against stock units, and the stored form of a product's pack.
#include "core/database/database_errors.h"
#include "core/database/database_helper.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello {
namespace {

// Checks how quantities and costs move between a bill line's unit and the product's stock unit,
// and how a pack definition is normalised before storage. Each test builds a small product map and
// passes it to static DatabaseHelper functions, so no database is opened. Conversions that cannot
// be made must throw DatabaseFormatError with an exact message, and a refused pack must leave its
// map unchanged.
JsonMap product(const char *unit, JsonMap secondary = nullptr, JsonMap rate = nullptr)
{
    JsonMap map = JsonMap::object();
    map["name"] = "Crocin";
    // A null pointer is turned into JSON null explicitly, because no string can be built from it.
    map["unit"] = unit ? JsonMap(unit) : JsonMap(nullptr);
    map["secondary_unit"] = secondary;
    map["conversion_rate"] = rate;
    return map;
}

TEST(DatabaseUnitsTest, QuantitiesAndCostsTranslateByTheFirstRuleThatApplies)
{
    struct Case
    {
        JsonMap product;
        const char *unit;
        double quantity;
        double stockQuantity;
    };
    // A null or blank stock unit counts as pieces. Standard units convert by fixed factors: 500 g
    // is 0.5 kg and 2 dozen is 24 pcs. Otherwise the product's own pack applies, so 25 tablets at
    // 10 to a strip make 2.5 strips, while a line already in strips stays at 4.
    const Case cases[] = {
        { product(nullptr), "Pcs", 3, 3 },
        { product("  "), "piece", 3, 3 },
        { product("kg"), "g", 500, 0.5 },
        { product("pcs"), "dozen", 2, 24 },
        { product("strip", "tablet", 10), "tablet", 25, 2.5 },
        { product("Strips", "tablet", 10), "strip", 4, 4 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_DOUBLE_EQ(
            DatabaseHelper::_quantityInStockUnit(c.product, QString::fromLatin1(c.unit), c.quantity), c.stockQuantity);
    }
    // Costs scale the opposite way to quantities: 40 per kg is 0.04 per g. The tolerance allows
    // for rounding in the floating-point arithmetic.
    EXPECT_NEAR(DatabaseHelper::_unitCostInStockUnit(product("g"), QStringLiteral("kg"), 40), 0.04, 1e-12);
    EXPECT_NEAR(DatabaseHelper::_unitCostInTransactionUnit(product("kg"), QStringLiteral("g"), 500), 0.5, 1e-12);
    // At 10 tablets to a strip, 3 per tablet becomes 30 per strip; the next check takes 30 back to
    // 3.
    EXPECT_DOUBLE_EQ(
        DatabaseHelper::_unitCostInStockUnit(product("strip", "tablet", 10), QStringLiteral("tablet"), 3), 30);
    EXPECT_DOUBLE_EQ(
        DatabaseHelper::_unitCostInTransactionUnit(product("strip", "tablet", 10), QStringLiteral("tablet"), 30), 3);
    EXPECT_DOUBLE_EQ(DatabaseHelper::_unitCostInStockUnit(product("pcs"), QStringLiteral("dozen"), 120), 10);
}

TEST(DatabaseUnitsTest, UnitsThatDoNotMeetAreRefusedWithTheProductName)
{
    try {
        // A pack rate of 1 does not link strip and tablet, so the conversion is refused even
        // though the sub-unit is set.
        DatabaseHelper::_quantityInStockUnit(product("strip", "tablet", 1), QStringLiteral("tablet"), 1);
        FAIL();
    } catch (const DatabaseFormatError &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("Cannot convert \"tablet\" to the stock unit \"strip\" for \"Crocin\". "
                           "Use a matching unit or configure the correct product-specific pack "
                           "conversion."));
    }
    EXPECT_THROW(DatabaseHelper::_quantityInStockUnit(product("kg"), QStringLiteral("ltr"), 1), DatabaseFormatError);
    // An empty line unit is not assumed to be the stock unit.
    EXPECT_THROW(DatabaseHelper::_quantityInStockUnit(product("kg"), QString(), 1), DatabaseFormatError);
    try {
        // The two cost directions have their own wording: "against" when converting into the stock
        // unit, "from" when converting out of it.
        DatabaseHelper::_unitCostInStockUnit(product("kg"), QStringLiteral("ltr"), 1);
        FAIL();
    } catch (const DatabaseFormatError &error) {
        EXPECT_EQ(
            error.message(), QStringLiteral("Cannot price \"ltr\" against the stock unit \"kg\" for \"Crocin\"."));
    }
    try {
        DatabaseHelper::_unitCostInTransactionUnit(product("kg"), QStringLiteral("ltr"), 1);
        FAIL();
    } catch (const DatabaseFormatError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot price \"ltr\" from the stock unit \"kg\" for \"Crocin\"."));
    }
}

TEST(DatabaseUnitsTest, UnitConfigurationIsStoredNormalised)
{
    // Empty strings mean no pack: the sub-unit becomes null and the rate 1.0.
    JsonMap p = product("Kgs", "", "");
    DatabaseHelper::_normalizeAndValidateUnitConfiguration(p);
    EXPECT_EQ(p["unit"], "kg");
    EXPECT_TRUE(p["secondary_unit"].is_null());
    EXPECT_EQ(p["conversion_rate"], 1.0);

    // Without a sub-unit a rate of 0.5 is reset to 1.0, whereas 12 is refused in the next test.
    JsonMap half = product("  ", nullptr, 0.5);
    DatabaseHelper::_normalizeAndValidateUnitConfiguration(half);
    EXPECT_EQ(half["unit"], "pcs");
    EXPECT_EQ(half["conversion_rate"], 1.0);

    // A rate given as text is trimmed and stored as a number, and the plural sub-unit becomes
    // singular lower case.
    JsonMap strip = product("Strip", "Tablets", " 10 ");
    DatabaseHelper::_normalizeAndValidateUnitConfiguration(strip);
    EXPECT_EQ(strip["secondary_unit"], "tablet");
    EXPECT_EQ(strip["conversion_rate"], 10.0);
}

TEST(DatabaseUnitsTest, InvalidPacksAreRefusedWithoutTouchingTheMap)
{
    struct Case
    {
        JsonMap product;
        const char *message;
    };
    // "Strip" and "strip" count as the same unit, and the text "NaN" is refused along with words.
    const Case cases[] = {
        { product("pcs", nullptr, "ten"), "Pack conversion must be a finite number." },
        { product("pcs", nullptr, "NaN"), "Pack conversion must be a finite number." },
        { product("pcs", nullptr, 12), "Choose the contained/sub-unit before entering a pack quantity." },
        { product("strip", "Strip", 10), "Stock unit and sub-unit must be different." },
        { product("kg", "g", 1000), "These units already have a standard conversion. Leave pack quantity blank." },
    };
    for (const Case &c : cases) {
        JsonMap p = c.product;
        try {
            DatabaseHelper::_normalizeAndValidateUnitConfiguration(p);
            // Unlike FAIL, this records the failure and lets the remaining cases run.
            ADD_FAILURE() << c.message;
        } catch (const DatabaseFormatError &error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
        // Validation has to finish before anything is written to the map, or a refused edit would
        // leave it half normalised.
        EXPECT_EQ(p, c.product);
    }
}

} // namespace
} // namespace tarvello
