// A restore replaces every bill and line in one transaction; the sale totals kept beside
// the lines and the bills must say afterwards what the restored lines and bills say.
#include "backup_test_support.h"
#include "support/sale_totals_checks.h"

#include "core/database/sale_totals_months.h"
#include "core/database/sale_totals_states.h"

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
    EXPECT_EQ(sale_totals_states::differences(*db()), 0);
    EXPECT_GT(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM sale_totals_months")).toInt(), 0);
    // And they are kept from then on.
    db()->execute(QStringLiteral("UPDATE invoices SET status = 'paid' WHERE id = 'b'"));
    EXPECT_EQ(rowsOf(*db(), kKept), rowsOf(*db(), kFromLines));
    EXPECT_EQ(billRowsOf(*db(), kKeptBills), billRowsOf(*db(), kFromBills));
    EXPECT_EQ(sale_totals_months::differences(*db()), 0);
    EXPECT_EQ(sale_totals_states::differences(*db()), 0);
}

// Every kind of bill a shop holds comes back with kept totals that are what its rows say:
// returns (a line given back in part, a line taken off, a refund), cancelled bills,
// deleted ones, drafts, statuses in any case, sub-unit lines, lines without a name or
// unit, stored and unstored tax splits over two months and two places.
TEST_F(RestoreSaleTotalsTest, EveryKindOfBillComesBackWithTotalsItsRowsGive)
{
    runScript(QStringLiteral(
        "INSERT INTO products (id, name, created_at) VALUES ('p1', 'Tea', '2026-01-01T00:00:00.000'), "
        "('p2', 'Rice', '2026-01-01T00:00:00.000');\n"
        "INSERT INTO invoices (id, invoice_number, date, status, total_amount, paid_amount, "
        "place_of_supply_state_code, "
        "deleted_at, created_at) VALUES "
        "('ret', 'INV-1', '2026-03-01T10:00:00.000', 'paid', 20, 20, '29', NULL, '2026-03-01T10:00:00.000'), "
        "('off', 'INV-2', '2026-03-02T10:00:00.000', 'Partially_Paid', 25, 10, '29', NULL, "
        "'2026-03-02T10:00:00.000'), "
        "('can', 'INV-3', '2026-03-03T10:00:00.000', 'CANCELLED', 9, 0, '27', NULL, '2026-03-03T10:00:00.000'), "
        "('del', 'INV-4', '2026-03-31T23:59:59.000', 'paid', 30, 30, '27', '2026-04-01T09:00:00.000', "
        "'2026-03-31T23:59:59.000'), "
        "('dra', 'INV-5', '2026-04-01T00:00:00.000', 'Draft', 12, 0, NULL, NULL, '2026-04-01T00:00:00.000'), "
        "('apr', 'INV-6', '2026-04-02T10:00:00.000', 'unpaid', 47.5, 0, '27', NULL, '2026-04-02T10:00:00.000');\n"
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit, stock_quantity, "
        "unit_price, purchase_price_snapshot, discount_amount, tax_rate, tax_amount, cgst_amount, sgst_amount, total) "
        "VALUES "
        // Three teas sold, two given back: the line keeps the one.
        "('1', 'ret', 'p1', 'Tea', 1, 'pcs', NULL, 10, 7, 0, 18, 1.53, 0.77, 0.76, 10), "
        "('2', 'ret', 'p2', 'Rice', 0.5, 'kg', 500, 20, 15.5, 0, 5, 0.48, 0, 0, 10), "
        // The second bill's other line was taken off; this one has no name, unit or cost.
        "('3', 'off', 'p2', NULL, 1, NULL, NULL, 25, NULL, 0.5, 0, 0, 0, 0, 24.5), "
        "('4', 'can', 'p1', 'Tea', 1, 'pcs', NULL, 9, 7, 0, 18, 1.37, 0, 0, 9), "
        "('5', 'del', 'p1', 'Tea', 3, 'pcs', NULL, 10, 7, 0, 18, 4.58, 0, 0, 30), "
        "('6', 'dra', 'p2', 'Rice', 1, 'kg', 1000, 12, 9, 0, 5, 0.57, 0, 0, 12), "
        "('7', 'apr', 'p1', 'Tea', 2, 'pcs', NULL, 11.25, 7, 0, 18, 3.43, 0, 0, 22.5), "
        "('8', 'apr', 'p2', 'Rice', 1, 'kg', 1000, 25, 15.5, 0, 5, 1.19, 0, 0, 25);\n"
        // The refund of the teas given back.
        "INSERT INTO invoice_payments (id, invoice_id, amount, date, created_at) VALUES "
        "('r1', 'ret', -20, '2026-03-05T10:00:00.000', '2026-03-05T10:00:00.000');"));
    ASSERT_EQ(rowsOf(*db(), kKept), rowsOf(*db(), kFromLines));
    const QString kept = rowsOf(*db(), kKept);
    const QString keptBills = billRowsOf(*db(), kKeptBills);
    const QByteArray zip = pack().zipBytes;

    // Another shop's worth of sales in their place, then the backup back.
    runScript(
        QStringLiteral("DELETE FROM invoice_items; DELETE FROM invoices;\n"
                       "INSERT INTO invoices (id, invoice_number, date, status, total_amount, created_at) "
                       "VALUES ('x', 'INV-9', '2026-05-01T10:00:00.000', 'paid', 99, '2026-05-01T10:00:00.000');\n"
                       "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, total) "
                       "VALUES ('9', 'x', 'p1', 9, 11, 99);"));
    ASSERT_TRUE(restore(zip).restored);

    EXPECT_EQ(rowsOf(*db(), kKept), rowsOf(*db(), kFromLines));
    EXPECT_EQ(rowsOf(*db(), kKept), kept);
    EXPECT_EQ(billRowsOf(*db(), kKeptBills), billRowsOf(*db(), kFromBills));
    EXPECT_EQ(billRowsOf(*db(), kKeptBills), keptBills);
    EXPECT_EQ(sale_totals_months::differences(*db()), 0);
    EXPECT_EQ(sale_totals_states::differences(*db()), 0);
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM sale_totals_waiting")).toInt(), 0);
    // Two months and two places of supply are kept apart; the draft and the cancelled
    // bill are in none.
    EXPECT_GE(db()->scalar(QStringLiteral("SELECT COUNT(DISTINCT month) FROM sale_totals_slabs")).toInt(), 2);
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM sale_totals_months WHERE cost = 9")).toInt(), 0);
}

} // namespace
} // namespace tarvello::test
