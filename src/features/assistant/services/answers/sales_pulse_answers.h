// The answers on the day's and the period's selling: the daily pulse, the day-end closing,
// the sales comparison, the average bill and the busiest hours. Each reads the owner's
// posted sales (neither cancelled nor draft) and throws when a query fails.
#pragma once

#include "features/assistant/services/ai_handler_context.h"

namespace tarvello::detail {

AiQueryResult _executeDailyPulse(const AiHandlerContext &context);
AiQueryResult _executeDayEndSummary(const AiHandlerContext &context);
AiQueryResult _executeSalesComparison(const AiHandlerContext &context);
AiQueryResult _executeAverageOrderValue(const AiHandlerContext &context);
AiQueryResult _executePeakHours(const AiHandlerContext &context);

} // namespace tarvello::detail
