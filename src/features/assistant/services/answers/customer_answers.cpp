// Who buys and what sells by category: quiet customers, top spenders, repeat buyers,
// lifetime value tiers and category sales.
#include "features/assistant/services/answers/customer_answers.h"

#include "core/database/posted_invoice.h"
#include "core/database/sale_totals.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"
#include "features/assistant/services/execution_ai_executor.h"

#include <cmath>

namespace tarvello::detail {
namespace {

constexpr AiColor kQuietViolet = 0xFF8B5CF6;
constexpr AiColor kTopAmber = 0xFFF59E0B;
constexpr AiColor kRetentionGreen = 0xFF10B981;
constexpr AiColor kLifetimeAmber = 0xFFD97706;
constexpr AiColor kCategoryViolet = 0xFF8B5CF6;

// ---- Inactive customers --------------------------------------------------------------------

constexpr AiText kQuietTitle { "Inactive Customers (30+ Days) 💤", "सोए हुए ग्राहक (30+ दिनों से नहीं आए) 💤",
    "Purane Grahak (30+ Din se Nahi Aaye) 💤" };
constexpr AiText kQuietHeadline { "{count} Customers Need Re-Engagement", "{count} ग्राहक काफी समय से नहीं आए",
    "{count} Grahak Kaafi Dino se Nahi Aaye" };
constexpr AiText kQuietNoneHeadline { "All Customers Are Active! 🎉", "सभी ग्राहक सक्रिय हैं! 🎉",
    "Sabhi Grahak Active Hain! 🎉" };
constexpr AiText kQuietTip { "Prakoria Tip: Reach out to past buyers on WhatsApp with a special offer to bring them "
                             "back.",
    "प्राकोरिया नीति: इन पुराने ग्राहकों को व्हाट्सएप पर विशेष ऑफर भेजकर वापस बुलाएं।",
    "Prakoria Tip: In grahakon ko WhatsApp par offer ya namaste sandesh bhejkar wapas bulayein." };
constexpr AiText kQuietNone { "Your buyers are regularly purchasing. Great customer retention!",
    "आपके सभी ग्राहक नियमित रूप से खरीदारी कर रहे हैं।",
    "Aapke sabhi grahak regular kharidari kar rahe hain. Retention badhiya hai!" };
// The names in braces are matched by the keys given to aiFill, so they stay the same in each
// language while the words around them change.
constexpr AiText kQuietDetail { "Last purchase: {date} • {orders} invoices", "अंतिम खरीद: {date} • कुल {orders} बिल",
    "Aakhiri purchase: {date} • {orders} bills" };
// Shown in place of the date when the last bill's date cannot be parsed. It still holds, because
// the query returns only customers whose last bill is older than the cutoff.
constexpr AiText kQuietDateFallback { "30+ days ago", "30+ दिन पहले", "30+ din pehle" };
constexpr AiText kQuietWhatsApp { "WhatsApp", "व्हाट्सएप संदेश" };
constexpr AiText kQuietContacts { "View Contacts", "सभी संपर्क", "Contacts Dekhein" };
// 30 days of 86,400 seconds. The card's title and the date fallback spell out "30+", so a change
// here needs those texts changed as well.
constexpr qint64 kQuietAfterSeconds = 2'592'000;
// Bound as the query's LIMIT, so the card works from at most this many customers.
constexpr int kQuietRowsShown = 5;

// ---- Top customers -------------------------------------------------------------------------

constexpr AiText kTopTitle { "Top VIP Customers (Best Buyers)", "शीर्ष वीआईपी ग्राहक (सर्वश्रेष्ठ खरीदार)" };
constexpr AiText kTopRowLabel { "{position}. {name} 👑" };
constexpr AiText kTopRowDetail { "{orders} bills • Phone: {phone}", "{orders} बिल • Phone: {phone}" };
constexpr AiText kTopNoPhone { "N/A", "उपलब्ध नहीं" };
// Filled from the first row of the result, and so relies on the query sorting by spend.
constexpr AiText kTopHeadline { "{name} ({spent})" };
constexpr AiText kTopNoneHeadline { "No Customers Yet", "कोई ग्राहक उपलब्ध नहीं" };
constexpr AiText kTopTip { "Prakoria Tip: Prioritize your top buyers to maximize repeat sales.",
    "प्राकोरिया नीति: अपने सबसे अच्छे ग्राहकों को प्राथमिकता दें ताकि वे बार-बार खरीदें।",
    "Prakoria Tip: In grahakon ko vishesh dhyan dein taaki yeh hamesha aapke paas aayein." };
constexpr AiText kTopNone { "Create customer invoices to see top buyers", "शीर्ष खरीदार देखने के लिए ग्राहकों के बिल बनाएं",
    "Customer bills banayein top grahak dekhne ke liye" };
constexpr AiText kTopContacts { "View Contacts", "संपर्क देखें" };
constexpr AiText kTopCreate { "Create Invoice", "नया बिल बनाएं" };
constexpr int kTopRowsShown = 5;

// ---- Repeat buyers -------------------------------------------------------------------------

constexpr AiText kRepeatTitle { "Customer Retention & Repeat Buyers 🔄", "ग्राहक प्रतिधारण दर (Retention Rate) 🔄",
    "Grahak Retention Rate (Repeat Buyers) 🔄" };
constexpr AiText kRepeatHeadline { "{rate}% Repeat Rate" };
// The languages use the three values in different orders, which is why they are filled by name and
// not by position.
constexpr AiText kRepeatDescription { "{repeat} repeat buyers out of {customers} unique customers ({spend} spent).",
    "कुल {customers} ग्राहकों में से {repeat} ग्राहक दोबारा आए (कुल खर्च: {spend})।",
    "Kul {customers} grahakon me se {repeat} grahak dobara aaye ({spend} kharch kiya)." };
constexpr AiText kRepeatDetail { "{orders} repeat orders", "{orders} बार खरीदारी की", "{orders} baar kharidari ki" };
constexpr AiText kRepeatCustomers { "View Customers", "सभी ग्राहक देखें", "Grahak Dekhein" };
// Caps the rows drawn, not the rows read: the rate needs all buyers, so this number is applied in
// the loop and not in the SQL.
constexpr int kRepeatRowsShown = 5;

// ---- Lifetime value ------------------------------------------------------------------------

constexpr AiText kLifetimeTitle { "Customer Lifetime Value & VIP Loyalty Tiers 👑",
    "ग्राहक लाइफटाइम वैल्यू व वीआईपी लॉयल्टी 👑", "Customer LTV & VIP Loyalty Ranking 👑" };
constexpr AiText kLifetimeHeadline { "{patron} is Top Patron ({value})" };
constexpr AiText kLifetimeNone { "All Customer Profiles Analyzed for Loyalty ✨" };
constexpr AiText kLifetimeDescription {
    "80/20 Arthashastra Rule: Top patrons drive the majority of store turnover. Reward them with priority service & "
    "festive hampers.",
    "80/20 अर्थशास्त्र नियम: दुकान की अधिकांश बिक्री शीर्ष ग्राहकों से आती है। उन्हें प्राथमिक सेवा और त्योहारी उपहार दें।",
    "80/20 Arthashastra Sutra: Top patrons hi vyapar ka adhar hain. Inhe festival offer aur direct VIP treatment dein:"
};
// The headline cuts this label at its first space to get the name back. The rank mark must stay
// first, hold no space itself and be followed by one.
constexpr AiText kLifetimeRowLabel { "#{rank} {name}" };
constexpr AiText kLifetimeRowDetail { "{orders} Orders Placed • {tier}" };
constexpr AiText kTierPlatinum { "🏆 Platinum VIP" };
constexpr AiText kTierGold { "🥇 Gold Member" };
constexpr AiText kTierSilver { "🥈 Silver Regular" };
// Lower bounds of spend, both inclusive. They work together with the rank: the first place is
// Platinum and places two and three are at least Gold whatever they spent.
constexpr double kPlatinumFrom = 50'000.0;
constexpr double kGoldFrom = 20'000.0;
constexpr int kLifetimeRowsShown = 8;

// ---- Category sales ------------------------------------------------------------------------

constexpr AiText kCategoryTitle { "{period} Category Sales", "{period} श्रेणी अनुसार बिक्री" };
constexpr AiText kCategoryHeadline { "Top: {category} ({revenue})" };
constexpr AiText kCategoryNoneHeadline { "No Category Data", "कोई श्रेणी डेटा नहीं" };
constexpr AiText kCategoryActive { "{count} categories active", "{count} श्रेणियां सक्रिय" };
constexpr AiText kCategoryNone { "Add categories to products for rich breakdown",
    "विस्तृत रिपोर्ट के लिए सामान में श्रेणियां जोड़ें", "Detailed report ke liye products me category jodein" };
constexpr AiText kCategoryDetail { "{qty} units sold", "{qty} यूनिट बिकीं" };
constexpr AiText kCategoryInventory { "Inventory", "स्टॉक देखें", "Stock Dekhein" };
constexpr AiText kCategoryAddItem { "Add Item", "सामान जोड़ें", "Item Jodein" };
constexpr int kCategoryRowsShown = 6;

// The kept bill totals of posted sales (see sale_totals_bills.h) with each bill's party:
// every bill grouped by buyer without reading the bills.
const QString kKeptBills
    = QStringLiteral("sale_totals_bills s LEFT JOIN contacts c ON c.id = NULLIF(s.contact_id, X'')");

// aiNavigateButton takes no colour, so the button is built first and its colour then replaced by
// the accent of the card it belongs to.
AiAction accentButton(const QString &label, const QString &target, AiColor color)
{
    AiAction button = aiNavigateButton(label, target);
    button.color = color;
    return button;
}

QString count(qsizetype value)
{
    return QString::number(value);
}

} // namespace

// Finds contacts whose latest posted bill is older than 30 days and lists those with the highest
// lifetime spend first. The plain JOIN leaves out contacts who have never had a bill, since they
// have no last purchase to measure from. It reads the bills themselves, because the test needs
// each contact's latest date.
AiQueryResult _executeInactiveCustomers(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // A full date and time, compared as text with the stored dates; ISO text sorts in time order.
    // At noon on 31 March the cutoff is noon on 1 March.
    const QString cutOff = isoDateTimeText(platform::clock().now().addSecs(-kQuietAfterSeconds));
    // The date test is in HAVING, on the latest bill of the group. In the WHERE it would merely
    // drop the recent bills and make a regular buyer with old bills look quiet. The bound values
    // follow the order of the question marks: owner, cutoff, limit.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT c.name, c.phone, MAX(i.date) AS last_order_date, COUNT(i.id), "
                       "COALESCE(SUM(i.total_amount), 0) AS lifetime_spend FROM contacts c JOIN invoices i ON "
                       "i.contact_id = c.id WHERE ")
            + aiOwnerScanFilter(QStringLiteral("c.")) + QStringLiteral(" AND ")
            + postedInvoiceCondition(QStringLiteral("i."))
            + QStringLiteral(" GROUP BY c.id, c.name, c.phone HAVING MAX(i.date) < ? ORDER BY lifetime_spend DESC "
                             "LIMIT ?"),
        { context.ownerId, cutOff, kQuietRowsShown });

    AiQueryResult card = aiCard(context, kQuietViolet, QStringLiteral("person_off"));
    for (const sqlite::Row &row : rows) {
        // Parsed only to print the date in words; whether the customer counts as quiet was already
        // settled in the query.
        const auto last = parseIsoDate(textOf(row.value(2)));
        AiBreakdownItem item = aiRow(textOf(row.value(0)),
            aiFill(kQuietDetail.in(language),
                { { "date", last ? englishDateText(*last) : kQuietDateFallback.in(language) },
                    { "orders", QString::number(countOf(row.value(3))) } }),
            context.money.format(realOf(row.value(4))));
        // Passes the phone column as it came, null included, so the helper sees the difference
        // between no phone and an empty one.
        item.action = aiWhatsAppButton(kQuietWhatsApp.in(language), row.value(1));
        card.breakdownItems.append(item);
    }
    card.title = kQuietTitle.in(language);
    card.headline = rows.empty()
        ? kQuietNoneHeadline.in(language)
        : aiFill(kQuietHeadline.in(language), { { "count", count(static_cast<qsizetype>(rows.size())) } });
    card.description = (rows.empty() ? kQuietNone : kQuietTip).in(language);
    card.actions.append(accentButton(kQuietContacts.in(language), QStringLiteral("/finance/contacts"), kQuietViolet));
    return card;
}

// Ranks buyers by total spend from the kept bill totals. Grouping by name, contact and phone keeps
// two contacts with the same name apart, while bills without a contact are gathered by their typed
// name.
AiQueryResult _executeTopCustomers(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // Must come before the select, which reads the kept totals and not the bills.
    requireSaleTotals(*context.database);
    // kKeptBills fixes the aliases s for the totals and c for the contact, and the columns here
    // depend on them. Its LEFT JOIN keeps bills without a contact. The name falls from the contact
    // to the typed name to 'Walk-in Customer'. Bill counts are summed from s.bills, since counting
    // rows would count the kept rows instead.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT COALESCE(c.name, NULLIF(s.customer_name, X''), 'Walk-in Customer') AS buyer_name, "
                       "c.phone, COALESCE(SUM(s.total), 0) AS total_spent, SUM(s.bills) FROM ")
            + kKeptBills + QStringLiteral(" WHERE ") + aiOwnerScanFilter(QStringLiteral("s."))
            + QStringLiteral(" GROUP BY buyer_name, s.contact_id, c.phone ORDER BY total_spent DESC LIMIT ?"),
        { context.ownerId, kTopRowsShown });

    AiQueryResult card = aiCard(context, kTopAmber, QStringLiteral("star"));
    int position = 0;
    for (const sqlite::Row &row : rows) {
        const QString name = textOf(row.value(0));
        // The position is raised while the label is being filled, so the first row reads 1. It
        // follows the query's order, and equal spends still get different positions.
        AiBreakdownItem item = aiRow(
            aiFill(kTopRowLabel.in(language), { { "position", QString::number(++position) }, { "name", name } }),
            aiFill(kTopRowDetail.in(language),
                { { "orders", QString::number(countOf(row.value(3))) },
                    { "phone", row.value(1).isNull() ? kTopNoPhone.in(language) : row.value(1).toString() } }),
            context.money.format(realOf(row.value(2))));
        item.action = aiWhatsAppButton(QStringLiteral("WhatsApp"), row.value(1));
        card.breakdownItems.append(item);
    }
    card.title = kTopTitle.in(language);
    // The emptiness test also guards front(), which must not be called on an empty vector.
    card.headline = rows.empty() ? kTopNoneHeadline.in(language)
                                 : aiFill(kTopHeadline.in(language),
                                     { { "name", textOf(rows.front().value(0)) },
                                         { "spent", context.money.format(realOf(rows.front().value(2))) } });
    card.description = (rows.empty() ? kTopNone : kTopTip).in(language);
    card.actions.append(accentButton(kTopContacts.in(language), QStringLiteral("/finance/contacts"), kTopAmber));
    card.actions.append(aiNavigateButton(kTopCreate.in(language), QStringLiteral("/finance/add")));
    return card;
}

// Works out which share of the buyers has two or more bills. All groups are read without a LIMIT,
// because the rate needs the full number of buyers, not just those shown.
AiQueryResult _executeCustomerRetention(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    requireSaleTotals(*context.database);
    // The key is the contact id, or the typed name for bills without a contact. NULLIF turns the
    // empty marker X'' into null so that COALESCE can move on to the next choice. Sorting by bill
    // count, then spend, puts the buyers to be shown at the front.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT COALESCE(NULLIF(s.contact_id, X''), NULLIF(s.customer_name, X'')) AS cust_key, "
                       "COALESCE(c.name, NULLIF(s.customer_name, X''), 'Walk-in Customer') AS cust_name, c.phone, "
                       "SUM(s.bills) AS order_count, COALESCE(SUM(s.total), 0) AS total_spend FROM ")
            + kKeptBills + QStringLiteral(" WHERE ") + aiOwnerScanFilter(QStringLiteral("s."))
            + QStringLiteral(" GROUP BY cust_key, cust_name, c.phone ORDER BY order_count DESC, total_spend DESC"),
        { context.ownerId });

    AiQueryResult card = aiCard(context, kRetentionGreen, QStringLiteral("swap_horiz"));
    qsizetype repeat = 0;
    double spend = 0.0;
    for (const sqlite::Row &row : rows) {
        const qint64 orders = countOf(row.value(3));
        // Buyers with a single bill are left out of the repeat figures but still count in
        // rows.size(), the denominator of the rate.
        if (orders < 2)
            continue;
        ++repeat;
        spend += realOf(row.value(4));
        // This test comes after the two sums, so repeat buyers beyond the fifth still count in the
        // rate and the spend and only lose their row. Ending the loop here would make both figures
        // too low.
        if (card.breakdownItems.size() == kRepeatRowsShown)
            continue;
        AiBreakdownItem item
            = aiRow(textOf(row.value(1)), aiFill(kRepeatDetail.in(language), { { "orders", QString::number(orders) } }),
                context.money.format(realOf(row.value(4))));
        item.action = aiWhatsAppButton(QStringLiteral("WhatsApp"), row.value(2));
        card.breakdownItems.append(item);
    }
    const auto customers = static_cast<qsizetype>(rows.size());
    // The zero test avoids 0 / 0, which would print as "nan". Three repeat buyers among eight give
    // 37.5; one among three gives 33.33..., shown as 33.3.
    const double rate = customers == 0 ? 0.0 : static_cast<double>(repeat) / static_cast<double>(customers) * 100.0;
    card.title = kRepeatTitle.in(language);
    // One decimal, halves away from zero.
    card.headline
        = aiFill(kRepeatHeadline.in(language), { { "rate", QString::number(std::round(rate * 10.0) / 10.0, 'f', 1) } });
    // The spend is that of the repeat buyers only, while the customer count covers all groups.
    card.description = aiFill(kRepeatDescription.in(language),
        { { "repeat", count(repeat) }, { "customers", count(customers) }, { "spend", context.money.format(spend) } });
    card.actions.append(
        accentButton(kRepeatCustomers.in(language), QStringLiteral("/finance/contacts"), kRetentionGreen));
    return card;
}

// Ranks buyers by spend and gives each a tier. Unlike the top-customers card it groups by the name
// on the bill alone, without looking at contacts, so bills under one name form one row even if
// they belong to different contacts. Both X'' and '' are excluded because SQLite never treats a
// blob and a text as equal, even when both are empty.
AiQueryResult _executeCustomerLifetimeValue(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    requireSaleTotals(*context.database);
    // X'' stands for a bill without a name in the kept bill totals.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT customer_name, SUM(bills), COALESCE(SUM(total), 0) AS ltv FROM sale_totals_bills WHERE ")
            + aiOwnerScanFilter()
            + QStringLiteral(" AND customer_name != X'' AND customer_name != '' GROUP BY customer_name ORDER BY ltv "
                             "DESC LIMIT ?"),
        { context.ownerId, kLifetimeRowsShown });

    AiQueryResult card = aiCard(context, kLifetimeAmber, QStringLiteral("stars"));
    int rank = 0;
    for (const sqlite::Row &row : rows) {
        // Raised before the tier is chosen, because the tier depends on it; ranks start at 1.
        ++rank;
        const double value = realOf(row.value(2));
        // Rank and spend can each lift a tier. First place with 3,000 is Platinum, second with
        // 5,000 is Gold, fourth with 25,000 is Gold by value, and fifth with 8,000 is Silver. The
        // reference binds to one of the namespace constants, so nothing is copied and it stays
        // valid.
        const AiText &tier = rank == 1 || value >= kPlatinumFrom ? kTierPlatinum
            : rank <= 3 || value >= kGoldFrom                    ? kTierGold
                                                                 : kTierSilver;
        card.breakdownItems.append(aiRow(aiFill(kLifetimeRowLabel.in(language),
                                             { { "rank", QString::number(rank) },
                                                 { "name", textOf(row.value(0), QStringLiteral("Valued Client")) } }),
            aiFill(kLifetimeRowDetail.in(language),
                { { "orders", QString::number(countOf(row.value(1))) }, { "tier", tier.in(language) } }),
            context.money.format(value)));
    }
    card.title = kLifetimeTitle.in(language);
    if (card.breakdownItems.isEmpty()) {
        card.headline = kLifetimeNone.in(language);
    } else {
        // The first row's label less its rank mark.
        const AiBreakdownItem &first = card.breakdownItems.front();
        // section(' ', 1) returns all that follows the first space, so "#1 Sunrise Traders" gives
        // "Sunrise Traders" and spaces within the name survive. The value is the row's amount,
        // already formatted.
        card.headline = aiFill(kLifetimeHeadline.in(language),
            { { "patron", first.label.section(QLatin1Char(' '), 1) }, { "value", first.value } });
    }
    card.description = kLifetimeDescription.in(language);
    card.actions.append(
        accentButton(QStringLiteral("Customer Contacts"), QStringLiteral("/finance/contacts"), kLifetimeAmber));
    return card;
}

// Sums sales per product category through one of two queries that return the same three columns in
// the same order: name, revenue, quantity. The code that draws the card therefore needs no
// knowledge of which one ran.
AiQueryResult _executeCategoryBreakdown(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // The column is named with the alias i, which only the period query defines. An empty sql part
    // means all time and selects the other query, where that alias does not exist.
    const AiPeriodFilter period
        = ExecutionAiExecutor::_getPeriodFilter(context.parsed.timeframe, QStringLiteral("i.date"));
    // The values are bound in the order of the finished SQL: the owner, then those of the period
    // condition, then the row limit. Adding a placeholder to either query means adding its value
    // at the matching place here.
    QVariantList bound { context.ownerId };
    bound.append(period.values);
    bound.append(kCategoryRowsShown);
    // All time reads the kept per-product totals of posted sales; a period reads its bills
    // by date and their lines, each line's category from the narrow line-figures index. A
    // product that is gone sells under "General".
    if (period.sql.isEmpty())
        requireSaleTotals(*context.database);
    // In SQLite, CROSS JOIN fixes the order of the loops, so the bills are narrowed first and only
    // their lines are looked up. INDEXED BY makes the statement fail if the named index is
    // missing, so renaming or dropping it breaks this card. The period condition is appended
    // directly after the sale condition and must bring its own AND. A product without a category
    // also falls under 'General'.
    const QString sales = period.sql.isEmpty()
        ? QString(QStringLiteral(
                      "SELECT COALESCE(p.category, 'General') AS category_name, COALESCE(SUM(s.total), 0) AS "
                      "total_revenue, COALESCE(SUM(s.quantity), 0) FROM sale_totals s LEFT JOIN products p ON p.id "
                      "= s.product_id WHERE ")
            + aiOwnerScanFilter(QStringLiteral("s.")))
        : QString(QStringLiteral(
                      "SELECT COALESCE(p.category, 'General') AS category_name, COALESCE(SUM(ii.total), 0) AS "
                      "total_revenue, COALESCE(SUM(ii.quantity), 0) FROM invoices i CROSS JOIN invoice_items ii ON "
                      "ii.invoice_id = i.id LEFT JOIN products p INDEXED BY idx_products_line_figures ON p.id = "
                      "ii.product_id WHERE ")
            + aiOwnedSaleScanCondition(QStringLiteral("i.")) + period.sql);
    // Grouping is by the name after COALESCE, so products without a category and lines without a
    // product share one 'General' row. The sort by revenue is what lets the headline take the
    // first row as the top category.
    const std::vector<sqlite::Row> rows = context.database->select(
        sales + QStringLiteral(" GROUP BY category_name ORDER BY total_revenue DESC LIMIT ?"), bound);

    AiQueryResult card = aiCard(context, kCategoryViolet, QStringLiteral("category"));
    // Quantities are sums that may have fractions and are rounded to whole units for display: 2.5
    // shows as 3. Revenue is formatted without this rounding.
    for (const sqlite::Row &row : rows)
        card.breakdownItems.append(aiRow(textOf(row.value(0)),
            aiFill(kCategoryDetail.in(language), { { "qty", QString::number(std::llround(realOf(row.value(2)))) } }),
            context.money.format(realOf(row.value(1)))));
    card.title = aiFill(kCategoryTitle.in(language),
        { { "period", ExecutionAiExecutor::_getTimeframeLabel(context.parsed.timeframe, language) } });
    card.headline = rows.empty() ? kCategoryNoneHeadline.in(language)
                                 : aiFill(kCategoryHeadline.in(language),
                                     { { "category", textOf(rows.front().value(0)) },
                                         { "revenue", context.money.format(realOf(rows.front().value(1))) } });
    // The count is that of the rows shown, so it cannot be above kCategoryRowsShown.
    card.description = rows.empty()
        ? kCategoryNone.in(language)
        : aiFill(kCategoryActive.in(language), { { "count", count(static_cast<qsizetype>(rows.size())) } });
    card.actions.append(accentButton(kCategoryInventory.in(language), QStringLiteral("/items"), kCategoryViolet));
    card.actions.append(aiNavigateButton(kCategoryAddItem.in(language), QStringLiteral("/items/add")));
    return card;
}

} // namespace tarvello::detail
