// The answers on margins and pricing over a small real database under a standing clock:
// one table of edge cases, and each answer in each language.
#include "answer_cases.h"

#include "features/assistant/services/answers/margin_answers.h"

namespace tarvello {
namespace {

using test::utf8;
using Books = test::AnswerCaseTest;

// Products and their sales are seeded through priced and sold, which take the fixture itself as
// Books. Margins in these answers are the profit over the selling price, not over the cost: 80
// against 100 is 20.0%, not 25%. The limits differ from answer to answer, so the cases place
// products exactly on a limit as well as beside it.
class MarginAnswersTest : public test::AnswerCaseTest
{
};

// The id serves as the name too, so a row's label can be checked against the word used here. Stock
// matters to few checks and defaults to 10.
void priced(Books &t, const QString &id, double cost, double price, double stock = 10)
{
    t.item({ .id = id, .name = id, .stock = stock, .cost = cost, .price = price });
}

// `quantity` of a product sold on a bill of `status`.
void sold(Books &t, const QString &productId, double quantity, const QString &status = QStringLiteral("paid"))
{
    // The status is part of the bill's id so that one product can have a posted and a cancelled
    // bill side by side; a second call with the same product and status would produce the same id
    // again.
    const QString bill = QStringLiteral("bill-") + productId + status;
    // The bill's total is a fixed 100 whatever the quantity; the units and revenue checked below
    // come from the line, at 10 a unit.
    t.sale(bill, t.today(), 100, status);
    t.books.add(test::SeedLine { .invoiceId = bill, .productId = productId, .quantity = quantity, .unitPrice = 10 });
}

TEST_F(MarginAnswersTest, MarginAndPricingEdges)
{
    run({
        { "80 against 100 is a 20.0% margin; a price not above cost is never listed",
            [](Books &t) {
                priced(t, QStringLiteral("Good"), 80, 100);
                priced(t, QStringLiteral("Even"), 100, 100);
                priced(t, QStringLiteral("Loss"), 120, 100);
                // With a cost of 0 the margin would come out at 100% and head the list, so a
                // product without a purchase price is left out rather than ranked.
                priced(t, QStringLiteral("Free"), 0, 100);
            },
            &detail::_executeHighMargin,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Good" }));
                EXPECT_EQ(details(card), list({ "Cost: ₹80 → Sell: ₹100 • Profit: ₹20/pcs" }));
                EXPECT_EQ(values(card), list({ "20.0% margin" }));
                EXPECT_EQ(card.headline, QStringLiteral("1 High Margin Item"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/items"));
                EXPECT_EQ(card.actions[0].colorOn(0), 0xFF10B981u);
            } },
        { "no prices, no margins", nullptr, &detail::_executeHighMargin,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, QStringLiteral("No Margin Data Available"));
                EXPECT_EQ(
                    card.description, QStringLiteral("Add purchase and selling prices to products to view margins."));
            } },
        { "slim at 10.0 and 0.0, loss at -10.0 and -100.0, exactly 15 left out",
            [](Books &t) {
                priced(t, QStringLiteral("Slim"), 90, 100);
                priced(t, QStringLiteral("Flat"), 100, 100);
                priced(t, QStringLiteral("Over"), 110, 100, 2.5);
                // A selling price of 0 cannot be divided by, so the margin is stated as −100.0%
                // and the product counts among the losses.
                priced(t, QStringLiteral("Unpriced"), 50, 0);
                priced(t, QStringLiteral("Fifteen"), 85, 100);
                priced(t, QStringLiteral("Healthy"), 50, 100);
            },
            &detail::_executeMarginOptimizer,
            [](const AiQueryResult &card) {
                // Rows run from the worst margin up. Fifteen, at exactly 15.0%, is absent, so the
                // limit is strictly below 15. The loss label goes to negative margins: Flat at
                // 0.0% counts as slim.
                EXPECT_EQ(labels(card), list({ "Unpriced (Loss Making! 🚨)", "Over (Loss Making! 🚨)", "Flat", "Slim" }));
                EXPECT_EQ(values(card), list({ "-100.0% Margin", "-10.0% Margin", "0.0% Margin", "10.0% Margin" }));
                // Loss rows print the stock with its fraction; slim rows print the current price
                // and no stock.
                EXPECT_EQ(details(card)[1], utf8("CP: ₹110 | SP: ₹100 | Stock: 2.5"));
                EXPECT_EQ(details(card)[3], utf8("CP: ₹90 | Current: ₹100"));
                EXPECT_EQ(card.headline, utf8("2 Loss Items • 2 Slim Margins"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/inventory"));
            } },
        { "slim only", [](Books &t) { priced(t, QStringLiteral("Slim"), 90, 100); }, &detail::_executeMarginOptimizer,
            [](const AiQueryResult &card) { EXPECT_EQ(card.headline, QStringLiteral("1 Low Margin Item (<15%)")); } },
        { "all healthy", [](Books &t) { priced(t, QStringLiteral("Healthy"), 50, 100); },
            &detail::_executeMarginOptimizer,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, utf8("All Products Margins Healthy (>20%) ✨"));
                EXPECT_TRUE(card.breakdownItems.isEmpty());
            } },
        { "stars by price; no cost is a 22.5% cash cow",
            [](Books &t) {
                priced(t, QStringLiteral("Hero"), 70, 100);
                // Without a cost the margin is not computed as 100% but taken as 22.5%, which puts
                // the product among the cash cows. The high-margin answer drops such a product
                // instead.
                priced(t, QStringLiteral("Cow"), 0, 90);
                priced(t, QStringLiteral("Driver"), 80, 85);
                // At a price of 999 this product would come first; being inactive, it is not
                // listed.
                t.item({ .id = QStringLiteral("off"),
                    .name = QStringLiteral("Off"),
                    .stock = 1,
                    .cost = 1,
                    .price = 999,
                    .active = 0 });
            },
            &detail::_executeFastMovingHighMarginStars,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "#1 Hero", "#2 Cow", "#3 Driver" }));
                EXPECT_EQ(details(card),
                    list({ "🌟 Star Hero (High Profit) • Margin: 30.0% (CP: ₹70)",
                        "🐄 Cash Cow (Steady Volume) • Margin: 22.5% (CP: ₹0)",
                        "⚡ Volume Driver • Margin: 5.9% (CP: ₹80)" }));
                EXPECT_EQ(values(card), list({ "₹100", "₹90", "₹85" }));
                EXPECT_EQ(card.headline, QStringLiteral("Top 3 Products Generating Store Profits"));
            } },
        { "traps: under 8% and at least 5 sold by posted sales",
            [](Books &t) {
                priced(t, QStringLiteral("Trap"), 95, 100);
                sold(t, QStringLiteral("Trap"), 6);
                // The next three products each miss one condition. Eight has a margin of exactly
                // 8% despite 50 sold, Four has too few sold despite a margin of 1%, and Cancelled
                // has 3 posted units, its other 30 being on a cancelled bill; with those added it
                // would reach 33 and be listed.
                priced(t, QStringLiteral("Eight"), 92, 100);
                sold(t, QStringLiteral("Eight"), 50);
                priced(t, QStringLiteral("Four"), 99, 100);
                sold(t, QStringLiteral("Four"), 4);
                priced(t, QStringLiteral("Cancelled"), 99, 100);
                sold(t, QStringLiteral("Cancelled"), 3);
                sold(t, QStringLiteral("Cancelled"), 30, QStringLiteral("cancelled"));
            },
            &detail::_executeVolumeTrapDetector,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Trap (Volume Trap! ⚠️)" }));
                // Revenue is what the lines brought in, 6 × 10 = 60, and not 6 times the selling
                // price of 100, while the margin comes from the product's own prices: 5 / 100.
                EXPECT_EQ(details(card), list({ "Sold: 6.0 Units • Revenue: ₹60 • CP: ₹95" }));
                EXPECT_EQ(values(card), list({ "5.0% Margin" }));
                EXPECT_EQ(card.headline, QStringLiteral("1 Bestseller Earning < 8% Margin"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/reports"));
            } },
        { "no traps", nullptr, &detail::_executeVolumeTrapDetector,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, utf8("All Top Sellers Generate Healthy Margins (>12%) ✨"));
            } },
        { "a cost of exactly 85% of the price is squeezed, at 15.0% net",
            [](Books &t) {
                // This limit includes its own value: 85 is listed and 84 is not. The margin
                // optimizer treats the same 15.0% the other way and leaves it out.
                priced(t, QStringLiteral("Squeezed"), 85, 100);
                priced(t, QStringLiteral("Fine"), 84, 100);
            },
            &detail::_executeSupplierPriceVariance,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Squeezed (Margin Squeeze! ⚠️)" }));
                EXPECT_EQ(details(card), list({ "CP: ₹85 | Current SP: ₹100 | Net Margin: 15.0%" }));
                EXPECT_EQ(values(card), list({ "Hike Warning" }));
                EXPECT_EQ(card.headline, QStringLiteral("1 Product Pinched by Distributor Hikes"));
            } },
        { "the wholesale matrix is fixed", nullptr, &detail::_executeBulkDiscountBreakEvenMatrix,
            [](const AiQueryResult &card) {
                EXPECT_EQ(values(card)[3], utf8("₹ 220 / unit (-15.4% Max Discount)"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/inventory"));
                EXPECT_EQ(card.actions[0].colorOn(0), 0xFF2563EBu);
            } },
    });
}

TEST_F(MarginAnswersTest, FailuresReachTheCallerAndTextsFollowTheLanguage)
{
    priced(*this, QStringLiteral("Good"), 80, 100);
    const AiQueryResult hindi = ask(&detail::_executeHighMargin, AiLanguage::hindi);
    EXPECT_EQ(hindi.title, utf8("सबसे ज्यादा मुनाफे वाला सामान 💎"));
    EXPECT_EQ(hindi.headline, utf8("1 उच्च मार्जिन उत्पाद"));
    EXPECT_EQ(hindi.breakdownItems[0].detail, utf8("लागत: ₹80 → बिक्री: ₹100 • मुनाफा: ₹20/pcs"));
    EXPECT_EQ(hindi.description, utf8("प्राकोरिया नीति: इन उत्पादों को आगे रखें, इनमें प्रति यूनिट सबसे अधिक कमाई है।"));
    EXPECT_EQ(hindi.actions[0].label, utf8("स्टॉक देखें"));
    const AiQueryResult hinglish = ask(&detail::_executeHighMargin, AiLanguage::hinglish);
    EXPECT_EQ(hinglish.title, utf8("Sabse Zyada Munafewala Maal 💎"));
    EXPECT_EQ(hinglish.actions[0].label, QStringLiteral("Stock Dekhein"));
    // At 20.0% the product is a cash cow. The name of the kind stays English inside the Hindi
    // text, and the words for margin and cost change.
    EXPECT_EQ(ask(&detail::_executeFastMovingHighMarginStars, AiLanguage::hindi).breakdownItems[0].detail,
        utf8("🐄 Cash Cow (Steady Volume) • मुनाफा: 20.0% (क्रय: ₹80)"));
    const struct
    {
        test::Handler handler;
        // The titles stand in the order of the languages array below, and the two are paired by
        // index, so a change of order in one needs the same change in the other.
        std::array<const char *, 3> title;
    } titles[] = {
        { &detail::_executeMarginOptimizer,
            { "Margin Optimizer & Pricing Doctor 🩺",
                "मार्जिन डॉक्टर & प्राइजिंग प्लानर 🩺",
                "Margin Doctor & Price Diagnosis 🩺" } },
        { &detail::_executeFastMovingHighMarginStars,
            { "High-Margin Star Products & Cash Cows 🌟", "स्टार व सर्वाधिक मुनाफा देने वाले उत्पाद 🌟",
                "Star Products & High Profit Heroes 🌟" } },
        { &detail::_executeVolumeTrapDetector,
            { "Volume Trap Detector (High Sales, Low Margin) 🎯", "वॉल्यूम ट्रैप डिटेक्टर (बिक्री ज्यादा, मुनाफा कम) 🎯",
                "Volume Trap: High Velocity vs Margin Leak 🎯" } },
        { &detail::_executeSupplierPriceVariance,
            { "Supplier Price Variance & Cost Creep 📈", "सप्लायर भाव वृद्धि रडार (Cost Creep Radar) 📈",
                "Supplier Rate Hike & Cost Creep Radar 📈" } },
        { &detail::_executeBulkDiscountBreakEvenMatrix,
            { "Bulk Quantity Discount Break-Even & Safe Margin Floor",
                "थोक मात्रा छूट ब्रेक-इवन और न्यूनतम मार्जिन सुरक्षा सीमा",
                "Bulk Quantity Discount Matrix & Safe Margin Floor" } },
    };
    const std::array<AiLanguage, 3> languages = { AiLanguage::english, AiLanguage::hindi, AiLanguage::hinglish };
    for (const auto &c : titles)
        for (std::size_t i = 0; i < languages.size(); ++i)
            EXPECT_EQ(ask(c.handler, languages[i]).title, utf8(c.title[i]));
    // The one product has a margin of 20.0%, above the limit of 15, so this is the description for
    // a catalogue with nothing to list.
    EXPECT_EQ(ask(&detail::_executeMarginOptimizer, AiLanguage::hinglish).description,
        QStringLiteral("Aapke catalog ke margins healthy range me operate ho rahe hain."));

    // The rename comes last because the expectations above still read the product from this table.
    books.sql().exec(QStringLiteral("ALTER TABLE products RENAME TO gone"));
    for (const test::Handler handler :
        { &detail::_executeHighMargin, &detail::_executeMarginOptimizer, &detail::_executeFastMovingHighMarginStars,
            &detail::_executeVolumeTrapDetector, &detail::_executeSupplierPriceVariance })
        EXPECT_ANY_THROW(ask(handler));
    // The matrix needs no products table, so it still answers after the rename.
    EXPECT_NO_THROW(ask(&detail::_executeBulkDiscountBreakEvenMatrix));
}

} // namespace
} // namespace tarvello
