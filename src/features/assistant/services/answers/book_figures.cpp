// The sums shared by the figure answers.
#include "features/assistant/services/answers/book_figures.h"

#include "core/database/books_support.h"
#include "core/database/reports_book.h"
#include "core/database/sqlite/sqlite_database.h"

#include <nlohmann/json.hpp>

namespace tarvello::detail {

BookProfit bookProfit(const AiHandlerContext &context, const std::optional<AiDateRange> &period)
{
    books::BooksContext books = books::helperContext(*context.database);
    const QString owner = context.ownerId;
    books.currentUserId = [owner] { return owner; };
    const JsonMap report = books::ReportsBook(books).getProfitAndLossReport(
        period ? std::optional<QDateTime>(period->start) : std::nullopt,
        period ? std::optional<QDateTime>(period->end) : std::nullopt);
    return { readDouble(report, "grossSales"), readDouble(report, "cogs"), readDouble(report, "grossProfit"),
        readDouble(report, "totalExpenses"), readDouble(report, "netProfit"), readDouble(report, "netMarginPct") };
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
