// The kept sale totals beside what grouping the lines of posted bills gives, each as one
// text, so a test can say the two agree after whatever it did to bills and lines.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarvello::test {

inline QString keptSaleTotalsQuery()
{
    return QStringLiteral("SELECT product_id, user_id, item_name, paid, unit, cost, lines, quantity, total, gross, "
                          "net, stock_quantity, loose_quantity FROM sale_totals ORDER BY 1, 2, 3, 4, 5, 6");
}

inline QString saleTotalsFromLinesQuery()
{
    return QStringLiteral(
        "SELECT ii.product_id, COALESCE(i.user_id, 'local_default_user'), COALESCE(ii.item_name_snapshot, ''), "
        "LOWER(i.status) = 'paid', COALESCE(ii.unit, ''), COALESCE(ii.purchase_price_snapshot, 0), COUNT(*), "
        "TOTAL(ii.quantity), TOTAL(ii.total), TOTAL(ii.quantity * ii.unit_price), TOTAL(ii.quantity * ii.unit_price "
        "- COALESCE(ii.discount_amount, 0)), TOTAL(ii.stock_quantity), TOTAL(CASE WHEN ii.stock_quantity IS NULL "
        "THEN ii.quantity END) FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id WHERE LOWER(i.status) "
        "NOT IN ('cancelled', 'draft') GROUP BY 1, 2, 3, 4, 5, 6 ORDER BY 1, 2, 3, 4, 5, 6");
}

// One line per row, cells joined by "|"; the sums print with every digit they have.
inline QString saleTotalsRows(sqlite::Database &db, const QString &sql)
{
    QStringList rows;
    for (const sqlite::Row &row : db.select(sql)) {
        QStringList cells;
        for (int column = 0; column < 13; ++column) {
            const QVariant value = row.value(column);
            cells.append(column >= 5 ? QString::number(value.toDouble(), 'g', 17) : value.toString());
        }
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows.join(QLatin1Char('\n'));
}

} // namespace tarvello::test
