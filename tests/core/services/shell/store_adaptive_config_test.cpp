// Store-type normalisation and the per-category answers.
#include "core/services/store_adaptive_config.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tarvello;

namespace {

// The inputs are optionals so that a missing value and a blank one can be tested separately; both
// must be accepted.
struct NormaliseCase
{
    std::optional<QString> category;
    std::optional<QString> type;
    const char *label;
};

class NormaliseTest : public ::testing::TestWithParam<NormaliseCase>
{
};

TEST_P(NormaliseTest, GivesTheLabel)
{
    const NormaliseCase &c = GetParam();
    EXPECT_EQ(StoreAdaptiveConfig::normalizeStoreType(c.category, c.type), QString::fromUtf8(c.label));
}

// A category that matches nothing leaves the decision to the type: "Books" with "Pharmacy" gives
// the pharmacy label, while "Kirana" has already settled on grocery. With nothing usable in
// either, as with blanks or two nullopts, the answer is "Retail & Grocery". Capitals and
// surrounding spaces do not prevent a match. Changing the order of the keyword tests changes the
// rows whose text fits more than one category.
INSTANTIATE_TEST_SUITE_P(Keywords, NormaliseTest,
    ::testing::Values(NormaliseCase { std::nullopt, QStringLiteral("Medical Store"), "Pharmacy & Medical" },
        // electronics is tested before services
        NormaliseCase { std::nullopt, QStringLiteral("Mobile Repair Services"), "Electronics & Mobile" },
        NormaliseCase { std::nullopt, QStringLiteral("Health & Beauty Salon"), "Pharmacy & Medical" },
        // the category decides first; a grocery hit stops there
        NormaliseCase { QStringLiteral("Kirana"), QStringLiteral("Pharmacy"), "Retail & Grocery" },
        NormaliseCase { QStringLiteral("Books"), QStringLiteral("Pharmacy"), "Pharmacy & Medical" },
        NormaliseCase { std::nullopt, QStringLiteral("Restaurant"), "Retail & Grocery" },
        NormaliseCase { std::nullopt, QStringLiteral("Bakery"), "Retail & Grocery" },
        NormaliseCase { std::nullopt, QStringLiteral("Hardware Shop"), "Electronics & Mobile" },
        NormaliseCase { std::nullopt, QStringLiteral("Jewellers"), "Apparel & Garments" },
        NormaliseCase { std::nullopt, QStringLiteral("  SOFTWARE consultancy "), "General Services" },
        NormaliseCase { std::nullopt, QStringLiteral("Book Depot"), "Retail & Grocery" },
        NormaliseCase { QStringLiteral("   "), QStringLiteral(""), "Retail & Grocery" },
        NormaliseCase { std::nullopt, std::nullopt, "Retail & Grocery" },
        NormaliseCase { QStringLiteral("General Services"), std::nullopt, "General Services" }),
    [](const ::testing::TestParamInfo<NormaliseCase> &row) { return test::paramCaseName(row.index, row.param.label); });

TEST(StoreAdaptiveConfig, LabelsMapToTheirOwnCategory)
{
    // Each label goes back through the keyword matching, so a new keyword that also occurs in
    // another category's label would break this round trip.
    for (BusinessCategory category : { BusinessCategory::grocery, BusinessCategory::pharmacy,
             BusinessCategory::electronics, BusinessCategory::apparel, BusinessCategory::services }) {
        EXPECT_EQ(StoreAdaptiveConfig::fromType(StoreAdaptiveConfig::labelFor(category)).category(), category);
    }
}

TEST(StoreAdaptiveConfig, ServicesAnswers)
{
    const StoreAdaptiveConfig config = StoreAdaptiveConfig::fromType(QStringLiteral("General Services"));
    EXPECT_TRUE(config.isServices());
    // The whole list is compared, so the order of the units counts as well as their names.
    EXPECT_EQ(config.recommendedUnits(),
        (QStringList {
            QStringLiteral("Hours"), QStringLiteral("Fixed"), QStringLiteral("Job"), QStringLiteral("Visit") }));
    EXPECT_EQ(config.itemFieldLabel(), QStringLiteral("Service / Work Name"));
    // Services have no wording of their own for this label, unlike pharmacy, whose label names
    // tablets and capsules.
    EXPECT_EQ(config.secondaryUnitLabel(), QStringLiteral("Loose Sub-Unit"));
}

TEST(StoreAdaptiveConfig, PharmacyAnswersFromAnyText)
{
    // The constructor accepts free text and classifies it. The display name is then the category's
    // label and not the text that was passed in.
    const StoreAdaptiveConfig config(QStringLiteral("city chemist"));
    EXPECT_TRUE(config.isPharmacy());
    EXPECT_EQ(config.displayCategoryName(), QStringLiteral("Pharmacy & Medical"));
    EXPECT_EQ(config.itemFieldLabel(), QStringLiteral("Medicine / Drug Name"));
    EXPECT_EQ(config.brandFieldLabel(), QStringLiteral("Pharma Company"));
    EXPECT_EQ(config.brandFieldHint(), QStringLiteral("e.g. Cipla, Sun Pharma"));
    EXPECT_EQ(config.secondaryUnitLabel(), QStringLiteral("Sub-Unit (e.g. Tablet / Capsule)"));
    // Only the first unit and the number of units are fixed here, so the order of the other six
    // may change without failing this test.
    EXPECT_EQ(config.recommendedUnits().first(), QStringLiteral("Strip"));
    EXPECT_EQ(config.recommendedUnits().size(), 7);
}

TEST(StoreAdaptiveConfig, GroceryAndApparelUnits)
{
    // A config built from a null string answers as grocery, the same fallback the normalisation
    // rows show.
    EXPECT_EQ(StoreAdaptiveConfig(QString()).recommendedUnits(),
        (QStringList { QStringLiteral("kg"), QStringLiteral("gm"), QStringLiteral("Litre"), QStringLiteral("ml"),
            QStringLiteral("Packet"), QStringLiteral("Bag"), QStringLiteral("Pcs"), QStringLiteral("Box") }));
    EXPECT_EQ(StoreAdaptiveConfig(QStringLiteral("Boutique")).recommendedUnits(),
        (QStringList {
            QStringLiteral("Pcs"), QStringLiteral("Pair"), QStringLiteral("Set"), QStringLiteral("Dozen") }));
    // "Laptop World" is classed as electronics by a keyword alone, and the phone example in the
    // hint shows which category was chosen.
    EXPECT_EQ(StoreAdaptiveConfig(QStringLiteral("Laptop World")).itemFieldHint(),
        QStringLiteral("e.g. Samsung Galaxy S24 Ultra 256GB"));
}

} // namespace
