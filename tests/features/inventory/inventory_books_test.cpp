// The stock and return postings behind restock, the batch hub and supplier returns, on a
// small real business database.
#include "core/models/product.h"
#include "core/models/product_batch.h"
#include "database_test_support.h"
#include "features/inventory/presentation/bloc/product_bloc.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Runs stock and return postings through the database helper and then reads the tables back, so
// the checks cover what was stored as well as what was reported. The fixture gives every test one
// product with a single batch of 10 from one supplier, and an unpaid bill of 500 from that
// supplier for returns to be offset against. Tests build a return with header, which also fills
// items, pass both to the helper and compare stock, bill and return rows. The last test checks
// instead that the product store loads the same catalogue as a direct read.
class InventoryBooksTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Product p;
        p.id = QStringLiteral("p1");
        p.name = QStringLiteral("Crocin");
        p.sellingPrice = 30;
        p.mrp = 35;
        p.purchasePrice = 20;
        p.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
        p.updatedAt = p.createdAt;
        // Inserted with no stock, so the 10 on hand come entirely from the restock below and the
        // product's stock agrees with its one batch.
        helper().insertProduct(p.toMap(), 0);
        helper().restockProductBatch(QStringLiteral("p1"), 10, QStringLiteral("lot-a"),
            QDateTime(QDate(2027, 5, 1), QTime()), 40.0, 22.0, 38.0, QStringLiteral("Sharma Traders"));
        // Read back after the restock that names the supplier, so the bill and the returns point
        // to the same contact.
        supplierId = db()->scalar(QStringLiteral("SELECT id FROM contacts WHERE name = 'Sharma Traders'")).toString();
        db()->execute(
            QStringLiteral("INSERT INTO purchases (id, user_id, supplier_id, date, total_amount, paid_amount, "
                           "remaining_amount, status, created_at) VALUES ('bill', 'local_default_user', ?, "
                           "'2026-03-01', 500, 0, 500, 'unpaid', 'x')"),
            { supplierId });
    }

    // Builds the header of a return and, as a side effect, replaces items with its single line, so
    // call it before items is used. The total is passed apart from quantity and rate, and the
    // caller must keep them in step. The line names the batch as LOT-A, where SetUp restocked it
    // as lot-a.
    JsonMap header(const QString &status, double total, double quantity, double rate)
    {
        JsonMap h = JsonMap::object();
        h["return_number"] = "DN-1";
        h["supplier_id"] = supplierId.toStdString();
        h["supplier_name"] = "Sharma Traders";
        h["status"] = status.toStdString();
        h["total_amount"] = total;
        items = { JsonMap::object() };
        items[0]["product_id"] = "p1";
        items[0]["product_name"] = "Crocin";
        items[0]["batch_number"] = "LOT-A";
        items[0]["quantity"] = quantity;
        items[0]["unit_cost"] = rate;
        items[0]["total"] = quantity * rate;
        return h;
    }
    // Reads the column itself, past the models, so a test sees the stored figure.
    double stock()
    {
        return db()->scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'p1'")).toDouble();
    }

    QString supplierId;
    std::vector<JsonMap> items;
};

TEST_F(InventoryBooksTest, DispatchReportsWhatWasOffsetAndASecondDispatchDoesNothing)
{
    // Four at 22 make 88. The draft leaves the stock at 10; the dispatch takes it to 6 and the
    // bill from 500 to 412.
    const JsonMap h = header(QStringLiteral("draft"), 4 * 22.0, 4, 22);
    const QString id = helper().createPurchaseReturn(items, h);
    EXPECT_DOUBLE_EQ(stock(), 10);
    const ReturnDispatch first = helper().dispatchPurchaseReturn(id);
    EXPECT_TRUE(first.dispatched);
    EXPECT_FALSE(first.capped);
    EXPECT_FALSE(first.offsetFailed);
    EXPECT_DOUBLE_EQ(first.offsetApplied, 88);
    EXPECT_DOUBLE_EQ(stock(), 6);
    const ReturnDispatch second = helper().dispatchPurchaseReturn(id);
    EXPECT_FALSE(second.dispatched);
    EXPECT_DOUBLE_EQ(stock(), 6);
    // Checked after the second dispatch: 412 shows that the 88 was taken off once, as a repeat
    // would have left 324.
    EXPECT_DOUBLE_EQ(
        db()->scalar(QStringLiteral("SELECT remaining_amount FROM purchases WHERE id = 'bill'")).toDouble(), 412);
}

TEST_F(InventoryBooksTest, DispatchOfMoreThanOnHandIsValuedOnWhatLeft)
{
    ReturnDispatch outcome;
    // Asks for 25 at 20, or 500, with only 10 on hand. Created as dispatched, it is posted at once
    // and reports through outcome, with no separate dispatch call.
    const JsonMap h = header(QStringLiteral("dispatched"), 25 * 20.0, 25, 20);
    const QString id = helper().createPurchaseReturn(items, h, &outcome);
    EXPECT_TRUE(outcome.dispatched);
    EXPECT_TRUE(outcome.capped);
    // The rate is the return line's 20, not the 22 the batch was bought at, which would give 220.
    EXPECT_DOUBLE_EQ(outcome.total, 200); // the 10 on hand at 20
    EXPECT_DOUBLE_EQ(outcome.offsetApplied, 200);
    EXPECT_DOUBLE_EQ(stock(), 0);
    // The stored return and its line are cut down too, to 200 and 10, so they agree with the stock
    // that left. The line query needs no filter because this test creates just one return.
    EXPECT_DOUBLE_EQ(
        db()->scalar(QStringLiteral("SELECT total_amount FROM purchase_returns WHERE id = ?"), { id }).toDouble(), 200);
    EXPECT_DOUBLE_EQ(db()->scalar(QStringLiteral("SELECT quantity FROM purchase_return_items")).toDouble(), 10);
}

TEST_F(InventoryBooksTest, DraftReturnsDoNotCountAsReturned)
{
    helper().createPurchaseReturn(items.empty() ? items : items, header(QStringLiteral("draft"), 44, 2, 22));
    EXPECT_TRUE(helper().getBatchReturnHistory(QStringLiteral("p1")).empty());
    EXPECT_TRUE(helper().getProductReturnsForProducts({ QStringLiteral("p1") }).empty());
    // A dispatched return next to the draft proves that the history is filtered and not merely
    // empty: one row of 3, where counting the draft would give 5 in all.
    JsonMap h = header(QStringLiteral("dispatched"), 66, 3, 22);
    h["return_number"] = "DN-2";
    helper().createPurchaseReturn(items, h);
    const auto history = helper().getBatchReturnHistory(QStringLiteral("p1"));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_DOUBLE_EQ(readDouble(history[0], "returned_qty"), 3);
    EXPECT_EQ(readString(history[0], "return_number"), QStringLiteral("DN-2"));
}

TEST_F(InventoryBooksTest, BatchEditChangesTheBatchAlone)
{
    const auto before = helper().getProductById(QStringLiteral("p1"));
    ASSERT_TRUE(before);
    const auto batches = helper().getProductBatches(QStringLiteral("p1"));
    ASSERT_EQ(batches.size(), 1u);
    const QString batchId = readString(batches[0], "id");
    // The two missing values mean different things: without a purchase price the old one stays,
    // while without an expiry date the stored one is removed.
    helper().updateProductBatch(batchId, 55.0, 50.0, std::nullopt, std::nullopt);
    const ProductBatch after = ProductBatch::fromMap(helper().getProductBatches(QStringLiteral("p1"))[0]);
    EXPECT_DOUBLE_EQ(after.mrp, 55);
    EXPECT_DOUBLE_EQ(after.sellingPrice, 50);
    EXPECT_DOUBLE_EQ(after.purchasePrice, 22); // kept
    EXPECT_FALSE(after.expiryDate); // cleared
    EXPECT_DOUBLE_EQ(after.quantity, 10);
    const auto product = helper().getProductById(QStringLiteral("p1"));
    // The product row must come through untouched, although it holds fields of the same names as
    // the batch.
    for (const char *key : { "mrp", "selling_price", "purchase_price", "current_stock", "expiry_date", "batch_number" })
        EXPECT_EQ((*product)[key], (*before)[key]) << key;
    // An unknown batch id must be reported as an error, not pass as an update of no rows.
    EXPECT_THROW(helper().updateProductBatch(QStringLiteral("nope"), 1.0, std::nullopt, std::nullopt, std::nullopt),
        std::runtime_error);
}

TEST_F(InventoryBooksTest, TheStoreLoadsTheCatalogueRowsAsTheListReadsThem)
{
    // Several owners, an inactive product, a dated one, shared and blank texts.
    db()->exec(QStringLiteral(
        "INSERT INTO products (id, user_id, name, sku, brand, unit, expiry_date, is_active, current_stock, tags, "
        "created_at) VALUES "
        "('a', 'local_default_user', 'Atta', 'S1', 'Aashirvaad', 'kg', NULL, 1, 4, NULL, '2026-01-02T10:00:00.000'),"
        "('d', 'local_default_user', 'Dated', NULL, 'Aashirvaad', 'kg', '2026-09-01', 1, 2, 'x', '2026-01-02'),"
        "('z', NULL, 'Zinc', '', NULL, 'pcs', NULL, NULL, 0, NULL, '2026-01-03'),"
        "('t', 'someone', 'Theirs', NULL, NULL, 'pcs', NULL, 1, 0, NULL, '2026-01-03'),"
        "('o', 'local_default_user', 'Off', NULL, NULL, 'pcs', NULL, 0, 0, NULL, '2026-01-03')"));
    // The expected list comes from the helper's own rows, so the comparison below covers every
    // field that Product compares, and the order as well.
    QList<Product> expected;
    for (const JsonMap &row : helper().getProducts())
        expected.append(Product::fromMap(row));

    ProductBloc store(databaseProductRepository());
    // The spy is connected before the load is requested, so the signal cannot be missed.
    QSignalSpy idle(&store, &ProductBloc::idle);
    store.add(LoadProducts {});
    QTRY_VERIFY(idle.count() >= 1);
    ASSERT_NE(store.loaded(), nullptr);
    const QList<Product> &loaded = store.loaded()->products;
    // Z counts although its owner and active flag are both NULL; t is left out for its other owner
    // and o for being inactive.
    ASSERT_EQ(loaded.size(), 4); // p1 of the fixture, a, d and z
    EXPECT_EQ(loaded, expected);
}

} // namespace
} // namespace tarvello
