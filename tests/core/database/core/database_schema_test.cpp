// The schema ensured on every open: tables, columns, indexes, and the data repairs.
#include "database_test_support.h"

#include <QtCore/QDir>

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// Checks what opening the store file does to it: which tables, columns and indexes exist
// afterwards, and how the data repairs change rows. Apart from the fresh-file check, each test
// puts the file in some state, closes and opens it again through reopen(), then reads the outcome
// back with SQL. The repairs run as part of the open, so rows written after it are not repaired
// until the next one. Row ids are the link between a seeded case and its expectation.
class DatabaseSchemaTest : public DatabaseTest
{
protected:
    // The name filter drops SQLite's own objects, such as the sqlite_autoindex_ entries behind a
    // PRIMARY KEY, so a count of the result covers just what the schema code made. The type is
    // bound as a parameter and is 'table' or 'index' here.
    QStringList names(const QString &type)
    {
        QStringList list;
        for (const auto &row : db()->select(
                 QStringLiteral(
                     "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name"),
                 { type }))
            list.append(row.value(0).toString());
        return list;
    }
    // Must name the same file the helper opens, because the older-file test builds that file by
    // hand before the helper gets to it.
    QString livePath() const { return QDir(storeFolder()).filePath(QStringLiteral("dodozer.uz")); }
    // The result of db() is dropped on purpose: the call is there to open the file again at once,
    // so the schema work and repairs have run by the time this returns.
    void reopen()
    {
        helper().closeAndReset();
        db();
    }
};

TEST_F(DatabaseSchemaTest, FreshFileGetsEveryTableColumnAndIndex)
{
    // The count and the name list work together: 35 names are looked up and the total must be 35,
    // so an extra table fails as surely as a lost one. A new table needs both places changed.
    const QStringList tables = names(QStringLiteral("table"));
    EXPECT_EQ(tables.size(), 35) << tables.join(QLatin1Char(',')).toStdString();
    for (const char *table :
        { "contacts", "doctors", "settings", "products", "product_batches", "stock_movements", "inventory_transactions",
            "stock_transactions", "invoices", "invoice_items", "invoice_payments", "quotations", "purchases",
            "purchase_items", "purchase_payments", "purchase_returns", "purchase_return_items", "expenses",
            "expense_categories", "compliance_profiles", "compliance_suppliers", "compliance_product_rules",
            "compliance_invoice_records", "compliance_audit", "compliance_statement_imports", "sale_totals",
            "sale_totals_waiting", "sale_totals_bills", "sale_totals_days", "sale_totals_months", "sale_totals_slabs",
            "sale_totals_years", "sale_totals_slab_years", "sale_totals_states", "sale_totals_fill" })
        EXPECT_TRUE(tables.contains(QLatin1String(table))) << table;

    // Exact counts, so a column added to one of these four tables must be counted here too. The 44
    // for invoices comes back in the older-file test, where an upgraded table has to reach the
    // same width as a fresh one.
    EXPECT_EQ(db()->columnNames(QStringLiteral("invoices")).size(), 44);
    EXPECT_EQ(db()->columnNames(QStringLiteral("invoice_items")).size(), 21);
    EXPECT_EQ(db()->columnNames(QStringLiteral("products")).size(), 34);
    EXPECT_EQ(db()->columnNames(QStringLiteral("contacts")).size(), 21);
    EXPECT_TRUE(db()->columnNames(QStringLiteral("purchase_payments")).contains(QStringLiteral("reference_number")));
    EXPECT_TRUE(db()->columnNames(QStringLiteral("doctors")).contains(QStringLiteral("shortcut_key")));

    // Unlike the tables, the indexes are checked for presence alone; one that is not in this list
    // does not fail the test.
    const QStringList indexes = names(QStringLiteral("index"));
    for (const char *index : { "idx_stock_movements_item", "idx_stock_movements_user", "idx_products_user",
             "idx_invoices_user", "idx_invoices_contact", "idx_invoices_cust_name", "idx_contacts_user",
             "idx_contacts_name", "idx_doctors_user", "idx_doctors_name", "compliance_records_user",
             "idx_invoice_items_invoice", "idx_inventory_transactions_product", "idx_purchase_items_purchase",
             "idx_product_batches_product", "idx_invoice_payments_invoice", "idx_invoices_date",
             "idx_invoices_date_sales", "idx_products_line_figures" })
        EXPECT_TRUE(indexes.contains(QLatin1String(index))) << index;
}

TEST_F(DatabaseSchemaTest, OpeningAgainChangesNothing)
{
    // Gives the repairs a row with stock and tags to look at. Columns left out here take their
    // schema defaults.
    db()->execute(QStringLiteral("INSERT INTO products (id, name, created_at, current_stock, tags) "
                                 "VALUES ('p1', 'Soap', '2026-01-01', 4, 'a,b')"));
    reopen();
    // The baseline is dumped after one reopen, so anything that open does to the new row is
    // already in it. The next open must then leave the dump identical, which holds the open-time
    // work to being repeatable.
    const QString first = dumpDatabase(*db());
    reopen();
    EXPECT_EQ(dumpDatabase(*db()), first);
}

TEST_F(DatabaseSchemaTest, OlderFileIsCompletedOverTwoOpens)
{
    // SQLite creates a missing file but not a missing folder, so the folder has to be there before
    // the raw open.
    QDir().mkpath(storeFolder());
    {
        // Opened past the helper, so none of the schema work touches the file yet. The inner block
        // ends the life of this connection before db() opens the same file.
        auto old = sqlite::DatabaseFactory::open(livePath());
        // An old layout: invoices has 8 columns and no customer_name or user_id, doctors has no
        // shortcut_key, and tables such as contacts and invoice_items do not exist at all. The one
        // invoice is there to show what an existing row gets when columns are added.
        old->exec(QStringLiteral(
            "CREATE TABLE invoices (id TEXT PRIMARY KEY, invoice_number TEXT NOT NULL, date TEXT NOT NULL, "
            "contact_id TEXT, status TEXT NOT NULL, payment_method TEXT, notes TEXT, created_at TEXT NOT NULL);"
            "CREATE TABLE products (id TEXT PRIMARY KEY, name TEXT NOT NULL, sku TEXT, category TEXT, tags TEXT, "
            "min_stock INTEGER DEFAULT 0, max_stock INTEGER, track_stock INTEGER DEFAULT 1, image_path TEXT, "
            "created_at TEXT NOT NULL);"
            "CREATE TABLE doctors (id TEXT PRIMARY KEY, user_id TEXT, name TEXT NOT NULL, created_at TEXT NOT NULL);"
            "INSERT INTO invoices VALUES ('i1', 'INV-1', '2025-01-01', NULL, 'paid', 'Cash', NULL, '2025-01-01');"
            "PRAGMA user_version = 1;"));
    }
    // First open: the customer-name index fails before the open list adds its column.
    EXPECT_TRUE(db()->columnNames(QStringLiteral("invoices")).contains(QStringLiteral("customer_name")));
    // The gap is the expected state after one open, not a tolerated failure: the index needs
    // customer_name, which arrived too late in that same open.
    EXPECT_FALSE(names(QStringLiteral("index")).contains(QStringLiteral("idx_invoices_cust_name")));
    // The doctors table is still in its old shape here as well; its column comes with the second
    // open.
    EXPECT_FALSE(db()->columnNames(QStringLiteral("doctors")).contains(QStringLiteral("shortcut_key")));
    // invoice_items was missing from the old file, so it was created with its full set of columns
    // and could be indexed straight away. The failed customer-name index did not keep this one
    // from being built.
    EXPECT_TRUE(names(QStringLiteral("index")).contains(QStringLiteral("idx_invoice_items_invoice")));
    reopen();
    // customer_name is now present when the indexes are made, so the step that failed before
    // succeeds.
    EXPECT_TRUE(names(QStringLiteral("index")).contains(QStringLiteral("idx_invoices_cust_name")));
    EXPECT_TRUE(names(QStringLiteral("index")).contains(QStringLiteral("idx_doctors_name")));
    EXPECT_TRUE(db()->columnNames(QStringLiteral("doctors")).contains(QStringLiteral("shortcut_key")));
    EXPECT_EQ(db()->columnNames(QStringLiteral("invoices")).size(), 44);
    // The invoice was written before user_id existed, so its owner has to be filled in. The value
    // is the same one currentUserId() gives when no account is stored, which keeps old rows with
    // the local user.
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT user_id FROM invoices WHERE id = 'i1'")).toString(),
        QStringLiteral("local_default_user"));
}

// Payments towards an opening amount once lowered the opening itself. Opening the file
// gives each such payment back to its opening (kept as entered from then on) and marks the
// row as an opening payment, so every due reads as before; a second open changes nothing.
TEST_F(DatabaseSchemaTest, OldOpeningPaymentsGiveTheOpeningBackOnceAndDuesStay)
{
    auto d = db();
    // Three starting points. c-old and v-old hold openings already lowered by their payments, with
    // those payments' link columns empty. c-new is in the new form, its payment marked and its
    // opening untouched. The lp2 note goes on after the fixed phrase, so the match cannot demand
    // an equal note; the 'odd' row has an empty link too, but another note.
    d->exec(QStringLiteral(
        "INSERT INTO contacts (id, name, type, opening_reridar, opening_reridar_type, created_at) VALUES "
        " ('c-old', 'Kavita', 'customer', 600, 'dr', 'x'), ('v-old', 'Navkar', 'vendor', 300, 'cr', 'x'),"
        " ('c-new', 'Asha', 'customer', 1000, 'dr', 'x');"
        "INSERT INTO invoice_payments (id, invoice_id, contact_id, customer_name, amount, note, date, created_at) "
        "VALUES ('lp1', '', 'c-old', 'Kavita', 250, 'On account (opening amount)', 'd', 'd'),"
        " ('lp2', '', 'c-old', 'Kavita', 150, 'On account (opening amount) • old khata', 'd', 'd'),"
        " ('odd', '', 'c-new', 'Asha', 70, 'Cash sale', 'd', 'd'),"
        " ('np1', 'opening_reridar', 'c-new', 'Asha', 100, 'On account (opening amount)', 'd', 'd');"
        "INSERT INTO purchase_payments (id, purchase_id, supplier_id, supplier_name, amount, note, date, created_at) "
        "VALUES ('lpp', '', 'v-old', 'Navkar', 500, 'On account (opening amount)', 'd', 'd');"));
    // Lets go of the test's own handle first, so it does not keep the old connection alive across
    // the reopen.
    d.reset();
    // Run after the first and the second reopen with the same numbers. Were the payments given
    // back twice, c-old would read 1400 the second time instead of 1000.
    const auto check = [&] {
        auto value = [&](const char *sql) { return db()->scalar(QString::fromLatin1(sql)); };
        // 600 left plus the payments of 250 and 150 gives 1000. For the vendor, 300 plus 500 from
        // purchase_payments gives 800. c-new stays at 1000, since its payment of 100 was already
        // marked and must not be added again.
        EXPECT_DOUBLE_EQ(value("SELECT opening_reridar FROM contacts WHERE id = 'c-old'").toDouble(), 1000);
        EXPECT_DOUBLE_EQ(value("SELECT opening_reridar FROM contacts WHERE id = 'v-old'").toDouble(), 800);
        EXPECT_DOUBLE_EQ(value("SELECT opening_reridar FROM contacts WHERE id = 'c-new'").toDouble(), 1000);
        // lp1 and lp2 are newly marked and np1 was marked from the start, which makes three.
        EXPECT_EQ(value("SELECT COUNT(*) FROM invoice_payments WHERE invoice_id = 'opening_reridar'").toInt(), 3);
        EXPECT_EQ(value("SELECT invoice_id FROM invoice_payments WHERE id = 'odd'").toString(), QString())
            << "a row that is no opening payment stays as it is";
        EXPECT_EQ(value("SELECT purchase_id FROM purchase_payments WHERE id = 'lpp'").toString(),
            QStringLiteral("opening_reridar"));
        // The due is the restored opening less its marked payments: 1000 - 250 - 150 = 600, 800 -
        // 500 = 300 and 1000 - 100 = 900. The 'odd' payment of 70 does not lower the due of c-new.
        // A party missing from the list would read as 0 and fail.
        QHash<QString, double> dues;
        for (const JsonMap &party : helper().getContacts())
            dues[QString::fromStdString(party["id"].get<std::string>())] = party["pending_due"].get<double>();
        EXPECT_DOUBLE_EQ(dues.value(QStringLiteral("c-old")), 600);
        EXPECT_DOUBLE_EQ(dues.value(QStringLiteral("v-old")), 300);
        EXPECT_DOUBLE_EQ(dues.value(QStringLiteral("c-new")), 900);
    };
    reopen();
    check();
    reopen();
    check();
}

TEST_F(DatabaseSchemaTest, RepairsTouchOnlyTheirTargets)
{
    auto d = db();
    // Seeds each repair with rows it must change beside near misses it must leave, and one reopen
    // then runs the repairs together. The id prefixes keep the groups apart: r0 placeholders, r2
    // stock, pu purchase dues, r4 tax, r5 return tags, b subtotals.
    d->exec(QStringLiteral(
        // Placeholder rows, one of them referred to by a sale line.
        "INSERT INTO products (id, name, created_at, current_stock, barcode) VALUES "
        " ('r0a', '  Phone  ', 'x', 60000, NULL), ('r0b', 'phone', 'x', 100, 'other'),"
        " ('r0c', 'contact', 'x', 1, '987654456'), ('r0d', 'Mobile', 'x', 90000, NULL);"
        "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total) VALUES "
        " ('l0', 'i0', 'r0d', 1, 1, 1);"
        // Stock never recorded vs a real zero.
        "INSERT INTO products (id, name, created_at, current_stock) VALUES ('r2a', 'A', 'x', NULL), ('r2b', 'B', 'x', "
        "0);"
        "INSERT INTO inventory_transactions (id, product_id, quantity, type, date) VALUES "
        " ('t1', 'r2a', 10, 'Purchase', 'd'), ('t2', 'r2a', 3, 'Sale', 'd'), ('t3', 'r2b', 7, 'Purchase', 'd');"
        // Purchase dues.
        "INSERT INTO purchases (id, supplier_id, date, created_at, total_amount, paid_amount, remaining_amount, "
        "status) VALUES "
        " ('pu1', 's', 'd', 'c', 100, 40, 0, 'x'), ('pu2', 's', 'd', 'c', 100, 0, 0, 'x'), ('pu3', 's', 'd', 'c', 100, "
        "40, 60, 'x');"
        // Tax slabs.
        "INSERT INTO products (id, name, created_at, tax_rate) VALUES ('r4a', 'T', 'x', 28.0), ('r4b', 'T', 'x', 40.0),"
        " ('r4c', 'T', 'x', 40.5), ('r4d', 'T', 'x', -1.0);"
        // Supplier-return tags.
        "INSERT INTO products (id, name, created_at, current_stock, tags) VALUES "
        " ('r5a', 'S', 'x', 5, 'a,returned_to_supplier,b'), ('r5b', 'S', 'x', 5, 'returned_to_supplier'),"
        " ('r5c', 'S', 'x', 0, NULL), ('r5d', 'S', 'x', 0, 'fragile');"
        "INSERT INTO purchase_returns (id, return_number, date, status, created_at) VALUES ('ret', 'R1', 'd', "
        "'dispatched', 'c');"
        "INSERT INTO purchase_return_items (id, return_id, product_id, quantity, unit_cost, total) VALUES "
        " ('ri1', 'ret', 'r5c', 1, 1, 1), ('ri2', 'ret', 'r5d', 1, 1, 1);"
        // Subtotal basis.
        "INSERT INTO invoices (id, invoice_number, date, status, created_at, subtotal) VALUES "
        " ('b1', '1', 'd', 'paid', 'c', 100.01), ('b2', '2', 'd', 'paid', 'c', 100.03), ('b3', '3', 'd', 'paid', 'c', "
        "5);"
        "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total, taxable_amount) VALUES "
        " ('bl1', 'b1', 'x', 1, 1, 1, 60), ('bl2', 'b1', 'x', 1, 1, 1, 40), ('bl3', 'b2', 'x', 1, 1, 1, 100);"));
    d.reset();
    reopen();
    auto value = [&](const QString &sql) { return db()->scalar(sql); };

    // SELECT 1 gives a value only while the row exists, so an invalid variant means it was
    // deleted. r0a goes although its name has spaces and a capital; r0b has the same name but a
    // stock of 100 and another barcode, and stays. r0c goes with a stock of just 1, so a large
    // stock is not the sole ground. r0d has 90000 but is named by sale line l0.
    EXPECT_FALSE(value(QStringLiteral("SELECT 1 FROM products WHERE id = 'r0a'")).isValid());
    EXPECT_TRUE(value(QStringLiteral("SELECT 1 FROM products WHERE id = 'r0b'")).isValid());
    EXPECT_FALSE(value(QStringLiteral("SELECT 1 FROM products WHERE id = 'r0c'")).isValid());
    EXPECT_TRUE(value(QStringLiteral("SELECT 1 FROM products WHERE id = 'r0d'")).isValid()) << "sold items stay";

    // A NULL stock is rebuilt from the movements: 10 purchased less 3 sold is 7. A stored 0 counts
    // as a real figure, so the purchase of 7 for r2b does not replace it.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT current_stock FROM products WHERE id = 'r2a'")).toDouble(), 7.0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT current_stock FROM products WHERE id = 'r2b'")).toDouble(), 0.0);

    // pu1 has 100 - 40 = 60 left to pay, and its status follows from the part payment. pu2 has
    // paid nothing, so the full 100 is due and it becomes unpaid.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT remaining_amount FROM purchases WHERE id = 'pu1'")).toDouble(), 60.0);
    EXPECT_EQ(value(QStringLiteral("SELECT status FROM purchases WHERE id = 'pu1'")).toString(),
        QStringLiteral("partially_paid"));
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("SELECT remaining_amount FROM purchases WHERE id = 'pu2'")).toDouble(), 100.0);
    EXPECT_EQ(
        value(QStringLiteral("SELECT status FROM purchases WHERE id = 'pu2'")).toString(), QStringLiteral("unpaid"));
    // 40 paid and 60 remaining already add up to 100, so the row is passed over and even its odd
    // status survives.
    EXPECT_EQ(value(QStringLiteral("SELECT status FROM purchases WHERE id = 'pu3'")).toString(), QStringLiteral("x"));

    // 40 is the highest rate shown to be kept. 40.5 and -1 fall outside the range and become 0;
    // they are not pulled to the nearest limit.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT tax_rate FROM products WHERE id = 'r4a'")).toDouble(), 28.0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT tax_rate FROM products WHERE id = 'r4b'")).toDouble(), 40.0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT tax_rate FROM products WHERE id = 'r4c'")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT tax_rate FROM products WHERE id = 'r4d'")).toDouble(), 0.0);

    // The tag is taken out together with one comma, so its neighbours join up as 'a,b' with no
    // empty entry between them.
    EXPECT_EQ(value(QStringLiteral("SELECT tags FROM products WHERE id = 'r5a'")).toString(), QStringLiteral("a,b"));
    // The null check is needed because QString treats null and empty as equal, so the text
    // comparison alone would also pass for NULL. Removing the last tag has to leave an empty
    // string.
    const QVariant onlyTag = value(QStringLiteral("SELECT tags FROM products WHERE id = 'r5b'"));
    EXPECT_FALSE(onlyTag.isNull());
    EXPECT_EQ(onlyTag.toString(), QString());
    // r5c and r5d have no stock and a line in a dispatched return, so they gain the tag that r5a
    // and r5b, with 5 in stock and no return, lose. NULL tags become the bare tag without a
    // leading comma, and existing tags are kept in front.
    EXPECT_EQ(value(QStringLiteral("SELECT tags FROM products WHERE id = 'r5c'")).toString(),
        QStringLiteral("returned_to_supplier"));
    EXPECT_EQ(value(QStringLiteral("SELECT tags FROM products WHERE id = 'r5d'")).toString(),
        QStringLiteral("fragile,returned_to_supplier"));

    // b1 has lines of 60 + 40 = 100 against a subtotal of 100.01, close enough to be marked 2. b2
    // is 0.03 away from its line of 100 and stays at 1, so the tolerance lies between those two
    // gaps. b3 has no lines to compare with and also stays at 1.
    EXPECT_EQ(value(QStringLiteral("SELECT subtotal_basis_version FROM invoices WHERE id = 'b1'")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT subtotal_basis_version FROM invoices WHERE id = 'b2'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT subtotal_basis_version FROM invoices WHERE id = 'b3'")).toInt(), 1);
}

} // namespace
} // namespace tarvello::test
