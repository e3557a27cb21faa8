// The product record: lenient reads, map form, dates typed by hand, tax inclusion.
#include "core/models/product.h"

#include "core/models/product_batch.h"
#include "core/models/record_fields.h"

#include "record_test_support.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace tarvello;
using tarvello::test::fixedNow;
using tarvello::test::keysOf;
using tarvello::test::parse;
using tarvello::test::q;

namespace {

// Checks the product record from its stored map to its derived answers: defaults, key precedence,
// tag clean-up, strict and lenient value types, dates, tax inclusion, copying and the stock text.
// Most tests feed a small map or JSON text to Product::fromMap with fixedNow() as the fallback
// time and compare single fields. fullProduct() fills all 34 columns, which lets the map, round
// trip and copy tests work on a whole record. The typed date forms are tested through
// ProductBatch::parseDateSafe, and the product's expiry date accepts such a form too.
Product fullProduct()
{
    Product p;
    p.id = q("prod_1");
    p.userId = q("uid_9");
    p.name = q("Dolo 650 — ಮಾತ್ರೆ");
    p.sku = q("SKU-1");
    p.barcode = q("8901234567890");
    p.category = q("Pharmacy");
    p.brand = q("Micro Labs");
    p.description = q("Paracetamol 650 mg");
    p.unit = q("strip");
    p.tags = q("tax_inclusive");
    p.purchasePrice = 20.5;
    p.sellingPrice = 30;
    p.mrp = 32.75;
    p.taxRate = 12;
    p.hsnCode = q("3004");
    p.expiryDate = QDateTime(QDate(2027, 6, 30), QTime(0, 0));
    p.minStock = 5;
    p.maxStock = 500;
    p.currentStock = 42.3;
    // A missing flag reads as true, so false here, and for isActive below, shows that the stored
    // value is really used.
    p.trackStock = false;
    p.imagePath = q("/images/dolo.png");
    p.createdAt = QDateTime(QDate(2026, 1, 2), QTime(9, 30, 15, 120));
    p.updatedAt = QDateTime(QDate(2026, 2, 3), QTime(18, 5, 0, 7));
    p.isActive = false;
    p.wholesalePrice = 27;
    p.minWholesaleQty = 10;
    p.secondaryUnit = q("tablet");
    p.conversionRate = 15;
    p.batchNumber = q("B-77");
    p.syncStatus = q("synced");
    p.syncVersion = 4;
    p.lastSyncedAt = QDateTime(QDate(2026, 2, 4), QTime(1, 2, 3));
    p.serverUpdatedAt = QDateTime(QDate(2026, 2, 4), QTime(1, 2, 4));
    p.deletedAt = QDateTime(QDate(2026, 2, 5), QTime(0, 0));
    return p;
}

} // namespace

TEST(Product, MapFormHasEveryColumnInTableOrder)
{
    const JsonMap map = fullProduct().toMap();
    EXPECT_EQ(keysOf(map),
        test::words("id user_id name sku barcode category brand description unit tags purchase_price "
                    "selling_price mrp tax_rate hsn_code expiry_date current_stock min_stock max_stock "
                    "track_stock image_path wholesale_price min_wholesale_qty secondary_unit "
                    "conversion_rate batch_number created_at updated_at is_active sync_status "
                    "sync_version last_synced_at server_updated_at deleted_at"));
    // Flags are written as the numbers 0 and 1, not as JSON booleans; the reader would take a JSON
    // true as false.
    EXPECT_EQ(map["track_stock"], 0);
    EXPECT_EQ(map["is_active"], 0);
    // Whole-number columns must stay JSON integers and prices must stay reals, so the JSON type is
    // checked as well as the value.
    EXPECT_TRUE(map["min_stock"].is_number_integer());
    EXPECT_TRUE(map["sync_version"].is_number_integer());
    EXPECT_TRUE(map["selling_price"].is_number_float());
    // Dates are written as ISO text with milliseconds and, for these local times, no zone suffix.
    EXPECT_EQ(map["created_at"], "2026-01-02T09:30:15.120");
    // fromMap reads this key ahead of current_stock, but toMap writes the stock under
    // current_stock only.
    EXPECT_FALSE(map.contains("calculated_stock"));

    // Unset optional fields still get a key holding null, so the number of columns does not depend
    // on the content.
    const JsonMap empty = Product().toMap();
    EXPECT_EQ(empty.size(), 34u);
    for (const char *key : { "sku", "tags", "expiry_date", "min_stock", "last_synced_at", "deleted_at" })
        EXPECT_TRUE(empty[key].is_null()) << key;
    EXPECT_EQ(empty["track_stock"], 1);
    EXPECT_EQ(empty["is_active"], 1);
}

TEST(Product, RoundTripsThroughItsMap)
{
    const Product original = fullProduct();
    EXPECT_EQ(Product::fromMap(original.toMap(), fixedNow()), original);

    Product bare;
    // fromMap puts the passed time in place of unreadable dates, so real ones are set here for the
    // comparison to hold.
    bare.createdAt = bare.updatedAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0));
    // An optional holding empty text is not equal to std::nullopt, hence the separate expected
    // record below.
    bare.tags = QString();
    Product expected = bare;
    expected.tags.reset(); // an empty tags text reads as none
    EXPECT_EQ(Product::fromMap(bare.toMap(), fixedNow()), expected);

    // The text form survives a trip through JSON text as the database layer stores it.
    EXPECT_EQ(Product::fromMap(JsonMap::parse(original.toMap().dump()), fixedNow()), original);
}

TEST(Product, ReadsAnEmptyMapWithDefaults)
{
    // Null, an array and a plain number are not objects, yet each reads like an empty object and
    // does not throw.
    for (const JsonMap &map : { JsonMap::object(), JsonMap(nullptr), JsonMap::array(), JsonMap(7) }) {
        const Product p = Product::fromMap(map, fixedNow());
        EXPECT_EQ(p.id, QString());
        // Some missing texts get a fixed fallback, as here and for name, unit and syncStatus,
        // while the id stays empty and optional fields stay unset.
        EXPECT_EQ(p.userId, q("local_default_user"));
        EXPECT_EQ(p.name, q("Unnamed Item"));
        EXPECT_EQ(p.unit, q("pcs"));
        EXPECT_FALSE(p.tags.has_value());
        EXPECT_EQ(p.currentStock, 0);
        // The fallback is 1, not the 0 used for the stock, so one secondary unit equals one main
        // unit until a rate is given.
        EXPECT_EQ(p.conversionRate, 1);
        EXPECT_TRUE(p.trackStock);
        EXPECT_TRUE(p.isActive);
        EXPECT_EQ(p.syncStatus, q("local_only"));
        EXPECT_EQ(p.syncVersion, 1);
        EXPECT_EQ(p.createdAt, fixedNow());
        EXPECT_EQ(p.updatedAt, fixedNow());
        EXPECT_FALSE(p.minStock.has_value());
        EXPECT_FALSE(p.expiryDate.has_value());
    }
}

TEST(Product, TakesTheStockFromTheFirstKeyThatHoldsIt)
{
    const struct
    {
        // The order is calculated_stock, current_stock, quantity. A null does not count as holding
        // a value, so the second case passes over calculated_stock and takes 9.
        const char *json;
        double stock;
    } cases[] = {
        { R"({"calculated_stock": 5, "current_stock": 9, "quantity": 1})", 5 },
        { R"({"calculated_stock": null, "current_stock": 9, "quantity": 1})", 9 },
        { R"({"quantity": 3})", 3 },
        { R"({"current_stock": 2.75})", 2.75 },
        { R"({})", 0 },
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(Product::fromMap(parse(c.json), fixedNow()).currentStock, c.stock) << c.json;
}

// Removing the tag depends on the stock read from the same map: above zero the tag goes, at zero
// the text stays as it was, spaces included.
TEST(Product, DropsTheReturnedTagOnceBackInStock)
{
    const struct
    {
        const char *tags;
        double stock;
        // No value means the tags field must be unset, which is also how an empty list or one
        // emptied by the removal reads.
        std::optional<const char *> expected;
    } cases[] = {
        { "returned_to_supplier, tax_inclusive", 2, "tax_inclusive" },
        { "returned_to_supplier, tax_inclusive", 0, "returned_to_supplier, tax_inclusive" },
        { "returned_to_supplier", 2, std::nullopt },
        { "a, returned_to_supplier,, b ", 1, "a,b" },
        { "tax_exclusive", 2, "tax_exclusive" },
        { "", 2, std::nullopt },
        { "", 0, std::nullopt },
    };
    for (const auto &c : cases) {
        // The tags text "a, returned_to_supplier,, b " with stock 1 is split at commas, trimmed,
        // stripped of empty entries and joined again without spaces, giving "a,b".
        JsonMap map = JsonMap::object();
        map["tags"] = c.tags;
        map["current_stock"] = c.stock;
        const auto tags = Product::fromMap(map, fixedNow()).tags;
        // Turns the C string into the QString type of the field so that both sides compare as
        // optionals, including the unset case.
        const auto expected = c.expected ? std::optional<QString>(q(*c.expected)) : std::nullopt;
        EXPECT_EQ(tags, expected) << c.tags << " @ " << c.stock;
    }
}

// Absent and null mean true, and 1 or 1.0 mean true. Other values, even JSON true, the text "1"
// and the number 2, read as false without throwing, unlike a wrong type under a numeric key.
TEST(Product, ReadsFlagsOnlyFromTheNumberOne)
{
    const struct
    {
        const char *json;
        bool expected;
    } cases[] = {
        { R"({})", true },
        { R"({"track_stock": null})", true },
        { R"({"track_stock": 1})", true },
        { R"({"track_stock": 1.0})", true },
        { R"({"track_stock": 0})", false },
        { R"({"track_stock": "1"})", false },
        { R"({"track_stock": true})", false },
        { R"({"track_stock": 2})", false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Product::fromMap(parse(c.json), fixedNow()).trackStock, c.expected) << c.json;
        // Swapping the key name runs is_active through the same table; the "{}" case has nothing
        // to swap and tests the default for both flags.
        QString activeJson = q(c.json).replace(q("track_stock"), q("is_active"));
        EXPECT_EQ(Product::fromMap(JsonMap::parse(activeJson.toStdString()), fixedNow()).isActive, c.expected)
            << c.json;
    }
}

TEST(Product, TakesTextKeysOfAnyKind)
{
    JsonMap map = JsonMap::object();
    const std::string utf8 = "Sooji – सूजी";
    // A binary value under a text key is decoded as UTF-8, so the Devanagari letters and the dash
    // must come through whole.
    map["name"] = JsonMap::binary(std::vector<std::uint8_t>(utf8.begin(), utf8.end()));
    map["id"] = 42;
    // A real number keeps its decimal part when turned into text, giving "3004.0", while the
    // integer id gives "42".
    map["hsn_code"] = 3004.0;
    // 0xFF cannot occur in valid UTF-8, so that single byte becomes the replacement character and
    // the letters around it survive.
    map["barcode"] = JsonMap::binary(std::vector<std::uint8_t> { 'A', 0xFF, 'B' });
    const Product p = Product::fromMap(map, fixedNow());
    EXPECT_EQ(p.name, QString::fromUtf8("Sooji – सूजी"));
    EXPECT_EQ(p.id, q("42"));
    EXPECT_EQ(p.hsnCode, q("3004.0"));
    EXPECT_EQ(p.barcode, QString(q("A") + QChar(QChar::ReplacementCharacter) + q("B")));
}

TEST(Product, RefusesATextUnderANumericKey)
{
    // Booleans, arrays and objects are refused like text. Only null, missing, non-finite and
    // out-of-range numbers are treated as absent.
    for (const char *json : { R"({"quantity": "5"})", R"({"selling_price": "12.5"})", R"({"min_stock": "3"})",
             R"({"tax_rate": true})", R"({"conversion_rate": [10]})", R"({"sync_version": {}})" }) {
        EXPECT_THROW(Product::fromMap(parse(json), fixedNow()), RecordFormatError) << json;
    }
}

TEST(Product, ReadsNonFiniteAndOversizedNumbersAsAbsent)
{
    // JSON text has no way to write NaN or infinity, so this map is filled in code instead of
    // being parsed.
    JsonMap map = JsonMap::object();
    map["selling_price"] = std::numeric_limits<double>::quiet_NaN();
    // An infinite value counts as not held, so the stock moves on to the next key and becomes 4.
    map["calculated_stock"] = std::numeric_limits<double>::infinity();
    map["current_stock"] = 4.0;
    map["conversion_rate"] = -std::numeric_limits<double>::infinity();
    // Far beyond any integer type, so the optional limit stays unset instead of being converted.
    map["min_stock"] = 1e300;
    // Fractions under whole-number keys are cut off, not rounded: 12.9 gives 12, and 3.7 below
    // gives 3.
    map["max_stock"] = 12.9;
    map["sync_version"] = 3.7;
    const Product p = Product::fromMap(map, fixedNow());
    EXPECT_EQ(p.sellingPrice, 0);
    EXPECT_EQ(p.currentStock, 4);
    EXPECT_EQ(p.conversionRate, 1);
    EXPECT_FALSE(p.minStock.has_value());
    EXPECT_EQ(p.maxStock, 12);
    EXPECT_EQ(p.syncVersion, 3);
}

TEST(Product, FallsBackOnUnreadableDates)
{
    // Covers a word, days and months that do not exist in both ISO and typed form, and a number
    // under a date key. None of them throws; required times fall back and optional ones stay
    // unset.
    const JsonMap map = parse(R"({"created_at": "yesterday", "updated_at": "2026-02-30T10:00:00",
        "last_synced_at": "2026-13-01", "expiry_date": "31/02/2026", "deleted_at": 5})");
    const Product p = Product::fromMap(map, fixedNow());
    EXPECT_EQ(p.createdAt, fixedNow());
    EXPECT_EQ(p.updatedAt, fixedNow());
    EXPECT_FALSE(p.lastSyncedAt.has_value());
    EXPECT_FALSE(p.expiryDate.has_value());
    EXPECT_FALSE(p.deletedAt.has_value());

    // created_at accepts a space in place of the T and a time without seconds. The expiry date is
    // day first, so 05/03/2027 is 5 March.
    const Product typed
        = Product::fromMap(parse(R"({"created_at": "2026-01-05 10:00", "expiry_date": "05/03/2027"})"), fixedNow());
    EXPECT_EQ(typed.createdAt, QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
    // With no updated_at in the map, the update time follows the creation time that was read, not
    // the passed time.
    EXPECT_EQ(typed.updatedAt, typed.createdAt);
    EXPECT_EQ(typed.expiryDate, QDateTime(QDate(2027, 3, 5), QTime(0, 0)));
}

TEST(Product, ReadsDatesTypedByHandAndRefusesDatesThatDoNotExist)
{
    const QDateTime fifthMarch(QDate(2024, 3, 5), QTime(0, 0));
    const struct
    {
        // Accepts day first or year first, with one-digit days and months and spaces around the
        // text. Years need four digits, signs and extra parts are refused, and "12/13/2026" is not
        // retried as month first.
        const char *text;
        std::optional<QDateTime> expected;
    } cases[] = {
        { "2024-03-05", fifthMarch },
        { "05/03/2024", fifthMarch },
        { "05.03.2024", fifthMarch },
        { "05-03-2024", fifthMarch },
        { "2024/03/05", fifthMarch },
        { " 5/3/2024 ", fifthMarch },
        { "2024-3-5", fifthMarch },
        { "2024-03-05T14:30:00", QDateTime(QDate(2024, 3, 5), QTime(14, 30)) },
        { "29/02/2024", QDateTime(QDate(2024, 2, 29), QTime(0, 0)) },
        { "5/3/24", std::nullopt },
        { "31/02/2024", std::nullopt },
        { "30/02/2026", std::nullopt },
        { "29/02/2026", std::nullopt },
        { "12/13/2026", std::nullopt },
        { "2026/13/01", std::nullopt },
        { "00/01/2026", std::nullopt },
        { "2024-02-30", std::nullopt },
        { "05/03/2024/1", std::nullopt },
        { "05/0x/2024", std::nullopt },
        { "+5/03/2024", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "March", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProductBatch::parseDateSafe(q(c.text)), c.expected) << c.text;
    // The overload for map values gives no date for null or for a number, even one whose digits
    // look like a date.
    EXPECT_FALSE(ProductBatch::parseDateSafe(JsonMap(nullptr)).has_value());
    EXPECT_FALSE(ProductBatch::parseDateSafe(JsonMap(20240305)).has_value());
}

TEST(Product, KnowsWhetherItsPriceIncludesTax)
{
    const struct
    {
        double mrp;
        double selling;
        // nullptr leaves the tags unset, which differs from setting an empty text.
        const char *tags;
        // The tax_inclusive tag decides on its own, even inside a list and with no mrp. Otherwise,
        // in these cases, mrp must be above 0 and the selling price must either reach it or be 0:
        // 100 against 120 is inclusive, 100 against 90 is not.
        bool expected;
    } cases[] = {
        { 100, 100, nullptr, true },
        { 100, 120, nullptr, true },
        { 100, 0, nullptr, true },
        { 100, 90, nullptr, false },
        { 100, 90, "tax_inclusive", true },
        { 100, 90, "tax_exclusive", false },
        { 0, 90, nullptr, false },
        { 0, 90, "x,tax_inclusive", true },
        { 0, 0, nullptr, false },
    };
    for (const auto &c : cases) {
        Product p;
        p.mrp = c.mrp;
        p.sellingPrice = c.selling;
        if (c.tags)
            p.tags = q(c.tags);
        EXPECT_EQ(p.isTaxInclusive(), c.expected) << c.mrp << " / " << c.selling;
    }
}

TEST(Product, CopyWithReplacesOnlyWhatIsGiven)
{
    const Product original = fullProduct();
    const QDateTime later(QDate(2026, 3, 1), QTime(10, 0));
    // A given 0.0 must count as a value and not as "leave alone", so the stock really drops from
    // 42.3 to 0.
    const Product copy = original.copyWith(
        { .name = q("Dolo 500"), .sellingPrice = 28.0, .currentStock = 0.0, .secondaryUnit = q("tab") }, later);
    EXPECT_EQ(copy.name, q("Dolo 500"));
    EXPECT_EQ(copy.sellingPrice, 28);
    EXPECT_EQ(copy.currentStock, 0);
    EXPECT_EQ(copy.secondaryUnit, q("tab"));
    EXPECT_EQ(copy.updatedAt, later);

    // Putting the five changed fields back and comparing whole records shows that no other field
    // moved. A field added to Product is covered too, provided its equality compares it.
    Product expected = copy;
    expected.name = original.name;
    expected.sellingPrice = original.sellingPrice;
    expected.currentStock = original.currentStock;
    expected.secondaryUnit = original.secondaryUnit;
    expected.updatedAt = original.updatedAt;
    EXPECT_EQ(expected, original);
}

TEST(Product, ShowsItsStockInTheStockStyle)
{
    Product strip;
    strip.unit = q("strip");
    strip.secondaryUnit = q("tablet");
    strip.conversionRate = 10;
    // Two whole strips remain, and the half strip times 10 gives 5 tablets.
    strip.currentStock = 2.5;
    EXPECT_EQ(strip.formattedStockDisplay(), q("2 strip + 5 tablet"));

    Product rice;
    rice.unit = q("kg");
    rice.currentStock = 12.25;
    // No secondary unit is set here; the fraction of a kilogram is shown in grams, 0.25 × 1000 =
    // 250.
    EXPECT_EQ(rice.formattedStockDisplay(), q("12 kg 250 gm"));
}
