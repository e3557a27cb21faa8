// The sales pulse answers.
#include "features/assistant/services/answers/sales_pulse_answers.h"

#include "core/database/sqlite/sqlite_database.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/counted_text.h"
#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/execution_ai_executor.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <array>

namespace tarvello::detail {
namespace {

// Answers questions about sales activity with cards for the daily pulse, day-end closing, period
// comparison, average bill and busiest hours. The totals are computed in SQL over the owner's sale
// invoices, and the code then derives scores, growth or day parts and fills texts in the parsed
// language. A period reaches a query either as start and end texts or as a filter, a piece of SQL
// with its own values. In both cases the owner id is bound first and the period values after it,
// matching the order of the placeholders. The answers keep no state between them and can run in
// any order.
constexpr AiColor kPulseColor = 0xFFEC4899;
constexpr AiColor kClosingColor = 0xFF0EA5E9;
constexpr AiColor kGrowthColor = 0xFF10B981;
constexpr AiColor kDeclineColor = 0xFFEF4444;
constexpr AiColor kBasketColor = 0xFF8B5CF6;
constexpr AiColor kRushColor = 0xFFF59E0B;

// ---- Daily pulse ----------------------------------------------------------------------
constexpr AiText kPulseTitle { "Daily Business Pulse 💓", "आज का व्यापार पल्स 💓", "Aaj Ka Duruda Pulse 💓" };
constexpr AiText kPulseDescription { "{count} invoices cut today with {total} in total billing.",
    "आज {count} बिल बने। कुल बिक्री {total} दर्ज की गई।", "Aaj {count} bills bane. Total sales {total} record hui." };

// ---- Day-end closing ------------------------------------------------------------------
constexpr AiText kClosingTitle { "Day-End Business Closing", "आज का गल्ला हिसाब (दिन बंदी)",
    "आज का गल्ला हिसाब (Day-End Closing)" };
constexpr AiText kClosingHeadline { "Drawer Cash: {cash}", "गल्ले में रोकड़: {cash}", "Galla Cash: {cash}" };
constexpr AiText kClosingDescription { "{count} invoices • Total Sales: {total} • Online: {online}",
    "{count} बिल • कुल बिक्री: {total} • ऑनलाइन: {online}", "{count} bills • Kul Bikri: {total} • Online: {online}" };
// Fixed wording of one breakdown row. The amount is not part of it: the closing and average-bill
// answers keep their amounts in a separate array matched by index.
struct RowText
{
    AiText label;
    AiText detail;
};
// The order is a contract with the values array in the day-end summary: cash, online, expenses,
// credit, closing. Moving a row here without moving its value puts an amount under the wrong
// label.
constexpr std::array<RowText, 5> kClosingRows = { {
    { { "💵 Cash in Drawer (Sales)", "💵 रोकड़ गल्ला (कैश बिक्री)", "💵 Rokad Galla (Cash Sales)" },
        { "Cash collected today", "आज नकद प्राप्त राशि", "Cash received today" } },
    { { "📲 UPI & Online Collection", "📲 यूपीआई और ऑनलाइन संग्रह" },
        { "Digital payments directly to bank", "सीधे बैंक खाते में आया डिजिटल भुगतान" } },
    { { "📉 Today's Expenses", "📉 आज का खर्चा", "📉 Aaj Ka Kharcha (Expenses)" },
        { "Business expenses paid today", "आज व्यापार में हुआ खर्च" } },
    { { "📝 New Customer Credit", "📝 नया उधार दिया", "📝 Naya Udhar Diya" },
        { "Unpaid customer reridar from today", "आज ग्राहकों को दिया गया उधार" } },
    { { "🏦 Day Closing Drawer Cash", "🏦 दिन बंदी गल्ला रोकड़" },
        { "Cash in drawer after deducting expenses", "खर्चे घटाने के बाद गल्ले में बची शुद्ध रोकड़" } },
} };
constexpr AiText kViewInvoices { "View Invoices", "बिल देखें" };
constexpr AiText kAddExpense { "Add Expense", "खर्चा जोड़ें" };

// ---- Sales comparison -----------------------------------------------------------------
constexpr AiText kMonthPhrase { "This Month vs Last Month", "इस महीने बनाम पिछले महीने" };
constexpr AiText kDayPhrase { "Today vs Yesterday", "आज बनाम कल" };
// The phrase is one of the two texts above, already in the chosen language, so title and phrase
// are translated separately and then joined.
constexpr AiText kGrowthTitle { "{phrase} Sales Growth", "{phrase} बिक्री विकास" };
constexpr AiText kUpDescription { "Great progress! Sales are higher than previous period. 🚀",
    "बढ़िया तरक्की! बिक्री पिछले समय से अधिक है। 🚀", "Badhiya tarakki! Sales pichhle period se zyada hai. 🚀" };
constexpr AiText kDownDescription { "Sales are lower than previous period. Reach out to top buyers.",
    "बिक्री पिछले समय से कम है। ग्राहकों को विशेष ऑफर भेजें।",
    "Bikri pichhle period se kam hai. Top grahakon ko offers bhejein." };
constexpr AiText kCurrentSales { "Current Period Sales", "वर्तमान अवधि बिक्री" };
constexpr AiText kPreviousSales { "Previous Period Sales", "पिछली अवधि बिक्री" };
constexpr AiText kInvoicesRecorded { "{count} invoices recorded", "{count} बिल दर्ज किए गए" };
constexpr AiText kDifference { "Difference", "अंतर (फर्क)" };
constexpr AiText kGrowthDetail { "Growth in sales", "बिक्री में बढ़ोतरी" };
constexpr AiText kDeclineDetail { "Decline in sales", "बिक्री में गिरावट" };
constexpr AiText kViewFinance { "View Finance", "वित्तीय रिपोर्ट" };

// ---- Average order value --------------------------------------------------------------
constexpr AiText kAovTitle { "{label} Average Order Value (AOV)", "{label} औसत बिल राशि (AOV)",
    "{label} Average Bill (AOV)" };
constexpr AiText kAovDescription { "Based on {count} total invoices.", "कुल {count} बिलों के आधार पर औसत बिक्री।",
    "Kul {count} bills ke aadhar par average bikri." };
constexpr AiText kAovEmpty { "No invoices recorded in this timeframe.", "इस समयावधि में कोई बिल दर्ज नहीं हुआ।",
    "Is samay me koi bill record nahi hua." };
// Paired by index with the shown array in the average-bill answer. Only the last detail has a
// placeholder, though all four go through the same fill.
constexpr std::array<RowText, 4> kAovRows = { {
    { { "Average Basket Size", "औसत बिल राशि" },
        { "Avg spend per customer", "प्रति ग्राहक औसत खर्च", "Har bill ka ausat" } },
    { { "Highest Invoice", "सबसे बड़ा बिल", "Sabse Bada Bill" },
        { "Single max order", "अधिकतम खरीदारी", "Maximum purchase" } },
    { { "Lowest Invoice", "सबसे छोटा बिल", "Sabse Chhota Bill" },
        { "Single min order", "न्यूनतम खरीदारी", "Minimum purchase" } },
    { { "Total Invoices", "कुल बिल संख्या", "Kul Bill Sankhya" },
        { "Total Sales: {total}", "कुल बिक्री: {total}", "Kul Bikri: {total}" } },
} };
constexpr AiText kCreateInvoice { "Create Invoice", "नया बिल बनाएं", "Naya Bill Banayein" };
constexpr AiText kSalesReport { "Sales Report", "बिक्री रिपोर्ट" };

// ---- Peak hours -----------------------------------------------------------------------
constexpr AiText kPeakTitle { "{label} Peak Business Hours ⏰", "{label} व्यस्ततम समय (Peak Hours) ⏰",
    "{label} Busiest Hours (Rush Time) ⏰" };
constexpr AiText kPeakNoData { "No Sales Data", "कोई बिल दर्ज नहीं", "Koi Data Nahi" };
constexpr AiText kPeakDescription { "{bills} invoices and {sales} sales recorded during peak hour.",
    "पीक समय पर {bills} बिल और {sales} की बिक्री दर्ज हुई।", "Peak hour par {bills} bills aur {sales} sales record hui." };
constexpr AiText kPeakEmpty { "No invoices recorded in this timeframe to analyze rush patterns.",
    "इस समयावधि में कोई बिल उपलब्ध नहीं है।", "Is samay me koi bill record nahi hua." };
constexpr AiText kRushWindow { "Peak Rush Window", "व्यस्ततम समय (Peak Slot)" };
constexpr AiText kRushDetail { "{bills} orders served", "{bills} ग्राहक / बिल", "{bills} bills" };
constexpr AiText kEvening { "Evening / Night (5 PM - 11 PM)", "शाम / रात (5 PM - 11 PM)",
    "Sham / Raat (5 PM - 11 PM)" };
constexpr AiText kAfternoon { "Afternoon (12 PM - 5 PM)", "दोपहर (12 PM - 5 PM)", "Dopahar (12 PM - 5 PM)" };
constexpr AiText kMorning { "Morning (6 AM - 12 PM)", "सुबह (6 AM - 12 PM)", "Subah (6 AM - 12 PM)" };
constexpr AiText kPartDetail { "{n} orders", "{n} बिल दर्ज", "{n} bills" };

// Only the start is read back; the end is set to the same moment just to complete the range. Going
// through AiDateRange gives the bound the same text form as the ranges used by the day-end
// summary.
QString pulseDayStart(const QDate &day)
{
    return AiDateRange { QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(0, 0)) }.startText();
}

// The last second of the day, because the queries compare with <= and a bound at midnight would
// leave out nearly the whole day.
QString pulseDayEnd(const QDate &day)
{
    return AiDateRange { QDateTime(day, QTime(23, 59, 59)), QDateTime(day, QTime(23, 59, 59)) }.endText();
}

// Billed total and number of invoices in one period, the pair needed for each side of the
// comparison.
struct PulseSales
{
    double total = 0.0;
    qint64 count = 0;
};

// Both bounds are inclusive. The sales comparison calls this once per period, so the two sides are
// measured by the same conditions.
PulseSales pulseSalesBetween(const AiHandlerContext &context, const QString &start, const QString &end)
{
    // An aggregate without GROUP BY returns one row even when no invoice matches, which is why
    // front() can be taken directly. SUM is NULL in that case, and COALESCE makes it 0.
    const sqlite::Row row
        = context.database
              ->select(QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM invoices WHERE ")
                      + aiOwnedSaleScanCondition() + QStringLiteral(" AND date >= ? AND date <= ?"),
                  { context.ownerId, start, end })
              .front();
    return { realOf(row.value(0)), countOf(row.value(1)) };
}

// "6 PM", "12 AM".
QString pulseHourText(int hour)
{
    // The C locale keeps AM and PM in English whatever the system language. The modulo lets an
    // hour of 24 read as midnight, where QTime would otherwise be invalid.
    return QLocale::c().toString(QTime(hour % 24, 0), QStringLiteral("h AP"));
}

} // namespace

// Combines today's billing with the dues of all open invoices, whatever their date, and derives a
// score from the two.
AiQueryResult _executeDailyPulse(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const AiPeriodFilter today = aiDayFilter(platform::clock().now().date(), QStringLiteral("date"));
    // The owner id goes in before the day's values because its condition comes first in the SQL.
    // The filter text is appended without a connector, so it has to bring its own AND.
    QVariantList values { context.ownerId };
    values.append(today.values);
    const sqlite::Row billed
        = context.database
              ->select(QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(id) FROM invoices WHERE ")
                      + aiOwnedSaleScanCondition() + today.sql,
                  values)
              .front();
    const double total = realOf(billed.value(0));
    const qint64 count = countOf(billed.value(1));
    // No day filter here: unpaid amounts from earlier days count as well. The query therefore
    // binds the owner id alone.
    const double dues = realOf(context.database->scalar(QStringLiteral("SELECT COALESCE(SUM(") + aiRemainingAmountSql()
            + QStringLiteral("), 0) FROM invoices WHERE ") + aiOwnedSaleScanCondition() + QStringLiteral(" AND ")
            + aiOpenInvoiceCondition(),
        { context.ownerId }));

    // More than ten bills are needed for the higher start, so exactly 10 still gives 92. A day
    // without bills also starts at 92.
    int score = count > 10 ? 96 : 92;
    // Dues of exactly 50,000 cost nothing; anything above takes off 8. Together with the start
    // this gives 96, 92, 88 or 84.
    if (dues > 50000.0)
        score -= 8;
    // The four possible scores already lie inside these limits, so the clamp takes effect only if
    // the steps above are changed.
    score = std::clamp(score, 60, 99);

    AiQueryResult card = aiCard(context, kPulseColor, QStringLiteral("favorite"));
    card.title = kPulseTitle.in(language);
    card.headline = QStringLiteral("Pulse Score: %1 / 100").arg(score);
    card.description = aiFill(kPulseDescription.in(language),
        { { "count", QString::number(count) }, { "total", context.money.format(total) } });
    card.breakdownItems = {
        aiRow(QStringLiteral("Daily Billing Count"), QStringLiteral("Active transactions recorded at counter today"),
            countedText(count, QStringLiteral("Bill"), QStringLiteral("Bills"))),
        aiRow(QStringLiteral("Total Sales Billed"), QStringLiteral("Combined counter & credit volume"),
            context.money.format(total)),
        aiRow(QStringLiteral("Total Outstanding Dues"), QStringLiteral("Pending customer receivables across ledger"),
            context.money.format(dues)),
    };
    card.actions = { aiNavigateButton(QStringLiteral("View Day Book"), QStringLiteral("/reports?tab=daybook")) };
    return card;
}

// Splits the day's sales into cash and the rest, adds the credit still open on those invoices, and
// subtracts the day's expenses from the cash to get the closing figure.
AiQueryResult _executeDayEndSummary(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // Dereferenced without a test, so this relies on the today timeframe having a range. The same
    // bounds serve invoices and expenses, which keeps the closing figure to a single day.
    const AiDateRange today = *ExecutionAiExecutor::_getDateRange(AiTimeframe::today);
    // An invoice without a payment method counts as cash through the COALESCE. The second LOWER
    // needs none: for a NULL method the first test is already true, and true OR NULL is true.
    const QString cash = QStringLiteral(
        "(LOWER(COALESCE(payment_method, 'cash')) LIKE '%cash%' OR LOWER(payment_method) LIKE '%rokad%')");
    // The %1 marker occurs twice with opposite branches, so an invoice falls into cash or online
    // but never both, and the two add up to the total. arg() applies only to the literal before
    // the plus sign, so the conditions appended afterwards are not searched for markers.
    const sqlite::Row row
        = context.database
              ->select(QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(*), "
                                      "COALESCE(SUM(CASE WHEN %1 THEN total_amount ELSE 0 END), 0), "
                                      "COALESCE(SUM(CASE WHEN %1 THEN 0 ELSE total_amount END), 0), "
                                      "COALESCE(SUM(CASE WHEN %2 THEN %3 ELSE 0 END), 0) FROM invoices WHERE ")
                           .arg(cash, aiOpenInvoiceCondition(), aiRemainingAmountSql())
                      + aiOwnedSaleScanCondition() + QStringLiteral(" AND date >= ? AND date <= ?"),
                  { context.ownerId, today.startText(), today.endText() })
              .front();
    const double total = realOf(row.value(0));
    const qint64 count = countOf(row.value(1));
    const double cashTotal = realOf(row.value(2));
    // Everything not recognised as cash, not a list of known digital methods: a new payment method
    // lands here unless its name contains "cash" or "rokad".
    const double online = realOf(row.value(3));
    // The open part of the same invoices. It overlaps the cash and online split and is not a third
    // share of the total.
    const double credit = realOf(row.value(4));
    // Each account has its own database file, so expenses carry no owner.
    double expenses = 0.0;
    // Expenses are read separately so that a failure there does not cost the whole card. The
    // status test names NULL explicitly, since NULL != 'Rejected' is not true in SQL and would
    // drop expenses without a status.
    try {
        expenses = realOf(context.database->scalar(
            QStringLiteral(
                "SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE (status IS NULL OR status != 'Rejected') "
                "AND date >= ? AND date <= ?"),
            { today.startText(), today.endText() }));
    } catch (const std::exception &) {
        // With expenses unreadable the card shows them as zero, and the closing figure then equals
        // the cash sales.
        expenses = 0.0;
    }
    // Cash of 5,000 with expenses of 1,200 leaves 3,800. The result goes below zero when more was
    // spent than taken in cash. The headline shows the cash before this subtraction; the closing
    // figure appears in the last row.
    const double closing = cashTotal - expenses;

    AiQueryResult card = aiCard(context, kClosingColor, QStringLiteral("point_of_sale"));
    card.title = kClosingTitle.in(language);
    card.headline = aiFill(kClosingHeadline.in(language), { { "cash", context.money.format(cashTotal) } });
    card.description = aiFill(kClosingDescription.in(language),
        { { "count", QString::number(count) }, { "total", context.money.format(total) },
            { "online", context.money.format(online) } });
    // Same order as kClosingRows. The loop runs over that array's size, so a row added there needs
    // a value here too, or the index runs past the end.
    const std::array<double, 5> values = { cashTotal, online, expenses, credit, closing };
    for (std::size_t i = 0; i < kClosingRows.size(); ++i)
        card.breakdownItems.append(aiRow(
            kClosingRows[i].label.in(language), kClosingRows[i].detail.in(language), context.money.format(values[i])));
    card.actions = { aiNavigateButton(kViewInvoices.in(language), QStringLiteral("/finance")),
        aiNavigateButton(kAddExpense.in(language), QStringLiteral("/expenses"), QStringLiteral("add")) };
    return card;
}

// Compares month with month when the parsed timeframe is this month, and today with yesterday for
// every other timeframe. The branches only set the bounds and the phrase; all that follows is
// shared.
AiQueryResult _executeSalesComparison(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // The clock is read once and every bound is derived from it, so a run across midnight cannot
    // mix two days.
    const QDateTime now = platform::clock().now();
    const QDate today = now.date();
    QString currentStart;
    QString previousStart;
    QString previousEnd;
    QString phrase;
    if (context.parsed.timeframe == AiTimeframe::thisMonth) {
        const QDate first(today.year(), today.month(), 1);
        // Counting back from the first of the month avoids short-month adjustments and crosses the
        // year: from 1 January it gives 1 December.
        const QDate lastMonth = first.addMonths(-1);
        currentStart = pulseDayStart(first);
        previousStart = pulseDayStart(lastMonth);
        // The day before the first is the last day of the previous month, whatever its length. The
        // previous side is thus a full month, while the current one runs up to today: on 10 May, 1
        // to 10 May stands against 1 to 30 April.
        previousEnd = pulseDayEnd(first.addDays(-1));
        phrase = kMonthPhrase.in(language);
    } else {
        const QDate yesterday = now.addSecs(-86400).date();
        currentStart = pulseDayStart(today);
        previousStart = pulseDayStart(yesterday);
        previousEnd = pulseDayEnd(yesterday);
        phrase = kDayPhrase.in(language);
    }
    // The current period ends today in both modes, so only its start differs between them.
    const PulseSales current = pulseSalesBetween(context, currentStart, pulseDayEnd(today));
    const PulseSales previous = pulseSalesBetween(context, previousStart, previousEnd);

    // 8,000 before and 10,000 now gives 2,000 / 8,000 * 100 = 25. With no previous sales the
    // division is avoided: any current sales count as 100, and none on either side as 0.
    const double growth = previous.total > 0.0 ? (current.total - previous.total) / previous.total * 100.0
        : current.total > 0.0                  ? 100.0
                                               : 0.0;
    // No change counts as up, so two equal periods show the growth colour and "+0.0%".
    const bool up = growth >= 0.0;
    // Only the plus has to be added, because a negative growth figure carries its own minus when
    // printed.
    const QString sign = up ? QStringLiteral("+") : QString();

    AiQueryResult card = aiCard(context, up ? kGrowthColor : kDeclineColor,
        up ? QStringLiteral("trending_up") : QStringLiteral("trending_down"));
    card.title = aiFill(kGrowthTitle.in(language), { { "phrase", phrase } });
    card.headline = sign + QString::number(growth, 'f', 1) + QStringLiteral("% (") + context.money.format(current.total)
        + QLatin1Char(')');
    card.description = (up ? kUpDescription : kDownDescription).in(language);
    card.breakdownItems = {
        aiRow(kCurrentSales.in(language),
            aiFill(kInvoicesRecorded.in(language), { { "count", QString::number(current.count) } }),
            context.money.format(current.total)),
        aiRow(kPreviousSales.in(language),
            aiFill(kInvoicesRecorded.in(language), { { "count", QString::number(previous.count) } }),
            context.money.format(previous.total)),
        aiRow(kDifference.in(language), (up ? kGrowthDetail : kDeclineDetail).in(language),
            sign + context.money.format(current.total - previous.total)),
    };
    card.actions = { aiNavigateButton(kViewFinance.in(language), QStringLiteral("/finance")) };
    return card;
}

// Reports the average, largest and smallest bill of the requested period. One query fetches all
// five figures, so they describe the same set of invoices.
AiQueryResult _executeAverageOrderValue(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const AiPeriodFilter period
        = ExecutionAiExecutor::_getPeriodFilter(context.parsed.timeframe, QStringLiteral("date"));
    // Owner first, then the period's values, in step with the order in which the two conditions
    // are joined below.
    QVariantList values { context.ownerId };
    values.append(period.values);
    // One row comes back even for an empty period. Each amount is then NULL and turned into 0, so
    // the card shows zeros and needs no separate path.
    const sqlite::Row row
        = context.database
              ->select(
                  QStringLiteral("SELECT COUNT(*), COALESCE(SUM(total_amount), 0), COALESCE(AVG(total_amount), 0), "
                                 "COALESCE(MAX(total_amount), 0), COALESCE(MIN(total_amount), 0) FROM invoices WHERE ")
                      + aiOwnedSaleScanCondition() + period.sql,
                  values)
              .front();
    const qint64 count = countOf(row.value(0));
    const double total = realOf(row.value(1));
    // The mean over invoices: bills of 100, 300 and 800 average 400.
    const double average = realOf(row.value(2));

    AiQueryResult card = aiCard(context, kBasketColor, QStringLiteral("shopping_basket"));
    card.title = aiFill(kAovTitle.in(language),
        { { "label", ExecutionAiExecutor::_getTimeframeLabel(context.parsed.timeframe, language) } });
    card.headline = context.money.format(average);
    // The count decides, not the average, because invoices that total zero are still invoices.
    card.description = count > 0 ? aiFill(kAovDescription.in(language), { { "count", QString::number(count) } })
                                 : kAovEmpty.in(language);
    // Index for index with kAovRows: average, highest, lowest, count. The last is a plain number
    // while the others are money, which is why the array holds finished texts.
    const std::array<QString, 4> shown = { context.money.format(average), context.money.format(realOf(row.value(3))),
        context.money.format(realOf(row.value(4))), QString::number(count) };
    for (std::size_t i = 0; i < kAovRows.size(); ++i)
        card.breakdownItems.append(aiRow(kAovRows[i].label.in(language),
            aiFill(kAovRows[i].detail.in(language), { { "total", context.money.format(total) } }), shown[i]));
    card.actions
        = { aiNavigateButton(kCreateInvoice.in(language), QStringLiteral("/finance/add"), QStringLiteral("add")),
              aiNavigateButton(kSalesReport.in(language), QStringLiteral("/finance")) };
    return card;
}

// Groups invoices by hour of the day across the whole period, so a week's bills at 6 PM count
// together. The busiest hour gives the headline, and all hours are gathered into three parts of
// the day.
AiQueryResult _executePeakHours(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const AiPeriodFilter period
        = ExecutionAiExecutor::_getPeriodFilter(context.parsed.timeframe, QStringLiteral("date"));
    QVariantList values { context.ownerId };
    values.append(period.values);
    // Sorted by number of bills, so the first row is the peak hour even if another hour sold for
    // more. With equal counts the SQL does not fix which hour comes first. Unlike the ungrouped
    // sums above, this returns no rows when nothing matches.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT strftime('%H', date) AS hour_str, COUNT(*) AS bill_count, "
                       "COALESCE(SUM(total_amount), 0) AS hour_sales FROM invoices WHERE ")
            + aiOwnedSaleScanCondition() + period.sql + QStringLiteral(" GROUP BY hour_str ORDER BY bill_count DESC"),
        values);

    // Morning 6-11, afternoon 12-16, evening and night every other hour.
    struct Part
    {
        qint64 bills = 0;
        double sales = 0.0;
    };
    Part morning;
    Part afternoon;
    Part evening;
    for (const sqlite::Row &row : rows) {
        bool ok = false;
        // The hour arrives as two digits; toInt reads base 10 by default, so "08" is 8. A date
        // SQLite cannot read gives NULL, which fails to convert and is handled as hour 0.
        int hour = row.value(0).toString().toInt(&ok);
        if (!ok)
            hour = 0;
        // The last branch takes 17 to 23 as well as 0 to 5, so no hour is left out and the three
        // parts add up to all bills of the period. An unreadable hour, set to 0, lands there too.
        Part &part = hour >= 6 && hour <= 11 ? morning : hour >= 12 && hour <= 16 ? afternoon : evening;
        part.bills += countOf(row.value(1));
        part.sales += realOf(row.value(2));
    }

    QString window = QStringLiteral("N/A");
    qint64 peakBills = 0;
    double peakSales = 0.0;
    // front() needs at least one row; without any, the window stays "N/A" and both peak figures
    // stay zero.
    if (!rows.empty()) {
        bool ok = false;
        int hour = rows.front().value(0).toString().toInt(&ok);
        // An unreadable hour is shown as 6 PM here but counted as hour 0 above. Both belong to the
        // evening part, so the window and the parts still agree.
        if (!ok)
            hour = 18;
        // Hour 18 reads "6 PM - 7 PM", and 23 wraps to "11 PM - 12 AM".
        window = pulseHourText(hour) + QStringLiteral(" - ") + pulseHourText((hour + 1) % 24);
        peakBills = countOf(rows.front().value(1));
        peakSales = realOf(rows.front().value(2));
    }

    AiQueryResult card = aiCard(context, kRushColor, QStringLiteral("schedule"));
    card.title = aiFill(kPeakTitle.in(language),
        { { "label", ExecutionAiExecutor::_getTimeframeLabel(context.parsed.timeframe, language) } });
    // An empty period replaces the headline and description, while the rows below are still added
    // with zero bills and "N/A" as the window.
    card.headline = rows.empty() ? kPeakNoData.in(language) : window;
    card.description = rows.empty()
        ? kPeakEmpty.in(language)
        : aiFill(kPeakDescription.in(language),
            { { "bills", QString::number(peakBills) }, { "sales", context.money.format(peakSales) } });
    card.breakdownItems.append(aiRow(kRushWindow.in(language),
        aiFill(kRushDetail.in(language), { { "bills", QString::number(peakBills) } }), window));
    // Pointers to the texts and the local sums, read before the function returns. The array sets
    // the display order, evening first, whichever part was busiest.
    const std::array<std::pair<const AiText *, const Part *>, 3> parts
        = { { { &kEvening, &evening }, { &kAfternoon, &afternoon }, { &kMorning, &morning } } };
    for (const auto &[label, part] : parts)
        card.breakdownItems.append(
            aiRow(label->in(language), aiFill(kPartDetail.in(language), { { "n", QString::number(part->bills) } }),
                context.money.format(part->sales)));
    card.actions = { aiNavigateButton(kSalesReport.in(language), QStringLiteral("/finance")) };
    return card;
}

} // namespace tarvello::detail
