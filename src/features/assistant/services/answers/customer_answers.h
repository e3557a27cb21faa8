// The answers on who buys and what sells by category: customers gone quiet for 30 days,
// the top spenders, the repeat-buyer rate, lifetime value with loyalty tiers, and sales by
// category for the asked period. Only the owner's posted sales count. Each throws when a
// query fails.
#pragma once

#include "features/assistant/services/ai_handler_context.h"

namespace tarvello::detail {

AiQueryResult _executeInactiveCustomers(const AiHandlerContext &context);
AiQueryResult _executeTopCustomers(const AiHandlerContext &context);
AiQueryResult _executeCustomerRetention(const AiHandlerContext &context);
AiQueryResult _executeCustomerLifetimeValue(const AiHandlerContext &context);
AiQueryResult _executeCategoryBreakdown(const AiHandlerContext &context);

} // namespace tarvello::detail
