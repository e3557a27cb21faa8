// Stock that does not sell or is lost: what sits unsold, bundle offers, the markdown
// ladder, flash-sale promotions, batches near expiry and the shrinkage checklist.
#include "features/assistant/services/answers/stock_answers.h"

#include "core/database/sale_totals.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/ai/predictive_advisor.h"
#include "core/utils/date_text.h"
#include "features/assistant/services/answers/guidance_card.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvello::detail {
namespace {

constexpr AiColor kDeadStockRed = 0xFFEF4444;
constexpr AiColor kComboViolet = 0xFF8B5CF6;
constexpr AiColor kClearanceBlue = 0xFF2563EB;
constexpr AiColor kExpiryOrange = 0xFFEA580C;
constexpr AiColor kShrinkageBlue = 0xFF1D4ED8;

// ---- Dead stock ----------------------------------------------------------------------------

constexpr AiText kDeadTitle { "Dead Stock & Slow Moving Items", "रुका हुआ और मंद गति का सामान" };
// {total} is the sum of the listed rows' locked value, so {count} and {total} describe the same
// products.
constexpr AiText kDeadHeadline { "{count} Items (Locked: {total})", "{count} सामान (फंसी पूंजी: {total})" };
constexpr AiText kDeadRowDetail { "Sold: {sold} {unit} • In Stock: {stock} {unit}",
    "बिक्री: {sold} {unit} • बचा: {stock} {unit}", "Bikri: {sold} {unit} • Bacha: {stock} {unit}" };
constexpr AiText kDeadTip { "Prakoria Tip: Offer discounts or bundles to liquidate slow inventory and free cash.",
    "प्राकोरिया नीति: इस माल पर डिस्काउंट देकर रोकड़ तुरंत निकालें।",
    "Prakoria Tip: Is maal par discount ya offer dekar rokad (cash) turant nikaalein." };
constexpr AiText kDeadNone { "All items are selling quickly! No dead stock. 🎉",
    "सभी माल तेजी से बिक रहा है! कोई डेड स्टॉक नहीं। 🎉", "Sabhi maal tezi se bik raha hai! No dead stock. 🎉" };
constexpr AiText kDeadInventory { "Inventory", "स्टॉक देखें" };
constexpr AiText kDeadNewInvoice { "New Invoice", "नया बिल" };
// Bound as the query's LIMIT, so raising it changes the count and the locked total in the headline
// as well as the number of rows.
constexpr int kDeadRowsShown = 6;

// ---- Combos --------------------------------------------------------------------------------

constexpr AiText kComboTitle { "Smart Dead-Stock Bundle Offers 📦", "डेड स्टॉक कॉम्बो पैक आइडिया 📦",
    "Dead Stock Saver Combos 📦" };
constexpr AiText kComboHeadline { "{count} High-Yield Combos", "{count} कॉम्बो ऑफर तैयार",
    "{count} Smart Combos Generated" };
constexpr AiText kComboHealthy { "Inventory Turnover Healthy", "स्टॉक स्वस्थ है", "Stock Bilkul Healthy" };
constexpr AiText kComboDescription {
    "Pair slow-moving items with high-velocity anchors at a 30% bundle discount to unlock stuck working capital.",
    "धीमे बिकने वाले माल को तेज बिकने वाले सामान के साथ 30% कॉम्बो छूट पर जोड़ें और फंसी पूंजी निकालें।",
    "Slow moving maal ko top-selling items ke sath combine karke fasa hua capital liquidate karein."
};
// The single row shown when the advisor returns no combos, so that the card is not left without
// rows.
constexpr AiRowText kComboHealthyRow { { "Reridard Catalog Turnover" },
    { "No heavily stuck dead-stock detected. Keep standard pricing." }, { "Healthy" } };

// ---- Markdown ladder -----------------------------------------------------------------------

constexpr AiText kLadderTitle { "Dead Stock Markdown & Liquidation Ladder 🏷️",
    "डेड स्टॉक क्लीयरेंस डिस्काउंट योजना 🏷️",
    "Purana Maal Clearance Discount Plan 🏷️" };
constexpr AiText kLadderHeadline { "Unlock ~{amount} Free Cash" };
constexpr AiText kLadderNone { "Zero Dead Stock Detected 🎉" };
constexpr AiText kLadderDescription {
    "Graduated markdown strategy: Liquidate slow-moving stock at 10-15% discount to unlock cash while ensuring "
    "selling price stays above purchase cost.",
    "चरणबद्ध छूट नीति: धीमे बिकने वाले माल को 10-15% छूट पर निकालें ताकि रोकड़ खुले और बिक्री मूल्य खरीद लागत से ऊपर रहे।",
    "Purana ruka maal 10-15% discount par nikal kar instant rokad unlock karein bina kisi nuksan ke."
};
constexpr AiText kLadderRowLabel { "{name} ({stock} Pcs)" };
constexpr AiText kLadderRowDetail { "Landed CP: {cost} • Curr SP: {price}" };
constexpr AiText kLadderRowValue { "Locked: {locked}" };
// Ten products are read and five are shown. The other five still count in the headline, so the two
// limits should not be merged.
constexpr int kLadderRowsRead = 10;
constexpr int kLadderRowsShown = 5;
// Share of the locked cost that the headline promises as cash: 10,000 locked reads as 8,800. The
// 12% left off lies within the 10-15% discount the description names.
constexpr double kLadderCashShare = 0.88;

// ---- Flash sale ----------------------------------------------------------------------------

constexpr AiText kFlashTitle { "Dead Inventory Clearance & Cash Unlocking", "डेड स्टॉक क्लीयरेंस और लिक्विडिटी प्लानर",
    "Dead Stock Clearance & Liquidity Unlocking" };
constexpr AiText kFlashHeadline { "{total} Trapped Capital to Unlock" };
constexpr AiText kFlashDescription {
    "Prakoria Arthashastra Law: Stagnant inventory is dead capital. Clearing non-moving stock at 8-10% above cost "
    "frees trapped working capital for fast-moving items.",
    "प्राकोरिया अर्थशास्त्र नियम: रुका हुआ माल मरी हुई पूंजी है। न बिकने वाले माल को लागत से 8-10% ऊपर निकालकर फंसी कार्यशील पूंजी तेज "
    "बिकने वाले सामान के लिए खाली करें।",
    "Prakoria Principle: Rukka hua stock capital sinkhole hai. Purchase cost se 8% margin safe floor par flash sale "
    "chala kar trapped rokad unlock karein:"
};
constexpr AiText kFlashRowDetail { "Stock: {stock} units | MRP: {price}" };
constexpr AiText kFlashRowValue { "Offer {offer} (-{discount}%)" };
constexpr AiText kFlashPromoButton { "WhatsApp Promo" };
constexpr AiText kFlashPromo { "⚡ FLASH SALE at our store! Special discount on {name}: MRP {price} now only {offer}! "
                               "Limited stock of {stock} units remaining. Grab today!" };
constexpr AiText kFlashSampleLabel { "Premium Dry Fruit & Festive Box" };
constexpr AiText kFlashSampleDetail { "Stock: 45 units | MRP: {price} | Cost: {cost}" };
// The prices are typed into this text, unlike the row's, which come from the constants below. A
// change to the sample price or offer has to be made here too.
constexpr AiText kFlashSamplePromo {
    "⚡ Clearance Sale: Premium Festive Boxes now at flat ₹680 (MRP ₹850)! Valid till stocks last."
};
// The sample figures hang together: 45 units at a cost of 620 make the total of 27,900, and 680
// against 850 is the 20% off given in the sample row. The 45 stands in the detail text and the 20
// in the code, so changing one figure means checking the others.
constexpr double kFlashSamplePrice = 850.0;
constexpr double kFlashSampleCost = 620.0;
constexpr double kFlashSampleOffer = 680.0;
constexpr double kFlashSampleTotal = 27'900.0;
constexpr int kFlashRowsRead = 8;
// The offer floor over cost, the offer without a cost, the price assumed without one, and
// the capital of a unit without a cost, all against the price.
constexpr double kFlashOfferOverCost = 1.08;
constexpr double kFlashOfferOfPrice = 0.82;
constexpr double kFlashPriceOverCost = 1.3;
constexpr double kFlashCapitalOfPrice = 0.7;

// ---- Near-expiry radar ---------------------------------------------------------------------

constexpr AiText kExpiryTitle { "Near-Expiry Stock & Liquidation Radar ⏳", "एक्सपायरी स्टॉक व लिक्विडेशन रडार ⏳",
    "Stock Expiry Clearance Radar ⏳" };
constexpr AiText kExpiryHeadline { "{count} Batches Near Expiry ({total})" };
constexpr AiText kExpiryNone { "All Active Batches Fresh & Monitored ✨" };
constexpr AiText kExpiryDescription {
    "Prakoria Rule: Liquidate near-dated stock at a 20-30% tactical markdown now rather than absorbing 100% total "
    "write-off loss later.",
    "प्राकोरिया नियम: पास की एक्सपायरी वाले माल को अभी 20-30% छूट पर निकालें, बाद में 100% नुकसान उठाने से बेहतर है।",
    "Prakoria Niti: Expire hone se pehle flash discount ya combo offer dekar capital free karein, 100% loss se bachein:"
};
constexpr AiText kExpiryRowDetail { "{days} Days Left • {suggestion} ({stock} {unit} in stock)",
    "{days} दिन शेष • सुझाई गई छूट: {suggestion}" };
constexpr AiText kExpiryBundle { "15% Bundle Combo" };
constexpr AiText kExpiryClearance { "30% Clearance Discount" };
// Stock expiring within this many days is listed; from the bundle limit on a bundle does.
constexpr int kExpiryWindowDays = 90;
// The test is "more than": 22 days left suggests the bundle, 21 or fewer the clearance discount.
constexpr int kExpiryBundleAboveDays = 21;
constexpr int kExpiryRowsShown = 6;

// ---- Shrinkage -----------------------------------------------------------------------------

constexpr AiGuidanceCard kShrinkageCard {
    .title = { "Inventory Shrinkage & Loss Prevention 🛡️",
        "स्टॉक नुकसान व बर्बादी रोकथाम (Shrinkage Audit) 🛡️",
        "Stock Barbadi & Leakage Protection Audit 🛡️" },
    .headline = { "Zero-Shrinkage Protocol: 4 Core Controls Active", "शून्य बर्बादी नीति: सुरक्षा प्रोटोकॉल सक्रिय",
        "Zero Barbadi Niti: 4 Core Checks" },
    .description = { "MSME retail leakage typically accounts for 2-4% of turnover via transit damage, shelf expiry, "
                     "and unbilled shrinkage.",
        "किराना व रिटेल दुकानों में 2-4% नुकसान बर्बादी व चोरी से होता है। प्राकोरिया रोकथाम चेकलिस्ट:",
        "Retail dokan me 2-4% loss expiry aur damage se hota hai. Prakoria ke 4 suraksha niyam:" },
    .rows = { {
        { { "1. FIFO Shelf Rotation", "1. FIFO शेल्फ रोटेशन" },
            { "First-In First-Out: Display older stock in front to prevent shelf expiry",
                "पुराना माल आगे, नया माल पीछे रखें ताकि एक्सपायरी से पहले बिके" },
            { "Expiry Zero" } },
        { { "2. Weekly Physical Count", "2. साप्ताहिक फिजिकल स्टॉक मिलान" },
            { "Count top 20 high-value items every weekend against Tarvello digital ledger",
                "हर रविवार 20 हाई-वैल्यू आइटम्स की भौतिक गिनती टारवेलो ऐप से मिलाएं" },
            { "Tally 100%" } },
        { { "3. Immediate Vendor Claims", "3. डैमेज माल तुरंत सप्लायर रिटर्न" },
            { "Inspect carton delivery immediately and issue debit note for distributor credit",
                "पेटी खोलते ही टूटे सामान का डेबिट नोट बनाएं और सप्लायर से क्रेडिट लें" },
            { "Credit Note" } },
        { { "4. Cash Counter Audit", "4. गल्ला व काउंटर निगरानी" },
            { "Eliminate unrecorded transactions; issue digital QR invoices on every sale",
                "कच्ची पर्ची बंद करें; हर ग्राहक को डिजिटल क्यूआर बिल देकर गल्ला लॉक रखें" },
            { "Tamper Proof" } },
    } },
    .button = { "Inventory Audit" },
    .target = "/inventory",
    .color = kShrinkageBlue,
    .icon = "shield",
};

// Rounds to the nearest whole number, halves away from zero, so 2.5 reads "3". It also writes the
// advisor's rupees and the discount percent. Use it for display alone; the sums keep the exact
// values.
QString stockWhole(double value)
{
    return QString::number(std::llround(value));
}

// The shortest text of a real number, keeping ".0" on a whole one (12 reads "12.0").
QString plainNumber(double value)
{
    // The shortest form keeps 12.5 as "12.5" and does not pad it. A very large number comes with
    // an exponent, such as "1e+20", and is left alone, since ".0" after an exponent would not be a
    // number.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

// Ranks the active products in stock by units sold, fewest first, and among equals puts the larger
// stock first. It is a ranking without a sales threshold or a period, so the all-clear text
// appears only when no active product has stock. requireSaleTotals has to run before the query,
// which reads sale_totals; a product with no totals there counts as 0 sold.
AiQueryResult _executeDeadStock(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // Sold is what posted sales took (a cancelled bill or a draft sold nothing), whoever
    requireSaleTotals(*context.database);
    // billed it: the kept per-product totals of posted sales.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT p.id, p.name, p.current_stock, p.unit, COALESCE(p.purchase_price, 0), "
                       "COALESCE(p.selling_price, 0), COALESCE((SELECT SUM(s.quantity) FROM sale_totals s WHERE "
                       "s.product_id = p.id), 0) AS total_sold FROM products p WHERE ")
            + aiOwnerScanFilter(QStringLiteral("p.")) + QStringLiteral(" AND ")
            + aiActiveProductCondition(QStringLiteral("p."))
            + QStringLiteral(" AND p.current_stock > 0 ORDER BY total_sold ASC, p.current_stock DESC LIMIT ?"),
        { context.ownerId, kDeadRowsShown });

    AiQueryResult card = aiCard(context, kDeadStockRed, QStringLiteral("hourglass_bottom"));
    double total = 0.0;
    for (const sqlite::Row &row : rows) {
        const double stock = realOf(row.value(2));
        const QString unit = textOf(row.value(3), QStringLiteral("pcs"));
        const double cost = realOf(row.value(4));
        // The cost values the stock, and the selling price takes over where the cost is missing or
        // zero: cost 0, price 50 and 4 in stock lock 200. The query has already turned null prices
        // into 0, so one test covers both cases.
        const double locked = (cost > 0.0 ? cost : realOf(row.value(5))) * stock;
        total += locked;
        card.breakdownItems.append(aiRow(textOf(row.value(1)),
            aiFill(kDeadRowDetail.in(language),
                { { "sold", stockWhole(realOf(row.value(6))) }, { "stock", stockWhole(stock) }, { "unit", unit } }),
            context.money.format(locked)));
    }
    card.title = kDeadTitle.in(language);
    // The count and total come from the rows read, at most kDeadRowsShown of them.
    card.headline = aiFill(kDeadHeadline.in(language),
        { { "count", QString::number(static_cast<qsizetype>(rows.size())) },
            { "total", context.money.format(total) } });
    card.description = (rows.empty() ? kDeadNone : kDeadTip).in(language);
    AiAction inventory = aiNavigateButton(kDeadInventory.in(language), QStringLiteral("/items"));
    inventory.color = kDeadStockRed;
    card.actions.append(inventory);
    card.actions.append(aiNavigateButton(kDeadNewInvoice.in(language), QStringLiteral("/finance/add")));
    return card;
}

// Works on offers prepared by the advisor instead of querying products itself. Of each offer it
// reads the title, rationale, savings and promoPrice keys, so a rename on the advisor's side has
// to be matched here.
AiQueryResult _executeDeadStockCombo(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const std::vector<JsonMap> offers = PredictiveAdvisor::instance()->generateDeadStockCombos();

    AiQueryResult card = aiCard(context, kComboViolet, QStringLiteral("card_giftcard"));
    card.title = kComboTitle.in(language);
    // An empty list changes the headline and adds the one healthy row; the loop below then has
    // nothing to do. The description is the same in both cases.
    card.headline = offers.empty()
        ? kComboHealthy.in(language)
        : aiFill(kComboHeadline.in(language), { { "count", QString::number(static_cast<qsizetype>(offers.size())) } });
    card.description = kComboDescription.in(language);
    if (offers.empty())
        card.breakdownItems.append(aiRow(kComboHealthyRow.label.in(language), kComboHealthyRow.detail.in(language),
            kComboHealthyRow.value.in(language)));
    // The advisor's figures are its own rupees, not the settings' currency.
    for (const JsonMap &offer : offers)
        card.breakdownItems.append(aiRow(readString(offer, "title"),
            readString(offer, "rationale") + QStringLiteral(" (Savings: ₹") + stockWhole(readDouble(offer, "savings"))
                + QLatin1Char(')'),
            QStringLiteral("₹") + stockWhole(readDouble(offer, "promoPrice"))));
    card.actions.append(aiNavigateButton(QStringLiteral("Create Promo Offer"), QStringLiteral("/inventory")));
    return card;
}

// Values the largest stocks at cost and shows how much cash a markdown could free. The query
// admits only products with a purchase price above zero, so no fallback to the selling price is
// needed as in _executeDeadStock.
AiQueryResult _executeDeadStockMarkdownPlanner(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT name, purchase_price, selling_price, current_stock FROM products WHERE ")
            + aiOwnerScanFilter() + QStringLiteral(" AND ") + aiActiveProductCondition()
            + QStringLiteral(" AND current_stock > 0 AND purchase_price > 0 ORDER BY current_stock DESC LIMIT ?"),
        { context.ownerId, kLadderRowsRead });

    AiQueryResult card = aiCard(context, kClearanceBlue, QStringLiteral("sell"));
    double total = 0.0;
    for (const sqlite::Row &row : rows) {
        const double cost = realOf(row.value(1));
        const double stock = realOf(row.value(3));
        const double locked = cost * stock;
        // Added before the row limit is checked, so products six to ten still count in the
        // headline. Moving the check above this line would shrink the total to the rows shown.
        total += locked;
        if (card.breakdownItems.size() == kLadderRowsShown)
            continue;
        card.breakdownItems.append(aiRow(
            aiFill(kLadderRowLabel.in(language),
                { { "name", textOf(row.value(0), QStringLiteral("Item")) }, { "stock", plainNumber(stock) } }),
            aiFill(kLadderRowDetail.in(language),
                { { "cost", context.money.format(cost) }, { "price", context.money.format(realOf(row.value(2))) } }),
            aiFill(kLadderRowValue.in(language), { { "locked", context.money.format(locked) } })));
    }
    card.title = kLadderTitle.in(language);
    // Each row read has cost and stock above zero, so a total of zero here means the query found
    // no products.
    card.headline = total > 0.0
        ? aiFill(kLadderHeadline.in(language), { { "amount", context.money.format(total * kLadderCashShare) } })
        : kLadderNone.in(language);
    card.description = kLadderDescription.in(language);
    card.actions.append(aiNavigateButton(QStringLiteral("Create Clearance Bill"), QStringLiteral("/finance/add")));
    return card;
}

// Suggests an offer price for each of the largest stocks, with a ready promotion message per
// product. If there is nothing to offer, one labelled sample row takes the place of the list, so
// the card has at least one row.
AiQueryResult _executeDeadInventoryClearanceFlashSale(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    std::vector<sqlite::Row> rows;
    try {
        rows = context.database->select(
            QStringLiteral("SELECT name, current_stock, purchase_price, selling_price FROM products WHERE ")
                + aiOwnerScanFilter() + QStringLiteral(" AND ") + aiActiveProductCondition()
                + QStringLiteral(" AND current_stock > 0 ORDER BY current_stock DESC LIMIT ?"),
            { context.ownerId, kFlashRowsRead });
    } catch (const std::exception &) {
        // A failed query is treated like an empty stock list: the sample row is shown and the
        // error does not reach the caller, unlike in the other answers here that query the
        // database.
        rows.clear();
    }

    AiQueryResult card = aiCard(context, kClearanceBlue, QStringLiteral("flash_on"));
    // No phone is passed, as a promotion is not addressed to one customer. In contrast, the
    // recovery script hands its debtor's number to the same helper.
    const auto promoButton = [&](const QString &message) {
        AiAction promo = aiWhatsAppMessageButton(kFlashPromoButton.in(language), message);
        promo.color = kClearanceBlue;
        return promo;
    };
    double total = 0.0;
    for (const sqlite::Row &row : rows) {
        const QString name = textOf(row.value(0), QStringLiteral("Product"));
        const double stock = realOf(row.value(1));
        const double cost = realOf(row.value(2));
        // Only a null price is estimated from the cost; a stored zero stays zero. Cost 100 without
        // a price gives 130.
        const double price = row.value(3).isNull() ? kFlashPriceOverCost * cost : realOf(row.value(3));
        const double capital = cost > 0.0 ? cost : kFlashCapitalOfPrice * price;
        // With a cost the offer is 8% above it; without one it is 82% of the price, which is 18%
        // off. Cost 100 gives an offer of 108, whatever the selling price.
        const double offer = cost > 0.0 ? kFlashOfferOverCost * cost : kFlashOfferOfPrice * price;
        // Cost 100 and price 150 give an offer of 108 and (150 - 108) / 150 = 28%. The shown
        // percent is held between 10 and 30. The price test also avoids dividing by zero, and
        // without a price 15 is shown.
        const double discount = price > 0.0 ? std::clamp((price - offer) / price * 100.0, 10.0, 30.0) : 15.0;
        total += capital * stock;
        // One list fills the detail, the offer and the message, so the promotion quotes the same
        // price, offer and stock as the row it belongs to.
        const std::initializer_list<std::pair<const char *, QString>> values
            = { { "name", name }, { "stock", stockWhole(stock) }, { "price", context.money.format(price) },
                  { "offer", context.money.format(offer) }, { "discount", stockWhole(discount) } };
        AiBreakdownItem item
            = aiRow(name, aiFill(kFlashRowDetail.in(language), values), aiFill(kFlashRowValue.in(language), values));
        item.action = promoButton(aiFill(kFlashPromo.in(language), values));
        card.breakdownItems.append(item);
    }
    // Reached both when no active product has stock and when the query failed. The sample's total
    // replaces the zero sum, so the headline agrees with the row.
    if (rows.empty()) {
        // A sample shop's box, shown only to illustrate; its label says so.
        const std::initializer_list<std::pair<const char *, QString>> values
            = { { "price", context.money.format(kFlashSamplePrice) },
                  { "cost", context.money.format(kFlashSampleCost) },
                  { "offer", context.money.format(kFlashSampleOffer) }, { "discount", QStringLiteral("20") } };
        AiBreakdownItem item = aiRow(kAiExamplePrefix.in(language) + kFlashSampleLabel.in(language),
            aiFill(kFlashSampleDetail.in(language), values), aiFill(kFlashRowValue.in(language), values));
        item.action = promoButton(kFlashSamplePromo.in(language));
        card.breakdownItems.append(item);
        total = kFlashSampleTotal;
    }
    card.title = kFlashTitle.in(language);
    card.headline = aiFill(kFlashHeadline.in(language), { { "total", context.money.format(total) } });
    card.description = kFlashDescription.in(language);
    card.actions.append(aiNavigateButton(QStringLiteral("Inventory Catalog"), QStringLiteral("/inventory")));
    return card;
}

// Gathers the stock that expires within the window, earliest first, and suggests a bundle or a
// clearance by the days left. There is no lower date limit, so stock already past its date is
// listed too, ahead of the rest.
AiQueryResult _executeStockExpiryLiquidation(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const QDate today = platform::clock().now().date();
    // The dates are compared as text, so the limit runs to the last moment of the final day. From
    // 1 January 2025 it is 2025-04-01T23:59:59.999, which takes in both "2025-04-01" and a time
    // later on that day.
    const QString lastDay = isoDateText(today.addDays(kExpiryWindowDays)) + QStringLiteral("T23:59:59.999");
    // Used in both halves of the UNION. Each half has its own owner and date placeholders, hence
    // the owner and last day are bound twice, in that order, before the row limit. The ORDER BY
    // and LIMIT apply to the joined result, not to the second half. A product with any batch row,
    // even one with nothing left, stays out of the second half, so its stock is not counted twice.
    const QString owned = aiOwnerScanFilter(QStringLiteral("p.")) + QStringLiteral(" AND ")
        + aiActiveProductCondition(QStringLiteral("p."));
    // Each batch in stock by its own expiry date; a product kept without batches by its own.
    const std::vector<sqlite::Row> rows = context.database->select(
        QStringLiteral("SELECT p.name, p.unit, COALESCE(p.purchase_price, 0), COALESCE(p.selling_price, 0), "
                       "b.quantity AS stock, b.expiry_date AS expiry FROM product_batches b JOIN products p ON p.id = "
                       "b.product_id WHERE ")
            + owned
            + QStringLiteral(" AND b.quantity > 0 AND TRIM(COALESCE(b.expiry_date, '')) != '' AND b.expiry_date <= ? "
                             "UNION ALL SELECT p.name, p.unit, COALESCE(p.purchase_price, 0), "
                             "COALESCE(p.selling_price, 0), p.current_stock, p.expiry_date FROM products p WHERE ")
            + owned
            + QStringLiteral(
                " AND p.current_stock > 0 AND TRIM(COALESCE(p.expiry_date, '')) != '' AND p.expiry_date <= "
                "? AND NOT EXISTS (SELECT 1 FROM product_batches b WHERE b.product_id = p.id) "
                "ORDER BY expiry ASC LIMIT ?"),
        { context.ownerId, lastDay, context.ownerId, lastDay, kExpiryRowsShown });

    AiQueryResult card = aiCard(context, kExpiryOrange, QStringLiteral("timer"));
    double total = 0.0;
    // Counted apart from the rows read, because a row whose date cannot be parsed is skipped. The
    // headline uses this count, so it agrees with the rows shown and with the total.
    qsizetype listed = 0;
    for (const sqlite::Row &row : rows) {
        const auto expiry = parseIsoDate(textOf(row.value(5)));
        if (!expiry)
            continue;
        // A date already past gives a negative difference, which is shown as 0 days left and so
        // gets the clearance suggestion.
        const qint64 days = std::max<qint64>(today.daysTo(*expiry), 0);
        const double stock = realOf(row.value(4));
        const double cost = realOf(row.value(2));
        // As in _executeDeadStock, cost comes first and the selling price is the fallback. For a
        // batch the stock is that batch's quantity, while the prices are the product's.
        const double value = (cost > 0.0 ? cost : realOf(row.value(3))) * stock;
        total += value;
        ++listed;
        card.breakdownItems.append(aiRow(textOf(row.value(0), QStringLiteral("Stock Item")),
            aiFill(kExpiryRowDetail.in(language),
                { { "days", QString::number(days) },
                    { "suggestion", (days > kExpiryBundleAboveDays ? kExpiryBundle : kExpiryClearance).in(language) },
                    { "stock", stockWhole(stock) }, { "unit", textOf(row.value(1), QStringLiteral("pcs")) } }),
            context.money.format(value)));
    }
    card.title = kExpiryTitle.in(language);
    card.headline = listed == 0 ? kExpiryNone.in(language)
                                : aiFill(kExpiryHeadline.in(language),
                                    { { "count", QString::number(listed) }, { "total", context.money.format(total) } });
    card.description = kExpiryDescription.in(language);
    card.actions.append(aiNavigateButton(QStringLiteral("Inventory Batches"), QStringLiteral("/items")));
    return card;
}

AiQueryResult _executeShrinkageLossDetector(const AiHandlerContext &context)
{
    // The whole card comes from the constant above and no stock is read, so its text is the same
    // for each shop and changes only in kShrinkageCard.
    return aiGuidanceAnswer(context, kShrinkageCard);
}

} // namespace tarvello::detail
