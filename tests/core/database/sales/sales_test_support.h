// Small builders of products, invoices and lines for the posting tests.
#pragma once

#include "database_test_support.h"

#include "core/database/database_rows.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

namespace tarvello::test {

// Seeds products and batches directly into the test database, builds invoices and lines as JSON
// rows, and reads results back. addProduct and addBatch write at once through db(), while invoice
// and line touch no database and only return a row for the test to adjust or pass on. addBatch
// issues no update of the product's current_stock, so a test that needs the two to agree has to
// give matching figures.
class SalesTest : public DatabaseTest
{
protected:
    void addProduct(const QString &id, const QString &name, double stock, const JsonMap &extra = JsonMap::object())
    {
        JsonMap row = JsonMap::object();
        row["id"] = id.toStdString();
        row["name"] = name.toStdString();
        row["current_stock"] = stock;
        row["purchase_price"] = 40.0;
        row["created_at"] = "2026-01-01T00:00:00.000";
        // Runs after the defaults, so a key in extra replaces one of them (purchase_price 55
        // instead of 40) and a new key adds a column to the insert.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row[it.key()] = it.value();
        db::insertRow(*db(), QStringLiteral("products"), row);
    }
    // The quantity is bound twice, so a new batch starts with initial_quantity equal to quantity.
    void addBatch(const QString &id, const QString &product, const QString &number, double quantity,
        const JsonMap &expiry, const QString &createdAt = QStringLiteral("2026-01-01"),
        const QString &status = QStringLiteral("active"))
    {
        db()->execute(
            QStringLiteral("INSERT INTO product_batches (id, product_id, batch_number, quantity, "
                           "initial_quantity, expiry_date, status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            { id, product, number, quantity, quantity, db::bindValue(expiry), status, createdAt });
    }
    // The remainder is derived, so 500 with 200 paid leaves 300, but the status is not: a
    // part-paid invoice must pass its own.
    static JsonMap invoice(const QString &id, double total, double paid, const QString &status = QStringLiteral("paid"))
    {
        JsonMap row = JsonMap::object();
        row["id"] = id.toStdString();
        row["invoice_number"] = "INV-" + id.toStdString();
        row["date"] = "2026-04-01T10:00:00.000";
        row["customer_name"] = "Walk-in Customer";
        row["total_amount"] = total;
        row["paid_amount"] = paid;
        row["remaining_amount"] = total - paid;
        row["status"] = status.toStdString();
        row["payment_method"] = "Cash";
        row["created_at"] = "2026-04-01T10:00:00.000";
        return row;
    }
    static JsonMap line(const QString &product, double quantity, const QString &unit = QStringLiteral("pcs"),
        const QString &name = QString())
    {
        JsonMap row = JsonMap::object();
        row["product_id"] = product.toStdString();
        row["quantity"] = quantity;
        row["unit"] = unit.toStdString();
        row["unit_price"] = 100.0;
        row["total"] = 100.0 * quantity;
        // Without a name the key is left out altogether, not stored as empty text.
        if (!name.isEmpty())
            row["item_name_snapshot"] = name.toStdString();
        return row;
    }
    double stock(const QString &product)
    {
        return db()->scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = ?"), { product }).toDouble();
    }
    double batchQuantity(const QString &batch)
    {
        return db()->scalar(QStringLiteral("SELECT quantity FROM product_batches WHERE id = ?"), { batch }).toDouble();
    }
    JsonMap invoiceRow(const QString &id)
    {
        return db::selectOne(*db(), QStringLiteral("SELECT * FROM invoices WHERE id = ?"), { id })
            .value_or(JsonMap::object());
    }
    // Read through a static call and not through db(), so compare it with a value taken earlier in
    // the test, not with a fixed number.
    qint64 counter() { return DatabaseHelper::mutationNotifier().value(); }
};

} // namespace tarvello::test
