// The assistant's fixed value lists. Their indices are a contract between the question parser
// and the code that answers: the answering side dispatches on them, so never renumber.
#pragma once

#include <QtCore/QString>

namespace tarvello {

enum class AiIntent {
    sales = 0,
    pendingDues = 1,
    lowStock = 2,
    profit = 3,
    expenses = 4,
    topSelling = 5,
    customerSpecific = 6,
    businessHealth = 7,
    gstInquiry = 8,
    paymentModes = 9,
    categoryBreakdown = 10,
    remindCustomer = 11,
    discountReport = 12,
    supplierDues = 13,
    topCustomers = 14,
    deadStock = 15,
    dayEndSummary = 16,
    prakoriaNiti = 17,
    salesComparison = 18,
    highMargin = 19,
    inactiveCustomers = 20,
    cashFlowForecast = 21,
    paymentRecovery = 22,
    smartReorder = 23,
    vendorNegotiation = 24,
    averageOrderValue = 25,
    customerStatement = 26,
    overdueDues = 27,
    peakHours = 28,
    customerRetention = 29,
    festivalForecast = 30,
    gstAudit = 31,
    deadStockCombo = 32,
    recoveryScript = 33,
    dailyPulse = 34,
    marginOptimizer = 35,
    creditRiskScore = 36,
    supplierDiscountPlanner = 37,
    itcMaximizer = 38,
    restockUrgency = 39,
    cashDrawerAudit = 40,
    volumeTrapDetector = 41,
    workingCapitalCycle = 42,
    supplierPriceVariance = 43,
    deadStockMarkdownPlanner = 44,
    shrinkageLossDetector = 45,
    hsnGstRateFinder = 46,
    eWayBillEligibility = 47,
    bankReconciliationHelper = 48,
    customerLifetimeValue = 49,
    turnoverTaxThresholdTracker = 50,
    stockExpiryLiquidation = 51,
    dailyProfitLeakDetector = 52,
    creditLimitRecommendation = 53,
    festiveStockPreorder = 54,
    fastMovingHighMarginStars = 55,
    upiMdrZeroCostAudit = 56,
    monthlyOverheadRatio = 57,
    deadInventoryClearanceFlashSale = 58,
    supplierCreditPeriodExtensionNegotiator = 59,
    eWayBillDistanceComplianceCheck = 60,
    dailyCashRegisterTallyAudit = 61,
    b2bCustomerGstValidationCheck = 62,
    bulkDiscountBreakEvenMatrix = 63,
    chequeClearanceFloatingAgingAudit = 64,
    compositeSchemeTaxAudit = 65,
    tdsTcsSection194QAudit = 66,
    msmeDelayedPaymentInterestCalculator = 67,
    rbiBankHolidaySettlementPlanner = 68,
    customerGstInputClaimMismatchPreventer = 69,
    vendorPaymentEarlyDiscountOptimizer = 70,
    turnoverThresholdGstCompositionAlert = 71,
    b2cCashTransactionLimitSection269ST = 72,
    hsnSacCodeRateValidator = 73,
    jobWorkChallanAgingMonitor = 74,
    badDebtProvisionAgingMatrix = 75,
    navigateAction = 76,
    // 77 is deliberately unused; the answering side treats it as unknown.
    greeting = 78,
    appreciation = 79,
    smallTalk = 80,
    whoAreYou = 81,
    help = 82,
    unknown = 83,
};

enum class AiLanguage {
    english = 0,
    hinglish = 1,
    hindi = 2,
};

enum class AiTimeframe {
    today = 0,
    yesterday = 1,
    thisWeek = 2,
    thisMonth = 3,
    allTime = 4,
};

// The kind of a button on an answer card.
enum class AiActionType {
    whatsapp = 0,
    call = 1,
    navigate = 2,
    // Puts the newest card's question to the executor again.
    askAgain = 3,
};

// The text form "AiIntent.sales": the enumeration's name, a full stop and the value's name.
// An index that no value has gives an empty text.
QString toString(AiIntent intent);
QString toString(AiLanguage language);
QString toString(AiTimeframe timeframe);
QString toString(AiActionType type);

} // namespace tarvello
