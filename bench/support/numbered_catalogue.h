// A catalogue of numbered products for benchmarks that match bill lines against stored items.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QString>

namespace tarvello::bench {

// Products "p<i>" named "<namePrefix> <i>", whose barcode and SKU are both "C<i>"; 100 in
// stock, bought at 40 and sold at 50. The caller holds the transaction.
inline void insertNumberedProducts(sqlite::Database &db, int count, const QString &namePrefix)
{
    sqlite::Statement product = db.prepare(QStringLiteral(
        "INSERT INTO products (id, user_id, name, barcode, sku, current_stock, purchase_price, selling_price, unit, "
        "created_at) VALUES (?, 'local_default_user', ?, ?, ?, 100, 40, 50, 'pcs', '2026-01-01T00:00:00.000')"));
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("C%1").arg(i);
        product.bindAll({ QStringLiteral("p%1").arg(i), QStringLiteral("%1 %2").arg(namePrefix).arg(i), code, code });
        product.step();
        product.reset();
    }
}

} // namespace tarvello::bench
