// A product edit that brings a stock change is one whole on the business database.
#include "database_test_support.h"

#include "core/models/product.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Checks that a product edit and the stock adjustment it causes are saved together or not at all,
// with one change signal for the pair. SetUp stores a product with 10 in stock and keeps an edited
// copy of its map, which the tests pass to updateProductWithStock. Results are read straight from
// the tables with SQL.
class ProductEditTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The base fixture must run first, since it sets the folders the insert below writes into.
        DatabaseTest::SetUp();
        Product p;
        p.id = q("p1");
        p.name = q("Tata Salt");
        p.unit = q("pcs");
        p.sellingPrice = 28;
        p.purchasePrice = 20;
        p.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
        p.updatedAt = p.createdAt;
        helper().insertProduct(p.toMap(), 10);
        // The new name and price exist only in this map; the stored row keeps the old ones until a
        // test applies it.
        product = p.toMap();
        product["name"] = "Tata Salt 1kg";
        product["selling_price"] = 30.0;
    }
    QVariant scalar(const char *sql) { return db()->scalar(QString::fromLatin1(sql), {}); }

    JsonMap product;
};

} // namespace

TEST_F(ProductEditTest, TheEditAndItsAdjustmentLandTogetherWithOneSignal)
{
    // Read after SetUp's insert, so only signals from the edit are counted.
    const qint64 before = DatabaseHelper::mutationNotifier().value();
    // The 14 is the new stock level, not a change: from 10 the recorded movement is 14 - 10 = 4.
    helper().updateProductWithStock(product, 14.0, q("Manual Adjustment (Edit)"));
    EXPECT_EQ(DatabaseHelper::mutationNotifier().value(), before + 1);
    EXPECT_EQ(scalar("SELECT name FROM products WHERE id = 'p1'").toString(), q("Tata Salt 1kg"));
    EXPECT_DOUBLE_EQ(scalar("SELECT current_stock FROM products WHERE id = 'p1'").toDouble(), 14);
    EXPECT_DOUBLE_EQ(
        scalar("SELECT quantity FROM stock_movements WHERE item_id = 'p1' AND type = 'manual_adjustment'").toDouble(),
        4);
    // The same stock again: the edit alone, no adjustment.
    helper().updateProductWithStock(product, 14.0, q("Manual Adjustment (Edit)"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements WHERE type = 'manual_adjustment'").toInt(), 1);
}

TEST_F(ProductEditTest, AnAdjustmentThatFailsLeavesTheProductAsItWas)
{
    // Makes each insert into stock_movements abort, so the edit fails at its adjustment.
    db()->exec(QStringLiteral("CREATE TRIGGER refuse_movements BEFORE INSERT ON stock_movements "
                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const qint64 before = DatabaseHelper::mutationNotifier().value();
    EXPECT_ANY_THROW(helper().updateProductWithStock(product, 14.0, q("Manual Adjustment (Edit)")));
    EXPECT_EQ(scalar("SELECT name FROM products WHERE id = 'p1'").toString(), q("Tata Salt"));
    EXPECT_DOUBLE_EQ(scalar("SELECT selling_price FROM products WHERE id = 'p1'").toDouble(), 28);
    EXPECT_DOUBLE_EQ(scalar("SELECT current_stock FROM products WHERE id = 'p1'").toDouble(), 10);
    // A failed edit must not signal a change.
    EXPECT_EQ(DatabaseHelper::mutationNotifier().value(), before);
}
