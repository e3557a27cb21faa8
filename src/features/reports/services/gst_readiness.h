// The GST return readiness table: fifteen returns and related requirements, whether each
// applies to the shop's tax profile, what the application keeps for it and what remains
// before filing. No row ever says a return is ready to file.
#pragma once

#include "core/utils/json_map.h"

#include <vector>

namespace tarvello {

class GstReadiness final
{
public:
    GstReadiness() = delete;

    // The fifteen rows, always in the same order, for the owner-entered profile (its
    // `tax_profile` is trimmed and read without regard to case; absent reads as empty).
    // Keys: form_or_requirement, applicability, available_in_app, remaining_before_filing,
    // filing_ready (always false) and, only on rows that name a register, working_report_id.
    static std::vector<JsonMap> rows(const JsonMap &profile);
};

} // namespace tarvello
