// The combined registers: the GST overview, the GSTR-3B working row, the accountant's pack
// and the pharmacy inspection pack, each built afresh from the registers it joins, and the
// readiness table for the shop's tax profile.
#include "features/reports/services/compliance_register_support.h"
#include "features/reports/services/compliance_reports_service.h"
#include "features/reports/services/gst_readiness.h"

#include <utility>

namespace tarvello {

ComplianceReportsService::Rows ComplianceReportsService::_overviewRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    Rows rows;
    compliance::appendWithSection(rows, "Outward sales", getSalesRows(from, to));
    compliance::appendWithSection(rows, "Recorded purchase tax; review eligibility", purchaseTaxRows(from, to));
    return rows;
}

ComplianceReportsService::Rows ComplianceReportsService::_gstr3bRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    compliance::RupeeSum outputTax;
    compliance::RupeeSum purchaseTax;
    qint64 identityReviews = 0;
    for (const JsonMap &sale : getSalesRows(from, to)) {
        outputTax.add(number(sale.at("total_tax")));
        if (sale.at("reporting_category") == "Review")
            ++identityReviews;
    }
    for (const JsonMap &purchase : purchaseTaxRows(from, to))
        purchaseTax.add(number(purchase.at("recorded_purchase_tax")));

    JsonMap row = JsonMap::object();
    compliance::appendField(row, "working_status", "Draft — CA review, not a filed return");
    compliance::appendField(row, "output_tax", outputTax.rupees());
    compliance::appendField(row, "recorded_purchase_tax", purchaseTax.rupees());
    compliance::appendField(
        row, "eligible_itc", "Not determined; reconcile portal statement and applicable conditions");
    compliance::appendField(row, "identity_review_count", identityReviews);
    return { row };
}

ComplianceReportsService::Rows ComplianceReportsService::_caPackRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    // The owner-entered profile comes first; a shop that saved none gets the section alone.
    Rows rows { compliance::withSection("Business profile / owner-entered", getPharmacyLicenceProfile()) };
    compliance::appendWithSection(rows, "Sales working", getSalesRows(from, to));
    compliance::appendWithSection(rows, "Purchase / ITC review", purchaseTaxRows(from, to));
    return rows;
}

ComplianceReportsService::Rows ComplianceReportsService::_inspectionPackRows(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
{
    // The profile row is never limited by the period. An H1 supply stands under both of the
    // last two sections.
    Rows rows { compliance::withSection("Shop licence / owner-entered", getPharmacyLicenceProfile()) };
    compliance::appendWithSection(rows, "Purchase inward", getPharmacyInwardRows(from, to));
    Rows prescriptions;
    Rows h1;
    _prescriptionRows(from, to, &prescriptions, &h1, nullptr);
    compliance::appendWithSection(rows, "Prescription supply", std::move(prescriptions));
    compliance::appendWithSection(rows, "H1 register", std::move(h1));
    return rows;
}

ComplianceReportsService::Rows ComplianceReportsService::_readinessRows() const
{
    return GstReadiness::rows(getPharmacyLicenceProfile());
}

} // namespace tarvello
