// Product catalogue storage: opening stock, the unit guard, batches and reads.
#include "books_fixture.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "support/test_support.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFuture>

#include <nlohmann/json.hpp>

#include <cmath>

using namespace tarvello;
using tarvello::books::RowMap;

namespace {

// Runs CatalogueBook against an in-memory database and checks the outcome mainly by reading the
// tables with plain SQL, so a mistake in the class's own reads cannot hide one in its writes.
// Tests set up stock through the class, and use raw SQL for rows that other parts of the program
// would write, such as sales. The fixture counts change signals: a successful posting gives one,
// while reads, refused calls and raw SQL give none. GoogleTest builds a new fixture, and so an
// empty database, for each test.
class CatalogueTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Set after the base set-up, so that this clock is the one in force whatever the base
        // installs. With the time fixed, expiry dates used below, such as 2026-09-30, stay in the
        // future.
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 10), QTime(9, 0))));
    }

    RowMap product(const QString &id, const QString &name = QStringLiteral("Soap"))
    {
        RowMap p = RowMap::object();
        p["id"] = id.toStdString();
        p["name"] = name.toStdString();
        p["unit"] = "pcs";
        p["purchase_price"] = 10.0;
        p["selling_price"] = 15.0;
        // A marker value that differs from the opening stocks passed beside the map: a stored 99
        // shows that the stock came from the map, not from the argument.
        p["current_stock"] = 99.0;
        return p;
    }

    // Declared before the catalogue, which is initialised from its context. Both are built before
    // SetUp() runs, so the schema is created before the fixed clock is in place.
    test::BooksDatabase books;
    books::CatalogueBook catalogue { books.context };
};

TEST_F(CatalogueTest, OpeningStockOverridesTheMapAndWritesBothLedgerRows)
{
    // The argument 12 must win over the 99 in the map.
    catalogue.insertProduct(product(QStringLiteral("p1")), 12.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'p1'")).toDouble(), 12.0);
    // No WHERE clause is needed, as this is the only movement so far. The value() indexes below
    // follow this column order: 3 is new_quantity, 4 reference_id and 6 created_at.
    const auto movement = books.sql().select(QStringLiteral(
        "SELECT type, quantity, previous_quantity, new_quantity, reference_id, note, created_at FROM stock_movements"));
    ASSERT_EQ(movement.size(), 1u);
    EXPECT_EQ(movement[0].value(0).toString(), QStringLiteral("opening_stock"));
    EXPECT_EQ(movement[0].value(3).toDouble(), 12.0);
    EXPECT_EQ(movement[0].value(4).toString(), QStringLiteral("Initial Stock"));
    // Compared as text, so the product and its movement must carry the same moment in the same
    // format.
    EXPECT_EQ(
        movement[0].value(6).toString(), books.scalar(QStringLiteral("SELECT updated_at FROM products")).toString());
    EXPECT_EQ(
        books.scalar(QStringLiteral("SELECT type FROM inventory_transactions")).toString(), QStringLiteral("Opening"));
    // The product row and its two ledger rows count as one change, not three.
    EXPECT_EQ(books.signals, 1);

    // An opening stock of 0 is still an explicit value and overrides the 99, but it moves nothing,
    // so the movement count stays at 1.
    catalogue.insertProduct(product(QStringLiteral("p2")), 0.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'p2'")).toDouble(), 0.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM stock_movements")).toInt(), 1);
}

TEST_F(CatalogueTest, OwnerOfANewProduct)
{
    // The context reads userId through a callback when asked, so changing it here works although
    // the catalogue already exists.
    books.userId = QStringLiteral("acct-1");
    RowMap blank = product(QStringLiteral("a"));
    // A blank owner and the local placeholder are both replaced by the signed-in user; a real
    // other account, as in the third product, is kept.
    blank["user_id"] = "  ";
    RowMap local = product(QStringLiteral("b"));
    local["user_id"] = "local_default_user";
    RowMap other = product(QStringLiteral("c"));
    other["user_id"] = "acct-2";
    for (const auto &p : { blank, local, other })
        catalogue.insertProduct(p, 0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT user_id FROM products WHERE id = 'a'")).toString(),
        QStringLiteral("acct-1"));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT user_id FROM products WHERE id = 'b'")).toString(),
        QStringLiteral("acct-1"));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT user_id FROM products WHERE id = 'c'")).toString(),
        QStringLiteral("acct-2"));
}

TEST_F(CatalogueTest, BulkInsertTakesMissingStocksFromTheMapAndFailsWhole)
{
    // Two stocks for three products: a gets 1, b gets 2, and c falls back to the 99 in its map.
    // The third one also gets an opening movement, hence the count of 3 below.
    catalogue.insertProductsBatch(
        { product(QStringLiteral("a")), product(QStringLiteral("b")), product(QStringLiteral("c")) }, { 1.0, 2.0 });
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'c'")).toDouble(), 99.0);
    EXPECT_EQ(books
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE reference_id = "
                                         "'Smart Import Initial Stock'"))
                  .toInt(),
        3);
    EXPECT_EQ(books.signals, 1);

    RowMap bad = product(QStringLiteral("e"));
    bad["conversion_rate"] = 12.0; // a pack without its sub-unit
    try {
        // The valid product comes first, so that there is something to undo when the second is
        // refused. Rows in the message count from 1, so the second product is "Row 2".
        catalogue.insertProductsBatch({ product(QStringLiteral("d")), bad }, {});
        FAIL() << "a bad pack must refuse the import";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
            QStringLiteral("Row 2: Choose the contained/sub-unit before entering a pack quantity."));
    }
    // Neither product may remain, not even d, which is valid by itself.
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM products WHERE id IN ('d', 'e')")).toInt(), 0);
    EXPECT_EQ(books.signals, 1);
}

TEST_F(CatalogueTest, BillImportWritesNewProductsAndAdditionsInOnePosting)
{
    catalogue.insertProduct(product(QStringLiteral("old")), 4.0);
    // Drops the signal of the insert above, so the check at the end counts the import alone.
    books.signals = 0;
    // The same product is added to twice on purpose: the second addition must start from the
    // result of the first, 4 + 1500 = 1504 and then 1504 + 0.5 = 1504.5, rather than from the
    // stock read before the import.
    catalogue.importStock({ product(QStringLiteral("n1"), QStringLiteral("Tea")) }, { 6.0 },
        { { QStringLiteral("old"), 1500.0 }, { QStringLiteral("old"), 0.5 } }, QStringLiteral("Smart Import Update"));

    EXPECT_EQ(books.scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'n1'")).toDouble(), 6.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'old'")).toDouble(), 1504.5);
    // Both rows have the same product and type, so rowid gives the order in which they were
    // written.
    const auto moves = books.sql().select(QStringLiteral("SELECT type, quantity, previous_quantity, new_quantity, "
                                                         "reference_id, note FROM stock_movements WHERE item_id = "
                                                         "'old' AND type = 'manual_adjustment' ORDER BY rowid"));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].value(1).toDouble(), 1500.0);
    EXPECT_EQ(moves[0].value(2).toDouble(), 4.0);
    EXPECT_EQ(moves[0].value(3).toDouble(), 1504.0);
    EXPECT_EQ(moves[1].value(2).toDouble(), 1504.0);
    EXPECT_EQ(moves[1].value(3).toDouble(), 1504.5);
    EXPECT_EQ(moves[1].value(5).toString(), QStringLiteral("Smart Import Update"));
    // Additions go to the second ledger as well, one row for each, even though both concern one
    // product.
    EXPECT_EQ(books
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM inventory_transactions WHERE product_id = 'old' AND "
                                         "type = 'Adjustment' AND reference = 'Smart Import Update'"))
                  .toInt(),
        2);
    EXPECT_EQ(books
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE item_id = 'n1' AND type = "
                                         "'opening_stock'"))
                  .toInt(),
        1);
    EXPECT_EQ(books.signals, 1);
}

// Everything the import can touch, to compare before and after a refused posting.
QString importFootprint(test::BooksDatabase &books)
{
    // Joins the stock of each product and three row counts into one string, so a single comparison
    // shows a leftover product, a changed stock or a stray ledger or batch row. The inner ORDER BY
    // keeps the product list in a steady order.
    QStringList parts;
    for (const char *query : { "SELECT group_concat(id || ':' || current_stock, ',') FROM (SELECT * FROM products "
                               "ORDER BY id)",
             "SELECT COUNT(*) FROM stock_movements", "SELECT COUNT(*) FROM inventory_transactions",
             "SELECT COUNT(*) FROM product_batches" })
        parts.append(books.scalar(QString::fromLatin1(query)).toString());
    return parts.join(QLatin1Char('|'));
}

TEST_F(CatalogueTest, BillImportRefusedHalfWayStoresNothing)
{
    // These two inserts also write two ledger rows, which the trigger's threshold below counts on.
    catalogue.insertProduct(product(QStringLiteral("a")), 2.0);
    catalogue.insertProduct(product(QStringLiteral("b")), 3.0);
    books.signals = 0;
    const QString before = importFootprint(books);

    struct Case
    {
        const char *name;
        const char *trigger; // SQL run before the import, or nullptr
        std::vector<books::StockAddition> additions;
        // Only the start of the expected message, as the disk case ends in text from the database.
        QString error;
    };
    // The trigger looks at the count before an insert: two rows from the set-up, two for the new
    // products and one for the first addition make 5, so the row for the second addition is the
    // one that aborts. Changing the set-up or the number of new products means changing the 5. NaN
    // has its own case because a test such as "quantity <= 0" is false for it.
    const std::vector<Case> cases = {
        // The fifth ledger row (the second addition) fails: both new products and the first
        // addition are written by then.
        { "diskFailsHalfWay",
            "CREATE TRIGGER fail_half BEFORE INSERT ON inventory_transactions WHEN (SELECT COUNT(*) FROM "
            "inventory_transactions) >= 5 BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END",
            { { QStringLiteral("a"), 1.0 }, { QStringLiteral("b"), 1.0 } }, QStringLiteral("Addition 2: ") },
        { "goneProduct", nullptr, { { QStringLiteral("a"), 1.0 }, { QStringLiteral("gone"), 1.0 } },
            QStringLiteral("Addition 2: This item is no longer in the inventory.") },
        { "zero", nullptr, { { QStringLiteral("a"), 0.0 } },
            QStringLiteral("Addition 1: The quantity to add must be above 0.") },
        { "negative", nullptr, { { QStringLiteral("b"), -5.0 } },
            QStringLiteral("Addition 1: The quantity to add must be above 0.") },
        { "notANumber", nullptr, { { QStringLiteral("a"), std::nan("") } },
            QStringLiteral("Addition 1: The quantity to add must be above 0.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.trigger)
            books.sql().exec(QString::fromLatin1(c.trigger));
        try {
            catalogue.importStock({ product(QStringLiteral("n1")), product(QStringLiteral("n2")) }, { 5.0, 7.0 },
                c.additions, QStringLiteral("Smart Import Update"));
            // ADD_FAILURE lets the loop go on, so the trigger is still dropped and the other cases
            // still run; FAIL would leave the test here.
            ADD_FAILURE() << "the import must be refused";
        } catch (const std::runtime_error &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(c.error)) << error.what();
        }
        // A refused import leaves the tables as they were, so one snapshot taken before the loop
        // serves for every case, and n1 and n2 can be used again.
        EXPECT_EQ(importFootprint(books), before);
        EXPECT_EQ(books.signals, 0);
        // Left in place, the trigger would also act in the later cases and could hide their own
        // errors.
        if (c.trigger)
            books.sql().exec(QStringLiteral("DROP TRIGGER fail_half"));
    }
}

TEST_F(CatalogueTest, UnitGuardRefusesAChangeOnceThereIsStockOrHistory)
{
    struct Case
    {
        const char *name;
        const char *history; // SQL run before the update, or nullptr
        double stock;
        bool refused;
    };
    // Apart from "stock", the refused cases keep the stock at 0 and add one row to a single table,
    // so each shows that this table alone is enough to block the change. An opening stock of 0
    // writes no movement, which is why "clean" may change its unit.
    const Case cases[] = {
        { "clean", nullptr, 0, false },
        { "stock", nullptr, 5, true },
        { "sale",
            "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total) "
            "VALUES ('l', 'i', 'p', 1, 1, 1)",
            0, true },
        { "purchase",
            "INSERT INTO purchase_items (id, purchase_id, product_id, quantity, unit_cost, total) "
            "VALUES ('l', 'b', 'p', 1, 1, 1)",
            0, true },
        { "movement",
            "INSERT INTO stock_movements (id, user_id, item_id, type, quantity, previous_quantity, "
            "new_quantity, created_at) VALUES ('m', 'u', 'p', 'x', 1, 0, 1, 'now')",
            0, true },
        { "ledger",
            "INSERT INTO inventory_transactions (id, product_id, quantity, type, date) "
            "VALUES ('t', 'p', 1, 'x', 'now')",
            0, true },
        { "batch",
            "INSERT INTO product_batches (id, product_id, batch_number, created_at) "
            "VALUES ('b', 'p', 'B1', 'now')",
            0, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case keeps the history of one from blocking the next, and lets
        // them all use the id p.
        test::BooksDatabase fresh;
        books::CatalogueBook book(fresh.context);
        book.insertProduct(product(QStringLiteral("p")), c.stock);
        if (c.history)
            fresh.sql().exec(QString::fromUtf8(c.history));
        // A partial map: only the id and the unit are sent, so nothing else can be the cause of a
        // refusal.
        RowMap change = RowMap::object();
        change["id"] = "p";
        change["unit"] = "box";
        bool refused = false;
        try {
            book.updateProduct(change);
        } catch (const std::runtime_error &error) {
            refused = true;
            EXPECT_EQ(QString::fromUtf8(error.what()),
                QStringLiteral("Stock unit and pack conversion cannot be changed after stock or transaction "
                               "history exists. Use a controlled stock migration/adjustment instead."));
        }
        EXPECT_EQ(refused, c.refused);
        // An alias of the same unit is no change, with or without history.
        RowMap alias = RowMap::object();
        alias["id"] = "p";
        // Uses the unit the product has by now: still pcs after a refusal, box after an accepted
        // change. Capitals and outer spaces must not make it a different unit.
        alias["unit"] = refused ? " PCS " : " BOX ";
        EXPECT_NO_THROW(book.updateProduct(alias));
    }
}

TEST_F(CatalogueTest, UpdateNeverWritesStockFromAStaleForm)
{
    catalogue.insertProduct(product(QStringLiteral("p")), 10.0);
    // Written past the catalogue, so the form below still holds the old stock of 10.
    books.sql().execute(QStringLiteral("UPDATE products SET current_stock = 7 WHERE id = 'p'")); // a sale meanwhile
    RowMap form = product(QStringLiteral("p"), QStringLiteral("Soap Bar"));
    form["current_stock"] = 10.0;
    catalogue.updateProduct(form);
    // The 7 must survive while the new name is saved: an update takes the other fields from the
    // form but leaves the stock alone.
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT current_stock FROM products")).toDouble(), 7.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT name FROM products")).toString(), QStringLiteral("Soap Bar"));
}

TEST_F(CatalogueTest, UpdateKeepsTheMatchingBatchPricesInStep)
{
    catalogue.insertProduct(product(QStringLiteral("p")), 0.0);
    books.sql().exec(
        QStringLiteral("INSERT INTO product_batches (id, product_id, batch_number, quantity, mrp, created_at) "
                       "VALUES ('b1', 'p', 'AB12', 4, 20, 'x')"));
    RowMap form = RowMap::object();
    form["id"] = "p";
    // Differs from the stored AB12 in case and outer spaces, and must still find that batch.
    form["batch_number"] = "  ab12 ";
    form["mrp"] = 25.0;
    form["selling_price"] = 22.0;
    catalogue.updateProduct(form);
    const auto batch = books.sql().select(QStringLiteral("SELECT mrp, selling_price, quantity FROM product_batches"));
    EXPECT_EQ(batch[0].value(0).toDouble(), 25.0);
    EXPECT_EQ(batch[0].value(1).toDouble(), 22.0);
    // Prices follow the product, but the batch quantity stays at 4.
    EXPECT_EQ(batch[0].value(2).toDouble(), 4.0);
}

TEST_F(CatalogueTest, UpdateErrors)
{
    // An empty object without an id, as opposed to the unknown id tried next.
    RowMap none = RowMap::object();
    EXPECT_THROW(catalogue.updateProduct(none), std::runtime_error);
    RowMap missing = RowMap::object();
    missing["id"] = "nope";
    try {
        catalogue.updateProduct(missing);
        FAIL();
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Product nope was not found."));
    }
    EXPECT_EQ(books.signals, 0);
}

TEST_F(CatalogueTest, ListOrderOwnerFilterAndStaleReturnTags)
{
    books.userId = QStringLiteral("me");
    // One row for each rule: no owner, own, local placeholder, someone else's, inactive, and an
    // is_active of NULL, which counts as active. The rows are not inserted in the expected order.
    books.sql().exec(QStringLiteral(
        "INSERT INTO products (id, user_id, name, expiry_date, is_active, current_stock, tags, created_at) VALUES "
        "('n', NULL, 'Null expiry', NULL, NULL, 0, NULL, 'x'),"
        "('b', 'me', 'Blank expiry', '  ', 1, 0, NULL, 'x'),"
        "('e2', 'me', 'Later', '2027-01-01', 1, 3, 'fragile,returned_to_supplier', 'x'),"
        "('e1', 'local_default_user', 'Sooner', '2026-05-01', 1, 0, 'returned_to_supplier', 'x'),"
        "('other', 'someone', 'Theirs', NULL, 1, 0, NULL, 'x'),"
        "('off', 'me', 'Inactive', NULL, 0, 0, NULL, 'x')"));
    const auto rows = catalogue.getProducts();
    QStringList ids;
    for (const auto &row : rows)
        ids << books::text(row, "id");
    // Dated products come first, the soonest at the top: e1 in May 2026, then e2 in 2027. A NULL
    // and a blank expiry both go to the end. The other user's product and the inactive one are
    // left out.
    EXPECT_EQ(
        ids, (QStringList { QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("n"), QStringLiteral("b") }));
    // With 3 in stock again, the returned tag no longer holds and is dropped from the result,
    // while "fragile" stays; e1 has 0 in stock and keeps its tag.
    EXPECT_EQ(books::text(rows[1], "tags"), QStringLiteral("fragile"));
    EXPECT_EQ(books::text(rows[0], "tags"), QStringLiteral("returned_to_supplier")); // still out of stock
    EXPECT_EQ(books::number(rows[1], "calculated_stock"), 3.0);
    EXPECT_EQ(books.signals, 0);

    // Read one row at a time, the same rows come in the same order, told in advance.
    qsizetype told = -1;
    std::vector<JsonMap> taken;
    // The count starts at -1, so a row that arrived before the count callback would fail the check
    // inside the row callback.
    catalogue.forEachProduct([&](qsizetype count) { told = count; },
        [&](const JsonMap &row) {
            EXPECT_EQ(told, qsizetype(rows.size())) << "the count comes before the rows";
            taken.push_back(row);
        });
    EXPECT_EQ(told, qsizetype(rows.size()));
    EXPECT_EQ(taken, rows);
}

TEST_F(CatalogueTest, SalesQuantitiesCountPostedInvoicesOnly)
{
    // Quantities are chosen so that a wrong status shows in the sum: pending 2 and paid 3 give 5,
    // while the draft would add 50 and the cancelled one 70. The line with a blank product id
    // belongs to a counted invoice, so only its id can keep it out.
    books.sql().exec(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, status, created_at) VALUES "
        "('i1', '1', 'd', 'PENDING', 'x'), ('i2', '2', 'd', 'Paid', 'x'), ('i3', '3', 'd', 'Draft', 'x'),"
        "('i4', '4', 'd', 'CANCELLED', 'x');"
        "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total) VALUES "
        "('a', 'i1', 'p', 2, 1, 1), ('b', 'i2', 'p', 3, 1, 1), ('c', 'i3', 'p', 50, 1, 1), ('d', 'i4', 'p', 70, 1, 1),"
        "('e', 'i1', '', 9, 1, 1)"));
    const auto sold = catalogue.getProductSalesQuantities();
    // A size of 1 shows that the blank product id has no entry of its own.
    EXPECT_EQ(sold.size(), 1);
    EXPECT_EQ(sold.value(QStringLiteral("p")), 5.0);
}

TEST_F(CatalogueTest, OwnBatchIsMaterialisedOnceOnFirstRead)
{
    RowMap p = product(QStringLiteral("p"));
    // Stored with outer spaces to show that the batch comes back trimmed, as B7.
    p["batch_number"] = " B7 ";
    p["expiry_date"] = "2026-09-30";
    catalogue.insertProduct(p, 0.0);
    // This read writes: the product has a batch number but no batch row yet, so one is created.
    // With an opening stock of 0 its status is "depleted", and the plain date becomes a date with
    // time.
    const auto first = catalogue.getProductBatches(QStringLiteral("p"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(books::text(first[0], "batch_number"), QStringLiteral("B7"));
    EXPECT_EQ(books::text(first[0], "status"), QStringLiteral("depleted"));
    EXPECT_EQ(books::text(first[0], "expiry_date"), QStringLiteral("2026-09-30T00:00:00.000"));
    const auto second = catalogue.getProductBatches(QStringLiteral("p"));
    ASSERT_EQ(second.size(), 1u);
    // The same id shows that the second read found the stored row instead of making another.
    EXPECT_EQ(books::text(second[0], "id"), books::text(first[0], "id"));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT user_id FROM product_batches")).toString(),
        QStringLiteral("local_default_user"));

    // Without a batch number there is nothing to create, so the list is empty and the table keeps
    // its single row.
    catalogue.insertProduct(product(QStringLiteral("q")), 0.0);
    EXPECT_TRUE(catalogue.getProductBatches(QStringLiteral("q")).empty());
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM product_batches")).toInt(), 1);
}

TEST_F(CatalogueTest, BatchesOfManyProductsComeInChunks)
{
    QStringList ids;
    // One transaction around the 2000 inserts, so that SQLite does not commit after each.
    books.sql().exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < 2000; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        ids << id;
        // Odd products carry a batch number of their own, even ones have NULL.
        books.sql().execute(QStringLiteral("INSERT INTO products (id, name, batch_number, current_stock, created_at) "
                                           "VALUES (?, 'x', ?, 1, 'x')"),
            { id, i % 2 ? QVariant(QStringLiteral("OWN")) : QVariant() });
        // Multiples of 4 are even, so no product has both a stored batch and one of its own, and
        // the two groups simply add up.
        if (i % 4 == 0)
            books.sql().execute(QStringLiteral("INSERT INTO product_batches (id, product_id, batch_number, created_at) "
                                               "VALUES (?, ?, 'B', 'x')"),
                { QStringLiteral("b%1").arg(i), id });
    }
    books.sql().exec(QStringLiteral("COMMIT"));
    // 2000 ids exceed the 999 bound values that older SQLite builds allow in one statement, so a
    // single query with one placeholder for each id could fail.
    const auto batches = catalogue.getProductBatchesForProducts(ids);
    // 500 stored batches and 1000 materialised own batches (odd products).
    EXPECT_EQ(batches.size(), 1500u);
    EXPECT_TRUE(catalogue.getProductBatchesForProducts({}).empty());
}

// Fetches that overlap (the counter's search fetches at every keystroke) store a product's
// own batch once, under the same id.
TEST_F(CatalogueTest, OverlappingFetchesStoreTheOwnBatchOnce)
{
    RowMap p = product(QStringLiteral("p"));
    p["batch_number"] = "OWN";
    catalogue.insertProduct(p, 4.0);
    QList<QFuture<std::size_t>> fetches;
    for (int i = 0; i < 8; ++i) {
        // Each task makes its own CatalogueBook on the shared context, so an object of its own
        // cannot be what keeps the fetches apart.
        fetches.append(QtConcurrent::run([this] {
            return books::CatalogueBook(books.context).getProductBatchesForProducts({ QStringLiteral("p") }).size();
        }));
    }
    // result() blocks until its task ends and passes on an exception thrown there. The tasks use
    // the fixture, so they must be finished before the counts below and before the test ends.
    for (auto &fetch : fetches)
        EXPECT_EQ(fetch.result(), 1u);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM product_batches")).toInt(), 1);
    // The id is built from the product's id, so overlapping fetches arrive at the same one rather
    // than each adding a row.
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT id FROM product_batches")).toString(), QStringLiteral("own_batch_p"));
}

TEST_F(CatalogueTest, DeleteDeactivatesAProductWithHistoryAndKeepsIt)
{
    catalogue.insertProduct(product(QStringLiteral("p")), 3.0);
    // The sale line is what makes the product one with history; it is written directly and gives
    // no signal.
    books.sql().exec(
        QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total) "
                       "VALUES ('l', 'i', 'p', 1, 1, 1)"));
    // Taken before the deletion, to show that the movements are left untouched.
    const int movements = books.scalar(QStringLiteral("SELECT COUNT(*) FROM stock_movements")).toInt();
    catalogue.deleteProduct(QStringLiteral("p"));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT is_active FROM products WHERE id = 'p'")).toInt(), 0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM stock_movements")).toInt(), movements);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM invoice_items")).toInt(), 1);
    // The row is still stored, but lists no longer show it.
    EXPECT_TRUE(catalogue.getProducts().empty());
    // One signal for the insert and one for the deletion.
    EXPECT_EQ(books.signals, 2);
}

TEST_F(CatalogueTest, DeleteErasesAProductWithoutHistory)
{
    catalogue.insertProduct(product(QStringLiteral("p")), 0.0);
    // Makes sure the starting point holds: an opening movement would count as history, and the
    // deletion would then only deactivate the product.
    ASSERT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM stock_movements")).toInt(), 0);
    catalogue.deleteProduct(QStringLiteral("p"));
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toInt(), 0);
    EXPECT_EQ(books.signals, 2);
}

} // namespace
