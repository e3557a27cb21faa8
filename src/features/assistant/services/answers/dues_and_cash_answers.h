// The answers on money owed and money in hand: customers' dues and their recovery, credit
// risk, what is owed to suppliers, and cash and working capital. What remains on an open
// invoice is what it asks to be paid; only the owner's posted sales count. Handlers that
// read the books throw when a query fails, except where a figure falls back on purpose.
#pragma once

#include "features/assistant/services/ai_handler_context.h"

namespace tarvello::detail {

// Customers' dues.
AiQueryResult _executeOverdueDues(const AiHandlerContext &context);
AiQueryResult _executeCustomerStatement(const AiHandlerContext &context);
AiQueryResult _executePaymentRecovery(const AiHandlerContext &context);
AiQueryResult _executeRecoveryScript(const AiHandlerContext &context);
AiQueryResult _executeRemindCustomer(const AiHandlerContext &context);

// Credit risk.
AiQueryResult _executeBadDebtProvisionAgingMatrix(const AiHandlerContext &context);
AiQueryResult _executeCreditLimitRecommendation(const AiHandlerContext &context);
AiQueryResult _executeCreditRiskScore(const AiHandlerContext &context);
AiQueryResult _executeMsmeDelayedPaymentInterestCalculator(const AiHandlerContext &context);

// Supplier payables.
AiQueryResult _executeSupplierDues(const AiHandlerContext &context);
AiQueryResult _executeVendorNegotiation(const AiHandlerContext &context);
AiQueryResult _executeSupplierCreditPeriodExtensionNegotiator(const AiHandlerContext &context);
AiQueryResult _executeVendorPaymentEarlyDiscountOptimizer(const AiHandlerContext &context);

// Cash and working capital.
AiQueryResult _executeCashFlowForecast(const AiHandlerContext &context);
AiQueryResult _executeWorkingCapitalCycle(const AiHandlerContext &context);
AiQueryResult _executeCashDrawerAudit(const AiHandlerContext &context);
AiQueryResult _executeDailyCashRegisterTallyAudit(const AiHandlerContext &context);
AiQueryResult _executeBankReconciliationHelper(const AiHandlerContext &context);
AiQueryResult _executeChequeClearanceFloatingAgingAudit(const AiHandlerContext &context);

} // namespace tarvello::detail
