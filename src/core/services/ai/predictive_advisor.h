// The rule-based advisor as the reports screen and the home screen ask it: four read-only
// queries over the books. The real advisor registers itself here when it starts; until
// then a stand-in answers empty results and says it is unavailable.
#pragma once

#include "core/utils/json_map.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace tarvello {

// Every query is synchronous, thread-safe and may be called from any thread (callers run
// it off the UI thread). A query reads through the database service and passes its
// failures on as exceptions whose what() is the reason.
class PredictiveAdvisor
{
public:
    virtual ~PredictiveAdvisor() = default;

    // False for the stand-in: the results are empty because no advisor runs, not because
    // the books gave nothing.
    virtual bool isAvailable() const = 0;

    // Festivals of the next 60 days with the catalogue products that match them, soonest
    // first: festivalName, daysUntil, targetDate, matchedProductCount, criticalStockCount,
    // items, actionAdvice.
    virtual std::vector<JsonMap> getFestivalDemandPredictions() = 0;
    // Expected collections: next7DaysInflow, next15DaysInflow, next30DaysInflow,
    // criticalOverdue, totalPendingDues, predictedCollectionRate, pendingCustomerCount.
    virtual JsonMap getCashflowPredictions() = 0;
    // complianceScore, totalScanned, cleanInvoices, anomalyCount, anomalies,
    // isReadyForFiling. `anomalies` lists the first `listed` of them, newest first; the
    // counts, the score and the readiness always cover every scanned invoice.
    virtual JsonMap scanGstAnomalies(std::size_t listed) = 0;
    // At most five bundle offers: title, anchorProduct, deadStockProduct,
    // deadStockUnitsAvailable, originalPrice, promoPrice, savings, rationale.
    virtual std::vector<JsonMap> generateDeadStockCombos() = 0;

    // The advisor in force: the registered one, else the stand-in. Never null.
    static std::shared_ptr<PredictiveAdvisor> instance();
    // Registers the advisor (null puts the stand-in back). Safe from any thread.
    static void setInstance(std::shared_ptr<PredictiveAdvisor> advisor);

    // For scanGstAnomalies: list them all.
    static constexpr std::size_t kEveryAnomaly = std::numeric_limits<std::size_t>::max();
};

// What answers before an advisor is registered: the empty results a screen shows when
// nothing was found (an empty scan reads as fully ready, no festivals, no offers, no
// expected inflow), and isAvailable() false so a screen can say why.
class UnavailablePredictiveAdvisor final : public PredictiveAdvisor
{
public:
    bool isAvailable() const override { return false; }
    std::vector<JsonMap> getFestivalDemandPredictions() override;
    JsonMap getCashflowPredictions() override;
    JsonMap scanGstAnomalies(std::size_t listed) override;
    std::vector<JsonMap> generateDeadStockCombos() override;
};

} // namespace tarvello
