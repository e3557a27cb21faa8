// The sums shared by the figure answers.
#include "features/assistant/services/answers/book_figures.h"

#include "core/database/sqlite/sqlite_database.h"

namespace tarvello::detail {

namespace {

// Owed and period conditions are appended after the owner's.
QVariantList ownerAnd(const AiHandlerContext &context, const QVariantList &more)
{
    QVariantList values { context.ownerId };
    values.append(more);
    return values;
}

} // namespace

PaidProfit paidProfit(const AiHandlerContext &context, const AiPeriodFilter &period)
{
    // All time reads the kept per-product totals of paid bills; the product is looked up
    // once per product, not once per line.
    if (period.sql.isEmpty()) {
        const sqlite::Row row
            = context.database
                  ->select(
                      QStringLiteral("SELECT COALESCE(SUM(CASE WHEN COALESCE(p.purchase_price, 0) > 0 THEN s.gross "
                                     "- s.quantity * p.purchase_price ELSE 0 END), 0), COALESCE(SUM(CASE WHEN "
                                     "COALESCE(p.purchase_price, 0) > 0 THEN s.total ELSE 0 END), 0), "
                                     "COALESCE(SUM(s.total), 0) FROM sale_totals s JOIN products p ON p.id = "
                                     "s.product_id WHERE s.paid = 1 AND ")
                          + aiOwnerScanFilter(QStringLiteral("s.")),
                      { context.ownerId })
                  .front();
        return { realOf(row.value(0)), realOf(row.value(1)), realOf(row.value(2)) };
    }
    // Invoices first (CROSS JOIN keeps that order): the period and the paid state pick the
    // bills, each bill's lines come by the invoice index. Left to itself SQLite starts from
    // the products and looks every line's invoice up by its text id, twice as slow. Each
    // line finds its product's cost in the narrow line-figures index, not the wide product
    // row (SQLite, without statistics, would take the id index and read the row).
    const sqlite::Row row
        = context.database
              ->select(QStringLiteral(
                           "SELECT COALESCE(SUM(CASE WHEN COALESCE(p.purchase_price, 0) > 0 "
                           "THEN ii.quantity * (ii.unit_price - p.purchase_price) ELSE 0 END), 0), "
                           "COALESCE(SUM(CASE WHEN COALESCE(p.purchase_price, 0) > 0 THEN ii.total ELSE 0 END), 0), "
                           "COALESCE(SUM(ii.total), 0) FROM invoices i "
                           "CROSS JOIN invoice_items ii ON ii.invoice_id = i.id JOIN products p INDEXED BY "
                           "idx_products_line_figures ON p.id = ii.product_id WHERE ")
                      + aiOwnerScanFilter(QStringLiteral("i.")) + QStringLiteral(" AND LOWER(i.status) = 'paid'")
                      + period.sql,
                  ownerAnd(context, period.values))
              .front();
    return { realOf(row.value(0)), realOf(row.value(1)), realOf(row.value(2)) };
}

ExpenseTotal expenseTotal(const AiHandlerContext &context, const AiPeriodFilter &period)
{
    // Each account has its own database file, so expenses carry no owner.
    const sqlite::Row row = context.database
                                ->select(QStringLiteral("SELECT COALESCE(SUM(amount), 0), COUNT(*) FROM expenses "
                                                        "WHERE (status IS NULL OR LOWER(status) != 'rejected')")
                                        + period.sql,
                                    period.values)
                                .front();
    return { realOf(row.value(0)), countOf(row.value(1)) };
}

OwedTotal owedTotal(const AiHandlerContext &context)
{
    const sqlite::Row row = context.database
                                ->select(QStringLiteral("SELECT COALESCE(SUM(") + aiRemainingAmountSql()
                                        + QStringLiteral("), 0), COUNT(*) FROM invoices WHERE ") + aiOwnerScanFilter()
                                        + QStringLiteral(" AND ") + aiOwedInvoiceCondition(),
                                    { context.ownerId })
                                .front();
    return { realOf(row.value(0)), countOf(row.value(1)) };
}

} // namespace tarvello::detail
