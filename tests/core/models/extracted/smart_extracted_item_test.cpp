// The extracted bill line: construction rules, the tolerant JSON reader and its type errors,
// the JSON form, copies, the conversion into a product and the tax label.
#include "core/models/smart_extracted_item.h"

#include "core/utils/record_format_error.h"

#include "record_test_support.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace tarvello;
using tarvello::test::fixedNow;
using tarvello::test::keysOf;
using tarvello::test::parse;
using tarvello::test::q;

namespace {

// Builds a line through the constructor, so the construction rules run on whatever fields a test
// names. Name, unit and quantity are filled in only when they are empty or 0. A test that needs a
// quantity of 0 or an empty name therefore can't use this helper and has to go through the
// constructor or fromJson itself.
SmartExtractedItem line(SmartExtractedItemInput input)
{
    if (input.name.isEmpty())
        input.name = q("Paracetamol 500");
    if (input.unit.isEmpty())
        input.unit = q("strip");
    // A 0 is taken as "not set" and turned into 2, so no line from this helper has a quantity of
    // 0.
    if (input.quantity == 0)
        input.quantity = 2;
    return SmartExtractedItem(std::move(input));
}

// ----- Construction rules -----

TEST(SmartExtractedItemTest, OneCodeOnEitherSideFillsBothTrimmed)
{
    // A single code is copied to the other side, so a lookup by either field finds the same line.
    const SmartExtractedItem onlyBarcode = line({ .barcode = q("8901234") });
    EXPECT_EQ(onlyBarcode.sku, q("8901234"));
    EXPECT_EQ(onlyBarcode.barcode, q("8901234"));

    // Trimming comes before the copy: "SKU-9 " loses its trailing space, and both fields get
    // "SKU-9".
    const SmartExtractedItem onlySku = line({ .sku = q("SKU-9 ") });
    EXPECT_EQ(onlySku.sku, q("SKU-9"));
    EXPECT_EQ(onlySku.barcode, q("SKU-9"));

    // A code made of spaces is trimmed away and then counts as absent. The field must be nullopt,
    // not an empty text, or it would be copied to the other side as if it were a code.
    const SmartExtractedItem blank = line({ .sku = q("  "), .barcode = q("") });
    EXPECT_EQ(blank.sku, std::nullopt);
    EXPECT_EQ(blank.barcode, std::nullopt);

    // Two different codes stay apart when a line is constructed. fromJson is stricter and gives
    // both fields the barcode's value.
    const SmartExtractedItem both = line({ .sku = q("A"), .barcode = q("B") });
    EXPECT_EQ(both.sku, q("A"));
    EXPECT_EQ(both.barcode, q("B"));
}

// The order is the given selling price, then the MRP, then the purchase price. With purchase 8 and
// MRP 12 the result is 12; with purchase 8 alone it is 8; with none of them the price stays absent
// instead of turning into 0.
TEST(SmartExtractedItemTest, SellingPriceFallsBackToMrpThenPurchasePrice)
{
    EXPECT_EQ(line({ .purchasePrice = 8, .mrp = 12 }).sellingPrice, 12.0);
    EXPECT_EQ(line({ .purchasePrice = 8 }).sellingPrice, 8.0);
    EXPECT_EQ(line({}).sellingPrice, std::nullopt);
    EXPECT_EQ(line({ .purchasePrice = 8, .sellingPrice = 10, .mrp = 12 }).sellingPrice, 10.0);
}

// Checks how the flag is chosen when the caller leaves it out, and that a given flag overrides
// that choice in both directions.
TEST(SmartExtractedItemTest, TaxInclusionFollowsTheMrpUnlessGiven)
{
    struct Case
    {
        std::optional<double> selling, mrp;
        // Absent means the constructor decides; false is a real answer and must not be treated as
        // absent.
        std::optional<bool> given;
        bool inclusive;
    };
    // Without a given flag, a present MRP makes the line inclusive even when it is 0, and a
    // missing MRP makes it exclusive. The row with selling 10, MRP 120 and a given false shows the
    // override, since the MRP alone would lead to true.
    const Case cases[] = {
        { std::nullopt, 120, std::nullopt, true }, // MRP 120, no selling price
        { 10, 0, std::nullopt, true }, // MRP 0 with a selling price of 10: 10 >= 0
        { 10, std::nullopt, std::nullopt, false }, // no MRP
        { 8, 0, std::nullopt, true },
        { 10, 120, false, false }, // a given flag always wins
        { std::nullopt, std::nullopt, true, true },
    };
    for (const Case &c : cases) {
        const SmartExtractedItem item = line({ .sellingPrice = c.selling, .mrp = c.mrp, .isTaxInclusive = c.given });
        // Prints the two prices of the failing row, with -1 standing for an absent price, because
        // the rows carry no label.
        EXPECT_EQ(item.isTaxInclusive, c.inclusive) << c.selling.value_or(-1) << " " << c.mrp.value_or(-1);
    }
    // In the first row above the selling price is absent, so it takes the MRP of 120 as well.
    EXPECT_EQ(line({ .mrp = 120 }).sellingPrice, 120.0);
}

// A given rate comes first, then IGST, then the sum of the two halves. So 9 and 9 give 18, an IGST
// of 12 beats a lone CGST of 6, and a given 5 beats an IGST of 12. One half without the other
// counts by itself: CGST 2.5 gives 2.5, not a doubled 5.
TEST(SmartExtractedItemTest, TaxRateFromIgstOrTheTwoHalves)
{
    EXPECT_EQ(line({ .cgstRate = 9, .sgstRate = 9 }).taxRate, 18.0);
    EXPECT_EQ(line({ .cgstRate = 6, .igstRate = 12 }).taxRate, 12.0);
    EXPECT_EQ(line({ .cgstRate = 2.5 }).taxRate, 2.5);
    EXPECT_EQ(line({}).taxRate, std::nullopt);
    EXPECT_EQ(line({ .taxRate = 5, .igstRate = 12 }).taxRate, 5.0);
}

TEST(SmartExtractedItemTest, IdIsKeptOrANewVersionFourUuid)
{
    // An id that is given stays as it is, even though "line-1" isn't a UUID.
    EXPECT_EQ(line({ .id = q("line-1") }).id, q("line-1"));
    const QString made = line({}).id;
    // QUuid turns text it can't parse into the null UUID, so the check for null also proves that
    // the generated id is well formed.
    const QUuid uuid(made);
    EXPECT_FALSE(uuid.isNull());
    EXPECT_EQ(uuid.version(), QUuid::Random);
    // Two lines built from the same input must still get different ids, so the id can't be derived
    // from the content.
    EXPECT_NE(line({}).id, made);
    // A blank id would make every such line the same product.
    EXPECT_FALSE(QUuid(line({ .id = q("  ") }).id).isNull());
}

// ----- fromJson -----

struct ReadCase
{
    // Shown through SCOPED_TRACE when a row fails; it plays no part in the comparison.
    const char *label;
    const char *json;
    const char *name;
    double quantity;
    const char *unit;
    // An empty optional means the field is expected to be absent, which is different from an
    // expected empty text.
    std::optional<const char *> secondaryUnit;
    std::optional<double> conversionRate;
    bool needsReview;
    // The expected value after the plausibility checks, which can be lower than the confidence in
    // the JSON.
    double confidence;
};

// Each row pairs one way of writing a line with the full result, so a change to one reading rule
// shows up in the fields it wasn't meant to touch as well.
TEST(SmartExtractedItemTest, FromJsonReadsTheAnswerFormsOfALine)
{
    // A count in the unit describes a pack: "10's", "15 TAB" and a bare "10" all become a strip of
    // that many tab, while "1 tab" stays a plain unit. "KG" brings gm and 1000 and replaces the
    // given rate of 50, but a sub-unit supplied by the line ("g") is kept and no rate is added. A
    // quantity takes a leading number ("10 strips" is 10) and falls back to 1 when unreadable. A
    // missing or one-letter name lowers the confidence to 0.3, and a quantity of 0 brings 0.9 down
    // to 0.5.
    const ReadCase cases[] = {
        { "10's strip pack", R"({"item_name":"Dolo 650","qty":"10 strips","unit":"10's"})", "Dolo 650", 10, "strip",
            "tab", 10, false, 1.0 },
        { "15 TAB", R"({"name":"Azithral","quantity":3,"unit":"15 TAB"})", "Azithral", 3, "strip", "tab", 15, false,
            1.0 },
        { "bare count", R"({"name":"Crocin","quantity":1,"unit":"10"})", "Crocin", 1, "strip", "tab", 10, false, 1.0 },
        { "1 tab keeps its unit", R"({"name":"Pan 40","quantity":4,"unit":"1 tab"})", "Pan 40", 4, "1 tab",
            std::nullopt, std::nullopt, false, 1.0 },
        { "KG replaces a given rate", R"({"name":"Sugar","quantity":5,"unit":"KG","conversionRate":50})", "Sugar", 5,
            "kg", "gm", 1000, false, 1.0 },
        { "kg with its own sub-unit", R"({"name":"Rice","quantity":5,"unit":"kg","secondaryUnit":"g"})", "Rice", 5,
            "kg", "g", std::nullopt, false, 1.0 },
        { "Ltr", R"({"name":"Mustard Oil","quantity":2,"unit":"Ltr"})", "Mustard Oil", 2, "liter", "ml", 1000, false,
            1.0 },
        { "strip word", R"({"name":"Shelcal","quantity":2,"unit":"Strip","secondary_unit":"cap"})", "Shelcal", 2,
            "strip", "cap", 10, false, 1.0 },
        { "text rate", R"({"name":"Soap","quantity":2,"unit":"box","conversion_rate":" 12 "})", "Soap", 2, "box",
            std::nullopt, 12, false, 1.0 },
        { "one-letter name", R"({"name":"X","quantity":5})", "X", 5, "pcs", std::nullopt, std::nullopt, true, 0.3 },
        { "empty map", R"({})", "Unnamed Item", 1.0, "pcs", std::nullopt, std::nullopt, true, 0.3 },
        { "quantity 0", R"({"name":"Vicks","quantity":0,"confidence":0.9})", "Vicks", 0, "pcs", std::nullopt,
            std::nullopt, true, 0.5 },
        { "text 45.50", R"({"name":"Atta","quantity":"45.50","unit":"bag"})", "Atta", 45.5, "bag", std::nullopt,
            std::nullopt, false, 1.0 },
        { "unreadable text quantity", R"({"name":"Atta","quantity":"1.2.3"})", "Atta", 1.0, "pcs", std::nullopt,
            std::nullopt, false, 1.0 },
        { "boolean quantity", R"({"name":"Atta","quantity":true})", "Atta", 1.0, "pcs", std::nullopt, std::nullopt,
            false, 1.0 },
        { "null falls to the next key", R"({"name":null,"itemName":" Tea ","quantity":null,"qty":3})", "Tea", 3, "pcs",
            std::nullopt, std::nullopt, false, 1.0 },
        { "currentStock", R"({"name":"Tea","currentStock":7,"needsReview":true,"reviewReason":"blurred"})", "Tea", 7,
            "pcs", std::nullopt, std::nullopt, true, 1.0 },
        { "needsReview only as true", R"({"name":"Tea","needsReview":"true"})", "Tea", 1, "pcs", std::nullopt,
            std::nullopt, false, 1.0 },
    };
    for (const ReadCase &c : cases) {
        // Adds the row's label to failures inside this pass of the loop.
        SCOPED_TRACE(c.label);
        const SmartExtractedItem item = SmartExtractedItem::fromJson(parse(c.json));
        EXPECT_EQ(item.name, q(c.name));
        EXPECT_DOUBLE_EQ(item.quantity, c.quantity);
        EXPECT_EQ(item.unit, q(c.unit));
        // The C string becomes a QString only when it is set, so an absent sub-unit is compared as
        // absent.
        EXPECT_EQ(item.secondaryUnit, c.secondaryUnit ? std::optional<QString>(q(*c.secondaryUnit)) : std::nullopt);
        EXPECT_EQ(item.conversionRate, c.conversionRate);
        EXPECT_EQ(item.needsReview, c.needsReview);
        EXPECT_DOUBLE_EQ(item.confidence, c.confidence);
    }
}

TEST(SmartExtractedItemTest, FromJsonPlausibilityReasons)
{
    // Both faults are present here, a one-letter name and a quantity of 0, and the reason about
    // the name is the one that is kept.
    const SmartExtractedItem shortName = SmartExtractedItem::fromJson(parse(R"({"name":"X","quantity":0})"));
    EXPECT_EQ(shortName.reviewReason, q("Item name could not be confidently identified."));
    // A negative quantity gets the same reason as 0.
    const SmartExtractedItem zero = SmartExtractedItem::fromJson(parse(R"({"name":"Vicks","quantity":-2})"));
    EXPECT_EQ(zero.reviewReason, q("Extracted quantity is zero or invalid."));
    // Name and quantity are plausible here, so the reader puts no reason of its own over the one
    // that came with the line.
    const SmartExtractedItem given
        = SmartExtractedItem::fromJson(parse(R"({"name":"Vicks","needsReview":true,"reviewReason":"smudged"})"));
    EXPECT_EQ(given.reviewReason, q("smudged"));
}

// Optional fields are tolerant about being absent but not about their kind. Callers rely on one
// exception type, RecordFormatError, whose text can be shown to a user.
TEST(SmartExtractedItemTest, FromJsonValuesOfTheWrongKindAreOneErrorTypeWithASentence)
{
    // Prices, rates, confidence and the threshold must be JSON numbers, so even "45" is refused,
    // although quantity and conversion rate do accept numeric text. The last two entries are wrong
    // at the top level: an array and a bare string where an object is needed.
    const char *wrong[] = {
        R"({"name":"Atta","purchasePrice":"45"})",
        R"({"name":"Atta","sellingPrice":"60"})",
        R"({"name":"Atta","mrp":true})",
        R"({"name":"Atta","taxRate":[5]})",
        R"({"name":"Atta","cgstRate":"2.5"})",
        R"({"name":"Atta","sgstRate":{}})",
        R"({"name":"Atta","igstRate":"12"})",
        R"({"name":"Atta","confidence":"high"})",
        R"({"name":"Atta","lowStockThreshold":"5"})",
        R"({"name":"Atta","id":7})",
        R"({"name":"Atta","category":["Food"]})",
        R"({"name":"Atta","brand":false})",
        R"({"name":"Atta","description":12})",
        R"({"name":"Atta","reviewReason":1})",
        R"([{"name":"Atta"}])",
        R"("Atta")",
    };
    for (const char *json : wrong) {
        SCOPED_TRACE(json);
        // Only RecordFormatError is caught. An exception of another type leaves the loop and fails
        // the test, which is what holds the reader to a single error type.
        try {
            SmartExtractedItem::fromJson(parse(json));
            // Reached only if the value was accepted. ADD_FAILURE records that and lets the
            // remaining entries run.
            ADD_FAILURE() << "no error";
        } catch (const RecordFormatError &error) {
            const QString message = QString::fromUtf8(error.what());
            // Checks for the form of a sentence, a full stop and more than 20 characters, so the
            // wording can change without touching this test.
            EXPECT_TRUE(message.endsWith(QLatin1Char('.'))) << error.what();
            EXPECT_GT(message.size(), 20);
        }
    }
}

// These fields are often digits only, so an answer may hold them as JSON numbers; they are turned
// into text instead of being refused.
TEST(SmartExtractedItemTest, FromJsonTakesAnyKindForCodesHsnAndBatch)
{
    const SmartExtractedItem item = SmartExtractedItem::fromJson(
        parse(R"({"name":"Atta","hsnCode":300490,"batchNumber":12.5,"sku":" 77 ","lowStockThreshold":4.9})"));
    // The number 300490 must become plain digits, with no decimal part or exponent.
    EXPECT_EQ(item.hsnCode, q("300490"));
    EXPECT_EQ(item.batchNumber, q("12.5"));
    EXPECT_EQ(item.sku, q("77"));
    EXPECT_EQ(item.barcode, q("77"));
    // The fraction is cut off, not rounded: 4.9 gives 4, where rounding would give 5.
    EXPECT_EQ(item.lowStockThreshold, 4);
}

TEST(SmartExtractedItemTest, FromJsonGivesEqualCodesPreferringTheBarcode)
{
    // With both codes present the barcode replaces the SKU, so "SKU-1" is lost on reading. This
    // differs from the constructor, which keeps two different codes.
    const SmartExtractedItem both
        = SmartExtractedItem::fromJson(parse(R"({"name":"Atta","sku":"SKU-1","barcode":"890"})"));
    EXPECT_EQ(both.sku, q("890"));
    EXPECT_EQ(both.barcode, q("890"));
    // The key item_code is read as a SKU, and with no usable barcode it fills both fields.
    const SmartExtractedItem emptyBarcode
        = SmartExtractedItem::fromJson(parse(R"({"name":"Atta","item_code":"IC-4","barcode":""})"));
    EXPECT_EQ(emptyBarcode.sku, q("IC-4"));
    EXPECT_EQ(emptyBarcode.barcode, q("IC-4"));
    const SmartExtractedItem none = SmartExtractedItem::fromJson(parse(R"({"name":"Atta","sku":"","bar_code":""})"));
    EXPECT_EQ(none.sku, std::nullopt);
    EXPECT_EQ(none.barcode, std::nullopt);
}

TEST(SmartExtractedItemTest, FromJsonExpiryOnlyInIsoForm)
{
    // A date in another form is dropped without an error, because day and month can't be told
    // apart reliably in such texts. The line itself is still read.
    EXPECT_EQ(
        SmartExtractedItem::fromJson(parse(R"({"name":"Atta","expiryDate":"31/12/2027"})")).expiryDate, std::nullopt);
    const auto iso = SmartExtractedItem::fromJson(parse(R"({"name":"Atta","expiryDate":"2027-12-31"})")).expiryDate;
    // Stops the test here when the date is absent, since the next line dereferences the optional.
    ASSERT_TRUE(iso.has_value());
    EXPECT_EQ(iso->date(), QDate(2027, 12, 31));
}

TEST(SmartExtractedItemTest, FromJsonNonFiniteNumbersAreAbsent)
{
    // JSON text has no way to write infinity or NaN, so these values are put into the map directly
    // instead of through parse.
    JsonMap map = parse(R"({"name":"Atta"})");
    map["quantity"] = std::numeric_limits<double>::infinity();
    map["purchasePrice"] = std::numeric_limits<double>::quiet_NaN();
    map["mrp"] = -std::numeric_limits<double>::infinity();
    map["confidence"] = std::numeric_limits<double>::quiet_NaN();
    const SmartExtractedItem item = SmartExtractedItem::fromJson(map);
    // Non-finite values act as if the key were missing: quantity and confidence fall back to 1,
    // and the prices stay absent.
    EXPECT_EQ(item.quantity, 1.0);
    EXPECT_EQ(item.purchasePrice, std::nullopt);
    EXPECT_EQ(item.mrp, std::nullopt);
    EXPECT_EQ(item.confidence, 1.0);
    // A quantity of 400 digits does not parse to a finite number.
    const SmartExtractedItem huge = SmartExtractedItem::fromJson(
        JsonMap { { "name", "Atta" }, { "quantity", std::string(400, '9') }, { "unit", std::string(400, '9') } });
    EXPECT_EQ(huge.quantity, 1.0);
    // A unit of digits only still counts as a strip pack, but its count of 400 digits isn't
    // finite, so the pack gets no conversion rate.
    EXPECT_EQ(huge.unit, q("strip"));
    EXPECT_EQ(huge.conversionRate, std::nullopt);
}

// ----- toJson -----

TEST(SmartExtractedItemTest, ToJsonWritesPresentFieldsInOrder)
{
    // With no optional fields set, only these six keys are written. Absent values are left out
    // instead of being written as null.
    const SmartExtractedItem minimal = line({ .id = q("l1") });
    EXPECT_EQ(keysOf(minimal.toJson()), q("id name quantity unit confidence needsReview").split(QLatin1Char(' ')));

    const SmartExtractedItem full = line({ .id = q("l2"),
        .secondaryUnit = q("tab"),
        .conversionRate = 10,
        .sku = q("S"),
        .barcode = q("B"),
        .category = q("Pharma"),
        .brand = q("Cipla"),
        .description = q("d"),
        .purchasePrice = 1,
        .sellingPrice = 2,
        .mrp = 3,
        .taxRate = 12,
        .cgstRate = 6,
        .sgstRate = 6,
        .igstRate = 0,
        .hsnCode = q("3004"),
        .batchNumber = q("B7"),
        .expiryDate = QDateTime(QDate(2027, 1, 31), QTime(0, 0)),
        .lowStockThreshold = 3,
        .reviewReason = q("check") });
    // Keys are compared as an ordered list, so moving a field in toJson fails the test even when
    // every value is right.
    EXPECT_EQ(keysOf(full.toJson()),
        q("id name quantity unit secondaryUnit conversionRate sku barcode category brand description purchasePrice "
          "sellingPrice mrp taxRate cgstRate sgstRate igstRate hsnCode batchNumber expiryDate lowStockThreshold "
          "confidence needsReview reviewReason")
            .split(QLatin1Char(' ')));
    // Local midnight is written with milliseconds and without a zone suffix.
    EXPECT_EQ(full.toJson()["expiryDate"], "2027-01-31T00:00:00.000");
    // The tax flag isn't part of the JSON form, so a reader has to decide it again from the
    // prices.
    EXPECT_FALSE(full.toJson().contains("isTaxInclusive"));
}

TEST(SmartExtractedItemTest, ToJsonThenFromJsonKeepsTheLine)
{
    // Uses two different codes and a given tax flag of false on purpose, since these are the
    // values that don't survive the trip.
    const SmartExtractedItem original = line({ .id = q("keep-me"),
        .name = q("Augmentin 625"),
        .quantity = 3.5,
        .unit = q("box"),
        .sku = q("SKU-1"),
        .barcode = q("8901"),
        .purchasePrice = 101.25,
        .sellingPrice = 150,
        .mrp = 160,
        .taxRate = 12,
        .cgstRate = 6,
        .sgstRate = 6,
        .igstRate = 12,
        .isTaxInclusive = false });
    const SmartExtractedItem read = SmartExtractedItem::fromJson(original.toJson());
    EXPECT_EQ(read.id, original.id);
    EXPECT_EQ(read.name, original.name);
    EXPECT_EQ(read.quantity, original.quantity);
    EXPECT_EQ(read.purchasePrice, original.purchasePrice);
    EXPECT_EQ(read.sellingPrice, original.sellingPrice);
    EXPECT_EQ(read.mrp, original.mrp);
    EXPECT_EQ(read.taxRate, original.taxRate);
    EXPECT_EQ(read.cgstRate, original.cgstRate);
    EXPECT_EQ(read.sgstRate, original.sgstRate);
    EXPECT_EQ(read.igstRate, original.igstRate);
    // Both codes take the barcode's value; inclusion is decided again (MRP above 0).
    EXPECT_EQ(read.sku, q("8901"));
    EXPECT_EQ(read.barcode, q("8901"));
    // The original said false, but the flag wasn't written. Reading finds an MRP of 160 and
    // decides on true.
    EXPECT_TRUE(read.isTaxInclusive);
}

// ----- copyWith -----

TEST(SmartExtractedItemTest, CopyWithCountsAsReviewedAndAppliesTheRulesAgain)
{
    // The one-letter name makes the reader flag this line, and only an MRP is given, so the copy
    // has something to clear and a price to derive.
    const SmartExtractedItem flagged = SmartExtractedItem::fromJson(parse(R"({"name":"X","quantity":2,"mrp":50})"));
    // Without a flag to begin with, the check that the copy clears it would prove nothing.
    ASSERT_TRUE(flagged.needsReview);
    const SmartExtractedItem copy = flagged.copyWith({ .name = q("Xylo Drops"), .sku = q(" NEW ") });
    // Making a copy with edits counts as a person having checked the line, so the flag is cleared
    // without being passed in.
    EXPECT_FALSE(copy.needsReview);
    EXPECT_EQ(copy.id, flagged.id);
    EXPECT_EQ(copy.name, q("Xylo Drops"));
    EXPECT_EQ(copy.sku, q("NEW"));
    EXPECT_EQ(copy.barcode, q("NEW")); // the line had no codes: the new SKU fills both
    // Only the flag is cleared. The confidence of 0.3 and the reason stay as a record of how the
    // line was read.
    EXPECT_DOUBLE_EQ(copy.confidence, 0.3);
    EXPECT_EQ(copy.reviewReason, flagged.reviewReason);
    // No selling price was ever given; 50 comes from the MRP through the construction rule.
    EXPECT_EQ(copy.sellingPrice, 50.0);
    EXPECT_TRUE(copy.isTaxInclusive);
    // The MRP of 50 would lead to true, so this shows that a flag passed to copyWith wins over the
    // derived one.
    EXPECT_FALSE(flagged.copyWith({ .isTaxInclusive = false }).isTaxInclusive);
}

// ----- toProduct -----

TEST(SmartExtractedItemTest, ToProductOfALineWithoutPrices)
{
    // Calls the constructor directly, with spaces around the texts, to show what the conversion
    // cleans up: the name is trimmed and the unit is also put in lower case.
    const SmartExtractedItem item = SmartExtractedItem({ .id = q("p1"),
        .name = q("  Maggi  "),
        .quantity = 12,
        .unit = q(" PACKET "),
        .category = q("  "),
        .hsnCode = q(" 1902 "),
        .batchNumber = q("") });
    const Product product = item.toProduct(fixedNow());
    EXPECT_EQ(product.id, q("p1"));
    EXPECT_EQ(product.userId, q("local_default_user"));
    EXPECT_EQ(product.name, q("Maggi"));
    EXPECT_EQ(product.unit, q("packet"));
    // Blank optional texts become absent, so a product doesn't carry a category made of spaces.
    EXPECT_EQ(product.category, std::nullopt);
    EXPECT_EQ(product.hsnCode, q("1902"));
    EXPECT_EQ(product.batchNumber, std::nullopt);
    // A product holds plain numbers where a line may hold nothing, so missing prices and rates
    // become 0.
    EXPECT_EQ(product.purchasePrice, 0.0);
    EXPECT_EQ(product.sellingPrice, 0.0);
    EXPECT_EQ(product.mrp, 0.0);
    EXPECT_EQ(product.taxRate, 0.0);
    // The neutral rate is 1, not 0, because it is a factor between units.
    EXPECT_EQ(product.conversionRate, 1.0);
    EXPECT_EQ(product.currentStock, 12.0);
    // The tax flag is carried as a tag. With no MRP and no given flag the line is exclusive.
    EXPECT_EQ(product.tags, q("tax_exclusive"));
    // Both stamps come from the time passed in, which is why the test can compare them exactly.
    EXPECT_EQ(product.createdAt, fixedNow());
    EXPECT_EQ(product.updatedAt, fixedNow());
    EXPECT_TRUE(product.trackStock);
    EXPECT_TRUE(product.isActive);
    EXPECT_EQ(product.syncStatus, q("local_only"));
    EXPECT_EQ(product.syncVersion, 1);
}

TEST(SmartExtractedItemTest, ToProductCarriesPricesCodesAndPack)
{
    // Reads from JSON first, so the pack unit "15's" and the single SKU pass through the reader's
    // rules before the conversion.
    const SmartExtractedItem item = SmartExtractedItem::fromJson(parse(
        R"({"id":"p2","name":"Dolo 650","qty":3,"unit":"15's","sku":"D650","purchasePrice":20,"sellingPrice":30,"taxRate":12,"lowStockThreshold":5,"expiryDate":"2027-06-30"})"));
    const Product product = item.toProduct(fixedNow());
    EXPECT_EQ(product.unit, q("strip"));
    EXPECT_EQ(product.secondaryUnit, q("tab"));
    EXPECT_EQ(product.conversionRate, 15.0);
    EXPECT_EQ(product.sku, q("D650"));
    EXPECT_EQ(product.barcode, q("D650"));
    EXPECT_EQ(product.purchasePrice, 20.0);
    EXPECT_EQ(product.sellingPrice, 30.0);
    EXPECT_EQ(product.mrp, 30.0); // no MRP: the selling price
    EXPECT_EQ(product.taxRate, 12.0);
    // The line's low stock threshold of 5 becomes the product's minimum stock; the maximum stays
    // absent.
    EXPECT_EQ(product.minStock, 5);
    EXPECT_EQ(product.maxStock, std::nullopt);
    ASSERT_TRUE(product.expiryDate.has_value());
    EXPECT_EQ(product.expiryDate->date(), QDate(2027, 6, 30));
}

TEST(SmartExtractedItemTest, ToProductNeverWritesANonFiniteNumber)
{
    // These values go in through the constructor, so the reader's own filter for non-finite
    // numbers doesn't apply and toProduct has to replace them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const SmartExtractedItem item = SmartExtractedItem({ .name = q("Odd"),
        .quantity = inf,
        .unit = q("pcs"),
        .conversionRate = nan,
        .purchasePrice = nan,
        .sellingPrice = inf,
        .mrp = nan,
        .taxRate = -inf });
    const Product product = item.toProduct(fixedNow());
    // std::isfinite is false for NaN and for both infinities, so one check covers all three.
    for (const double value : { product.currentStock, product.conversionRate, product.purchasePrice,
             product.sellingPrice, product.mrp, product.taxRate })
        EXPECT_TRUE(std::isfinite(value)) << value;
    EXPECT_EQ(product.currentStock, 0.0);
    // Falls back to 1 like a missing rate, while stock and prices fall back to 0.
    EXPECT_EQ(product.conversionRate, 1.0);
    EXPECT_EQ(product.sellingPrice, 0.0);
    // The MRP normally falls back to the selling price, but that is infinite here, so the result
    // is 0 as well.
    EXPECT_EQ(product.mrp, 0.0);
}

// ----- formattedTaxDisplay -----

TEST(SmartExtractedItemTest, TaxLabel)
{
    struct Case
    {
        std::optional<double> tax, cgst, sgst, igst;
        const char *label;
    };
    // With both halves present they are shown exactly and followed by the total, so 0 and 6 give
    // "(6% GST)". A rate shown alone is rounded to a whole percent: 2.5 gives 3% and 12.5 gives
    // 13%. Rates of 0 alone give no label.
    const Case cases[] = {
        { 5, 2.5, 2.5, std::nullopt, "CGST: 2.5% + SGST: 2.5% (5% GST)" },
        { std::nullopt, 9, 9, std::nullopt, "CGST: 9% + SGST: 9% (18% GST)" },
        { std::nullopt, 0, 6, std::nullopt, "CGST: 0% + SGST: 6% (6% GST)" },
        { std::nullopt, 2.5, std::nullopt, std::nullopt, "CGST: 3%" },
        { std::nullopt, 0, 0, std::nullopt, "" },
        { std::nullopt, std::nullopt, 6, std::nullopt, "SGST: 6%" },
        { std::nullopt, std::nullopt, std::nullopt, 12, "IGST: 12%" },
        { 12.5, std::nullopt, std::nullopt, std::nullopt, "GST: 13%" },
        { 0, std::nullopt, std::nullopt, 0, "" },
        { std::nullopt, std::nullopt, std::nullopt, std::nullopt, "" },
    };
    for (const Case &c : cases) {
        // The rates are set after construction because the constructor would derive the tax rate.
        // From halves of 9 and 9 it would store 18, and the rows without a tax rate would no
        // longer test that case.
        SmartExtractedItem item = line({});
        item.taxRate = c.tax;
        item.cgstRate = c.cgst;
        item.sgstRate = c.sgst;
        item.igstRate = c.igst;
        EXPECT_EQ(item.formattedTaxDisplay(), q(c.label));
    }
}

} // namespace
