// Stock inward: quick restock into batches, adjustments and bill imports.
#include "books_fixture.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::books::RowMap;

namespace {

// Runs StockBook against a test database and reads the tables back with plain SQL, so what is
// checked is the stored rows and not the return values. A test puts product rows in with
// addProduct, calls one stock operation, then looks at the product, its batches, the movement, the
// ledger entry and the purchase bill. The books member owns the database and counts change
// signals; the stock member works on that same database through the context it is given. Quick
// restock, adjustment and import treat batches differently, and the expected quantities show
// where.
class StockTest : public test::PlatformTest
{
protected:
    // GoogleTest builds the fixture before it calls SetUp, so books and stock exist before the
    // manual clock is in place. The clock is set after the base set-up so that nothing done there
    // can replace it.
    void SetUp() override
    {
        PlatformTest::SetUp();
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 10), QTime(9, 0))));
    }

    // Writes the product row alone: no batch row, movement or ledger entry comes with it. A
    // product with a batch number therefore starts with stock that no batch row accounts for,
    // which the batch tests rely on. The second tag is there for the restock test to see it
    // removed.
    void addProduct(
        const QString &id, double onHand, const QString &batch = {}, const QString &unit = QStringLiteral("pcs"))
    {
        // An empty batch is bound as SQL null, not as an empty text, so the product has no batch
        // of its own.
        books.sql().execute(QStringLiteral("INSERT INTO products (id, name, unit, current_stock, batch_number, "
                                           "purchase_price, mrp, selling_price, tags, created_at) "
                                           "VALUES (?, 'Syrup', ?, ?, ?, 40, 100, 90, ?, '2026-01-01T00:00:00.000')"),
            { id, unit, onHand, batch.isEmpty() ? QVariant() : QVariant(batch),
                QStringLiteral("cough,returned_to_supplier") });
    }

    double stockOf(const QString &id)
    {
        return books.scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = ?"), { id }).toDouble();
    }

    // The ledger adds up to the stock: Sale and Return Out take away, the rest adds.
    double ledgerOf(const QString &id)
    {
        // The sign comes from the type, not from the stored quantity, for the two outgoing types.
        // Entries of 8 in and a Sale of 3 give 5. An adjustment keeps its own sign in quantity, so
        // one of -3 lowers the sum by itself.
        return books
            .scalar(QStringLiteral("SELECT SUM(CASE WHEN type IN ('Sale', 'Return Out') THEN -quantity "
                                   "ELSE quantity END) FROM inventory_transactions WHERE product_id = ?"),
                { id })
            .toDouble();
    }

    test::BooksDatabase books;
    // Must stay below books: members are built in the order they are declared, and this one is
    // initialised from books.context.
    books::StockBook stock { books.context };
};

// The typed number is trimmed and matched without regard to case, and the batch keeps the
// product's spelling, LOT9. The batch has no row yet, so the restock creates it with the opening
// stock included: 5 + 10 = 15.
TEST_F(StockTest, RestockIntoTheOwnBatchTypedInAnotherCase)
{
    addProduct(QStringLiteral("p"), 5, QStringLiteral("LOT9"));
    stock.restockProductBatch({ QStringLiteral("p"), 10, QStringLiteral("  lot9 ") });
    const auto batches = books.sql().select(QStringLiteral("SELECT batch_number, quantity FROM product_batches"));
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].value(0).toString(), QStringLiteral("LOT9"));
    EXPECT_EQ(batches[0].value(1).toDouble(), 15.0);
    EXPECT_EQ(stockOf(QStringLiteral("p")), 15.0);
    // Restocking drops the returned_to_supplier tag and leaves the other one.
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT tags FROM products")).toString(), QStringLiteral("cough"));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT note FROM stock_movements")).toString(),
        QStringLiteral("Restocked +10.0 pcs under Batch #LOT9"));
    // Without a supplier name no purchase bill is written.
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM purchases")).toInt(), 0);
    EXPECT_EQ(books.signals, 1);
}

// The stock on hand stays with the old batch, which gets its own row of 5, while the new batch
// becomes the product's current one.
TEST_F(StockTest, RestockUnderANewBatchKeepsTheOwnBatchAndRecordsTheSupplier)
{
    addProduct(QStringLiteral("p"), 5, QStringLiteral("OLD"));
    books.sql().exec(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, created_at) "
                                    "VALUES ('s1', 'local_default_user', 'Mehta Pharma', 'vendor', 'x')"));
    books::StockBook::Restock r { QStringLiteral("p"), 10, QStringLiteral("new1") };
    r.mrp = 120;
    // A selling price of 0 counts as not given: the batch takes the MRP of 120 and the product
    // keeps its 90.
    r.sellingPrice = 0;
    // The name is matched trimmed and without regard to case, and a contact of type vendor is
    // accepted, so s1 is reused and the contact count stays at 1.
    r.supplierName = QStringLiteral(" MEHTA pharma ");
    stock.restockProductBatch(r);
    // The order puts NEW1 at index 0 and OLD at index 1, which the checks below depend on.
    const auto batches = books.sql().select(QStringLiteral(
        "SELECT batch_number, quantity, selling_price, supplier_id FROM product_batches ORDER BY batch_number"));
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].value(0).toString(), QStringLiteral("NEW1"));
    EXPECT_EQ(batches[0].value(2).toDouble(), 120.0);
    EXPECT_EQ(batches[0].value(3).toString(), QStringLiteral("s1"));
    EXPECT_EQ(batches[1].value(1).toDouble(), 5.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT batch_number FROM products")).toString(), QStringLiteral("NEW1"));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT selling_price FROM products")).toDouble(), 90.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM contacts")).toInt(), 1);
    const auto bill
        = books.sql().select(QStringLiteral("SELECT reference_number, total_amount, status FROM purchases"));
    ASSERT_EQ(bill.size(), 1u);
    EXPECT_TRUE(bill[0].value(0).toString().startsWith(QStringLiteral("INW-NEW1-")));
    // 10 pieces at the product's purchase price of 40, as the restock sets no cost of its own.
    EXPECT_EQ(bill[0].value(1).toDouble(), 400.0);
    EXPECT_EQ(bill[0].value(2).toString(), QStringLiteral("paid"));

    // A supplier name that matches no contact creates one, with the type supplier.
    books::StockBook::Restock fresh { QStringLiteral("p"), 1, QStringLiteral("N2") };
    fresh.supplierName = QStringLiteral("New Distributor");
    stock.restockProductBatch(fresh);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT type FROM contacts WHERE name = 'New Distributor'")).toString(),
        QStringLiteral("supplier"));
}

// An unknown product id is passed over without an exception. The change signal is still sent once,
// although no movement was written.
TEST_F(StockTest, RestockOfAMissingProductWritesNothing)
{
    stock.restockProductBatch({ QStringLiteral("ghost"), 3, QStringLiteral("B") });
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM stock_movements")).toInt(), 0);
    EXPECT_EQ(books.signals, 1);
}

TEST_F(StockTest, AdjustmentIsSignedAndNeverTouchesBatches)
{
    addProduct(QStringLiteral("p"), 2, QStringLiteral("B"));
    // Stock may go below zero: 2 - 3 = -1. The product names batch B, yet no batch row appears.
    stock.insertStockAdjustment(QStringLiteral("p"), QStringLiteral("Manual Adjustment (Edit)"), -3);
    EXPECT_EQ(stockOf(QStringLiteral("p")), -1.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM product_batches")).toInt(), 0);
    const auto movement = books.sql().select(
        QStringLiteral("SELECT type, quantity, previous_quantity, new_quantity, reference_id FROM stock_movements"));
    EXPECT_EQ(movement[0].value(0).toString(), QStringLiteral("manual_adjustment"));
    EXPECT_EQ(movement[0].value(2).toDouble(), 2.0);
    EXPECT_EQ(movement[0].value(3).toDouble(), -1.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT quantity FROM inventory_transactions")).toDouble(), -3.0);
}

// The line is converted to the product's unit: 500 g is 0.5 kg, so stock goes from 2 to 2.5, and a
// cost of 0.4 per gram becomes 400 per kilogram. The note keeps the quantity and unit of the line
// itself.
TEST_F(StockTest, ImportLineInGramsOfAKilogramProduct)
{
    addProduct(QStringLiteral("rice"), 2, {}, QStringLiteral("kg"));
    RowMap line = RowMap::object();
    line["product_id"] = "rice";
    line["quantity"] = 500;
    line["unit"] = "g";
    line["unit_cost"] = 0.4;
    line["batch_number"] = " R1 ";
    stock.executeBatchRestockDirect({}, { line });
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("rice")), 2.5);
    EXPECT_DOUBLE_EQ(books.scalar(QStringLiteral("SELECT purchase_price FROM products")).toDouble(), 400.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT note FROM stock_movements")).toString(),
        QStringLiteral("Restocked from Smart Import (500.0 g) [Batch: R1]"));
    EXPECT_DOUBLE_EQ(
        books.scalar(QStringLiteral("SELECT quantity FROM product_batches WHERE batch_number = 'R1'")).toDouble(), 0.5);
}

// Case does not split the batch here either, but the row holds the imported 6 only. Unlike the
// quick restock, the opening 4 is not added to it.
TEST_F(StockTest, ImportLineIntoTheOwnBatchNumberMakesOneBatch)
{
    addProduct(QStringLiteral("p"), 4, QStringLiteral("ab"));
    RowMap line = RowMap::object();
    line["product_id"] = "p";
    line["quantity"] = 6;
    line["batch_number"] = "AB";
    stock.executeBatchRestockDirect({}, { line });
    const auto batches = books.sql().select(QStringLiteral("SELECT quantity FROM product_batches"));
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].value(0).toDouble(), 6.0);
}

// New products and restock lines go in as one unit. The second line cannot be converted from ltr
// to pcs, so the new product and the good line are undone with it, and no signal is sent.
TEST_F(StockTest, ImportWithNewProductsAndABadLineRollsBackWhole)
{
    addProduct(QStringLiteral("p"), 1);
    RowMap fresh = RowMap::object();
    fresh["id"] = "new";
    fresh["name"] = "Brand new";
    fresh["current_stock"] = 8;
    fresh["batch_number"] = " NB ";
    RowMap good = RowMap::object();
    good["product_id"] = "p";
    good["quantity"] = 2;
    RowMap bad = RowMap::object();
    bad["product_id"] = "p";
    bad["quantity"] = 1;
    bad["unit"] = "ltr";
    try {
        stock.executeBatchRestockDirect({ fresh }, { good, bad });
        FAIL() << "an unconvertible unit must refuse the import";
    } catch (const std::runtime_error &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Line 2: Cannot convert \"ltr\"")));
    }
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toInt(), 1);
    EXPECT_EQ(stockOf(QStringLiteral("p")), 1.0);
    EXPECT_EQ(books.signals, 0);

    // The same import without the bad line goes through, which shows that the refused attempt left
    // nothing in the way, such as a row with the id new.
    stock.executeBatchRestockDirect({ fresh }, { good });
    EXPECT_EQ(stockOf(QStringLiteral("new")), 8.0);
    // Neither p nor its line names a batch, so the row read here belongs to the new product, with
    // its number trimmed.
    EXPECT_EQ(
        books.scalar(QStringLiteral("SELECT batch_number FROM product_batches")).toString(), QStringLiteral("NB"));
    // The opening stock of a new product is entered in the ledger too, so ledger and stock agree
    // at 8.
    EXPECT_EQ(ledgerOf(QStringLiteral("new")), 8.0);
    EXPECT_EQ(stockOf(QStringLiteral("p")), 3.0);
}

} // namespace
