// What the billing counter asks of the pharmacy compliance forms on every save of a sale
// and from its doctor picker. The counter holds these seams only; the composition root
// (src/app) supplies the forms behind them, so the counter includes none of their widgets.
#pragma once

#include "core/models/doctor.h"
#include "core/models/prescription_capture_result.h"

#include <QtCore/QFuture>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace tarvello {

// One save of a sale as the counter describes it to capture.
struct CounterPrescriptionRequest
{
    // The chosen doctor's name and registration, else the trimmed texts of the counter's
    // two doctor fields.
    std::optional<QString> prescriberName;
    std::optional<QString> prescriberRegNo;
    std::optional<QString> invoiceId; // only when an existing invoice is edited
    QStringList productIds; // of the cart lines
    std::optional<QString> doctorAddress; // of the chosen doctor
};

class PrescriptionCapture
{
public:
    virtual ~PrescriptionCapture() = default;

    // Gets the details the sale's scheduled medicines need, asking over `context` where
    // it must. A cancelled result means the counter leaves its saving state and saves
    // nothing; otherwise it posts the details (or none) with the invoice. The future
    // fails with the reads' errors, which the counter's save routine shows.
    virtual QFuture<PrescriptionCaptureResult> capture(QWidget *context, const CounterPrescriptionRequest &request) = 0;
};

class DoctorPicker
{
public:
    virtual ~DoctorPicker() = default;

    // Opens the doctor directory over `context` with "Select"; a picked doctor (as read from
    // the database) arrives through `onSelected` after the directory closed.
    virtual void pickDoctor(QWidget *context, std::function<void(const Doctor &)> onSelected) = 0;
};

// The invoice's prescriber fields after capture: the details' values, else the chosen
// doctor's, else the counter's typed texts; absent when blank.
struct CounterPrescriber
{
    std::optional<QString> name;
    std::optional<QString> regNo;
};
CounterPrescriber counterPrescriber(const PrescriptionCaptureResult &result, const std::optional<Doctor> &chosen,
    const QString &typedName, const QString &typedRegNo);

} // namespace tarvello
