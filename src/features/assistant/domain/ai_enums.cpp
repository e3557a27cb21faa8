/*
 * Turns the assistant's enum values into text such as "AiIntent.sales". Each toString() overload
 * passes its enum's name and its table to textForm(), which uses the numeric value as the index.
 * The order of a table must therefore match the numbering of its enum: a name inserted or removed
 * on one side alone shifts the text of the values after it. A value without a name gives an empty
 * string, so callers can meet one.
 */
#include "features/assistant/domain/ai_enums.h"

#include <array>
#include <string_view>

namespace tarvello {

namespace {

// Value names by index; an empty name marks an index no value has.
constexpr std::array<std::string_view, 84> intentNames = {
    "sales",
    "pendingDues",
    "lowStock",
    "profit",
    "expenses",
    "topSelling",
    "customerSpecific",
    "businessHealth",
    "gstInquiry",
    "paymentModes",
    "categoryBreakdown",
    "remindCustomer",
    "discountReport",
    "supplierDues",
    "topCustomers",
    "deadStock",
    "dayEndSummary",
    "prakoriaNiti",
    "salesComparison",
    "highMargin",
    "inactiveCustomers",
    "cashFlowForecast",
    "paymentRecovery",
    "smartReorder",
    "vendorNegotiation",
    "averageOrderValue",
    "customerStatement",
    "overdueDues",
    "peakHours",
    "customerRetention",
    "festivalForecast",
    "gstAudit",
    "deadStockCombo",
    "recoveryScript",
    "dailyPulse",
    "marginOptimizer",
    "creditRiskScore",
    "supplierDiscountPlanner",
    "itcMaximizer",
    "restockUrgency",
    "cashDrawerAudit",
    "volumeTrapDetector",
    "workingCapitalCycle",
    "supplierPriceVariance",
    "deadStockMarkdownPlanner",
    "shrinkageLossDetector",
    "hsnGstRateFinder",
    "eWayBillEligibility",
    "bankReconciliationHelper",
    "customerLifetimeValue",
    "turnoverTaxThresholdTracker",
    "stockExpiryLiquidation",
    "dailyProfitLeakDetector",
    "creditLimitRecommendation",
    "festiveStockPreorder",
    "fastMovingHighMarginStars",
    "upiMdrZeroCostAudit",
    "monthlyOverheadRatio",
    "deadInventoryClearanceFlashSale",
    "supplierCreditPeriodExtensionNegotiator",
    "eWayBillDistanceComplianceCheck",
    "dailyCashRegisterTallyAudit",
    "b2bCustomerGstValidationCheck",
    "bulkDiscountBreakEvenMatrix",
    "chequeClearanceFloatingAgingAudit",
    "compositeSchemeTaxAudit",
    "tdsTcsSection194QAudit",
    "msmeDelayedPaymentInterestCalculator",
    "rbiBankHolidaySettlementPlanner",
    "customerGstInputClaimMismatchPreventer",
    "vendorPaymentEarlyDiscountOptimizer",
    "turnoverThresholdGstCompositionAlert",
    "b2cCashTransactionLimitSection269ST",
    "hsnSacCodeRateValidator",
    "jobWorkChallanAgingMonitor",
    "badDebtProvisionAgingMatrix",
    "navigateAction",
    "",
    "greeting",
    "appreciation",
    "smallTalk",
    "whoAreYou",
    "help",
    "unknown",
};
// The sizes are written out, so a new enum value needs both a name and a larger count; a count
// raised without a name leaves an empty entry, which textForm() treats as having no text.
constexpr std::array<std::string_view, 3> languageNames = { "english", "hinglish", "hindi" };
constexpr std::array<std::string_view, 5> timeframeNames = { "today", "yesterday", "thisWeek", "thisMonth", "allTime" };
constexpr std::array<std::string_view, 4> actionTypeNames = { "whatsapp", "call", "navigate", "askAgain" };

// N is taken from the table passed in, so the range check follows each table's own size. For
// example, timeframe 2 gives "AiTimeframe.thisWeek".
template<typename Enum, std::size_t N>
QString textForm(std::string_view enumName, const std::array<std::string_view, N> &names, Enum value)
{
    // The cast to an unsigned type turns a negative value into a huge index, so the single upper
    // check refuses it too.
    const auto index = static_cast<std::size_t>(value);
    // The range is tested first, so the table is not read past its end. Intent 77 is within range
    // but has an empty name, which keeps "greeting" at 78.
    if (index >= N || names[index].empty())
        return {};
    // The lengths are passed along because a string_view need not end in a zero byte. Latin-1 is
    // enough as the names are plain ASCII.
    return QString::fromLatin1(enumName.data(), static_cast<qsizetype>(enumName.size())) + u'.'
        + QString::fromLatin1(names[index].data(), static_cast<qsizetype>(names[index].size()));
}

} // namespace

QString toString(AiIntent intent)
{
    return textForm("AiIntent", intentNames, intent);
}

QString toString(AiLanguage language)
{
    return textForm("AiLanguage", languageNames, language);
}

QString toString(AiTimeframe timeframe)
{
    return textForm("AiTimeframe", timeframeNames, timeframe);
}

QString toString(AiActionType type)
{
    // The last of the four names answers to value 3, "AiActionType.askAgain"; from 4 on the text
    // is empty.
    return textForm("AiActionType", actionTypeNames, type);
}

} // namespace tarvello
