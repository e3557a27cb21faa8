// The answers on what the shop earns per item and how to price: the highest margins, the
// margin doctor, star products, volume traps among bestsellers (lines of posted sales only),
// the cost-creep radar and the wholesale discount matrix. Margin is always on the selling
// price. Each throws when a query fails; the matrix reads nothing.
#pragma once

#include "features/assistant/services/ai_handler_context.h"

namespace tarvello::detail {

AiQueryResult _executeHighMargin(const AiHandlerContext &context);
AiQueryResult _executeMarginOptimizer(const AiHandlerContext &context);
AiQueryResult _executeFastMovingHighMarginStars(const AiHandlerContext &context);
AiQueryResult _executeVolumeTrapDetector(const AiHandlerContext &context);
AiQueryResult _executeSupplierPriceVariance(const AiHandlerContext &context);
AiQueryResult _executeBulkDiscountBreakEvenMatrix(const AiHandlerContext &context);

} // namespace tarvello::detail
