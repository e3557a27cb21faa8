// The sums that more than one figure answer reads: the profit on paid bills, the counted
// expenses and what customers still owe. Each runs one aggregate query and throws when it
// fails.
#pragma once

#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/ai_handler_context.h"

namespace tarvello::detail {

// Lines of the owner's paid invoices whose product row still exists. A line has a margin
// when its product's current purchase price is above 0.
struct PaidProfit
{
    // Quantity × (unit price − purchase price) over the lines with a margin.
    double profit = 0.0;
    // Line totals of the lines with a margin.
    double marginSales = 0.0;
    // Line totals of all the lines.
    double paidSales = 0.0;
};
PaidProfit paidProfit(const AiHandlerContext &context, const AiPeriodFilter &period);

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
