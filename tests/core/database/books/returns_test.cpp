// Supplier returns: drafts, dispatch with stock out and capped debit-note offsets.
#include "books_fixture.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::books::RowMap;

namespace {

// Drives a supplier return through its two states. createPurchaseReturn stores a draft, or
// dispatches at once if the header says so, and dispatchPurchaseReturn sends a stored draft.
// Stock, batches, movements, tags and supplier bills are then read with plain SQL, so the checks
// do not rely on the book's own reads.
class ReturnsTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 10), QTime(9, 0))));
        // Product p has 3 in stock but only 1 in its batch, and the batch number is padded and in
        // mixed case. Product q already has the returned_to_supplier tag among unevenly spaced
        // ones. The dispatch test relies on all of these.
        books.sql().exec(
            QStringLiteral("INSERT INTO products (id, name, current_stock, tags, created_at) VALUES "
                           "('p', 'Cream', 3, NULL, 'x'), ('q', 'Gel', 10, 'otc , returned_to_supplier,  cold', 'x');"
                           "INSERT INTO product_batches (id, product_id, batch_number, quantity, created_at) VALUES "
                           "('b', 'p', ' lotA ', 1, 'x')"));
    }

    // The batch key is left out altogether when none is given, and no reason is ever set, so the
    // draft test can check the default one.
    RowMap item(const QString &product, double quantity, const QString &batch = {})
    {
        RowMap i = RowMap::object();
        i["product_id"] = product.toStdString();
        i["quantity"] = quantity;
        if (!batch.isEmpty())
            i["batch_number"] = batch.toStdString();
        return i;
    }

    // Sets neither status nor return number, so a return made from it is a draft with a generated
    // number unless the test adds them. Without a supplier there are no bills to offset.
    RowMap header(double total, const QString &supplier = {})
    {
        RowMap h = RowMap::object();
        h["total_amount"] = total;
        if (!supplier.isEmpty())
            h["supplier_id"] = supplier.toStdString();
        return h;
    }

    // The bill belongs to supplier 's' and is marked unpaid even when paid equals total; only the
    // amounts show that it is settled.
    void addBill(const QString &id, double total, double paid, const QString &date)
    {
        books.sql().execute(
            QStringLiteral("INSERT INTO purchases (id, supplier_id, date, total_amount, paid_amount, "
                           "remaining_amount, status, created_at) VALUES (?, 's', ?, ?, ?, ?, 'unpaid', 'x')"),
            { id, date, total, paid, total - paid });
    }

    // Declared before the book, which is built from its context.
    test::BooksDatabase books;
    books::ReturnsBook returns { books.context };
};

// Besides leaving stock and signals alone, this pins the defaults that the book fills in: status
// draft, a number starting with DN-, and expired as the reason of an item.
TEST_F(ReturnsTest, DraftChangesNothingAndRaisesNoSignal)
{
    const QString id = returns.createPurchaseReturn({ item(QStringLiteral("p"), 2) }, header(100));
    EXPECT_EQ(books.signals, 0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT status FROM purchase_returns")).toString(), QStringLiteral("draft"));
    EXPECT_TRUE(books.scalar(QStringLiteral("SELECT return_number FROM purchase_returns"))
                    .toString()
                    .startsWith(QStringLiteral("DN-")));
    EXPECT_EQ(
        books.scalar(QStringLiteral("SELECT reason FROM purchase_return_items")).toString(), QStringLiteral("expired"));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'p'")).toDouble(), 3.0);
    EXPECT_EQ(returns.getPurchaseReturnItems(id).size(), 1u);
}

// A header with the status dispatched does it all in the one create call and raises one signal.
// Product p has 3 of the 5 asked, so it ends at 0 and gains the tag. Product q goes from 10 to 8
// and, still having stock, loses it, and its other tags come back without the stray spaces. LOTA
// finds the batch ' lotA ', whose 1 is less than the 3 that left and stops at 0.
TEST_F(ReturnsTest, DispatchTakesStockAndTagsAndWritesTheLedger)
{
    RowMap h = header(0);
    h["status"] = "dispatched";
    returns.createPurchaseReturn({ item(QStringLiteral("p"), 5, QStringLiteral("LOTA")), item(QStringLiteral("q"), 2),
                                     item(QStringLiteral("q"), 0) },
        h);
    EXPECT_EQ(
        books.scalar(QStringLiteral("SELECT status FROM purchase_returns")).toString(), QStringLiteral("dispatched"));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'p'")).toDouble(), 0.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT tags FROM products WHERE id = 'p'")).toString(),
        QStringLiteral("returned_to_supplier"));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT tags FROM products WHERE id = 'q'")).toString(),
        QStringLiteral("otc,cold"));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT quantity FROM product_batches")).toDouble(), 0.0);
    const auto movement = books.sql().select(
        QStringLiteral("SELECT quantity, previous_quantity, new_quantity FROM stock_movements WHERE item_id = 'p'"));
    ASSERT_EQ(movement.size(), 1u);
    EXPECT_EQ(movement[0].value(0).toDouble(), -3.0); // what left, not the 5 asked
    EXPECT_EQ(movement[0].value(1).toDouble(), 3.0);
    EXPECT_EQ(movement[0].value(2).toDouble(), 0.0);
    // The ledger row takes what left the shelf: 3 of the 5 asked.
    EXPECT_EQ(books
                  .scalar(QStringLiteral("SELECT quantity FROM inventory_transactions WHERE product_id = 'p' "
                                         "AND type = 'Return Out'"))
                  .toDouble(),
        3.0);
    // One movement each for p and q. The third item has quantity 0 and must leave no row.
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM stock_movements")).toInt(), 2);
    EXPECT_EQ(books.signals, 1);
}

// A dispatch of 25 with 10 on hand: the movement, the ledger and the batch all take the 10
// that left, so the stock history sums to the stock.
TEST_F(ReturnsTest, ACappedDispatchWritesWhatLeftEverywhere)
{
    // The batch holds 15, more than the 10 in stock, so it shows which figure is taken from it: 15
    // - 10 leaves 5, while the 25 asked would leave 0. The purchase movement of 10 accounts for
    // the opening stock, so that the history can be summed.
    books.sql().exec(QStringLiteral(
        "INSERT INTO products (id, name, current_stock, created_at) VALUES ('r', 'Soap', 10, 'x');"
        "INSERT INTO product_batches (id, product_id, batch_number, quantity, created_at) VALUES "
        "('rb', 'r', 'L1', 15, 'x');"
        "INSERT INTO stock_movements (id, user_id, item_id, type, quantity, previous_quantity, new_quantity, "
        "created_at) VALUES ('m0', 'u', 'r', 'purchase', 10, 0, 10, '2026-03-01T09:00:00.000')"));
    RowMap h = header(0);
    h["status"] = "dispatched";
    returns.createPurchaseReturn({ item(QStringLiteral("r"), 25, QStringLiteral("l1")) }, h);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'r'")).toDouble(), 0.0);
    EXPECT_EQ(books
                  .scalar(QStringLiteral("SELECT quantity FROM stock_movements WHERE item_id = 'r' AND type = "
                                         "'return_to_supplier'"))
                  .toDouble(),
        -10.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT quantity FROM product_batches WHERE id = 'rb'")).toDouble(), 5.0);
    // The history adds up as 10 - 10 = 0. Writing the 25 asked would give -15 against a stock of
    // 0.
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT SUM(quantity) FROM stock_movements WHERE item_id = 'r'")).toDouble(),
        books.scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'r'")).toDouble());
    // The stored return line is cut down too, from the 25 asked to the 10 that left.
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT quantity FROM purchase_return_items")).toDouble(), 10.0);
}

// The newest bill owes 900 - 200 = 700 and the older one 500, and the newest is settled first. A
// return of 800 puts 700 on it, making 900 paid, and 100 on the older. One of 2000 stops at 700 +
// 500 = 1200, and the other 800 is not recorded as a payment.
TEST_F(ReturnsTest, OffsetIsCappedAtWhatTheBillsOwe)
{
    struct Case
    {
        const char *name;
        double total;
        double expectPaidNewest;
        double expectPaidOlder;
        double expectPayments;
    };
    const Case cases[] = {
        { "within the newest bill", 300, 500, 0, 300 },
        { "spills into the older bill", 800, 900, 100, 800 },
        { "more than all bills owe", 2000, 900, 500, 1200 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The bills have the same ids in every case, and the payments are summed over the whole
        // table, so each case starts from an empty database.
        test::BooksDatabase fresh;
        books::ReturnsBook book(fresh.context);
        fresh.sql().exec(QStringLiteral("INSERT INTO purchases (id, supplier_id, date, total_amount, paid_amount, "
                                        "remaining_amount, status, created_at) "
                                        "VALUES ('new', 's', '2026-03-01', 900, 200, 700, 'partially_paid', 'x'),"
                                        "       ('old', 's', '2026-02-01', 500, 0, 500, 'unpaid', 'x')"));
        RowMap h = header(c.total, QStringLiteral("s"));
        h["return_number"] = "DN-7";
        // The return has no items: the offset comes from the total in the header, so no stock is
        // needed here.
        book.dispatchPurchaseReturn(book.createPurchaseReturn({}, h));
        EXPECT_EQ(fresh.scalar(QStringLiteral("SELECT paid_amount FROM purchases WHERE id = 'new'")).toDouble(),
            c.expectPaidNewest);
        EXPECT_EQ(fresh.scalar(QStringLiteral("SELECT paid_amount FROM purchases WHERE id = 'old'")).toDouble(),
            c.expectPaidOlder);
        // Summed, because a return that spills over is not bound to be a single payment. The
        // number ties the payments to this return.
        EXPECT_EQ(fresh
                      .scalar(QStringLiteral("SELECT SUM(amount) FROM purchase_payments WHERE payment_method = "
                                             "'Debit Note' AND reference_number = 'DN-7'"))
                      .toDouble(),
            c.expectPayments);
    }
}

// The bill is marked unpaid but has 400 of 400 paid, so what is owed has to come from the amounts.
// The return is still dispatched, with no payment row and no overpaid bill.
TEST_F(ReturnsTest, SettledSupplierGetsNoPhantomPayment)
{
    addBill(QStringLiteral("b"), 400, 400, QStringLiteral("2026-03-01"));
    returns.dispatchPurchaseReturn(returns.createPurchaseReturn({}, header(250, QStringLiteral("s"))));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_payments")).toInt(), 0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT paid_amount FROM purchases")).toDouble(), 400.0);
    EXPECT_EQ(
        books.scalar(QStringLiteral("SELECT status FROM purchase_returns")).toString(), QStringLiteral("dispatched"));
}

TEST_F(ReturnsTest, DispatchTwiceOrOfAnUnknownReturnChangesNothing)
{
    const QString id = returns.createPurchaseReturn({ item(QStringLiteral("q"), 1) }, header(0));
    returns.dispatchPurchaseReturn(id);
    returns.dispatchPurchaseReturn(id);
    returns.dispatchPurchaseReturn(QStringLiteral("nope"));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'q'")).toDouble(), 9.0);
    // Creating the draft raises no signal, so the three come from the three dispatch calls. Even a
    // repeated or unknown one raises its signal, though it changes no stock.
    EXPECT_EQ(books.signals, 3);
}

TEST_F(ReturnsTest, RegisterOwnersAndGroupedReads)
{
    books.userId = QStringLiteral("me");
    RowMap mine = header(0);
    mine["user_id"] = "me";
    mine["return_number"] = "DN-1";
    RowMap orphan = header(0);
    orphan["user_id"] = nullptr;
    orphan["return_number"] = "DN-2";
    returns.createPurchaseReturn({ item(QStringLiteral("p"), 1, QStringLiteral("A")) }, mine);
    const QString orphanId
        = returns.createPurchaseReturn({ item(QStringLiteral("p"), 2, QStringLiteral("A")) }, orphan);
    // Makes the owner NULL for certain, whatever the create call stored for it.
    books.sql().execute(QStringLiteral("UPDATE purchase_returns SET user_id = NULL WHERE id = ?"), { orphanId });
    // The register lists the current user's returns and leaves out the one without an owner. The
    // grouped reads below go by product and count both.
    EXPECT_EQ(returns.getPurchaseReturns().size(), 1u);
    // Drafts have not left the shop: the grouped reads count dispatched returns only.
    EXPECT_TRUE(returns.getProductReturnsForProducts({ QStringLiteral("p") }).empty());
    EXPECT_TRUE(returns.getBatchReturnHistory(QStringLiteral("p")).empty());
    // Only the status is set, without a real dispatch, because these reads depend on the status
    // and not on stock having moved.
    books.sql().execute(QStringLiteral("UPDATE purchase_returns SET status = 'dispatched'"));
    EXPECT_EQ(returns.getProductReturnsForProducts({ QStringLiteral("p") }).size(), 2u);
    // An empty list of products gives nothing; it does not stand for all products.
    EXPECT_TRUE(returns.getProductReturnsForProducts({}).empty());
    // Both returns name batch A, yet they stay two entries instead of being added into one.
    EXPECT_EQ(returns.getBatchReturnHistory(QStringLiteral("p")).size(), 2u);
}

// A batch matches a bill line when the trimmed number, without case, and the expiry day agree; the
// time in x1's expiry is ignored. So l1 gets the 2 of x1 and not 7, since x2 has the same number
// but expires in 2027. The blank batch number of l2 matches nothing and gives 0, not the stock of
// the whole product. The supplier name comes from the contact, as the bill stores none.
TEST_F(ReturnsTest, SourceRowsSumMatchingBatches)
{
    books.sql().exec(QStringLiteral(
        "INSERT INTO contacts (id, name, type, created_at) VALUES ('s', 'Acme', 'vendor', 'x');"
        "INSERT INTO purchases (id, supplier_id, date, created_at) VALUES ('bill', 's', '2026-03-01', 'x');"
        "INSERT INTO purchase_items (id, purchase_id, product_id, quantity, unit_cost, total, batch_number, "
        "expiry_date) "
        "VALUES ('l1', 'bill', 'p', 4, 10, 40, 'B1', '2026-12-31'), ('l2', 'bill', 'p', 1, 10, 10, '  ', NULL);"
        "INSERT INTO product_batches (id, product_id, batch_number, quantity, expiry_date, created_at) VALUES "
        "('x1', 'p', ' b1 ', 2, '2026-12-31T00:00:00.000', 'x'), ('x2', 'p', 'B1', 5, '2027-01-31', 'x')"));
    const auto rows = returns.getSupplierReturnSourceRows();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto &row : rows) {
        EXPECT_EQ(books::text(row, "supplier_name"), QStringLiteral("Acme"));
        EXPECT_EQ(books::number(row, "current_batch_stock"),
            books::text(row, "purchase_item_id") == QLatin1String("l1") ? 2.0 : 0.0);
    }
}

} // namespace
