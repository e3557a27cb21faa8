// The large shop of the benchmarks.
#include "support/large_shop.h"

#include <QtCore/QDateTime>

namespace tarvello::bench {

// Commits in a transaction of its own, so the products are stored before addLargeShop opens
// another for the invoices.
void addProducts(sqlite::Database &db, int count)
{
    sqlite::Transaction transaction(db);
    sqlite::Statement insert = db.prepare(QStringLiteral(
        "INSERT INTO products (id, name, current_stock, purchase_price, selling_price, unit, created_at) "
        "VALUES (?, ?, 1000000, 40, 50, 'pcs', '2026-01-01T00:00:00.000')"));
    for (int i = 0; i < count; ++i) {
        insert.bindAll({ QStringLiteral("p%1").arg(i), QStringLiteral("Product %1").arg(i) });
        insert.step();
        // SQLite refuses new bindings on a stepped statement until it is reset.
        insert.reset();
    }
    transaction.commit();
}

void addLargeShop(sqlite::Database &db)
{
    addLargeShop(db, 100000);
}

void addLargeShop(sqlite::Database &db, int invoices)
{
    addProducts(db, 20000);
    sqlite::Transaction transaction(db);
    sqlite::Statement invoice = db.prepare(QStringLiteral(
        "INSERT INTO invoices (id, invoice_number, date, customer_name, total_amount, paid_amount, status, created_at, "
        "subtotal, subtotal_basis_version) VALUES (?, ?, ?, 'Walk-in Customer', 400, 400, 'paid', ?, 400, 2)"));
    // Four lines of 100 make up the 400 in the invoice row, so the two statements must change
    // together.
    sqlite::Statement line = db.prepare(QStringLiteral(
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit, stock_quantity, "
        "unit_price, total, taxable_amount) VALUES (?, ?, ?, 'Product', 2, 'pcs', 2, 50, 100, 100)"));
    for (int i = 0; i < invoices; ++i) {
        const QString id = QStringLiteral("i%1").arg(i);
        // Dates cover 365 days and then repeat: invoice 364 falls on 2026-03-31, invoice 365 on
        // 2025-04-01 again.
        const QString date = QDateTime(QDate(2025, 4, 1).addDays(i % 365), QTime(10, 0)).toString(Qt::ISODate);
        invoice.bindAll({ id, QStringLiteral("INV-%1").arg(i), date, date });
        invoice.step();
        invoice.reset();
        for (int j = 0; j < 4; ++j) {
            // The modulus matches the 20,000 products added above: invoice 4999 takes p19996 to
            // p19999 and invoice 5000 starts again at p0.
            line.bindAll(
                { QStringLiteral("l%1_%2").arg(i).arg(j), id, QStringLiteral("p%1").arg((i * 4 + j) % 20000) });
            line.step();
            line.reset();
        }
    }
    transaction.commit();
    // Runs after the commit, because SQLite cannot checkpoint inside an open write transaction.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

} // namespace tarvello::bench
