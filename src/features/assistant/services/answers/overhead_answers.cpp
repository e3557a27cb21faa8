// Where money goes and how it comes in: overheads against sales, hidden profit leaks,
// discounts given and the split of sales by payment method. Expenses carry no owner (each
// account has its own database file); a rejected expense is no cost.
#include "features/assistant/services/answers/tax_and_money_answers.h"

#include "core/database/sqlite/sqlite_database.h"
#include "features/assistant/services/answers/guidance_card.h"
#include "features/assistant/services/answers/statutory_figures.h"
#include "features/assistant/services/execution_ai_executor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvello::detail {
namespace {

// Builds four finance cards from the expenses and invoices tables. Each handler runs its sums
// first, works out amounts and shares from them, then fills the texts declared above and returns a
// card with rows and buttons. The overhead and leak cards share expensesOfAllTime and take no
// timeframe, while the discount and payment cards add the asked period to their query. Where the
// books give nothing, the first two put set figures in their rows and mark them; the other two
// show zeros and a text that says so.
constexpr AiColor kOverheadColor = 0xFFD97706;
constexpr AiColor kLeakRed = 0xFFDC2626;
constexpr AiColor kDiscountGivenColor = 0xFFDB2777;
constexpr AiColor kPaymentSplitColor = 0xFF2563EB;

// ---- Overhead ratio ----------------------------------------------------------------------

constexpr AiText kOverheadTitle { "Rent & Shop Overhead Burn Ratio 🏢", "दुकान किराया व ओवरहेड खर्च अनुपात 🏢",
    "Monthly Overhead & Rent Burn Audit 🏢" };
// The names in braces are the keys of the values list in _executeMonthlyOverheadRatio, so rename
// one only together with the other. {daily} arrives already formatted as money.
constexpr AiText kOverheadHeadline { "{ratio}% Overhead Ratio ({daily}/day Breakeven)" };
// The 15-18% is fixed wording and follows no constant. Only the third wording holds {daily}, but
// the handler fills the text in whichever language is chosen.
constexpr AiText kOverheadDescription {
    "Arthashastra Fiscal Guard: Total fixed operating overheads should not exceed 15-18% of top-line revenue to "
    "guarantee business resilience.",
    "ज़ोरवंती अर्थशास्त्र नियम: दुकान का कुल फिक्स्ड खर्च (किराया + बिजली + स्टाफ) मासिक बिक्री के 15-18% से कम रहना चाहिए ताकि "
    "आपातकालीन नकदी बनी रहे।",
    "Prakoria Sutra: Dukan ka fixed kharcha (rent + electricity) turnover ke 15-18% se kam hona chahiye. Daily {daily} "
    "sale se overhead cover hota hai:"
};
constexpr AiText kOverheadCostsLabel { "Monthly Fixed Overhead Costs", "मासिक फिक्स्ड ओवरहेड खर्च" };
constexpr AiText kOverheadCostsDetail { "Shop Rent, Electricity, Staff & Petty Cash", "किराया, बिजली, कर्मचारी वेतन" };
constexpr AiText kOverheadRatioLabel { "Operating Overhead Burn Ratio", "कुल टर्नओवर के मुकाबले खर्च अनुपात" };
// The 18% in this text and the next is written out, while the choice between them compares with
// statutory::kOverheadBenchmarkPercent. A change to that constant leaves the words as they are, so
// edit both together.
constexpr AiText kOverheadRatioHigh { "⚠️ Warning: Exceeds 18% Target",
    "⚠️ सावधान: अनुपात 18% से अधिक है" };
constexpr AiText kOverheadRatioHealthy { "✅ Healthy Store Benchmark (<18%)", "✅ स्वस्थ स्तर (18% से कम)" };
constexpr AiText kOverheadDailyLabel { "Daily Sales Breakeven Target", "दैनिक ब्रेकइवन बिक्री लक्ष्य" };
// The second wording names 26 working days, but the divisor is statutory::kWorkingDaysPerMonth; a
// change there has to reach this text too.
constexpr AiText kOverheadDailyDetail { "Minimum daily counter turnover to cover overheads", "26 कार्यदिवसों के आधार पर" };
constexpr AiText kOverheadDailyValue { "{daily} / day" };
constexpr AiText kOverheadRetainedLabel { "Net Operating Retained Ratio", "शुद्ध परिचालन मार्जिन" };
constexpr AiText kOverheadRetainedDetail { "Surplus retained after paying all shop overheads",
    "खर्च निकालने के बाद व्यापार में बचत" };
constexpr AiText kExpenseLedger { "Expense Ledger" };

// ---- Profit leaks ------------------------------------------------------------------------

constexpr AiText kLeakTitle { "Daily Profit Leak & Hidden Loss Detector 🩺",
    "दैनिक मुनाफा लीकेज व छुपा खर्च डिटेक्टर 🩺",
    "Daily Profit Leakage Doctor 🩺" };
constexpr AiText kLeakHeadline { "{risk} Monthly Leakage Risk Detected" };
constexpr AiText kLeakDescription {
    "Arthashastra Wisdom: Small unrecorded leaks sink great ships. Enforce debit notes on vendor shortages and record "
    "every ₹50 petty expense.",
    "प्राकोरिया ज़ोरवंती अर्थशास्त्र: \"जल में मछली कब पानी पीती है, यह जानना कठिन है; वैसे ही छोटे खर्चे व्यापार का मुनाफा पी जाते हैं।\" "
    "हर छोटे खर्च का रसीदी रिकॉर्ड रखें।",
    "Zorvanti Sutra: Chhote unrecorded kharche aur extra counter discount hi profit ko khatam karte hain. In 4 "
    "leakage points par control karein:"
};
// The text half of a leak row. It has no amount, because that is worked out per request and joined
// by position.
struct LeakRowText
{
    AiText label;
    AiText detail;
};
// The order is tied to the values array in _executeDailyProfitLeakDetector: discounts, petty cash,
// supplier shortfall, till drift. A row moved here alone gets another row's amount.
constexpr std::array<LeakRowText, 4> kLeakRows = { {
    { { "Unbilled Discretionary Discounts", "अनियंत्रित छूट लीकेज" },
        { "Counter-level price reductions without margin guard", "बिल में बिना अप्रूवल दी गई छूटें" } },
    { { "Unrecorded Petty Cash & Daily Overhead", "पेट्टी कैश / चाय-नाश्ता विविध खर्च" },
        { "Unvouchered local transit, refreshments & shop supplies", "दैनिक बिना रसीद छोटे खर्चे" } },
    { { "Supplier Rounding & Uncredited Damaged Goods", "सप्लायर राउंड-ऑफ व डैमेज बिना डेबिट नोट" },
        { "Vendor deliveries accepted with missing debit note claims", "टूटे-फूटे सामान पर डेबिट नोट नहीं काटा" } },
    { { "Cash Counter Rounding & Till Drift", "असुरक्षित राउंडिंग डिफरेंस" },
        { "Counter change mismatch & unrecorded paise rounding", "गल्ले में चिल्लर हिसाब का अंतर" } },
} };

// ---- Discounts ---------------------------------------------------------------------------

constexpr AiText kDiscountGivenTitle { "{period} Total Discount Given", "{period} दी गई कुल छूट" };
constexpr AiText kDiscountNone { "No discounts given in this period", "इस अवधि में कोई छूट नहीं दी गई" };
constexpr AiText kDiscountSome { "{discounted} out of {count} invoices had discounts ({rate}% avg)",
    "{discounted} बिलों में छूट दी गई ({rate}% औसत)", "{discounted} out of {count} bills had discounts ({rate}% avg)" };
// Unlike a leak row, this one carries its value as a text with placeholders. Each row finds its
// figure by name, so the rows can be reordered freely.
struct DiscountRowText
{
    AiText label;
    AiText detail;
    AiText value;
};
constexpr std::array<DiscountRowText, 3> kDiscountGivenRows = { {
    { { "Total Discount Amount", "कुल छूट राशि" }, { "Discount given", "दी गई छूट" }, { "{discount}" } },
    { { "Discounted Invoices", "छूट वाले बिल" }, { "Bills with discount", "छूट के साथ बिल" },
        { "{discounted} bills", "{discounted} बिल" } },
    { { "Effective Discount Rate", "प्रभावी छूट दर" }, { "On gross sales", "सकल बिक्री पर" }, { "{rate}%" } },
} };
constexpr AiText kViewFinanceButton { "View Finance", "वित्तीय रिपोर्ट" };

// ---- Payment split -----------------------------------------------------------------------

constexpr AiText kSplitTitle { "{period} Payment Split", "{period} भुगतान माध्यम विभाजन" };
constexpr AiText kSplitHeadline { "Cash: {cash} • Online: {online}", "रोकड़: {cash} • ऑनलाइन: {online}" };
constexpr AiText kSplitNone { "No payments recorded for this period", "इस अवधि में कोई भुगतान दर्ज नहीं है" };
constexpr AiText kSplitShares { "Cash: {cashPct}% | Digital/UPI: {onlinePct}%",
    "रोकड़: {cashPct}% | ऑनलाइन/यूपीआई: {onlinePct}%", "Rokad: {cashPct}% | UPI/Online: {onlinePct}%" };
// The sentence has one wording; what changes with the language comes in through {word}, taken from
// kSplitBills.
constexpr AiText kSplitRowDetail { "{count} {word} ({share}% share)" };
constexpr AiText kSplitBills { "invoices", "बिल", "bills" };
constexpr AiText kNewInvoice { "New Invoice", "नया बिल", "Naya Bill" };
// A method whose lower-cased name holds one of these words is cash.
constexpr std::array<const char *, 3> kCashWords = { "cash", "rokad", "nagad" };

// What the shop spent, rejected expenses left out.
double expensesOfAllTime(const AiHandlerContext &context)
{
    // The NULL test is needed because LOWER(NULL) != 'rejected' is NULL in SQL, which would drop
    // expenses without a status. COALESCE turns the NULL that SUM gives over no rows into 0, which
    // the callers read as "no figure".
    return realOf(context.database->scalar(QStringLiteral(
        "SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE status IS NULL OR LOWER(status) != 'rejected'")));
}

// Prints a point and one decimal whatever the locale: 15 gives "15.0". The percent sign is left to
// the caller or the text.
QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// Halves round away from zero, so 12.5 prints as 13. Each share is rounded on its own.
QString wholePercent(double value)
{
    return QString::number(std::llround(value));
}

// Only the method name is lowered, so the words in kCashWords must be lower case. They are also
// read as Latin-1, so a word in another script would not match if added there. A method that holds
// none of them counts as online in _executePaymentModes.
bool isCashMethod(const QString &method)
{
    const QString lower = method.toLower();
    return std::any_of(kCashWords.begin(), kCashWords.end(),
        [&lower](const char *word) { return lower.contains(QLatin1String(word)); });
}

} // namespace

// Takes both sums, swaps in sample figures where a sum is zero or less, and derives the ratio, the
// daily target and the retained share from the two. With overheads of 30,000 and sales of 200,000
// the ratio is 15.0 and the retained share 85.0, as long as the clamp limits do not bind.
AiQueryResult _executeMonthlyOverheadRatio(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    double overhead = expensesOfAllTime(context);
    double revenue = realOf(context.database->scalar(
        QStringLiteral("SELECT COALESCE(SUM(total_amount), 0) FROM invoices WHERE ") + aiOwnedSaleScanCondition(),
        { context.ownerId }));
    // Books without the figure show a sample shop's, and every figure drawn from one says so.
    const bool sampleOverhead = overhead <= 0.0;
    const bool sampleRevenue = revenue <= 0.0;
    // The flags above must be taken before these swaps, or a sample amount would pass for one from
    // the books. The revenue swap also keeps a zero from the books out of the division below.
    if (sampleOverhead)
        overhead = statutory::kSampleMonthlyOverhead;
    if (sampleRevenue)
        revenue = statutory::kSampleMonthlyRevenue;
    // The marks follow what a figure is made of: the cost and the daily target depend on overheads
    // alone, the ratio and the retained share on both sums. So with real overheads and no sales,
    // only the latter two rows are marked.
    const QString overheadMark = sampleOverhead ? kAiExampleMark.in(language) : QString();
    const QString ratioMark = sampleOverhead || sampleRevenue ? kAiExampleMark.in(language) : QString();

    // The clamp comes before anything reads the ratio, so the headline, the warning and the
    // retained share all work from the same bounded number.
    const double ratio = std::clamp(
        overhead / revenue * 100.0, statutory::kOverheadRatioFloorPercent, statutory::kOverheadRatioCeilingPercent);
    const QString ratioText = oneDecimal(ratio);
    // Overheads spread over the working days: at 26 days, 26,000 comes to 1,000 a day.
    const QString daily = context.money.format(overhead / statutory::kWorkingDaysPerMonth);
    // The braces must stay in the declaration: that ties the life of the list's hidden array to
    // this variable. A list assigned later from braces would point to an array already gone.
    const std::initializer_list<std::pair<const char *, QString>> values
        = { { "ratio", ratioText }, { "daily", daily } };

    AiQueryResult card = aiCard(context, kOverheadColor, QStringLiteral("store"));
    card.title = kOverheadTitle.in(language);
    // ratioMark is set whenever overheadMark is, so this one test also covers the daily figure in
    // the headline.
    card.headline = (ratioMark.isEmpty() ? QString() : kAiExamplePrefix.in(language))
        + aiFill(kOverheadHeadline.in(language), values);
    card.description = aiFill(kOverheadDescription.in(language), values);
    card.breakdownItems.append(aiRow(kOverheadCostsLabel.in(language), kOverheadCostsDetail.in(language),
        context.money.format(overhead) + overheadMark));
    // The benchmark itself is healthy; only a ratio above it warns.
    card.breakdownItems.append(aiRow(kOverheadRatioLabel.in(language),
        (ratio > statutory::kOverheadBenchmarkPercent ? kOverheadRatioHigh : kOverheadRatioHealthy).in(language),
        ratioText + QLatin1Char('%') + ratioMark));
    card.breakdownItems.append(aiRow(kOverheadDailyLabel.in(language), kOverheadDailyDetail.in(language),
        aiFill(kOverheadDailyValue.in(language), values) + overheadMark));
    card.breakdownItems.append(aiRow(kOverheadRetainedLabel.in(language), kOverheadRetainedDetail.in(language),
        oneDecimal(100.0 - ratio) + QLatin1Char('%') + ratioMark));
    card.actions.append(aiNavigateButton(kExpenseLedger.in(language), QStringLiteral("/expenses")));
    return card;
}

// Estimates four leaks. Two are set shares of the recorded discounts and expenses, the other two
// are constants. A share that comes to zero shows a fallback amount in its row, but adds nothing
// to the risk in the headline.
AiQueryResult _executeDailyProfitLeakDetector(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const double expenses = expensesOfAllTime(context);
    const double discounts = realOf(context.database->scalar(
        QStringLiteral("SELECT COALESCE(SUM(discount_amount), 0) FROM invoices WHERE ") + aiOwnedSaleScanCondition(),
        { context.ownerId }));
    const double discountLeak = discounts * statutory::kDiscountLeakShare;
    const double pettyLeak = expenses * statutory::kPettyCashLeakShare;
    // The fallbacks stand in the rows only; the risk adds what the books gave and the
    // supplier estimate.
    const double risk = pettyLeak + discountLeak + statutory::kSupplierShortfallEstimate;
    // Goes on every amount that is set and not drawn from the books, so the reader can tell the
    // two kinds apart.
    const QString estimate = kAiEstimateMark.in(language);
    const std::array<QString, 4> values = {
        discountLeak > 0.0 ? context.money.format(discountLeak)
                           : context.money.format(statutory::kDiscountLeakFallback) + estimate,
        pettyLeak > 0.0 ? context.money.format(pettyLeak)
                        : context.money.format(statutory::kPettyCashLeakFallback) + estimate,
        context.money.format(statutory::kSupplierShortfallEstimate) + estimate,
        context.money.format(statutory::kTillDriftEstimate) + estimate,
    };

    AiQueryResult card = aiCard(context, kLeakRed, QStringLiteral("healing"));
    card.title = kLeakTitle.in(language);
    card.headline = aiFill(kLeakHeadline.in(language), { { "risk", context.money.format(risk) } });
    card.description = kLeakDescription.in(language);
    // The index pairs each text with its amount. The loop runs to the size of kLeakRows and
    // values[i] is not checked, so both arrays need the same length.
    for (std::size_t i = 0; i < kLeakRows.size(); ++i)
        card.breakdownItems.append(aiRow(kLeakRows[i].label.in(language), kLeakRows[i].detail.in(language), values[i]));
    AiAction ledger = aiNavigateButton(kExpenseLedger.in(language), QStringLiteral("/expenses"));
    // Set before the append, which stores a copy; a colour given afterwards would not reach the
    // card.
    ledger.color = kLeakRed;
    card.actions.append(ledger);
    return card;
}

// One query gives the sums and both counts, and every text on the card is filled from them. Net
// sales of 900 with discounts of 100 make gross sales of 1,000 and a rate of 10.0; without sales
// the rate is 0.0, which avoids a division by zero.
AiQueryResult _executeDiscountReport(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const AiPeriodFilter period
        = ExecutionAiExecutor::_getPeriodFilter(context.parsed.timeframe, QStringLiteral("date"));
    // Values bind by position: the owner belongs to the sale condition, which comes first in the
    // SQL, and the period's values to the period.sql after it. Keep both orders the same.
    QVariantList bound { context.ownerId };
    bound.append(period.values);
    // Sums without GROUP BY give exactly one row even when no invoice matches, so front() has a
    // row to return. The row is copied, because the vector it comes from is gone after this
    // statement. SUM(discount_amount > 0) counts the discounted bills, as the comparison yields 1
    // or 0.
    const sqlite::Row row
        = context.database
              ->select(QStringLiteral("SELECT COALESCE(SUM(discount_amount), 0), COALESCE(SUM(total_amount), 0), "
                                      "COUNT(*), COALESCE(SUM(discount_amount > 0), 0) FROM invoices WHERE ")
                      + aiOwnedSaleScanCondition() + period.sql,
                  bound)
              .front();
    const double discount = realOf(row.value(0));
    const double sales = realOf(row.value(1));
    // Sales are net of discount, so the rate is the discount's share of gross sales.
    const QString rate = oneDecimal(sales > 0.0 ? discount / (sales + discount) * 100.0 : 0.0);
    const std::initializer_list<std::pair<const char *, QString>> values
        = { { "period", ExecutionAiExecutor::_getTimeframeLabel(context.parsed.timeframe, language) },
              { "discount", context.money.format(discount) }, { "count", QString::number(countOf(row.value(2))) },
              { "discounted", QString::number(countOf(row.value(3))) }, { "rate", rate } };

    AiQueryResult card = aiCard(context, kDiscountGivenColor, QStringLiteral("sell"));
    card.title = aiFill(kDiscountGivenTitle.in(language), values);
    card.headline = context.money.format(discount);
    // The sum decides the wording, not the count of discounted bills.
    card.description = aiFill((discount > 0.0 ? kDiscountSome : kDiscountNone).in(language), values);
    for (const DiscountRowText &text : kDiscountGivenRows)
        card.breakdownItems.append(
            aiRow(text.label.in(language), text.detail.in(language), aiFill(text.value.in(language), values)));
    card.actions.append(aiNavigateButton(kViewFinanceButton.in(language), QStringLiteral("/finance")));
    return card;
}

// Groups the period's sales by method, then goes over the groups twice: once to add up cash and
// online, once to write a row for each method. A bill with no method counts as Cash, and groups
// with equal totals are ordered by name, so the rows keep a steady order.
AiQueryResult _executePaymentModes(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const AiPeriodFilter period
        = ExecutionAiExecutor::_getPeriodFilter(context.parsed.timeframe, QStringLiteral("date"));
    QVariantList bound { context.ownerId };
    bound.append(period.values);
    // Methods that differ only in letter case stay apart, as they were typed.
    const std::vector<sqlite::Row> groups = context.database->select(
        QStringLiteral("SELECT COALESCE(payment_method, 'Cash') AS method, COALESCE(SUM(total_amount), 0) AS total, "
                       "COUNT(*) FROM invoices WHERE ")
            + aiOwnedSaleScanCondition() + period.sql + QStringLiteral(" GROUP BY method ORDER BY total DESC, method"),
        bound);
    double cash = 0.0;
    double online = 0.0;
    // The choice in brackets yields the variable itself, so += adds to either cash or online. That
    // works only while both are plain doubles of the same type.
    for (const sqlite::Row &group : groups)
        (isCashMethod(textOf(group.value(0))) ? cash : online) += realOf(group.value(1));
    const double all = cash + online;
    // Used for the two buckets and for single methods. With Cash 600, UPI 300 and Card 100, the
    // description says 60% and 40% and the rows show 60, 30 and 10. A total of zero gives 0 for
    // each.
    const auto shareOf = [all](double amount) { return all > 0.0 ? amount / all * 100.0 : 0.0; };

    AiQueryResult card = aiCard(context, kPaymentSplitColor, QStringLiteral("pie_chart"));
    card.title = aiFill(kSplitTitle.in(language),
        { { "period", ExecutionAiExecutor::_getTimeframeLabel(context.parsed.timeframe, language) } });
    card.headline = aiFill(kSplitHeadline.in(language),
        { { "cash", context.money.format(cash) }, { "online", context.money.format(online) } });
    card.description = all > 0.0
        ? aiFill(kSplitShares.in(language),
            { { "cashPct", wholePercent(shareOf(cash)) }, { "onlinePct", wholePercent(shareOf(online)) } })
        : kSplitNone.in(language);
    // Needs the first pass to be complete, since each share is taken of the grand total. The name
    // is upper-cased for display only.
    for (const sqlite::Row &group : groups) {
        const double total = realOf(group.value(1));
        card.breakdownItems.append(aiRow(textOf(group.value(0)).toUpper(),
            // The noun goes in before the count, so that a count of one finds it and takes its singular.
            aiFill(kSplitRowDetail.in(language),
                { { "word", kSplitBills.in(language) }, { "count", QString::number(countOf(group.value(2))) },
                    { "share", wholePercent(shareOf(total)) } }),
            context.money.format(total)));
    }
    card.actions.append(aiNavigateButton(kViewFinanceButton.in(language), QStringLiteral("/finance")));
    card.actions.append(aiNavigateButton(kNewInvoice.in(language), QStringLiteral("/finance/add")));
    return card;
}

} // namespace tarvello::detail
