// The sums that more than one figure answer reads: the profit on paid bills, the counted
// expenses and what customers still owe. Each runs one aggregate query and throws when it
// fails.
#pragma once

#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/ai_handler_context.h"

#include <optional>

namespace tarvello::detail {

// The period's profit as the profit and loss report states it, the one figure every screen
// shows as "Net Profit": sales at their taxable value (GST excluded), less the cost of the
// goods sold at each line's cost when sold, less the period's expenses. Every posted bill
// counts, paid or not. Nothing for the period is all time.
struct BookProfit
{
    double sales = 0.0; // taxable value
    double cogs = 0.0;
    double grossProfit = 0.0;
    double expenses = 0.0;
    double netProfit = 0.0;
    double netMarginPct = 0.0;
};
BookProfit bookProfit(const AiHandlerContext &context, const std::optional<AiDateRange> &period);

// The period's sales as the profit and loss report and the home screen count them: at
// their taxable value (GST excluded), with the bill totals they came to and how many bills.
struct BookSales
{
    double sales = 0.0; // taxable value
    double withGst = 0.0; // the bill totals
    qint64 count = 0;
    // The bill totals by payment method as stored, the largest first.
    struct Method
    {
        QString method;
        double amount = 0.0;
    };
    QList<Method> methods;
};
BookSales bookSales(const AiHandlerContext &context, const std::optional<AiDateRange> &period);

// Expenses in the period that are not rejected (in any case); one without a status counts.
struct ExpenseTotal
{
    double total = 0.0;
    qint64 count = 0;
};
ExpenseTotal expenseTotal(const AiHandlerContext &context, const AiPeriodFilter &period);

// The owner's invoices still owed, each by what remains to be paid on it.
struct OwedTotal
{
    double total = 0.0;
    qint64 count = 0;
};
OwedTotal owedTotal(const AiHandlerContext &context);

} // namespace tarvello::detail
