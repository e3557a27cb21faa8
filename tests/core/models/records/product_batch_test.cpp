// The batch record: map form, lenient reads and the expiry tests around a fixed "now".
#include "core/models/product_batch.h"

#include "core/models/record_fields.h"

#include "record_test_support.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::fixedNow;
using tarvello::test::keysOf;
using tarvello::test::q;

namespace {

// Checks how a batch record turns into a map and back, how it reads missing or odd values, and how
// it judges expiry. fullBatch() fills all fifteen columns, so the map test can check their order
// and the round trip can compare whole records. The reading and expiry tests pass fixedNow() in
// instead of using the clock: fromMap falls back on it for an absent or unreadable creation time,
// and the expiry calls measure from it.
ProductBatch fullBatch()
{
    ProductBatch b;
    b.id = q("bat_1");
    b.productId = q("prod_1");
    b.supplierId = q("sup_3");
    b.supplierName = q("Shree Agencies");
    b.batchNumber = q("B-77");
    b.quantity = 12.5;
    b.initialQuantity = 20;
    b.purchasePrice = 18.25;
    b.mrp = 32;
    b.sellingPrice = 30;
    b.expiryDate = QDateTime(QDate(2027, 6, 30), QTime(0, 0));
    b.manufacturingDate = QDateTime(QDate(2025, 7, 1), QTime(0, 0));
    // Differs from the "active" that a missing status reads as, so a status lost in the map would
    // break the round trip.
    b.status = q("depleted");
    b.createdAt = QDateTime(QDate(2026, 1, 2), QTime(9, 30, 0, 5));
    b.updatedAt = QDateTime(QDate(2026, 1, 3), QTime(9, 30));
    return b;
}

} // namespace

TEST(ProductBatch, MapFormHasItsFifteenColumnsInOrder)
{
    EXPECT_EQ(keysOf(fullBatch().toMap()),
        test::words("id product_id supplier_id supplier_name batch_number quantity initial_quantity "
                    "purchase_price mrp selling_price expiry_date manufacturing_date status created_at updated_at"));
    // A default record still writes all fifteen keys; unset optional values appear as null instead
    // of being left out.
    const JsonMap bare = ProductBatch().toMap();
    EXPECT_EQ(bare.size(), 15u);
    for (const char *key : { "supplier_id", "supplier_name", "expiry_date", "manufacturing_date", "updated_at" })
        EXPECT_TRUE(bare[key].is_null()) << key;
}

TEST(ProductBatch, RoundTripsThroughItsMap)
{
    const ProductBatch original = fullBatch();
    EXPECT_EQ(ProductBatch::fromMap(original.toMap(), fixedNow()), original);
    // Going through dump() and parse() also covers what JSON text does to the values, such as the
    // 5 ms in createdAt.
    EXPECT_EQ(ProductBatch::fromMap(JsonMap::parse(original.toMap().dump()), fixedNow()), original);
}

TEST(ProductBatch, ReadsLenientlyWhereTheFormatAllows)
{
    const ProductBatch empty = ProductBatch::fromMap(JsonMap::object(), fixedNow());
    EXPECT_EQ(empty.batchNumber, q("DEFAULT"));
    EXPECT_EQ(empty.status, q("active"));
    EXPECT_EQ(empty.quantity, 0);
    EXPECT_EQ(empty.createdAt, fixedNow());
    EXPECT_FALSE(empty.updatedAt.has_value());

    // Numbers under text keys become text, so 7 reads as "7". April has 30 days, so "2026-04-31"
    // gives no date instead of rolling over into May.
    const ProductBatch odd = ProductBatch::fromMap(JsonMap::parse(R"({"id": 7, "batch_number": 2024, "quantity": 3,
        "mrp": null, "expiry_date": "31/12/2026", "manufacturing_date": "01/01/2026", "created_at": "soon",
        "updated_at": "2026-04-31"})"),
        fixedNow());
    EXPECT_EQ(odd.id, q("7"));
    EXPECT_EQ(odd.batchNumber, q("2024"));
    EXPECT_EQ(odd.quantity, 3);
    EXPECT_EQ(odd.mrp, 0);
    EXPECT_EQ(odd.expiryDate, QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    EXPECT_FALSE(odd.manufacturingDate.has_value()); // only the expiry date accepts typed forms
    EXPECT_EQ(odd.createdAt, fixedNow());
    EXPECT_FALSE(odd.updatedAt.has_value());

    // Null under a numeric key reads as 0, but text throws even when it spells a number.
    EXPECT_THROW(ProductBatch::fromMap(JsonMap::parse(R"({"quantity": "3"})"), fixedNow()), RecordFormatError);
    EXPECT_THROW(
        ProductBatch::fromMap(JsonMap::parse(R"({"initial_quantity": false})"), fixedNow()), RecordFormatError);
}

TEST(ProductBatch, ExpiryTestsAroundNow)
{
    const QDateTime now = fixedNow();
    const struct
    {
        const char *label;
        std::optional<QDateTime> expiry;
        // Strict comparison: a batch whose expiry equals now has not expired, while one
        // millisecond earlier it has.
        bool expired;
        // True from less than a day past expiry up to just under 61 days ahead. This fits whole
        // days cut toward zero: 60 days 20 hours counts as 60, and 23 hours 59 minutes ago counts
        // as 0.
        bool soon;
    } cases[] = {
        { "no date", std::nullopt, false, false },
        { "in 60 days 20 hours", now.addDays(60).addSecs(20 * 3600), false, true },
        { "in exactly 61 days", now.addDays(61), false, false },
        { "in 61 days less a second", now.addDays(61).addSecs(-1), false, true },
        { "in an hour", now.addSecs(3600), false, true },
        { "right now", now, false, true },
        { "a millisecond ago", now.addMSecs(-1), true, true },
        { "10 hours ago", now.addSecs(-10 * 3600), true, true },
        { "23 hours 59 minutes ago", now.addSecs(-(24 * 3600 - 60)), true, true },
        { "a day ago", now.addDays(-1), true, false },
        { "2 days ago", now.addDays(-2), true, false },
        { "a year ahead", now.addYears(1), false, false },
    };
    for (const auto &c : cases) {
        ProductBatch batch;
        batch.expiryDate = c.expiry;
        // The two answers are independent: a batch that expired 10 hours ago is both expired and
        // expiring soon.
        EXPECT_EQ(batch.isExpired(now), c.expired) << c.label;
        EXPECT_EQ(batch.isExpiringSoon(now), c.soon) << c.label;
    }
}
