// The GST return readiness table for each tax profile.
#include "features/reports/services/gst_readiness.h"

#include <gtest/gtest.h>

namespace tarvello {
namespace {

using Rows = std::vector<JsonMap>;

// A null taxProfile leaves the tax_profile key out altogether, while "" writes the key with an
// empty value, so the two ways of having no profile can be tested apart.
Rows forProfile(const char *taxProfile)
{
    JsonMap profile = JsonMap::object();
    if (taxProfile)
        profile["tax_profile"] = taxProfile;
    return GstReadiness::rows(profile);
}

const char *const kRegularRoutine = "Not a routine return for this selected profile";
const char *const kNotComposition = "Not a composition return for this selected profile";

// Rows 1-15: regular (R), composition (C) or fixed (F).
const char kKinds[] = "RRRRRRCCRRFFRFR";

TEST(GstReadiness, ApplicabilityFollowsTheTaxProfile)
{
    // These two tables supply the expected texts: the composition table for the C rows, the
    // regular one for the R and F rows. The loop therefore checks which text is chosen, and the
    // literal wording is pinned in the next test.
    const Rows reference = forProfile("regular");
    const Rows composition = forProfile("composition");
    ASSERT_EQ(reference.size(), 15u);
    const char *const profiles[] = { nullptr, "", " Regular ", "composition", "unregistered", "COMPOSITION " };
    for (const char *profile : profiles) {
        SCOPED_TRACE(profile ? profile : "(none)");
        const Rows rows = forProfile(profile);
        ASSERT_EQ(rows.size(), 15u);
        const std::string selected = profile ? profile : "";
        const bool none = selected.empty();
        // The padded and upper-case spellings must select the same profile as the plain word, so
        // they sit on the matching side here.
        const bool regular = selected == " Regular ";
        const bool isComposition = selected == "composition" || selected == "COMPOSITION ";
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i + 1);
            // The texts of the profile each row is for, as the composition profile shows them.
            const std::string own = kKinds[i] == 'C' ? composition[i]["applicability"].get<std::string>()
                                                     : reference[i]["applicability"].get<std::string>();
            std::string expected = own;
            // An F row enters neither branch and keeps its own text for every profile. Row 7 (i =
            // 6, kind C) shows the cases: "unregistered" expects kNotComposition, "" expects
            // "Confirm tax profile: " before the composition text, and "COMPOSITION " expects that
            // text alone.
            if (kKinds[i] == 'R' && !regular)
                expected = none ? "Confirm tax profile: " + own : kRegularRoutine;
            if (kKinds[i] == 'C' && !isComposition)
                expected = none ? "Confirm tax profile: " + own : kNotComposition;
            EXPECT_EQ(rows[i]["applicability"], expected);
        }
    }
}

TEST(GstReadiness, TheTablesTextsForARegularShop)
{
    const Rows rows = forProfile("Regular");
    EXPECT_EQ(rows[0]["form_or_requirement"], "GSTR-1");
    EXPECT_EQ(rows[0]["applicability"], "Required for normal taxpayer; monthly or QRMP quarter");
    EXPECT_EQ(rows[6]["form_or_requirement"], "GST CMP-08");
    EXPECT_EQ(rows[6]["applicability"], kNotComposition);
    EXPECT_EQ(rows[10]["applicability"], "Conditional final return after applicable registration cancellation");
    EXPECT_EQ(forProfile("composition")[6]["applicability"], "Quarterly composition statement-cum-challan");
    EXPECT_EQ(forProfile(nullptr)[7]["applicability"], "Confirm tax profile: Annual composition return");
    EXPECT_EQ(rows[14]["remaining_before_filing"],
        "Completeness checks, return lock and filing acknowledgement; empty data does not prove a nil return");
}

TEST(GstReadiness, NoRowIsFilingReadyAndOnlyRowsWithARegisterNameOne)
{
    // One entry for each row in table order, read by the row index, so a row added to the table
    // needs an entry here too. A nullptr marks a row without a register.
    const char *const workingIds[] = { "gst-gstr1", "gst-gstr3b", "gst-reconciliation", "gst-purchase-itc", nullptr,
        "gst-b2b", nullptr, nullptr, "gst-ca-pack", nullptr, nullptr, nullptr, "gst-hsn-documents", nullptr, nullptr };
    const Rows rows = forProfile("regular");
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(rows[i]["filing_ready"], false);
        // The keys are collected in iteration order and compared as a sequence, so a column that
        // moves fails the test just as a missing one does. The expected order is not alphabetical.
        const std::vector<std::string> keys = [&] {
            std::vector<std::string> names;
            for (const auto &entry : rows[i].items())
                names.push_back(entry.key());
            return names;
        }();
        std::vector<std::string> expected { "form_or_requirement", "applicability", "available_in_app",
            "remaining_before_filing", "filing_ready" };
        if (workingIds[i]) {
            // The register id comes after the five fixed keys, so it has to be appended last.
            expected.push_back("working_report_id");
            EXPECT_EQ(rows[i]["working_report_id"], workingIds[i]);
        }
        EXPECT_EQ(keys, expected); // rows without a register have no such key at all
    }
}

} // namespace
} // namespace tarvello
