// The compliance forms behind the billing counter's seams.
#include "app/counter_compliance_wiring.h"

#include "features/compliance/presentation/compliance_forms.h"
#include "features/compliance/presentation/compliance_setup_dialogs.h"
#include "features/compliance/presentation/doctor_directory_dialog.h"

namespace tarvello {

namespace {

class CompliancePrescriptionCapture final : public PrescriptionCapture
{
public:
    QFuture<PrescriptionCaptureResult> capture(QWidget *context, const CounterPrescriptionRequest &request) override
    {
        PrescriptionCaptureRequest sale;
        sale.prescriberName = request.prescriberName;
        sale.prescriberRegNo = request.prescriberRegNo;
        sale.invoiceId = request.invoiceId;
        sale.productIds = request.productIds;
        sale.doctorAddress = request.doctorAddress;
        // The prescription form has no field for the shop's pharmacist: it offers the
        // licence profile when the pharmacist is missing.
        return capturePrescriptionForSale(context, std::move(sale), {}, std::nullopt,
            [](QWidget *over) { return PharmacyLicenceSetupDialog::show(over, false); });
    }
};

class DirectoryDoctorPicker final : public DoctorPicker
{
public:
    void pickDoctor(QWidget *context, std::function<void(const Doctor &)> onSelected) override
    {
        DoctorDirectoryDialog::show(context, std::move(onSelected));
    }
};

} // namespace

std::shared_ptr<DoctorPicker> productionDoctorPicker()
{
    return std::make_shared<DirectoryDoctorPicker>();
}

std::shared_ptr<PrescriptionCapture> productionPrescriptionCapture()
{
    return std::make_shared<CompliancePrescriptionCapture>();
}

} // namespace tarvello
