// A restore replaces every bill and line in one transaction; the sale totals kept beside
// the lines and the bills must say afterwards what the restored lines and bills say.
#include "backup_test_support.h"

#include <QtCore/QStringList>

namespace tarvello::test {
namespace {

// The kept totals and what grouping the lines of posted bills gives, in one text each.
const QString kKept = QStringLiteral("SELECT product_id, user_id, item_name, paid, unit, cost, lines, quantity, total, "
                                     "gross, net, stock_quantity, loose_quantity FROM sale_totals ORDER BY 1, 2, 3, 4, "
                                     "5, 6");
const QString kFromLines = QStringLiteral(
    "SELECT ii.product_id, COALESCE(i.user_id, 'local_default_user'), COALESCE(ii.item_name_snapshot, ''), "
    "LOWER(i.status) = 'paid', COALESCE(ii.unit, ''), COALESCE(ii.purchase_price_snapshot, 0), COUNT(*), "
    "TOTAL(ii.quantity), TOTAL(ii.total), TOTAL(ii.quantity * ii.unit_price), TOTAL(ii.quantity * ii.unit_price - "
    "COALESCE(ii.discount_amount, 0)), TOTAL(ii.stock_quantity), TOTAL(CASE WHEN ii.stock_quantity IS NULL THEN "
    "ii.quantity END) FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id WHERE LOWER(i.status) NOT IN "
    "('cancelled', 'draft') GROUP BY 1, 2, 3, 4, 5, 6 ORDER BY 1, 2, 3, 4, 5, 6");

// The kept bill totals and what grouping the posted bills gives.
const QString kKeptBills
    = QStringLiteral("SELECT user_id, quote(NULLIF(contact_id, X'')), quote(NULLIF(customer_name, X'')), "
                     "quote(NULLIF(payment_method, X'')), bills, total FROM sale_totals_bills ORDER BY 1, 2, 3, 4");
const QString kFromBills = QStringLiteral(
    "SELECT COALESCE(user_id, 'local_default_user'), quote(contact_id), quote(customer_name), quote(payment_method), "
    "COUNT(*), TOTAL(total_amount) FROM invoices WHERE LOWER(status) NOT IN ('cancelled', 'draft') GROUP BY 1, 2, 3, "
    "4 ORDER BY 1, 2, 3, 4");

// Columns from `firstNumber` on are numbers.
QString rowsOf(sqlite::Database &db, const QString &sql, int firstNumber = 5)
{
    QStringList rows;
    for (const sqlite::Row &row : db.select(sql)) {
        QStringList cells;
        for (int column = 0; column < int(row.values.size()); ++column)
            cells.append(column >= firstNumber ? QString::number(row.value(column).toDouble(), 'g', 17)
                                               : row.value(column).toString());
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows.join(QLatin1Char('\n'));
}

class RestoreSaleTotalsTest : public BackupTest
{
};

TEST_F(RestoreSaleTotalsTest, TheTotalsFollowTheRestoredLines)
{
    runScript(QStringLiteral(
        "INSERT INTO products (id, name, created_at) VALUES ('p1', 'Tea', '2026-01-01T00:00:00.000'), "
        "('p2', 'Rice', '2026-01-01T00:00:00.000');\n"
        "INSERT INTO invoices (id, invoice_number, date, status, total_amount, created_at) VALUES "
        "('a', 'INV-1', '2026-03-01T10:00:00.000', 'paid', 45, '2026-03-01T10:00:00.000'), "
        "('b', 'INV-2', '2026-03-02T10:00:00.000', 'pending', 25, '2026-03-02T10:00:00.000'), "
        "('c', 'INV-3', '2026-03-03T10:00:00.000', 'cancelled', 9, '2026-03-03T10:00:00.000');\n"
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit_price, total) "
        "VALUES ('1', 'a', 'p1', 'Tea', 2, 10, 20), ('2', 'a', 'p2', 'Rice', 1, 25, 25), "
        "('3', 'b', 'p2', 'Rice', 1, 25, 25), ('4', 'c', 'p1', 'Tea', 1, 9, 9);"));
    const QString packed = rowsOf(*db(), kKept);
    ASSERT_EQ(packed, rowsOf(*db(), kFromLines));
    const QByteArray zip = pack().zipBytes;

    // What the shop did after the backup is undone by the restore.
    runScript(
        QStringLiteral("UPDATE invoices SET status = 'paid' WHERE id = 'b';\n"
                       "INSERT INTO invoices (id, invoice_number, date, status, total_amount, created_at) VALUES "
                       "('d', 'INV-4', '2026-03-04T10:00:00.000', 'paid', 50, '2026-03-04T10:00:00.000');\n"
                       "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total) VALUES "
                       "('5', 'd', 'p1', 5, 10, 50);"));
    ASSERT_TRUE(restore(zip).restored);

    EXPECT_EQ(rowsOf(*db(), kKept), rowsOf(*db(), kFromLines));
    EXPECT_FALSE(rowsOf(*db(), kKept).isEmpty());
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM sale_totals_waiting")).toInt(), 0);
    EXPECT_EQ(rowsOf(*db(), kKeptBills, 4), rowsOf(*db(), kFromBills, 4));
    EXPECT_FALSE(rowsOf(*db(), kKeptBills, 4).isEmpty());
    // And they are kept from then on.
    db()->execute(QStringLiteral("UPDATE invoices SET status = 'paid' WHERE id = 'b'"));
    EXPECT_EQ(rowsOf(*db(), kKept), rowsOf(*db(), kFromLines));
    EXPECT_EQ(rowsOf(*db(), kKeptBills, 4), rowsOf(*db(), kFromBills, 4));
}

} // namespace
} // namespace tarvello::test
