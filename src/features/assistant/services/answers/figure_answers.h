// The everyday figures from the books: the period's sales, profit, expenses and GST, the
// best sellers, what customers owe (all of them, or one by name), the stock that runs low
// and the health check that puts profit, dues and stock side by side. Sales are the
// owner's posted invoices (neither cancelled nor draft); a due is what remains to be paid
// on an invoice still owed. Each handler throws when a query fails, except the GST
// summary's purchase read, whose failure counts as no input tax.
#pragma once

#include "features/assistant/services/ai_handler_context.h"

namespace tarvello::detail {

// Over the question's period.
AiQueryResult _executeSales(const AiHandlerContext &context);
AiQueryResult _executeProfit(const AiHandlerContext &context);
AiQueryResult _executeExpenses(const AiHandlerContext &context);
AiQueryResult _executeGst(const AiHandlerContext &context);
// Over all time.
AiQueryResult _executeTopSelling(const AiHandlerContext &context);
AiQueryResult _executePendingDues(const AiHandlerContext &context);
AiQueryResult _executeCustomerSpecific(const AiHandlerContext &context);
AiQueryResult _executeLowStock(const AiHandlerContext &context);
AiQueryResult _executeBusinessHealth(const AiHandlerContext &context);

} // namespace tarvello::detail
