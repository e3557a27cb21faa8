// What prescription capture decides for one sale: whether to record nothing, to record the
// prescriber quietly, or to ask through the compliance fields form, and with what.
// Widget-free, so the decision is tested and measured without a screen.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QFuture>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvello {

class ComplianceReportsService;

// One sale as the counter (or the source document dialog) hands it to capture.
struct PrescriptionCaptureRequest
{
    std::optional<QString> prescriberName; // the chosen doctor's, else the typed name
    std::optional<QString> prescriberRegNo;
    std::optional<QString> invoiceId; // only for an existing invoice
    QStringList productIds; // one per line, repeats allowed
    std::optional<QString> doctorAddress;
    bool retrospective = false; // the review of a posted sale
};

// The generic compliance form: heading, note, labelled text fields in order with initial
// values and required marks, and optionally the prescription-verification tick.
struct ComplianceFieldsForm
{
    QString title;
    QString note;
    std::vector<std::pair<QString, QString>> labels; // field key -> label, in order
    JsonMap initial = JsonMap::object();
    QSet<QString> requiredFields;
    QStringList schedules; // shown as "Schedule: … Controlled Supply"
    bool prescriptionCheck = false;
    // Lets the shop fill in its pharmacist, which the form has no field for, and finishes
    // with the licence profile as it then stands; absent where no profile can be opened.
    std::function<QFuture<JsonMap>()> fillPharmacist;
};

// The three reads capture makes, in this order. Each runs off the UI thread and may throw
// the service's errors. Production: the compliance reports service of the current shop.
struct PrescriptionSources
{
    std::function<QMap<QString, QStringList>(const QStringList &, const std::optional<QString> &)> medicineRules;
    std::function<JsonMap(const QString &)> existingPrescription;
    std::function<JsonMap()> licenceProfile;

    static PrescriptionSources of(std::shared_ptr<ComplianceReportsService> service);
};

struct PrescriptionCapturePlan
{
    enum class Kind {
        Nothing, // record no details
        Quiet, // record `details` without asking
        Ask, // show `form`
    };
    Kind kind = Kind::Nothing;
    JsonMap details = JsonMap::object();
    ComplianceFieldsForm form;
};

namespace prescription_capture {

inline const QString kSaleNote
    = QStringLiteral("Enter the actual patient. The buyer and patient may be different people.");
inline const QString kSaleTitle = QStringLiteral("Prescription supply details");
inline const QString kReviewNote = QStringLiteral(
    "Saved with the current capture date as historical review; original supply date remains unchanged.");
inline const QString kReviewTitle = QStringLiteral("Historical prescription review");

// The union of the products' schedule codes, in the order first seen along the lines.
QStringList saleSchedules(const QMap<QString, QStringList> &rules, const QStringList &productIds);

// Whether capture can stop before reading the licence profile: no schedule, nothing
// recorded for the invoice and no prescriber named.
bool nothingToRecord(
    const QStringList &schedules, const JsonMap &existing, const std::optional<QString> &prescriberName);

// The decision once the reads are in. `existing` is the invoice's recorded prescription
// data (its "details" entry holds the recorded details), `profile` the licence profile.
//
// Any scheduled medicine (H, H1 or X) and every retrospective review asks, with patient and
// prescriber required and the verification tick unticked unless the recorded details were
// verified. An unscheduled sale with a prescriber named (or with details recorded for the
// edited invoice) records the prescriber quietly, with the recorded patient (else empty)
// and no verification that nobody gave. Throws DatabaseFormatError for recorded details
// that are not JSON.
PrescriptionCapturePlan plan(const PrescriptionCaptureRequest &request, const QStringList &schedules,
    const JsonMap &existing, const JsonMap &profile);

} // namespace prescription_capture

} // namespace tarvello
