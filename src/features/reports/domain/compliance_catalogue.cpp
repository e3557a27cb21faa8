// The compliance workspaces' card catalogue and its rules.
#include "features/reports/domain/compliance_catalogue.h"

#include <algorithm>
#include <array>

namespace tarvello {

namespace {

// Holds two fixed lists of report cards, one for GST and one for pharmacy, and derives from a card
// what the screen offers for it. The lists are built once on first use and then shared read-only,
// so search results can point into them instead of copying cards. Button, label and format line
// follow from a card's id and pending flag, which makes the id strings the link between the lists
// and the rules further down. The grid calculation stands apart and depends on the width alone.
QStringList standardFormats()
{
    return { QStringLiteral("PDF"), QStringLiteral("Excel"), QStringLiteral("CSV") };
}

// Repeats the three standard names and adds the JSON entry last, so a format added to
// standardFormats does not appear here by itself.
QStringList withJson()
{
    return { QStringLiteral("PDF"), QStringLiteral("Excel"), QStringLiteral("CSV"),
        QStringLiteral("JSON working data") };
}

// Turns the literals of one card into a definition. The texts go through fromUtf8 because icons
// and some wording are not ASCII. `pending` defaults to false, so a card is live unless its entry
// says otherwise.
ComplianceReportDefinition makeCard(const char *id, const char *title, const char *subtitle, const char *icon,
    QStringList fields, const char *source, QStringList formats, ReportSourceLink link, bool pending = false)
{
    // This is aggregate initialisation: the values are matched to the struct's members by
    // position. Reordering members in the header without reordering this list could swap two
    // strings without a compile error, since id, title, subtitle, icon and source share one type.
    return ComplianceReportDefinition { QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(subtitle),
        QString::fromUtf8(icon), std::move(fields), QString::fromUtf8(source), std::move(formats), link, pending };
}

// Lets a card entry write its field names as a braced list of plain literals. Order and duplicates
// are kept as given.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Builds the GST cards by value; complianceCatalogue keeps the result. Titles, subtitles and field
// names can be reworded here, but the id "gst-business-profile" is compared literally in the
// action, label and setup rules below.
std::vector<ComplianceReportDefinition> gstCards()
{
    using L = ReportSourceLink;
    // The order of the entries is the display order, since neither the catalogue nor the search
    // sorts. Most entries use one of the two shared format lists; the reconciliation card spells
    // out its own, which has no PDF.
    return {
        makeCard("gst-business-profile", "Business & GST Profile",
            "Business GSTIN aur Regular / Composition / Unregistered profile set karein.", "🏢",
            texts({ "Business identity", "GSTIN", "Tax profile" }),
            "Is shop ke owner-entered tax profile se requirements review chalega. Registration verification "
            "portal/CA se confirm karein.",
            standardFormats(), L::none),
        makeCard("gst-overview", "GST Overview", "Taxable sales, output tax aur purchase-tax working ek jagah.", "📊",
            texts({ "Period", "Taxable sales", "CGST / SGST / IGST", "Purchase tax", "Review status" }),
            "Confirmed sales aur purchase bills. Existing GST Summary apne separate tab mein available hai.",
            standardFormats(), L::sales),
        makeCard("gst-b2b", "B2B Sales Register", "GST-registered customers ko hui sales, invoice ke hisaab se.",
            "🤝", texts({ "Customer GSTIN", "Invoice / date", "Place of supply", "Taxable value", "Tax breakdown" }),
            "Sales invoices aur transaction ke samay saved recipient/GST details.", withJson(), L::sales),
        makeCard("gst-b2c", "B2C Sales Register", "Unregistered customers ki retail sales aur applicable summaries.",
            "🛒", texts({ "Invoice / date", "State", "Rate", "Taxable value", "Tax", "Reporting category" }),
            "Confirmed customer sales. Sirf customer ka business name hone se B2B classify nahi hoga.", withJson(),
            L::sales),
        makeCard("gst-gstr1", "GSTR-1 Sales Working",
            "Saved outward invoices ka working; GSTN filing payload abhi pending hai.", "📤",
            texts({ "B2B / B2C", "HSN", "Credit / debit notes", "Amendments", "Document series" }),
            "Saved outward-sale documents. Wholesaler purchase bills inward supplies rahenge.", withJson(), L::sales),
        makeCard("gst-purchase-itc", "Purchase & Input Tax",
            "Supplier bills par recorded input tax aur review details.", "📥",
            texts({ "Supplier GSTIN", "Bill / date", "Taxable value", "Tax components", "ITC review" }),
            "Original supplier purchase bills. Recorded purchase tax automatically eligible ITC nahi hai.",
            standardFormats(), L::purchases),
        makeCard("gst-reconciliation", "GSTR-2A / 2B Matching",
            "Local purchase books ko imported portal statement se compare karein.", "⇄",
            texts({ "Matched", "Only in books", "Only on portal", "Mismatch", "Period difference" }),
            "Purchase register + reviewed JSON/CSV statement template. Direct GST portal schema import aur "
            "eligibility certification included nahi hain.",
            texts({ "Excel", "CSV", "JSON working data" }), L::purchases),
        makeCard("gst-gstr3b", "GSTR-3B Working", "Outward liability aur reviewed ITC ka period-wise draft.", "🧮",
            texts({ "Outward liability", "Reviewed ITC", "Reversals", "RCM where applicable", "Exceptions" }),
            "Reviewed outward and inward registers. Local export ko filed return nahi dikhaya jayega.", withJson(),
            L::none),
        makeCard("gst-hsn-documents", "Saved HSN & Invoice Lines",
            "Invoice snapshots se HSN, quantity aur tax. Missing historical details review mein rahenge.", "🏷",
            texts({ "Saved HSN / unit", "Quantity", "B2B / B2C split", "Notes", "Missing historical fields" }),
            "Original invoice-line and adjustment snapshots; rules depend on the selected return period.",
            standardFormats(), L::sales),
        makeCard("gst-other-returns", "GST Requirements & Readiness",
            "Composition aur annual-return working, shop ki applicability ke hisaab se.", "☑",
            texts({ "Tax profile", "CMP-08 / GSTR-4", "Annual returns where applicable", "Review status" }),
            "Owner/CA-confirmed registration profile. Har form har shop par apply nahi hota.", standardFormats(),
            L::none),
        makeCard("gst-ca-pack", "CA Export Pack", "Selected period ke registers, totals aur exceptions saath mein.",
            "📦", texts({ "Business / GSTIN", "Period", "Register totals", "Exceptions", "Export date / version" }),
            "Is shop ke saved sales, purchases aur business-profile working records. Direct portal filing included "
            "nahi hai.",
            withJson(), L::none),
    };
}

// Builds the pharmacy cards in the same way. Three of their ids are matched by the rules below:
// "pharmacy-licences", "pharmacy-supplier-licences" and "pharmacy-classification". Changing one of
// them only here would turn that card from a setup form into one that opens a register.
std::vector<ComplianceReportDefinition> pharmacyCards()
{
    using L = ReportSourceLink;
    // The batch card at the end is the one entry that passes true for `pending`. That flag alone
    // removes its main action and changes its details note, so dropping the argument is what makes
    // the card live.
    return {
        makeCard("pharmacy-inward", "Purchase / Inward Register",
            "Medicine kis supplier se, kis bill aur date par kharidi gayi.", "🚚",
            texts({ "Supplier / licence", "Bill / date", "Medicine / manufacturer", "Batch / expiry",
                "Quantity / unit" }),
            "Confirmed manual, DOCX aur photo-import purchase bills, linked supplier aur saved purchase lines.",
            standardFormats(), L::purchases),
        makeCard("pharmacy-prescription", "Prescription Sales",
            "Doctor ki prescription par patient/customer ko hui medicine sale.", "℞",
            texts({ "Sale / date", "Patient", "Prescriber", "Medicine / quantity", "Pharmacist" }),
            "Sales invoice + supply-time patient/prescriber details. Yeh doctor ko ki gayi sale ka report nahi hai.",
            standardFormats(), L::sales),
        makeCard("pharmacy-h1", "Schedule H1 Register", "Applicable H1 supplies ka separate inspection register.", "⚠",
            texts({ "Supply date", "Patient name", "Prescriber name / address", "Drug", "Quantity" }),
            "Reviewed medicine classification aur supply ke samay saved required details. Purane missing fields ko "
            "invent nahi kiya jayega.",
            standardFormats(), L::sales),
        makeCard("pharmacy-controlled", "Other Controlled Records",
            "Schedule X aur shop par applicable additional records.", "🔒",
            texts({ "Applicable classification", "Supply", "Prescription evidence", "Responsible person",
                "Audit history" }),
            "Shop licence, reviewed classification aur category-specific records. H1 ko rename karke Schedule X "
            "report nahi banega.",
            standardFormats(), L::none),
        makeCard("pharmacy-expiry", "Expiry, Return & Recall",
            "Saved expiry status aur actually recorded return/recall history.", "⏳",
            texts({ "Medicine / batch", "Expiry / status", "Supplier source", "Action / reference", "Date" }),
            "Inventory ke existing Expiry & Return records. Report kholne se stock ya supplier reridar change nahi "
            "hoga.",
            standardFormats(), L::expiry),
        makeCard("pharmacy-doctors", "Prescribing Doctors Directory",
            "Manage prescribing doctors with medical registration numbers and quick POS numeric shortcut keys (1, 2, "
            "3...) for statutory billing & inspection registers.",
            "🩺",
            texts({ "Doctor Name", "Medical Reg No (MCI / Council)", "POS Shortcut Key (1, 2, 3...)",
                "Clinic / Hospital", "Phone" }),
            "Registered prescriber master. Attached during POS billing to automatically populate Schedule H/H1/X "
            "compliance records.",
            standardFormats(), L::none),
        makeCard("pharmacy-licences", "Licence & Pharmacist Details",
            "Shop, supplier aur responsible pharmacist ki details ka source.", "🪪",
            texts({ "Shop licence", "Supplier licence", "Pharmacist name / registration", "Validity",
                "Supporting evidence" }),
            "Is shop ke owner-entered licence/pharmacist details. Supplier licence aur medicine classification ke "
            "separate setup cards hain. Save karna external verification nahi hai.",
            standardFormats(), L::suppliers),
        makeCard("pharmacy-inspection-pack", "Inspection Export Pack",
            "Required pharmacy registers ka selected-period inspection pack.", "🗂",
            texts({ "Shop / licence", "Selected registers", "Period / filters", "Missing details",
                "Generated by / date" }),
            "Is shop ke saved inward, prescription aur H1 registers. Missing historical details ko review ke saath "
            "show kiya jayega.",
            standardFormats(), L::none),
        makeCard("pharmacy-supplier-licences", "Supplier Drug Licence Setup",
            "Existing Party select karke us supplier ka drug licence save karein.", "📜",
            texts({ "Existing supplier", "Drug licence", "Dated audit" }),
            "Party ID ke saath shop-scoped details; duplicate supplier create nahi hoga.", standardFormats(),
            L::suppliers),
        makeCard("pharmacy-classification", "Medicine Classification Setup",
            "Product ke liye reviewed H / H1 / X classification aur source reference save karein.", "💊",
            texts({ "Product", "Reviewed classification", "Source reference" }),
            "Classification future sale-time prescription capture ko control karegi; purane supply records overwrite "
            "nahi honge.",
            standardFormats(), L::none),
        makeCard("pharmacy-batch", "Batch & Stock Movement",
            "Batch-wise inward, sales, returns aur closing stock ka complete trail.", "📦",
            texts({ "Opening", "Purchase receipt", "Sale allocations", "Return / adjustment", "Closing" }),
            "Is module par separate phase mein kaam hoga. Current product/batch totals ko exact supplier-receipt "
            "movement nahi maana jayega.",
            standardFormats(), L::none, true),
    };
}

} // namespace

// Hands out a reference to a list that lives until the program ends, so callers may keep it, or
// pointers to its cards, without copying.
const std::vector<ComplianceReportDefinition> &complianceCatalogue(ComplianceWorkspace workspace)
{
    // Both lists are built on the first call, whichever workspace is asked for. Initialisation of
    // function-local statics is thread-safe in C++, and being const they do not change afterwards.
    static const std::vector<ComplianceReportDefinition> gst = gstCards();
    static const std::vector<ComplianceReportDefinition> pharmacy = pharmacyCards();
    // Only `pharmacy` is tested, so a workspace added to the enum would show the GST cards until
    // it gets a branch here.
    return workspace == ComplianceWorkspace::pharmacy ? pharmacy : gst;
}

// Returns pointers into `cards`, in the same order, and owns nothing. The vector passed in must
// outlive the result and must not be resized meanwhile; passing a temporary would leave the
// pointers dangling. The lists from complianceCatalogue meet this.
std::vector<const ComplianceReportDefinition *> filterComplianceReports(
    const std::vector<ComplianceReportDefinition> &cards, const QString &query)
{
    // Trimming first makes a query of blanks count as empty, which shows the whole list rather
    // than searching for a blank.
    const QString wanted = query.trimmed().toLower();
    std::vector<const ComplianceReportDefinition *> shown;
    // Title and subtitle are searched as one text, so a query may run across the blank between
    // them: "register medicine" finds the "Purchase / Inward Register" card, whose subtitle starts
    // with "Medicine". On the GST list, "gstr" finds the GSTR-1, GSTR-2A / 2B and GSTR-3B cards,
    // but not the readiness card, which has GSTR-4 only among its fields.
    for (const ComplianceReportDefinition &entry : cards) {
        if (wanted.isEmpty() || (entry.title + QLatin1Char(' ') + entry.subtitle).toLower().contains(wanted))
            shown.push_back(&entry);
    }
    return shown;
}

// Works out columns and margin first, because the card width is what remains after both margins
// and the gaps are taken off.
ComplianceGridLayout complianceGridLayout(int width)
{
    ComplianceGridLayout grid;
    // The bounds are inclusive: 1200 gives three columns and 1199 two, 760 gives two and 759 one.
    grid.columns = width >= 1200 ? 3 : (width >= 760 ? 2 : 1);
    // The margin changes at the same 760 as the second column, so a single-column grid goes with
    // the narrow margin. Keep the two numbers equal if that pairing is to hold.
    grid.margin = width >= 760 ? 20 : 12;
    // n columns have n - 1 gaps. At 1200 this is 1200 - 40 - 28 = 1132, shared by three: about
    // 377.3. At 760 it is 760 - 40 - 14 = 706, so 353 for two. The cast to double comes before the
    // division, which keeps the fraction. A width below 24 would leave a negative remainder, and
    // max turns that into 0.
    grid.cardWidth = std::max(
        0.0, double(width - 2 * grid.margin - (grid.columns - 1) * ComplianceGridLayout::kGap) / grid.columns);
    return grid;
}

// An empty optional tells the caller there is no link to draw, which is distinct from a link with
// an empty label.
std::optional<QString> sourceLinkLabel(ReportSourceLink link)
{
    // There is no default branch, so a compiler that checks switches over enums can point out a
    // newly added link. `none` leaves the switch and reaches the nullopt below.
    switch (link) {
    case ReportSourceLink::sales:
        return QStringLiteral("Open existing sales register");
    case ReportSourceLink::purchases:
        return QStringLiteral("Open existing purchase register");
    case ReportSourceLink::suppliers:
        return QStringLiteral("Open supplier directory");
    case ReportSourceLink::expiry:
        return QStringLiteral("Open Expiry & Return");
    case ReportSourceLink::none:
        break;
    }
    return std::nullopt;
}

// Matches on the id alone, so it also answers for an id that is in neither catalogue: false.
bool isComplianceSetupCard(const QString &id)
{
    // These four ids are the same ones that complianceCardAction maps to licenceProfile or
    // entitySetup. A new setup card has to be added in both places, or its format line and its
    // button will disagree.
    static const std::array<QString, 4> setup { QStringLiteral("pharmacy-licences"),
        QStringLiteral("gst-business-profile"), QStringLiteral("pharmacy-classification"),
        QStringLiteral("pharmacy-supplier-licences") };
    return std::find(setup.begin(), setup.end(), id) != setup.end();
}

// Decides the main action by elimination: the pending flag, then the setup ids, then the register
// as the fallback.
ComplianceCardAction complianceCardAction(const ComplianceReportDefinition &card)
{
    // Tested before the ids, so a pending card has no action even if its id is one of the setup
    // ids.
    if (card.pending)
        return ComplianceCardAction::none;
    if (card.id == QLatin1String("pharmacy-licences") || card.id == QLatin1String("gst-business-profile"))
        return ComplianceCardAction::licenceProfile;
    if (card.id == QLatin1String("pharmacy-classification") || card.id == QLatin1String("pharmacy-supplier-licences"))
        return ComplianceCardAction::entitySetup;
    // Any other id ends here, so a card newly added to the catalogue opens the register viewer
    // unless it is pending or named above. The viewer must therefore know its id.
    return ComplianceCardAction::openRegister;
}

// Derives the text from complianceCardAction rather than testing the card again, so button and
// behaviour cannot drift apart.
QString complianceCardActionLabel(const ComplianceReportDefinition &card)
{
    switch (complianceCardAction(card)) {
    case ComplianceCardAction::openRegister:
        return QStringLiteral("Open Saved Register");
    case ComplianceCardAction::licenceProfile:
        // Two cards share this action, so the id is needed once more to tell the GST profile from
        // the licences.
        return card.id == QLatin1String("gst-business-profile") ? QStringLiteral("Manage GST profile")
                                                                : QStringLiteral("Manage Licences");
    case ComplianceCardAction::entitySetup:
        return QStringLiteral("Manage details");
    case ComplianceCardAction::none:
        break;
    }
    return QString();
}

// The choice rests on the id through isComplianceSetupCard, so setup cards announce a form instead
// of downloads.
QString complianceFormatsLine(const ComplianceReportDefinition &card)
{
    return isComplianceSetupCard(card.id) ? QStringLiteral("Setup form — saved details report packs mein use hongi.")
                                          : QStringLiteral("PDF · Excel · CSV · JSON working data");
}

// Only the pending flag matters here; setup cards get the same note as register cards.
QString complianceDetailsNote(const ComplianceReportDefinition &card)
{
    return card.pending
        ? QStringLiteral("Batch-wise movement implementation abhi start nahi hua hai.")
        : QStringLiteral("Report saved records ko read karti hai. Tax/payment/stock calculations change "
                         "nahi hote. GSTN upload JSON aur filing acceptance separate validation "
                         "maangte hain.");
}

} // namespace tarvello
