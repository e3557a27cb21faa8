// The answers on dead stock and stock loss over a small real database under a standing
// clock (15 March 2026, noon): one table of edge cases, and each answer in each language.
#include "answer_cases.h"

#include "features/assistant/services/answers/stock_answers.h"

namespace tarvello {
namespace {

using test::ScriptedAdvisor;
using test::utf8;
using Handler = AiQueryResult (*)(const AiHandlerContext &);
using Books = test::AnswerCaseTest;
using Item = test::AnswerCaseTest::Item;

class StockAnswersTest : public test::AnswerCaseTest
{
};

TEST_F(StockAnswersTest, DeadStockAndStockLossEdges)
{
    run({
        { "nothing active in stock: no rows, a zero headline",
            [](Books &t) {
                t.item({ .id = QStringLiteral("off"),
                    .name = QStringLiteral("Retired"),
                    .stock = 9,
                    .cost = 10,
                    .active = 0 });
                t.item({ .id = QStringLiteral("empty"), .name = QStringLiteral("Sold Out"), .stock = 0, .cost = 10 });
                t.item({ .id = QStringLiteral("theirs"),
                    .name = QStringLiteral("Theirs"),
                    .stock = 9,
                    .cost = 10,
                    .owner = QStringLiteral("owner-b") });
            },
            &detail::_executeDeadStock,
            [](const AiQueryResult &card) {
                EXPECT_TRUE(card.breakdownItems.isEmpty());
                EXPECT_EQ(card.headline, utf8("0 Items (Locked: ₹0)"));
                EXPECT_EQ(card.description, utf8("All items are selling quickly! No dead stock. 🎉"));
                ASSERT_EQ(card.actions.size(), 2);
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/items"));
                EXPECT_EQ(card.actions[0].colorOn(0), 0xFFEF4444u);
                EXPECT_FALSE(card.actions[1].color);
                EXPECT_EQ(card.actions[1].target, QStringLiteral("/finance/add"));
            } },
        { "unsold first, more stock first among equals; a cancelled sale sold nothing",
            [](Books &t) {
                t.item({ .id = QStringLiteral("a"), .name = QStringLiteral("Never Sold"), .stock = 5, .cost = 10 });
                // Valued at its selling price, having no cost.
                t.item(
                    { .id = QStringLiteral("b"), .name = QStringLiteral("Cancelled Only"), .stock = 8, .price = 20 });
                t.item({ .id = QStringLiteral("c"), .name = QStringLiteral("Few Left"), .stock = 2, .cost = 10 });
                t.item({ .id = QStringLiteral("d"),
                    .name = QStringLiteral("Many Left"),
                    .stock = 9,
                    .cost = 10,
                    .unit = QStringLiteral("kg") });
                t.sale(QStringLiteral("s1"), t.today(), 100);
                t.line(QStringLiteral("s1"), QStringLiteral("c"), 3);
                t.line(QStringLiteral("s1"), QStringLiteral("d"), 3);
                t.sale(QStringLiteral("x"), t.today(), 100, QStringLiteral("cancelled"));
                t.line(QStringLiteral("x"), QStringLiteral("b"), 5);
                t.sale(QStringLiteral("dr"), t.today(), 100, QStringLiteral("draft"));
                t.line(QStringLiteral("dr"), QStringLiteral("a"), 5);
            },
            &detail::_executeDeadStock,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Cancelled Only", "Never Sold", "Many Left", "Few Left" }));
                EXPECT_EQ(details(card),
                    list({ "Sold: 0 pcs • In Stock: 8 pcs", "Sold: 0 pcs • In Stock: 5 pcs",
                        "Sold: 3 kg • In Stock: 9 kg", "Sold: 3 pcs • In Stock: 2 pcs" }));
                EXPECT_EQ(values(card), list({ "₹160", "₹50", "₹90", "₹20" }));
                EXPECT_EQ(card.headline, utf8("4 Items (Locked: ₹320)"));
                EXPECT_EQ(card.description,
                    QStringLiteral("Prakoria Tip: Offer discounts or bundles to liquidate slow inventory and free "
                                   "cash."));
            } },
        { "the list stops at six",
            [](Books &t) {
                for (int i = 0; i < 8; ++i)
                    t.item({ .id = QStringLiteral("p%1").arg(i),
                        .name = QStringLiteral("P%1").arg(i),
                        .stock = 1.0 + i,
                        .cost = 1 });
            },
            &detail::_executeDeadStock,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.breakdownItems.size(), 6);
                EXPECT_EQ(card.breakdownItems[0].label, QStringLiteral("P7"));
            } },
        { "no offers: the healthy row",
            [](Books &) { PredictiveAdvisor::setInstance(std::make_shared<ScriptedAdvisor>(test::scanOf(0, 0))); },
            &detail::_executeDeadStockCombo,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, QStringLiteral("Inventory Turnover Healthy"));
                EXPECT_EQ(labels(card), list({ "Reridard Catalog Turnover" }));
                EXPECT_EQ(values(card), list({ "Healthy" }));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/inventory"));
            } },
        { "offers in the advisor's order with whole rupees",
            [](Books &) {
                PredictiveAdvisor::setInstance(std::make_shared<ScriptedAdvisor>(test::scanOf(0, 0),
                    std::vector<JsonMap> { { { "title", "Tea + Biscuit" }, { "rationale", "Pair them." },
                                               { "savings", 30.4 }, { "promoPrice", 70.5 } },
                        { { "title", "Soap + Oil" }, { "rationale", "Move soap." }, { "savings", 12 },
                            { "promoPrice", 40 } } }));
            },
            &detail::_executeDeadStockCombo,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, QStringLiteral("2 High-Yield Combos"));
                EXPECT_EQ(labels(card), list({ "Tea + Biscuit", "Soap + Oil" }));
                EXPECT_EQ(details(card)[0], utf8("Pair them. (Savings: ₹30)"));
                EXPECT_EQ(values(card), list({ "₹71", "₹40" }));
            } },
        { "ten of eleven read, five shown, 88% of all ten",
            [](Books &t) {
                for (int i = 1; i <= 11; ++i)
                    t.item({ .id = QStringLiteral("m%1").arg(i),
                        .name = QStringLiteral("M%1").arg(i),
                        .stock = static_cast<double>(i),
                        .cost = 10,
                        .price = 15 });
                t.item({ .id = QStringLiteral("free"), .name = QStringLiteral("Free"), .stock = 500, .cost = 0 });
            },
            &detail::_executeDeadStockMarkdownPlanner,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, utf8("Unlock ~₹572 Free Cash"));
                ASSERT_EQ(card.breakdownItems.size(), 5);
                EXPECT_EQ(card.breakdownItems[0].label, QStringLiteral("M11 (11.0 Pcs)"));
                EXPECT_EQ(card.breakdownItems[0].detail, utf8("Landed CP: ₹10 • Curr SP: ₹15"));
                EXPECT_EQ(card.breakdownItems[0].value, utf8("Locked: ₹110"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/add"));
            } },
        { "a part stock reads as its shortest number",
            [](Books &t) {
                t.item({ .id = QStringLiteral("h"), .name = QStringLiteral("Half"), .stock = 2.5, .cost = 4 });
            },
            &detail::_executeDeadStockMarkdownPlanner,
            [](const AiQueryResult &card) { EXPECT_EQ(labels(card), list({ "Half (2.5 Pcs)" })); } },
        { "no stock with a cost: zero dead stock", nullptr, &detail::_executeDeadStockMarkdownPlanner,
            [](const AiQueryResult &card) { EXPECT_EQ(card.headline, utf8("Zero Dead Stock Detected 🎉")); } },
        { "flash-sale offers over cost, of the price without one, and floored at 10%",
            [](Books &t) {
                t.item({ .id = QStringLiteral("k"),
                    .name = QStringLiteral("Kaju"),
                    .stock = 10,
                    .cost = 100,
                    .price = 150 });
                t.item({ .id = QStringLiteral("b"),
                    .name = QStringLiteral("Badam"),
                    .stock = 5,
                    .cost = 0,
                    .price = 200 });
                t.item({ .id = QStringLiteral("p"),
                    .name = QStringLiteral("Pista"),
                    .stock = 2,
                    .cost = 100,
                    .price = 105 });
            },
            &detail::_executeDeadInventoryClearanceFlashSale,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Kaju", "Badam", "Pista" }));
                EXPECT_EQ(values(card), list({ "Offer ₹108 (-28%)", "Offer ₹164 (-18%)", "Offer ₹108 (-10%)" }));
                EXPECT_EQ(details(card)[0], utf8("Stock: 10 units | MRP: ₹150"));
                // Capital: 100 x 10, 140 x 5 and 100 x 2.
                EXPECT_EQ(card.headline, utf8("₹1,900 Trapped Capital to Unlock"));
                const AiAction &promo = *card.breakdownItems[0].action;
                EXPECT_EQ(promo.type, AiActionType::whatsapp);
                EXPECT_EQ(promo.label, QStringLiteral("WhatsApp Promo"));
                EXPECT_TRUE(promo.target.isEmpty());
                EXPECT_EQ(promo.message,
                    utf8("⚡ FLASH SALE at our store! Special discount on Kaju: MRP ₹150 now only ₹108! Limited "
                         "stock of 10 units remaining. Grab today!"));
                EXPECT_EQ(promo.colorOn(0), 0xFF2563EBu);
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/inventory"));
            } },
        { "no stock: the example box, marked as one", nullptr, &detail::_executeDeadInventoryClearanceFlashSale,
            [](const AiQueryResult &card) {
                ASSERT_EQ(card.breakdownItems.size(), 1);
                EXPECT_EQ(card.breakdownItems[0].label, QStringLiteral("Example: Premium Dry Fruit & Festive Box"));
                EXPECT_EQ(card.breakdownItems[0].detail, utf8("Stock: 45 units | MRP: ₹850 | Cost: ₹620"));
                EXPECT_EQ(card.breakdownItems[0].value, utf8("Offer ₹680 (-20%)"));
                EXPECT_EQ(card.breakdownItems[0].action->message,
                    utf8("⚡ Clearance Sale: Premium Festive Boxes now at flat ₹680 (MRP ₹850)! Valid till stocks "
                         "last."));
                EXPECT_EQ(card.headline, utf8("₹27,900 Trapped Capital to Unlock"));
            } },
        { "an unreadable catalogue gives the example too",
            [](Books &t) { t.books.sql().exec(QStringLiteral("ALTER TABLE products RENAME TO gone")); },
            &detail::_executeDeadInventoryClearanceFlashSale,
            [](const AiQueryResult &card) { EXPECT_EQ(card.headline, utf8("₹27,900 Trapped Capital to Unlock")); } },
        { "batches by their expiry dates, nearest first; a product without batches by its own",
            [](Books &t) {
                t.item({ .id = QStringLiteral("syrup"),
                    .name = QStringLiteral("Syrup"),
                    .stock = 13,
                    .cost = 50,
                    .unit = QStringLiteral("btl") });
                t.batch(QStringLiteral("syrup"), 4, QStringLiteral("2026-03-25"), QStringLiteral("S10"));
                t.batch(QStringLiteral("syrup"), 6, QStringLiteral("2026-04-24T00:00:00.000"), QStringLiteral("S40"));
                t.batch(QStringLiteral("syrup"), 3, QStringLiteral("2026-07-01"), QStringLiteral("LATE"));
                t.batch(QStringLiteral("syrup"), 0, QStringLiteral("2026-03-20"), QStringLiteral("GONE"));
                // Past its date: no days left. Valued at its selling price, having no cost.
                t.item({ .id = QStringLiteral("balm"),
                    .name = QStringLiteral("Old Balm"),
                    .stock = 2,
                    .price = 30,
                    .expiry = QStringLiteral("2026-03-10") });
                t.item({ .id = QStringLiteral("rice"), .name = QStringLiteral("Rice"), .stock = 100, .cost = 40 });
                t.item({ .id = QStringLiteral("theirs"),
                    .name = QStringLiteral("Theirs"),
                    .stock = 5,
                    .cost = 5,
                    .expiry = QStringLiteral("2026-03-16"),
                    .owner = QStringLiteral("owner-b") });
            },
            &detail::_executeStockExpiryLiquidation,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Old Balm", "Syrup", "Syrup" }));
                EXPECT_EQ(details(card),
                    list({ "0 Days Left • 30% Clearance Discount (2 pcs in stock)",
                        "10 Days Left • 30% Clearance Discount (4 btl in stock)",
                        "40 Days Left • 15% Bundle Combo (6 btl in stock)" }));
                EXPECT_EQ(values(card), list({ "₹60", "₹200", "₹300" }));
                EXPECT_EQ(card.headline, utf8("3 Batches Near Expiry (₹560)"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/items"));
            } },
        { "21 days left still clears, 22 bundles",
            [](Books &t) {
                t.item({ .id = QStringLiteral("a"),
                    .name = QStringLiteral("A"),
                    .stock = 1,
                    .cost = 1,
                    .expiry = QStringLiteral("2026-04-05") });
                t.item({ .id = QStringLiteral("b"),
                    .name = QStringLiteral("B"),
                    .stock = 1,
                    .cost = 1,
                    .expiry = QStringLiteral("2026-04-06") });
            },
            &detail::_executeStockExpiryLiquidation,
            [](const AiQueryResult &card) {
                EXPECT_EQ(details(card),
                    list({ "21 Days Left • 30% Clearance Discount (1 pcs in stock)",
                        "22 Days Left • 15% Bundle Combo (1 pcs in stock)" }));
            } },
        { "nothing near expiry",
            [](Books &t) {
                t.item({ .id = QStringLiteral("rice"), .name = QStringLiteral("Rice"), .stock = 100, .cost = 40 });
                t.item({ .id = QStringLiteral("far"),
                    .name = QStringLiteral("Far"),
                    .stock = 1,
                    .cost = 1,
                    .expiry = QStringLiteral("2026-06-14") });
            },
            &detail::_executeStockExpiryLiquidation,
            [](const AiQueryResult &card) {
                EXPECT_TRUE(card.breakdownItems.isEmpty());
                EXPECT_EQ(card.headline, utf8("All Active Batches Fresh & Monitored ✨"));
            } },
        { "the shrinkage checklist is fixed", nullptr, &detail::_executeShrinkageLossDetector,
            [](const AiQueryResult &card) {
                EXPECT_EQ(values(card), list({ "Expiry Zero", "Tally 100%", "Credit Note", "Tamper Proof" }));
                EXPECT_EQ(card.actions[0].label, QStringLiteral("Inventory Audit"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/inventory"));
            } },
    });
}

TEST_F(StockAnswersTest, FailuresReachTheCallerExceptTheFlashSale)
{
    books.sql().exec(QStringLiteral("ALTER TABLE products RENAME TO gone"));
    for (const Handler handler : { &detail::_executeDeadStock, &detail::_executeDeadStockMarkdownPlanner,
             &detail::_executeStockExpiryLiquidation })
        EXPECT_ANY_THROW(ask(handler));
    EXPECT_NO_THROW(ask(&detail::_executeDeadInventoryClearanceFlashSale));
}

TEST_F(StockAnswersTest, RowTextsFollowTheLanguage)
{
    item({ .id = QStringLiteral("syrup"), .name = QStringLiteral("Syrup"), .stock = 4, .cost = 50 });
    batch(QStringLiteral("syrup"), 4, QStringLiteral("2026-03-25"));
    EXPECT_EQ(ask(&detail::_executeStockExpiryLiquidation, AiLanguage::hindi).breakdownItems[0].detail,
        utf8("10 दिन शेष • सुझाई गई छूट: 30% Clearance Discount"));
    const AiQueryResult dead = ask(&detail::_executeDeadStock, AiLanguage::hindi);
    EXPECT_EQ(dead.headline, utf8("1 सामान (फंसी पूंजी: ₹200)"));
    EXPECT_EQ(dead.breakdownItems[0].detail, utf8("बिक्री: 0 pcs • बचा: 4 pcs"));
    EXPECT_EQ(dead.actions[0].label, utf8("स्टॉक देखें"));
    EXPECT_EQ(dead.actions[1].label, utf8("नया बिल"));
    const AiQueryResult hinglish = ask(&detail::_executeDeadStock, AiLanguage::hinglish);
    EXPECT_EQ(hinglish.breakdownItems[0].detail, QStringLiteral("Bikri: 0 pcs • Bacha: 4 pcs"));
    EXPECT_EQ(hinglish.actions[0].label, QStringLiteral("Inventory"));
    EXPECT_EQ(ask(&detail::_executeShrinkageLossDetector, AiLanguage::hindi).breakdownItems[1].detail,
        utf8("हर रविवार 20 हाई-वैल्यू आइटम्स की भौतिक गिनती टारवेलो ऐप से मिलाएं"));
    EXPECT_EQ(ask(&detail::_executeShrinkageLossDetector, AiLanguage::hinglish).breakdownItems[1].label,
        QStringLiteral("2. Weekly Physical Count"));
}

struct StockLanguageCase
{
    Handler handler;
    // English, Hindi and Hinglish over empty books (combos: an advisor with none).
    std::array<const char *, 3> title;
    std::array<const char *, 3> headline;
    std::array<const char *, 3> description;
};

class StockAnswerLanguagesTest : public StockAnswersTest, public ::testing::WithParamInterface<StockLanguageCase>
{
};

TEST_P(StockAnswerLanguagesTest, TextsInEachLanguage)
{
    PredictiveAdvisor::setInstance(std::make_shared<ScriptedAdvisor>(test::scanOf(0, 0)));
    const StockLanguageCase &c = GetParam();
    const std::array<AiLanguage, 3> languages = { AiLanguage::english, AiLanguage::hindi, AiLanguage::hinglish };
    for (std::size_t i = 0; i < languages.size(); ++i) {
        SCOPED_TRACE(i);
        const AiQueryResult card = ask(c.handler, languages[i]);
        EXPECT_EQ(card.title, utf8(c.title[i]));
        EXPECT_EQ(card.headline, utf8(c.headline[i]));
        EXPECT_EQ(card.description, utf8(c.description[i]));
        EXPECT_EQ(card.query, QStringLiteral("question"));
    }
}

INSTANTIATE_TEST_SUITE_P(AllAnswers, StockAnswerLanguagesTest,
    ::testing::Values(
        StockLanguageCase { &detail::_executeDeadStock,
            { "Dead Stock & Slow Moving Items", "रुका हुआ और मंद गति का सामान", "Dead Stock & Slow Moving Items" },
            { "0 Items (Locked: ₹0)", "0 सामान (फंसी पूंजी: ₹0)", "0 Items (Locked: ₹0)" },
            { "All items are selling quickly! No dead stock. 🎉", "सभी माल तेजी से बिक रहा है! कोई डेड स्टॉक नहीं। 🎉",
                "Sabhi maal tezi se bik raha hai! No dead stock. 🎉" } },
        StockLanguageCase { &detail::_executeDeadStockCombo,
            { "Smart Dead-Stock Bundle Offers 📦", "डेड स्टॉक कॉम्बो पैक आइडिया 📦", "Dead Stock Saver Combos 📦" },
            { "Inventory Turnover Healthy", "स्टॉक स्वस्थ है", "Stock Bilkul Healthy" },
            { "Pair slow-moving items with high-velocity anchors at a 30% bundle discount to unlock stuck working "
              "capital.",
                "धीमे बिकने वाले माल को तेज बिकने वाले सामान के साथ 30% कॉम्बो छूट पर जोड़ें और फंसी पूंजी निकालें।",
                "Slow moving maal ko top-selling items ke sath combine karke fasa hua capital liquidate karein." } },
        StockLanguageCase { &detail::_executeDeadStockMarkdownPlanner,
            { "Dead Stock Markdown & Liquidation Ladder 🏷️",
                "डेड स्टॉक क्लीयरेंस डिस्काउंट योजना "
                "🏷️",
                "Purana Maal Clearance Discount Plan 🏷️" },
            { "Zero Dead Stock Detected 🎉", "Zero Dead Stock Detected 🎉", "Zero Dead Stock Detected 🎉" },
            { "Graduated markdown strategy: Liquidate slow-moving stock at 10-15% discount to unlock cash while "
              "ensuring selling price stays above purchase cost.",
                "चरणबद्ध छूट नीति: धीमे बिकने वाले माल को 10-15% छूट पर निकालें ताकि रोकड़ खुले और बिक्री मूल्य खरीद लागत से ऊपर रहे।",
                "Purana ruka maal 10-15% discount par nikal kar instant rokad unlock karein bina kisi nuksan ke." } },
        StockLanguageCase { &detail::_executeDeadInventoryClearanceFlashSale,
            { "Dead Inventory Clearance & Cash Unlocking", "डेड स्टॉक क्लीयरेंस और लिक्विडिटी प्लानर",
                "Dead Stock Clearance & Liquidity Unlocking" },
            { "₹27,900 Trapped Capital to Unlock", "₹27,900 Trapped Capital to Unlock",
                "₹27,900 Trapped Capital to Unlock" },
            { "Prakoria Arthashastra Law: Stagnant inventory is dead capital. Clearing non-moving stock at 8-10% "
              "above cost frees trapped working capital for fast-moving items.",
                "प्राकोरिया अर्थशास्त्र नियम: रुका हुआ माल मरी हुई पूंजी है। न बिकने वाले माल को लागत से 8-10% ऊपर निकालकर फंसी "
                "कार्यशील "
                "पूंजी तेज बिकने वाले सामान के लिए खाली करें।",
                "Prakoria Principle: Rukka hua stock capital sinkhole hai. Purchase cost se 8% margin safe floor par "
                "flash sale chala kar trapped rokad unlock karein:" } },
        StockLanguageCase { &detail::_executeStockExpiryLiquidation,
            { "Near-Expiry Stock & Liquidation Radar ⏳", "एक्सपायरी स्टॉक व लिक्विडेशन रडार ⏳",
                "Stock Expiry Clearance Radar ⏳" },
            { "All Active Batches Fresh & Monitored ✨", "All Active Batches Fresh & Monitored ✨",
                "All Active Batches Fresh & Monitored ✨" },
            { "Prakoria Rule: Liquidate near-dated stock at a 20-30% tactical markdown now rather than absorbing "
              "100% total write-off loss later.",
                "प्राकोरिया नियम: पास की एक्सपायरी वाले माल को अभी 20-30% छूट पर निकालें, बाद में 100% नुकसान उठाने से बेहतर है।",
                "Prakoria Niti: Expire hone se pehle flash discount ya combo offer dekar capital free karein, 100% "
                "loss se bachein:" } },
        StockLanguageCase { &detail::_executeShrinkageLossDetector,
            { "Inventory Shrinkage & Loss Prevention 🛡️",
                "स्टॉक नुकसान व बर्बादी रोकथाम (Shrinkage Audit) "
                "🛡️",
                "Stock Barbadi & Leakage Protection Audit 🛡️" },
            { "Zero-Shrinkage Protocol: 4 Core Controls Active", "शून्य बर्बादी नीति: सुरक्षा प्रोटोकॉल सक्रिय",
                "Zero Barbadi Niti: 4 Core Checks" },
            { "MSME retail leakage typically accounts for 2-4% of turnover via transit damage, shelf expiry, and "
              "unbilled shrinkage.",
                "किराना व रिटेल दुकानों में 2-4% नुकसान बर्बादी व चोरी से होता है। प्राकोरिया रोकथाम चेकलिस्ट:",
                "Retail dokan me 2-4% loss expiry aur damage se hota hai. Prakoria ke 4 suraksha niyam:" } }),
    [](const ::testing::TestParamInfo<StockLanguageCase> &param) {
        return test::paramCaseName(param.index, param.param.title[0]);
    });

} // namespace
} // namespace tarvello
