// The answers on stock: what does not sell or is lost (the dead-stock list, the advisor's
// bundle offers, the markdown ladder, the flash-sale planner with its promotions, the
// near-expiry radar over batch expiry dates, the shrinkage checklist) and what to buy
// (reorders, restock urgency, the festival ahead and its buffers, early payment of
// suppliers). Only lines of posted sales count as sold. A handler that reads the books
// throws when a query fails, except the flash-sale planner, which then shows its example.
#pragma once

#include "features/assistant/services/ai_handler_context.h"

namespace tarvello::detail {

AiQueryResult _executeDeadStock(const AiHandlerContext &context);
// Reads the offers of the advisor in force (PredictiveAdvisor::instance()).
AiQueryResult _executeDeadStockCombo(const AiHandlerContext &context);
AiQueryResult _executeDeadStockMarkdownPlanner(const AiHandlerContext &context);
AiQueryResult _executeDeadInventoryClearanceFlashSale(const AiHandlerContext &context);
AiQueryResult _executeStockExpiryLiquidation(const AiHandlerContext &context);
AiQueryResult _executeShrinkageLossDetector(const AiHandlerContext &context);

AiQueryResult _executeSmartReorder(const AiHandlerContext &context);
AiQueryResult _executeRestockUrgency(const AiHandlerContext &context);
// Reads the festivals of the advisor in force (PredictiveAdvisor::instance()).
AiQueryResult _executeFestivalForecast(const AiHandlerContext &context);
AiQueryResult _executeFestiveStockPreorder(const AiHandlerContext &context);
// What remains on open purchase bills, else the suppliers' opening amounts; every
// supplier of the database (the book has one account).
AiQueryResult _executeSupplierDiscountPlanner(const AiHandlerContext &context);

} // namespace tarvello::detail
