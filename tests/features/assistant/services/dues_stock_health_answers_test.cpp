// What customers owe, one customer's due, low stock and the health check over a small real
// database under a standing clock (15 March 2026, noon): a table of edge cases per answer,
// and the texts of each answer in the three languages.
#include "answer_cases.h"

#include "features/assistant/services/answers/figure_answers.h"

namespace tarvello {
namespace {

using test::utf8;
using Books = test::AnswerCaseTest;
using Item = test::AnswerCaseTest::Item;

// Adds seeding helpers for bills and contacts on top of the shared case fixture, whose `books`
// holds the database rows the answers are computed from. Both helpers write rows for owner-a, the
// owner the answers are asked for. Cases about foreign data therefore bypass them and add owner-b
// rows through `books` directly. The customer answer needs a typed name in its context, so it has
// its own way to ask.
class DuesStockHealthTest : public test::AnswerCaseTest
{
public:
    // An owed bill of `total` with `paid` received, of the party `contact` (null: walk-in).
    void owed(const QString &id, double total, double paid, double remaining = 0.0, QVariant contact = {},
        const QString &status = QStringLiteral("partially_paid"),
        const QString &date = QStringLiteral("2026-01-05T10:00:00.000"), QVariant name = {})
    {
        // `remaining` is stored as given, not worked out from total and paid. A bill left at the
        // default of 0 makes the answer fall back on total less paid, while a positive value is
        // what the answer uses, so both kinds of row can be seeded here.
        books.add(test::SeedInvoice { .id = id,
            .date = date,
            .total = total,
            .status = status,
            .paid = paid,
            .remaining = remaining,
            .contactId = std::move(contact),
            .customerName = std::move(name),
            .userId = QStringLiteral("owner-a") });
    }
    // Without a phone argument the contact gets a null phone, which is a different input from a
    // blank string. Both are used by the cases, and both must end up as no phone.
    void party(
        const QString &id, const QString &name, QVariant phone = {}, const QString &type = QStringLiteral("customer"))
    {
        books.add(test::SeedContact {
            .id = id, .name = name, .type = type, .phone = std::move(phone), .userId = QStringLiteral("owner-a") });
    }
    // Builds the context by hand because the name to look for travels inside it, then calls the
    // handler directly. The timeframe is today, yet the bills seeded in January still count as
    // due, so the customer's figure isn't narrowed by it.
    AiQueryResult askFor(const QString &name, AiLanguage language = AiLanguage::english) const
    {
        AiHandlerContext asked = context(AiIntent::customerSpecific, language, AiTimeframe::today, name);
        return detail::_executeCustomerSpecific(asked);
    }
};

using Dues = DuesStockHealthTest;

TEST_F(DuesStockHealthTest, PendingDuesCountWhatRemains)
{
    // Runs one case: clear the books, seed them, ask, then check the card. An ASSERT that fails
    // inside `expect` returns only from that inner lambda, so the later cases still run.
    const auto check = [this](const char *name, const std::function<void(Dues &)> &seed,
                           const std::function<void(const AiQueryResult &)> &expect) {
        SCOPED_TRACE(name);
        // Must come before the seed. The expected totals count every open bill of the owner, so
        // rows left from the case before would change them.
        startOver();
        seed(*this);
        expect(ask(&detail::_executePendingDues));
    };
    check(
        "empty books", [](Dues &) {},
        [](const AiQueryResult &card) {
            EXPECT_EQ(card.title, QStringLiteral("Total Pending Dues"));
            EXPECT_EQ(card.headline, utf8("₹0"));
            EXPECT_EQ(card.description, QStringLiteral("0 unpaid invoices across 0 customers"));
            EXPECT_TRUE(card.breakdownItems.isEmpty());
            // This card keeps the same colour whether or not something is owed, unlike the
            // one-customer card, which changes colour at zero.
            EXPECT_EQ(card.color, 0xFFEF4444u);
            // Stops the case here if the button is absent, since indexing an empty list on the
            // next line would be out of range.
            ASSERT_EQ(card.actions.size(), 1);
            EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/contacts"));
        });
    // Bill a owes 1,000 - 600 = 400, b owes its stored 250, and e would be 100 - 150 = -50 but is
    // held at 0. The sum is 400 + 250 + 0 = 650; without the floor at zero it would be 600.
    check(
        "a bill of 1,000 with 600 received owes 400; overdue bills are owed; paid, cancelled and overpaid add nothing",
        [](Dues &t) {
            // The spaces around the number are deliberate: the WhatsApp target checked below has
            // them trimmed, while the space inside the number stays.
            t.party(QStringLiteral("c1"), QStringLiteral("Ramesh"), QStringLiteral(" 98100 00001 "));
            t.owed(QStringLiteral("a"), 1000, 600, 0, QStringLiteral("c1"));
            // The stored remainder of 250 wins over total less paid, which would give 500. The
            // capital letter in the status also shows that case doesn't matter.
            t.owed(QStringLiteral("b"), 500, 0, 250, QStringLiteral("c1"), QStringLiteral("Overdue"));
            // Total less paid would be 500 here, so only the status keeps this bill out of the
            // dues.
            t.owed(QStringLiteral("c"), 500, 0, 0, QStringLiteral("c1"), QStringLiteral("paid"));
            // Has a positive stored remainder, so again it is the status alone that leaves it out.
            t.owed(QStringLiteral("d"), 500, 0, 500, QStringLiteral("c1"), QStringLiteral("cancelled"));
            t.owed(QStringLiteral("e"), 100, 150, 0, QStringLiteral("c1"), QStringLiteral("pending"));
        },
        [](const AiQueryResult &card) {
            EXPECT_EQ(card.headline, utf8("₹650"));
            // The three are a, b and e. The overpaid bill owes nothing but its status is still
            // open, so it counts as an invoice while adding no amount.
            EXPECT_EQ(card.description, QStringLiteral("3 unpaid invoices across 1 customer"));
            EXPECT_EQ(labels(card), list({ "Ramesh" }));
            EXPECT_EQ(values(card), list({ "₹650" }));
            EXPECT_EQ(details(card), list({ "Last invoice: 05 Jan" }));
            // The action is optional and is dereferenced right below, so its presence has to be
            // asserted, not just expected.
            ASSERT_TRUE(card.breakdownItems[0].action);
            EXPECT_EQ(card.breakdownItems[0].action->type, AiActionType::whatsapp);
            EXPECT_EQ(card.breakdownItems[0].action->target, QStringLiteral("98100 00001"));
            EXPECT_EQ(card.breakdownItems[0].action->label, QStringLiteral("WhatsApp"));
        });
    // Bills with no contact and no usable name share one row: 300 + 200 = 500. A null name and an
    // empty one must group together, and the row carries the later of the two dates, 10 Feb rather
    // than 5 Jan.
    check(
        "walk-in sales fall under one row; an unreadable date shows the phone, else no phone",
        [](Dues &t) {
            t.owed(QStringLiteral("w1"), 300, 0, 300, {}, QStringLiteral("unpaid"));
            t.owed(QStringLiteral("w2"), 200, 0, 200, {}, QStringLiteral("PENDING"),
                QStringLiteral("2026-02-10T10:00:00.000"), QStringLiteral(""));
            t.party(QStringLiteral("p"), QStringLiteral("Phone Only"), QStringLiteral("98200"));
            // A date that can't be parsed leaves no "Last invoice" text to show, so the detail
            // falls back to the contact's phone, and to "No phone" when there isn't one.
            t.owed(QStringLiteral("x"), 150, 0, 150, QStringLiteral("p"), QStringLiteral("pending"),
                QStringLiteral("garbled"));
            // A phone made only of spaces counts as none, which is why this row gets neither a
            // number in its detail nor a WhatsApp action.
            t.party(QStringLiteral("n"), QStringLiteral("Nothing Known"), QStringLiteral("  "));
            t.owed(QStringLiteral("y"), 100, 0, 100, QStringLiteral("n"), QStringLiteral("pending"),
                QStringLiteral("garbled"));
        },
        [](const AiQueryResult &card) {
            EXPECT_EQ(labels(card), list({ "Walk-in Customer", "Phone Only", "Nothing Known" }));
            EXPECT_EQ(values(card), list({ "₹500", "₹150", "₹100" }));
            EXPECT_EQ(details(card), list({ "Last invoice: 10 Feb", "98200", "No phone" }));
            // The WhatsApp action depends on the phone alone. The walk-in row has a readable date
            // but no number to write to, so it has no action; the second row has a number and gets
            // one.
            EXPECT_FALSE(card.breakdownItems[0].action);
            EXPECT_TRUE(card.breakdownItems[1].action);
            EXPECT_FALSE(card.breakdownItems[2].action);
        });
    // The headline and the invoice count take in all seven bills, 100 + 200 + ... + 700 = 2,800.
    // The customer count is that of the rows kept, so it stops at five.
    check(
        "at most five rows, largest first, counted in the description; other owners left out",
        [](Dues &t) {
            // These bills have a customer name but no contact, and the name is then what separates
            // them: seven names make seven groups instead of one walk-in row. Amounts rise with
            // the number, so the largest-first order is the reverse of the order they were added
            // in.
            for (int i = 1; i <= 7; ++i)
                t.owed(QStringLiteral("i%1").arg(i), i * 100, 0, i * 100, {}, QStringLiteral("pending"),
                    QStringLiteral("2026-01-05T10:00:00.000"), QStringLiteral("Buyer %1").arg(i));
            // Larger than all the others together, so it would lead the rows and swell the
            // headline if the owner filter were lost. It is added directly because `owed` writes
            // only owner-a bills.
            t.books.add(test::SeedInvoice { .id = QStringLiteral("theirs"),
                .date = QStringLiteral("2026-01-05T10:00:00.000"),
                .total = 9999,
                .status = QStringLiteral("pending"),
                .remaining = 9999,
                .userId = QStringLiteral("owner-b") });
        },
        [](const AiQueryResult &card) {
            EXPECT_EQ(card.headline, utf8("₹2,800"));
            EXPECT_EQ(card.description, QStringLiteral("7 unpaid invoices across 5 customers"));
            EXPECT_EQ(labels(card), list({ "Buyer 7", "Buyer 6", "Buyer 5", "Buyer 4", "Buyer 3" }));
        });
}

TEST_F(DuesStockHealthTest, OneCustomerIsFoundAsTyped)
{
    // One lookup: the rows to seed, the text as the user typed it, and the checks on the resulting
    // card. The typed text is UTF-8 and is converted only when the question is asked.
    struct CustomerCase
    {
        const char *name;
        std::function<void(Dues &)> seed;
        const char *typed;
        std::function<void(const AiQueryResult &)> check;
    };
    const std::vector<CustomerCase> cases = {
        { "the first match in table order, suppliers too; a part-paid bill owes what remains",
            [](Dues &t) {
                // Both contacts contain the typed word, and the vendor comes first in the table,
                // so it must win. The two owe different sums, 400 against 1,000, which makes a
                // wrong pick show in the headline as well as in the title.
                t.party(QStringLiteral("v"), QStringLiteral("Ramesh Traders"), QStringLiteral("98300"),
                    QStringLiteral("vendor"));
                t.party(QStringLiteral("c"), QStringLiteral("Ramesh Kumar"), QStringLiteral("98400"));
                t.owed(QStringLiteral("a"), 1000, 600, 0, QStringLiteral("v"));
                t.owed(QStringLiteral("b"), 1000, 0, 1000, QStringLiteral("c"));
            },
            "RAMESH",
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, QStringLiteral("Ramesh Traders"));
                EXPECT_EQ(card.headline, utf8("₹400"));
                EXPECT_EQ(card.description, utf8("1 pending invoice • Phone: 98300"));
                EXPECT_EQ(card.color, 0xFFEF4444u);
                EXPECT_TRUE(card.breakdownItems.isEmpty());
                // The first two buttons exist because this party has a phone, and the checks by
                // index below rely on this order.
                EXPECT_EQ(buttonLabels(card), list({ "WhatsApp Reminder", "Call", "New Invoice" }));
                EXPECT_EQ(card.actions[0].type, AiActionType::whatsapp);
                EXPECT_EQ(card.actions[1].type, AiActionType::call);
                EXPECT_EQ(card.actions[1].target, QStringLiteral("98300"));
                EXPECT_EQ(card.actions[1].colorOn(0), 0xFF3B82F6u);
                EXPECT_EQ(card.actions[2].target, QStringLiteral("/finance/add"));
            } },
        { "no match: the not-found card with the quoted name",
            [](Dues &t) { t.party(QStringLiteral("c"), QStringLiteral("Ramesh")); }, "Suresh",
            [](const AiQueryResult &card) {
                // The name is repeated exactly as typed, here and in the description, since there
                // is no contact to take a spelling from.
                EXPECT_EQ(card.title, QStringLiteral("Customer \"Suresh\""));
                EXPECT_EQ(card.headline, QStringLiteral("Not Found"));
                EXPECT_EQ(card.description, QStringLiteral("No contact matching \"Suresh\" was found in your ledger."));
                EXPECT_EQ(card.color, 0xFFF59E0Bu);
                ASSERT_EQ(card.actions.size(), 1);
                EXPECT_EQ(card.actions[0].label, QStringLiteral("Add Customer"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/contacts/add"));
                EXPECT_EQ(card.actions[0].colorOn(0), 0xFF4F46E5u);
            } },
        { "\"50%\" is matched as typed and finds no one",
            [](Dues &t) { t.party(QStringLiteral("c"), QStringLiteral("Ramesh")); }, "50%",
            [](const AiQueryResult &card) { EXPECT_EQ(card.headline, QStringLiteral("Not Found")); } },
        { "\"_\" is a plain character too",
            [](Dues &t) {
                // Added first on purpose. If "_" acted as the SQL wildcard for one character,
                // "a_b" would match this name and, being first in the table, it would be returned
                // instead of "A_b Stores".
                t.party(QStringLiteral("a"), QStringLiteral("Axb Mart"));
                t.party(QStringLiteral("b"), QStringLiteral("A_b Stores"));
            },
            "a_b", [](const AiQueryResult &card) { EXPECT_EQ(card.title, QStringLiteral("A_b Stores")); } },
        { "a lone \"%\" finds only a name with one",
            [](Dues &t) {
                // Comes before the real match for the same reason: a "%" taken as a wildcard would
                // match every name, and this one would be found first.
                t.party(QStringLiteral("c"), QStringLiteral("Ramesh"));
                t.party(QStringLiteral("d"), QStringLiteral("100% Pure Oils"));
            },
            "%", [](const AiQueryResult &card) { EXPECT_EQ(card.title, QStringLiteral("100% Pure Oils")); } },
        { "a party without dues and with a phone: green, zero, three buttons",
            [](Dues &t) {
                t.party(QStringLiteral("c"), QStringLiteral("Mehta"), QStringLiteral("98500"));
                // A fully paid bill, so the party has history but no dues. It must not be counted
                // as pending.
                t.owed(QStringLiteral("p"), 1000, 1000, 0, QStringLiteral("c"), QStringLiteral("paid"));
            },
            "mehta",
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, utf8("₹0"));
                EXPECT_EQ(card.color, 0xFF10B981u);
                // The buttons follow the phone and not the debt, so the reminder is offered even
                // at a balance of zero.
                EXPECT_EQ(buttonLabels(card), list({ "WhatsApp Reminder", "Call", "New Invoice" }));
            } },
        { "without a phone: N/A and only the new-invoice button",
            [](Dues &t) { t.party(QStringLiteral("c"), QStringLiteral("Mehta")); }, "meh",
            [](const AiQueryResult &card) {
                // Typing "meh" is enough to find "Mehta", as part of a name matches. The count
                // also switches to the plural for 0, where a single bill gives "1 pending
                // invoice".
                EXPECT_EQ(card.description, utf8("0 pending invoices • Phone: N/A"));
                EXPECT_EQ(buttonLabels(card), list({ "New Invoice" }));
            } },
        { "other owners' parties are not found",
            [](Dues &t) {
                // Added through `books` because `party` always writes owner-a. The name matches in
                // full, so only the owner can keep it from being found.
                t.books.add(test::SeedContact {
                    .id = QStringLiteral("x"), .name = QStringLiteral("Mehta"), .userId = QStringLiteral("owner-b") });
            },
            "Mehta", [](const AiQueryResult &card) { EXPECT_EQ(card.headline, QStringLiteral("Not Found")); } },
    };
    for (const CustomerCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases reuse the contact id "c", so the earlier rows must be gone before the next
        // seed.
        startOver();
        c.seed(*this);
        c.check(askFor(utf8(c.typed)));
    }
}

TEST_F(DuesStockHealthTest, LowStockListsActiveItemsAtOrUnderTheirLimits)
{
    // Each entry is a name, a seed, the handler to ask and the checks on its card. The seeds take
    // the base fixture, so they work with `item` and `books` and not with the helpers of this
    // class.
    run({
        { "nothing low: green, no rows",
            [](Books &t) {
                // Just outside both limits: 6 is over the fixed limit of five and over its own
                // minimum of 2.
                t.item({ .id = QStringLiteral("a"), .name = QStringLiteral("Plenty"), .stock = 6, .minStock = 2 });
                // With a stock of 0 this would be listed as EMPTY if inactive items weren't left
                // out.
                t.item({ .id = QStringLiteral("off"), .name = QStringLiteral("Retired"), .stock = 0, .active = 0 });
            },
            &detail::_executeLowStock,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, QStringLiteral("Inventory Stock Alerts"));
                EXPECT_EQ(card.headline, QStringLiteral("0 Items Need Attention"));
                EXPECT_EQ(card.description, QStringLiteral("All items are well stocked!"));
                EXPECT_TRUE(card.breakdownItems.isEmpty());
                EXPECT_EQ(card.color, 0xFF10B981u);
                EXPECT_EQ(buttonLabels(card), list({ "Add Stock / Item", "View Inventory" }));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/items/add"));
                EXPECT_EQ(card.actions[1].target, QStringLiteral("/items"));
            } },
        { "at most eight, lowest first; 5 with a minimum of 2 is LOW, 0 and -1 are EMPTY",
            [](Books &t) {
                // Low by the fixed limit, yet absent from the expected rows: the two empty items
                // and six fillers at 4 sort ahead of it and already fill the eight places. The
                // item below with 9 in stock is cut the same way.
                t.item({ .id = QStringLiteral("five"), .name = QStringLiteral("Five"), .stock = 5, .minStock = 2 });
                t.item({ .id = QStringLiteral("zero"), .name = QStringLiteral("Zero"), .stock = 0 });
                // A null minimum must neither hide the item nor break the query, and a negative
                // stock is treated as empty, just like zero.
                t.item({ .id = QStringLiteral("neg"),
                    .name = QStringLiteral("Minus"),
                    .stock = -1,
                    .unit = QStringLiteral("kg"),
                    .minStock = QVariant() });
                t.item(
                    { .id = QStringLiteral("ten"), .name = QStringLiteral("Under Min"), .stock = 9, .minStock = 10 });
                // Six fillers plus the two empty items make exactly eight. They set no minimum, so
                // they also show what the detail prints for the default, "Min alert: 0 pcs".
                for (int i = 1; i <= 6; ++i)
                    t.item(
                        { .id = QStringLiteral("f%1").arg(i), .name = QStringLiteral("Filler %1").arg(i), .stock = 4 });
                // This item and owner-b's below have the lowest stock of all, so either would take
                // the first row if its filter failed.
                t.item({ .id = QStringLiteral("off"), .name = QStringLiteral("Retired"), .stock = -5, .active = 0 });
                t.item({ .id = QStringLiteral("theirs"),
                    .name = QStringLiteral("Theirs"),
                    .stock = -5,
                    .owner = QStringLiteral("owner-b") });
            },
            &detail::_executeLowStock,
            [](const AiQueryResult &card) {
                // Ten items qualify, and the headline gives the number of rows kept after the cut
                // to eight.
                EXPECT_EQ(card.headline, QStringLiteral("8 Items Need Attention"));
                EXPECT_EQ(card.description, QStringLiteral("Restock recommended soon."));
                EXPECT_EQ(card.color, 0xFFEF4444u);
                EXPECT_EQ(labels(card),
                    list({ "Minus", "Zero", "Filler 1", "Filler 2", "Filler 3", "Filler 4", "Filler 5", "Filler 6" }));
                EXPECT_EQ(badges(card), list({ "EMPTY", "EMPTY", "LOW", "LOW", "LOW", "LOW", "LOW", "LOW" }));
                EXPECT_EQ(details(card)[0], QStringLiteral("Out of Stock"));
                EXPECT_EQ(details(card)[2], QStringLiteral("Min alert: 0 pcs"));
                EXPECT_EQ(values(card)[0], QStringLiteral("-1 kg"));
                EXPECT_EQ(values(card)[2], QStringLiteral("4 pcs"));
            } },
        { "the limit of five holds whatever the minimum",
            [](Books &t) {
                // The effective limit is the larger of five and the item's own minimum. This one
                // is low because 5 is at the fixed limit although its minimum is only 2; the next
                // is low because 9 is under its minimum of 10.
                t.item({ .id = QStringLiteral("five"), .name = QStringLiteral("Five"), .stock = 5, .minStock = 2 });
                t.item(
                    { .id = QStringLiteral("ten"), .name = QStringLiteral("Under Min"), .stock = 9, .minStock = 10 });
            },
            &detail::_executeLowStock,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Five", "Under Min" }));
                // The detail prints the item's own minimum, even where the fixed limit of five is
                // what made it low.
                EXPECT_EQ(details(card), list({ "Min alert: 2 pcs", "Min alert: 10 pcs" }));
                EXPECT_EQ(badges(card), list({ "LOW", "LOW" }));
            } },
        { "a service keeps no stock: never low nor empty; an unwritten flag keeps stock",
            [](Books &t) {
                t.item({ .id = QStringLiteral("svc"),
                    .name = QStringLiteral("Repair Visit"),
                    .stock = 0,
                    .unit = QStringLiteral("visit"),
                    .trackStock = 0 });
                // A null tracking flag means stock is kept, so this row is listed while the
                // service with an explicit 0 is not. Treating null as 0 would silently hide such
                // rows.
                t.item(
                    { .id = QStringLiteral("old"), .name = QStringLiteral("Old Row"), .stock = 0, .trackStock = {} });
                t.item({ .id = QStringLiteral("low"), .name = QStringLiteral("Low"), .stock = 2 });
            },
            &detail::_executeLowStock,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, QStringLiteral("2 Items Need Attention"));
                EXPECT_EQ(labels(card), list({ "Old Row", "Low" }));
            } },
    });
}

TEST_F(DuesStockHealthTest, HealthCheckWeighsProfitDuesAndStock)
{
    // The same kind of table for the health card. A null seed stands for books left empty.
    run({
        { "empty books: healthy, +0, two buttons, no Collect", nullptr, &detail::_executeBusinessHealth,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, utf8("🟢 Excellent (Business is Healthy)"));
                EXPECT_EQ(card.headline, utf8("+₹0"));
                EXPECT_EQ(card.description, QStringLiteral("Positive profit margin & stock in good condition"));
                EXPECT_EQ(card.color, 0xFF10B981u);
                EXPECT_EQ(labels(card),
                    list({ "📈 Net Profit", "💰 Market Dues (Pending)", "📦 Out of Stock", "⚠️ Low Stock Alert",
                        "🏪 Total Catalogued Items" }));
                EXPECT_EQ(values(card), list({ "+₹0", "₹0", "0 items", "0 items", "0 items" }));
                EXPECT_EQ(details(card)[0], utf8("Gross: ₹0 • Expenses: ₹0"));
                EXPECT_EQ(details(card)[2], QStringLiteral("No items out of stock"));
                // Row actions appear only when there is something to act on, so with no dues and
                // nothing out of stock there must be none.
                for (const AiBreakdownItem &row : card.breakdownItems)
                    EXPECT_FALSE(row.action);
                EXPECT_EQ(buttonLabels(card), list({ "View Finance", "Inventory" }));
            } },
        { "a net of exactly 0 is profitable; dues count what remains",
            [](Books &t) {
                // The 60 is the cost side of the sale below: a line sold at 100 earns 100 - 60 =
                // 40. Together with the open bill of 1,000, which has no lines and so no cost,
                // gross comes to 1,040.
                t.product(QStringLiteral("p"), {}, {}, 10, 60);
                t.sale(QStringLiteral("s"), QStringLiteral("2025-06-01T10:00:00.000"), 100);
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("s"),
                    .productId = QStringLiteral("p"),
                    .quantity = 1,
                    .unitPrice = 100 });
                // The open bill's sale counts too: profit is the books' one figure.
                t.books.addExpense(1040, QStringLiteral("2024-01-01T10:00:00.000"));
                // A rejected expense must be ignored. Counting it would turn the net of 0 into a
                // loss of 999.
                t.books.addExpense(999, QStringLiteral("2024-01-01T10:00:00.000"), {}, QStringLiteral("rejected"));
                // Enters the card twice, in different amounts: its whole total of 1,000 goes into
                // gross profit, while the dues take only 1,000 - 600 = 400.
                t.books.add(test::SeedInvoice { .id = QStringLiteral("owe"),
                    .date = QStringLiteral("2026-01-05T10:00:00.000"),
                    .total = 1000,
                    .status = QStringLiteral("partially_paid"),
                    .paid = 600,
                    .userId = QStringLiteral("owner-a") });
            },
            &detail::_executeBusinessHealth,
            [](const AiQueryResult &card) {
                // 1,040 - 1,040 = 0 gets the plus sign and the healthy title, so only a net below
                // zero is a loss. The sale and the expense date from earlier years, which shows
                // that no time window is applied.
                EXPECT_EQ(card.headline, utf8("+₹0"));
                EXPECT_EQ(card.title, utf8("🟢 Excellent (Business is Healthy)"));
                EXPECT_EQ(values(card)[1], utf8("₹400"));
                EXPECT_EQ(details(card)[0], utf8("Gross: ₹1,040 • Expenses: ₹1,040"));
                EXPECT_EQ(details(card)[1], QStringLiteral("1 unpaid customer bill to collect"));
                ASSERT_TRUE(card.breakdownItems[1].action);
                EXPECT_EQ(card.breakdownItems[1].action->label, QStringLiteral("Collect"));
                EXPECT_EQ(card.breakdownItems[1].action->target, QStringLiteral("/finance/contacts"));
                // The third button comes with the dues; in the cases without any, the list ends at
                // "Inventory".
                EXPECT_EQ(buttonLabels(card), list({ "View Finance", "Inventory", "Collect Dues" }));
                EXPECT_EQ(values(card)[4], QStringLiteral("1 item"));
            } },
        { "out of stock at a loss: critical; inactive products never count",
            [](Books &t) {
                // With no sales at all, this expense alone makes the net -500.
                t.books.addExpense(500, QStringLiteral("2024-01-01T10:00:00.000"));
                t.item({ .id = QStringLiteral("z"), .name = QStringLiteral("Zero"), .stock = 0 });
                t.item({ .id = QStringLiteral("n"), .name = QStringLiteral("Minus"), .stock = -2 });
                t.item({ .id = QStringLiteral("l"), .name = QStringLiteral("Low"), .stock = 3 });
                t.item({ .id = QStringLiteral("ok"), .name = QStringLiteral("Fine"), .stock = 50, .minStock = 10 });
                t.item({ .id = QStringLiteral("off"), .name = QStringLiteral("Retired"), .stock = 0, .active = 0 });
            },
            &detail::_executeBusinessHealth,
            [](const AiQueryResult &card) {
                // The critical title takes both conditions at once. Either one alone gives a
                // milder title, as the last two cases show.
                EXPECT_EQ(card.title, utf8("🔴 Critical (Stock Out & Net Loss)"));
                EXPECT_EQ(card.description, QStringLiteral("2 items out of stock & expenses exceed profits"));
                EXPECT_EQ(card.headline, utf8("-₹500"));
                EXPECT_EQ(card.color, 0xFFEF4444u);
                EXPECT_EQ(labels(card)[0], utf8("📉 Net Loss"));
                // Zero and Minus are out of stock, Low is the one low item, and the four active
                // items are catalogued. Items already out aren't counted as low again, and the
                // retired one appears in no figure.
                EXPECT_EQ(values(card), list({ "-₹500", "₹0", "2 items", "1 item", "4 items" }));
                // The wording says 0 units, but the item at -2 is included: the count is of stock
                // at or below zero.
                EXPECT_EQ(details(card)[2], QStringLiteral("2 items at 0 units"));
                ASSERT_TRUE(card.breakdownItems[2].action);
                EXPECT_EQ(card.breakdownItems[2].action->label, QStringLiteral("Restock"));
                EXPECT_EQ(card.breakdownItems[2].action->colorOn(0), 0xFFEF4444u);
                EXPECT_EQ(buttonLabels(card), list({ "View Finance", "Inventory" }));
            } },
        { "a service with no stock is catalogued, never out nor low",
            [](Books &t) {
                t.item({ .id = QStringLiteral("svc"), .name = QStringLiteral("Repair"), .stock = 0, .trackStock = 0 });
                t.item({ .id = QStringLiteral("l"), .name = QStringLiteral("Low"), .stock = 3 });
            },
            &detail::_executeBusinessHealth,
            [](const AiQueryResult &card) {
                // One item is low here and the title stays healthy, so low stock is reported in
                // its row without lowering the verdict.
                EXPECT_EQ(card.title, utf8("🟢 Excellent (Business is Healthy)"));
                EXPECT_EQ(values(card), list({ "+₹0", "₹0", "0 items", "1 item", "2 items" }));
            } },
        { "out of stock but profitable; a loss with stock in hand",
            [](Books &t) { t.item({ .id = QStringLiteral("z"), .name = QStringLiteral("Zero"), .stock = 0 }); },
            &detail::_executeBusinessHealth,
            [](const AiQueryResult &card) {
                // Nothing was sold or spent, so the net is 0 and counts as profitable; the single
                // empty item is what changes the title.
                EXPECT_EQ(card.title, utf8("🟡 Attention: 1 Item Out of Stock"));
                EXPECT_EQ(card.color, 0xFFF59E0Bu);
            } },
        { "high expenses", [](Books &t) { t.books.addExpense(1, QStringLiteral("2024-01-01T10:00:00.000")); },
            &detail::_executeBusinessHealth,
            [](const AiQueryResult &card) {
                // An expense of 1 is enough: the net is -1 with nothing out of stock, so the loss
                // alone decides the title.
                EXPECT_EQ(card.title, utf8("🟡 Needs Attention: High Expenses"));
                EXPECT_EQ(card.description, QStringLiteral("Expenses currently exceed gross product profits"));
                EXPECT_EQ(card.color, 0xFFF59E0Bu);
            } },
    });
}

TEST_F(DuesStockHealthTest, AFailingQueryFailsTheAnswerWithNoCard)
{
    // Renaming the table makes each query that reads invoices fail. The answers must then throw,
    // because a card with zeros would look like a true statement that nothing is owed.
    books.sql().exec(QStringLiteral("ALTER TABLE invoices RENAME TO invoices_gone"));
    // The contact has to exist, so that the customer lookup gets past the name search and reaches
    // the invoices. With no match it could end in the not-found card instead of failing.
    party(QStringLiteral("c"), QStringLiteral("Mehta"));
    EXPECT_THROW(ask(&detail::_executePendingDues), std::exception);
    EXPECT_THROW(ask(&detail::_executeBusinessHealth), std::exception);
    EXPECT_THROW(askFor(QStringLiteral("Mehta")), std::exception);
    // Renamed only now, so that the failures above come from the invoices alone.
    books.sql().exec(QStringLiteral("ALTER TABLE products RENAME TO products_gone"));
    EXPECT_THROW(ask(&detail::_executeLowStock), std::exception);
}

TEST_F(DuesStockHealthTest, TextsFollowTheQuestionsLanguage)
{
    // One set of rows serves all languages. It is chosen to bring out as many texts as possible: a
    // bill with a readable date, a walk-in bill with neither date nor phone, one empty item and
    // one low item.
    party(QStringLiteral("c"), QStringLiteral("Mehta"), QStringLiteral("98500"));
    owed(QStringLiteral("a"), 1000, 600, 0, QStringLiteral("c"));
    owed(QStringLiteral("w"), 100, 0, 100, {}, QStringLiteral("pending"), QStringLiteral("garbled"));
    item({ .id = QStringLiteral("z"), .name = QStringLiteral("Zero"), .stock = 0 });
    item({ .id = QStringLiteral("l"), .name = QStringLiteral("Low"), .stock = 3 });
    // The texts must all appear on the card, in no set order. Anything on the card that isn't
    // listed goes unchecked, so a new text needs its own entry here.
    struct Expected
    {
        Handler handler;
        AiLanguage language;
        std::vector<const char *> texts;
    };
    const std::vector<Expected> table = {
        { &detail::_executePendingDues, AiLanguage::hinglish,
            { "Total Pending Udhar", "2 unpaid invoices across 2 customers", "Last bill: 05 Jan", "No phone",
                "View All Dues" } },
        { &detail::_executePendingDues, AiLanguage::hindi,
            { "कुल बाकी उधार", "2 ग्राहकों के 2 बाकी बिल", "अंतिम बिल: 05 Jan", "फोन नंबर नहीं", "सभी उधार देखें" } },
        { &detail::_executeLowStock, AiLanguage::hinglish,
            { "Inventory Stock Alerts", "2 Items Me Maal Kam Hai", "Jald naya maal mangwane ki zaroorat hai.",
                "Maal Khatam", "Min alert: 0 pcs", "Add Stock / Item", "View Inventory" } },
        { &detail::_executeLowStock, AiLanguage::hindi,
            { "स्टॉक चेतावनी", "2 सामान खत्म होने वाले हैं", "जल्द नया स्टॉक मंगाने की सलाह दी जाती है।", "स्टॉक खत्म",
                "न्यूनतम सीमा: 0 pcs", "स्टॉक जोड़ें", "स्टॉक देखें" } },
        { &detail::_executeBusinessHealth, AiLanguage::hinglish,
            { "🟡 Attention: 1 Item Out of Stock", "Profits positive, but restocking required immediately",
                "📈 Net Profit", "💰 Market Udhar (Pending)", "2 unpaid customer bills to collect", "📦 Out of Stock",
                "1 item at 0 units", "⚠️ Low Stock Alert", "1 item near depletion", "🏪 Total Catalogued Items",
                "View Finance", "Inventory", "Collect Dues" } },
        { &detail::_executeBusinessHealth, AiLanguage::hindi,
            { "🟡 ध्यान दें: 1 सामान खत्म",
                "मुनाफा ठीक है लेकिन तुरंत नया स्टॉक मंगाना जरूरी है", "📈 शुद्ध मुनाफा", "सकल: ₹1,100 • खर्चे: ₹0",
                "💰 बाजार उधार (बाकी)", "2 ग्राहकों के बाकी बिल वसूलने हैं", "📦 स्टॉक खत्म", "1 सामान 0 यूनिट पर हैं",
                "⚠️ कम स्टॉक चेतावनी", "1 सामान खत्म होने वाले हैं", "🏪 कुल कैटलॉग सामान",
                "व्यापार में सक्रिय सामान", "2 सामान", "वित्तीय स्थिति", "स्टॉक देखें", "उधार वसूलें" } },
    };
    for (const Expected &expected : table) {
        const AiQueryResult card = ask(expected.handler, expected.language);
        // Gathers the card's visible texts into one list. Badges aren't among them, so a badge
        // text put in the table would not be found.
        QStringList shown { card.title, card.headline, card.description };
        shown << labels(card) << details(card) << values(card) << buttonLabels(card);
        for (const char *text : expected.texts) {
            SCOPED_TRACE(text);
            // `contains` on a string list compares whole entries, so a text that is only part of a
            // longer one fails. The full list is printed on failure to show what the card said
            // instead.
            EXPECT_TRUE(shown.contains(utf8(text))) << shown.join(QStringLiteral(" | ")).toStdString();
        }
    }
    // Asks once for a known name and once for an unknown one, and returns six strings in a fixed
    // order: description and buttons of the first, then title, headline, description and buttons
    // of the second. The expected lists below must keep that order.
    const auto customerTexts = [this](AiLanguage language) {
        const AiQueryResult found = askFor(QStringLiteral("mehta"), language);
        const AiQueryResult missing = askFor(QStringLiteral("Suresh"), language);
        return QStringList { found.description, buttonLabels(found).join(QLatin1Char('/')), missing.title,
            missing.headline, missing.description, buttonLabels(missing).join(QLatin1Char('/')) };
    };
    EXPECT_EQ(customerTexts(AiLanguage::hinglish),
        list({ "1 pending bill • Phone: 98500", "WhatsApp Reminder/Call/New Invoice", "Customer \"Suresh\"",
            "Nahi Mila", "Aapke ledger me \"Suresh\" naam se koi contact nahi mila.", "Add Customer" }));
    // Only the wording is translated; the typed name stays in its own script inside the Hindi
    // sentence.
    EXPECT_EQ(customerTexts(AiLanguage::hindi),
        list({ "1 बाकी बिल • फोन: 98500", "व्हाट्सएप तगादा/कॉल करें/नया बिल", "ग्राहक \"Suresh\"", "नहीं मिला",
            "बहीखाते में \"Suresh\" नाम से कोई ग्राहक नहीं मिला।", "ग्राहक जोड़ें" }));
}

} // namespace
} // namespace tarvello
