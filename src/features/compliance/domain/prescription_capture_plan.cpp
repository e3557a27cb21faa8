// The prescription capture decision.
#include "features/compliance/domain/prescription_capture_plan.h"

#include "core/database/compliance_record_store.h"
#include "features/reports/services/compliance_reports_service.h"

namespace tarvello {

namespace {

// Decides what a sale records about its prescription, from data already read. The sale's products
// are first reduced to a list of schedule codes; with those, the invoice's recorded data and the
// prescriber's name, a cheap test tells whether there is anything to do. Otherwise the plan merges
// the request, the recorded details and the licence profile into either finished details or a
// filled-in form. The reads themselves are reached through three functions bound to the reports
// service, so the decision functions do no reading of their own.
bool blank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// A value of a map as text: strings as they are, other scalars in their text form.
QString textAt(const JsonMap &map, const char *key)
{
    if (!map.is_object())
        return {};
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? QString() : toQString(*it);
}

bool hasKey(const JsonMap &map, const char *key)
{
    return map.is_object() && map.contains(key);
}

bool controlled(const QStringList &schedules)
{
    // Schedule H alone gives false; H1 or X makes the plan add the prescriber's address field.
    return schedules.contains(QStringLiteral("H1")) || schedules.contains(QStringLiteral("X"));
}

} // namespace

PrescriptionSources PrescriptionSources::of(std::shared_ptr<ComplianceReportsService> service)
{
    PrescriptionSources sources;
    // Each function holds its own share of the service, which therefore lives as long as one of
    // them does.
    sources.medicineRules = [service](const QStringList &ids, const std::optional<QString> &invoiceId) {
        return service->medicineRules(ids, invoiceId);
    };
    sources.existingPrescription
        = [service](const QString &invoiceId) { return service->existingPrescription(invoiceId); };
    sources.licenceProfile = [service] { return service->getPharmacyLicenceProfile(); };
    return sources;
}

namespace prescription_capture {

QStringList saleSchedules(const QMap<QString, QStringList> &rules, const QStringList &productIds)
{
    QStringList schedules;
    // Walking the lines, not the map, gives the order of the sale: lines with H, H1 and then H1, X
    // yield H, H1, X. A product without an entry in the rules adds nothing.
    for (const QString &productId : productIds) {
        const auto it = rules.constFind(productId);
        if (it == rules.constEnd())
            continue;
        for (const QString &code : *it)
            if (!schedules.contains(code))
                schedules.append(code);
    }
    return schedules;
}

bool nothingToRecord(
    const QStringList &schedules, const JsonMap &existing, const std::optional<QString> &prescriberName)
{
    const bool noExisting = !existing.is_object() || existing.empty();
    return schedules.isEmpty() && noExisting && blank(prescriberName);
}

PrescriptionCapturePlan plan(const PrescriptionCaptureRequest &request, const QStringList &schedules,
    const JsonMap &existing, const JsonMap &profile)
{
    PrescriptionCapturePlan result;
    const bool noExisting = !existing.is_object() || existing.empty();
    // Without a "details" entry the decoder gets a JSON null, so the lookups below must cope with
    // a result that is not an object.
    const JsonMap recorded
        = ComplianceRecordStore::decode(hasKey(existing, "details") ? existing.at("details") : JsonMap(nullptr));
    // The type is tested before get<bool>(), which throws on another type; a recorded text "true"
    // or number 1 thus counts as not verified.
    const bool recordedVerified = hasKey(recorded, "prescription_verified")
        && recorded.at("prescription_verified").is_boolean() && recorded.at("prescription_verified").get<bool>();

    // Both conditions are needed: a review goes on to the form even when no product is scheduled.
    if (schedules.isEmpty() && !request.retrospective) {
        if (blank(request.prescriberName) && noExisting)
            return result;
        // The prescriber of an unscheduled sale, recorded without a question: nothing the
        // user did not give is filled in, so no stand-in patient and no verification tick
        // beyond one already recorded.
        JsonMap details = JsonMap::object();
        details["patient_name"] = toJson(textAt(recorded, "patient_name"));
        details["prescriber_name"] = toJson(
            !blank(request.prescriberName) ? request.prescriberName->trimmed() : textAt(recorded, "prescriber_name"));
        // Address and registration number fall back to the recorded value only when absent from
        // the request. An empty text that was given replaces the recorded one, whereas a blank
        // name above does not.
        details["prescriber_address"]
            = toJson(request.doctorAddress ? *request.doctorAddress : textAt(recorded, "prescriber_address"));
        details["prescriber_reg_no"]
            = toJson(request.prescriberRegNo ? *request.prescriberRegNo : textAt(recorded, "prescriber_reg_no"));
        // The profile wins as soon as it has the key, even with a null, which textAt turns into
        // empty text.
        for (const char *key : { "pharmacist_name", "pharmacist_reg_no" })
            details[key] = toJson(hasKey(profile, key) ? textAt(profile, key) : textAt(recorded, key));
        details["prescription_verified"] = recordedVerified;
        const QString reason = textAt(recorded, "correction_reason");
        details["correction_reason"] = toJson(reason.isEmpty() ? QStringLiteral("Updated during billing") : reason);
        result.kind = PrescriptionCapturePlan::Kind::Quiet;
        result.details = std::move(details);
        return result;
    }

    ComplianceFieldsForm form;
    JsonMap initial = JsonMap::object();
    // These are starting values from the request and the profile; recorded details are laid over
    // them next, so for an edited invoice the recorded prescriber shows in place of the one passed
    // in.
    initial["patient_name"] = "";
    initial["prescriber_name"] = toJson(request.prescriberName.value_or(QString()));
    initial["prescriber_address"] = toJson(request.doctorAddress.value_or(QString()));
    initial["prescriber_reg_no"] = toJson(request.prescriberRegNo.value_or(QString()));
    initial["pharmacist_name"] = toJson(textAt(profile, "pharmacist_name"));
    initial["pharmacist_reg_no"] = toJson(textAt(profile, "pharmacist_reg_no"));
    // Every recorded entry is carried over, including those with no field on the form, because the
    // dialog starts its saved map from these values. The two resets after the loop must stay after
    // it, or the recorded reason would come back.
    if (recorded.is_object())
        for (auto it = recorded.begin(); it != recorded.end(); ++it)
            initial[it.key()] = it.value();
    // The reason is asked afresh every time; a recorded one is never offered again.
    initial["correction_reason"] = "";
    // This also replaces a recorded value that is not a boolean; a recorded true is left as the
    // loop copied it.
    if (!recordedVerified)
        initial["prescription_verified"] = false;
    form.initial = std::move(initial);

    // A review without an invoice id still gets the review title and note, but no reason field.
    const bool review = request.invoiceId && request.retrospective;
    form.labels.emplace_back(QStringLiteral("patient_name"), QStringLiteral("Patient name"));
    form.labels.emplace_back(QStringLiteral("prescriber_name"), QStringLiteral("Prescriber name"));
    // The order of these additions is the order on screen. Schedule H gives patient and
    // prescriber; schedule X gives patient, prescriber, address and evidence reference.
    if (controlled(schedules))
        form.labels.emplace_back(QStringLiteral("prescriber_address"), QStringLiteral("Prescriber address"));
    if (schedules.contains(QStringLiteral("X")))
        form.labels.emplace_back(
            QStringLiteral("prescription_reference"), QStringLiteral("Prescription copy / evidence reference"));
    if (review)
        form.labels.emplace_back(QStringLiteral("correction_reason"), QStringLiteral("Review / correction reason"));

    // An unscheduled review leaves patient and prescriber optional. Address and reference get no
    // required mark here; the dialog makes a further check through the record store when saving.
    if (!schedules.isEmpty()) {
        form.requiredFields.insert(QStringLiteral("patient_name"));
        form.requiredFields.insert(QStringLiteral("prescriber_name"));
    }
    if (review)
        form.requiredFields.insert(QStringLiteral("correction_reason"));

    form.note = request.retrospective ? kReviewNote : kSaleNote;
    form.title = request.retrospective ? kReviewTitle : kSaleTitle;
    form.schedules = schedules;
    form.prescriptionCheck = true;
    result.kind = PrescriptionCapturePlan::Kind::Ask;
    result.form = std::move(form);
    return result;
}

} // namespace prescription_capture

} // namespace tarvello
