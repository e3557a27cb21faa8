// The answers on GST rates, HSN codes and input credit; on turnover against the statutory
// limits; on moving goods, settlement and UPI; and on overheads, leaks, discounts and the
// payment split. Only the owner's posted sales count as turnover. A handler that reads
// the books throws when a query fails, except where its figure falls back on purpose; the
// guidance cards read nothing and never fail.
#pragma once

#include "features/assistant/services/ai_handler_context.h"

namespace tarvello::detail {

// GST rates, HSN codes and input credit.
AiQueryResult _executeHsnSacCodeRateValidator(const AiHandlerContext &context);
AiQueryResult _executeHsnGstRateFinder(const AiHandlerContext &context);
AiQueryResult _executeItcMaximizer(const AiHandlerContext &context);
// Reads the scan of the advisor in force (PredictiveAdvisor::instance()).
AiQueryResult _executeGstAudit(const AiHandlerContext &context);
AiQueryResult _executeCustomerGstInputClaimMismatchPreventer(const AiHandlerContext &context);
AiQueryResult _executeB2bCustomerGstValidationCheck(const AiHandlerContext &context);

// Turnover against the statutory limits.
AiQueryResult _executeTurnoverThresholdGstCompositionAlert(const AiHandlerContext &context);
AiQueryResult _executeTurnoverTaxThresholdTracker(const AiHandlerContext &context);
AiQueryResult _executeCompositeSchemeTaxAudit(const AiHandlerContext &context);
AiQueryResult _executeTdsTcsSection194QAudit(const AiHandlerContext &context);
AiQueryResult _executeB2cCashTransactionLimitSection269ST(const AiHandlerContext &context);

// Moving goods, settlement and UPI.
AiQueryResult _executeEWayBillEligibility(const AiHandlerContext &context);
AiQueryResult _executeEWayBillDistanceComplianceCheck(const AiHandlerContext &context);
AiQueryResult _executeJobWorkChallanAgingMonitor(const AiHandlerContext &context);
AiQueryResult _executeRbiBankHolidaySettlementPlanner(const AiHandlerContext &context);
AiQueryResult _executeUpiMdrZeroCostAudit(const AiHandlerContext &context);

// Overheads, leaks, discounts and the payment split.
AiQueryResult _executeMonthlyOverheadRatio(const AiHandlerContext &context);
AiQueryResult _executeDailyProfitLeakDetector(const AiHandlerContext &context);
AiQueryResult _executeDiscountReport(const AiHandlerContext &context);
AiQueryResult _executePaymentModes(const AiHandlerContext &context);

} // namespace tarvello::detail
