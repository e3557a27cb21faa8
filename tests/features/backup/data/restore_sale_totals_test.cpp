// A restore replaces every bill and line in one transaction; the sale totals kept beside
// the lines and the bills must say afterwards what the restored lines and bills say.
#include "backup_test_support.h"
#include "support/sale_totals_checks.h"

#include "core/database/sale_totals_months.h"

#include <QtCore/QStringList>

namespace tarvello::test {
namespace {

const QString kKept = keptSaleTotalsQuery();
const QString kFromLines = saleTotalsFromLinesQuery();

const QString kKeptBills = keptSaleBillTotalsQuery();
const QString kFromBills = saleBillTotalsFromBillsQuery();

QString rowsOf(sqlite::Database &db, const QString &sql)
{
    return saleTotalsRows(db, sql);
}
QString billRowsOf(sqlite::Database &db, const QString &sql)
{
    return saleBillTotalsRows(db, sql);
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
    EXPECT_EQ(billRowsOf(*db(), kKeptBills), billRowsOf(*db(), kFromBills));
    EXPECT_FALSE(billRowsOf(*db(), kKeptBills).isEmpty());
    EXPECT_EQ(sale_totals_months::differences(*db()), 0);
    EXPECT_GT(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM sale_totals_months")).toInt(), 0);
    // And they are kept from then on.
    db()->execute(QStringLiteral("UPDATE invoices SET status = 'paid' WHERE id = 'b'"));
    EXPECT_EQ(rowsOf(*db(), kKept), rowsOf(*db(), kFromLines));
    EXPECT_EQ(billRowsOf(*db(), kKeptBills), billRowsOf(*db(), kFromBills));
    EXPECT_EQ(sale_totals_months::differences(*db()), 0);
}

} // namespace
} // namespace tarvello::test
