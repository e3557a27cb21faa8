// Purchase posting: defaults, unit conversion, batches in and their conflicts; purchase
// reads; the item editor's supplier link.
#include "sales_test_support.h"

#include "core/database/database_errors.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// Posts supplier bills through insertPurchaseWithItems and checks what reaches purchases, their
// lines, payments, stock and batches. The static builders make the header and line maps, and tests
// add or leave out keys to bring out defaults and conflicts. The last tests use
// linkProductToSupplier, which also writes to purchases but must bring in no goods and leave
// nothing owing.
class PurchasesTest : public SalesTest
{
protected:
    // Every test starts with vendor s1 and eggs counted in pieces with none in stock, so a stock
    // figure read later is exactly what the bills brought in. The product's unit is what "dozen"
    // is converted to.
    void SetUp() override
    {
        SalesTest::SetUp();
        db()->exec(QStringLiteral(
            "INSERT INTO contacts (id, name, type, phone, created_at) VALUES ('s1', 'Mehta', 'vendor', '98', 'x')"));
        JsonMap pcs = JsonMap::object();
        pcs["unit"] = "pcs";
        addProduct(QStringLiteral("egg"), QStringLiteral("Eggs"), 0, pcs);
    }
    // Leaves out status, paid_amount and remaining_amount on purpose, so posting has to fill them
    // in. The reference is built from the id, "p1" giving "BILL-p1", which the stock note later
    // repeats.
    static JsonMap purchase(const QString &id, double total)
    {
        JsonMap row = JsonMap::object();
        row["id"] = id.toStdString();
        row["supplier_id"] = "s1";
        row["supplier_name"] = "Mehta";
        row["reference_number"] = "BILL-" + id.toStdString();
        row["date"] = "2026-04-01T00:00:00.000";
        row["total_amount"] = total;
        return row;
    }
    // Batch and expiry keys are left out when empty, so posting sees an absent field and not a
    // blank one. The mrp key is always present, with 0 when the caller gives none.
    static JsonMap bought(const QString &product, double quantity, const QString &unit, double cost,
        const QString &batch = QString(), const QString &expiry = QString(), double mrp = 0)
    {
        JsonMap row = JsonMap::object();
        row["product_id"] = product.toStdString();
        row["quantity"] = quantity;
        row["unit"] = unit.toStdString();
        row["unit_cost"] = cost;
        if (!batch.isEmpty())
            row["batch_number"] = batch.toStdString();
        if (!expiry.isEmpty())
            row["expiry_date"] = expiry.toStdString();
        row["mrp"] = mrp;
        return row;
    }
    // Shows the row as stored, with the defaults posting filled in; an unknown id gives an empty
    // object.
    JsonMap purchaseRow(const QString &id)
    {
        return db::selectOne(*db(), QStringLiteral("SELECT * FROM purchases WHERE id = ?"), { id })
            .value_or(JsonMap::object());
    }
};

TEST_F(PurchasesTest, UnpaidFieldsDefaultFromTheStatus)
{
    // With no status the bill counts as paid in full: 500 paid, 0 remaining, and one payment row
    // with the method defaulting to Cash.
    JsonMap plain = purchase(QStringLiteral("p1"), 500);
    // These two keys describe the payment and not the bill. The reference must turn up as the
    // payment's reference_number and must not be a column of the purchase.
    plain["payment_reference"] = "UTR1";
    plain["payment_note"] = "first";
    helper().insertPurchaseWithItems(plain, {});
    EXPECT_DOUBLE_EQ(purchaseRow(QStringLiteral("p1"))["paid_amount"].get<double>(), 500);
    EXPECT_DOUBLE_EQ(purchaseRow(QStringLiteral("p1"))["remaining_amount"].get<double>(), 0);
    const auto payment
        = db::selectOne(*db(), QStringLiteral("SELECT * FROM purchase_payments WHERE purchase_id = 'p1'"));
    ASSERT_TRUE(payment);
    EXPECT_EQ((*payment)["payment_method"], "Cash");
    EXPECT_EQ((*payment)["reference_number"], "UTR1");
    EXPECT_FALSE(purchaseRow(QStringLiteral("p1")).contains("payment_reference"));

    // "pending" turns the defaults round: 0 paid and the full 500 remaining. No payment row is
    // added, so the count stays at the one from p1.
    JsonMap pending = purchase(QStringLiteral("p2"), 500);
    pending["status"] = "pending";
    helper().insertPurchaseWithItems(pending, {});
    EXPECT_DOUBLE_EQ(purchaseRow(QStringLiteral("p2"))["paid_amount"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(purchaseRow(QStringLiteral("p2"))["remaining_amount"].get<double>(), 500);
    EXPECT_EQ(count(QStringLiteral("purchase_payments")), 1);
}

TEST_F(PurchasesTest, DozensComeInAsPiecesAtThePieceCost)
{
    // 2 dozen become 2 x 12 = 24 pieces of stock, and 120 a dozen becomes 120 / 12 = 10 a piece as
    // the product's purchase price. The bill line keeps the 120 as it was billed.
    helper().insertPurchaseWithItems(
        purchase(QStringLiteral("p1"), 240), { bought(QStringLiteral("egg"), 2, QStringLiteral("dozen"), 120) });
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("egg")), 24);
    const auto items = helper().getPurchaseItems(QStringLiteral("p1"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_DOUBLE_EQ(items[0]["stock_quantity"].get<double>(), 24);
    EXPECT_DOUBLE_EQ(items[0]["unit_cost"].get<double>(), 120);
    EXPECT_DOUBLE_EQ(
        db()->scalar(QStringLiteral("SELECT purchase_price FROM products WHERE id = 'egg'")).toDouble(), 10);
    // The query names no row, which works because this bill made the only stock movement.
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT note FROM stock_movements")).toString(),
        QStringLiteral("Purchase Bill #BILL-p1"));
}

TEST_F(PurchasesTest, BatchesAreReceivedOrRefusedOnConflict)
{
    // The batch on file is LOT1 with 5 pieces, a full timestamp as expiry and an MRP of 120. The
    // line received says "lot1", gives only the date and has an MRP of 120.005. Case, time of day
    // and half a paisa are not conflicts, so the 5 join b1 and make 10.
    addBatch(QStringLiteral("b1"), QStringLiteral("egg"), QStringLiteral("LOT1"), 5, "2027-03-31T00:00:00.000");
    db()->exec(QStringLiteral("UPDATE product_batches SET mrp = 120 WHERE id = 'b1'"));
    helper().insertPurchaseWithItems(purchase(QStringLiteral("p1"), 0),
        { bought(QStringLiteral("egg"), 5, QStringLiteral("pcs"), 10, QStringLiteral("lot1"),
            QStringLiteral("2027-03-31"), 120.005) });
    EXPECT_DOUBLE_EQ(batchQuantity(QStringLiteral("b1")), 10);

    struct Case
    {
        const char *batch;
        const char *expiry;
        double mrp;
        const char *message;
    };
    // Two records whose numbers differ only in case. Since batch numbers match without regard to
    // case, a delivery for DUP fits both and cannot be assigned to either.
    addBatch(QStringLiteral("d1"), QStringLiteral("egg"), QStringLiteral("DUP"), 1, nullptr);
    addBatch(QStringLiteral("d2"), QStringLiteral("egg"), QStringLiteral("dup"), 1, nullptr);
    // Each row trips one rule: another expiry date, then the right expiry with an MRP of 121
    // against 120, then a number that two records share.
    const Case cases[] = {
        { "LOT1", "2027-04-30", 0,
            "Batch LOT1 for \"Eggs\" already exists with a different expiry date. Check the bill before saving." },
        { "LOT1", "2027-03-31", 121,
            "Batch LOT1 for \"Eggs\" already has a different MRP. Check the batch details before saving." },
        { "DUP", "", 0,
            "More than one saved record exists for batch DUP of \"Eggs\". Review the batch before receiving stock." },
    };
    int n = 0;
    for (const Case &c : cases) {
        // The whole database is compared, so a refusal may leave neither a bill header nor a line,
        // movement or batch change behind.
        const QString before = dumpDatabase(*db());
        try {
            // Each attempt has a fresh id, so the refusal cannot be the one for a bill already
            // saved.
            helper().insertPurchaseWithItems(purchase(QStringLiteral("x%1").arg(n++), 0),
                { bought(QStringLiteral("egg"), 1, QStringLiteral("pcs"), 10, QString::fromLatin1(c.batch),
                    QString::fromLatin1(c.expiry), c.mrp) });
            // Records the failure and lets the loop go on to the remaining cases; FAIL() would
            // leave the test here.
            ADD_FAILURE() << c.message;
        } catch (const DatabaseStateError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(dumpDatabase(*db()), before);
    }
}

TEST_F(PurchasesTest, ProductsOwnBatchIsKeptBeforeANewOneArrives)
{
    // The number OLD is set on the product itself along with 10 pieces of stock. When NEW arrives,
    // those 10 need a batch record of their own, or the batches would add up to 4 against a stock
    // of 14.
    JsonMap own = JsonMap::object();
    own["batch_number"] = "OLD";
    addProduct(QStringLiteral("syrup"), QStringLiteral("Syrup"), 10, own);
    helper().insertPurchaseWithItems(purchase(QStringLiteral("p1"), 0),
        { bought(QStringLiteral("syrup"), 4, QStringLiteral("pcs"), 30, QStringLiteral("NEW")) });
    // Sorting by number puts NEW before OLD, which fixes the indexes used below.
    const auto batches = db::selectMaps(*db(),
        QStringLiteral("SELECT batch_number, quantity FROM product_batches "
                       "WHERE product_id = 'syrup' ORDER BY batch_number"));
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0]["batch_number"], "NEW");
    EXPECT_DOUBLE_EQ(batches[0]["quantity"].get<double>(), 4);
    EXPECT_EQ(batches[1]["batch_number"], "OLD");
    EXPECT_DOUBLE_EQ(batches[1]["quantity"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("syrup")), 14);
}

TEST_F(PurchasesTest, SameBillSavedTwiceIsRefused)
{
    helper().insertPurchaseWithItems(
        purchase(QStringLiteral("p1"), 100), { bought(QStringLiteral("egg"), 5, QStringLiteral("pcs"), 20) });
    // The same bill id again is refused as a whole, so stock stays at 5 and does not become 10.
    EXPECT_THROW(helper().insertPurchaseWithItems(purchase(QStringLiteral("p1"), 100),
                     { bought(QStringLiteral("egg"), 5, QStringLiteral("pcs"), 20) }),
        DatabaseStateError);
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("egg")), 5);
}

TEST_F(PurchasesTest, NewProductsAndSuppliersArriveWithTheBill)
{
    // The product and supplier do not exist yet and are handed over with the bill, whose line and
    // supplier_id already refer to them by id.
    DatabaseHelper::PurchaseExtras extras;
    JsonMap product = JsonMap::object();
    product["id"] = "rice";
    product["name"] = "Rice";
    // The unit is stored in its standard spelling, so "Kgs" is read back as "kg".
    product["unit"] = "Kgs";
    product["current_stock"] = 0.0;
    product["created_at"] = "2026-04-01T00:00:00.000";
    extras.newProducts.push_back(product);
    JsonMap supplier = JsonMap::object();
    supplier["id"] = "s2";
    supplier["name"] = "Agarwal";
    supplier["type"] = "vendor";
    extras.newSupplier = supplier;
    // The header still carries the name "Mehta" from purchase(), but supplier_id now points to s2.
    // The list shows "Agarwal", so the supplier's record decides the name.
    JsonMap bill = purchase(QStringLiteral("p1"), 500);
    bill["supplier_id"] = "s2";
    // 500 g against a product kept in kg adds 500 / 1000 = 0.5 to stock.
    helper().insertPurchaseWithItems(bill, { bought(QStringLiteral("rice"), 500, QStringLiteral("g"), 0.05) }, extras);
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("rice")), 0.5);
    EXPECT_EQ(
        db()->scalar(QStringLiteral("SELECT unit FROM products WHERE id = 'rice'")).toString(), QStringLiteral("kg"));
    const auto purchases = helper().getPurchases();
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_EQ(purchases[0]["supplier_name"], "Agarwal");
    // The bill is dated 1 April, outside May. QDateTime takes a null QTime as the start of the
    // day.
    EXPECT_EQ(
        helper().getPurchases(QDateTime(QDate(2026, 5, 1), QTime()), QDateTime(QDate(2026, 6, 1), QTime())).size(), 0u);
}

TEST_F(PurchasesTest, SupplierLinkNeverRewritesARealBill)
{
    // This bill also has an egg line, so a link that searched by product alone would find it and
    // overwrite it.
    helper().insertPurchaseWithItems(
        purchase(QStringLiteral("real"), 100), { bought(QStringLiteral("egg"), 5, QStringLiteral("pcs"), 20) });
    helper().linkProductToSupplier(QDate(2026, 4, 2), QString(), QString(), QStringLiteral("egg"), std::nullopt, 0, 50,
        0, QStringLiteral("  New Dairy "), QStringLiteral("99"));
    EXPECT_EQ(purchaseRow(QStringLiteral("real"))["supplier_id"], "s1");
    EXPECT_DOUBLE_EQ(purchaseRow(QStringLiteral("real"))["total_amount"].get<double>(), 100);
    // The link's id is made by the helper; with two purchases stored, whatever is not 'real' is
    // the link.
    const auto link = db::selectOne(*db(), QStringLiteral("SELECT * FROM purchases WHERE id <> 'real'"));
    ASSERT_TRUE(link);
    EXPECT_DOUBLE_EQ((*link)["total_amount"].get<double>(), 0) << "nothing typed as paid: nothing billed";
    EXPECT_EQ((*link)["status"], "paid");

    // A second link rewrites only the record the first one made.
    helper().linkProductToSupplier(QDate(2026, 4, 3), QStringLiteral("B9"), QString(), QStringLiteral("egg"),
        std::nullopt, 50, 50, 0, QStringLiteral("new dairy"), std::nullopt);
    // The count stays at 2 because the second call reused the link record. It typed 50 as paid, so
    // the total is now 50, and the blank method was stored as Cash.
    EXPECT_EQ(count(QStringLiteral("purchases")), 2);
    const auto relinked = db::selectOne(*db(), QStringLiteral("SELECT * FROM purchases WHERE id <> 'real'"));
    EXPECT_EQ((*relinked)["status"], "paid");
    EXPECT_DOUBLE_EQ((*relinked)["total_amount"].get<double>(), 50) << "the amount typed as paid";
    EXPECT_EQ((*relinked)["payment_method"], "Cash");
    EXPECT_EQ((*relinked)["reference_number"], "B9");
    // "  New Dairy " and "new dairy" are one contact once trimmed and compared without case, so
    // only Mehta and that dairy exist.
    EXPECT_EQ(count(QStringLiteral("contacts")), 2);
    // Neither link moved stock; the 5 eggs are from the real bill.
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("egg")), 5);
    // The link decides the supplier, although the real bill names Mehta for the same item. The
    // name is the one typed last, while the phone is from the first call, since the second gave
    // none.
    const auto supplier = helper().getSupplierForProduct(QStringLiteral("egg"));
    ASSERT_TRUE(supplier);
    EXPECT_EQ((*supplier)["supplier_name"], "new dairy");
    EXPECT_EQ((*supplier)["supplier_phone"], "99");
}

// Linking a supplier to an item already in the shop bills no stock x cost: the record
// names the supplier, moves no stock and leaves nothing owing; its amount is only what
// was typed as paid.
TEST_F(PurchasesTest, ASupplierLinkOwesNothingAndBillsOnlyWhatWasPaid)
{
    // The total follows what was paid and not cost times quantity: 50 x 40 = 2000 appears nowhere.
    // A payment of 300 bills 300, and a negative one counts as 0.
    const struct
    {
        double paid;
        double cost;
        double quantity;
        double total; // what the link record holds
    } cases[] = { { 0, 50, 40, 0 }, { 0, 50, 0, 0 }, { 300, 50, 40, 300 }, { -5, 50, 40, 0 } };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n);
        const QString item = QStringLiteral("item%1").arg(n++);
        JsonMap pcs = JsonMap::object();
        pcs["unit"] = "pcs";
        addProduct(item, item, c.quantity, pcs);
        helper().linkProductToSupplier(QDate(2026, 4, 2), QString(), QStringLiteral("UPI"), item, std::nullopt, c.paid,
            c.cost, c.quantity, QStringLiteral("Mehta"), std::nullopt);
        // The link's purchase is reached through its line, because the call does not hand back the
        // id it made.
        const auto link = db::selectOne(*db(),
            QStringLiteral("SELECT p.* FROM purchases p JOIN purchase_items pi ON pi.purchase_id = p.id "
                           "WHERE pi.product_id = ?"),
            { item });
        ASSERT_TRUE(link);
        EXPECT_EQ((*link)["supplier_id"], "s1") << "the saved vendor of that name";
        EXPECT_DOUBLE_EQ((*link)["total_amount"].get<double>(), c.total);
        EXPECT_DOUBLE_EQ((*link)["paid_amount"].get<double>(), c.total);
        EXPECT_DOUBLE_EQ((*link)["remaining_amount"].get<double>(), 0);
        EXPECT_DOUBLE_EQ((*link)["tax_amount"].get<double>(), 0);
        const auto line
            = db::selectOne(*db(), QStringLiteral("SELECT * FROM purchase_items WHERE product_id = ?"), { item });
        ASSERT_TRUE(line);
        EXPECT_DOUBLE_EQ((*line)["quantity"].get<double>(), 0) << "no goods came in through the link";
        EXPECT_DOUBLE_EQ((*line)["unit_cost"].get<double>(), c.cost);
        // The shop's own quantity, up to 40 here, must be the same after the link as before.
        EXPECT_DOUBLE_EQ(stock(item), c.quantity);
        const auto supplier = helper().getSupplierForProduct(item);
        ASSERT_TRUE(supplier);
        EXPECT_EQ((*supplier)["supplier_id"], "s1");
    }
    // Sums over all the links made in the loop, so one that left something owing would show here.
    EXPECT_DOUBLE_EQ(
        db()->scalar(QStringLiteral("SELECT COALESCE(SUM(remaining_amount), 0) FROM purchases"), {}).toDouble(), 0)
        << "no payable to the supplier";
    // A negative cost is refused, unlike the negative paid amount above, which is taken as 0.
    EXPECT_THROW(helper().linkProductToSupplier(QDate(2026, 4, 2), QString(), QString(), QStringLiteral("egg"),
                     std::nullopt, 0, -1, 5, QStringLiteral("Mehta"), std::nullopt),
        DatabaseException);
}

} // namespace
} // namespace tarvello::test
