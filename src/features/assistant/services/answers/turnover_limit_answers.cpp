// Turnover against the statutory limits: the registration and composition cushion, the
// financial-year tracker, the composition audit, and guidance on purchase TDS and on the
// cash receipt limit. Turnover is the owner's posted sales dated within the financial year.
#include "features/assistant/services/answers/tax_and_money_answers.h"

#include "core/database/sqlite/sqlite_database.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"
#include "features/assistant/services/answers/guidance_card.h"
#include "features/assistant/services/answers/statutory_figures.h"

#include <algorithm>
#include <array>

namespace tarvello::detail {
namespace {

using statutory::kCompositionCeiling;
using statutory::kGoodsRegistrationLimit;
using statutory::kServicesRegistrationLimit;

// One colour per card. The three turnover handlers pass theirs to aiCard, while the two guidance
// cards carry theirs in the color field, so a new answer needs its own constant here and one of
// those two routes to reach the screen.
constexpr AiColor kCushionColor = 0xFFEA580C;
constexpr AiColor kTrackerColor = 0xFF7C3AED;
constexpr AiColor kCompositionColor = 0xFF0F766E;
constexpr AiColor kPurchaseTdsColor = 0xFF9333EA;
constexpr AiColor kCashLimitColor = 0xFFB91C1C;

// ---- Registration and composition cushion ------------------------------------------------

constexpr AiText kCushionTitle { "Turnover Milestone & GST / Composition Threshold Monitor",
    "टर्नओवर सीमा और जीएसटी / कंपोजिशन पंजीकरण चेतावनी", "Turnover Milestone & GST Threshold Alert" };
// The name in braces is a key that the handler fills through aiFill, so renaming it here means
// renaming it in the handler as well. The ₹40L is literal text, while the test behind it uses
// kGoodsRegistrationLimit; if that constant changes, this wording has to be edited by hand.
constexpr AiText kCushionHeadlineBelow { "{goodsLeft} buffer remaining before ₹40L GST threshold" };
constexpr AiText kCushionHeadlineCrossed { "₹40 Lakh Limit Crossed • Mandatory GST Registration Required" };
constexpr AiText kCushionDescription {
    "Prakoria Regulatory Watchdog: Tracks aggregate sales progress against the ₹40 Lakh mandatory GST goods "
    "threshold and ₹1.5 Crore Composition ceiling to prevent Section 122 penalty liabilities.",
    "प्राकोरिया नियामक निगरानी: कुल बिक्री को ₹40 लाख की अनिवार्य जीएसटी (वस्तु) सीमा और ₹1.5 करोड़ की कंपोजिशन सीमा से मिलाकर "
    "देखती है, ताकि धारा 122 के दंड से बचा जा सके।",
    "Prakoria Compliance Monitor: FY turnover progress par continuous nazar rakhein taaki ₹40L GST limit ya ₹1.50Cr "
    "Composition ceiling se pehle timely transition planning ho sake:"
};
constexpr AiText kCushionTurnoverLabel { "Current Financial Year Turnover (YTD)" };
constexpr AiText kCushionTurnoverDetail { "Aggregate turnover calculated from local offline invoices" };
constexpr AiText kCushionGoodsLabel { "₹40 Lakh GST Mandatory Registration Cushion" };
constexpr AiText kCushionGoodsDetail { "Intra-state goods threshold under Section 22 CGST Act" };
// Shares the goodsLeft key with the headline, and the handler fills both from the same formatted
// amount, so the headline and this row cannot disagree about the remaining buffer.
constexpr AiText kCushionGoodsLeft { "{goodsLeft} Remaining" };
constexpr AiText kCushionGoodsCrossed { "Threshold Crossed (Mandatory)" };
constexpr AiText kCushionCompLabel { "₹1.50 Crore Composition Scheme Ceiling" };
constexpr AiText kCushionCompDetail { "Section 10 ceiling for 1% flat turnover tax eligibility" };
constexpr AiText kCushionCompExceeded { "Limit Exceeded" };
constexpr AiText kCushionCompLeft { "{compLeft} Cushion" };
// A fixed row with no placeholder, shown at whatever turnover. Its two amounts are 80% of the
// limits named above: 0.8 × ₹40 lakh = ₹32 lakh and 0.8 × ₹1.50 crore = ₹1.20 crore. They are
// typed in, not calculated, so they must be changed together with the limits.
constexpr AiRowText kCushionWarningRow { { "Advance Threshold Notification Protocol" },
    { "Tarvello automatically warns at 80% threshold (₹32L and ₹1.20Cr)" }, { "Proactive Early Warning Active" } };

// ---- Financial-year tracker --------------------------------------------------------------

constexpr AiText kTrackerTitle { "Turnover & GST Threshold Tracker 🏛️",
    "टर्नओवर व जीएसटी पंजीकरण थ्रेशोल्ड ट्रैकर "
    "🏛️",
    "Turnover & GST Boundary Monitor 🏛️" };
constexpr AiText kTrackerHeadline { "{turnover} FY Turnover" };
constexpr AiText kTrackerOver { "Alert: Your annual turnover exceeds the ₹40 Lakh threshold. Mandatory GST "
                                "registration required under Sec 22 CGST Act.",
    "चेतावनी: आपका टर्नओवर ₹40 लाख पार कर चुका है। तुरंत जीएसटी पंजीकरण कराएं।" };
// The first wording has a {left} placeholder and the Hindi one has none. The handler passes the
// same replacement list for either, so a translation may leave the amount out without a change to
// the code.
constexpr AiText kTrackerWithin { "Turnover is well within exempt boundaries. You have {left} headroom before "
                                  "mandatory GST registration.",
    "आपका व्यापार जीएसटी सीमा के भीतर सुरक्षित है। ₹40 लाख तक बिना जीएसटी व्यापार वैध है।" };
constexpr AiText kTrackerTurnoverLabel { "Current FY Turnover (FY {fy})", "चालू वित्तीय वर्ष टर्नओवर (FY {fy})" };
constexpr AiText kTrackerTurnoverDetail { "{count} Valid Invoices Generated", "{count} मान्य चालान / बिल" };
constexpr AiText kTrackerGoodsLabel { "Goods Sale Boundary (₹40 Lakh Limit)", "वस्तु व्यापार सीमा (₹40 लाख थ्रेशोल्ड)" };
constexpr AiText kTrackerGoodsOver { "⚠️ Exceeded! Mandatory GST Registration Required",
    "⚠️ सीमा पार! अनिवार्य जीएसटी पंजीकरण "
    "आवश्यक" };
// Takes two keys in the first wording and one in the Hindi. The percentage is filled without its
// sign because the % stands in the text; the value column of the same row adds its own.
constexpr AiText kTrackerGoodsSafe { "Safe • {goods}% Utilized ({left} Remaining)", "सुरक्षित • {goods}% उपयोग हुआ" };
constexpr AiText kTrackerServicesLabel { "Services Sale Boundary (₹20 Lakh Limit)",
    "सेवा व्यापार सीमा (₹20 लाख थ्रेशोल्ड)" };
constexpr AiText kTrackerServicesOver { "⚠️ Exceeded! Mandatory GST for Services Required",
    "⚠️ सीमा पार! अनिवार्य सेवा जीएसटी आवश्यक" };
constexpr AiText kTrackerServicesSafe { "Safe • {services}% Utilized", "सुरक्षित • {services}% उपयोग हुआ" };
constexpr AiText kTrackerCompLabel { "GST Composition Scheme Ceiling (₹1.50 Cr)", "कंपोजीशन स्कीम सीमा (₹1.50 करोड़)" };
constexpr AiText kTrackerCompOver { "Exceeded • Switch to Regular GST", "अपात्र • नियमित जीएसटी में स्विच करें" };
// Shown up to and including the ceiling, because the tracker switches to the other text on a
// strict greater-than. The 1% here is text and does not follow statutory::kCompositionTaxPercent.
constexpr AiText kTrackerCompEligible { "Eligible • 1% Flat Rate Scheme Available",
    "पात्र • 1% रियायती टैक्स स्कीम उपलब्ध" };
// The business profile holds the GSTIN and the tax settings.
constexpr AiText kTrackerButton { "GST & Tax Settings" };
constexpr const char *kBusinessProfileRoute = "/profile/edit";

// ---- Composition audit -------------------------------------------------------------------

constexpr AiText kCompTitle { "Composition Scheme ₹1.5 Cr Limit & 1% Tax Audit",
    "कंपोजिशन स्कीम ₹1.5 करोड़ सीमा और 1% टर्नओवर टैक्स ऑडिट", "Composition Scheme ₹1.5 Cr Limit & 1% Flat Tax Audit" };
// Both figures come from the same turnover but behave differently past the ceiling: {used} stops
// at 100.0, while {tax} keeps growing with the sales.
constexpr AiText kCompHeadline { "{used}% Ceiling Consumed ({tax} Tax Accrued)" };
constexpr AiText kCompDescription {
    "Statutory CGST Section 10: MSME traders under ₹1.5 Crore can pay a flat 1% turnover tax (0.5% CGST + 0.5% SGST) "
    "via quarterly CMP-08. Exceeding ₹1.5 Cr triggers mandatory migration to Regular GST.",
    "सीजीएसटी धारा 10 का वैधानिक नियम: ₹1.5 करोड़ से कम टर्नओवर वाले एमएसएमई व्यापारी तिमाही CMP-08 के जरिए टर्नओवर पर सिर्फ 1% "
    "टैक्स (0.5% CGST + 0.5% SGST) भर सकते हैं। ₹1.5 करोड़ पार होते ही नियमित जीएसटी में जाना अनिवार्य है।",
    "Statutory Guard: Composition dealers ke liye ₹1.5 Crore turnover limit hai. Total turnover par flat 1% tax "
    "lagta hai. CMP-08 quarterly return file karein:"
};
constexpr AiText kCompCeilingLabel { "Statutory Composition Turnover Ceiling" };
constexpr AiText kCompCeilingDetail { "Section 10 CGST Act threshold for traders & manufacturers" };
constexpr AiText kCompTurnoverLabel { "Current Annual Turnover Billed" };
constexpr AiText kCompTurnoverDetail { "{used}% of ₹1.5 Cr ceiling consumed" };
constexpr AiText kCompTaxLabel { "Flat 1% Composition Tax Accrued (0.5% CGST + 0.5% SGST)" };
constexpr AiText kCompTaxDetail { "Payable quarterly via CMP-08 without complex GSTR-1/3B filing" };
constexpr AiRowText kCompBillRow { { "Bill of Supply Statutory Rule" },
    { "Composition dealers cannot collect tax on bills or claim purchase ITC" }, { "Issue \"Bill of Supply\" Only" } };

// ---- Guidance ----------------------------------------------------------------------------

constexpr AiGuidanceCard kPurchaseTdsCard {
    .title = { "Section 194Q TDS & 206C(1H) TCS ₹50L Threshold Audit",
        "धारा 194क्यू टीडीएस और 206सी(1एच) टीसीएस ₹50 लाख खरीद सीमा ऑडिट",
        "Section 194Q TDS & ₹50 Lakh Purchase Threshold Audit" },
    .headline = { "0.1% TDS on Purchases Exceeding ₹50 Lakhs (5% if PAN Missing)" },
    .description = { "Income Tax Section 194Q Directive: Deduct 0.1% TDS on cumulative purchases exceeding ₹50 Lakhs "
                     "from a single seller in a financial year. Mandatory 5% penalty rate applies if supplier PAN is "
                     "missing or inoperative.",
        "आयकर धारा 194क्यू निर्देश: एक वित्तीय वर्ष में एक ही विक्रेता से ₹50 लाख से अधिक की कुल खरीद पर 0.1% टीडीएस काटें। विक्रेता का "
        "पैन न होने या निष्क्रिय होने पर 5% की ऊंची दर अनिवार्य रूप से लागू होती है।",
        "Prakoria Tax Audit: Kisi bhi vendor se ₹50 Lakh se upar ki kharid par 0.1% TDS katega. Vendor ka PAN verify "
        "karein taaki 5% penalty TDS se bacha ja sake:" },
    .rows = { {
        { { "Statutory ₹50 Lakhs Purchase Threshold" },
            { "Section 194Q applies on cumulative purchase of goods exceeding ₹50L from a vendor" },
            { "₹ 50,00,000 Annual Cap" } },
        { { "Statutory 0.1% TDS Deduction Rate" },
            { "Deduct 0.1% on purchase value exceeding ₹50L (e.g. ₹100 TDS on ₹1 Lakh excess)" },
            { "0.1% on Excess Amount" } },
        { { "Inoperative / Missing PAN Penalty Guard (Sec 206AA)" },
            { "If vendor fails to furnish valid PAN, mandatory TDS jumps from 0.1% to 5.0%!" },
            { "5.0% Higher Rate Risk" } },
        { { "Section 206C(1H) TCS Mutual Exclusivity" },
            { "If buyer deducts Section 194Q TDS, seller is statutorily exempt from collecting TCS" },
            { "Primary TDS Priority" } },
    } },
    .button = { "Suppliers Directory" },
    // The supplier tab of the party list: there is no supplier screen of its own.
    .target = "/finance/contacts?tab=vendors",
    .color = kPurchaseTdsColor,
    .icon = "receipt_long",
};

// Whole-rupee wording of a limit that bars ₹2,00,000 itself: the highest permitted cash amount is
// therefore ₹1,99,999. The penalty equals the cash taken, so ₹2,50,000 received in cash would
// attract ₹2,50,000. The card is a compile-time constant, and its designated initialisers must
// stay in the order in which AiGuidanceCard declares its members, or it will not compile.
constexpr AiGuidanceCard kCashLimitCard {
    .title = { "Income Tax Section 269ST Cash Receipt Ceiling Guard",
        "आयकर धारा 269एसटी: दैनिक ₹2 लाख नकद रसीद सीमा जांच", "Section 269ST Cash Limit Guard (₹2 Lakh Ceiling)" },
    .headline = { "Max ₹1,99,999 Cash/Day • 100% Section 271DA Penalty Shield" },
    .description = { "Income Tax Act Section 269ST Mandate: Strict statutory prohibition against accepting ₹2,00,000 "
                     "or more in cash from a single person per day or single transaction. Violations attract equal "
                     "100% penal liability under Section 271DA.",
        "आयकर अधिनियम धारा 269एसटी: एक व्यक्ति से एक दिन में या एक लेनदेन में ₹2,00,000 या उससे अधिक नकद लेना कानूनन मना है। "
        "उल्लंघन पर धारा 271डीए के तहत उतनी ही राशि (100%) का दंड लगता है।",
        "Prakoria Tax Defense: Single person se ek din me ₹2,00,000 ya usse jyada cash receipt par 100% fine "
        "(Section 271DA) lag sakta hai. Tarvello app cash limits par instant guard karta hai:" },
    .rows = { {
        { { "Statutory Cash Receipt Limit (Section 269ST)" },
            { "Per person per day / per transaction / per single event ceiling" }, { "Max ₹1,99,999 in Cash" } },
        { { "Section 271DA Penalty Risk Assessment" },
            { "Penalty levied on receiver for violating cash transaction ceilings" },
            { "100% of Cash Amount Levied" } },
        { { "Multi-Mode Split Payment Protocol" },
            { "Split transactions ₹2,00,000+ into Cash (under ₹2L) + UPI / Cheque / NEFT" },
            { "Split-Tender Enabled" } },
        { { "Dynamic Counter QR Instant Settlement" },
            { "Customer scans dynamic UPI QR from thermal bill for instant non-cash clearance" },
            { "Zero MDR Instant Settlement" } },
    } },
    .button = { "Create Compliant Bill" },
    .target = "/finance/add",
    .color = kCashLimitColor,
    .icon = "payments",
};

// A share of a limit in percent, held to 0..100, with one decimal.
QString shareOfLimit(double amount, double limit)
{
    // The clamp keeps a turnover past the limit at 100.0 and a negative one at 0.0. For ₹10 lakh
    // against ₹40 lakh the result is 25.0; for ₹50 lakh the raw 125 becomes 100.0. The text is
    // rounded, so 99.97 also reads 100.0; callers must therefore decide whether a limit is crossed
    // from the turnover itself and not from this string. The limit must not be zero, as it is the
    // divisor.
    return QString::number(std::clamp(amount / limit * 100.0, 0.0, 100.0), 'f', 1);
}

// Works out the year anew on each call from the platform clock's date, so nothing cached goes
// stale when the year turns. A caller that needs the year twice should keep the result, as the
// tracker does, because two calls around midnight on the last day could give different years.
statutory::FinancialYear currentFinancialYear()
{
    return statutory::financialYearOf(platform::clock().now().date());
}

// What one query gives for a year: the sum of total_amount and the number of invoices behind it.
// Both come from the same statement, so the count shown beside the turnover describes exactly the
// rows that were added up.
struct YearSales
{
    double turnover = 0.0;
    qint64 count = 0;
};

// The owner's posted sales dated within the financial year, both ends included.
YearSales salesOfYear(const AiHandlerContext &context, const statutory::FinancialYear &year)
{
    // An aggregate without GROUP BY returns one row even when no invoice matches, which is why
    // front() needs no emptiness check. SUM over no rows is NULL, and COALESCE turns that into 0.
    // The values bind by position: the owner's id comes first, so the shared condition has to
    // bring exactly one placeholder ahead of the two dates. The row is held by value because the
    // result list is a temporary that ends with this statement.
    const sqlite::Row row = context.database
                                ->select(QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM "
                                                        "invoices WHERE ")
                                        + aiOwnedSaleScanCondition() + QStringLiteral(" AND date >= ? AND date <= ?"),
                                    { context.ownerId, isoDateTimeText(year.start), isoDateTimeText(year.end) })
                                .front();
    // The indexes follow the column order of the SELECT, sum first and count second; reordering
    // the columns means reordering these.
    return { realOf(row.value(0)), countOf(row.value(1)) };
}

// The same turnover for the cards that fall back to none when the books cannot be read.
double turnoverOfYearOrNone(const AiHandlerContext &context)
{
    // A failed query surfaces as an exception derived from std::exception and is answered with 0,
    // so the card is still built: the cushion then shows the full limits as remaining, and the
    // composition audit shows 0.0% and no tax. Other exception types pass through. The tracker
    // does not use this function, and a failure there reaches its caller.
    try {
        return salesOfYear(context, currentFinancialYear()).turnover;
    } catch (const std::exception &) {
        return 0.0;
    }
}

} // namespace

// Compares one turnover figure with two limits and builds four rows from it. With ₹32 lakh sold
// against limits of ₹40 lakh and ₹1.50 crore, the goods row shows ₹8 lakh remaining and the
// composition row ₹1.18 crore. Through turnoverOfYearOrNone it answers even when the books cannot
// be read.
AiQueryResult _executeTurnoverThresholdGstCompositionAlert(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const double turnover = turnoverOfYearOrNone(context);
    // Reaching the limit exactly already counts as crossed. The flag is worked out once and drives
    // both the headline and the goods row, so the two change over together.
    const bool goodsCrossed = turnover >= kGoodsRegistrationLimit;
    // The clamp prevents a negative buffer after the limit is passed: ₹40 lakh less ₹45 lakh gives
    // 0, not minus ₹5 lakh. It also caps the buffer at the whole limit should the turnover sum be
    // negative. The composition amount below follows the same rule with its own ceiling.
    const QString goodsLeft
        = context.money.format(std::clamp(kGoodsRegistrationLimit - turnover, 0.0, kGoodsRegistrationLimit));
    const QString compLeft = context.money.format(std::clamp(kCompositionCeiling - turnover, 0.0, kCompositionCeiling));

    AiQueryResult card = aiCard(context, kCushionColor, QStringLiteral("speed"));
    card.title = kCushionTitle.in(language);
    card.headline = goodsCrossed ? kCushionHeadlineCrossed.in(language)
                                 : aiFill(kCushionHeadlineBelow.in(language), { { "goodsLeft", goodsLeft } });
    card.description = kCushionDescription.in(language);
    card.breakdownItems.append(
        aiRow(kCushionTurnoverLabel.in(language), kCushionTurnoverDetail.in(language), context.money.format(turnover)));
    card.breakdownItems.append(aiRow(kCushionGoodsLabel.in(language), kCushionGoodsDetail.in(language),
        goodsCrossed ? kCushionGoodsCrossed.in(language)
                     : aiFill(kCushionGoodsLeft.in(language), { { "goodsLeft", goodsLeft } })));
    // This row is decided separately from the goods row, as the ceiling is the higher of the two
    // limits in these texts. At ₹60 lakh the goods row reads crossed while this one still shows
    // ₹90 lakh of cushion.
    card.breakdownItems.append(aiRow(kCushionCompLabel.in(language), kCushionCompDetail.in(language),
        turnover >= kCompositionCeiling ? kCushionCompExceeded.in(language)
                                        : aiFill(kCushionCompLeft.in(language), { { "compLeft", compLeft } })));
    card.breakdownItems.append(aiRow(kCushionWarningRow.label.in(language), kCushionWarningRow.detail.in(language),
        kCushionWarningRow.value.in(language)));
    card.actions.append(aiNavigateButton(QStringLiteral("Invoices & Reports"), QStringLiteral("/reports")));
    return card;
}

// Sets the year's turnover against three limits and shows each as a percentage. It calls
// salesOfYear directly, so a failing query leaves as an exception and no card is returned. For ₹10
// lakh, with the limits the labels name, the rows read 25.0% for goods, 50.0% for services and
// 6.7% for composition, and the headroom is ₹30 lakh.
AiQueryResult _executeTurnoverTaxThresholdTracker(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // Taken once and used for both the query and the FY label, so the label names the very period
    // whose invoices were summed.
    const statutory::FinancialYear year = currentFinancialYear();
    const YearSales sales = salesOfYear(context, year);
    const double turnover = sales.turnover;
    const QString goods = shareOfLimit(turnover, kGoodsRegistrationLimit);
    const QString services = shareOfLimit(turnover, kServicesRegistrationLimit);
    // Not clamped, unlike the cushion card's amount: it goes negative once the limit is passed.
    // That stays off the screen because both texts that use it are chosen only while goodsOver is
    // false. A new use of it needs the same guard or a clamp.
    const QString left = context.money.format(kGoodsRegistrationLimit - turnover);
    const bool goodsOver = turnover >= kGoodsRegistrationLimit;

    AiQueryResult card = aiCard(context, kTrackerColor, QStringLiteral("account_balance"));
    card.title = kTrackerTitle.in(language);
    card.headline = aiFill(kTrackerHeadline.in(language), { { "turnover", context.money.format(turnover) } });
    card.description
        = goodsOver ? kTrackerOver.in(language) : aiFill(kTrackerWithin.in(language), { { "left", left } });
    card.breakdownItems.append(aiRow(aiFill(kTrackerTurnoverLabel.in(language), { { "fy", year.label() } }),
        aiFill(kTrackerTurnoverDetail.in(language), { { "count", QString::number(sales.count) } }),
        context.money.format(turnover)));
    card.breakdownItems.append(aiRow(kTrackerGoodsLabel.in(language),
        goodsOver ? kTrackerGoodsOver.in(language)
                  : aiFill(kTrackerGoodsSafe.in(language), { { "goods", goods }, { "left", left } }),
        goods + QLatin1Char('%')));
    // The services limit is tested against the whole turnover, since the query does not separate
    // goods from services. At ₹25 lakh the goods row is therefore still within its limit at 62.5%,
    // while this row reports the lower limit as exceeded with its share held at 100.0%.
    card.breakdownItems.append(aiRow(kTrackerServicesLabel.in(language),
        turnover >= kServicesRegistrationLimit
            ? kTrackerServicesOver.in(language)
            : aiFill(kTrackerServicesSafe.in(language), { { "services", services } }),
        services + QLatin1Char('%')));
    // Eligibility ends only above the ceiling: exactly at it the scheme is still open.
    card.breakdownItems.append(aiRow(kTrackerCompLabel.in(language),
        (turnover > kCompositionCeiling ? kTrackerCompOver : kTrackerCompEligible).in(language),
        shareOfLimit(turnover, kCompositionCeiling) + QLatin1Char('%')));
    card.actions.append(aiNavigateButton(
        kTrackerButton.in(language), QString::fromUtf8(kBusinessProfileRoute), QStringLiteral("tune")));
    return card;
}

// Derives the share of the ceiling and the flat tax from one turnover figure. With ₹30 lakh sold,
// a ₹1.5 crore ceiling and a 1% rate, it shows 20.0% used and ₹30,000 of tax. A query failure
// gives a card with zero figures instead of an exception.
AiQueryResult _executeCompositeSchemeTaxAudit(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // The ceiling applies to the financial year's turnover.
    const double turnover = turnoverOfYearOrNone(context);
    const QString used = shareOfLimit(turnover, kCompositionCeiling);
    // The rate is held in percent, hence the division by 100. The tax is taken on the full
    // turnover and is not capped at the ceiling: at ₹1.6 crore and 1% it is ₹1.6 lakh, although
    // the share beside it stops at 100.0%.
    const QString tax = context.money.format(turnover * statutory::kCompositionTaxPercent / 100.0);

    AiQueryResult card = aiCard(context, kCompositionColor, QStringLiteral("percent"));
    card.title = kCompTitle.in(language);
    card.headline = aiFill(kCompHeadline.in(language), { { "used", used }, { "tax", tax } });
    card.description = kCompDescription.in(language);
    card.breakdownItems.append(aiRow(
        kCompCeilingLabel.in(language), kCompCeilingDetail.in(language), context.money.format(kCompositionCeiling)));
    card.breakdownItems.append(aiRow(kCompTurnoverLabel.in(language),
        aiFill(kCompTurnoverDetail.in(language), { { "used", used } }), context.money.format(turnover)));
    card.breakdownItems.append(aiRow(kCompTaxLabel.in(language), kCompTaxDetail.in(language), tax));
    card.breakdownItems.append(
        aiRow(kCompBillRow.label.in(language), kCompBillRow.detail.in(language), kCompBillRow.value.in(language)));
    card.actions.append(aiNavigateButton(QStringLiteral("Invoices Screen"), QStringLiteral("/finance/invoices")));
    return card;
}

// Returns a constant card and does not look at the owner's purchases, so its figures are general
// rules and not a finding about any supplier. By its wording the tax falls on the excess alone:
// ₹60 lakh bought from one seller leaves ₹10 lakh above the threshold, so 0.1% is ₹1,000, or
// ₹50,000 at the 5% rate that applies without a valid PAN.
AiQueryResult _executeTdsTcsSection194QAudit(const AiHandlerContext &context)
{
    return aiGuidanceAnswer(context, kPurchaseTdsCard);
}

// Works like the purchase TDS answer: the context goes to aiGuidanceAnswer with a constant card,
// and no receipts are examined. A change to the advice belongs in kCashLimitCard, not here.
AiQueryResult _executeB2cCashTransactionLimitSection269ST(const AiHandlerContext &context)
{
    return aiGuidanceAnswer(context, kCashLimitCard);
}

} // namespace tarvello::detail
