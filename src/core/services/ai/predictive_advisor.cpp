// The advisor registry and the stand-in that answers until an advisor is registered.
#include "core/services/ai/predictive_advisor.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <utility>

namespace tarvello {

namespace {

struct AdvisorSlot
{
    std::mutex mutex;
    std::shared_ptr<PredictiveAdvisor> advisor;
};

AdvisorSlot &advisorSlot()
{
    static AdvisorSlot slot;
    return slot;
}

} // namespace

std::shared_ptr<PredictiveAdvisor> PredictiveAdvisor::instance()
{
    AdvisorSlot &slot = advisorSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.advisor)
        slot.advisor = std::make_shared<UnavailablePredictiveAdvisor>();
    return slot.advisor;
}

void PredictiveAdvisor::setInstance(std::shared_ptr<PredictiveAdvisor> advisor)
{
    AdvisorSlot &slot = advisorSlot();
    std::lock_guard lock(slot.mutex);
    // The former advisor may be destroyed here with the mutex held, so its destructor must not
    // call instance() or setInstance().
    slot.advisor = std::move(advisor);
}

std::vector<JsonMap> UnavailablePredictiveAdvisor::getFestivalDemandPredictions()
{
    return {};
}

JsonMap UnavailablePredictiveAdvisor::getCashflowPredictions()
{
    JsonMap result = JsonMap::object();
    result["next7DaysInflow"] = 0.0;
    result["next15DaysInflow"] = 0.0;
    result["next30DaysInflow"] = 0.0;
    result["criticalOverdue"] = 0.0;
    result["totalPendingDues"] = 0.0;
    result["predictedCollectionRate"] = 0.0;
    result["pendingCustomerCount"] = 0;
    return result;
}

JsonMap UnavailablePredictiveAdvisor::scanGstAnomalies(std::size_t)
{
    JsonMap result = JsonMap::object();
    result["complianceScore"] = 100;
    result["totalScanned"] = 0;
    result["cleanInvoices"] = 0;
    result["anomalyCount"] = 0;
    result["anomalies"] = JsonMap::array();
    result["isReadyForFiling"] = true;
    return result;
}

std::vector<JsonMap> UnavailablePredictiveAdvisor::generateDeadStockCombos()
{
    return {};
}

} // namespace tarvello
