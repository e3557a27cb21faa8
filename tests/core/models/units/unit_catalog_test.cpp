// The unit catalogue: recognition, conversion, pack validation and suggestions.
#include "core/models/unit_definition.h"

#include "support/test_support.h"

#include <QtCore/QHash>

using namespace tarvello;

using tarvello::test::q;

namespace {

// Checks the catalogue that the unit handling rests on. A text is first matched to one unit by its
// spelling, and that unit's dimension and factor then decide whether a quantity can be converted.
// Pack validation builds on both: it refuses a sub-unit that is the same unit or already has a
// standard conversion. The last tests cover the choice of units for a new product from words in
// its name, its category and the business category, where the first matching pattern wins. This
// helper only shortens the expected lists.
QStringList list(std::initializer_list<const char *> items)
{
    QStringList result;
    for (const char *item : items)
        result.append(q(item));
    return result;
}

} // namespace

TEST(UnitCatalog, HoldsEveryUnitOnceWithNoSharedSpelling)
{
    const auto &units = UnitCatalog::units();
    // Has to stop the test on a mismatch, as first() and last() need a list that is not empty.
    // Adding a unit means raising this number.
    ASSERT_EQ(units.size(), 54);
    EXPECT_EQ(units.first().code, q("pcs"));
    EXPECT_EQ(units.last().code, q("tray"));

    // Maps each lower-case spelling to the code of the unit that claimed it first, so a clash can
    // name both units.
    QHash<QString, QString> owner;
    for (const UnitDefinition &unit : units) {
        QStringList spellings { unit.code.toLower(), unit.name.toLower(), unit.symbol.toLower() };
        for (const QString &alias : unit.aliases)
            spellings.append(alias.toLower());
        // A unit may use the same text as code, symbol or alias. Without this step it would clash
        // with itself.
        spellings.removeDuplicates();
        for (const QString &spelling : spellings) {
            EXPECT_FALSE(owner.contains(spelling)) << spelling.toStdString() << " in " << unit.code.toStdString()
                                                   << " and " << owner.value(spelling).toStdString();
            owner.insert(spelling, unit.code);
        }
        // Exactly the package and service units lack a factor.
        const bool convertible = unit.dimension != UnitDimension::package && unit.dimension != UnitDimension::service;
        EXPECT_EQ(unit.baseFactor.has_value(), convertible) << unit.code.toStdString();
        // Compares addresses: find must return the entry inside the catalogue's own list, not a
        // copy of it.
        EXPECT_EQ(UnitCatalog::find(unit.code), &unit);
    }
}

TEST(UnitCatalog, DimensionsHaveTheirTextForms)
{
    // One function gives the form with the type name in front, the other the bare name, so the two
    // cannot replace each other where the text is stored or compared.
    EXPECT_EQ(unitDimensionText(UnitDimension::count), q("UnitDimension.count"));
    EXPECT_EQ(unitDimensionText(UnitDimension::service), q("UnitDimension.service"));
    EXPECT_EQ(unitDimensionName(UnitDimension::package), q("package"));
}

TEST(UnitCatalog, RecognisesSpellings)
{
    // A unit is found by code, name, symbol or alias, whatever the case or outer spaces. The
    // superscript and plain digit forms of cubic centimetre lead to the same unit.
    const struct
    {
        const char *text;
        const char *code;
    } cases[] = {
        { "  KGS ", "kg" },
        { " Kilogram ", "kg" },
        { "kilo", "kg" },
        { "L", "ltr" },
        { "Litres", "ltr" },
        { "Score (20 pieces)", "score" },
        { "cm³", "cc" },
        { "CM3", "cc" },
        { "case", "carton" },
        { "s", "seconds" },
        { "in", "inch" },
        { "kL", "kl" },
        { "m²", "sqm" },
        { "SQ FT", "sqft" },
        { "metric ton", "tonne" },
        { "Tablets", "tablet" },
        { "pkt", "packet" },
        { "Fixed charge", "fixed" },
        { "drops", "drop" },
        { "min", "minutes" },
    };
    for (const auto &c : cases) {
        const UnitDefinition *unit = UnitCatalog::find(q(c.text));
        // Stops the test before the next line would follow a null pointer.
        ASSERT_NE(unit, nullptr) << c.text;
        EXPECT_EQ(unit->code, q(c.code)) << c.text;
    }
    // The whole text has to match, so a longer phrase that contains a unit name is not recognised.
    for (const char *unknown : { "", "   ", "Nos", "kilograms per day" })
        EXPECT_EQ(UnitCatalog::find(q(unknown)), nullptr) << unknown;
}

TEST(UnitCatalog, NormalisesToTheCodeOrTheTrimmedLowerText)
{
    // An unknown unit still gives text back, "  Nos " becoming "nos", so the result does not tell
    // whether the catalogue knows the unit; find does.
    EXPECT_EQ(UnitCatalog::normalize(q("Tablets")), q("tablet"));
    EXPECT_EQ(UnitCatalog::normalize(q("  Nos ")), q("nos"));
    EXPECT_EQ(UnitCatalog::normalize(q("GM")), q("g"));
    EXPECT_EQ(UnitCatalog::normalize(QString()), QString());
}

TEST(UnitCatalog, ConvertsWithinADimensionBothWays)
{
    // Both units must share a dimension, and the quantity passes through its common base: 3 score
    // are 60 pieces, which make 60 / 12 = 5 dozen. Pairs listed in both directions would expose a
    // factor applied the wrong way round.
    const struct
    {
        const char *from;
        const char *to;
        double quantity;
        double expected;
    } cases[] = {
        { "pcs", "dozen", 24, 2 },
        { "dozen", "pcs", 2, 24 },
        { "pair", "pcs", 3, 6 },
        { "score", "dozen", 3, 5 },
        { "kg", "g", 2, 2000 },
        { "g", "kg", 250, 0.25 },
        { "tonne", "quintal", 1, 10 },
        { "mg", "g", 500, 0.5 },
        { "lb", "g", 1, 453.59237 },
        { "ltr", "ml", 1.5, 1500 },
        { "ml", "ltr", 250, 0.25 },
        { "kl", "ltr", 2, 2000 },
        { "cc", "ml", 5, 5 },
        { "km", "m", 1.2, 1200 },
        { "ft", "inch", 1, 12 },
        { "cm", "mm", 3, 30 },
        { "sqm", "sqft", 1, 10.763910416709722 },
        { "sqft", "sqm", 10, 0.9290304 },
        { "hours", "minutes", 2, 120 },
        { "day", "hours", 1, 24 },
        { "seconds", "minutes", 90, 1.5 },
        { "Kilogram", "GMS", 1, 1000 },
    };
    for (const auto &c : cases) {
        const auto result = UnitCatalog::convert(q(c.from), q(c.to), c.quantity);
        ASSERT_TRUE(result.has_value()) << c.from << " -> " << c.to;
        // The tolerance grows with the result but does not drop below 1e-9: 2000 allows 2e-6,
        // while 0.25 allows 1e-9.
        EXPECT_NEAR(*result, c.expected, 1e-9 * std::max(1.0, c.expected)) << c.from << " -> " << c.to;
    }
}

TEST(UnitCatalog, RefusesUnknownMixedAndFactorlessUnits)
{
    // Length and area are separate dimensions, so m to sqm is refused. Package and service units
    // have no factor and are refused even against themselves, as with box to box, so a caller that
    // may pass the same unit twice has to handle that case first.
    const struct
    {
        const char *from;
        const char *to;
    } cases[] = {
        { "kg", "ltr" },
        { "pcs", "kg" },
        { "m", "sqm" },
        { "box", "pcs" },
        { "box", "box" },
        { "strip", "tablet" },
        { "job", "hours" },
        { "job", "job" },
        { "drop", "ml" },
        { "nos", "pcs" },
        { "", "pcs" },
    };
    for (const auto &c : cases)
        EXPECT_FALSE(UnitCatalog::convert(q(c.from), q(c.to), 1).has_value()) << c.from << " -> " << c.to;
}

TEST(UnitCatalog, ValidatesPackDefinitionsInOrder)
{
    // The messages are compared word for word, so a change of wording has to be made here too.
    const QString finite = q("Enter a finite pack quantity greater than 1, or leave it blank.");
    const QString subUnit = q("Choose the contained/sub-unit before entering a pack quantity.");
    const QString different = q("Stock unit and sub-unit must be different.");
    const QString standard = q("These units already have a standard conversion. Leave pack quantity blank.");
    // The checks run in a fixed order and the first failure decides the message. A blank pack
    // quantity is accepted before anything else is looked at. Then come the number, which must be
    // finite and above 1, the missing sub-unit, the identical units and the standard conversion.
    // "Strips" and "strip" count as identical because spellings are normalised, and 1000 g per kg
    // is refused although the number is right. Fractions such as 1.5 are allowed.
    const struct
    {
        const char *pack;
        const char *sub;
        const char *stock;
        QString expected;
    } cases[] = {
        { "", "", "kg", {} },
        { "   ", "g", "kg", {} },
        { "1", "tablet", "strip", finite },
        { "0.5", "tablet", "strip", finite },
        { "ten", "tablet", "strip", finite },
        { "inf", "tablet", "strip", finite },
        { "nan", "tablet", "strip", finite },
        { "10", "  ", "strip", subUnit },
        { "10", "Strips", "strip", different },
        { "1000", "g", "kg", standard },
        { "12", "pcs", "dozen", standard },
        { "10", "tablet", "strip", {} },
        { " 1.5 ", "pcs", "box", {} },
    };
    for (const auto &c : cases) {
        const auto message = UnitCatalog::validatePackConversion(q(c.pack), q(c.sub), q(c.stock));
        // An accepted definition returns no message, which value_or turns into the empty text used
        // in the table.
        EXPECT_EQ(message.value_or(QString()), c.expected) << c.pack << " / " << c.sub << " / " << c.stock;
    }
}

TEST(UnitCatalog, KnowsThePackUnits)
{
    // Spellings are resolved first, so "Strips" and "case", an alias of carton, count as well.
    for (const char *unit : { "strip", "Strips", "box", "carton", "case", "pack", "blister", "tray", "crate" })
        EXPECT_TRUE(UnitCatalog::isPackOrStripUnit(q(unit))) << unit;
    // Packet, bag and bottle are containers too, but they do not count as packs here.
    for (const char *unit : { "tablet", "packet", "bag", "pcs", "kg", "bottle", "" })
        EXPECT_FALSE(UnitCatalog::isPackOrStripUnit(q(unit))) << unit;
}

TEST(UnitCatalog, SuggestsUnitsByTheFirstMatchingPattern)
{
    // The order of the patterns shows in the results: Cough Syrup under Pharmacy gets the list for
    // liquids, and Paracetamol Tablet the one for strips, before a general medical list like that
    // of Bandage is reached. An item that matches nothing, such as Widget, gets the general list.
    // The order inside each list is checked as well.
    const struct
    {
        // An empty optional means that no business category was given, which is kept apart from a
        // blank one.
        std::optional<const char *> business;
        const char *category;
        const char *name;
        QStringList expected;
    } cases[] = {
        { std::nullopt, "", "Herbal Face Wash", list({ "pcs", "bottle", "tube", "jar", "g", "ml" }) },
        { std::nullopt, "Pharmacy", "Cough Syrup", list({ "bottle", "ml", "vial", "ampoule", "drop", "pcs" }) },
        { std::nullopt, "Pharmacy", "Paracetamol Tablet",
            list({ "strip", "tablet", "capsule", "box", "bottle", "pcs" }) },
        { std::nullopt, "Beauty", "Kajal", list({ "pcs", "bottle", "tube", "jar", "g", "ml" }) },
        { std::nullopt, "Medical", "Bandage", list({ "pcs", "strip", "tablet", "bottle", "ml", "g", "box" }) },
        { std::nullopt, "Grocery", "Rice", list({ "kg", "g", "pcs", "packet", "bag", "box", "ltr", "ml" }) },
        { "electronics", "  ", "Phone cover", list({ "pcs", "unit", "box", "set", "pair" }) },
        { std::nullopt, "Footwear", "Sandal", list({ "pcs", "pair", "set", "dozen" }) },
        { std::nullopt, "AC Repair", "Gas refill", list({ "job", "hours", "visit", "fixed", "session" }) },
        { std::nullopt, "", "Widget", list({ "pcs", "kg", "g", "ltr", "ml", "packet", "box", "unit" }) },
        // The item category wins over the business category when it is not blank.
        { "grocery", "Stationery", "Pen", list({ "pcs", "kg", "g", "ltr", "ml", "packet", "box", "unit" }) },
    };
    for (const auto &c : cases) {
        // The text is converted only when present, as the optional must not be dereferenced when
        // empty.
        const auto business = c.business ? std::optional<QString>(q(*c.business)) : std::nullopt;
        EXPECT_EQ(UnitCatalog::suggestedFor(business, q(c.category), q(c.name)), c.expected) << c.name;
    }
}

TEST(UnitCatalog, PicksDefaultUnits)
{
    // The arguments are category, name and then business category, while suggestedFor takes the
    // business category first. Cough Syrup, Rice and Bandage get the unit that leads their list in
    // the suggestion test, so a change to one side may need the same change on the other.
    EXPECT_EQ(UnitCatalog::defaultFor(QString(), q("Baby Lotion")), q("pcs"));
    EXPECT_EQ(UnitCatalog::defaultFor(q("Pharmacy"), q("Cough Syrup")), q("bottle"));
    EXPECT_EQ(UnitCatalog::defaultFor(QString(), q("Dolo 650 tablet")), q("strip"));
    EXPECT_EQ(UnitCatalog::defaultFor(q("Grocery"), q("Rice")), q("kg"));
    EXPECT_EQ(UnitCatalog::defaultFor(q("Plumbing service"), q("Tap fitting")), q("job"));
    // With no item category, the business category decides.
    EXPECT_EQ(UnitCatalog::defaultFor(QString(), q("Phone cover"), q("electronics")), q("pcs"));
    EXPECT_EQ(UnitCatalog::defaultFor(QString(), q("Consultation"), q("consulting")), q("job"));
    EXPECT_EQ(UnitCatalog::defaultFor(q("Medical"), q("Bandage")), q("pcs"));
}

TEST(UnitCatalog, PicksDefaultSubUnitsForPacks)
{
    // A form word in the name comes first: syrup gives bottle, injection vial, cream tube, and
    // "Cap" or capsule gives capsule. Without one the pack itself decides, so a strip holds
    // tablets, a box of Crocin holds strips, and a tray or crate holds pieces. A stock unit that
    // is not a pack, such as kg or tablet, gets no sub-unit.
    const struct
    {
        const char *category;
        const char *name;
        const char *unit;
        std::optional<const char *> expected;
    } cases[] = {
        { "Pharmacy", "Amoxicillin Cap 500", "Strips", "capsule" },
        { "Pharmacy", "Dolo 650", "strip", "tablet" },
        { "", "Vitamin blister", "blister", "tablet" },
        { "", "Cough Syrup", "box", "bottle" },
        { "", "Insulin injection", "carton", "vial" },
        { "", "Skin cream", "pack", "tube" },
        { "", "Omeprazole capsule", "box", "capsule" },
        { "", "Crocin", "box", "strip" },
        { "", "Eggs", "tray", "pcs" },
        { "", "Soda", "crate", "pcs" },
        { "", "Rice", "kg", std::nullopt },
        { "", "Paracetamol", "tablet", std::nullopt },
    };
    for (const auto &c : cases) {
        const auto result = UnitCatalog::defaultSubUnitFor(q(c.category), q(c.name), q(c.unit));
        const auto expected = c.expected ? std::optional<QString>(q(*c.expected)) : std::nullopt;
        // Compares the optionals themselves, so a missing sub-unit and an empty text would not
        // pass as equal.
        EXPECT_EQ(result, expected) << c.name;
    }
}
