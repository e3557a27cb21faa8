// The sums shared by the figure answers.
#include "features/assistant/services/answers/book_figures.h"

#include "core/database/books_support.h"
#include "core/database/reports_book.h"
#include "core/database/sqlite/sqlite_database.h"

#include <nlohmann/json.hpp>

namespace tarvello::detail {

namespace {

// The reports of the asking owner's books.
template<typename Read> JsonMap ownersReport(const AiHandlerContext &context, Read read)
{
    // The helper context is given the asking owner's id in place of its own user lookup, so the
    // reports read that owner's books. The id is captured by value, so the function does not
    // depend on the handler context. `books` is declared before `reports` and so outlives it.
    books::BooksContext books = books::helperContext(*context.database);
    const QString owner = context.ownerId;
    books.currentUserId = [owner] { return owner; };
    books::ReportsBook reports(books);
    return read(reports);
}

// No period gives no bound here and in endOf, which the reports take as all time.
std::optional<QDateTime> startOf(const std::optional<AiDateRange> &period)
{
    return period ? std::optional<QDateTime>(period->start) : std::nullopt;
}

std::optional<QDateTime> endOf(const std::optional<AiDateRange> &period)
{
    return period ? std::optional<QDateTime>(period->end) : std::nullopt;
}

} // namespace

// Fills `sales` from inside the callback, so both report reads share one ReportsBook and the same
// bounds. The summary is returned only because ownersReport expects a JsonMap; its result is
// dropped here.
BookSales bookSales(const AiHandlerContext &context, const std::optional<AiDateRange> &period)
{
    BookSales sales;
    ownersReport(context, [&](books::ReportsBook &reports) {
        const JsonMap summary = reports.getSalesSummary(startOf(period), endOf(period));
        // The report's "grossSales" is the taxable value, without GST; "grossTurnover" holds the
        // bill totals. Swapping the two would put GST into the sales headline.
        sales.sales = readDouble(summary, "grossSales");
        sales.withGst = readDouble(summary, "grossTurnover");
        sales.count = summary.value("invoiceCount", qint64(0));
        for (const JsonMap &row : reports.getSalesByPaymentMethod(startOf(period), endOf(period)))
            sales.methods.append({ readString(row, "method"), readDouble(row, "amount") });
        return summary;
    });
    return sales;
}

BookProfit bookProfit(const AiHandlerContext &context, const std::optional<AiDateRange> &period)
{
    const JsonMap report = ownersReport(context,
        [&](books::ReportsBook &reports) { return reports.getProfitAndLossReport(startOf(period), endOf(period)); });
    // The values fill BookProfit by position. Its six fields are doubles, so a changed order here
    // or in the struct would still compile and mix up the figures.
    return { readDouble(report, "grossSales"), readDouble(report, "cogs"), readDouble(report, "grossProfit"),
        readDouble(report, "totalExpenses"), readDouble(report, "netProfit"), readDouble(report, "netMarginPct") };
}

// The caller's period must name the column without an alias, as the query reads one table. Its SQL
// is appended after the bracketed status test, and is empty for all time.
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

// Takes no period: it is what is owed now, summed by the remaining amount rather than the bill
// total. The one bound value is the owner id.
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
