// Prescription capture.
#include "features/compliance/presentation/compliance_forms.h"

#include "core/net/async_task.h"
#include "features/compliance/domain/off_ui_thread.h"
#include "features/reports/services/compliance_reports_service.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace tarvello {

namespace {

// The licence profile opened over `context`, then read again once it closed.
Async<JsonMap> refilledProfile(QPointer<QWidget> context, PharmacistSetup setUp, PrescriptionSources sources)
{
    // The hook may run after the window has gone. The setup is then skipped, but the profile is
    // still read, so the form gets a map or the read's failure.
    if (context) {
        QFuture<void> shown = setUp(context);
        co_await shown;
    }
    QFuture<JsonMap> read = offUiThread([sources] { return sources.licenceProfile(); });
    co_return co_await read;
}

// Runs as a coroutine on parameters taken by value, since references could dangle across the
// suspensions. The QPointer turns null when the widget dies, so it is tested again after each
// read.
Async<PrescriptionCaptureResult> capture(QPointer<QWidget> context, PrescriptionCaptureRequest request,
    ComplianceFieldsDialog::OnSave onSave, PrescriptionSources sources, PharmacistSetup setUpPharmacist)
{
    const PrescriptionCaptureResult cancelled { std::nullopt, true };
    // Each read's future is made in a statement of its own: a temporary with a destructor
    // inside a co_await expression is not reliably destroyed once by every compiler.
    QFuture<QMap<QString, QStringList>> rulesRead
        = offUiThread([sources, ids = request.productIds, invoiceId = request.invoiceId] {
              return sources.medicineRules(ids, invoiceId);
          });
    const QMap<QString, QStringList> rules = co_await rulesRead;
    if (!context)
        co_return cancelled;
    const QStringList schedules = prescription_capture::saleSchedules(rules, request.productIds);

    // Stays an empty object for a sale without an invoice id, so the checks below get an object
    // and not null.
    JsonMap existing = JsonMap::object();
    if (request.invoiceId) {
        QFuture<JsonMap> existingRead = offUiThread(
            [sources, invoiceId = *request.invoiceId] { return sources.existingPrescription(invoiceId); });
        existing = co_await existingRead;
        if (!context)
            co_return cancelled;
    }
    // Decided before the licence profile is read, which spares that read when there is nothing to
    // record.
    if (prescription_capture::nothingToRecord(schedules, existing, request.prescriberName))
        co_return PrescriptionCaptureResult {};

    QFuture<JsonMap> profileRead = offUiThread([sources] { return sources.licenceProfile(); });
    const JsonMap profile = co_await profileRead;
    if (!context)
        co_return cancelled;

    PrescriptionCapturePlan plan = prescription_capture::plan(request, schedules, existing, profile);
    switch (plan.kind) {
    case PrescriptionCapturePlan::Kind::Nothing:
        co_return PrescriptionCaptureResult {};
    case PrescriptionCapturePlan::Kind::Quiet:
        // An exception from the save leaves through this coroutine's future. The context is not
        // tested afterwards: once the details are saved, the result reports them even if the
        // window has closed.
        if (onSave) {
            QFuture<void> pending = onSave(plan.details);
            co_await pending;
        }
        // Moved out only now because the callback received a reference to these details and may
        // use them until its future finishes.
        co_return PrescriptionCaptureResult { std::move(plan.details), false };
    case PrescriptionCapturePlan::Kind::Ask:
        break;
    }
    // The hook captures copies, as it is called later from inside the form. Without a setup
    // function it stays unset.
    if (setUpPharmacist)
        plan.form.fillPharmacist = [context, setUpPharmacist, sources]() -> QFuture<JsonMap> {
            return refilledProfile(context, setUpPharmacist, sources);
        };
    // The form calls the save callback itself, so it is not called again once the answer arrives.
    QFuture<std::optional<JsonMap>> answer = showComplianceFields(context, std::move(plan.form), onSave);
    const std::optional<JsonMap> saved = co_await answer;
    if (!saved)
        co_return cancelled;
    co_return PrescriptionCaptureResult { *saved, false };
}

} // namespace

QFuture<PrescriptionCaptureResult> capturePrescriptionForSale(QWidget *context, PrescriptionCaptureRequest request,
    ComplianceFieldsDialog::OnSave onSave, std::optional<PrescriptionSources> sources, PharmacistSetup setUpPharmacist)
{
    // Resolved once at the call, so all reads of this capture go through the same sources.
    PrescriptionSources reads
        = sources ? std::move(*sources) : PrescriptionSources::of(ComplianceReportsService::instance());
    return capture(QPointer<QWidget>(context), std::move(request), std::move(onSave), std::move(reads),
        std::move(setUpPharmacist));
}

} // namespace tarvello
