// The compliance forms behind the billing counter's seams.
#pragma once

#include "features/billing/presentation/counter_compliance.h"

#include <memory>

namespace tarvello {

// Prescription capture over the compliance reports service of the shop signed in at each
// call.
std::shared_ptr<PrescriptionCapture> productionPrescriptionCapture();

// The doctor directory over the doctors table, opened for a pick.
std::shared_ptr<DoctorPicker> productionDoctorPicker();

} // namespace tarvello
