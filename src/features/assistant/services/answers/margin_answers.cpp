// Margins and pricing: the best earners, thin and loss-making prices, star products,
// bestsellers that earn little, costs crowding prices, and the wholesale slabs.
#include "features/assistant/services/answers/margin_answers.h"

#include "core/database/sale_totals.h"
#include "core/database/sqlite/sqlite_database.h"
#include "features/assistant/services/answers/guidance_card.h"

#include <cmath>

namespace tarvello::detail {
namespace {

// Builds six answer cards about product margins: five from a query on the products table, one from
// fixed texts. A query picks the owner's rows already sorted and limited; the method then formats
// or classes them, appends breakdown rows and sets title, headline, description and one coloured
// button. Margin here is profit as a share of the selling price, not of the cost. The texts carry
// names in braces that aiFill replaces by key, so a placeholder and its key have to change
// together. No state passes from one answer to the next.
constexpr AiColor kMarginGreen = 0xFF10B981;
constexpr AiColor kMarginBlue = 0xFF2563EB;
constexpr AiColor kMarginIndigo = 0xFF4F46E5;

constexpr AiText kHighTitle { "Highest Margin Products 💎", "सबसे ज्यादा मुनाफे वाला सामान 💎",
    "Sabse Zyada Munafewala Maal 💎" };
constexpr AiText kHighHeadline { "{count} High Margin Items", "{count} उच्च मार्जिन उत्पाद" };
constexpr AiText kHighNoneHeadline { "No Margin Data Available", "कोई मार्जिन डेटा नहीं" };
constexpr AiText kHighTip { "Prakoria Tip: Promote these items prominently to maximize net business profit.",
    "प्राकोरिया नीति: इन उत्पादों को आगे रखें, इनमें प्रति यूनिट सबसे अधिक कमाई है।",
    "Prakoria Tip: In items ko promote karein, inme per-unit sabse acchi kamai hai." };
constexpr AiText kHighNone { "Add purchase and selling prices to products to view margins.",
    "उत्पाद में खरीद और बिक्री मूल्य दर्ज करें।", "Products me purchase aur selling price enter karein margin dekhne ke liye." };
constexpr AiText kHighDetail { "Cost: {cost} → Sell: {price} • Profit: {profit}/{unit}",
    "लागत: {cost} → बिक्री: {price} • मुनाफा: {profit}/{unit}" };
constexpr AiText kHighValue { "{margin}% margin" };
constexpr AiText kHighButton { "View Inventory", "स्टॉक देखें", "Stock Dekhein" };

constexpr AiText kDoctorTitle { "Margin Optimizer & Pricing Doctor 🩺",
    "मार्जिन डॉक्टर & प्राइजिंग प्लानर 🩺",
    "Margin Doctor & Price Diagnosis 🩺" };
constexpr AiText kDoctorHealthy { "All Products Margins Healthy (>20%) ✨" };
constexpr AiText kDoctorSlimHeadline { "{slim} Low Margin Items (<15%)" };
constexpr AiText kDoctorLossHeadline { "{loss} Loss Items • {slim} Slim Margins" };
constexpr AiText kDoctorCalm { "Your inventory maintains sustainable gross margins across all tracked categories.",
    "आपके सभी उत्पादों में मुनाफे का स्तर टिकाऊ है।", "Aapke catalog ke margins healthy range me operate ho rahe hain." };
constexpr AiText kDoctorAct { "Identified items earning under 15% margin. Reprice to target 20% to safeguard counter "
                              "profitability.",
    "इन आइटमों पर 15% से कम मार्जिन है। काउंटर का मुनाफा बचाने के लिए इनका दाम 20% मार्जिन के लक्ष्य पर तय करें।",
    "Jin items pe 15% se kam margin hai, unka price update karke working capital protect karein:" };
constexpr AiText kDoctorLossLabel { "{name} (Loss Making! 🚨)" };
constexpr AiText kDoctorLossDetail { "CP: {cost} | SP: {price} | Stock: {stock}" };
constexpr AiText kDoctorSlimDetail { "CP: {cost} | Current: {price}" };
constexpr AiText kDoctorValue { "{margin}% Margin" };
// Two limits: 25 rows are read and classed, at most 8 are listed. The headline counts come from
// the rows read, so they can exceed the rows on the card but never 25.
constexpr int kDoctorRowsRead = 25;
constexpr int kDoctorRowsShown = 8;
// In percent of the selling price. Exactly 15.0 is no longer slim; from 0 up to this bound is
// slim, and below 0 is a loss.
constexpr double kSlimBelow = 15.0;

constexpr AiText kStarTitle { "High-Margin Star Products & Cash Cows 🌟", "स्टार व सर्वाधिक मुनाफा देने वाले उत्पाद 🌟",
    "Star Products & High Profit Heroes 🌟" };
constexpr AiText kStarHeadline { "Top {count} Products Generating Store Profits" };
constexpr AiText kStarNone { "Store SKU Margins Audited for Profitability 🌟" };
constexpr AiText kStarDescription {
    "BCG Portfolio Rule: Star products generate the bedrock of store margins. Maintain uninterrupted supply and give "
    "them prime counter display.",
    "दुकान का 70% मुनाफा इन शीर्ष स्टार उत्पादों से आता है। इन्हें कभी आउट-ऑफ-स्टॉक न होने दें और काउंटर पर आगे सजाएं।",
    "Duruda Rule: Star products hi store ka profit banate hain. Inka stock hamesha full rakhein aur prime shelf par "
    "lagayein:"
};
constexpr AiText kStarDetail { "{class} • Margin: {margin}% (CP: {cost})", "{class} • मुनाफा: {margin}% (क्रय: {cost})" };
constexpr AiText kStarHero { "🌟 Star Hero (High Profit)" };
constexpr AiText kStarCow { "🐄 Cash Cow (Steady Volume)" };
constexpr AiText kStarDriver { "⚡ Volume Driver" };
constexpr int kStarRowsShown = 6;
// The margin assumed when a price is missing, and where the classes begin.
constexpr double kStarAssumedMargin = 22.5;
// Both bounds are inclusive: 25.0 is a hero, 15.0 up to just under 25 a cash cow, and less than
// that a volume driver. The assumed margin of 22.5 therefore lands among the cash cows; moving
// either bound across it would reclass the products without a cost.
constexpr double kStarHeroFrom = 25.0;
constexpr double kStarCowFrom = 15.0;

constexpr AiText kTrapTitle { "Volume Trap Detector (High Sales, Low Margin) 🎯",
    "वॉल्यूम ट्रैप डिटेक्टर (बिक्री ज्यादा, मुनाफा कम) 🎯", "Volume Trap: High Velocity vs Margin Leak 🎯" };
constexpr AiText kTrapHeadline { "{count} Bestsellers Earning < 8% Margin" };
constexpr AiText kTrapNone { "All Top Sellers Generate Healthy Margins (>12%) ✨" };
constexpr AiText kTrapFound { "High-velocity items eating up counter handling and shelf space without meaningful gross "
                              "profit.",
    "तेज बिकने वाले ये आइटम काउंटर की मेहनत और शेल्फ की जगह ले रहे हैं, पर मुनाफा बहुत कम दे रहे हैं।",
    "Yeh fast moving products counter par mehnat badha rahe hain par profit bohot kam de rahe hain:" };
constexpr AiText kTrapCalm { "Your top velocity products maintain solid margin spreads.",
    "आपके तेज बिकने वाले उत्पादों में मुनाफे का अंतर अच्छा है।", "Aapke fast moving items me profit margin safe range me hai." };
constexpr AiText kTrapLabel { "{name} (Volume Trap! ⚠️)" };
constexpr AiText kTrapDetail { "Sold: {sold} Units • Revenue: {revenue} • CP: {cost}" };
// Only the 20 products with the largest sold quantity are examined, so the count in the headline
// cannot pass 20, while the card lists 6 at most.
constexpr int kTrapRowsRead = 20;
constexpr int kTrapRowsShown = 6;
// Both conditions must hold: a margin strictly under 8 percent and at least 5 units sold. The
// second keeps out products that reach the top rows merely because little was sold overall.
constexpr double kTrapMarginBelow = 8.0;
constexpr double kTrapSoldFrom = 5.0;

constexpr AiText kCreepTitle { "Supplier Price Variance & Cost Creep 📈", "सप्लायर भाव वृद्धि रडार (Cost Creep Radar) 📈",
    "Supplier Rate Hike & Cost Creep Radar 📈" };
constexpr AiText kCreepHeadline { "{count} Products Pinched by Distributor Hikes" };
constexpr AiText kCreepNone { "Distributor Costs are Stable & Margin Safe ✨" };
constexpr AiText kCreepFound { "Distributor wholesale price creep has compressed gross margins below 15%. Revise "
                               "retail prices to safeguard profits.",
    "वितरक के भाव बढ़ने से इन उत्पादों का मार्जिन 15% से नीचे आ गया है। मुनाफा बचाने के लिए खुदरा दाम बदलें।",
    "Distributor rate badhne se in items me margin 15% se kam bacha hai. Retail price update karein:" };
constexpr AiText kCreepCalm { "No distributor price squeeze detected across your active catalog.",
    "आपके सक्रिय कैटलॉग में वितरक भाव से मार्जिन पर कोई दबाव नहीं मिला।",
    "Aapke sabhi products me supplier purchase rates aur selling margins reridard hain." };
constexpr AiText kCreepLabel { "{name} (Margin Squeeze! ⚠️)" };
constexpr AiText kCreepDetail { "CP: {cost} | Current SP: {price} | Net Margin: {margin}%" };
constexpr AiText kCreepValue { "Hike Warning" };
constexpr int kCreepRowsRead = 15;
constexpr int kCreepRowsShown = 5;
// Cost as a percentage of the selling price, the complement of the margin: 85 here means a margin
// of 15 percent or less, with 85 itself included.
constexpr double kCreepRatioFrom = 85.0;

// Nothing in this table is computed at run time, so the figures have to be kept consistent by
// hand. The discounts are measured from the 260 of the first tier: 245 is 15 less, 15 / 260 =
// 5.8%; 230 gives 30 / 260 = 11.5%; 220 gives 40 / 260 = 15.4%. The headline repeats the same
// three percentages, so a changed price touches both places.
constexpr AiGuidanceCard kMatrixCard {
    .title = { "Bulk Quantity Discount Break-Even & Safe Margin Floor",
        "थोक मात्रा छूट ब्रेक-इवन और न्यूनतम मार्जिन सुरक्षा सीमा", "Bulk Quantity Discount Matrix & Safe Margin Floor" },
    .headline = { "Tiered Wholesale Slabs: 0% ➔ 5.8% ➔ 11.5% ➔ 15.4% (Min 10% Profit Floor)" },
    .description
    = { "Prakoria Wholesale Law: Volume turnover accelerates cash flow, but discounting below purchase cost "
        "destroys working capital. Enforce strict 10% gross profit floor even on 100+ unit wholesale lots.",
        "प्राकोरिया थोक नियम: ज्यादा बिक्री से नकदी तेज घूमती है, पर खरीद लागत से नीचे छूट देने से कार्यशील पूंजी नष्ट होती है। 100+ "
        "यूनिट के थोक "
        "ऑर्डर पर भी कम से कम 10% मुनाफे की सीमा रखें।",
        "Prakoria Commercial Principle: Thok vyapar me volume ke chakkar me purchase cost se neeche na bechein. Tiered "
        "pricing slab banakar minimum 10% margin floor protect karein:" },
    .rows = { {
        { { "Tier 1: Retail Single Order (1 to 19 Units)" },
            { "Standard Consumer Pricing | Cost: ₹200 | Margin: 30.0%" }, { "₹ 260 / unit (MRP Full Price)" } },
        { { "Tier 2: Semi-Wholesale (20 to 49 Units)" }, { "Bulk Pack | Cost: ₹200 | Margin: 22.5%" },
            { "₹ 245 / unit (-5.8% Discount)" } },
        { { "Tier 3: Wholesale Volume (50 to 99 Units)" }, { "Commercial Partner | Cost: ₹200 | Margin: 15.0%" },
            { "₹ 230 / unit (-11.5% Discount)" } },
        { { "Tier 4: Master Bulk (100+ Units) - SAFE FLOOR" },
            { "Strict Stop-Loss Floor | Cost: ₹200 | Minimum Safe Margin: 10.0%" },
            { "₹ 220 / unit (-15.4% Max Discount)" } },
    } },
    .button = { "Inventory Catalog" },
    .target = "/inventory",
    .color = kMarginBlue,
    .icon = "layers",
};

// One decimal, halves away from zero.
QString tenths(double value)
{
    // For example 12.25 becomes 122.5, rounds to 123 and prints as "12.3"; -3.25 prints as "-3.3".
    // The result is for display only: comparisons with the bounds use the unrounded value.
    return QString::number(std::round(value * 10.0) / 10.0, 'f', 1);
}

// The shortest text of a real number, keeping ".0" on a whole one.
QString marginPlain(double value)
{
    // So 12 gives "12.0" and 2.5 stays "2.5". A text in exponent form is left alone, since ".0"
    // behind an exponent would no longer read as a number.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Cost 80 and price 100 give 20; cost 120 and price 100 give -20. The price must not be zero,
// which callers ensure either in the WHERE clause or by testing it before the call.
double marginOf(double cost, double price)
{
    return (price - cost) / price * 100.0;
}

// Begins with AND, so it can only follow another condition, here the owner filter. A product whose
// is_active is NULL counts as active. The column has no table prefix, which suits the queries that
// read products without an alias.
const QString &activeProducts()
{
    static const QString condition = QStringLiteral(" AND (is_active = 1 OR is_active IS NULL)");
    return condition;
}

// aiNavigateButton takes no colour, so the accent is set on the finished button afterwards.
AiAction accentNavigate(const QString &label, const QString &target, AiColor color)
{
    AiAction button = aiNavigateButton(label, target);
    button.color = color;
    return button;
}

} // namespace

// Lists up to six active products with the highest margin percentage. Sorting, limit and
// arithmetic happen in SQL, so the loop only formats. Without a matching product the card has no
// rows, and headline and description ask for prices instead.
AiQueryResult _executeHighMargin(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // Requiring a cost above zero and a price above the cost also keeps the divisor above zero and
    // leaves only profitable products. The loop reads columns by position: 4 is the margin in
    // percent, 5 the profit per unit. Cost 60 and price 100 give 40.0% and a profit of 40. The
    // single bound value is the owner's id, used by the owner filter.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT name, unit, purchase_price, selling_price, (selling_price - purchase_price) / "
                       "selling_price * 100.0 AS margin_pct, selling_price - purchase_price FROM products WHERE ")
            + aiOwnerScanFilter() + activeProducts()
            + QStringLiteral(" AND purchase_price > 0 AND selling_price > purchase_price ORDER BY margin_pct DESC "
                             "LIMIT 6"),
        { context.ownerId });

    AiQueryResult card = aiCard(context, kMarginGreen, QStringLiteral("diamond"));
    for (const sqlite::Row &row : rows)
        card.breakdownItems.append(aiRow(textOf(row.value(0)),
            aiFill(kHighDetail.in(language),
                { { "cost", context.money.format(realOf(row.value(2))) },
                    { "price", context.money.format(realOf(row.value(3))) },
                    { "profit", context.money.format(realOf(row.value(5))) },
                    { "unit", textOf(row.value(1), QStringLiteral("pcs")) } }),
            aiFill(kHighValue.in(language), { { "margin", tenths(realOf(row.value(4))) } })));
    card.title = kHighTitle.in(language);
    card.headline = rows.empty()
        ? kHighNoneHeadline.in(language)
        : aiFill(kHighHeadline.in(language), { { "count", QString::number(static_cast<qsizetype>(rows.size())) } });
    card.description = (rows.empty() ? kHighNone : kHighTip).in(language);
    card.actions.append(accentNavigate(kHighButton.in(language), QStringLiteral("/items"), kMarginGreen));
    return card;
}

// Reads the products with the worst margins first, sorts them into losses and slim margins and
// counts both. The counts choose the headline and the description, while the list stops at its own
// limit.
AiQueryResult _executeMarginOptimizer(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // The expression serves only the order. A price of zero divides by 1, so cost 50 without a
    // price sorts at -50, ahead of cost 50 sold at 25, which sorts at -1. Products without a
    // purchase price are left out because no margin can be worked out for them. The owner's id is
    // bound before the limit, matching the order of the placeholders.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT name, purchase_price, selling_price, current_stock FROM products WHERE ")
            + aiOwnerScanFilter() + activeProducts()
            + QStringLiteral(" AND purchase_price > 0 ORDER BY (selling_price - purchase_price) / (CASE WHEN "
                             "selling_price > 0 THEN selling_price ELSE 1 END) ASC LIMIT ?"),
        { context.ownerId, kDoctorRowsRead });

    AiQueryResult card = aiCard(context, kMarginBlue, QStringLiteral("price_change"));
    int loss = 0;
    int slim = 0;
    for (const sqlite::Row &row : rows) {
        const double cost = realOf(row.value(1));
        const double price = realOf(row.value(2));
        const double margin = price > 0.0 ? marginOf(cost, price) : -100.0;
        if (margin >= kSlimBelow)
            continue;
        // One set of values serves both row kinds; the slim texts simply use fewer of the names.
        // The array behind an initializer_list lives only as long as this local variable, so the
        // list must not be kept beyond the loop pass.
        const std::initializer_list<std::pair<const char *, QString>> values
            = { { "name", textOf(row.value(0), QStringLiteral("Item")) }, { "cost", context.money.format(cost) },
                  { "price", context.money.format(price) }, { "stock", marginPlain(realOf(row.value(3))) },
                  { "margin", tenths(margin) } };
        // Taken before appending, and only the append depends on it, so counting goes on once the
        // list is full. With 3 losses and 9 slim products the card lists the 3 losses and 5 slim
        // ones, while the headline says 3 and 9.
        const bool shown = card.breakdownItems.size() < kDoctorRowsShown;
        if (margin < 0.0) {
            ++loss;
            if (shown)
                card.breakdownItems.append(aiRow(aiFill(kDoctorLossLabel.in(language), values),
                    aiFill(kDoctorLossDetail.in(language), values), aiFill(kDoctorValue.in(language), values)));
        } else {
            ++slim;
            if (shown)
                card.breakdownItems.append(aiRow(textOf(row.value(0), QStringLiteral("Item")),
                    aiFill(kDoctorSlimDetail.in(language), values), aiFill(kDoctorValue.in(language), values)));
        }
    }
    const std::initializer_list<std::pair<const char *, QString>> counts
        = { { "loss", QString::number(loss) }, { "slim", QString::number(slim) } };
    card.title = kDoctorTitle.in(language);
    // Losses take precedence, and their headline names the slim count too, even when it is zero.
    // The slim headline is used only when there is no loss at all.
    card.headline = loss > 0 ? aiFill(kDoctorLossHeadline.in(language), counts)
        : slim > 0           ? aiFill(kDoctorSlimHeadline.in(language), counts)
                             : kDoctorHealthy.in(language);
    card.description = (loss + slim == 0 ? kDoctorCalm : kDoctorAct).in(language);
    card.actions.append(
        accentNavigate(QStringLiteral("Open Product Catalog"), QStringLiteral("/inventory"), kMarginBlue));
    return card;
}

// Takes the six active products with the highest selling price and labels each by its margin. The
// margin neither filters nor sorts here: it only chooses the class and fills the detail line.
AiQueryResult _executeFastMovingHighMarginStars(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT name, purchase_price, selling_price FROM products WHERE ") + aiOwnerScanFilter()
            + activeProducts() + QStringLiteral(" AND selling_price > 0 ORDER BY selling_price DESC LIMIT ?"),
        { context.ownerId, kStarRowsShown });

    AiQueryResult card = aiCard(context, kMarginIndigo, QStringLiteral("auto_awesome"));
    int rank = 0;
    for (const sqlite::Row &row : rows) {
        const double cost = realOf(row.value(1));
        const double price = realOf(row.value(2));
        // The query already demands a price above zero, so in practice the assumed margin applies
        // when the cost is missing. A product with cost 0 and price 500 is shown with 22.5% and
        // classed as a cash cow.
        const double margin = cost > 0.0 && price > 0.0 ? marginOf(cost, price) : kStarAssumedMargin;
        const AiText &kind = margin >= kStarHeroFrom ? kStarHero : margin >= kStarCowFrom ? kStarCow : kStarDriver;
        // The rank is filled in before the name is joined on, so a product name containing
        // something like %1 is not taken for a place marker.
        card.breakdownItems.append(
            aiRow(QStringLiteral("#%1 ").arg(++rank) + textOf(row.value(0), QStringLiteral("Store Item")),
                aiFill(kStarDetail.in(language),
                    { { "class", kind.in(language) }, { "margin", tenths(margin) },
                        { "cost", context.money.format(cost) } }),
                context.money.format(price)));
    }
    card.title = kStarTitle.in(language);
    card.headline = rows.empty()
        ? kStarNone.in(language)
        : aiFill(kStarHeadline.in(language), { { "count", QString::number(static_cast<qsizetype>(rows.size())) } });
    card.description = kStarDescription.in(language);
    card.actions.append(accentNavigate(QStringLiteral("Item Catalog"), QStringLiteral("/items"), kMarginIndigo));
    return card;
}

// Starts from the products that sold the most and keeps those whose margin is tiny, including
// negative ones. The totals must be required before the query, as it joins the sale_totals table.
AiQueryResult _executeVolumeTrapDetector(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // Sold is what posted sales took (a cancelled bill or a draft sold nothing), whoever
    // billed it: the kept per-product totals of posted sales, which hold only products
    // with such lines.
    requireSaleTotals(*context.database);
    // The inner join drops products without totals, and grouping by product id adds up several
    // total rows of one product. The owner filter gets the p. prefix because it applies to the
    // products side of the join. The price conditions keep marginOf from dividing by zero. Sorting
    // by quantity before the limit means low margins are sought only among the bestsellers.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT p.name, p.purchase_price, p.selling_price, SUM(s.quantity) AS sold_qty, "
                       "COALESCE(SUM(s.total), 0) FROM products p JOIN sale_totals s ON s.product_id = p.id WHERE ")
            + aiOwnerScanFilter(QStringLiteral("p."))
            + QStringLiteral(" AND p.purchase_price > 0 AND p.selling_price > 0 GROUP BY p.id ORDER BY sold_qty DESC "
                             "LIMIT ?"),
        { context.ownerId, kTrapRowsRead });

    AiQueryResult card = aiCard(context, kMarginIndigo, QStringLiteral("center_focus_strong"));
    int listed = 0;
    for (const sqlite::Row &row : rows) {
        const double cost = realOf(row.value(1));
        const double margin = marginOf(cost, realOf(row.value(2)));
        const double sold = realOf(row.value(3));
        // Cost 95 and price 100 leave 5 percent: with 12 units sold the product is listed, with 4
        // it is not. A margin of exactly 8 is passed over, while exactly 5 units is enough.
        if (margin >= kTrapMarginBelow || sold < kTrapSoldFrom)
            continue;
        // Counts every match first and then skips the row past the limit, so the loop must go on
        // rather than stop. Nine matches give six rows and a headline of 9.
        if (++listed > kTrapRowsShown)
            continue;
        card.breakdownItems.append(
            aiRow(aiFill(kTrapLabel.in(language), { { "name", textOf(row.value(0), QStringLiteral("Item")) } }),
                aiFill(kTrapDetail.in(language),
                    { { "sold", marginPlain(sold) }, { "revenue", context.money.format(realOf(row.value(4))) },
                        { "cost", context.money.format(cost) } }),
                aiFill(kDoctorValue.in(language), { { "margin", tenths(margin) } })));
    }
    card.title = kTrapTitle.in(language);
    card.headline = listed == 0 ? kTrapNone.in(language)
                                : aiFill(kTrapHeadline.in(language), { { "count", QString::number(listed) } });
    card.description = (listed == 0 ? kTrapCalm : kTrapFound).in(language);
    card.actions.append(
        accentNavigate(QStringLiteral("Profitability Report"), QStringLiteral("/reports"), kMarginIndigo));
    return card;
}

// Works from the current purchase and selling price alone, listing products whose cost takes up
// most of the price. Matches are counted in full and shown up to the limit, as in the volume
// answer.
AiQueryResult _executeSupplierPriceVariance(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // The highest share of cost comes first, so the rows that fit on the card are the tightest
    // margins. Both prices must be above zero, which protects the division here and the one in the
    // loop.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT name, purchase_price, selling_price FROM products WHERE ") + aiOwnerScanFilter()
            + QStringLiteral(" AND purchase_price > 0 AND selling_price > 0 ORDER BY purchase_price / selling_price "
                             "DESC LIMIT ?"),
        { context.ownerId, kCreepRowsRead });

    AiQueryResult card = aiCard(context, kMarginIndigo, QStringLiteral("price_change"));
    int listed = 0;
    for (const sqlite::Row &row : rows) {
        const double cost = realOf(row.value(1));
        const double price = realOf(row.value(2));
        // Cost 92 and price 100 give 92, shown below as a margin of 100 - 92 = 8.0%. A cost above
        // the price gives more than 100 and so a negative margin: 110 against 100 shows -10.0%.
        const double ratio = cost / price * 100.0;
        if (ratio < kCreepRatioFrom)
            continue;
        if (++listed > kCreepRowsShown)
            continue;
        card.breakdownItems.append(
            aiRow(aiFill(kCreepLabel.in(language), { { "name", textOf(row.value(0), QStringLiteral("Product")) } }),
                aiFill(kCreepDetail.in(language),
                    { { "cost", context.money.format(cost) }, { "price", context.money.format(price) },
                        { "margin", tenths(100.0 - ratio) } }),
                kCreepValue.in(language)));
    }
    card.title = kCreepTitle.in(language);
    card.headline = listed == 0 ? kCreepNone.in(language)
                                : aiFill(kCreepHeadline.in(language), { { "count", QString::number(listed) } });
    card.description = (listed == 0 ? kCreepCalm : kCreepFound).in(language);
    card.actions.append(accentNavigate(QStringLiteral("Update Prices"), QStringLiteral("/inventory"), kMarginIndigo));
    return card;
}

// Reads no products: the whole card comes from the constant table, and only the language of the
// question changes its texts.
AiQueryResult _executeBulkDiscountBreakEvenMatrix(const AiHandlerContext &context)
{
    AiQueryResult card = aiGuidanceAnswer(context, kMatrixCard);
    // The table's colour goes to the card, not to the button, so the button gets it here. front()
    // needs a non-empty list, which holds because aiGuidanceAnswer has appended its navigate
    // button.
    card.actions.front().color = kMarginBlue;
    return card;
}

} // namespace tarvello::detail
