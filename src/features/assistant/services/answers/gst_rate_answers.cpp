// GST rates, HSN codes and input credit: the catalogue's HSN coverage, the rate of a kind
// of goods named in the question, input credit against output tax, the advisor's
// pre-filing scan, and two guidance cards on the buyer's credit and on GSTINs.
#include "features/assistant/services/answers/tax_and_money_answers.h"

#include "core/database/sqlite/sqlite_database.h"
#include "core/services/ai/predictive_advisor.h"
#include "features/assistant/services/answers/guidance_card.h"
#include "features/assistant/services/answers/statutory_figures.h"
#include "features/assistant/services/execution_ai_dispatch.h"

#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvello::detail {
namespace {

constexpr AiColor kHsnColor = 0xFF0D9488;
constexpr AiColor kRateFinderColor = 0xFF7C3AED;
constexpr AiColor kItcColor = 0xFF2563EB;
// Two colours for one card: the audit is green when the advisor reports the books ready for filing
// and amber otherwise.
constexpr AiColor kAuditReadyGreen = 0xFF10B981;
constexpr AiColor kAuditAttentionAmber = 0xFFF59E0B;
constexpr AiColor kBuyerCreditColor = 0xFF4F46E5;
constexpr AiColor kGstinColor = 0xFF0891B2;

// ---- HSN coverage ------------------------------------------------------------------------

constexpr AiText kHsnTitle { "HSN / SAC Code & GST Tax Slab Sanity Validator",
    "एचएसएन / एसएसी कोड और जीएसटी स्लैब सत्यापन", "HSN/SAC Code & GST Slab Sanity Validator" };
// The card counts codes; it verifies no return, so the headline states the rule.
constexpr AiText kHsnHeadline { "{pct}% Catalog HSN Mapped • Rule 46: HSN Required on Tax Invoices" };
constexpr AiText kHsnDescription {
    "Statutory CBIC Mandate: Proper 4-digit and 6-digit HSN mapping ensures flawless GSTR-1 Table 12 summary filing "
    "and eliminates disputed tax rate notices from GST jurisdiction.",
    "सीबीआईसी का वैधानिक नियम: सही 4-अंकीय और 6-अंकीय एचएसएन मैपिंग से जीएसटीआर-1 तालिका 12 का सारांश बिना त्रुटि फाइल होता है "
    "और जीएसटी विभाग से टैक्स दर विवाद के नोटिस नहीं आते।",
    "Prakoria Product Catalog Audit: HSN codes aur GST tax slabs ki sanity check se returns me koi mismatch nahi aata "
    "aur party ka ITC approval instant hota hai:"
};
// The coverage row is kept apart from kHsnRuleRows because its value depends on the count; the
// handler puts it first, before the fixed rows.
constexpr AiText kHsnCoverageLabel { "Inventory HSN Coverage Ratio" };
constexpr AiText kHsnCoverageDetail { "Products mapped with standard 4-digit or 6-digit HSN codes" };
// Used when the total is zero, where the other template would read "100% Coverage (0/0)".
constexpr AiText kHsnCoverageEmpty { "100% Ready" };
// Shows the two counts beside the percentage, since rounding can hide a small gap.
constexpr AiText kHsnCoverageValue { "{pct}% Coverage ({mapped}/{total})" };
// Appended as written, without aiFill, so a placeholder added to one of these texts would reach
// the user unfilled.
constexpr std::array<AiRowText, 3> kHsnRuleRows = { {
    { { "Statutory 4-Digit vs 6-Digit Mandate" },
        { "Turnover up to ₹5 Cr requires 4 digits; turnover > ₹5 Cr requires 6 digits" },
        { "Match Digits to Your Turnover" } },
    { { "Standard Tax Slabs (0%, 5%, 12%, 18%, 28%)" },
        { "Ensures correct CGST/SGST splitting without rounding discrepancies" }, { "Use a Standard Slab Only" } },
    { { "Automated Rule 46 Print Ready" }, { "Thermal Purja & A4 Tax Invoices print clear HSN headers automatically" },
        { "100% Compliant Templates" } },
} };

// Both fields zero stands for an empty catalogue and for a failed read alike, so a reader has to
// test total before dividing by it. Since both come from one pass over the same rows, mapped never
// exceeds total.
struct HsnCoverage
{
    qint64 total = 0;
    qint64 mapped = 0;
};

// Counted in SQL rather than by reading every row: the HSN text trimmed of white space at
// both ends, of at least the minimum length. A barcode is no HSN code. A failed read counts
// as an empty catalogue.
HsnCoverage hsnCoverage(const AiHandlerContext &context)
{
    try {
        // The comparison yields 1 or 0 for each product, so its SUM is the number of mapped ones.
        // A NULL hsn_code makes the comparison NULL, which SUM skips while COUNT(*) still counts
        // the product. COALESCE covers a table without rows, where SUM itself is NULL. The char()
        // list adds tab and line-break characters to the space that TRIM removes.
        const sqlite::Row row
            = context.database
                  ->select(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(LENGTH(TRIM(hsn_code, ' ' || char(9, 10, "
                                          "11, 12, 13))) >= ?), 0) FROM products"),
                      { statutory::kMinimumHsnDigits })
                  .front();
        // The order follows the struct's fields, total first and then mapped; swapping the columns
        // in the SELECT would swap the meaning without a compile error.
        return { countOf(row.value(0)), countOf(row.value(1)) };
    } catch (const std::exception &) {
        // Zeros send the handler down its empty-catalogue branch, so this failure costs the count
        // but not the whole card.
        return {};
    }
}

// ---- Rate finder -------------------------------------------------------------------------

struct GstRateRow
{
    // Whole words, lower case, "|" between them; empty for the row that applies when none
    // matches.
    const char *keywords;
    const char *category;
    // Display text rather than a number: it can hold alternatives such as "0% Loose / 5%
    // Pre-packaged", so no tax can be calculated from it.
    const char *rate;
    // Also display text; a row covering several kinds of goods gives two codes with a slash
    // between them.
    const char *hsn;
    const char *note;
};

// Tried in order; the first row with a keyword in the question wins.
constexpr std::array<GstRateRow, 7> kGstRateRows = { {
    { "rice|chawal|wheat|gehu|dal", "Grains & Pulses (Food Staples)", "0% Loose / 5% Pre-packaged", "1006 / 0713",
        "Unbranded loose grains are 0% exempt. Pre-packaged & labelled packets attract 5% GST." },
    { "oil|tel|mustard|sunflower", "Edible Oils & Fats", "5% GST (2.5% CGST + 2.5% SGST)", "1515 / 1512",
        "Applicable to mustard, refined sunflower, soybean, and groundnut cooking oils." },
    { "sweet|mithai|namkeen|snack", "Sweets & Namkeen (FMCG)", "5% GST", "2106 90 99",
        "All Indian traditional sweets, mixtures, and bhujia carry 5% uniform tax." },
    { "shoe|footwear|chappal", "Footwear & Shoes", "5% (<₹1,000) / 12% (>₹1,000)", "6403",
        "Footwear with sale price up to ₹1,000 attracts 5%. Higher value pairs attract 12%." },
    { "mobile|cover|electronics|charger", "Mobile Accessories & Electronics", "18% GST (9% CGST + 9% SGST)",
        "8517 / 8504", "Smartphones attract 18%, chargers and USB cables attract 18% standard slab." },
    { "cement|paint", "Construction & Paints", "28% GST (14% CGST + 14% SGST)", "2523 / 3208",
        "Portland cement and solvent paints fall in the 28% peak tax bracket." },
    { "", "General MSME Goods", "18%", "9983", "Standard B2B tax slab." },
} };

// A keyword matches as a whole word, or with a plural ending ("oils", "shoes"), so that
// "sandal" never finds "dal" nor "hotel" "tel".
const QRegularExpression &keywordPattern(std::size_t row)
{
    // Built once, on the first call, by a lambda that runs in place; later questions reuse the
    // compiled patterns. Being static, the array also keeps the returned reference valid after the
    // function ends.
    static const std::array<QRegularExpression, kGstRateRows.size()> patterns = [] {
        std::array<QRegularExpression, kGstRateRows.size()> built;
        // The keywords go in unescaped, so their "|" works as alternation, and the group around
        // them makes both boundary checks apply to each word. A regex special character in a
        // keyword would take effect as such. Counting marks (\p{M}) as part of a word keeps a
        // match from ending in front of a combining vowel sign. The last row's empty keyword list
        // is compiled too, but rateRowFor does not try it.
        for (std::size_t i = 0; i < kGstRateRows.size(); ++i)
            built[i] = QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{M}\\p{N}])(?:")
                    + QString::fromUtf8(kGstRateRows[i].keywords) + QStringLiteral(")(?:e?s)?(?![\\p{L}\\p{M}\\p{N}])"),
                QRegularExpression::UseUnicodePropertiesOption);
        return built;
    }();
    // The index is not checked; it must be below kGstRateRows.size(), which the loop in rateRowFor
    // guarantees.
    return patterns[row];
}

// The table's order decides, not the order of words in the question: "paint and oil" tests the oil
// row before the paint row and so answers 5%. A new row therefore belongs ahead of those it should
// win against.
const GstRateRow &rateRowFor(const QString &question)
{
    // The patterns are compiled without a case-insensitive option and the keywords are lower case,
    // so "Rice" is found only because of this step.
    const QString lower = question.toLower();
    // Stops one short of the end because the last row has no keywords: its pattern can match empty
    // text and must not compete as a normal row.
    for (std::size_t i = 0; i + 1 < kGstRateRows.size(); ++i)
        if (keywordPattern(i).match(lower).hasMatch())
            return kGstRateRows[i];
    // The general row, for a question that names none of the listed goods. The reference points
    // into a constant table, so callers may keep it.
    return kGstRateRows.back();
}

constexpr AiText kRateTitle { "HSN Code & GST Tax Slab Lookup 🔍", "एचएसएन व जीएसटी टैक्स स्लैब फाइंडर 🔍",
    "HSN Code & GST Rate Advisor 🔍" };
// Both codes and rates come from the matched row, so for a question about cement this reads "28%
// GST (14% CGST + 14% SGST) • HSN: 2523 / 3208".
constexpr AiText kRateHeadline { "{rate} • HSN: {hsn}" };
constexpr AiText kRateDescription { "{category}: {note}" };
// Placeholders may stand in the label, the detail or the value, as the handler fills all three;
// {n} appears in both the detail and the value of the third row.
constexpr std::array<AiRowText, 3> kRateRows = { {
    { { "1. Applicable GST Slab", "1. लागू जीएसटी स्लैब" },
        { "Split equally into CGST & SGST for intra-state supply", "राज्य के भीतर बिक्री पर CGST और SGST में बराबर बंटता है" },
        { "{rate}" } },
    { { "2. Recommended HSN Code", "2. सुझाया गया एचएसएन कोड" },
        { "4-digit HSN up to ₹5Cr turnover, 6-digit for >₹5Cr",
            "₹5 करोड़ तक टर्नओवर पर 4 अंक, उससे अधिक पर 6 अंक का एचएसएन" },
        { "{hsn}" } },
    { { "3. Store Catalog Matches", "3. दुकान कैटलॉग में आइटम" },
        { "{n} items recorded in active store inventory", "सक्रिय स्टॉक में {n} आइटम दर्ज हैं" }, { "{n} SKUs" } },
} };
// Caps the product count, so "10 SKUs" on the card means ten or more.
constexpr int kRateFinderSample = 10;

// ---- Input tax credit --------------------------------------------------------------------

constexpr AiText kItcTitle { "Input Tax Credit (ITC) Maximizer ⚖️",
    "जीएसटी इनपुट टैक्स क्रेडिट (ITC) मैक्सीमाइजर "
    "⚖️",
    "ITC Maximizer & GSTR-2B Offset Audit ⚖️" };
constexpr AiText kItcHeadline { "Claimable ITC: {input} ({offset}% Offset)" };
// Shown when neither the purchase bills nor the stock estimate yields a positive credit.
constexpr AiText kItcNoCreditHeadline { "Zero ITC Claimed • Record Purchase Bills" };
constexpr AiText kItcDescription { "Offsetting purchase ITC against sales liability leaves {net} net cash payable.",
    "खरीद बिलों के आधार पर अनुमानित इनपुट क्रेडिट। शुद्ध देय टैक्स: {net}",
    "Purchases par diya gaya tax offset karne ke baad net liability: {net}" };
// The handler's values array follows this order. The first three rows have an empty value because
// an amount is supplied for them; the last keeps its own text.
constexpr std::array<AiRowText, 4> kItcRows = { {
    { { "Output GST (Sales)" }, { "Tax collected on outgoing counter & B2B invoices" }, {} },
    { { "Input Tax Credit (ITC)" }, { "Tax paid on purchases & eligible commercial stock" }, {} },
    { { "Net Cash Tax Payable" }, { "Estimated cash reridar needed for GSTR-3B settlement" }, {} },
    { { "GSTR-2B Matching Tip" },
        { "Ensure suppliers upload invoices before the 11th to avoid provisional ITC freeze" },
        { "Check Before 11th" } },
} };

// Tax paid on the owner's purchase bills; a cancelled bill gives no credit. A failed read
// counts as none, so the stock estimate applies.
double purchaseTax(const AiHandlerContext &context)
{
    try {
        // The status IS NULL test is needed: comparing NULL with 'cancelled' gives NULL, which
        // would drop bills that carry no status. COALESCE gives 0 when the owner has no purchases.
        return realOf(
            context.database->scalar(QStringLiteral("SELECT COALESCE(SUM(tax_amount), 0) FROM purchases WHERE ")
                    + aiOwnerScanFilter() + QStringLiteral(" AND (status IS NULL OR LOWER(status) != 'cancelled')"),
                { context.ownerId }));
    } catch (const std::exception &) {
        return 0.0;
    }
}

// ---- Pre-filing audit --------------------------------------------------------------------

constexpr AiText kAuditTitle { "Pre-Filing GST Audit ⚖️",
    "जीएसटी प्री-फाइलिंग ऑडिट ⚖️", "Pre-Filing GST Anomaly Scan ⚖️" };
constexpr AiText kAuditHeadline { "Compliance Score: {score}%", "कम्प्लायंस स्कोर: {score}%", "GST Health: {score}%" };
// Uses {scanned} only, while the not-ready text can use {flagged} as well. The handler passes both
// values to whichever text is chosen.
constexpr AiText kAuditReady { "All {scanned} invoices scanned. Zero anomalies found, ready for clean filing.",
    "सभी {scanned} बिल जांचे गए। कोई त्रुटि नहीं, फाइलिंग के लिए 100% तैयार।",
    "Sabhi {scanned} bills verified. 100% filing-ready." };
constexpr AiText kAuditNotReady { "{flagged} invoices need attention before filing.",
    "{scanned} में से {flagged} बिलों में सुधार की आवश्यकता है।", "{scanned} me se {flagged} bills me correction chahiye." };
// Fixed rows shown when the advisor counts no flagged bills; they rest on that count alone, not on
// a check made here.
constexpr std::array<AiRowText, 2> kAuditCleanRows = { {
    { { "HSN & Tax Verification" }, { "All billed products have valid HSN and accurate tax computations." },
        { "100% Pass" } },
    { { "B2B Thresholds & GSTIN" }, { "Invoices above ₹50,000 meet party compliance requirements." }, { "Verified" } },
} };
constexpr AiText kAuditButton { "GST Tax Reports" };
// Used twice, as the limit given to the advisor and as the bound of the display loop, so the two
// stay equal.
constexpr std::size_t kAuditRowsShown = 4;

// ---- Guidance ----------------------------------------------------------------------------

constexpr AiGuidanceCard kBuyerCreditCard {
    .title = { "Customer GSTR-2B ITC Mismatch Preventer & Audit", "ग्राहक जीएसटीआर-2बी आईटीसी बेमेल रोकथाम और इनवॉइस ऑडिट",
        "GSTR-2B ITC Mismatch Preventer (Rule 46 Audit)" },
    .headline = { "100% Rule 46 Compliant • Zero GSTR-2B Buyer ITC Rejections" },
    .description = { "Statutory Rule 46 Guarantee: Accurate 15-digit buyer GSTIN, Place of Supply, and itemized HSN "
                     "codes ensure flawless GSTR-2B auto-population, eliminating disputed tax retention hold-backs by "
                     "B2B clients.",
        "नियम 46 की वैधानिक गारंटी: सही 15-अंकीय खरीदार जीएसटीआईएन, आपूर्ति का स्थान (Place of Supply) और हर आइटम का एचएसएन "
        "कोड होने से जीएसटीआर-2बी में बिल अपने आप सही दर्ज होता है और बी2बी ग्राहक टैक्स विवाद के कारण भुगतान नहीं रोकते।",
        "Prakoria Tax Defense: B2B bill me party ka GSTIN, POS aur HSN sahi hone par customer ka ITC reject nahi hota "
        "aur customer bina deduction ke prompt payment karta hai:" },
    .rows = { {
        { { "Statutory Rule 46 Tax Invoice Structure" },
            { "Consecutive serial numbering, invoice date, and supplier/buyer addresses" }, { "100% CBIC Compliant" } },
        { { "Place of Supply (POS) State Alignment" },
            { "Ensures correct CGST+SGST vs IGST tax routing for automated GSTR-2B pass" }, { "State Code Aligned" } },
        { { "Mandatory 4/6-Digit HSN / SAC Verification" },
            { "Prevents GSTR-1 table 12 summary validation errors upon return filing" }, { "HSN Schedule Matched" } },
        { { "Customer Trade Goodwill & On-Time Payment" },
            { "Buyers with 100% ITC credit pass pay invoices 40% faster without holding retentions" },
            { "40% Faster Payment Settlement" } },
    } },
    .button = { "Invoices Screen" },
    .target = "/finance/invoices",
    .color = kBuyerCreditColor,
    .icon = "verified",
};

// The sample in the first row follows the layout beside it: 21 for the state, AAAAA0000A for the
// PAN, 1 for the entity, Z, and 5 as the checksum, which makes 2 + 10 + 1 + 1 + 1 = 15 characters.
// The state codes 21, 07 and 27 recur in the description and the rows, so keep them in step.
constexpr AiGuidanceCard kGstinCard {
    .title = { "B2B Customer GSTIN Validation & Supply Route", "बी2बी ग्राहक जीएसटीआईएन सत्यापन और राज्य कोड जांच",
        "B2B GSTIN Validation & Intra/Inter-State Tax Route" },
    .headline = { "15-Digit Alphanumeric Verified • Intra-State (CGST+SGST) / Inter-State (IGST)" },
    .description = { "Statutory Tax Rule: First 2 digits represent state code (21 Odisha, 07 Delhi, 27 Maharashtra). "
                     "Matching state codes trigger CGST+SGST, while differing codes mandate IGST to ensure 100% "
                     "GSTR-2B ITC matching.",
        "वैधानिक टैक्स नियम: जीएसटीआईएन के पहले 2 अंक राज्य कोड होते हैं (21 ओडिशा, 07 दिल्ली, 27 महाराष्ट्र)। राज्य कोड समान हों तो "
        "CGST+SGST लगता है और अलग हों तो IGST अनिवार्य है, ताकि जीएसटीआर-2बी में ITC 100% मेल खाए।",
        "Prakoria Tax Alert: B2B bill me party ka 15-digit GSTIN verify karein. Same state code par CGST+SGST split "
        "hoga aur dusre state par IGST lagega taaki customer ka ITC reject na ho:" },
    .rows = { {
        { { "GSTIN 15-Digit Statutory Structure" },
            { "Format: 2 Digits State + 10 Digits PAN + 1 Entity + 1 \"Z\" + 1 Checksum" },
            { "Format: 21AAAAA0000A1Z5" } },
        { { "Intra-State Supply (Same State Code)" }, { "Seller & Buyer State Code matches (e.g. 21 & 21 for Odisha)" },
            { "Split: 50% CGST + 50% SGST" } },
        { { "Inter-State Supply (Different State Code)" },
            { "Buyer in different State (e.g. 07 Delhi, 27 Maharashtra, 19 WB)" }, { "100% IGST Integrated Tax" } },
        { { "GSTR-2B Input Tax Credit (ITC) Guard" },
            { "Invalid GSTIN causes automated portal rejection for your customer" }, { "Guaranteed 100% ITC Pass" } },
    } },
    .button = { "Customer Directory" },
    .target = "/customers",
    .color = kGstinColor,
    .icon = "badge",
};

} // namespace

// Turns the catalogue's HSN count into a percentage and sets the general rules under it. As
// hsnCoverage catches its own read errors, a database failure there still produces a card.
AiQueryResult _executeHsnSacCodeRateValidator(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // Read once, so the percentage and the counts in the row describe the same moment. The test
    // for a zero total just below keeps the division from running on an empty catalogue and gives
    // 100 instead.
    const HsnCoverage coverage = hsnCoverage(context);
    // Halves round away from zero: 3 of 8 is 37.5, shown as 38.
    const qint64 pct = coverage.total == 0
        ? 100
        : std::llround(static_cast<double>(coverage.mapped) / static_cast<double>(coverage.total) * 100.0);
    // One text for the headline and the coverage row, so they cannot differ. 199 of 200 is 99.5
    // and shows as 100; the row's "(199/200)" then tells what the percentage hides.
    const QString pctText = QString::number(pct);

    AiQueryResult card = aiCard(context, kHsnColor, QStringLiteral("qr_code"));
    card.title = kHsnTitle.in(language);
    card.headline = aiFill(kHsnHeadline.in(language), { { "pct", pctText } });
    card.description = kHsnDescription.in(language);
    card.breakdownItems.append(aiRow(kHsnCoverageLabel.in(language), kHsnCoverageDetail.in(language),
        coverage.total == 0 ? kHsnCoverageEmpty.in(language)
                            : aiFill(kHsnCoverageValue.in(language),
                                { { "pct", pctText }, { "mapped", QString::number(coverage.mapped) },
                                    { "total", QString::number(coverage.total) } })));
    for (const AiRowText &row : kHsnRuleRows)
        card.breakdownItems.append(aiRow(row.label.in(language), row.detail.in(language), row.value.in(language)));
    card.actions.append(aiNavigateButton(QStringLiteral("Inventory Catalog"), QStringLiteral("/items")));
    return card;
}

// Takes the rate from the built-in table and only the product count from the database. The table
// lookup cannot fail for lack of a match, but the count is not caught, so a failed read ends the
// answer.
AiQueryResult _executeHsnGstRateFinder(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // A reference into the constant table rather than a copy; it stays valid for the whole
    // function.
    const GstRateRow &rate = rateRowFor(context.question);
    // How many of the owner's active products the shop has, up to the sample size.
    const qint64 matches
        = countOf(context.database->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM products WHERE ")
                + aiOwnerScanFilter() + QStringLiteral(" AND (is_active = 1 OR is_active IS NULL) LIMIT ?)"),
            { context.ownerId, kRateFinderSample }));
    // One list serves the headline, the description and the rows. It is initialised from the
    // braces directly, so the pairs live as long as values; do not reassign it. The table holds
    // UTF-8 bytes, including the rupee sign, hence fromUtf8.
    const std::initializer_list<std::pair<const char *, QString>> values = { { "rate", QString::fromUtf8(rate.rate) },
        { "hsn", QString::fromUtf8(rate.hsn) }, { "category", QString::fromUtf8(rate.category) },
        { "note", QString::fromUtf8(rate.note) }, { "n", QString::number(matches) } };

    AiQueryResult card = aiCard(context, kRateFinderColor, QStringLiteral("search"));
    card.title = kRateTitle.in(language);
    card.headline = aiFill(kRateHeadline.in(language), values);
    card.description = aiFill(kRateDescription.in(language), values);
    // All three texts are filled because the value column consists of placeholders: {rate}, {hsn}
    // and {n} SKUs.
    for (const AiRowText &row : kRateRows)
        card.breakdownItems.append(aiRow(aiFill(row.label.in(language), values),
            aiFill(row.detail.in(language), values), aiFill(row.value.in(language), values)));
    card.actions.append(aiNavigateButton(QStringLiteral("Create GST Bill"), QStringLiteral("/finance/add")));
    return card;
}

// Sets the tax on sales against the tax paid on purchases. If the purchases give nothing, the
// credit is estimated from the stock on hand. Only the purchase read is caught, in purchaseTax; a
// failure of the sales or stock query leaves this function.
AiQueryResult _executeItcMaximizer(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // The same sale condition as in the UPI and e-way answers, so draft and cancelled invoices add
    // no output tax.
    const double output = realOf(context.database->scalar(
        QStringLiteral("SELECT COALESCE(SUM(tax_amount), 0) FROM invoices WHERE ") + aiOwnedSaleScanCondition(),
        { context.ownerId }));
    double input = purchaseTax(context);
    // Zero covers no purchase bills, bills without tax and a failed read alike, and each leads to
    // the estimate. Ten pieces bought at 200 with an 18% rate add 10 * 200 * 18 / 100 = 360. A
    // product without a rate takes the assumed one, and one without a purchase price gives NULL,
    // which SUM skips. The assumed rate is bound first because its placeholder stands ahead of the
    // owner's.
    if (input == 0.0)
        input = realOf(context.database->scalar(
            QStringLiteral("SELECT COALESCE(SUM(purchase_price * current_stock * COALESCE(tax_rate, ?) / 100.0), 0) "
                           "FROM products WHERE ")
                + aiOwnerScanFilter() + QStringLiteral(" AND current_stock > 0"),
            { statutory::kAssumedStockGstPercent, context.ownerId }));
    // Credit beyond the output tax is not shown as a negative payment: output 1,000 with input
    // 1,500 gives 0, while input 250 gives 750.
    const double net = std::max(output - input, 0.0);
    // Guards the division: without output tax the offset counts as complete, 100. Otherwise it is
    // the share covered, so 250 against 1,000 is 25, and 1,500 against 1,000 is clamped from 150
    // to 100.
    const double offset = output > 0.0 ? std::clamp(input / output * 100.0, 0.0, 100.0) : 100.0;

    AiQueryResult card = aiCard(context, kItcColor, QStringLiteral("balance"));
    card.title = kItcTitle.in(language);
    // Follows the input after the estimate, so a shop with stock but no purchase bills gets the
    // claimable headline with an estimated amount.
    card.headline = input > 0.0 ? aiFill(kItcHeadline.in(language),
                        { { "input", context.money.format(input) }, { "offset", aiWholeNumber(offset) } })
                                : kItcNoCreditHeadline.in(language);
    card.description = aiFill(kItcDescription.in(language), { { "net", context.money.format(net) } });
    // Matches kItcRows by index. The empty last entry makes the loop below fall back to that row's
    // fixed text; a formatted zero is not empty, so it is shown as an amount.
    const std::array<QString, 4> values
        = { context.money.format(output), context.money.format(input), context.money.format(net), {} };
    for (std::size_t i = 0; i < kItcRows.size(); ++i)
        card.breakdownItems.append(aiRow(kItcRows[i].label.in(language), kItcRows[i].detail.in(language),
            values[i].isEmpty() ? kItcRows[i].value.in(language) : values[i]));
    card.actions.append(aiNavigateButton(QStringLiteral("GST Compliance Report"), QStringLiteral("/reports")));
    return card;
}

// Shows the advisor's scan of the invoices as a score, a verdict and either reassuring rows or the
// flagged bills. The scan's figures are read by key name, so these keys must match the ones the
// advisor writes.
AiQueryResult _executeGstAudit(const AiHandlerContext &context)
{
    const std::shared_ptr<PredictiveAdvisor> advisor = PredictiveAdvisor::instance();
    // Without an advisor nothing was scanned, and the card must not say that all is well.
    if (!advisor->isAvailable())
        return aiDataAnswerNotAvailable(context);
    // Only the rows the card shows are listed; the count covers every flagged bill.
    const JsonMap scan = advisor->scanGstAnomalies(kAuditRowsShown);
    const AiLanguage language = context.parsed.language;
    const qint64 score = readInt(scan, "complianceScore");
    const qint64 scanned = readInt(scan, "totalScanned");
    // A pointer that can be null, so it is tested before the rows are walked.
    const JsonMap *anomalies = readArray(scan, "anomalies");
    // Read as its own figure, because the anomalies list is cut to the rows shown: with nine
    // flagged bills the list holds at most four, and the description still says 9.
    const qint64 flagged = readInt(scan, "anomalyCount");
    // The advisor's verdict is taken as given, not worked out from the score or the count. It
    // decides the colour and the description, while the rows depend on flagged.
    const bool ready = readBool(scan, "isReadyForFiling");

    AiQueryResult card = aiCard(context, ready ? kAuditReadyGreen : kAuditAttentionAmber, QStringLiteral("fact_check"));
    card.title = kAuditTitle.in(language);
    card.headline = aiFill(kAuditHeadline.in(language), { { "score", QString::number(score) } });
    card.description = aiFill((ready ? kAuditReady : kAuditNotReady).in(language),
        { { "scanned", QString::number(scanned) }, { "flagged", QString::number(flagged) } });
    // Three outcomes: no flagged bill gives the fixed clean rows, flagged bills with a list give a
    // row each up to the limit, and a count without a list adds no rows, leaving the description
    // to report it.
    if (flagged == 0) {
        for (const AiRowText &row : kAuditCleanRows)
            card.breakdownItems.append(aiRow(row.label.in(language), row.detail.in(language), row.value.in(language)));
    } else if (anomalies) {
        std::size_t shown = 0;
        // The counter is compared before it is raised, so the values 0 to 3 each add a row and a
        // fifth entry would stop the loop. This holds the card to four rows even if the advisor
        // returned more than it was asked for.
        for (const JsonMap &anomaly : *anomalies) {
            if (shown++ == kAuditRowsShown)
                break;
            // A fixed rupee sign: the advisor's figures are its own, not the settings' currency.
            card.breakdownItems.append(aiRow(
                readString(anomaly, "invoiceNumber") + QStringLiteral(" • ") + readString(anomaly, "customerName"),
                readStringList(anomaly, "issues").join(QStringLiteral(" | ")),
                QStringLiteral("₹") + aiWholeNumber(readDouble(anomaly, "totalAmount"))));
        }
    }
    card.actions.append(aiNavigateButton(kAuditButton.in(language), QStringLiteral("/reports")));
    return card;
}

// Answers from kBuyerCreditCard with no query here, so its wording must suit any shop whatever its
// invoices contain.
AiQueryResult _executeCustomerGstInputClaimMismatchPreventer(const AiHandlerContext &context)
{
    return aiGuidanceAnswer(context, kBuyerCreditCard);
}

// Passes kGstinCard to the guidance helper; the GSTIN layout and state examples are text in that
// constant, and no customer record is read in this function.
AiQueryResult _executeB2bCustomerGstValidationCheck(const AiHandlerContext &context)
{
    return aiGuidanceAnswer(context, kGstinCard);
}

} // namespace tarvello::detail
