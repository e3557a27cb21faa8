// The outcome of asking for the prescription details of one sale.
#pragma once

#include "core/utils/json_map.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tarvello {

// Three outcomes: no details and not cancelled (nothing to record, go on); details and not
// cancelled (record these with the sale); no details and cancelled (the user closed the
// form or the calling screen went away: the caller must not go on).
struct PrescriptionCaptureResult
{
    std::optional<JsonMap> details;
    bool cancelled = false;
};

} // namespace tarvello
