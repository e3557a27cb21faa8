// The answers on customers and categories over a small real database under a standing
// clock (15 March 2026, noon): one table of edge cases, and each answer in each language.
#include "answer_cases.h"

#include "features/assistant/services/answers/customer_answers.h"

namespace tarvello {
namespace {

using test::utf8;
using Books = test::AnswerCaseTest;

// Seeds contacts and invoices into a small database, asks one customer or category handler, and
// checks the card it returns. The edge cases go through run, which pairs a seeding function with a
// handler and a check. Another test compares groupings over the invoices with the same groupings
// over sale_totals_bills while the bills change. The last two tests cover database errors that
// must not be swallowed and the wording in three languages. Dates are counted from the fixture's
// standing clock, so the expected texts hold only for that day.
class CustomerAnswersTest : public test::AnswerCaseTest
{
};

// A customer of owner-a.
void buyer(Books &t, const QString &id, const QString &name, QVariant phone = {})
{
    // A phone that is not given is stored as NULL, which differs from an empty string: the top
    // customers card shows "N/A" for the first and nothing for the second.
    t.books.sql().execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, phone, created_at) VALUES "
                                         "(?, 'owner-a', ?, 'customer', ?, '2026-01-01T00:00:00.000')"),
        { id, name, phone });
}

// A sale of `total` on `date` to a contact (or none) with a customer name (or none).
void bought(Books &t, const QString &id, const QString &date, double total, QVariant contact, QVariant name = {},
    const QString &status = QStringLiteral("paid"))
{
    t.sale(id, date, total, status, {}, 0, 0, QStringLiteral("owner-a"), std::move(name));
    // The contact is set on the stored row in a second step, because sale() is given only a
    // customer name. A null contact leaves a walk-in bill.
    t.books.sql().execute(QStringLiteral("UPDATE invoices SET contact_id = ? WHERE id = ?"), { contact, id });
}

QString daysAgo(int days)
{
    // Repeats the fixture's standing noon, so the two must change together. The text has the same
    // form as the other stored dates. Example: 31 days back is 2026-02-12T12:00:00.000.
    return QDateTime(QDate(2026, 3, 15), QTime(12, 0))
        .addDays(-days)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

TEST_F(CustomerAnswersTest, CustomerAndCategoryEdges)
{
    // The cases reuse ids such as "a" and "x", and a null seeding function stands for empty books,
    // so each case relies on starting with books of its own.
    run({
        { "31 days quiet is listed, 29 is not; cancelled-only and contactless never",
            [](Books &t) {
                // Four kinds of buyer, of which one qualifies: the last live purchase must be more
                // than 30 days back and the bill must belong to a contact. The 29-day buyer, the
                // one with only a cancelled bill and the named walk-in must all stay out.
                buyer(t, QStringLiteral("old"), QStringLiteral("Old Friend"), QStringLiteral("98100"));
                buyer(t, QStringLiteral("recent"), QStringLiteral("Recent"));
                buyer(t, QStringLiteral("gone"), QStringLiteral("Cancelled Only"));
                bought(t, QStringLiteral("a"), daysAgo(31), 700, QStringLiteral("old"));
                bought(t, QStringLiteral("a2"), daysAgo(60), 300, QStringLiteral("old"));
                bought(t, QStringLiteral("b"), daysAgo(29), 900, QStringLiteral("recent"));
                bought(
                    t, QStringLiteral("c"), daysAgo(90), 900, QStringLiteral("gone"), {}, QStringLiteral("cancelled"));
                bought(t, QStringLiteral("w"), daysAgo(90), 900, {}, QStringLiteral("Walk In"));
            },
            &detail::_executeInactiveCustomers,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "Old Friend" }));
                // The later of the two bills, 31 days back, gives the date, while both count in
                // the number and in the sum of 700 + 300.
                EXPECT_EQ(details(card), list({ "Last purchase: 12 Feb 2026 • 2 invoices" }));
                EXPECT_EQ(values(card), list({ "₹1,000" }));
                // Checked before the dereference below. The row's button exists because this
                // contact has a phone, and the phone is its target.
                ASSERT_TRUE(card.breakdownItems[0].action);
                EXPECT_EQ(card.breakdownItems[0].action->target, QStringLiteral("98100"));
                EXPECT_EQ(card.headline, QStringLiteral("1 Customer Needs Re-Engagement"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/contacts"));
                EXPECT_EQ(card.actions[0].colorOn(0), 0xFF8B5CF6u);
            } },
        { "an unreadable last date shows the fallback",
            [](Books &t) {
                buyer(t, QStringLiteral("odd"), QStringLiteral("Odd Date"));
                // There is no month 13, so the text cannot be read as a date, yet it sorts before
                // any date of 2026. The buyer must still be listed, with the general wording in
                // place of a day.
                bought(t, QStringLiteral("a"), QStringLiteral("2025-13-01"), 100, QStringLiteral("odd"));
            },
            &detail::_executeInactiveCustomers,
            [](const AiQueryResult &card) {
                EXPECT_EQ(details(card), list({ "Last purchase: 30+ days ago • 1 invoice" }));
                EXPECT_FALSE(card.breakdownItems[0].action);
            } },
        { "everyone active", nullptr, &detail::_executeInactiveCustomers,
            [](const AiQueryResult &card) {
                // Nothing is seeded here, so books without customers read the same as books where
                // everybody has bought lately.
                EXPECT_EQ(card.headline, utf8("All Customers Are Active! 🎉"));
                EXPECT_EQ(card.description,
                    QStringLiteral("Your buyers are regularly purchasing. Great customer retention!"));
            } },
        { "walk-ins without a name are one row; an empty phone shows nothing and has no button",
            [](Books &t) {
                buyer(t, QStringLiteral("k"), QStringLiteral("Kapoor"), QStringLiteral(""));
                buyer(t, QStringLiteral("m"), QStringLiteral("Mehra"));
                // These two bills have neither contact nor name, and must fall together into one
                // walk-in row of 400 + 500 = 900, ahead of Kapoor's 800.
                bought(t, QStringLiteral("w1"), t.today(), 400, {});
                bought(t, QStringLiteral("w2"), t.today(), 500, {});
                bought(t, QStringLiteral("k1"), t.today(), 800, QStringLiteral("k"));
                bought(t, QStringLiteral("m1"), t.today(), 100, QStringLiteral("m"));
                // Cancelled, and large enough to put Mehra first if it were counted.
                bought(t, QStringLiteral("x"), t.today(), 9000, QStringLiteral("m"), {}, QStringLiteral("cancelled"));
            },
            &detail::_executeTopCustomers,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "1. Walk-in Customer 👑", "2. Kapoor 👑", "3. Mehra 👑" }));
                EXPECT_EQ(details(card), list({ "2 bills • Phone: N/A", "1 bill • Phone: ", "1 bill • Phone: N/A" }));
                // An empty phone is treated like a missing one for the button, although the detail
                // text tells them apart.
                EXPECT_FALSE(card.breakdownItems[1].action);
                EXPECT_EQ(card.headline, utf8("Walk-in Customer (₹900)"));
                ASSERT_EQ(card.actions.size(), 2);
                EXPECT_EQ(card.actions[1].target, QStringLiteral("/finance/add"));
                EXPECT_FALSE(card.actions[1].color);
            } },
        { "no customers yet", nullptr, &detail::_executeTopCustomers,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, QStringLiteral("No Customers Yet"));
                EXPECT_EQ(card.description, QStringLiteral("Create customer invoices to see top buyers"));
            } },
        { "7 repeat buyers of 12: 58.3%, five rows, all seven counted",
            [](Books &t) {
                for (int i = 0; i < 12; ++i) {
                    const QString id = QStringLiteral("c%1").arg(i);
                    buyer(t, id, QStringLiteral("Buyer %1").arg(i), QStringLiteral("90000%1").arg(i));
                    // Buyers 0 to 6 get 2 or 3 orders in turn, so four have 2 and three have 3;
                    // the remaining five have one each. The rate is 7 / 12 = 58.3%.
                    const int orders = i < 7 ? 2 + (i % 2) : 1;
                    for (int n = 0; n < orders; ++n)
                        bought(t, QStringLiteral("%1-%2").arg(id).arg(n), t.today(), 100, id);
                }
            },
            &detail::_executeCustomerRetention,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, QStringLiteral("58.3% Repeat Rate"));
                // Only the rows are cut to five. The description below still counts all seven
                // repeat buyers and their spending, and leaves out the 500 spent by the five who
                // bought once.
                EXPECT_EQ(card.breakdownItems.size(), 5);
                // The buyer with most orders comes first, so a row of 3 orders leads although
                // buyer 0 has 2.
                EXPECT_EQ(details(card)[0], QStringLiteral("3 repeat orders"));
                // Four buyers of 2 and three of 3 orders at 100 each.
                EXPECT_EQ(card.description, utf8("7 repeat buyers out of 12 unique customers (₹1,700 spent)."));
                EXPECT_TRUE(card.breakdownItems[0].action);
            } },
        { "no live invoice: 0.0% and no rows",
            [](Books &t) {
                bought(t, QStringLiteral("x"), t.today(), 100, {}, QStringLiteral("Gone"), QStringLiteral("cancelled"));
            },
            &detail::_executeCustomerRetention,
            [](const AiQueryResult &card) {
                // With the one bill cancelled there are no customers to divide by, and the rate
                // must read as zero instead of an invalid number.
                EXPECT_EQ(card.headline, QStringLiteral("0.0% Repeat Rate"));
                EXPECT_TRUE(card.breakdownItems.isEmpty());
            } },
        { "tiers: 60,000 second is Platinum, 19,999 fifth is Silver",
            [](Books &t) {
                // The amounts sit on both sides of a limit: 20,000 is still Gold and 19,999 is
                // Silver. The 60,000 in second place shows that Platinum is not kept for the first
                // alone.
                const std::array<std::pair<const char *, double>, 5> spenders = { { { "Ravi Kumar", 80000 },
                    { "Second", 60000 }, { "Third", 25000 }, { "Fourth", 20000 }, { "Fifth", 19999 } } };
                int n = 0;
                // No contact is given, so these buyers are told apart by the name on the bill.
                for (const auto &[name, total] : spenders)
                    bought(t, QStringLiteral("l%1").arg(n++), t.today(), total, {}, QString::fromUtf8(name));
                // A bill with an empty name would lead the list with 999,999 if it were not left
                // out.
                bought(t, QStringLiteral("blank"), t.today(), 999999, {}, QStringLiteral(""));
            },
            &detail::_executeCustomerLifetimeValue,
            [](const AiQueryResult &card) {
                EXPECT_EQ(labels(card), list({ "#1 Ravi Kumar", "#2 Second", "#3 Third", "#4 Fourth", "#5 Fifth" }));
                EXPECT_EQ(details(card),
                    list({ "1 Order Placed • 🏆 Platinum VIP", "1 Order Placed • 🏆 Platinum VIP",
                        "1 Order Placed • 🥇 Gold Member", "1 Order Placed • 🥇 Gold Member",
                        "1 Order Placed • 🥈 Silver Regular" }));
                EXPECT_EQ(card.headline, utf8("Ravi Kumar is Top Patron (₹80,000)"));
                EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/contacts"));
            } },
        { "no named customers", nullptr, &detail::_executeCustomerLifetimeValue,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, utf8("All Customer Profiles Analyzed for Loyalty ✨"));
            } },
        { "today's categories, lines of gone products as General",
            [](Books &t) {
                t.item({ .id = QStringLiteral("tea"),
                    .name = QStringLiteral("Tea"),
                    .stock = 1,
                    .category = QStringLiteral("Beverages") });
                // The bill's total of 500 is not the sum of its lines, which is 400. The values
                // expected below come from the lines.
                t.sale(QStringLiteral("s"), t.today(), 500);
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("s"),
                    .productId = QStringLiteral("tea"),
                    .quantity = 3,
                    .unitPrice = 100 });
                // No item with the id "gone" was added, so the line has no category to find and
                // must be counted under General rather than dropped.
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("s"),
                    .productId = QStringLiteral("gone"),
                    .quantity = 2.5,
                    .unitPrice = 40 });
                // Yesterday's bill, whose tea line of 50 x 100 would swamp today's figures if the
                // day were not respected.
                t.sale(QStringLiteral("old"), QStringLiteral("2026-03-14T10:00:00.000"), 500);
                t.books.add(test::SeedLine { .invoiceId = QStringLiteral("old"),
                    .productId = QStringLiteral("tea"),
                    .quantity = 50,
                    .unitPrice = 100 });
            },
            &detail::_executeCategoryBreakdown,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.title, QStringLiteral("Today's Category Sales"));
                EXPECT_EQ(labels(card), list({ "Beverages", "General" }));
                // The quantity is shown in whole units, so 2.5 reads as 3 here, while the value
                // stays exact at 2.5 x 40 = 100.
                EXPECT_EQ(details(card), list({ "3 units sold", "3 units sold" }));
                EXPECT_EQ(values(card), list({ "₹300", "₹100" }));
                EXPECT_EQ(card.headline, utf8("Top: Beverages (₹300)"));
                EXPECT_EQ(card.description, QStringLiteral("2 categories active"));
                ASSERT_EQ(card.actions.size(), 2);
                EXPECT_EQ(card.actions[1].target, QStringLiteral("/items/add"));
            } },
        { "no sale today", nullptr, &detail::_executeCategoryBreakdown,
            [](const AiQueryResult &card) {
                EXPECT_EQ(card.headline, QStringLiteral("No Category Data"));
                EXPECT_EQ(card.description, QStringLiteral("Add categories to products for rich breakdown"));
            } },
    });
}

// The all-time buyer answers read the kept bill totals, grouped as the bills were before:
// each grouping over the bills, the computation the answers made, beside the same grouping
// over the kept totals, on bills of every state and owner, through edits and cancellations.
TEST_F(CustomerAnswersTest, KeptBillTotalsGroupAsTheBills)
{
    struct Grouping
    {
        // Shown in the failure message, to tell which grouping went apart.
        const char *name;
        // Both statements of a pair take one parameter, the owner, and must return the same
        // columns in the same order, since their rows are compared as text.
        const char *bills;
        const char *kept;
    };
    // The kept table marks a missing value with an empty blob, X'', and NULLIF turns it back into
    // NULL. SQLite never treats a blob and a text as equal, so a truly empty name '' stays
    // distinct from a missing one. The kept statements test neither status nor a null owner:
    // cancelled and draft bills must already be absent, and ownerless ones kept under an id the
    // statement asks for. A kept row can stand for several bills, hence SUM(bills) in place of
    // COUNT. Ordering by each selected column makes the lists comparable.
    const Grouping groupings[] = {
        { "top customers",
            "SELECT COALESCE(c.name, i.customer_name, 'Walk-in Customer') AS buyer_name, c.phone, "
            "COALESCE(SUM(i.total_amount), 0) AS total_spent, COUNT(i.id) FROM invoices i LEFT JOIN contacts c ON c.id "
            "= i.contact_id WHERE (i.user_id = ? OR i.user_id IS NULL OR i.user_id = 'local_default_user') AND "
            "LOWER(i.status) NOT IN ('cancelled', 'draft') GROUP BY buyer_name, i.contact_id, c.phone ORDER BY 1, 2, "
            "3, 4",
            "SELECT COALESCE(c.name, NULLIF(s.customer_name, X''), 'Walk-in Customer') AS buyer_name, c.phone, "
            "COALESCE(SUM(s.total), 0) AS total_spent, SUM(s.bills) FROM sale_totals_bills s LEFT JOIN contacts c ON "
            "c.id = NULLIF(s.contact_id, X'') WHERE (s.user_id = ? OR s.user_id = 'local_default_user') GROUP BY "
            "buyer_name, s.contact_id, c.phone ORDER BY 1, 2, 3, 4" },
        { "repeat buyers",
            "SELECT COALESCE(i.contact_id, i.customer_name) AS cust_key, COALESCE(c.name, i.customer_name, 'Walk-in "
            "Customer') AS cust_name, c.phone, COUNT(i.id), COALESCE(SUM(i.total_amount), 0) FROM invoices i LEFT "
            "JOIN contacts c ON c.id = i.contact_id WHERE (i.user_id = ? OR i.user_id IS NULL OR i.user_id = "
            "'local_default_user') AND LOWER(i.status) NOT IN ('cancelled', 'draft') GROUP BY cust_key, cust_name, "
            "c.phone ORDER BY 1, 2, 3, 4, 5",
            "SELECT COALESCE(NULLIF(s.contact_id, X''), NULLIF(s.customer_name, X'')) AS cust_key, COALESCE(c.name, "
            "NULLIF(s.customer_name, X''), 'Walk-in Customer') AS cust_name, c.phone, SUM(s.bills), "
            "COALESCE(SUM(s.total), 0) FROM sale_totals_bills s LEFT JOIN contacts c ON c.id = NULLIF(s.contact_id, "
            "X'') WHERE (s.user_id = ? OR s.user_id = 'local_default_user') GROUP BY cust_key, cust_name, c.phone "
            "ORDER BY 1, 2, 3, 4, 5" },
        { "lifetime value",
            "SELECT customer_name, COUNT(*), COALESCE(SUM(total_amount), 0) FROM invoices WHERE (user_id = ? OR "
            "user_id IS NULL OR user_id = 'local_default_user') AND LOWER(status) NOT IN ('cancelled', 'draft') AND "
            "customer_name IS NOT NULL AND customer_name != '' GROUP BY customer_name ORDER BY 1, 2, 3",
            "SELECT customer_name, SUM(bills), COALESCE(SUM(total), 0) FROM sale_totals_bills WHERE (user_id = ? OR "
            "user_id = 'local_default_user') AND customer_name != X'' AND customer_name != '' GROUP BY customer_name "
            "ORDER BY 1, 2, 3" },
        { "sales by method",
            "SELECT COALESCE(payment_method, 'Cash') AS method, COALESCE(SUM(total_amount), 0), COUNT(*) FROM "
            "invoices WHERE (user_id = ? OR user_id IS NULL OR user_id = 'local_default_user') AND LOWER(status) NOT "
            "IN ('cancelled', 'draft') GROUP BY method ORDER BY 1, 2, 3",
            "SELECT COALESCE(NULLIF(payment_method, X''), 'Cash') AS method, COALESCE(SUM(total), 0), SUM(bills) "
            "FROM sale_totals_bills WHERE (user_id = ? OR user_id = 'local_default_user') GROUP BY method ORDER BY 1, "
            "2, 3" },
    };
    const auto rows = [this](const char *sql) {
        QStringList text;
        for (const sqlite::Row &row : books.sql().select(QString::fromLatin1(sql), { QStringLiteral("owner-a") })) {
            QStringList cells;
            for (const QVariant &cell : row.values)
                cells.append(cell.isNull() ? QStringLiteral("NULL") : cell.toString());
            text.append(cells.join(QLatin1Char('|')));
        }
        return text;
    };
    const auto expectSameGroups = [&](const char *when) {
        for (const Grouping &grouping : groupings) {
            const QStringList before = rows(grouping.bills);
            EXPECT_EQ(rows(grouping.kept), before) << grouping.name << ", " << when;
            // Two empty results would also be equal, so the comparison counts only if the bills
            // gave some rows.
            EXPECT_FALSE(before.isEmpty()) << grouping.name << ", " << when;
        }
    };

    buyer(*this, QStringLiteral("k"), QStringLiteral("Kapoor"), QStringLiteral("98100"));
    buyer(*this, QStringLiteral("m"), QStringLiteral("Mehra"));
    // This contact is on no bill. Both sides start from the bills and join contacts to them, so it
    // must appear in neither.
    buyer(*this, QStringLiteral("e"), QStringLiteral("Empty Id"));
    // Nine of the twelve bills count for owner-a: m2 is cancelled, m3 is a draft and o1 belongs to
    // owner-b. The rest vary status in lower and upper case, owner, contact, name and method, with
    // both NULL and empty text. Kapoor gets 800.5 + 200.25 + 50 = 1050.75 from three bills, as the
    // contact's name wins over "Kapoor Ji". The fractions are halves and quarters, which a double
    // holds exactly, so the order of adding cannot change the printed sums.
    const struct
    {
        const char *id;
        double total;
        const char *status;
        const char *owner;
        const char *contact;
        const char *name;
        const char *method;
    } bills[] = {
        { "k1", 800.5, "paid", "owner-a", "k", nullptr, "UPI" },
        { "k2", 200.25, "partially_paid", "owner-a", "k", "Kapoor Ji", nullptr },
        { "k3", 50, "PAID", "local_default_user", "k", nullptr, "" },
        { "m1", 100, "pending", "owner-a", "m", nullptr, "Cash" },
        { "m2", 9000, "cancelled", "owner-a", "m", nullptr, "Cash" },
        { "m3", 700, "draft", "owner-a", "m", nullptr, "UPI" },
        { "w1", 400, "paid", "owner-a", nullptr, "Asha", "Cash" },
        { "w2", 300.75, "overdue", nullptr, nullptr, "Asha", nullptr },
        { "w3", 150, "paid", "owner-a", nullptr, "", "Card" },
        { "w4", 125.5, "paid", "owner-a", nullptr, nullptr, nullptr },
        { "w5", 60, "paid", "owner-a", "", nullptr, "UPI" },
        { "o1", 5000, "paid", "owner-b", "k", "Other Shop", "UPI" },
    };
    // A null pointer becomes NULL, and "" stays an empty text. The table of bills needs both.
    const auto text = [](const char *value) { return value ? QVariant(QString::fromLatin1(value)) : QVariant(); };
    for (const auto &bill : bills) {
        sale(QString::fromLatin1(bill.id), today(), bill.total, QString::fromLatin1(bill.status), text(bill.method), 0,
            0, QStringLiteral("owner-a"), text(bill.name));
        // sale() stores the bill under owner-a without a contact, and this moves it to its real
        // owner and contact. The kept totals must follow the move, since this test never writes to
        // them itself.
        books.sql().execute(QStringLiteral("UPDATE invoices SET user_id = ?, contact_id = ? WHERE id = ?"),
            { text(bill.owner), text(bill.contact), QString::fromLatin1(bill.id) });
    }
    // Splits k2's 200.25 into a paid and a remaining part. The groupings use the full total, so
    // the result must not change.
    books.sql().execute(QStringLiteral("UPDATE invoices SET paid_amount = 100, remaining_amount = 100.25 WHERE id = "
                                       "'k2'"));
    expectSameGroups("as posted");

    // Takes a bill out of the totals by status alone. With k3 deleted further down, Kapoor is left
    // with only the 200.25 of k2.
    books.sql().execute(QStringLiteral("UPDATE invoices SET status = 'cancelled' WHERE id = 'k1'"));
    // The opposite step: a draft that was not counted starts to count, adding 700 to Mehra.
    books.sql().execute(QStringLiteral("UPDATE invoices SET status = 'paid' WHERE id = 'm3'"));
    // Changes the amount and the method at once, so the bill must leave the Cash group with its
    // old 125.5 and enter UPI with 90.5.
    books.sql().execute(QStringLiteral("UPDATE invoices SET total_amount = 90.5, payment_method = 'UPI' WHERE id = "
                                       "'w4'"));
    // Moves the bill from the name Asha to the contact m. Mehra then has 100 + 700 + 400 = 1200
    // from three bills.
    books.sql().execute(QStringLiteral("UPDATE invoices SET contact_id = 'm', customer_name = NULL WHERE id = 'w1'"));
    // Leaves owner-a's books altogether, so no bill named Asha remains for this owner. The
    // lifetime grouping is then left with "Kapoor Ji" alone, which keeps its result from being
    // empty.
    books.sql().execute(QStringLiteral("UPDATE invoices SET user_id = 'owner-b' WHERE id = 'w2'"));
    books.sql().execute(QStringLiteral("DELETE FROM invoices WHERE id = 'k3'"));
    // No bill is touched here. Name and phone come from the joined contact, so both sides must
    // show the new ones for the old bills as well.
    books.sql().execute(QStringLiteral("UPDATE contacts SET name = 'Mehra & Sons', phone = '98200' WHERE id = 'm'"));
    expectSameGroups("after cancelling, posting, editing, moving and deleting bills");
}

// A failed read must come out as an exception. Turned into a card it would look like a true
// answer, such as that there are no customers yet.
TEST_F(CustomerAnswersTest, FailuresReachTheCaller)
{
    // The bills and the totals kept from them.
    books.sql().exec(QStringLiteral("ALTER TABLE invoices RENAME TO gone; ALTER TABLE sale_totals_bills RENAME TO "
                                    "bill_totals_gone"));
    for (const test::Handler handler :
        { &detail::_executeInactiveCustomers, &detail::_executeTopCustomers, &detail::_executeCustomerRetention,
            &detail::_executeCustomerLifetimeValue, &detail::_executeCategoryBreakdown })
        EXPECT_ANY_THROW(ask(handler));
}

TEST_F(CustomerAnswersTest, TextsInEachLanguage)
{
    struct TextCase
    {
        test::Handler handler;
        // The three columns of this and the next two arrays are English, Hindi and Hinglish, in
        // the order of the languages list below.
        std::array<const char *, 3> title;
        std::array<const char *, 3> headline;
        std::array<const char *, 3> description;
    };
    // These are the texts for books without a single bill, so the retention card reads 0 out of 0
    // and the others give their message for no data. Some entries repeat the English text because
    // the answer is the same in that language.
    const std::array<TextCase, 5> cases = { {
        { &detail::_executeInactiveCustomers,
            { "Inactive Customers (30+ Days) 💤", "सोए हुए ग्राहक (30+ दिनों से नहीं आए) 💤",
                "Purane Grahak (30+ Din se Nahi Aaye) 💤" },
            { "All Customers Are Active! 🎉", "सभी ग्राहक सक्रिय हैं! 🎉", "Sabhi Grahak Active Hain! 🎉" },
            { "Your buyers are regularly purchasing. Great customer retention!",
                "आपके सभी ग्राहक नियमित रूप से खरीदारी कर रहे हैं।",
                "Aapke sabhi grahak regular kharidari kar rahe hain. Retention badhiya hai!" } },
        { &detail::_executeTopCustomers,
            { "Top VIP Customers (Best Buyers)", "शीर्ष वीआईपी ग्राहक (सर्वश्रेष्ठ खरीदार)",
                "Top VIP Customers (Best Buyers)" },
            { "No Customers Yet", "कोई ग्राहक उपलब्ध नहीं", "No Customers Yet" },
            { "Create customer invoices to see top buyers", "शीर्ष खरीदार देखने के लिए ग्राहकों के बिल बनाएं",
                "Customer bills banayein top grahak dekhne ke liye" } },
        { &detail::_executeCustomerRetention,
            { "Customer Retention & Repeat Buyers 🔄", "ग्राहक प्रतिधारण दर (Retention Rate) 🔄",
                "Grahak Retention Rate (Repeat Buyers) 🔄" },
            { "0.0% Repeat Rate", "0.0% Repeat Rate", "0.0% Repeat Rate" },
            { "0 repeat buyers out of 0 unique customers (₹0 spent).",
                "कुल 0 ग्राहकों में से 0 ग्राहक दोबारा आए (कुल खर्च: ₹0)।",
                "Kul 0 grahakon me se 0 grahak dobara aaye (₹0 kharch kiya)." } },
        { &detail::_executeCustomerLifetimeValue,
            { "Customer Lifetime Value & VIP Loyalty Tiers 👑", "ग्राहक लाइफटाइम वैल्यू व वीआईपी लॉयल्टी 👑",
                "Customer LTV & VIP Loyalty Ranking 👑" },
            { "All Customer Profiles Analyzed for Loyalty ✨", "All Customer Profiles Analyzed for Loyalty ✨",
                "All Customer Profiles Analyzed for Loyalty ✨" },
            { "80/20 Arthashastra Rule: Top patrons drive the majority of store turnover. Reward them with priority "
              "service & festive hampers.",
                "80/20 अर्थशास्त्र नियम: दुकान की अधिकांश बिक्री शीर्ष ग्राहकों से आती है। उन्हें प्राथमिक सेवा और त्योहारी उपहार दें।",
                "80/20 Arthashastra Sutra: Top patrons hi vyapar ka adhar hain. Inhe festival offer aur direct VIP "
                "treatment dein:" } },
        { &detail::_executeCategoryBreakdown,
            { "Today's Category Sales", "आज की श्रेणी अनुसार बिक्री", "Aaj Ka Category Sales" },
            { "No Category Data", "कोई श्रेणी डेटा नहीं", "No Category Data" },
            { "Add categories to products for rich breakdown", "विस्तृत रिपोर्ट के लिए सामान में श्रेणियां जोड़ें",
                "Detailed report ke liye products me category jodein" } },
    } };
    const std::array<AiLanguage, 3> languages = { AiLanguage::english, AiLanguage::hindi, AiLanguage::hinglish };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.title[0]);
        for (std::size_t i = 0; i < languages.size(); ++i) {
            // Nothing has been added to the books yet, which the expected texts depend on.
            const AiQueryResult card = ask(c.handler, languages[i]);
            EXPECT_EQ(card.title, utf8(c.title[i]));
            EXPECT_EQ(card.headline, utf8(c.headline[i]));
            EXPECT_EQ(card.description, utf8(c.description[i]));
        }
    }
    // Seeding waits until the loop is done, because one customer with a bill would already change
    // the headlines checked there.
    buyer(*this, QStringLiteral("c"), QStringLiteral("Anu"), QStringLiteral("9"));
    // 40 days before 15 March is 3 February, past the 30-day limit, so the buyer is listed as
    // inactive.
    bought(*this, QStringLiteral("a"), daysAgo(40), 100, QStringLiteral("c"));
    const AiQueryResult hindi = ask(&detail::_executeInactiveCustomers, AiLanguage::hindi);
    // Only the words around the date are Hindi. The month keeps its English short name and the day
    // its leading zero.
    EXPECT_EQ(hindi.breakdownItems[0].detail, utf8("अंतिम खरीद: 03 Feb 2026 • कुल 1 बिल"));
    EXPECT_EQ(hindi.breakdownItems[0].action->label, utf8("व्हाट्सएप संदेश"));
    EXPECT_EQ(hindi.actions[0].label, utf8("सभी संपर्क"));
    // The top customers answer has no limit of time, so it counts the same 40-day-old bill.
    // "Phone:" stays in English in the Hindi row.
    EXPECT_EQ(ask(&detail::_executeTopCustomers, AiLanguage::hindi).breakdownItems[0].detail, utf8("1 बिल • Phone: 9"));
}

} // namespace
} // namespace tarvello
