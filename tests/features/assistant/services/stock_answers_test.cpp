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

// Checks the answers on dead stock, stock loss, reordering, festivals and supplier payments by
// running each handler over rows seeded for one case and reading the card it returns. Two tests
// hold tables of edge cases, each with a seeding step, a handler and a check. Answers that rest on
// predictions read a scripted advisor, which has to be set before the handler runs. A
// parameterised suite then asks each handler for its texts in three languages over empty books.
// Further tests cover failing reads and the row texts that need seeded stock.
class StockAnswersTest : public test::AnswerCaseTest
{
};

// Covers the answers about goods that do not sell: the dead stock list, combos, markdowns, the
// flash sale, near expiry and the loss checklist. They value goods without a cost differently, so
// a change to one handler's rule should not be copied to the others without looking at its cases.
TEST_F(StockAnswersTest, DeadStockAndStockLossEdges)
{
    // Each entry holds a name, a seeding function, the handler and the check. The seed is nullptr
    // where the case wants empty books. Ids such as "a" recur between entries and the checks list
    // only an entry's own rows, so each case relies on starting without the rows of the one
    // before.
    run({
        { "nothing active in stock: no rows, a zero headline",
            [](Books &t) {
                // Three products that each fail one condition: this one is inactive, the next has
                // no stock and the last belongs to another account. The first and last have 9 in
                // stock, so a missed filter would show as a row.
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
                // The headline keeps its usual form at zero, while the description switches to the
                // good-news text.
                EXPECT_EQ(card.headline, utf8("0 Items (Locked: ₹0)"));
                EXPECT_EQ(card.description, utf8("All items are selling quickly! No dead stock. 🎉"));
                ASSERT_EQ(card.actions.size(), 2);
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/items"));
                EXPECT_EQ(card.actions[0].colorOn(0), 0xFFEF4444u);
                // The second button carries no colour of its own, unlike the first.
                EXPECT_FALSE(card.actions[1].color);
                EXPECT_EQ(card.actions[1].target, QStringLiteral("/finance/add"));
            } },
        { "unsold first, more stock first among equals; a cancelled sale sold nothing",
            [](Books &t) {
                // Its only line is on the draft bill below, so it must still read as unsold.
                t.item({ .id = QStringLiteral("a"), .name = QStringLiteral("Never Sold"), .stock = 5, .cost = 10 });
                // Valued at its selling price, having no cost.
                t.item(
                    { .id = QStringLiteral("b"), .name = QStringLiteral("Cancelled Only"), .stock = 8, .price = 20 });
                // This product and the next sold 3 each, so only their stock, 2 against 9, can
                // decide their order.
                t.item({ .id = QStringLiteral("c"), .name = QStringLiteral("Few Left"), .stock = 2, .cost = 10 });
                t.item({ .id = QStringLiteral("d"),
                    .name = QStringLiteral("Many Left"),
                    .stock = 9,
                    .cost = 10,
                    .unit = QStringLiteral("kg") });
                t.sale(QStringLiteral("s1"), t.today(), 100);
                t.line(QStringLiteral("s1"), QStringLiteral("c"), 3);
                t.line(QStringLiteral("s1"), QStringLiteral("d"), 3);
                // If the cancelled bill counted, "Cancelled Only" would show 5 sold and drop
                // behind the others. The draft bill tests the same for "Never Sold".
                t.sale(QStringLiteral("x"), t.today(), 100, QStringLiteral("cancelled"));
                t.line(QStringLiteral("x"), QStringLiteral("b"), 5);
                t.sale(QStringLiteral("dr"), t.today(), 100, QStringLiteral("draft"));
                t.line(QStringLiteral("dr"), QStringLiteral("a"), 5);
            },
            &detail::_executeDeadStock,
            [](const AiQueryResult &card) {
                // Fewest sold comes first: the two unsold ones, 8 in stock before 5, then the two
                // with 3 sold, 9 in stock before 2.
                EXPECT_EQ(labels(card), list({ "Cancelled Only", "Never Sold", "Many Left", "Few Left" }));
                EXPECT_EQ(details(card),
                    list({ "Sold: 0 pcs • In Stock: 8 pcs", "Sold: 0 pcs • In Stock: 5 pcs",
                        "Sold: 3 kg • In Stock: 9 kg", "Sold: 3 pcs • In Stock: 2 pcs" }));
                // Stock times cost: 5 x 10, 9 x 10 and 2 x 10. The product without a cost uses its
                // full selling price, 8 x 20 = 160. Together they make the 320 of the headline.
                EXPECT_EQ(values(card), list({ "₹160", "₹50", "₹90", "₹20" }));
                EXPECT_EQ(card.headline, utf8("4 Items (Locked: ₹320)"));
                EXPECT_EQ(card.description,
                    QStringLiteral("Prakoria Tip: Offer discounts or bundles to liquidate slow inventory and free "
                                   "cash."));
            } },
        { "the list stops at six",
            [](Books &t) {
                // Stocks run from 1 to 8 with nothing sold, so the order rests on stock alone and
                // P7, with 8, leads.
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
                // With no offers the card still has one row, so the answer is never an empty list
                // here.
                EXPECT_EQ(card.headline, QStringLiteral("Inventory Turnover Healthy"));
                EXPECT_EQ(labels(card), list({ "Reridard Catalog Turnover" }));
                EXPECT_EQ(values(card), list({ "Healthy" }));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/inventory"));
            } },
        { "offers in the advisor's order with whole rupees",
            [](Books &) {
                // The offers are plain JSON maps read by key, so the keys here must match those
                // the handler looks up. The part rupees are there for the rounding.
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
                // Savings of 30.4 round down to ₹30, and the price of 70.5 rounds up to ₹71.
                EXPECT_EQ(details(card)[0], utf8("Pair them. (Savings: ₹30)"));
                EXPECT_EQ(values(card), list({ "₹71", "₹40" }));
            } },
        { "ten of eleven read, five shown, 88% of all ten",
            [](Books &t) {
                // Eleven products with stocks 1 to 11 at cost 10, so it shows in the total whether
                // the smallest one was read.
                for (int i = 1; i <= 11; ++i)
                    t.item({ .id = QStringLiteral("m%1").arg(i),
                        .name = QStringLiteral("M%1").arg(i),
                        .stock = static_cast<double>(i),
                        .cost = 10,
                        .price = 15 });
                // The largest stock by far but without a cost. It must be left out, where the dead
                // stock list would have used the selling price.
                t.item({ .id = QStringLiteral("free"), .name = QStringLiteral("Free"), .stock = 500, .cost = 0 });
            },
            &detail::_executeDeadStockMarkdownPlanner,
            [](const AiQueryResult &card) {
                // The ten largest stocks, 2 to 11, add up to 65, so 650 is locked and 88% of it is
                // 572. Reading all eleven would give about 581, and summing only the five shown
                // rows would give 396.
                EXPECT_EQ(card.headline, utf8("Unlock ~₹572 Free Cash"));
                ASSERT_EQ(card.breakdownItems.size(), 5);
                // Whole stocks show one decimal in this answer, 11.0, while the dead stock list
                // writes "5 pcs".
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
                // Cost plus 8% gives the offer of 108, which is 28% below the price of 150.
                t.item({ .id = QStringLiteral("k"),
                    .name = QStringLiteral("Kaju"),
                    .stock = 10,
                    .cost = 100,
                    .price = 150 });
                // Without a cost the offer is 82% of the price, 164 of 200, and the shown discount
                // is 18%. For the locked capital the cost is taken as 70% of the price, 140 a
                // piece.
                t.item({ .id = QStringLiteral("b"),
                    .name = QStringLiteral("Badam"),
                    .stock = 5,
                    .cost = 0,
                    .price = 200 });
                // Cost and price lie close together, so the 8% over cost leaves no 10% discount
                // and the floor sets the percentage shown.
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
                // The row's own button, apart from the card's buttons. Its target is empty because
                // the promotion is not tied to one customer, and the message is written ready to
                // send.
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
                // The label begins with "Example:" so that the shopkeeper does not take the row
                // for goods of their own.
                EXPECT_EQ(card.breakdownItems[0].label, QStringLiteral("Example: Premium Dry Fruit & Festive Box"));
                EXPECT_EQ(card.breakdownItems[0].detail, utf8("Stock: 45 units | MRP: ₹850 | Cost: ₹620"));
                EXPECT_EQ(card.breakdownItems[0].value, utf8("Offer ₹680 (-20%)"));
                EXPECT_EQ(card.breakdownItems[0].action->message,
                    utf8("⚡ Clearance Sale: Premium Festive Boxes now at flat ₹680 (MRP ₹850)! Valid till stocks "
                         "last."));
                // From the example's own figures, 45 units x ₹620 cost. Its offer of 680 is 20%
                // below 850.
                EXPECT_EQ(card.headline, utf8("₹27,900 Trapped Capital to Unlock"));
            } },
        { "an unreadable catalogue gives the example too",
            [](Books &t) { t.books.sql().exec(QStringLiteral("ALTER TABLE products RENAME TO gone")); },
            &detail::_executeDeadInventoryClearanceFlashSale,
            [](const AiQueryResult &card) { EXPECT_EQ(card.headline, utf8("₹27,900 Trapped Capital to Unlock")); } },
        { "batches by their expiry dates, nearest first; a product without batches by its own",
            [](Books &t) {
                // The stock of 13 is the sum of the batches, 4 + 6 + 3. The rows must show each
                // batch's own quantity and not this total.
                t.item({ .id = QStringLiteral("syrup"),
                    .name = QStringLiteral("Syrup"),
                    .stock = 13,
                    .cost = 50,
                    .unit = QStringLiteral("btl") });
                t.batch(QStringLiteral("syrup"), 4, QStringLiteral("2026-03-25"), QStringLiteral("S10"));
                // Stored with a time part where the first batch has a bare date. Both forms must
                // give whole days from today, here 40.
                t.batch(QStringLiteral("syrup"), 6, QStringLiteral("2026-04-24T00:00:00.000"), QStringLiteral("S40"));
                // 108 days ahead, too far to list.
                t.batch(QStringLiteral("syrup"), 3, QStringLiteral("2026-07-01"), QStringLiteral("LATE"));
                // Its date is the nearest of the four, but an empty batch has nothing left to
                // clear.
                t.batch(QStringLiteral("syrup"), 0, QStringLiteral("2026-03-20"), QStringLiteral("GONE"));
                // Past its date: no days left. Valued at its selling price, having no cost.
                t.item({ .id = QStringLiteral("balm"),
                    .name = QStringLiteral("Old Balm"),
                    .stock = 2,
                    .price = 30,
                    .expiry = QStringLiteral("2026-03-10") });
                // No expiry date and no batches, so the largest stock here has no place in the
                // list.
                t.item({ .id = QStringLiteral("rice"), .name = QStringLiteral("Rice"), .stock = 100, .cost = 40 });
                // Due tomorrow, so it would appear near the top if the account were not checked.
                t.item({ .id = QStringLiteral("theirs"),
                    .name = QStringLiteral("Theirs"),
                    .stock = 5,
                    .cost = 5,
                    .expiry = QStringLiteral("2026-03-16"),
                    .owner = QStringLiteral("owner-b") });
            },
            &detail::_executeStockExpiryLiquidation,
            [](const AiQueryResult &card) {
                // One product can give several rows, one for each batch. The order follows the
                // dates: 10 March, 25 March and 24 April.
                EXPECT_EQ(labels(card), list({ "Old Balm", "Syrup", "Syrup" }));
                // Five days past its date still reads as 0 days left and not as -5. The product's
                // own unit is used, with pcs when none is given.
                EXPECT_EQ(details(card),
                    list({ "0 Days Left • 30% Clearance Discount (2 pcs in stock)",
                        "10 Days Left • 30% Clearance Discount (4 btl in stock)",
                        "40 Days Left • 15% Bundle Combo (6 btl in stock)" }));
                // 2 x 30 at the selling price, then 4 x 50 and 6 x 50 at cost, 560 in all.
                EXPECT_EQ(values(card), list({ "₹60", "₹200", "₹300" }));
                EXPECT_EQ(card.headline, utf8("3 Batches Near Expiry (₹560)"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/items"));
            } },
        { "21 days left still clears, 22 bundles",
            [](Books &t) {
                // 5 April is 21 days after 15 March, the last day that gets the 30% clearance. One
                // day later the advice changes to the 15% bundle.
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
                // 91 days ahead, just far enough to be left out, while the rice has no date at
                // all.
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
                // The four rows come with empty books, so they are fixed advice and not findings
                // about this shop's stock.
                EXPECT_EQ(values(card), list({ "Expiry Zero", "Tally 100%", "Credit Note", "Tamper Proof" }));
                EXPECT_EQ(card.actions[0].label, QStringLiteral("Inventory Audit"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/inventory"));
            } },
    });
}

// A purchase bill of the supplier `supplier` (made with its phone when new).
void bill(Books &t, const QString &id, const QString &supplier, QVariant phone, double total, double paid,
    const QString &status, QVariant remaining = {})
{
    // IGNORE lets several bills name the same supplier: the contact is made by the first, and the
    // phone passed with a later bill has no effect. The supplier's name doubles as the contact id,
    // and the shown name adds " Traders".
    t.books.sql().execute(QStringLiteral("INSERT OR IGNORE INTO contacts (id, name, type, phone, created_at) VALUES "
                                         "(?, ?, 'vendor', ?, '2026-01-01T00:00:00.000')"),
        { supplier, QString(supplier + QStringLiteral(" Traders")), phone });
    // The values are bound by position, so their order must follow the column list, which puts the
    // status before the amounts unlike this function's parameters. A null `remaining` is stored as
    // 0, the form in which a bill has no open amount of its own.
    t.books.sql().execute(QStringLiteral("INSERT INTO purchases (id, supplier_id, date, status, total_amount, "
                                         "paid_amount, remaining_amount, created_at) VALUES (?, ?, "
                                         "'2026-03-01T10:00:00.000', ?, ?, ?, ?, '2026-03-01T10:00:00.000')"),
        { id, supplier, status, total, paid, remaining.isNull() ? QVariant(0.0) : remaining });
}

// A contact with an opening amount but no bill, for the case where the supplier answer falls back
// on contacts.
void party(Books &t, const QString &name, const QString &type, double opening, QVariant phone = {})
{
    // The "c-" prefix keeps these ids apart from the contacts made by `bill`, whose id is the bare
    // name. Within a case the name must still be unique.
    t.books.sql().execute(QStringLiteral("INSERT INTO contacts (id, name, type, phone, opening_reridar, created_at) "
                                         "VALUES (?, ?, ?, ?, ?, '2026-01-01T00:00:00.000')"),
        { QString(QStringLiteral("c-") + name), name, type, phone, opening });
}

// One festival in the form the scripted advisor hands out. The counts are given separately from
// `items` and are not derived from it, so a case must keep the two in step itself.
JsonMap festival(const char *name, int days, int matched, int critical, JsonMap items = JsonMap::array())
{
    return { { "festivalName", name }, { "daysUntil", days }, { "matchedProductCount", matched },
        { "criticalStockCount", critical }, { "items", items } };
}

// Replaces the shared advisor instance with one that has these festivals and no combos, so it must
// be called before the handler asks.
void festivals(std::vector<JsonMap> list)
{
    PredictiveAdvisor::setInstance(
        std::make_shared<ScriptedAdvisor>(test::scanOf(0, 0), std::vector<JsonMap> {}, std::move(list)));
}

// Covers what to buy and what to pay: reordering, urgent restocking, festivals and early payment
// to suppliers. Reordering and urgency use different limits, so the same stock can appear in one
// answer and not in the other.
TEST_F(StockAnswersTest, RestockAndSupplierPurchasingEdges)
{
    run({
        { "the default minimum of 0 lists only what is out; the least reorder is 10",
            [](Books &t) {
                // No minimum is given, which counts as 0 here. A product is listed at or below its
                // minimum, so 0 and -2 are in and 1 is not.
                t.item({ .id = QStringLiteral("out"), .name = QStringLiteral("Out"), .stock = 0 });
                t.item({ .id = QStringLiteral("neg"), .name = QStringLiteral("Oversold"), .stock = -2 });
                t.item({ .id = QStringLiteral("some"), .name = QStringLiteral("Some"), .stock = 1 });
                // Also at 0, but inactive, so it is not suggested.
                t.item({ .id = QStringLiteral("off"), .name = QStringLiteral("Off"), .stock = 0, .active = 0 });
            },
            &detail::_executeSmartReorder,
            [](const AiQueryResult &card) {
                // Lowest stock first, which puts the oversold one on top.
                EXPECT_EQ(labels(card), list({ "Oversold", "Out" }));
                // Three times the minimum less stock would be 2 and 0, and both are raised to the
                // least order of 10.
                EXPECT_EQ(values(card), list({ "+10 pcs", "+10 pcs" }));
                EXPECT_EQ(details(card)[1], QStringLiteral("Current: 0 pcs • Min threshold: 0 pcs"));
                EXPECT_EQ(card.headline, QStringLiteral("2 Items Need Reordering"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/items"));
            } },
        { "three minimums less stock, up to 1000; no minimum counts 5",
            [](Books &t) {
                // 3 x 20 - 4 = 56 kg.
                t.item({ .id = QStringLiteral("a"),
                    .name = QStringLiteral("Twenty"),
                    .stock = 4,
                    .unit = QStringLiteral("kg"),
                    .minStock = 20 });
                // 3 x 500 - 0 = 1,500, cut to the upper limit of 1,000.
                t.item({ .id = QStringLiteral("b"), .name = QStringLiteral("Bulk"), .stock = 0, .minStock = 500 });
                // A null minimum is not the same as 0: it counts as 5. A stock of exactly 5 is
                // therefore listed, with 15 - 5 = 10 to order, and the stock of 6 below is not.
                t.item(
                    { .id = QStringLiteral("c"), .name = QStringLiteral("Unset"), .stock = 5, .minStock = QVariant() });
                t.item({ .id = QStringLiteral("d"),
                    .name = QStringLiteral("Unset Above"),
                    .stock = 6,
                    .minStock = QVariant() });
            },
            &detail::_executeSmartReorder,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Bulk", "Twenty", "Unset" }));
                EXPECT_EQ(values(card), list({ "+1000 pcs", "+56 kg", "+10 pcs" }));
                EXPECT_EQ(details(card)[2], QStringLiteral("Current: 5 pcs • Min threshold: 5 pcs"));
            } },
        { "a service is never reordered",
            [](Books &t) {
                // A service does not track stock, so its 0 says nothing about being sold out. The
                // second product, also at 0, shows that the list itself still works.
                t.item({ .id = QStringLiteral("svc"), .name = QStringLiteral("Fitting"), .stock = 0, .trackStock = 0 });
                t.item({ .id = QStringLiteral("out"), .name = QStringLiteral("Out"), .stock = 0 });
            },
            &detail::_executeSmartReorder,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Out" }));
                // The singular wording, against "2 Items Need Reordering" in the first case.
                EXPECT_EQ(card.headline, QStringLiteral("1 Item Needs Reordering"));
            } },
        { "nothing to reorder",
            [](Books &t) {
                // 50 is far above the minimum of 10. The card keeps its title but has no rows, and
                // both headline and description change to the all-clear.
                t.item({ .id = QStringLiteral("a"), .name = QStringLiteral("Plenty"), .stock = 50, .minStock = 10 });
            },
            &detail::_executeSmartReorder,
            [](const AiQueryResult &card) {
                EXPECT_TRUE(card.breakdownItems.isEmpty());
                EXPECT_EQ(card.headline, utf8("All Items Adequately Stocked! 🎉"));
                EXPECT_EQ(card.description, QStringLiteral("No items are critically low. Supply levels are healthy."));
            } },
        { "with minimum 0: 3 is critical by the floor of 6, 7 is left out, 0 and below are out",
            [](Books &t) {
                // The reorder answer would pass over this product, because 3 is above its minimum
                // of 0. Here a floor of 6 applies, so low stock is noticed even where no minimum
                // was set.
                t.item({ .id = QStringLiteral("a"), .name = QStringLiteral("Three"), .stock = 3 });
                // One above the floor, so it belongs to neither group.
                t.item({ .id = QStringLiteral("b"), .name = QStringLiteral("Seven"), .stock = 7 });
                t.item({ .id = QStringLiteral("c"),
                    .name = QStringLiteral("Zero"),
                    .stock = 0,
                    .category = QStringLiteral("Dairy") });
                t.item({ .id = QStringLiteral("d"), .name = QStringLiteral("Minus"), .stock = -1 });
                t.item({ .id = QStringLiteral("e"), .name = QStringLiteral("Half"), .stock = 2.5 });
            },
            &detail::_executeRestockUrgency,
            [](const AiQueryResult &card) {
                // Sorted by stock from the lowest, which also places those that are out before the
                // critical ones.
                EXPECT_EQ(labels(card),
                    list({ "Minus (Stock Out! 🚨)", "Zero (Stock Out! 🚨)", "Half (Urgent Restock ⚠️)",
                        "Three (Urgent Restock ⚠️)" }));
                // The category given with the product opens the line, and "General" takes its
                // place when there is none.
                EXPECT_EQ(
                    details(card)[1], QStringLiteral("Dairy • 0 Available • Reorder immediately to avoid lost sales"));
                EXPECT_EQ(details(card)[2], QStringLiteral("General • Burn rate high • Lead time ~2 days"));
                // A stock of -1 shows as 0 units. Critical rows keep one decimal, so 3 reads as
                // 3.0.
                EXPECT_EQ(values(card), list({ "0 Units", "0 Units", "2.5 Units Left", "3.0 Units Left" }));
                EXPECT_EQ(card.headline, utf8("2 Out of Stock • 2 Critical"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/inventory"));
            } },
        { "a service is neither out nor critical",
            [](Books &t) {
                // As with reordering, untracked stock must not count as out. The product with 2
                // left keeps the card from being empty.
                t.item({ .id = QStringLiteral("svc"), .name = QStringLiteral("Fitting"), .stock = 0, .trackStock = 0 });
                t.item({ .id = QStringLiteral("few"), .name = QStringLiteral("Few"), .stock = 2 });
            },
            &detail::_executeRestockUrgency,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Few (Urgent Restock ⚠️)" }));
                // With nothing out of stock the headline names the items to restock within 48
                // hours. The form with both counts appears once at least one product is out.
                EXPECT_EQ(card.headline, QStringLiteral("1 Item Needs Restock Within 48h"));
            } },
        { "three out and two critical",
            [](Books &t) {
                for (int i = 0; i < 3; ++i)
                    t.item({ .id = QStringLiteral("o%1").arg(i), .name = QStringLiteral("O%1").arg(i), .stock = 0 });
                // 8 lies above the floor of 6 but below its own minimum of 10, so the higher limit
                // decides. The product after it has no minimum and is critical by the floor.
                t.item({ .id = QStringLiteral("c1"), .name = QStringLiteral("C1"), .stock = 8, .minStock = 10 });
                t.item({ .id = QStringLiteral("c2"), .name = QStringLiteral("C2"), .stock = 1 });
            },
            &detail::_executeRestockUrgency,
            [](const AiQueryResult &card) { EXPECT_EQ(card.headline, utf8("3 Out of Stock • 2 Critical")); } },
        { "critical only",
            [](Books &t) { t.item({ .id = QStringLiteral("c1"), .name = QStringLiteral("C1"), .stock = 2 }); },
            &detail::_executeRestockUrgency,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, QStringLiteral("1 Item Needs Restock Within 48h"));
            } },
        { "eight shown, all counted",
            [](Books &t) {
                for (int i = 0; i < 10; ++i)
                    t.item({ .id = QStringLiteral("o%1").arg(i), .name = QStringLiteral("O%1").arg(i), .stock = 0 });
            },
            &detail::_executeRestockUrgency,
            [](const AiQueryResult &card) {
                // The cut to eight rows is for display only: the headline still counts all ten.
                EXPECT_EQ(card.breakdownItems.size(), 8);
                EXPECT_EQ(card.headline, utf8("10 Out of Stock • 0 Critical"));
            } },
        { "all stocked",
            [](Books &t) { t.item({ .id = QStringLiteral("a"), .name = QStringLiteral("A"), .stock = 70 }); },
            &detail::_executeRestockUrgency,
            [](const AiQueryResult &card) {
                // 70 is above every limit, so there are no rows and the stable text is shown.
                EXPECT_TRUE(card.breakdownItems.isEmpty());
                EXPECT_EQ(card.headline, utf8("Stock Levels Stable Across All Fast Movers ✨"));
                EXPECT_EQ(
                    card.description, QStringLiteral("All primary catalog items maintain healthy runway buffers."));
            } },
        { "the nearest festival matched nothing",
            [](Books &) {
                // Diwali has matching products, but Holi is nearer. The answer stays with the
                // nearest festival and does not move on to one that has rows to show.
                festivals({ festival("Holi", 12, 0, 0), festival("Diwali", 50, 3, 1) });
            },
            &detail::_executeFestivalForecast,
            [](const AiQueryResult &card) {
                EXPECT_TRUE(card.breakdownItems.isEmpty());
                EXPECT_EQ(card.title, utf8("Festival Surge: Holi 🪔"));
                EXPECT_EQ(card.headline, QStringLiteral("Holi in 12 Days"));
                // The counts come from the festival's own fields, so the sentence still stands
                // when they are 0.
                EXPECT_EQ(card.description,
                    QStringLiteral("Anticipated 35-50% demand surge across 0 products. 0 items need reorder."));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/inventory"));
            } },
        { "the first four items of the nearest festival",
            [](Books &) {
                // Five items, one more than the card shows. Only the first is marked as low, so
                // both row texts are checked.
                JsonMap items = JsonMap::array();
                for (int i = 0; i < 5; ++i)
                    items.push_back({ { "name", "Diya " + std::to_string(i) }, { "isLowStock", i == 0 },
                        { "recommendedReorder", 25 }, { "stock", i == 0 ? 3.0 : 12.5 } });
                festivals({ festival("Diwali", 20, 5, 1, items) });
            },
            &detail::_executeFestivalForecast,
            [](const AiQueryResult &card) {
                ASSERT_EQ(card.breakdownItems.size(), 4);
                // The advisor's low-stock mark chooses the text: the suggested order for a low
                // item, the quantity in hand for the others.
                EXPECT_EQ(details(card)[0], utf8("⚠️ Low Stock! Reorder +25 units"));
                EXPECT_EQ(details(card)[1], QStringLiteral("Healthy Stock (12.5 in hand)"));
                EXPECT_EQ(values(card)[0], QStringLiteral("3.0 left"));
            } },
        { "no festival ahead: the steady row and no button", [](Books &) { festivals({}); },
            &detail::_executeFestivalForecast,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, QStringLiteral("No Major Festivals in next 60 days"));
                EXPECT_EQ(values(card), list({ "Steady" }));
                // Without a festival there is nothing to stock up for, so the button is left out,
                // while the Holi card above keeps one even without rows.
                EXPECT_TRUE(card.actions.isEmpty());
            } },
        { "stock 15 in the second row buffers 8 at 50%",
            [](Books &t) {
                // The first row is planned with a surge of 45%: 20 x 0.45 = 9 pieces, at a cost of
                // 10.
                t.item({ .id = QStringLiteral("a"), .name = QStringLiteral("Ghee"), .stock = 20, .cost = 10 });
                // The second row gets 50%: 15 x 0.5 = 7.5, rounded to 8. It has no cost, so 75% of
                // the price is used, 30 a kilo. The flash sale takes 70% in the same situation.
                t.item({ .id = QStringLiteral("b"),
                    .name = QStringLiteral("Sugar"),
                    .stock = 15,
                    .price = 40,
                    .unit = QStringLiteral("kg") });
                // A buffer is a share of the present stock, so a product with none is left out.
                t.item({ .id = QStringLiteral("z"), .name = QStringLiteral("None Left"), .stock = 0, .cost = 10 });
            },
            &detail::_executeFestiveStockPreorder,
            [](const AiQueryResult &card) {
                EXPECT_EQ(details(card),
                    list({ "Seasonal Surge: +45% • Buffer Stock: +9 pcs",
                        "Seasonal Surge: +50% • Buffer Stock: +8 kg" }));
                // 9 x 10, and 8 x 75% of 40.
                EXPECT_EQ(values(card), list({ "₹90", "₹240" }));
                // The sum of the two rows, 90 + 240.
                EXPECT_EQ(card.headline, utf8("Stock Buffers Planned (₹330 Advance Booking)"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/items"));
            } },
        { "nothing in stock to buffer", nullptr, &detail::_executeFestiveStockPreorder,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, utf8("All Seasonal Inventories Pre-Configured 🪔"));
            } },
        { "what remains on open bills: 10,000 with 4,000 paid plans on 6,000",
            [](Books &t) {
                // Planned on the 6,000 still open and not on the bill's 10,000, which gives 2% =
                // 120.
                bill(t, QStringLiteral("p1"), QStringLiteral("Gupta"), QStringLiteral("98765"), 10000, 4000,
                    QStringLiteral("partial"), 6000);
                // Stored without a remaining amount: its total less what was paid.
                bill(t, QStringLiteral("p2"), QStringLiteral("Mehta"), {}, 3000, 1000, QStringLiteral("pending"));
                // The settled status is matched whatever its case, "PAID" here and "Paid" in the
                // next case. Gupta's total would otherwise grow by this bill.
                bill(t, QStringLiteral("p3"), QStringLiteral("Gupta"), QStringLiteral("98765"), 9000, 9000,
                    QStringLiteral("PAID"));
                // Stored with 9,000 remaining, so only the cancelled status keeps it out.
                bill(t, QStringLiteral("p4"), QStringLiteral("Mehta"), {}, 9000, 0, QStringLiteral("Cancelled"), 9000);
            },
            &detail::_executeSupplierDiscountPlanner,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Gupta Traders", "Mehta Traders" }));
                EXPECT_EQ(details(card)[0], utf8("Payable: ₹6,000 • 2% Cash Discount Offer"));
                // 2% of 6,000 and of 2,000. The second amount is 3,000 - 1,000, as Mehta's bill
                // holds no remaining amount.
                EXPECT_EQ(values(card), list({ "Save ₹120", "Save ₹40" }));
                // An ASSERT, because the lines after it read through the optional action.
                ASSERT_TRUE(card.breakdownItems[0].action);
                EXPECT_EQ(card.breakdownItems[0].action->type, AiActionType::call);
                EXPECT_EQ(card.breakdownItems[0].action->label, QStringLiteral("Call Supplier"));
                EXPECT_EQ(card.breakdownItems[0].action->target, QStringLiteral("98765"));
                // Mehta has no phone number, so the row offers no call button.
                EXPECT_FALSE(card.breakdownItems[1].action);
                EXPECT_EQ(card.headline, utf8("Save ₹160 on ₹8,000 Payables"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/purchases"));
            } },
        { "all bills settled: opening amounts of vendors and suppliers instead",
            [](Books &t) {
                // Paid in full, so no open bill is left and the answer turns to the contacts.
                // Gupta has no opening amount and does not appear.
                bill(t, QStringLiteral("p1"), QStringLiteral("Gupta"), {}, 10000, 10000, QStringLiteral("Paid"));
                party(t, QStringLiteral("Vendor Co"), QStringLiteral("vendor"), 5000, QStringLiteral("11111"));
                // Typed "Supplier" with a capital where the other is "vendor": both count as
                // someone to pay. The customer has the largest opening amount but owes it the
                // other way, so it stays out.
                party(t, QStringLiteral("Supplier Co"), QStringLiteral("Supplier"), 2500);
                party(t, QStringLiteral("Customer Co"), QStringLiteral("customer"), 9000);
            },
            &detail::_executeSupplierDiscountPlanner,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Vendor Co", "Supplier Co" }));
                EXPECT_EQ(details(card)[0], utf8("Due: ₹5,000 • 2% Early Settlement"));
                // 2% of 5,000 and of 2,500, which together make the 150 saved on 7,500.
                EXPECT_EQ(values(card), list({ "Save ₹100", "Save ₹50" }));
                EXPECT_EQ(card.breakdownItems[0].action->label, QStringLiteral("Call"));
                EXPECT_EQ(card.headline, utf8("Save ₹150 on ₹7,500 Payables"));
            } },
        { "nothing owed at all", nullptr, &detail::_executeSupplierDiscountPlanner,
            [](const AiQueryResult &card) {
                EXPECT_TRUE(card.breakdownItems.isEmpty());
                // With no amount to work on, the headline explains the terms on a bill of ₹1,000:
                // 2% of it is ₹20.
                EXPECT_EQ(card.headline, utf8("2% CD Terms: Save ~₹20 per ₹1,000 billed"));
            } },
    });
}

// Three handlers let a failed read through to the caller. The flash sale answers with its example
// instead, so it alone must not throw on the same broken books.
TEST_F(StockAnswersTest, FailuresReachTheCallerExceptTheFlashSale)
{
    // Renaming makes any query on `products` fail while the rest of the database stays usable.
    books.sql().exec(QStringLiteral("ALTER TABLE products RENAME TO gone"));
    for (const Handler handler : { &detail::_executeDeadStock, &detail::_executeDeadStockMarkdownPlanner,
             &detail::_executeStockExpiryLiquidation })
        EXPECT_ANY_THROW(ask(handler));
    EXPECT_NO_THROW(ask(&detail::_executeDeadInventoryClearanceFlashSale));
}

// The language suite runs over empty books and so does not see texts built per row. This test
// seeds one product that gives a row in both the expiry and the dead stock answer.
TEST_F(StockAnswersTest, RowTextsFollowTheLanguage)
{
    // The batch holds the whole stock of 4. At a cost of 50 this locks the ₹200 of the dead stock
    // headline.
    item({ .id = QStringLiteral("syrup"), .name = QStringLiteral("Syrup"), .stock = 4, .cost = 50 });
    batch(QStringLiteral("syrup"), 4, QStringLiteral("2026-03-25"));
    // The sentence is translated, but the advice inside it, "30% Clearance Discount", stays in
    // English.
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

// One handler with the texts it must give. The arrays are read by index, so their order has to
// match the `languages` array in the test, and a swapped pair would be compared with the wrong
// language.
struct StockLanguageCase
{
    Handler handler;
    // English, Hindi and Hinglish over empty books (combos: an advisor with none).
    std::array<const char *, 3> title;
    // Several answers use one headline for all three languages. It is still written out three
    // times, so that a later translation shows up as a failing case.
    std::array<const char *, 3> headline;
    std::array<const char *, 3> description;
};

// The base already is a googletest fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base.
class StockAnswerLanguagesTest : public StockAnswersTest, public ::testing::WithParamInterface<StockLanguageCase>
{
};

// Asks one handler in each language in turn over books without products, bills or contacts, so the
// texts are those for having nothing to report.
TEST_P(StockAnswerLanguagesTest, TextsInEachLanguage)
{
    // Set for each handler, though only some ask the advisor. It has no combos and no festivals,
    // which leads those answers to their healthy and steady texts.
    PredictiveAdvisor::setInstance(std::make_shared<ScriptedAdvisor>(test::scanOf(0, 0)));
    const StockLanguageCase &c = GetParam();
    const std::array<AiLanguage, 3> languages = { AiLanguage::english, AiLanguage::hindi, AiLanguage::hinglish };
    for (std::size_t i = 0; i < languages.size(); ++i) {
        // Adds the index to a failure: 0 is English, 1 Hindi and 2 Hinglish.
        SCOPED_TRACE(i);
        const AiQueryResult card = ask(c.handler, languages[i]);
        EXPECT_EQ(card.title, utf8(c.title[i]));
        EXPECT_EQ(card.headline, utf8(c.headline[i]));
        EXPECT_EQ(card.description, utf8(c.description[i]));
        EXPECT_EQ(card.query, QStringLiteral("question"));
    }
}

// A new answer on stock or purchasing needs an entry here with its texts for empty books. Long
// texts are split into adjacent literals, which the compiler joins without a space, so each piece
// must carry its own.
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
                "Retail dokan me 2-4% loss expiry aur damage se hota hai. Prakoria ke 4 suraksha niyam:" } },
        StockLanguageCase { &detail::_executeSmartReorder,
            { "Smart Reorder Recommendations 📦", "स्मार्ट रीऑर्डर सूची (माल कब मंगाना है) 📦",
                "Smart Reorder & Stock Forecast 📦" },
            { "All Items Adequately Stocked! 🎉", "स्टॉक पर्याप्त है! 🎉", "Stock Pura Hai! 🎉" },
            { "No items are critically low. Supply levels are healthy.", "सभी उत्पाद न्यूनतम स्टॉक सीमा से ऊपर हैं।",
                "Sabhi items minimum stock se upar hain. Supply level badhiya hai." } },
        StockLanguageCase { &detail::_executeRestockUrgency,
            { "Restock Urgency & Replenishment Timeline ⏳", "रीऑर्डर समय & रीस्टॉक अर्जेंसी ⏳",
                "Reorder Urgency & Stock Replenishment ⏳" },
            { "Stock Levels Stable Across All Fast Movers ✨", "Stock Levels Stable Across All Fast Movers ✨",
                "Stock Levels Stable Across All Fast Movers ✨" },
            { "All primary catalog items maintain healthy runway buffers.",
                "सूची के सभी मुख्य आइटमों का स्टॉक सुरक्षित स्तर पर है।",
                "Sabhi essential items ka stock safe level par hai." } },
        StockLanguageCase { &detail::_executeFestivalForecast,
            { "Festive Demand Forecast", "त्योहार मांग पूर्वानुमान", "Tyohar Demand Forecast" },
            { "No Major Festivals in next 60 days", "अगले 60 दिनों में कोई बड़ा त्योहार नहीं",
                "Agle 60 Dino Me Koi Bada Tyohar Nahi" },
            { "Your regular inventory turnover is steady.", "आपका नियमित इन्वेंट्री स्टॉक सामान्य गति से चल रहा है।",
                "Aapka regular stock normal gati se chal raha hai." } },
        StockLanguageCase { &detail::_executeFestiveStockPreorder,
            { "Festive Demand & Early Stock Pre-Order 🪔",
                "त्योहारी मांग व अग्रिम स्टॉक प्लानिंग "
                "🪔",
                "Festive Pre-Order & Surge Buffer 🪔" },
            { "All Seasonal Inventories Pre-Configured 🪔", "All Seasonal Inventories Pre-Configured 🪔",
                "All Seasonal Inventories Pre-Configured 🪔" },
            { "Prakoria Principle: Wholesalers inflate prices 5-10% during peak festivals. Booking 40 days prior "
              "secures volume discounts and locks higher margin.",
                "प्राकोरिया सिद्धांत: बड़े त्योहारों में थोक विक्रेता दाम 5-10% बढ़ा देते हैं। 40 दिन पहले बुकिंग से मात्रा छूट मिलती है और "
                "ऊंचा "
                "मार्जिन पक्का होता है।",
                "Prakoria Sutra: Festival peak me supplier rate badha dete hain. 40 din pehle preorder book karein aur "
                "8% extra margin lock karein:" } },
        StockLanguageCase { &detail::_executeSupplierDiscountPlanner,
            { "Supplier Cash Discount & ROI Planner 💰", "सप्लायर नकद छूट (Cash Discount) प्लानर 💰",
                "Early-Pay Supplier Discount Strategy 💰" },
            { "2% CD Terms: Save ~₹20 per ₹1,000 billed", "2% CD Terms: Save ~₹20 per ₹1,000 billed",
                "2% CD Terms: Save ~₹20 per ₹1,000 billed" },
            { "Unlock 2-3% early settlement discounts with key distributors (~24% annualized yield on working "
              "capital):",
                "मुख्य वितरकों को जल्दी भुगतान करके 2-3% नकद छूट पाएं (कार्यशील पूंजी पर लगभग 24% वार्षिक लाभ):",
                "Distributor ko 10 din ke andar pay karke 2% instant cash discount claim karein:" } }),
    [](const ::testing::TestParamInfo<StockLanguageCase> &param) {
        // Test names in googletest must be unique and free of spaces and symbols. The English
        // titles hold spaces and emoji, so the title goes through a helper together with the
        // index, which differs for each case.
        return test::paramCaseName(param.index, param.param.title[0]);
    });

} // namespace
} // namespace tarvello
