// The GST return readiness table.
#include "features/reports/services/gst_readiness.h"

#include <QtCore/QString>

namespace tarvello {

namespace {

// Whom a row concerns: normal taxpayers, composition dealers, or every profile alike.
enum class Kind { Regular, Composition, Fixed };

// One table row of plain pointers to string literals. rows() copies form, available and remaining
// as they stand, while the applicability text first goes through applicability(), which may prefix
// or replace it for the given profile.
struct Requirement
{
    const char *form;
    // Decides how applicability() treats the row: Fixed ignores the profile, the other two are
    // compared with it.
    Kind kind;
    const char *applicability;
    const char *available;
    const char *remaining;
    const char *workingReportId; // null: no register holds its working records
};

// The order here is the order rows() returns. Fields are filled by position and adjacent literals
// are joined, so a comma lost between two texts would merge them and shift the later columns into
// the wrong fields.
const Requirement kRequirements[] = {
    { "GSTR-1", Kind::Regular, "Required for normal taxpayer; monthly or QRMP quarter",
        "Saved outward invoice register; B2B/B2C and line HSN working",
        "Period-versioned return sections, credit/debit notes, amendments, document summary and accepted GSTN JSON "
        "validation",
        "gst-gstr1" },
    { "GSTR-3B", Kind::Regular, "Required summary return for normal taxpayer",
        "Saved output tax and recorded purchase tax working",
        "Table-wise liability, RCM, reviewed eligible ITC/reversals, exempt/non-GST and payment ledger reconciliation",
        "gst-gstr3b" },
    { "GSTR-2B / IMS", Kind::Regular, "Read-only ITC statement and review; not a return filed by recipient",
        "Reviewed statement template import, version retention and books matching",
        "Native current portal statement schema, IMS actions and eligibility/reversal review", "gst-reconciliation" },
    { "GSTR-2A", Kind::Regular, "Portal statement; supplier comparison where needed",
        "Local purchase register and reviewed working-data matching",
        "Native 2A schema adapter; never present local data as a portal-fetched statement", "gst-purchase-itc" },
    { "GSTR-1A", Kind::Regular, "Optional same-period correction before corresponding GSTR-3B",
        "Source invoice identity review and local audit trail",
        "Filed-period amendment workflow and GSTN-compatible section mapping", nullptr },
    { "QRMP / IFF / PMT-06", Kind::Regular, "Only if QRMP opted; IFF optional for first two months",
        "B2B working invoices can be reviewed by selected dates",
        "Effective filing frequency, IFF de-duplication and tax-payment challan workflow", "gst-b2b" },
    { "GST CMP-08", Kind::Composition, "Quarterly composition statement-cum-challan",
        "Tax profile selection and existing books",
        "Composition-specific liability, payment and accepted statement preparation", nullptr },
    { "GSTR-4", Kind::Composition, "Annual composition return", "Tax profile selection and existing books",
        "Annual composition return tables and CMP-08 reconciliation", nullptr },
    { "GSTR-9", Kind::Regular, "Annual where applicable; FY and aggregate-turnover exemption review",
        "Sales and purchase working pack for accountant",
        "Filed-return imports, annual reconciliation, exemption and table validation", "gst-ca-pack" },
    { "GSTR-9C", Kind::Regular, "Conditional annual reconciliation; aggregate turnover applicability review",
        "Local working records",
        "PAN-wide turnover and audited financial statement reconciliation; self-certification workflow", nullptr },
    { "GSTR-10", Kind::Fixed, "Conditional final return after applicable registration cancellation",
        "Local inventory and accounting records", "Cancellation-date stock and final-return computation", nullptr },
    { "GSTR-5 / 5A / 6 / 7 / 8 / 11", Kind::Fixed, "Special registration/activity only; not routine retailer returns",
        "No specialised return engine",
        "Confirm NRTP/OIDAR/ISD/TDS/TCS/UIN registration before adding a dedicated engine", nullptr },
    { "HSN / UQC / credit-debit notes / document series", Kind::Regular,
        "Supporting outward-return sections as applicable", "Saved HSN and unit invoice lines; source bill links",
        "Return-specific summaries, outward adjustments, cancellation series and UQC validation", "gst-hsn-documents" },
    { "E-invoice / e-way bill", Kind::Fixed, "Conditional statutory requirements; separate from GSTR returns",
        "Ordinary bill printing; payment QR is not an IRP-signed QR",
        "Applicability check and authorised IRP / e-way bill integration", nullptr },
    { "Nil return / period close", Kind::Regular,
        "A nil-return decision still requires complete records and portal checks",
        "Empty local period displays no saved records",
        "Completeness checks, return lock and filing acknowledgement; empty data does not prove a nil return",
        nullptr },
};

// Reduces the profile to one comparison key. A value that is not an object, a missing entry and an
// entry that is not a string all give an empty string, which applicability() takes as "not chosen
// yet".
QString taxProfile(const JsonMap &profile)
{
    if (!profile.is_object())
        return {};
    const auto it = profile.find("tax_profile");
    // The type is tested before the read below because get<std::string>() throws on a number or
    // null; such an entry counts as no choice instead.
    if (it == profile.end() || !it->is_string())
        return {};
    // applicability() compares exactly with lower-case words, so " Regular " has to become
    // "regular" here.
    return QString::fromStdString(it->get<std::string>()).trimmed().toLower();
}

// The applicability text of a row for the profile.
QString applicability(const Requirement &requirement, const QString &profile)
{
    const QString text = QString::fromUtf8(requirement.applicability);
    // Fixed rows leave before the profile is looked at, so they carry neither the "Confirm tax
    // profile" prefix nor a "Not a ..." text.
    if (requirement.kind == Kind::Fixed)
        return text;
    const bool regular = requirement.kind == Kind::Regular;
    // Without a profile no row can be ruled out, so the text is kept behind a prompt: GSTR-4 reads
    // "Confirm tax profile: Annual composition return".
    if (profile.isEmpty())
        return QStringLiteral("Confirm tax profile: ") + text;
    // Each kind accepts one word. With "composition", GSTR-4 keeps its own text and GSTR-1 becomes
    // "Not a routine return for this selected profile". A non-empty value that is neither word
    // matches no kind, so Regular and Composition rows both get their "Not a ..." text.
    if (profile == (regular ? QLatin1String("regular") : QLatin1String("composition")))
        return text;
    return regular ? QStringLiteral("Not a routine return for this selected profile")
                   : QStringLiteral("Not a composition return for this selected profile");
}

} // namespace

// Builds a fresh list on each call and caches nothing, so a changed profile shows at the next
// call. The profile affects only the applicability text; the number of rows, their order and their
// other values stay the same.
std::vector<JsonMap> GstReadiness::rows(const JsonMap &profile)
{
    const QString selected = taxProfile(profile);
    std::vector<JsonMap> rows;
    for (const Requirement &requirement : kRequirements) {
        JsonMap row = JsonMap::object();
        row["form_or_requirement"] = requirement.form;
        row["applicability"] = applicability(requirement, selected).toStdString();
        row["available_in_app"] = requirement.available;
        row["remaining_before_filing"] = requirement.remaining;
        // A constant, not a result: neither the profile nor a linked register changes it. A
        // working_report_id means only that working records can be opened.
        row["filing_ready"] = false;
        // The key is left out rather than set to null, so readers must test for its presence. The
        // check also keeps a null pointer from being turned into a string.
        if (requirement.workingReportId)
            row["working_report_id"] = requirement.workingReportId;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace tarvello
