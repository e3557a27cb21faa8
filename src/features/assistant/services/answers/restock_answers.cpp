// Restocking and buying: what to reorder and how urgently, the festival ahead and the
// buffers to book for it, and the early-payment discounts open with suppliers.
#include "features/assistant/services/answers/stock_answers.h"

#include "core/database/sqlite/sqlite_database.h"
#include "core/services/ai/predictive_advisor.h"
#include "features/assistant/services/answers/guidance_card.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvello::detail {
namespace {

// Builds the assistant's answer cards for reordering, restock urgency, festival demand, festive
// pre-orders and supplier discounts. Each answer runs on its own: it reads rows through the
// context's database, or asks the predictive advisor in the case of the festival forecast, turns
// them into breakdown rows while summing counts or amounts, and then picks the headline from those
// sums. Texts are constants chosen by the parsed language, with their braces filled by aiFill, so
// a placeholder name has to match the key passed where the text is used. The SQL here only reads,
// and no answer depends on another having run first.
constexpr AiColor kReorderAmber = 0xFFF59E0B;
constexpr AiColor kRestockBlue = 0xFF2563EB;

// ---- Smart reorder -------------------------------------------------------------------------

constexpr AiText kReorderTitle { "Smart Reorder Recommendations 📦", "स्मार्ट रीऑर्डर सूची (माल कब मंगाना है) 📦",
    "Smart Reorder & Stock Forecast 📦" };
constexpr AiText kReorderHeadline { "{count} Items Need Reordering", "{count} सामान रीऑर्डर करने योग्य",
    "{count} Saman Reorder Karne Layak" };
constexpr AiText kReorderNoneHeadline { "All Items Adequately Stocked! 🎉", "स्टॉक पर्याप्त है! 🎉", "Stock Pura Hai! 🎉" };
constexpr AiText kReorderTip { "Prakoria Tip: Empty shelves turn customers away; excess stock locks up cash. Order "
                               "just in time.",
    "प्राकोरिया नीति: खाली रैक ग्राहक तोड़ती है और जरूरत से ज्यादा माल पैसा फंसाता है। संतुलित ऑर्डर करें।",
    "Prakoria Tip: Khali shelf se grahak toot-te hain aur zyada stock se paisa fasta hai. Reridard order karein." };
constexpr AiText kReorderNone { "No items are critically low. Supply levels are healthy.",
    "सभी उत्पाद न्यूनतम स्टॉक सीमा से ऊपर हैं।", "Sabhi items minimum stock se upar hain. Supply level badhiya hai." };
constexpr AiText kReorderRowDetail { "Current: {stock} {unit} • Min threshold: {minimum} {unit}",
    "वर्तमान स्टॉक: {stock} {unit} • न्यूनतम सीमा: {minimum} {unit}",
    "Current stock: {stock} {unit} • Min level: {minimum} {unit}" };
constexpr AiText kReorderRowValue { "+{reorder} {unit}" };
constexpr AiText kReorderButton { "Manage Inventory", "स्टॉक प्रबंधित करें", "Inventory Dekhein" };
// The minimum assumed where none is set, the cover a reorder builds in minimums, its
// bounds, and the rows listed.
constexpr int kReorderDefaultMinimum = 5;
// A reorder aims at three minimums in total, counting what is already on the shelf. With a minimum
// of 8 and 4 in stock it suggests 3 * 8 - 4 = 20.
constexpr int kReorderCoverInMinimums = 3;
// The bounds apply after the cover is worked out. A minimum of 2 with 1 in stock gives 5 and is
// raised to 10; a minimum of 500 with 100 in stock gives 1400 and is cut to 1000.
constexpr double kReorderLeast = 10.0;
constexpr double kReorderMost = 1000.0;
constexpr int kReorderRowsShown = 6;

// ---- Restock urgency -----------------------------------------------------------------------

constexpr AiText kUrgencyTitle { "Restock Urgency & Replenishment Timeline ⏳", "रीऑर्डर समय & रीस्टॉक अर्जेंसी ⏳",
    "Reorder Urgency & Stock Replenishment ⏳" };
constexpr AiText kUrgencyStable { "Stock Levels Stable Across All Fast Movers ✨" };
constexpr AiText kUrgencyCritical { "{critical} Items Need Restock Within 48h" };
constexpr AiText kUrgencyOut { "{out} Out of Stock • {critical} Critical" };
constexpr AiText kUrgencyCalm { "All primary catalog items maintain healthy runway buffers.",
    "सूची के सभी मुख्य आइटमों का स्टॉक सुरक्षित स्तर पर है।", "Sabhi essential items ka stock safe level par hai." };
constexpr AiText kUrgencyAct { "High-velocity items approaching threshold. Place supplier orders before stockout "
                               "affects counter billing.",
    "तेज बिकने वाले आइटम सीमा के करीब हैं। स्टॉक खत्म होकर बिलिंग रुकने से पहले सप्लायर को ऑर्डर दें।",
    "Customer ko mana na karna pade, isliye in items ka distributor order lagayein:" };
constexpr AiText kUrgencyOutLabel { "{name} (Stock Out! 🚨)" };
constexpr AiText kUrgencyOutDetail { "{category} • 0 Available • Reorder immediately to avoid lost sales" };
constexpr AiText kUrgencyOutValue { "0 Units" };
constexpr AiText kUrgencyLowLabel { "{name} (Urgent Restock ⚠️)" };
constexpr AiText kUrgencyLowDetail { "{category} • Burn rate high • Lead time ~2 days" };
constexpr AiText kUrgencyLowValue { "{stock} Units Left" };
// More rows are read than listed, so the out and critical counts in the headline can exceed the
// eight rows on the card.
constexpr int kUrgencyRowsRead = 15;
constexpr int kUrgencyRowsShown = 8;
// Stock at or below this many units is critical whatever the product's minimum.
constexpr int kUrgencyFloor = 6;

// ---- Festival forecast ---------------------------------------------------------------------

constexpr AiText kFestivalNoneTitle { "Festive Demand Forecast", "त्योहार मांग पूर्वानुमान", "Tyohar Demand Forecast" };
constexpr AiText kFestivalNoneHeadline { "No Major Festivals in next 60 days", "अगले 60 दिनों में कोई बड़ा त्योहार नहीं",
    "Agle 60 Dino Me Koi Bada Tyohar Nahi" };
constexpr AiText kFestivalNoneDescription { "Your regular inventory turnover is steady.",
    "आपका नियमित इन्वेंट्री स्टॉक सामान्य गति से चल रहा है।", "Aapka regular stock normal gati se chal raha hai." };
constexpr AiRowText kFestivalSteadyRow { { "Inventory Status" }, { "Regular demand cycle active" }, { "Steady" } };
constexpr AiText kFestivalTitle { "Festival Surge: {festival} 🪔",
    "त्योहार पूर्वानुमान: {festival} 🪔", "Festival Forecast: {festival} 🪔" };
constexpr AiText kFestivalHeadline { "{festival} in {days} Days", "{festival} ({days} दिन शेष)",
    "{festival} ({days} Din Baki)" };
// The 35-50% range is fixed wording; only the two counts come from the advisor's prediction.
constexpr AiText kFestivalDescription {
    "Anticipated 35-50% demand surge across {matched} products. {critical} items need reorder.",
    "संभावित 35-50% मांग वृद्धि। {matched} उत्पादों में से {critical} आइटम कम स्टॉक पर हैं।",
    "Estimated 35-50% demand jump for {matched} items. {critical} items critical stock par hain."
};
constexpr AiText kFestivalLow { "⚠️ Low Stock! Reorder +{reorder} units" };
constexpr AiText kFestivalHealthy { "Healthy Stock ({stock} in hand)" };
constexpr AiText kFestivalLeft { "{stock} left" };
constexpr int kFestivalItemsShown = 4;

// ---- Festive pre-order ---------------------------------------------------------------------

constexpr AiText kPreorderTitle { "Festive Demand & Early Stock Pre-Order 🪔",
    "त्योहारी मांग व अग्रिम स्टॉक प्लानिंग 🪔",
    "Festive Pre-Order & Surge Buffer 🪔" };
constexpr AiText kPreorderHeadline { "Stock Buffers Planned ({total} Advance Booking)" };
constexpr AiText kPreorderNone { "All Seasonal Inventories Pre-Configured 🪔" };
constexpr AiText kPreorderDescription {
    "Prakoria Principle: Wholesalers inflate prices 5-10% during peak festivals. Booking 40 days prior secures "
    "volume discounts and locks higher margin.",
    "प्राकोरिया सिद्धांत: बड़े त्योहारों में थोक विक्रेता दाम 5-10% बढ़ा देते हैं। 40 दिन पहले बुकिंग से मात्रा छूट मिलती है और ऊंचा मार्जिन "
    "पक्का होता है।",
    "Prakoria Sutra: Festival peak me supplier rate badha dete hain. 40 din pehle preorder book karein aur 8% extra "
    "margin lock karein:"
};
constexpr AiText kPreorderRowDetail { "Seasonal Surge: +{surge}% • Buffer Stock: +{buffer} {unit}",
    "त्योहारी मांग वृद्धि: +{surge}% • अग्रिम बुकिंग: +{buffer} {unit}" };
// Surge percentages are handed out by position in the result, not by product: the row with the
// largest stock gets 45, the next 50, and so on. The length of this array is also the row limit of
// the pre-order query, so adding an entry lists one more product.
constexpr std::array<int, 5> kPreorderSurgePercents = { 45, 50, 40, 35, 60 };
// The cost of a unit without a purchase price, against its selling price.
constexpr double kPreorderCostOfPrice = 0.75;

// ---- Supplier early payment ----------------------------------------------------------------

constexpr AiText kPlannerTitle { "Supplier Cash Discount & ROI Planner 💰", "सप्लायर नकद छूट (Cash Discount) प्लानर 💰",
    "Early-Pay Supplier Discount Strategy 💰" };
constexpr AiText kPlannerHeadline { "Save {savings} on {payables} Payables" };
// The example in this text follows from the discount share below: 1,000 * 0.02 = 20. It has to be
// reworded if the share changes.
constexpr AiText kPlannerNone { "2% CD Terms: Save ~₹20 per ₹1,000 billed" };
constexpr AiText kPlannerDescription {
    "Unlock 2-3% early settlement discounts with key distributors (~24% annualized yield on working capital):",
    "मुख्य वितरकों को जल्दी भुगतान करके 2-3% नकद छूट पाएं (कार्यशील पूंजी पर लगभग 24% वार्षिक लाभ):",
    "Distributor ko 10 din ke andar pay karke 2% instant cash discount claim karein:"
};
constexpr AiText kPlannerPayableDetail { "Payable: {payable} • 2% Cash Discount Offer" };
constexpr AiText kPlannerDueDetail { "Due: {payable} • 2% Early Settlement" };
constexpr AiText kPlannerSave { "Save {saving}" };
constexpr AiText kCallSupplier { "Call Supplier" };
constexpr AiText kCallPlain { "Call" };
// The planner's texts spell out 2% themselves, so changing this share alters the amounts but not
// the wording beside them.
constexpr double kEarlyPaymentDiscountShare = 0.02;
constexpr int kPlannerSuppliersRead = 15;
constexpr int kPlannerFallbackRead = 10;

QString wholeText(double value)
{
    // llround takes halves away from zero, so 2.5 becomes "3". Used where a card shows stock as
    // whole units; shortestNumber keeps the fraction.
    return QString::number(std::llround(value));
}

// The shortest text of a real number, keeping ".0" on a whole one.
QString shortestNumber(double value)
{
    // The shortest form that reads back as the same double, so 2.5 stays "2.5" without trailing
    // digits.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 12 comes out as "12" and becomes "12.0". A text with an exponent is left as it is, since
    // adding ".0" after the exponent would spoil the number.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// A product whose is_active was never set counts as active. The outer parentheses are needed
// because callers join this with AND, which binds tighter than OR; without them the NULL branch
// would escape the owner filter.
const QString &activeCondition()
{
    static const QString condition = QStringLiteral("(is_active = 1 OR is_active IS NULL)");
    return condition;
}

// A call button to a stored phone, or none when it is absent or blank.
std::optional<AiAction> callButton(const QString &label, const QVariant &phone)
{
    // Trimming comes before the empty test, so a phone made only of spaces yields no button, and a
    // usable number is dialled without stray blanks.
    const QString number = phone.isNull() ? QString() : phone.toString().trimmed();
    if (number.isEmpty())
        return std::nullopt;
    AiAction call;
    call.label = label;
    call.icon = QStringLiteral("call");
    call.type = AiActionType::call;
    call.target = number;
    return call;
}

} // namespace

// Lists active, stock-kept products at or below their minimum, lowest stock first. The query does
// the selecting, so every row returned becomes a breakdown row, and an empty result switches both
// headline and description to the well-stocked wording.
AiQueryResult _executeSmartReorder(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // The values bind in the order of the placeholders: the owner id for the scan filter, then the
    // default minimum, then the limit. A NULL stock compares as zero, so a product whose stock was
    // never entered is selected too.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT name, current_stock, min_stock, unit FROM products WHERE ") + aiOwnerScanFilter()
            + QStringLiteral(" AND ") + activeCondition() + QStringLiteral(" AND ") + aiStockKeptCondition()
            + QStringLiteral(" AND COALESCE(current_stock, 0) <= COALESCE(min_stock, ?) ORDER BY current_stock ASC "
                             "LIMIT ?"),
        { context.ownerId, kReorderDefaultMinimum, kReorderRowsShown });

    AiQueryResult card = aiCard(context, kReorderAmber, QStringLiteral("shopping_cart_checkout"));
    for (const sqlite::Row &row : rows) {
        const double stock = realOf(row.value(1));
        // Repeats the default that the query applies through COALESCE. The two must agree, or a
        // row could be selected against one minimum and sized against another.
        const double minimum = row.value(2).isNull() ? kReorderDefaultMinimum : realOf(row.value(2));
        const QString unit = textOf(row.value(3), QStringLiteral("pcs"));
        // A minimum of 5 with 2 in stock gives 15 - 2 = 13. Negative stock raises the figure, so
        // -4 gives 19 and the shortfall is covered as well.
        const double reorder = std::clamp(kReorderCoverInMinimums * minimum - stock, kReorderLeast, kReorderMost);
        card.breakdownItems.append(aiRow(textOf(row.value(0)),
            aiFill(kReorderRowDetail.in(language),
                { { "stock", wholeText(stock) }, { "minimum", wholeText(minimum) }, { "unit", unit } }),
            aiFill(kReorderRowValue.in(language), { { "reorder", wholeText(reorder) }, { "unit", unit } })));
    }
    card.title = kReorderTitle.in(language);
    card.headline = rows.empty()
        ? kReorderNoneHeadline.in(language)
        : aiFill(kReorderHeadline.in(language), { { "count", QString::number(static_cast<qsizetype>(rows.size())) } });
    card.description = (rows.empty() ? kReorderNone : kReorderTip).in(language);
    card.actions.append(aiNavigateButton(kReorderButton.in(language), QStringLiteral("/items")));
    return card;
}

// Unlike the smart reorder, the query sets no stock threshold: it takes the lowest stocks and the
// loop sorts them into out, critical or neither. Products in neither group leave no row and no
// count.
AiQueryResult _executeRestockUrgency(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT name, current_stock, min_stock, category FROM products WHERE ") + aiOwnerScanFilter()
            + QStringLiteral(" AND ") + activeCondition() + QStringLiteral(" AND ") + aiStockKeptCondition()
            + QStringLiteral(" ORDER BY current_stock ASC LIMIT ?"),
        { context.ownerId, kUrgencyRowsRead });

    AiQueryResult card = aiCard(context, kRestockBlue, QStringLiteral("hourglass_top"));
    int out = 0;
    int critical = 0;
    for (const sqlite::Row &row : rows) {
        const double stock = realOf(row.value(1));
        // An unset minimum becomes 5, which the floor of 6 then overrides, so such a product turns
        // critical at 6 units.
        const qint64 minimum = row.value(2).isNull() ? kReorderDefaultMinimum : countOf(row.value(2));
        // One set of values serves the label, detail and value texts of both groups; each text
        // uses just the names it contains.
        const std::initializer_list<std::pair<const char *, QString>> values
            = { { "name", textOf(row.value(0), QStringLiteral("Item")) },
                  { "category", textOf(row.value(3), QStringLiteral("General")) }, { "stock", shortestNumber(stock) } };
        // Tested before the row is added, and used only to decide on listing. The counters below
        // go up regardless, so the headline still covers rows beyond the eighth.
        const bool shown = card.breakdownItems.size() < kUrgencyRowsShown;
        // Zero and negative stock both count as out. This test has to come first, because such
        // stock would also pass the critical test that follows.
        if (stock <= 0.0) {
            ++out;
            if (shown)
                card.breakdownItems.append(aiRow(aiFill(kUrgencyOutLabel.in(language), values),
                    aiFill(kUrgencyOutDetail.in(language), values), kUrgencyOutValue.in(language)));
        } else if (stock <= static_cast<double>(std::max<qint64>(minimum, kUrgencyFloor))) {
            // The limit is the larger of the minimum and the floor: with a minimum of 10, stock of
            // 9 is critical; with a minimum of 3, stock of 6 still is and 7 is not.
            ++critical;
            if (shown)
                card.breakdownItems.append(aiRow(aiFill(kUrgencyLowLabel.in(language), values),
                    aiFill(kUrgencyLowDetail.in(language), values), aiFill(kUrgencyLowValue.in(language), values)));
        }
    }
    card.title = kUrgencyTitle.in(language);
    const std::initializer_list<std::pair<const char *, QString>> counts
        = { { "out", QString::number(out) }, { "critical", QString::number(critical) } };
    // Being out of stock outranks being low: one product out is enough for the headline that shows
    // both counts, and the critical-only text appears when nothing is out.
    card.headline = out > 0 ? aiFill(kUrgencyOut.in(language), counts)
        : critical > 0      ? aiFill(kUrgencyCritical.in(language), counts)
                            : kUrgencyStable.in(language);
    card.description = (out + critical == 0 ? kUrgencyCalm : kUrgencyAct).in(language);
    card.actions.append(aiNavigateButton(QStringLiteral("Inventory Manager"), QStringLiteral("/inventory")));
    return card;
}

// Shows one festival, the first the advisor returns, with its counts and a few of its items. All
// figures, including the suggested reorder, are taken from the prediction as they stand.
AiQueryResult _executeFestivalForecast(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const std::vector<JsonMap> festivals = PredictiveAdvisor::instance()->getFestivalDemandPredictions();
    AiQueryResult card = aiCard(context, kRestockBlue, QStringLiteral("celebration"));
    // This return must come before front() is taken, which is undefined on an empty vector. The
    // card still gets one fixed row, so it is not left without a breakdown.
    if (festivals.empty()) {
        card.title = kFestivalNoneTitle.in(language);
        card.headline = kFestivalNoneHeadline.in(language);
        card.description = kFestivalNoneDescription.in(language);
        card.breakdownItems.append(aiRow(kFestivalSteadyRow.label.in(language), kFestivalSteadyRow.detail.in(language),
            kFestivalSteadyRow.value.in(language)));
        return card;
    }
    // Nothing here sorts the list, so calling this the nearest festival relies on the advisor's
    // order.
    const JsonMap &nearest = festivals.front();
    const std::initializer_list<std::pair<const char *, QString>> values
        = { { "festival", readString(nearest, "festivalName") },
              { "days", QString::number(readInt(nearest, "daysUntil")) },
              { "matched", QString::number(readInt(nearest, "matchedProductCount")) },
              { "critical", QString::number(readInt(nearest, "criticalStockCount")) } };
    card.title = aiFill(kFestivalTitle.in(language), values);
    card.headline = aiFill(kFestivalHeadline.in(language), values);
    card.description = aiFill(kFestivalDescription.in(language), values);
    // A prediction without an items array still gives a full title, headline and description, only
    // with no item rows.
    if (const JsonMap *items = readArray(nearest, "items")) {
        int shown = 0;
        for (const JsonMap &entry : *items) {
            // The counter is compared before it is raised, so entries 0 to 3 are listed and the
            // fifth ends the loop.
            if (shown++ == kFestivalItemsShown)
                break;
            const QString stock = shortestNumber(readDouble(entry, "stock"));
            card.breakdownItems.append(aiRow(readString(entry, "name"),
                readBool(entry, "isLowStock") ? aiFill(
                    kFestivalLow.in(language), { { "reorder", QString::number(readInt(entry, "recommendedReorder")) } })
                                              : aiFill(kFestivalHealthy.in(language), { { "stock", stock } }),
                aiFill(kFestivalLeft.in(language), { { "stock", stock } })));
        }
    }
    card.actions.append(aiNavigateButton(QStringLiteral("Inventory Restock"), QStringLiteral("/inventory")));
    return card;
}

// Plans an advance booking for the products held in the largest quantities. Each buffer is a share
// of present stock, and the headline total is the sum of the amounts shown in the rows.
AiQueryResult _executeFestiveStockPreorder(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // Requiring stock above zero keeps out products whose buffer would be zero or negative, and
    // drops rows with NULL stock.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT name, current_stock, unit, purchase_price, selling_price FROM products WHERE ")
            + aiOwnerScanFilter() + QStringLiteral(" AND ") + activeCondition()
            + QStringLiteral(" AND current_stock > 0 ORDER BY current_stock DESC LIMIT ?"),
        { context.ownerId, static_cast<int>(kPreorderSurgePercents.size()) });

    AiQueryResult card = aiCard(context, kRestockBlue, QStringLiteral("celebration"));
    double total = 0.0;
    std::size_t number = 0;
    for (const sqlite::Row &row : rows) {
        const double stock = realOf(row.value(1));
        const double purchase = realOf(row.value(3));
        // A missing or zero purchase price falls back to three quarters of the selling price, so a
        // product selling at 200 is costed at 150.
        const double cost = purchase > 0.0 ? purchase : kPreorderCostOfPrice * realOf(row.value(4));
        // The limit matches the array length, so each row gets its own percentage; the modulo
        // keeps the index in range if more rows are ever read.
        const int surge = kPreorderSurgePercents[number++ % kPreorderSurgePercents.size()];
        // Halves away from zero: 15 units at 50% book 8.
        const qint64 buffer = std::llround(stock * surge / 100.0);
        // Uses the rounded buffer, so the amount matches the units printed in the row. 40 in stock
        // at 45% books 18 units, which at a cost of 100 comes to 1,800.
        const double amount = static_cast<double>(buffer) * cost;
        total += amount;
        card.breakdownItems.append(aiRow(textOf(row.value(0), QStringLiteral("Festive SKU")),
            aiFill(kPreorderRowDetail.in(language),
                { { "surge", QString::number(surge) }, { "buffer", QString::number(buffer) },
                    { "unit", textOf(row.value(2), QStringLiteral("units")) } }),
            context.money.format(amount)));
    }
    card.title = kPreorderTitle.in(language);
    card.headline = rows.empty() ? kPreorderNone.in(language)
                                 : aiFill(kPreorderHeadline.in(language), { { "total", context.money.format(total) } });
    card.description = kPreorderDescription.in(language);
    card.actions.append(aiNavigateButton(QStringLiteral("Purchase Orders"), QStringLiteral("/items")));
    return card;
}

// Sums payables per supplier and shows what a 2% early settlement would save. In the query the
// two-argument MAX floors each bill at zero, so an overpaid bill cannot reduce what is owed on
// others: 1,000 billed with 1,200 paid counts as 0, not -200. The COALESCE on status keeps bills
// with a NULL status, which NOT IN would otherwise drop.
AiQueryResult _executeSupplierDiscountPlanner(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // What is still to be paid on each open bill: its remaining amount, else its total less
    // what was paid.
    std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT c.name, c.phone, SUM(MAX(CASE WHEN p.remaining_amount > 0 THEN p.remaining_amount "
                       "ELSE COALESCE(p.total_amount, 0) - COALESCE(p.paid_amount, 0) END, 0)) AS total_payable "
                       "FROM purchases p JOIN contacts c ON c.id = p.supplier_id "
                       "WHERE LOWER(COALESCE(p.status, '')) NOT IN ('paid', 'cancelled') "
                       "GROUP BY c.id, c.name, c.phone HAVING total_payable > 0 ORDER BY total_payable DESC LIMIT ?"),
        { kPlannerSuppliersRead });
    // Recorded before rows may be replaced by the fallback, because the row detail and the call
    // button are worded by the source of the figures.
    const bool fromBills = !rows.empty();
    // Without open bills, what the suppliers' opening amounts say is owed. The party form
    // stores suppliers as "vendor", quick restock as "supplier".
    if (!fromBills)
        rows = context.database->select(
            QStringLiteral("SELECT name, phone, opening_reridar FROM contacts WHERE LOWER(type) IN ('supplier', "
                           "'vendor') AND opening_reridar > 0 ORDER BY opening_reridar DESC LIMIT ?"),
            { kPlannerFallbackRead });

    AiQueryResult card = aiCard(context, kRestockBlue, QStringLiteral("savings"));
    double savings = 0.0;
    double payables = 0.0;
    // Both queries return name, phone and amount in that order, so one loop reads either result. A
    // change to the columns of one has to be made in the other.
    for (const sqlite::Row &row : rows) {
        const double payable = realOf(row.value(2));
        // A payable of 25,000 gives a saving of 500.
        const double saving = payable * kEarlyPaymentDiscountShare;
        savings += saving;
        payables += payable;
        AiBreakdownItem item = aiRow(textOf(row.value(0), QStringLiteral("Supplier")),
            aiFill((fromBills ? kPlannerPayableDetail : kPlannerDueDetail).in(language),
                { { "payable", context.money.format(payable) } }),
            aiFill(kPlannerSave.in(language), { { "saving", context.money.format(saving) } }));
        // A supplier without a usable phone keeps its row and simply has no button.
        item.action = callButton((fromBills ? kCallSupplier : kCallPlain).in(language), row.value(1));
        card.breakdownItems.append(item);
    }
    card.title = kPlannerTitle.in(language);
    // Both queries admit only amounts above zero, so savings stay at zero just when no supplier
    // was found, and the general example takes the headline's place.
    card.headline = savings > 0.0
        ? aiFill(kPlannerHeadline.in(language),
            { { "savings", context.money.format(savings) }, { "payables", context.money.format(payables) } })
        : kPlannerNone.in(language);
    card.description = kPlannerDescription.in(language);
    card.actions.append(aiNavigateButton(QStringLiteral("View Purchases"), QStringLiteral("/finance/purchases")));
    return card;
}

} // namespace tarvello::detail
