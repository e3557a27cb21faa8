// The kept sale totals beside what grouping the lines of posted bills gives, and the kept
// bill totals beside what grouping the posted bills gives, each as one text, so a test can
// say the two agree after whatever it did to bills and lines.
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

// The kept bill totals and what grouping the posted bills gives; quote() tells a missing
// party, name or method (kept as an empty blob, NULL here) from an empty text.
inline QString keptSaleBillTotalsQuery()
{
    return QStringLiteral("SELECT user_id, quote(NULLIF(contact_id, X'')), quote(NULLIF(customer_name, X'')), "
                          "quote(NULLIF(payment_method, X'')), bills, total FROM sale_totals_bills ORDER BY 1, 2, 3, "
                          "4");
}

inline QString saleBillTotalsFromBillsQuery()
{
    return QStringLiteral(
        "SELECT COALESCE(user_id, 'local_default_user'), quote(contact_id), quote(customer_name), "
        "quote(payment_method), COUNT(*), TOTAL(total_amount) FROM invoices WHERE LOWER(status) NOT IN ('cancelled', "
        "'draft') GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4");
}

// One line per row, cells joined by "|"; the sums (the columns from `firstSum` on) print
// with every digit they have.
inline QString totalsRows(sqlite::Database &db, const QString &sql, qsizetype firstSum)
{
    QStringList rows;
    for (const sqlite::Row &row : db.select(sql)) {
        QStringList cells;
        for (qsizetype column = 0; column < row.values.size(); ++column) {
            const QVariant &value = row.values.at(column);
            cells.append(column >= firstSum ? QString::number(value.toDouble(), 'g', 17) : value.toString());
        }
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows.join(QLatin1Char('\n'));
}

inline QString saleTotalsRows(sqlite::Database &db, const QString &sql)
{
    return totalsRows(db, sql, 5);
}

inline QString saleBillTotalsRows(sqlite::Database &db, const QString &sql)
{
    return totalsRows(db, sql, 4);
}

} // namespace tarvello::test
