// The dispatch table, and the card of an answer the books cannot give yet.
#include "features/assistant/services/execution_ai_dispatch.h"

#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/answers/conversational_answers.h"
#include "features/assistant/services/answers/customer_answers.h"
#include "features/assistant/services/answers/dues_and_cash_answers.h"
#include "features/assistant/services/answers/figure_answers.h"
#include "features/assistant/services/answers/margin_answers.h"
#include "features/assistant/services/answers/sales_pulse_answers.h"
#include "features/assistant/services/answers/stock_answers.h"
#include "features/assistant/services/answers/tax_and_money_answers.h"

#include <array>

namespace tarvello {
namespace {

// One line per intent. An answer lands by putting its handler in its intent's line.
constexpr std::array kTable = std::to_array<AiDispatchEntry>({
    { AiIntent::sales, &detail::_executeSales },
    { AiIntent::pendingDues, &detail::_executePendingDues },
    { AiIntent::lowStock, &detail::_executeLowStock },
    { AiIntent::profit, &detail::_executeProfit },
    { AiIntent::expenses, &detail::_executeExpenses },
    { AiIntent::topSelling, &detail::_executeTopSelling },
    { AiIntent::customerSpecific, &detail::_executeCustomerSpecific },
    { AiIntent::businessHealth, &detail::_executeBusinessHealth },
    { AiIntent::gstInquiry, &detail::_executeGst },
    { AiIntent::paymentModes, &detail::_executePaymentModes },
    { AiIntent::categoryBreakdown, &detail::_executeCategoryBreakdown },
    { AiIntent::remindCustomer, &detail::_executeRemindCustomer },
    { AiIntent::discountReport, &detail::_executeDiscountReport },
    { AiIntent::supplierDues, &detail::_executeSupplierDues },
    { AiIntent::topCustomers, &detail::_executeTopCustomers },
    { AiIntent::deadStock, &detail::_executeDeadStock },
    { AiIntent::dayEndSummary, &detail::_executeDayEndSummary },
    { AiIntent::prakoriaNiti, nullptr, &detail::_executePrakoriaNiti },
    { AiIntent::salesComparison, &detail::_executeSalesComparison },
    { AiIntent::highMargin, &detail::_executeHighMargin },
    { AiIntent::inactiveCustomers, &detail::_executeInactiveCustomers },
    { AiIntent::cashFlowForecast, &detail::_executeCashFlowForecast },
    { AiIntent::paymentRecovery, &detail::_executePaymentRecovery },
    { AiIntent::smartReorder, &detail::_executeSmartReorder },
    { AiIntent::vendorNegotiation, &detail::_executeVendorNegotiation },
    { AiIntent::averageOrderValue, &detail::_executeAverageOrderValue },
    { AiIntent::customerStatement, &detail::_executeCustomerStatement },
    { AiIntent::overdueDues, &detail::_executeOverdueDues },
    { AiIntent::peakHours, &detail::_executePeakHours },
    { AiIntent::customerRetention, &detail::_executeCustomerRetention },
    { AiIntent::festivalForecast, &detail::_executeFestivalForecast },
    { AiIntent::gstAudit, &detail::_executeGstAudit },
    { AiIntent::deadStockCombo, &detail::_executeDeadStockCombo },
    { AiIntent::recoveryScript, &detail::_executeRecoveryScript },
    { AiIntent::dailyPulse, &detail::_executeDailyPulse },
    { AiIntent::marginOptimizer, &detail::_executeMarginOptimizer },
    { AiIntent::creditRiskScore, &detail::_executeCreditRiskScore },
    { AiIntent::supplierDiscountPlanner, &detail::_executeSupplierDiscountPlanner },
    { AiIntent::itcMaximizer, &detail::_executeItcMaximizer },
    { AiIntent::restockUrgency, &detail::_executeRestockUrgency },
    { AiIntent::cashDrawerAudit, &detail::_executeCashDrawerAudit },
    { AiIntent::volumeTrapDetector, &detail::_executeVolumeTrapDetector },
    { AiIntent::workingCapitalCycle, &detail::_executeWorkingCapitalCycle },
    { AiIntent::supplierPriceVariance, &detail::_executeSupplierPriceVariance },
    { AiIntent::deadStockMarkdownPlanner, &detail::_executeDeadStockMarkdownPlanner },
    { AiIntent::shrinkageLossDetector, &detail::_executeShrinkageLossDetector },
    { AiIntent::hsnGstRateFinder, &detail::_executeHsnGstRateFinder },
    { AiIntent::eWayBillEligibility, &detail::_executeEWayBillEligibility },
    { AiIntent::bankReconciliationHelper, &detail::_executeBankReconciliationHelper },
    { AiIntent::customerLifetimeValue, &detail::_executeCustomerLifetimeValue },
    { AiIntent::turnoverTaxThresholdTracker, &detail::_executeTurnoverTaxThresholdTracker },
    { AiIntent::stockExpiryLiquidation, &detail::_executeStockExpiryLiquidation },
    { AiIntent::dailyProfitLeakDetector, &detail::_executeDailyProfitLeakDetector },
    { AiIntent::creditLimitRecommendation, &detail::_executeCreditLimitRecommendation },
    { AiIntent::festiveStockPreorder, &detail::_executeFestiveStockPreorder },
    { AiIntent::fastMovingHighMarginStars, &detail::_executeFastMovingHighMarginStars },
    { AiIntent::upiMdrZeroCostAudit, &detail::_executeUpiMdrZeroCostAudit },
    { AiIntent::monthlyOverheadRatio, &detail::_executeMonthlyOverheadRatio },
    { AiIntent::deadInventoryClearanceFlashSale, &detail::_executeDeadInventoryClearanceFlashSale },
    { AiIntent::supplierCreditPeriodExtensionNegotiator, &detail::_executeSupplierCreditPeriodExtensionNegotiator },
    { AiIntent::eWayBillDistanceComplianceCheck, &detail::_executeEWayBillDistanceComplianceCheck },
    { AiIntent::dailyCashRegisterTallyAudit, &detail::_executeDailyCashRegisterTallyAudit },
    { AiIntent::b2bCustomerGstValidationCheck, &detail::_executeB2bCustomerGstValidationCheck },
    { AiIntent::bulkDiscountBreakEvenMatrix, &detail::_executeBulkDiscountBreakEvenMatrix },
    { AiIntent::chequeClearanceFloatingAgingAudit, &detail::_executeChequeClearanceFloatingAgingAudit },
    { AiIntent::compositeSchemeTaxAudit, &detail::_executeCompositeSchemeTaxAudit },
    { AiIntent::tdsTcsSection194QAudit, &detail::_executeTdsTcsSection194QAudit },
    { AiIntent::msmeDelayedPaymentInterestCalculator, &detail::_executeMsmeDelayedPaymentInterestCalculator },
    { AiIntent::rbiBankHolidaySettlementPlanner, &detail::_executeRbiBankHolidaySettlementPlanner },
    { AiIntent::customerGstInputClaimMismatchPreventer, &detail::_executeCustomerGstInputClaimMismatchPreventer },
    { AiIntent::vendorPaymentEarlyDiscountOptimizer, &detail::_executeVendorPaymentEarlyDiscountOptimizer },
    { AiIntent::turnoverThresholdGstCompositionAlert, &detail::_executeTurnoverThresholdGstCompositionAlert },
    { AiIntent::b2cCashTransactionLimitSection269ST, &detail::_executeB2cCashTransactionLimitSection269ST },
    { AiIntent::hsnSacCodeRateValidator, &detail::_executeHsnSacCodeRateValidator },
    { AiIntent::jobWorkChallanAgingMonitor, &detail::_executeJobWorkChallanAgingMonitor },
    { AiIntent::badDebtProvisionAgingMatrix, &detail::_executeBadDebtProvisionAgingMatrix },
    { AiIntent::navigateAction, nullptr, &detail::_executeNavigate },
    { AiIntent::greeting, nullptr, &detail::_executeGreeting },
    { AiIntent::appreciation, nullptr, &detail::_executeAppreciation },
    { AiIntent::smallTalk, nullptr, &detail::_executeSmallTalk },
    { AiIntent::whoAreYou, nullptr, &detail::_executeWhoAreYou },
    { AiIntent::help, nullptr, &detail::_executeHelp },
    { AiIntent::unknown, nullptr, &detail::_executeUnknown },
});

// The largest intent index plus one.
constexpr int kIndexCount = static_cast<int>(AiIntent::unknown) + 1;

// An AiText holds its three texts in the order English, Hindi in Devanagari, Hindi in Latin
// letters. They are filled by position, so a text in the wrong place compiles and then answers in
// the wrong language.
constexpr AiText kNotAvailableTitle { "Coming soon", "जल्द आ रहा है", "Jald aa raha hai" };
constexpr AiText kNotAvailableHeadline { "Not available yet", "अभी उपलब्ध नहीं", "Abhi available nahi" };
// The quoted word help stays in Latin letters in all three languages, because it is what the user
// is asked to type rather than a word to translate.
constexpr AiText kNotAvailableDescription { "This answer is not available yet. Ask another question or type \"help\".",
    "यह जवाब अभी उपलब्ध नहीं है। कोई और सवाल पूछें या \"help\" लिखें।",
    "Yeh jawab abhi available nahi hai. Koi aur sawaal poochiye ya \"help\" likhiye." };
constexpr AiColor kNotAvailableColor = 0xFF64748B;

} // namespace

// Gives a view and not a copy. It stays valid for the whole run because kTable has static storage,
// and its elements are const, so a caller can walk the entries but not swap a handler.
std::span<const AiDispatchEntry> aiDispatchTable()
{
    return kTable;
}

// Finds an entry by using the intent's number as an array index, so a lookup costs the same for
// the first and the last line of kTable. The pointer leads into kTable itself, needs no freeing
// and may be kept. The index is built on the first call; C++ lets one thread do that while others
// wait, so calls from several threads may overlap.
const AiDispatchEntry *aiDispatchEntry(AiIntent intent)
{
    // Indexed by value once; the table's order is never relied on.
    static const std::array<const AiDispatchEntry *, kIndexCount> byValue = [] {
        // The braces set every slot to null first. A number for which kTable has no line therefore
        // keeps null, and a caller can tell it from a real entry.
        std::array<const AiDispatchEntry *, kIndexCount> index {};
        // Each entry is filed under its own intent's number, wherever its line stands. Two lines
        // for one intent would not be reported: the later one would replace the earlier. The write
        // has no range check, so AiIntent::unknown must stay the highest value in use; a new
        // intent numbered above it needs kIndexCount changed first.
        for (const AiDispatchEntry &entry : kTable)
            index[static_cast<std::size_t>(entry.intent)] = &entry;
        // From here on the array is const and is only read, which is why later calls need no lock.
        return index;
    }();
    // The check works on a signed number, so that a negative value cast into AiIntent is seen as
    // negative instead of turning into a huge index.
    const int value = static_cast<int>(intent);
    // With kIndexCount = unknown + 1, the value of unknown itself is the last one let through;
    // unknown + 1 and -1 both give null. Callers have to test for null, as
    // ExecutionAiExecutor::execute does before it falls back to the entry of unknown.
    if (value < 0 || value >= kIndexCount)
        return nullptr;
    // This can still be null for a number inside the range that has no line in the table.
    return byValue[static_cast<std::size_t>(value)];
}

// Builds the card from the constants above and the two arguments alone, with no database, owner id
// or clock, so it can be called on any thread. Only the language of the parsed question is used,
// not its intent, and so the card reads the same for every intent.
AiQueryResult aiAnswerNotAvailable(const ParsedAiIntent &parsed, const QString &question)
{
    AiQueryResult card;
    // The question goes onto the card as it was passed in, without trimming or translation.
    card.query = question;
    // Title, headline and description are all picked with the same language value, so one card
    // never mixes languages.
    card.title = kNotAvailableTitle.in(parsed.language);
    card.headline = kNotAvailableHeadline.in(parsed.language);
    card.description = kNotAvailableDescription.in(parsed.language);
    card.icon = QStringLiteral("hourglass");
    card.color = kNotAvailableColor;
    return card;
}

// Has the parameter and result of the handlers in the data column, so its address fits there. An
// intent answered this way still goes through the pool: the executor opens the database and reads
// the owner id before it calls the handler, and a failure in either gives an error instead of this
// card.
AiQueryResult aiDataAnswerNotAvailable(const AiHandlerContext &context)
{
    // Only the parsed intent and the question are taken from the context; the connection, the
    // owner id and the currency formatter stay untouched.
    return aiAnswerNotAvailable(context.parsed, context.question);
}

} // namespace tarvello
