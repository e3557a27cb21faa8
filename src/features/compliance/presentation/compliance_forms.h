// Prescription capture at every save of a sale, and the review of a posted one.
#pragma once

#include "core/models/prescription_capture_result.h"
#include "features/compliance/domain/prescription_capture_plan.h"
#include "features/compliance/presentation/compliance_fields_dialog.h"

#include <QtCore/QFuture>

#include <optional>

class QWidget;

namespace tarvello {

// Decides whether the sale needs prescription details and gets them: reads the medicine
// rules, the recorded prescription (for an invoice id) and the licence profile off the UI
// thread, in that order and only as far as needed, then records nothing, fills the
// prescriber in quietly, or asks through the compliance fields form over `context`.
// `onSave` receives the details before the result is given (quietly, or inside the form,
// which then stays open on its failure). When `context` is gone after a read, or the user
// closes the form, the result is cancelled. Failures of the reads and of a quiet `onSave`
// reach the caller through the future (the service's error kinds, unchanged).
// `sources`: the compliance reports service of the current shop when absent.
// `setUpPharmacist`: opens the shop's licence profile over the given widget; with it, a
// form refused for the missing pharmacist offers the profile and, once it closed, saves
// again with the pharmacist it then holds.
using PharmacistSetup = std::function<QFuture<void>(QWidget *over)>;
QFuture<PrescriptionCaptureResult> capturePrescriptionForSale(QWidget *context, PrescriptionCaptureRequest request,
    ComplianceFieldsDialog::OnSave onSave = {}, std::optional<PrescriptionSources> sources = std::nullopt,
    PharmacistSetup setUpPharmacist = {});

} // namespace tarvello
