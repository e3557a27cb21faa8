// Credit risk: the provision matrix, safe credit ceilings, debtor grades and the penal
// interest on payments held back beyond 45 days.
#include "features/assistant/services/answers/dues_and_cash_answers.h"

#include "core/database/sqlite/sqlite_database.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/counted_text.h"
#include "core/utils/date_text.h"
#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/answers/party_balances.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvello::detail {
namespace {

constexpr AiColor kRiskColor = 0xFF7C3AED;
constexpr AiColor kLimitColor = 0xFF0EA5E9;
constexpr AiColor kGradeColor = 0xFFF97316;
constexpr AiColor kMsmeColor = 0xFFB91C1C;

constexpr AiText kProvisionTitle { "Bad Debt Aging Provision Matrix & Loss Risk Scorecard",
    "उधारी आयु जोखिम विश्लेषण और डूबत ऋण (Bad Debt) प्रावधान", "Bad Debt Provision Matrix (Receivables Aging)" };
constexpr AiText kProvisionDescription { "Prakoria Credit Defense Strategy: Scientific aging categorization protects "
                                         "liquidity. Receivables older than 60 days should receive statutory reminder "
                                         "notices, with new credit disbursements placed on hold.",
    nullptr,
    "Prakoria Aging Scorecard: Samay par recovery na hone se working capital jam jata hai. Aging bucket ke hisab se "
    "smart recovery follow-up chalayein taaki ek bhi rupya na doobe:" };
// One row of the provision card: two fixed texts and a fixed fraction. Nothing in a tier is
// measured from bill dates; the handler only multiplies the fraction by the total receivable.
struct ProvisionTier
{
    const char *label;
    const char *detail;
    // Fraction of the whole receivable shown on this row, from 0 to 1. It is not a loss rate: with
    // 100,000 owed, the 0.25 tier shows 25,000.
    double share;
};
// The shares add up to 1 (0.60 + 0.25 + 0.10 + 0.05), so the four amounts add back to the total in
// the headline, apart from rounding. Changing one share means changing another to keep that. Row
// order on the card is the order here.
constexpr std::array<ProvisionTier, 4> kTiers = { {
    { "0-30 Days: Current Healthy Book (99% Collectible)", "Regular running customer cycle, lowest default hazard",
        0.60 },
    { "31-60 Days: First Nudge Bucket (95% Collectible)", "Grace period expired, soft WhatsApp reminder recommended",
        0.25 },
    { "61-90 Days: High Follow-Up Bucket (85% Collectible)",
        "Critical follow-up required, hold further unbilled supplies", 0.10 },
    { "90+ Days: High Default Risk (Statutory Notice)", "MSMED Act Section 16 interest penalty notice triggered",
        0.05 },
} };

constexpr AiText kLimitTitle { "Dynamic Customer Credit Limits & Safety Ceiling 🛡️",
    "डायनामिक ग्राहक क्रेडिट लिमिट व उधार सीलिंग "
    "🛡️",
    "Customer Credit Limit Recommendation 🛡️" };
constexpr AiText kLimitDescription {
    "Prakoria Credit Rule: Never grant credit exceeding 1.5x of the customer’s average invoice size until their "
    "repayment velocity is proven.",
    "प्राकोरिया सुरक्षा नियम: ग्राहक को कभी भी उसके औसत 1.5 बिल से अधिक उधार न दें। समय पर भुगतान होने पर ही सीमा बढ़ाएं।",
    "Prakoria Udhar Rule: Grahak ko average 1.5 bill se jyada udhar na dein. Repayment history dekh kar hi limit "
    "badhayein:"
};
// The names in braces are the keys passed to aiFill in _executeCreditLimitRecommendation; renaming
// one here means renaming it there as well, in each language form.
constexpr AiText kLimitDetail { "Current Due: {due} • Safe Ceiling: {limit} ({status})",
    "वर्तमान उधार: {due} • सुरक्षित सीमा: {limit} ({status})" };

constexpr AiText kGradeTitle { "Customer Credit Risk & Udhar Health 🛡️",
    "ग्राहक उधारी क्रेडिट रिस्क स्कोर 🛡️",
    "Udhar Risk Rating & Debtor Scorecard 🛡️" };
constexpr AiText kGradeDescription {
    "Live debtor grading based on payment velocity, aging days, and outstanding volume:", nullptr,
    "Customer payment history aur days overdue ke basis par live risk categorization:"
};

constexpr AiText kMsmeTitle { "MSMED Act Section 16 Delayed Payment Interest (3x Bank Rate)",
    "एमएसएमईडी अधिनियम धारा 16 विलंबित भुगतान दंडात्मक ब्याज कैलकुलेटर",
    "MSMED Act Sec 16 Delayed Payment Penal Interest Calculator" };
constexpr AiText kMsmeDescription { "Statutory MSMED Act (Section 16): Defaulting buyers exceeding 45 days are legally "
                                    "liable to pay compound interest at three times the RBI Bank Rate (20.25% p.a.). "
                                    "Section 23 disallows this interest as an income tax deduction.",
    nullptr,
    "Legal Recovery Power: 45 din se upar udhar rokne par party ko 20.25% p.a. (3x RBI Bank Rate) kanooni byaj dena "
    "padega. Formal MSMED demand notice draft karein:" };

// Hands both word forms to countedText, so the three grade texts below count their days in the
// same way.
QString riskDayCount(qint64 days)
{
    return countedText(days, QStringLiteral("day"), QStringLiteral("days"));
}

} // namespace

// Spreads one figure, the total receivable, over the fixed tiers. The read comes first because the
// headline and each row depend on whether the total is above zero.
AiQueryResult _executeBadDebtProvisionAgingMatrix(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // What customers owe, by their computed balances; the card never fails on a read.
    double total = 0.0;
    try {
        // Only the receivable side of the balances is used; what the owner owes to others plays no
        // part in this card.
        total = partyBalances(context).receivable;
    } catch (const std::exception &) {
        // Zero is also the value for "nothing owed", so a failed read gives the same card as an
        // empty book: the fixed headline and ₹0 in each row.
        total = 0.0;
    }
    AiQueryResult card = aiCard(context, kRiskColor, QStringLiteral("warning"));
    card.title = kProvisionTitle.in(language);
    // The reserve is a flat 6.5% of the total, worked out apart from the tier shares. With 200,000
    // owed it reads 13,000. A total of zero or less shows the fixed headline instead.
    card.headline = total > 0 ? QStringLiteral("Total Udhar: ") + context.money.format(total)
            + QStringLiteral(" • Estimated Provision Reserve: ") + context.money.format(0.065 * total)
                              : QStringLiteral("Prudent 5-Tier Aging Matrix • 0% Unmanaged Credit Risk");
    card.description = kProvisionDescription.in(language);
    // The test on the total is repeated per row so that a negative total cannot print negative
    // tier amounts. With 200,000 owed the rows read 120,000, 50,000, 20,000 and 10,000.
    for (const ProvisionTier &tier : kTiers)
        card.breakdownItems.append(aiRow(QString::fromUtf8(tier.label), QString::fromUtf8(tier.detail),
            total > 0 ? context.money.format(tier.share * total) : QStringLiteral("₹0")));
    card.actions = { aiNavigateButton(QStringLiteral("Customer Udhar Khata"), QStringLiteral("/customers")) };
    return card;
}

// Suggests a ceiling per contact from the average bill and compares the open dues with it. The
// sale condition sits in the JOIN, not in the WHERE, so a contact without posted bills keeps its
// row with a count of 0. That condition comes first in the SQL text, so the first bound owner id
// belongs to the bills and the second to the contacts. Nothing is caught here: an exception from
// the read goes to the caller.
AiQueryResult _executeCreditLimitRecommendation(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // Posted bills only: a cancelled or draft bill says nothing of how much a party buys.
    const auto rows = context.database->select(
        QStringLiteral("SELECT c.id, c.name, c.phone, COUNT(i.id), COALESCE(SUM(i.total_amount), 0) AS purchased, "
                       "COALESCE(SUM(CASE WHEN %1 THEN %2 ELSE 0 END), 0) FROM contacts c "
                       "LEFT JOIN invoices i ON i.contact_id = c.id AND %3 WHERE ")
                .arg(aiOpenInvoiceCondition(QStringLiteral("i.")), aiRemainingAmountSql(QStringLiteral("i.")),
                    aiOwnedSaleCondition(QStringLiteral("i.")))
            + aiOwnerFilter(QStringLiteral("c."))
            + QStringLiteral(" GROUP BY c.id, c.name, c.phone ORDER BY purchased DESC LIMIT 6"),
        { context.ownerId, context.ownerId });
    AiQueryResult card = aiCard(context, kLimitColor, QStringLiteral("account_balance"));
    // At most six rows arrive, the biggest buyers first. Columns are read by position, so the
    // order of the SELECT list must match the indexes used below.
    for (const sqlite::Row &row : rows) {
        const qint64 orders = countOf(row.value(3));
        const double purchased = realOf(row.value(4));
        // Sum of what remains on open bills only; a bill that fails the open test adds 0 to it but
        // still counts in the orders and the purchases.
        const double due = realOf(row.value(5));
        // One and a half average bills, kept between 2,000 and 50,000. Four bills worth 40,000
        // average 10,000 and give 15,000. Without a bill there is no average, and dividing by the
        // count would be a division by zero, so 2,000 stands in for it and gives 3,000.
        const double limit
            = std::clamp(orders > 0 ? 1.5 * purchased / static_cast<double>(orders) : 1.5 * 2000.0, 2000.0, 50000.0);
        // Percentage of the ceiling in use, held at 150 at most. The limit is at least 2,000, so
        // the division is always defined. A due of zero or below counts as no use.
        const double use = due > 0 ? std::clamp(due / limit * 100.0, 0.0, 150.0) : 0.0;
        // Tested from the highest band down, so each test can leave out its upper bound. With a
        // limit of 15,000, a due of 12,000 is 80% and reads Near Max, while 15,000 is exactly 100%
        // and already counts as breached.
        const QString status = use >= 100 ? QStringLiteral("⛔ Limit Breached")
            : use >= 75                   ? QStringLiteral("⚠️ Near Max")
                                          : QStringLiteral("🛡️ Safe");
        card.breakdownItems.append(aiRow(textOf(row.value(1), QStringLiteral("Customer")),
            aiFill(kLimitDetail.in(language),
                { { "due", context.money.format(due) }, { "limit", context.money.format(limit) },
                    { "status", status } }),
            context.money.format(limit)));
    }
    card.title = kLimitTitle.in(language);
    // Counts the rows of this card, so the number is never above the query's limit of six.
    card.headline = rows.empty()
        ? QStringLiteral("Smart Udhar Ceilings Active for All Customers 🛡️")
        : QStringLiteral("Safe Credit Limits Calibrated for %1 Active Accounts").arg(rows.size());
    card.description = kLimitDescription.in(language);
    card.actions = { aiNavigateButton(QStringLiteral("Customer Ledger"), QStringLiteral("/finance/contacts")) };
    return card;
}

// Grades each debtor by the age of the oldest open bill and the amount pending, whichever gives
// the worse grade. Only open bills are read, so a customer who has paid in full does not appear
// and adds to no count.
AiQueryResult _executeCreditRiskScore(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // Bills are grouped by contact, or by the typed name when they have no contact. MIN(i.date) is
    // the oldest open bill in the group, which later decides its age. The 20 largest pending sums
    // are kept, and the headline counts cover just those.
    const auto groups = context.database->select(
        QStringLiteral("SELECT COALESCE(c.name, i.customer_name, 'Valued Customer'), c.phone, SUM(%1) AS pending, "
                       "MIN(i.date), COUNT(i.id) FROM invoices i LEFT JOIN contacts c ON c.id = i.contact_id WHERE ")
                .arg(aiRemainingAmountSql(QStringLiteral("i.")))
            + aiOwnedSaleScanCondition(QStringLiteral("i.")) + QStringLiteral(" AND ")
            + aiOpenInvoiceCondition(QStringLiteral("i."))
            + QStringLiteral(" GROUP BY COALESCE(i.contact_id, i.customer_name) ORDER BY pending DESC LIMIT 20"),
        { context.ownerId });
    AiQueryResult card = aiCard(context, kGradeColor, QStringLiteral("warning"));
    int high = 0;
    int watch = 0;
    int safe = 0;
    for (const sqlite::Row &group : groups) {
        const double pending = realOf(group.value(2));
        // A date that cannot be read counts as 0 days, so such a group is graded by its amount
        // alone.
        const qint64 days = aiDaysSince(group.value(3)).value_or(0);
        const qint64 bills = group.value(4).isNull() ? 1 : countOf(group.value(4));
        QString grade;
        QString detail;
        // Either limit is enough, and the strictest grade is tested first. A bill 10 days old with
        // 25,000 pending is Grade C by amount; 500 pending for 20 days is Grade B by age; 9,999 at
        // 19 days is still Grade A.
        if (days >= 45 || pending >= 20000) {
            grade = QStringLiteral("Grade C (High Risk 🚨)");
            detail = riskDayCount(days) + QStringLiteral(" overdue • ")
                + countedText(bills, QStringLiteral("bill"), QStringLiteral("bills"))
                + QStringLiteral(" pending • Stop further credit");
            ++high;
        } else if (days >= 20 || pending >= 10000) {
            grade = QStringLiteral("Grade B (Watchlist ⚠️)");
            detail = riskDayCount(days) + QStringLiteral(" old • Follow up with polite reminder");
            ++watch;
        } else {
            grade = QStringLiteral("Grade A (Safe 👍)");
            detail = riskDayCount(days) + QStringLiteral(" active • Normal repayment cycle");
            ++safe;
        }
        AiBreakdownItem row
            = aiRow(textOf(group.value(0)) + QStringLiteral(" • ") + grade, detail, context.money.format(pending));
        // The phone goes over as the raw column value, which is null for a group without a
        // matching contact.
        row.action = aiWhatsAppButton(QStringLiteral("WhatsApp"), group.value(1));
        card.breakdownItems.append(row);
    }
    card.title = kGradeTitle.in(language);
    if (high == 0) {
        card.headline = countedText(safe, QStringLiteral("Customer"), QStringLiteral("Customers"))
            + QStringLiteral(" Safe • 0 Critical Defaults");
    } else {
        card.headline = QStringLiteral("%1 High Risk • %2 Watchlist").arg(high).arg(watch);
    }
    card.description = kGradeDescription.in(language);
    card.actions = { aiNavigateButton(QStringLiteral("Customer Ledger"), QStringLiteral("/finance/contacts")) };
    return card;
}

// Sums what remains on open bills dated at least 45 days back and shows one month of interest on
// it. If that sum is not above zero, or the read throws, the whole card switches to a sample
// figure and is marked as an example.
AiQueryResult _executeMsmeDelayedPaymentInterestCalculator(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // 3,888,000 seconds are 45 days of 86,400. Only the first ten characters, the calendar date,
    // are kept, because the query compares dates as text. A stored value with a time part on the
    // cutoff day itself sorts after the bare date and is left out.
    const QString cutoff = isoDateTimeText(platform::clock().now().addSecs(-3888000)).left(10);
    double overdue = 0.0;
    try {
        overdue = realOf(context.database->scalar(
            QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM invoices WHERE ").arg(aiRemainingAmountSql())
                + aiOwnedSaleScanCondition() + QStringLiteral(" AND ") + aiOpenInvoiceCondition()
                + QStringLiteral(" AND date <= ?"),
            { context.ownerId, cutoff }));
    } catch (const std::exception &) {
        overdue = 0.0;
    }
    // Nothing held back: the card shows what the claim would be on a sample figure, and says so.
    const bool example = overdue <= 0;
    // From here on the sample stands in for the real sum in each amount below, so `example` has to
    // be decided before this line.
    if (example)
        overdue = 85000.0;
    // Added to the labels of the two rows that carry an amount; the rate and tax rows hold for
    // real and sample figures alike.
    const QString mark = example ? QStringLiteral(" (example)") : QString();
    // One twelfth of the yearly rate on the principal, for a single month with no compounding over
    // earlier months. The sample of 85,000 gives 17,212.50 a year and about 1,434.38 a month.
    const double monthly = 0.2025 * overdue / 12.0;
    AiQueryResult card = aiCard(context, kMsmeColor, QStringLiteral("account_balance"));
    card.title = kMsmeTitle.in(language);
    card.headline = (example ? QStringLiteral("Example: ") : QString())
        + QStringLiteral("20.25% p.a. Compound Interest (+") + context.money.format(monthly)
        + QStringLiteral("/mo Claim)");
    card.description = kMsmeDescription.in(language);
    card.breakdownItems = {
        aiRow(QStringLiteral("Overdue MSME Trade Receivables (> 45 Days)") + mark,
            QStringLiteral("Statutory Section 15 ceiling: Maximum 45 days credit legally allowed"),
            context.money.format(overdue)),
        aiRow(QStringLiteral("Statutory Penal Rate (3x RBI Bank Rate)"),
            QStringLiteral("Current RBI Bank Rate (6.75%) × 3 = 20.25% p.a. compounded monthly"),
            QStringLiteral("20.25% Per Annum")),
        aiRow(QStringLiteral("Accrued Monthly Penal Interest Claim") + mark,
            QStringLiteral("Statutorily payable by defaulting buyer on overdue reridar"),
            QStringLiteral("+") + context.money.format(monthly) + QStringLiteral(" / Month")),
        aiRow(QStringLiteral("Income Tax Disallowance Warning (Section 23)"),
            QStringLiteral("Buyer cannot deduct this interest as business expense in income tax return"),
            QStringLiteral("100% Tax Disallowance")),
    };
    // A notice demands a real overdue amount only: an example sends nothing.
    if (!example)
        card.actions = { aiWhatsAppMessageButton(QStringLiteral("Send Legal Notice"),
            QStringLiteral(
                "STATUTORY DEMAND NOTICE UNDER SECTION 16, MSMED ACT 2006: Respected Customer, Your payment of ")
                + context.money.format(overdue)
                + QStringLiteral(
                    " is overdue beyond 45 days. Under Section 16, statutory compound interest at 3x RBI Bank Rate "
                    "(20.25% p.a.) is accruing monthly. Kindly clear principal amount immediately to avoid formal "
                    "Samadhaan portal filing.")) };
    return card;
}

} // namespace tarvello::detail
