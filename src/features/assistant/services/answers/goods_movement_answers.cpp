// Moving goods and settling money: which recent bills need an e-way bill, how long one
// stays valid, job-work return deadlines, bank-holiday cash planning, and UPI collections
// against card fees.
#include "features/assistant/services/answers/tax_and_money_answers.h"

#include "core/database/sqlite/sqlite_database.h"
#include "features/assistant/services/answers/guidance_card.h"
#include "features/assistant/services/answers/statutory_figures.h"

#include <array>

namespace tarvello::detail {
namespace {

// The two cards built from the invoices pass their colour to aiCard, while the three guidance
// cards carry theirs in the .color field, so a colour changed here reaches exactly one card.
constexpr AiColor kEWayColor = 0xFF0369A1;
constexpr AiColor kEWayValidityColor = 0xFF0E7490;
constexpr AiColor kJobWorkColor = 0xFF92400E;
constexpr AiColor kBankHolidayColor = 0xFF1D4ED8;
constexpr AiColor kUpiColor = 0xFF059669;

// ---- E-way bill eligibility --------------------------------------------------------------

constexpr AiText kEWayTitle { "E-Way Bill & E-Invoice Eligibility 🚛", "ई-वे बिल व ई-चालान पात्रता जांच 🚛",
    "E-Way Bill & E-Invoice Rules 🚛" };
// {n} is the number of rows the query returned, and its LIMIT caps that at kEWayBillsShown. With
// twelve qualifying bills the headline says 5, the same number as the rows listed under it.
constexpr AiText kEWayHeadlineSome { "{n} Recent Invoices Exceed ₹50,000 Threshold" };
// Holds no placeholder, so the handler shows it without aiFill. It is chosen whenever the query
// gives no rows, which includes a shop that has no invoices yet.
constexpr AiText kEWayHeadlineNone { "All Recent Invoices Are Below ₹50,000 Threshold ✨" };
constexpr AiText kEWayDescription {
    "Mandatory for goods movement exceeding ₹50,000 inter-state (₹1,00,000 intra-state in select states). Exemption "
    "applies within 50km to transporter weighbridge.",
    "अंतर्राज्यीय (Inter-State) बिक्री पर ₹50,000 से ऊपर ई-वे बिल अनिवार्य है। राज्य के भीतर सीमा ₹1,00,000 तक मान्य है।",
    "Inter-state bikri par ₹50,000 se upar e-way bill compulsory hai. Intra-state me limit ₹1,00,000 tak rehti hai."
};
// The names in braces are the keys the handler passes to aiFill. Renaming one here means renaming
// it in the handler's list as well.
constexpr AiText kEWayRowLabel { "{number} • {customer}" };
constexpr AiText kEWayRowDetail { "Bill Total: {total} • Transporter Part-A required" };
constexpr AiText kEWayRowValue { "E-Way Required 🚛" };
// Stands in for the bill rows when no bill qualifies, so the card still has a breakdown. The
// limits are written as prose and are not derived from statutory::kEWayBillThreshold; if that
// constant changes, these rows, the two headlines and the description need the same change.
constexpr std::array<AiRowText, 3> kEWayRuleRows = { {
    { { "1. Inter-State Limit", "1. इंटर-स्टेट थ्रेशोल्ड" },
        { "Consignment value crossing state borders", "एक राज्य से दूसरे राज्य माल भेजने पर" }, { "₹50,000 Limit" } },
    { { "2. 50km Local Exemption", "2. 50 किमी ट्रांसपोर्टर छूट" },
        { "Vehicle details not mandatory from store to local transporter within 50km",
            "दुकान से ट्रांसपोर्टर गोदाम तक पार्ट-बी वाहन संख्या अनिवार्य नहीं" },
        { "Part-A Only" } },
    { { "3. E-Invoicing Mandate", "3. ई-चालान (E-Invoice)" },
        { "Mandatory IRN/QR generation only if annual turnover > ₹5 Crore",
            "केवल ₹5 करोड़ से अधिक वार्षिक टर्नओवर वाले B2B व्यापारियों के लिए" },
        { "> ₹5 Cr Turnover" } },
} };
// Bound as the SQL LIMIT, so it bounds both the rows on the card and the {n} in the headline.
constexpr int kEWayBillsShown = 5;

// ---- UPI collections ---------------------------------------------------------------------

constexpr AiText kUpiTitle { "Zero-Fee UPI & Merchant MDR Audit ⚡", "यूपीआई सेटलमेंट व 0% एमडीआर ऑडिट ⚡",
    "UPI Settlement & Zero MDR Verification ⚡" };
// The books hold what was billed by UPI, not what the bank credited: the card states the
// rule and the check to make, never that the check was made.
constexpr AiText kUpiHeadline { "{total} Collected via UPI • ₹0 MDR by Rule" };
// The entries run English, Hindi, then Hindi in Latin script. The handler shows this text
// unchanged for real and for example figures, so the wording has to hold in both cases.
constexpr AiText kUpiDescription {
    "Under NPCI regulations, UPI P2M merchant payments are strictly 0% MDR. Check that every UPI payment reaches your "
    "current account in full, with no fee deducted.",
    "एनपीसीआई नियमों के अनुसार यूपीआई मर्चेंट भुगतान पर 0% एमडीआर है। बैंक खाते में जांचें कि हर यूपीआई भुगतान बिना किसी शुल्क कटौती के "
    "पूरा जमा हुआ है।",
    "NPCI Niyam: UPI payment par 0% MDR charge hai. Bank statement me check karein ki soundbox ya third-party cut ke "
    "bina 100% paisa account me aaya hai:"
};
// The order is tied to the figures array in the handler: rows 0 and 2 get a computed value, rows 1
// and 3 keep the text written here. Row 0 leaves its value empty because it is replaced in either
// case. Adding or moving a row means making the same move in figures.
constexpr std::array<AiRowText, 4> kUpiRows = { {
    { { "Total QR & UPI Collections", "कुल क्यूआर व यूपीआई संग्रह" },
        { "{count} UPI Invoices Recorded", "{count} यूपीआई बिल दर्ज" }, {} },
    { { "Govt Mandated 0% MDR on UPI", "यूपीआई पर सरकार द्वारा तय 0% एमडीआर" },
        { "RBI & NPCI Guideline: 100% Free for MSME", "आरबीआई व एनपीसीआई दिशानिर्देश: एमएसएमई के लिए पूरी तरह मुफ्त" },
        { "₹ 0.00 Fee by Rule ✨" } },
    { { "Savings vs Traditional POS Swipe", "कार्ड स्वाइप मशीन की तुलना में बचत" },
        { "Eliminated 1.8% Credit/Debit Card MDR Fee", "1.8% क्रेडिट/डेबिट कार्ड एमडीआर शुल्क से बचत" },
        { "+ {saving} Saved" } },
    { { "Direct Bank Settlement (T+0 / T+1)", "सीधा बैंक सेटलमेंट (T+0 / T+1)" },
        { "Instant & Next-Day NEFT/IMPS Account Credit", "उसी दिन या अगले दिन खाते में NEFT/IMPS जमा" },
        { "Match Each Credit in Passbook" } },
} };

// ---- Guidance ----------------------------------------------------------------------------

constexpr AiGuidanceCard kEWayValidityCard {
    .title = { "E-Way Bill Distance Compliance & Validity Guard", "ई-वे बिल दूरी नियम और ट्रांजिट वैधता सुरक्षा जांच",
        "E-Way Bill Distance Compliance (GST Rule 138)" },
    .headline = { "1 Day per 200 km (Normal Cargo) • Mandatory for ₹50,000+ Consignments" },
    .description = { "Statutory CGST Rule 138(10): 1 day validity per 200 km for standard cargo. Extension window "
                     "strictly open 8 hrs prior to 8 hrs post-expiry to prevent Section 129 vehicle seizure.",
        "सीजीएसटी नियम 138(10): सामान्य माल के लिए हर 200 किमी पर 1 दिन की वैधता। वैधता बढ़ाने की सुविधा समाप्ति से 8 घंटे पहले से "
        "8 घंटे "
        "बाद तक ही खुली रहती है, ताकि धारा 129 के तहत वाहन जब्ती से बचा जा सके।",
        "Statutory Alert: ₹50,000+ consignment par e-way bill anivarya hai. Normal gadi ke liye 200 km par 1 din "
        "validity milti hai. Expiry se 8 ghante pehle extend karein:" },
    .rows = { {
        { { "Intra-District Transit (< 100 km)" }, { "Statutory Rule: 1 Day validity for up to 200 km (Normal Cargo)" },
            { "1 Day Validity (Expires at 11:59 PM)" } },
        { { "Inter-District Supply (101 km - 400 km)" }, { "Statutory Rule: 1 additional day per subsequent 200 km" },
            { "2 Days Validity" } },
        { { "Inter-State Long Haul (401 km - 600 km)" },
            { "Statutory Rule: 3 Days validity from generation timestamp" }, { "3 Days Validity" } },
        { { "Over Dimensional Cargo (ODC) / Multimodal" },
            { "Statutory Rule: 1 Day for every 20 km (Heavy equipment)" }, { "1 Day per 20 km" } },
    } },
    .button = { "Invoices Screen" },
    .target = "/finance/invoices",
    .color = kEWayValidityColor,
    .icon = "local_shipping",
};

// The one-year and three-year limits are printed as general rules, with no dates of the shop's own
// challans involved. They recur in the headline, the description in its three languages and the
// rows, so a change of rule has to be made in all of these together.
constexpr AiGuidanceCard kJobWorkCard {
    .title = { "Section 143 Job Work Challan & ITC-04 Aging Monitor", "धारा 143 जॉब वर्क चालान और आईटीसी-04 आयु ट्रैकर",
        "Job Work Challan Aging Monitor (Sec 143 / ITC-04)" },
    .headline = { "Sec 143 1-Yr Material / 3-Yr Machinery Return Clock • 0% Deemed Tax Risk" },
    .description = { "Section 143 Statutory Protocol: Inputs sent for job work must be returned within 1 year and "
                     "capital goods within 3 years, failing which they are treated as deemed supplies with 18% "
                     "retroactive interest.",
        "धारा 143 का वैधानिक नियम: जॉब वर्क के लिए भेजा गया कच्चा माल 1 वर्ष में और पूंजीगत वस्तुएं 3 वर्ष में वापस आनी चाहिए, अन्यथा "
        "उन्हें "
        "मानी गई आपूर्ति (deemed supply) माना जाता है और पिछली तारीख से 18% ब्याज लगता है।",
        "Prakoria Job-Work Audit: Karigar ya processor ko bheja gaya maal 1 saal ke andar wapas aana chahiye taaki "
        "bina "
        "interest deemed supply tax penalty se bacha ja sake:" },
    .rows = { {
        { { "Raw Material 1-Year Return Deadline (Sec 143)" },
            { "Goods sent for processing/polishing/dyeing must return within 365 days" },
            { "1-Year Statutory Clock" } },
        { { "Capital Goods & Machinery 3-Year Window" },
            { "Moulds, dies, jigs, and tools given to job-workers for manufacturing" }, { "3-Year Return Buffer" } },
        { { "Deemed Supply & 18% Interest Liability" },
            { "If goods do not return in time, original challan date treated as taxable supply" },
            { "Prevent 18% Penal Interest" } },
        { { "Quarterly Form GST ITC-04 Reconciliation" },
            { "Summary of goods sent to and received back from job workers" }, { "ITC-04 Reconciliation Ready" } },
    } },
    .button = { "Stock Ledger" },
    .target = "/items",
    .color = kJobWorkColor,
    .icon = "handyman",
};

// The Friday 2 PM cut-off stands in the headline, the description and the second row, and the cash
// reserve in the description and the third row, so edit them together. The rupee amount in the
// third row is literal text: it follows neither the money settings nor the shop's expenses.
constexpr AiGuidanceCard kBankHolidayCard {
    .title = { "RBI Banking Holiday & Settlement Liquidity Planner", "आरबीआई बैंक अवकाश और सेटलमेंट नकदी योजनाकार",
        "RBI Banking Holiday & Settlement Planner" },
    .headline = { "72-Hr Weekend Clearing Buffer • Friday 2 PM Vendor Dispatch Cut-Off" },
    .description = { "Liquidity Directive: Banking clearing closes across 2nd/4th Saturdays and Sundays. Settle "
                     "critical vendor reridars before Friday 2 PM to ensure uninterrupted supplier consignments and "
                     "maintain 3-day till reserves.",
        "नकदी निर्देश: दूसरे/चौथे शनिवार और रविवार को बैंक क्लियरिंग बंद रहती है। सप्लायर की ज़रूरी बकाया राशि शुक्रवार दोपहर 2 बजे से "
        "पहले "
        "चुका दें ताकि माल की आपूर्ति न रुके, और गल्ले में 3 दिन का नकद रिज़र्व रखें।",
        "Prakoria Banking Alert: Bank chhutti se pehle rokad plan karein. Friday 2 PM se pehle supplier settlement "
        "karein aur counter par 3 din ka cash buffer rakhein:" },
    .rows = { {
        { { "Upcoming Weekend Banking Holiday Windows" }, { "2nd & 4th Saturday + Sunday clearing closures" },
            { "72-Hour Banking Float Freeze" } },
        { { "Pre-Holiday Supplier Payment Cut-Off" },
            { "Initiate vendor RTGS/NEFT before Friday 2:00 PM to avoid weekend dispatch hold" },
            { "Friday 2:00 PM Cut-off" } },
        { { "Store Till Drawer Petty Cash Buffer Target" },
            { "Maintain 3x daily average cash expenses for store staff, tea & freight" }, { "₹ 6,500 Buffer Target" } },
        { { "UPI Instant Merchant Settlement Priority" },
            { "Direct UPI QR payments settle 24/7/365 through NPCI IMPS rails" }, { "24/7 Instant UPI Credit" } },
    } },
    .button = { "Cash Expenses" },
    .target = "/expenses",
    .color = kBankHolidayColor,
    .icon = "event_busy",
};

} // namespace

// Lists the owner's latest sales that reach the e-way bill threshold, or the general rules if
// there are none. A single query decides both the headline and the kind of rows, so the two cannot
// disagree. Nothing is caught here, so a failed read ends the answer instead of showing the "all
// below" headline.
AiQueryResult _executeEWayBillEligibility(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // The values are bound in the order of the placeholders: the owner inside the sale condition,
    // then the threshold, then the limit. Sorting by date before the LIMIT keeps the newest
    // qualifying bills rather than an arbitrary five. A bill with a NULL total fails the
    // comparison and is left out.
    const std::vector<sqlite::Row> bills = context.database->select(
        QStringLiteral("SELECT id, invoice_number, total_amount, date, customer_name FROM invoices WHERE ")
            + aiOwnedSaleScanCondition() + QStringLiteral(" AND total_amount >= ? ORDER BY date DESC LIMIT ?"),
        { context.ownerId, statutory::kEWayBillThreshold, kEWayBillsShown });

    AiQueryResult card = aiCard(context, kEWayColor, QStringLiteral("local_shipping"));
    card.title = kEWayTitle.in(language);
    card.headline = bills.empty()
        ? kEWayHeadlineNone.in(language)
        : aiFill(kEWayHeadlineSome.in(language), { { "n", QString::number(static_cast<qsizetype>(bills.size())) } });
    card.description = kEWayDescription.in(language);
    // Columns are read by their position in the SELECT: 1 is the number, 2 the total, 4 the
    // customer. Inserting a column before one of these shifts the index. "Bill" and "Customer" are
    // the fallback words for a missing number or name.
    for (const sqlite::Row &bill : bills)
        card.breakdownItems.append(aiRow(aiFill(kEWayRowLabel.in(language),
                                             { { "number", textOf(bill.value(1), QStringLiteral("Bill")) },
                                                 { "customer", textOf(bill.value(4), QStringLiteral("Customer")) } }),
            aiFill(kEWayRowDetail.in(language), { { "total", context.money.format(realOf(bill.value(2))) } }),
            kEWayRowValue.in(language)));
    // Exclusive with the loop above, which adds nothing when bills is empty: the card shows either
    // bills or the three rules, never a mixture.
    if (bills.empty())
        for (const AiRowText &row : kEWayRuleRows)
            card.breakdownItems.append(aiRow(row.label.in(language), row.detail.in(language), row.value.in(language)));
    card.actions.append(aiNavigateButton(QStringLiteral("View High Value Bills"), QStringLiteral("/finance")));
    return card;
}

// Makes no query of its own: the shared guidance helper turns the constant card into the answer,
// so the distance steps and deadlines are maintained in kEWayValidityCard alone.
AiQueryResult _executeEWayBillDistanceComplianceCheck(const AiHandlerContext &context)
{
    return aiGuidanceAnswer(context, kEWayValidityCard);
}

// Answers from kJobWorkCard through the same helper as the other guidance cards; a changed return
// period is edited in that constant, not here.
AiQueryResult _executeJobWorkChallanAgingMonitor(const AiHandlerContext &context)
{
    return aiGuidanceAnswer(context, kJobWorkCard);
}

// Answers from kBankHolidayCard; no calendar is consulted here, so the card's text has to stay
// true on whatever day the question is asked.
AiQueryResult _executeRbiBankHolidaySettlementPlanner(const AiHandlerContext &context)
{
    return aiGuidanceAnswer(context, kBankHolidayCard);
}

// Adds up the owner's UPI sales and works out the card fee the same amount would have cost. When
// the sum is not positive, a sample amount takes its place and is labelled in the headline and
// beside both computed amounts.
AiQueryResult _executeUpiMdrZeroCostAudit(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // An aggregate without GROUP BY gives exactly one row even when no invoice matches, so front()
    // is valid, and COALESCE turns the NULL sum of that case into 0. The row is copied because the
    // result vector is a temporary. The lower-cased LIKE finds "upi" anywhere in the method, such
    // as "UPI" or "Paid by UPI"; a NULL method does not match.
    const sqlite::Row row
        = context.database
              ->select(QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM "
                                      "invoices WHERE ")
                      + aiOwnedSaleScanCondition() + QStringLiteral(" AND LOWER(payment_method) LIKE '%upi%'"),
                  { context.ownerId })
              .front();
    // Stays the real count even when the total is replaced below, so a shop without UPI sales
    // reads 0 invoices next to the example amount.
    const qint64 count = countOf(row.value(1));
    double total = realOf(row.value(0));
    // Without UPI sales the card shows what a month of them might save, and says so.
    const bool example = total <= 0.0;
    // Must come before the formatting below: the headline, the first row and the saving are all
    // derived from this one total, so they agree with each other.
    if (example)
        total = statutory::kSampleUpiCollections;
    // Empty for real figures, so it can be appended to both amounts without a further test.
    const QString mark = example ? kAiExampleMark.in(language) : QString();
    // The braces initialise the list directly, so their backing array lives as long as values
    // does; assigning a new braced list later would leave it dangling. At the 1.8% the card's text
    // names, collections of 10,000 give 10,000 * 1.8 / 100 = 180 saved. That text is separate from
    // kCardMdrPercent, so change both together.
    const std::initializer_list<std::pair<const char *, QString>> values
        = { { "total", context.money.format(total) }, { "count", QString::number(count) },
              { "saving", context.money.format(total * statutory::kCardMdrPercent / 100.0) } };

    AiQueryResult card = aiCard(context, kUpiColor, QStringLiteral("qr_code_2"));
    card.title = kUpiTitle.in(language);
    card.headline = (example ? kAiExamplePrefix.in(language) : QString()) + aiFill(kUpiHeadline.in(language), values);
    card.description = kUpiDescription.in(language);
    // Lines up with kUpiRows by index; an empty entry means the row keeps its own value text. Row
    // 2 has to be filled here, because the fallback in the loop does not run the value through
    // aiFill and would show {saving} as it stands.
    const std::array<QString, 4> figures
        = { context.money.format(total) + mark, {}, aiFill(kUpiRows[2].value.in(language), values) + mark, {} };
    // Details go through aiFill for the sake of {count} in row 0. Both arrays have four entries,
    // so bounding the loop by kUpiRows is enough for figures too.
    for (std::size_t i = 0; i < kUpiRows.size(); ++i)
        card.breakdownItems.append(
            aiRow(kUpiRows[i].label.in(language), aiFill(kUpiRows[i].detail.in(language), values),
                figures[i].isEmpty() ? kUpiRows[i].value.in(language) : figures[i]));
    card.actions.append(aiNavigateButton(QStringLiteral("Payment Register"), QStringLiteral("/finance")));
    return card;
}

} // namespace tarvello::detail
