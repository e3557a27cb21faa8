// The answers on dues, credit risk, supplier payables and cash, over a small real database
// under a standing clock (15 March 2026, noon).
#include "answer_fixture.h"

#include "features/assistant/services/answers/dues_and_cash_answers.h"

#include <algorithm>

namespace tarvello {
namespace {

using test::SeedContact;
using test::SeedInvoice;
using test::SeedProduct;
using Handler = AiQueryResult (*)(const AiHandlerContext &);

// Base of the tests below. The helpers write rows into the fixture's database `books`, and ask()
// then calls one answer handler directly and returns its card, so a test seeds first, asks next
// and compares the texts of the card. Rows stay between two calls of ask(), which is why several
// tests delete rows before a second scenario.
class DuesAnswersTest : public test::AnswerTest
{
protected:
    // The stored date text `days` days before now (noon), or after it when negative.
    static QString daysAgo(int days)
    {
        // The sign is turned, so daysAgo(30) is 13 February 2026 and daysAgo(-10) is 25 March
        // 2026. Every result keeps the noon time, so ages come out as whole days against the
        // standing clock. The text has a fixed width and runs from year to millisecond, so text
        // order is also time order.
        return QDateTime(QDate(2026, 3, 15), QTime(12, 0))
            .addDays(-days)
            .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    }

    // Adds one bill of the account "owner-a". A null contact makes it a bill without a party,
    // known at most by the customer name on it; with both left out it is anonymous.
    void invoice(const QString &id, const QString &date, double total,
        const QString &status = QStringLiteral("pending"), double paid = 0.0, QVariant contact = {},
        QVariant customer = {}, QVariant method = {})
    {
        // Only these three statuses leave something to pay. A bill of 1,000 marked
        // "partially_paid" with 600 paid is stored with 400 remaining, while a draft, cancelled or
        // paid one is stored with 0 whatever its total. A test that needs a draft with an open
        // remainder has to add the SeedInvoice itself.
        const bool open = status == QLatin1String("pending") || status == QLatin1String("partially_paid")
            || status == QLatin1String("unpaid");
        // The account is fixed here, so bills of another owner are seeded through books.add
        // directly with "owner-b".
        books.add(SeedInvoice { .id = id,
            .date = date,
            .total = total,
            .status = status,
            .paid = paid,
            .remaining = open ? total - paid : 0.0,
            .contactId = std::move(contact),
            .customerName = std::move(customer),
            .paymentMethod = std::move(method),
            .userId = QStringLiteral("owner-a") });
    }

    // Type and opening side are left to the defaults of SeedContact. A positive opening is then
    // money the customer owes, as the provision test shows when 99,600 enters the total of dues.
    void customer(const QString &id, const QString &name, QVariant phone = {}, double opening = 0.0)
    {
        books.add(SeedContact { .id = id, .name = name, .phone = std::move(phone), .opening = opening });
    }

    // The default side "cr" means we owe the supplier the opening amount. Pass "dr" for the
    // opposite side; there a negative opening is again a debt of ours, which the credit term test
    // relies on.
    void vendor(const QString &id, const QString &name, double opening, const QString &side = QStringLiteral("cr"),
        QVariant phone = {}, const QString &type = QStringLiteral("vendor"))
    {
        books.add(SeedContact {
            .id = id, .name = name, .type = type, .phone = std::move(phone), .opening = opening, .openingType = side });
    }

    // Runs the handler itself, without any routing by intent, so the intent in the context is just
    // `unknown`. Leaving out the name passes an empty optional, the case of a question that names
    // nobody.
    AiQueryResult ask(Handler handler, AiLanguage language = AiLanguage::english,
        AiTimeframe timeframe = AiTimeframe::today, std::optional<QString> name = {}) const
    {
        return handler(context(AiIntent::unknown, language, timeframe, std::move(name)));
    }

    // The texts keep the order of the rows, so comparing with a whole list checks the sorting and
    // the number of rows together with the figures.
    static QStringList values(const AiQueryResult &card)
    {
        QStringList out;
        for (const AiBreakdownItem &row : card.breakdownItems)
            out << row.value;
        return out;
    }
    // Counterpart of values() for the row labels; index i in both lists belongs to the same row of
    // the card.
    static QStringList labels(const AiQueryResult &card)
    {
        QStringList out;
        for (const AiBreakdownItem &row : card.breakdownItems)
            out << row.label;
        return out;
    }
};

// ---- Customers' dues --------------------------------------------------------------------

TEST_F(DuesAnswersTest, OverdueBucketsByAgeOfTheOldestOpenBill)
{
    // Just the first two customers have a phone. Day30 reaches the card and must offer an action,
    // while Day90 has no phone and must offer none.
    customer(QStringLiteral("c29"), QStringLiteral("Day29"), QStringLiteral("9000000029"));
    customer(QStringLiteral("c30"), QStringLiteral("Day30"), QStringLiteral("9000000030"));
    customer(QStringLiteral("c60"), QStringLiteral("Day60"));
    customer(QStringLiteral("c90"), QStringLiteral("Day90"));
    // One day short of the limit: these 5,000 must appear neither in the headline nor in a row.
    invoice(QStringLiteral("i29"), daysAgo(29), 5000, QStringLiteral("pending"), 0, QStringLiteral("c29"));
    // 1,000 with 600 paid counts what remains.
    invoice(QStringLiteral("i30"), daysAgo(30), 1000, QStringLiteral("partially_paid"), 600, QStringLiteral("c30"));
    // Together with i30 and i90 this puts a bill exactly on each lower bound. Day 30, 60 and 90
    // each belong to the older bucket, so a comparison changed from "at least" to "more than"
    // shows up in the description.
    invoice(QStringLiteral("i60"), daysAgo(60), 2000, QStringLiteral("unpaid"), 0, QStringLiteral("c60"));
    invoice(QStringLiteral("i90"), daysAgo(90), 3000, QStringLiteral("pending"), 0, QStringLiteral("c90"));
    // Never counted: a draft, a cancelled bill, another account's and a paid one.
    invoice(QStringLiteral("draft"), daysAgo(100), 9000, QStringLiteral("draft"), 0, QStringLiteral("c90"));
    invoice(QStringLiteral("gone"), daysAgo(100), 9000, QStringLiteral("cancelled"), 0, QStringLiteral("c90"));
    invoice(QStringLiteral("paid"), daysAgo(100), 9000, QStringLiteral("paid"), 9000, QStringLiteral("c90"));
    // Seeded directly because invoice() writes for "owner-a" only. The remainder is a real 9,000,
    // so nothing but the owner keeps this bill out.
    books.add(SeedInvoice { .id = QStringLiteral("other"),
        .date = daysAgo(100),
        .total = 9000,
        .status = QStringLiteral("pending"),
        .remaining = 9000,
        .userId = QStringLiteral("owner-b") });

    const AiQueryResult card = ask(&detail::_executeOverdueDues);
    EXPECT_EQ(card.title, QStringLiteral("Overdue & Aging Debtors ⏳"));
    // 3,000 + 2,000 + 400 = 5,400; the 400 is what is left of the partly paid bill of 1,000.
    EXPECT_EQ(card.headline, QStringLiteral("₹5,400"));
    EXPECT_EQ(card.description,
        QStringLiteral("Dues older than 30 days. 90+ days: ₹3,000 • 60-90 days: ₹2,000 • 30-60 days: ₹400"));
    // The rows run from the oldest debt to the youngest.
    EXPECT_EQ(labels(card), QStringList({ QStringLiteral("Day90"), QStringLiteral("Day60"), QStringLiteral("Day30") }));
    EXPECT_EQ(
        values(card), QStringList({ QStringLiteral("₹3,000"), QStringLiteral("₹2,000"), QStringLiteral("₹400") }));
    EXPECT_EQ(card.breakdownItems[2].detail, QStringLiteral("30 days overdue"));
    ASSERT_TRUE(card.breakdownItems[2].action);
    EXPECT_EQ(card.breakdownItems[2].action->target, QStringLiteral("9000000030"));
    EXPECT_FALSE(card.breakdownItems[0].action);
    EXPECT_EQ(card.color, kAiOverdueRed);
    EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance/contacts"));
}

TEST_F(DuesAnswersTest, OverdueShowsFiveOldestButCountsAllAndNamesWalkIns)
{
    // These ages run from 40 to 44 days, so Name4 is the oldest of the five and comes right after
    // the anonymous bill of 70 days.
    for (int i = 0; i < 5; ++i)
        invoice(QStringLiteral("n%1").arg(i), daysAgo(40 + i), 100, QStringLiteral("pending"), 0, {},
            QStringLiteral("Name%1").arg(i));
    invoice(QStringLiteral("a"), daysAgo(40), 100, QStringLiteral("pending"), 0, {}, QStringLiteral("A"));
    // With neither a contact nor a name, the row falls back to "Walk-in Customer", also when the
    // answer is in Hinglish.
    invoice(QStringLiteral("anon"), daysAgo(70), 100);
    const AiQueryResult card = ask(&detail::_executeOverdueDues, AiLanguage::hinglish);
    // Seven bills of 100 give 700, although two of them, Name0 and A at 40 days, have no row. The
    // buckets cover all seven as well: 100 for the 70-day bill and 600 for the other six.
    EXPECT_EQ(card.headline, QStringLiteral("₹700"));
    ASSERT_EQ(card.breakdownItems.size(), 5);
    EXPECT_EQ(card.breakdownItems[0].label, QStringLiteral("Walk-in Customer"));
    EXPECT_EQ(card.breakdownItems[1].label, QStringLiteral("Name4"));
    EXPECT_EQ(
        card.description, QStringLiteral("30+ din purana udhar. 90+ din: ₹0 • 60-90 din: ₹100 • 30-60 din: ₹600"));

    // Clears the first scenario. The single bill added next is 29 days old, so debt exists but
    // none of it is overdue, and the card must say so rather than show an empty list. Its colour
    // stays the overdue red.
    books.sql().exec(QStringLiteral("DELETE FROM invoices"));
    invoice(QStringLiteral("new"), daysAgo(29), 100);
    const AiQueryResult clear = ask(&detail::_executeOverdueDues);
    EXPECT_EQ(clear.headline, QStringLiteral("No Overdue Dues! 🎉"));
    EXPECT_TRUE(clear.breakdownItems.isEmpty());
    EXPECT_EQ(clear.color, kAiOverdueRed);
    EXPECT_EQ(clear.description, QStringLiteral("All clients have cleared dues within 30 days. Excellent recovery!"));
}

TEST_F(DuesAnswersTest, StatementOfANamedCustomer)
{
    // The phone is typed with a space on purpose: the WhatsApp action below must carry it exactly
    // as stored.
    customer(QStringLiteral("c1"), QStringLiteral("Ramesh Kumar"), QStringLiteral("98100 00001"));
    for (int i = 0; i < 3; ++i)
        invoice(QStringLiteral("p%1").arg(i), daysAgo(10 + i), 500, QStringLiteral("paid"), 500, QStringLiteral("c1"));
    invoice(QStringLiteral("part"), daysAgo(5), 1000, QStringLiteral("partially_paid"), 600, QStringLiteral("c1"));
    // The cancelled bill and the draft are newer than the others. If either were counted, it would
    // raise the number of orders and take the first bill row.
    invoice(QStringLiteral("x"), daysAgo(1), 7000, QStringLiteral("cancelled"), 0, QStringLiteral("c1"));
    invoice(QStringLiteral("d"), daysAgo(1), 7000, QStringLiteral("draft"), 0, QStringLiteral("c1"));
    // A part of the name in lower case is enough to find "Ramesh Kumar", and the title then shows
    // the stored spelling.
    const AiQueryResult card
        = ask(&detail::_executeCustomerStatement, AiLanguage::english, AiTimeframe::today, QStringLiteral("ramesh"));
    EXPECT_EQ(card.title, QStringLiteral("Account Statement: Ramesh Kumar"));
    EXPECT_EQ(card.headline, QStringLiteral("₹400 Due"));
    // Billed is 3 × 500 + 1,000 = 2,500 and paid is 3 × 500 + 600 = 2,100, which leaves the 400 of
    // the headline.
    EXPECT_EQ(card.description, QStringLiteral("4 orders • Billed ₹2,500 • Paid ₹2,100"));
    // Three summary rows (billed, paid, due) come first, then one row for each of the four bills.
    ASSERT_EQ(card.breakdownItems.size(), 7);
    EXPECT_EQ(card.breakdownItems[0].label, QStringLiteral("Total Billed (4 Invoices)"));
    EXPECT_EQ(values(card).mid(0, 3),
        QStringList({ QStringLiteral("₹2,500"), QStringLiteral("₹2,100"), QStringLiteral("₹400") }));
    EXPECT_EQ(card.breakdownItems[2].detail, QStringLiteral("Payment pending"));
    // Index 3 is the first bill row and holds the newest bill: five days before 15 March is 10
    // March.
    EXPECT_EQ(card.breakdownItems[3].label, QStringLiteral("#INV-part • 10 Mar 2026"));
    EXPECT_EQ(card.breakdownItems[3].detail, QStringLiteral("Status: PARTIALLY_PAID"));
    // With a phone on record the WhatsApp action comes first, followed by the link to this
    // customer's own ledger.
    ASSERT_EQ(card.actions.size(), 2);
    EXPECT_EQ(card.actions[0].type, AiActionType::whatsapp);
    EXPECT_EQ(card.actions[0].target, QStringLiteral("98100 00001"));
    EXPECT_EQ(card.actions[1].target, QStringLiteral("/finance/contacts/c1"));
}

TEST_F(DuesAnswersTest, StatementEdges)
{
    // No phone is given, so the card keeps just the link to the ledger; the single action is
    // checked below.
    customer(QStringLiteral("c1"), QStringLiteral("Settled Shah"));
    for (int i = 0; i < 8; ++i)
        invoice(QStringLiteral("s%1").arg(i), daysAgo(i + 1), 100, QStringLiteral("paid"), 100, QStringLiteral("c1"));
    const AiQueryResult settled
        = ask(&detail::_executeCustomerStatement, AiLanguage::hindi, AiTimeframe::today, QStringLiteral("shah"));
    EXPECT_EQ(settled.title, QStringLiteral("Settled Shah का खाता विवरण"));
    EXPECT_EQ(settled.headline, QStringLiteral("खाता बिल्कुल साफ़ है! ✅"));
    // Three summary rows and the five latest of the eight bills; the count equals the number of
    // bills by coincidence.
    EXPECT_EQ(settled.breakdownItems.size(), 8);
    EXPECT_EQ(settled.breakdownItems[2].detail, QStringLiteral("कोई उधार नहीं"));
    ASSERT_EQ(settled.actions.size(), 1);
    EXPECT_EQ(settled.actions[0].label, QStringLiteral("ग्राहक खाता खोलें"));

    // Known only from bills: the phone of the contact those bills name.
    customer(QStringLiteral("c2"), QStringLiteral("Different Name"), QStringLiteral("99999"));
    invoice(QStringLiteral("w"), daysAgo(3), 300, QStringLiteral("pending"), 0, {}, QStringLiteral("Gupta Stores"));
    invoice(QStringLiteral("w2"), daysAgo(2), 300, QStringLiteral("pending"), 0, QStringLiteral("c2"),
        QStringLiteral("Gupta Traders"));
    // "Gupta Stores" exists only as a name on a bill with no party. The answer has no phone to
    // write to and no ledger to open, so one action remains, leading to the general contact list.
    // The 300 also shows that the bill of Gupta Traders is not mixed in.
    const AiQueryResult walkIn = ask(
        &detail::_executeCustomerStatement, AiLanguage::hinglish, AiTimeframe::today, QStringLiteral("gupta stores"));
    EXPECT_EQ(walkIn.title, QStringLiteral("Gupta Stores Ka Pura Hisab Kitab"));
    EXPECT_EQ(walkIn.headline, QStringLiteral("₹300 Baki"));
    ASSERT_EQ(walkIn.actions.size(), 1);
    EXPECT_EQ(walkIn.actions[0].target, QStringLiteral("/finance/contacts"));
    const AiQueryResult traders = ask(
        &detail::_executeCustomerStatement, AiLanguage::english, AiTimeframe::today, QStringLiteral("gupta traders"));
    // The contact is stored as "Different Name", yet the bill's party link leads to it, so its
    // phone becomes the target of the first action.
    ASSERT_EQ(traders.actions.size(), 2);
    EXPECT_EQ(traders.actions[0].target, QStringLiteral("99999"));

    // No name, or a name of wildcards, finds no one.
    for (const std::optional<QString> &typed : { std::optional<QString>(), std::optional<QString>(QStringLiteral("%%")),
             std::optional<QString>(QStringLiteral("_")) }) {
        // In an SQL LIKE pattern "%" stands for any text and "_" for any one character. Taken as
        // patterns, these inputs would match the customers seeded above and show a stranger's
        // account.
        const AiQueryResult none
            = ask(&detail::_executeCustomerStatement, AiLanguage::english, AiTimeframe::today, typed);
        EXPECT_EQ(none.headline, QStringLiteral("Customer Not Found"));
        EXPECT_EQ(none.color, 0xFFF59E0Bu);
        EXPECT_TRUE(none.breakdownItems.isEmpty());
        EXPECT_EQ(none.actions[0].target, QStringLiteral("/finance/contacts"));
    }
    // For a name that matches nobody, the typed text is repeated in the title and the description.
    const AiQueryResult missing
        = ask(&detail::_executeCustomerStatement, AiLanguage::english, AiTimeframe::today, QStringLiteral("Zed"));
    EXPECT_EQ(missing.title, QStringLiteral("Statement for \"Zed\""));
    EXPECT_EQ(missing.description, QStringLiteral("No customer or transactions matching \"Zed\" were found."));
}

// The figures count every bill of the customer, by its party or by its name, while the rows
// show the five latest; another owner's bill counts nowhere, and a customer without bills
// reads zero everywhere.
TEST_F(DuesAnswersTest, StatementFiguresCountAllBillsAndRowsShowTheLatestFive)
{
    customer(QStringLiteral("c1"), QStringLiteral("Meena Devi"));
    // The ages fall from 20 to 15 days as i grows, so m5 is the newest, dated 28 February, and m0
    // is the one that drops off the list of five.
    for (int i = 0; i < 6; ++i)
        invoice(QStringLiteral("m%1").arg(i), daysAgo(20 - i), 100, QStringLiteral("paid"), 100, QStringLiteral("c1"));
    // This bill has no party and spells the name in lower case. It must still count for Meena
    // Devi, and being the oldest it gets no row.
    invoice(QStringLiteral("byName"), daysAgo(30), 200, QStringLiteral("pending"), 0, {}, QStringLiteral("meena devi"));
    // The bill names the same contact c1, so filtering by contact alone would let it in. It would
    // then add 9,000 to the figures and head the rows as the newest bill.
    books.add(SeedInvoice { .id = QStringLiteral("other"),
        .date = daysAgo(1),
        .total = 9000,
        .status = QStringLiteral("pending"),
        .remaining = 9000,
        .contactId = QStringLiteral("c1"),
        .userId = QStringLiteral("owner-b") });
    const AiQueryResult card
        = ask(&detail::_executeCustomerStatement, AiLanguage::english, AiTimeframe::today, QStringLiteral("meena"));
    // Six paid bills of 100 and the open one of 200 make 800 billed and 600 paid, over seven
    // orders.
    EXPECT_EQ(card.description, QStringLiteral("7 orders • Billed ₹800 • Paid ₹600"));
    EXPECT_EQ(card.headline, QStringLiteral("₹200 Due"));
    // Three summary rows plus five bills; the other two of the seven bills count in the figures
    // only.
    ASSERT_EQ(card.breakdownItems.size(), 8);
    EXPECT_EQ(labels(card).mid(3),
        QStringList({ QStringLiteral("#INV-m5 • 28 Feb 2026"), QStringLiteral("#INV-m4 • 27 Feb 2026"),
            QStringLiteral("#INV-m3 • 26 Feb 2026"), QStringLiteral("#INV-m2 • 25 Feb 2026"),
            QStringLiteral("#INV-m1 • 24 Feb 2026") }));

    customer(QStringLiteral("c2"), QStringLiteral("Naya Grahak"));
    const AiQueryResult none
        = ask(&detail::_executeCustomerStatement, AiLanguage::english, AiTimeframe::today, QStringLiteral("naya"));
    EXPECT_EQ(none.headline, QStringLiteral("Account Fully Settled! ✅"));
    EXPECT_EQ(none.description, QStringLiteral("0 orders • Billed ₹0 • Paid ₹0"));
    EXPECT_EQ(values(none), QStringList({ QStringLiteral("₹0"), QStringLiteral("₹0"), QStringLiteral("₹0") }));
}

TEST_F(DuesAnswersTest, RecoveryTakesBillsOlderThanThirtyDays)
{
    // Six buyers owe 100 to 600, all of the same age, so the amount alone decides their order.
    // Buyer 0 with 100 is the sixth and gets no row.
    for (int i = 0; i < 6; ++i) {
        customer(QStringLiteral("r%1").arg(i), QStringLiteral("Buyer %1").arg(i), QStringLiteral("90%1").arg(i));
        invoice(QStringLiteral("ri%1").arg(i), daysAgo(31), 100.0 * (i + 1), QStringLiteral("pending"), 0,
            QStringLiteral("r%1").arg(i));
    }
    customer(QStringLiteral("young"), QStringLiteral("Young"));
    // The amount is far above the others, so if a bill of 29 days slipped in, it would take the
    // first row and change the headline.
    invoice(QStringLiteral("y"), daysAgo(29), 99999, QStringLiteral("pending"), 0, QStringLiteral("young"));
    const AiQueryResult card = ask(&detail::_executePaymentRecovery);
    ASSERT_EQ(card.breakdownItems.size(), 5);
    EXPECT_EQ(card.breakdownItems[0].label, QStringLiteral("Buyer 5"));
    EXPECT_EQ(card.breakdownItems[0].detail, QStringLiteral("31 days overdue • 1 unpaid bill"));
    EXPECT_EQ(card.breakdownItems[4].value, QStringLiteral("₹200"));
    // The headline adds up the five rows shown, 600 + 500 + 400 + 300 + 200 = 2,000, without the
    // 100 of Buyer 0. The overdue card differs here: its headline also counts dues that have no
    // row.
    EXPECT_EQ(card.headline, QStringLiteral("₹2,000"));
    EXPECT_EQ(card.breakdownItems[0].action->label, QStringLiteral("WhatsApp Reminder"));
    // Leaves the 29-day bill alone in the table, so an open but young debt must still give the
    // "none" headline.
    books.sql().exec(QStringLiteral("DELETE FROM invoices WHERE id != 'y'"));
    EXPECT_EQ(ask(&detail::_executePaymentRecovery).headline, QStringLiteral("No 30+ Day Overdue Reridars! 🎉"));
}

TEST_F(DuesAnswersTest, RecoveryScriptDraftsForTheLargestDue)
{
    // Without any dues the card shows a worked example, marked as such in the headline and the
    // label. It offers no action, since there is nobody to send the text to.
    const AiQueryResult sample = ask(&detail::_executeRecoveryScript);
    EXPECT_EQ(sample.headline, QStringLiteral("Example: Customer • ₹3,500"));
    EXPECT_EQ(sample.breakdownItems[0].label, QStringLiteral("Draft Script Preview (example)"));
    EXPECT_TRUE(sample.breakdownItems[0].detail->contains(QStringLiteral("Invoice #INV-101 for ₹3500.00")));
    EXPECT_TRUE(sample.actions.isEmpty());

    customer(QStringLiteral("c1"), QStringLiteral("Meena"), QStringLiteral("98765"));
    // Meena owes 400 here and 200 on the next bill. The draft must ask for the sum of 600 while
    // citing INV-b, the newer of the two bills.
    invoice(QStringLiteral("a"), daysAgo(3), 1000, QStringLiteral("partially_paid"), 600, QStringLiteral("c1"));
    invoice(QStringLiteral("b"), daysAgo(2), 200, QStringLiteral("pending"), 0, QStringLiteral("c1"));
    // A draft of 9,000 is no debt; were it counted by its total, Drafty would replace Meena as the
    // largest debtor.
    invoice(QStringLiteral("big"), daysAgo(2), 9000, QStringLiteral("draft"), 0, {}, QStringLiteral("Drafty"));
    const AiQueryResult card = ask(&detail::_executeRecoveryScript, AiLanguage::hindi);
    EXPECT_EQ(card.title, QStringLiteral("व्हाट्सएप वसूली संदेश ड्राफ्ट 💬"));
    EXPECT_EQ(card.headline, QStringLiteral("Meena • ₹600"));
    ASSERT_EQ(card.actions.size(), 1);
    EXPECT_EQ(card.actions[0].label, QStringLiteral("Send on WhatsApp"));
    EXPECT_EQ(card.actions[0].target, QStringLiteral("98765"));
    // What gets sent is the very text shown in the preview row, so the user never sends words not
    // seen before.
    EXPECT_EQ(card.actions[0].message, card.breakdownItems[0].detail);
    EXPECT_TRUE(card.actions[0].message->contains(QStringLiteral("Invoice #INV-b for ₹600.00")));
}

TEST_F(DuesAnswersTest, RemindersListTheLargestOpenTotals)
{
    // An empty database still gives a headline with zero figures, and the description carries the
    // good news.
    const AiQueryResult none = ask(&detail::_executeRemindCustomer);
    EXPECT_EQ(none.headline, QStringLiteral("0 Pending Customers (₹0)"));
    EXPECT_EQ(none.description, QStringLiteral("No pending dues! All accounts clear. 🎉"));

    customer(QStringLiteral("c1"), QStringLiteral("Asha"), QStringLiteral("91111"));
    // The date is written out in full because the row must turn it into the short form "05 Mar".
    invoice(QStringLiteral("a"), QStringLiteral("2026-03-05T10:00:00.000"), 1000, QStringLiteral("partially_paid"), 600,
        QStringLiteral("c1"));
    // A date that cannot be read must neither stop the answer nor lose the debt: 400 + 50 gives
    // the 450 of the headline. This bill also has no contact, so its row says "No phone" and has
    // no action.
    invoice(
        QStringLiteral("odd"), QStringLiteral("someday"), 50, QStringLiteral("pending"), 0, {}, QStringLiteral("Odd"));
    const AiQueryResult card = ask(&detail::_executeRemindCustomer, AiLanguage::hinglish);
    EXPECT_EQ(card.headline, QStringLiteral("2 Pending Customers (₹450)"));
    ASSERT_EQ(card.breakdownItems.size(), 2);
    EXPECT_EQ(card.breakdownItems[0].detail, QStringLiteral("Last bill: 05 Mar"));
    EXPECT_EQ(card.breakdownItems[0].value, QStringLiteral("₹400"));
    EXPECT_EQ(card.breakdownItems[0].action->label, QStringLiteral("WhatsApp Vasooli"));
    EXPECT_EQ(card.breakdownItems[1].detail, QStringLiteral("No phone"));
    EXPECT_FALSE(card.breakdownItems[1].action);
}

// ---- Credit risk ------------------------------------------------------------------------

TEST_F(DuesAnswersTest, ProvisionSplitsCustomersDues)
{
    // With no dues the four tiers still appear, each at ₹0, so the card has the same shape with
    // and without data.
    const AiQueryResult zero = ask(&detail::_executeBadDebtProvisionAgingMatrix);
    EXPECT_EQ(zero.headline, QStringLiteral("Prudent 5-Tier Aging Matrix • 0% Unmanaged Credit Risk"));
    EXPECT_EQ(values(zero), QStringList(4, QStringLiteral("₹0")));

    // The opening of 99,600 and the 400 left on the bill below make a round total of 100,000,
    // which makes the shares easy to read.
    customer(QStringLiteral("c1"), QStringLiteral("Big"), {}, 99600);
    invoice(QStringLiteral("a"), daysAgo(3), 1000, QStringLiteral("partially_paid"), 600, QStringLiteral("c1"));
    // An advance taken from a customer does not reduce what others owe; suppliers are no receivable.
    books.add(SeedContact { .id = QStringLiteral("c2"),
        .name = QStringLiteral("Advance"),
        .opening = 5000,
        .openingType = QStringLiteral("cr") });
    // If what we owe this supplier were added to the dues, the total would read 170,000.
    vendor(QStringLiteral("v1"), QStringLiteral("Mill"), 70000);
    const AiQueryResult card = ask(&detail::_executeBadDebtProvisionAgingMatrix);
    EXPECT_EQ(card.headline, QStringLiteral("Total Udhar: ₹100,000 • Estimated Provision Reserve: ₹6,500"));
    // The rows are 60, 25, 10 and 5 percent of the total. They are fixed shares and not measured
    // ages: the only bill is three days old, yet the last tier holds 5,000. The reserve of 6,500
    // is 6.5 percent of the total.
    EXPECT_EQ(values(card),
        QStringList({ QStringLiteral("₹60,000"), QStringLiteral("₹25,000"), QStringLiteral("₹10,000"),
            QStringLiteral("₹5,000") }));
    EXPECT_EQ(card.actions[0].target, QStringLiteral("/customers"));
}

TEST_F(DuesAnswersTest, CreditLimitsFromTheAverageBill)
{
    // One customer: the bills that set the average, the amount still owed, and the limit and
    // status the card must show.
    struct Case
    {
        const char *name;
        std::vector<double> bills;
        double open; // of the last bill, unpaid
        const char *limit;
        const char *status;
    };
    // The limit is one and a half times the average bill, kept between 2,000 and 50,000. An
    // average of 5,000 gives 7,500, Rich's 60,000 is cut to 50,000 and Small's 1,500 is raised to
    // 2,000. Near owes 6,000, which is 80 percent of the limit, and already gets the warning; Over
    // owes exactly the limit and counts as breached.
    const Case cases[] = {
        { "Four", { 5000, 5000, 5000, 5000 }, 0, "₹7,500", "🛡️ Safe" },
        { "Rich", { 40000 }, 0, "₹50,000", "🛡️ Safe" },
        { "Near", { 6000, 4000 }, 6000, "₹7,500", "⚠️ Near Max" },
        { "Over", { 5000, 5000 }, 7500, "₹7,500", "⛔ Limit Breached" },
        { "Small", { 1000 }, 0, "₹2,000", "🛡️ Safe" },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QString::fromUtf8(c.name);
        customer(id, id);
        for (std::size_t i = 0; i < c.bills.size(); ++i) {
            const bool last = i + 1 == c.bills.size();
            // invoice() stores total minus paid as the remainder, so passing the bill less the
            // open amount leaves exactly c.open. For Over that is 5,000 - 7,500 = -2,500 paid,
            // hence 7,500 remaining, while the bill itself still enters the average as 5,000.
            invoice(QStringLiteral("b%1").arg(++n), daysAgo(3), c.bills[i],
                last && c.open > 0 ? QStringLiteral("partially_paid") : QStringLiteral("paid"),
                last && c.open > 0 ? c.bills[i] - c.open : c.bills[i], id);
        }
    }
    // "Over" owes 7,500 of a 10,000 bill... with a draft that would have lowered the average.
    invoice(QStringLiteral("draft"), daysAgo(1), 10, QStringLiteral("draft"), 0, QStringLiteral("Over"));
    vendor(QStringLiteral("none"), QStringLiteral("No Bills"), 0);
    const AiQueryResult card = ask(&detail::_executeCreditLimitRecommendation, AiLanguage::hindi);
    // The five customers above and the supplier without bills make six accounts, so this card is
    // not limited to customers.
    EXPECT_EQ(card.headline, QStringLiteral("Safe Credit Limits Calibrated for 6 Active Accounts"));
    EXPECT_EQ(card.title,
        QStringLiteral("डायनामिक ग्राहक क्रेडिट लिमिट व उधार सीलिंग "
                       "🛡️"));
    // Looked up by name, because this test makes no claim about the order of the rows.
    QHash<QString, AiBreakdownItem> byName;
    for (const AiBreakdownItem &row : card.breakdownItems)
        byName.insert(row.label, row);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AiBreakdownItem row = byName.value(QString::fromUtf8(c.name));
        EXPECT_EQ(row.value, QString::fromUtf8(c.limit));
        // The status stands in brackets at the end of the detail and stays in English, even though
        // the answer is in Hindi.
        EXPECT_TRUE(row.detail->endsWith(QStringLiteral("(") + QString::fromUtf8(c.status) + QStringLiteral(")")))
            << row.detail->toStdString();
    }
    QString nearLimit = QStringLiteral("वर्तमान उधार: ₹6,000 • ");
    nearLimit += QStringLiteral("सुरक्षित सीमा: ₹7,500 (⚠️ Near Max)");
    EXPECT_EQ(byName.value(QStringLiteral("Near")).detail, nearLimit);
    // Without a single bill there is no average to work from. The account gets a starting limit of
    // 3,000, which is above the floor of 2,000 that applies to small bills.
    EXPECT_EQ(byName.value(QStringLiteral("No Bills")).value, QStringLiteral("₹3,000"));
}

TEST_F(DuesAnswersTest, RiskGradesInOrderCThenBThenA)
{
    // One customer with a single open bill, given by its age and amount, and the grade it must
    // get.
    struct Case
    {
        const char *name;
        int days;
        double pending;
        const char *grade;
    };
    // Age or amount alone is enough for a worse grade. B starts at 20 days or 10,000 and C at 45
    // days or 20,000; A1, with 19 days and 9,999, stays just below both limits of B.
    const Case cases[] = { { "A1", 19, 9999, "Grade A (Safe 👍)" }, { "B1", 20, 100, "Grade B (Watchlist ⚠️)" },
        { "B2", 1, 10000, "Grade B (Watchlist ⚠️)" }, { "C1", 45, 100, "Grade C (High Risk 🚨)" },
        { "C2", 1, 20000, "Grade C (High Risk 🚨)" } };
    int n = 0;
    for (const Case &c : cases)
        invoice(QStringLiteral("g%1").arg(++n), daysAgo(c.days), c.pending, QStringLiteral("pending"), 0, {},
            QString::fromUtf8(c.name));
    const AiQueryResult card = ask(&detail::_executeCreditRiskScore);
    EXPECT_EQ(card.headline, QStringLiteral("2 High Risk • 2 Watchlist"));
    QStringList expected;
    for (const QString &label : labels(card))
        expected << label;
    for (const Case &c : cases)
        EXPECT_TRUE(expected.contains(QString::fromUtf8(c.name) + QStringLiteral(" • ") + QString::fromUtf8(c.grade)))
            << c.name;

    books.sql().exec(QStringLiteral("DELETE FROM invoices"));
    // More customers than the card shows, and none of them risky. The list stops at 20 rows, the
    // headline counts those 20 rather than all 25, and the largest due, 124 from S24, comes first.
    for (int i = 0; i < 25; ++i)
        invoice(QStringLiteral("s%1").arg(i), daysAgo(1), 100 + i, QStringLiteral("pending"), 0, {},
            QStringLiteral("S%1").arg(i));
    const AiQueryResult safe = ask(&detail::_executeCreditRiskScore);
    EXPECT_EQ(safe.headline, QStringLiteral("20 Customers Safe • 0 Critical Defaults"));
    EXPECT_EQ(safe.breakdownItems.size(), 20);
    EXPECT_EQ(safe.breakdownItems[0].value, QStringLiteral("₹124"));
}

TEST_F(DuesAnswersTest, RiskLinesCountOneDayOneBillAndOneCustomerInTheSingular)
{
    // `pending` is the customer's whole due, spread evenly over `bills`; `detail` is the complete
    // text expected in the row.
    struct Case
    {
        const char *name;
        int days;
        int bills;
        double pending;
        const char *detail;
    };
    // A customer with a bill of 0, 1 or 2 days can reach grade C or B only by amount, hence the
    // large sums. Zero takes the plural, one the singular, and the wording after the days differs
    // by grade: "overdue" for C, "old" for B and "active" for A.
    const Case cases[] = {
        { "C0", 0, 2, 30000, "0 days overdue • 2 bills pending • Stop further credit" },
        { "C1", 1, 1, 25000, "1 day overdue • 1 bill pending • Stop further credit" },
        { "C2", 2, 2, 21000, "2 days overdue • 2 bills pending • Stop further credit" },
        { "B1", 1, 1, 15000, "1 day old • Follow up with polite reminder" },
        { "B2", 20, 1, 100, "20 days old • Follow up with polite reminder" },
        { "A0", 0, 1, 300, "0 days active • Normal repayment cycle" },
        { "A1", 1, 1, 200, "1 day active • Normal repayment cycle" },
        { "A2", 2, 1, 150, "2 days active • Normal repayment cycle" },
    };
    int n = 0;
    for (const Case &c : cases) {
        // The due is divided so that the customer's total keeps its grade. C0 has two bills of
        // 15,000, each of which alone would be a B, and only their sum of 30,000 makes it a C.
        for (int bill = 0; bill < c.bills; ++bill)
            invoice(QStringLiteral("r%1").arg(++n), daysAgo(c.days), c.pending / c.bills, QStringLiteral("pending"), 0,
                {}, QString::fromUtf8(c.name));
    }
    const AiQueryResult card = ask(&detail::_executeCreditRiskScore);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name) + QStringLiteral(" • ");
        const auto row = std::find_if(card.breakdownItems.cbegin(), card.breakdownItems.cend(),
            [&](const AiBreakdownItem &item) { return item.label.startsWith(name); });
        // Stops the test before the next line would dereference the end iterator when a customer
        // has no row.
        ASSERT_NE(row, card.breakdownItems.cend());
        EXPECT_EQ(row->detail, QString::fromUtf8(c.detail));
    }

    // With no high risk, the headline counts the safe customers.
    for (const int customers : { 0, 1, 2 }) {
        SCOPED_TRACE(customers);
        books.sql().exec(QStringLiteral("DELETE FROM invoices"));
        for (int i = 0; i < customers; ++i)
            invoice(QStringLiteral("s%1").arg(i), daysAgo(1), 100, QStringLiteral("pending"), 0, {},
                QStringLiteral("S%1").arg(i));
        const QString expected = customers == 1
            ? QStringLiteral("1 Customer Safe • 0 Critical Defaults")
            : QStringLiteral("%1 Customers Safe • 0 Critical Defaults").arg(customers);
        EXPECT_EQ(ask(&detail::_executeCreditRiskScore).headline, expected);
    }
}

TEST_F(DuesAnswersTest, MsmeInterestOnDuesBeyondFortyFiveDays)
{
    // At 44 days this bill is not yet late enough. The answer behaves as if there were no dues and
    // shows the example, so its 50,000 appear nowhere.
    invoice(QStringLiteral("young"), daysAgo(44), 50000);
    const AiQueryResult sample = ask(&detail::_executeMsmeDelayedPaymentInterestCalculator);
    // A month's interest is the amount × 20.25 percent / 12: 85,000 × 0.2025 / 12 = 1,434.
    EXPECT_EQ(sample.headline, QStringLiteral("Example: 20.25% p.a. Compound Interest (+₹1,434/mo Claim)"));
    EXPECT_EQ(sample.breakdownItems[0].label, QStringLiteral("Overdue MSME Trade Receivables (> 45 Days) (example)"));
    EXPECT_EQ(sample.breakdownItems[0].value, QStringLiteral("₹85,000"));
    // A sample figure demands nothing of anyone.
    EXPECT_TRUE(sample.actions.isEmpty());

    // From here on there is a real late debt, so the example marks must disappear from the
    // headline and the notice may be offered.
    invoice(QStringLiteral("old"), daysAgo(46), 12000, QStringLiteral("partially_paid"), 0);
    invoice(QStringLiteral("old-draft"), daysAgo(46), 90000, QStringLiteral("draft"));
    const AiQueryResult card = ask(&detail::_executeMsmeDelayedPaymentInterestCalculator);
    // 12,000 × 0.2025 / 12 = 202.50, shown rounded as 203. The draft of 90,000 of the same age
    // must not add to it.
    EXPECT_EQ(card.headline, QStringLiteral("20.25% p.a. Compound Interest (+₹203/mo Claim)"));
    EXPECT_EQ(card.breakdownItems[0].value, QStringLiteral("₹12,000"));
    EXPECT_EQ(card.breakdownItems[2].value, QStringLiteral("+₹203 / Month"));
    ASSERT_EQ(card.actions.size(), 1);
    EXPECT_EQ(card.actions[0].label, QStringLiteral("Send Legal Notice"));
    EXPECT_EQ(card.actions[0].type, AiActionType::whatsapp);
    // The bill has no contact, so the notice has no number to go to; its text is still complete.
    EXPECT_TRUE(card.actions[0].target.isEmpty());
    EXPECT_TRUE(card.actions[0].message->startsWith(QStringLiteral(
        "STATUTORY DEMAND NOTICE UNDER SECTION 16, MSMED ACT 2006: Respected Customer, Your payment of ₹12,000 is")));
}

// ---- Supplier payables ------------------------------------------------------------------

// Each supplier's balance as its ledger has it: the opening amount on its side ("cr" is what
// we owe, as the party form saves it) plus its unpaid bills.
TEST_F(DuesAnswersTest, SupplierDuesAreTheLedgerBalances)
{
    books.add(SeedContact { .id = QStringLiteral("v1"),
        .name = QStringLiteral("Owed"),
        .type = QStringLiteral("vendor"),
        .phone = QStringLiteral("80000"),
        .opening = 12000,
        .openingType = QStringLiteral("cr") });
    books.add(SeedContact { .id = QStringLiteral("v2"),
        .name = QStringLiteral("Advanced"),
        .type = QStringLiteral("vendor"),
        .opening = 8000 });
    books.add(
        SeedContact { .id = QStringLiteral("v3"), .name = QStringLiteral("Clear"), .type = QStringLiteral("vendor") });
    // The four purchases differ in what they touch. p1 is the only uncancelled one of today, p2 is
    // of yesterday, p3 is cancelled with a capital letter in its status, and p4 is the only one
    // with an open remainder.
    books.sql().exec(QStringLiteral(
        "INSERT INTO purchases (id, user_id, supplier_id, date, status, total_amount, created_at) VALUES "
        "('p1', 'owner-b', 'v1', '2026-03-15T09:00:00.000', 'paid', 700, 'x'),"
        "('p2', 'owner-a', 'v1', '2026-03-14T09:00:00.000', 'paid', 300, 'x'),"
        "('p3', 'owner-a', 'v1', '2026-03-15T10:00:00.000', 'Cancelled', 5000, 'x');"
        "INSERT INTO purchases (id, user_id, supplier_id, date, status, total_amount, paid_amount, "
        "remaining_amount, created_at) VALUES "
        "('p4', 'owner-a', 'v1', '2026-03-01T10:00:00.000', 'pending', 632.80, 0, 632.80, 'x')"));
    const AiQueryResult card = ask(&detail::_executeSupplierDues, AiLanguage::english, AiTimeframe::today);
    EXPECT_EQ(card.title, QStringLiteral("Today's Purchases & Supplier Dues"));
    // 12,000 from the opening and 632.80 from p4 make 12,632.80, shown as 12,633. The paid and the
    // cancelled purchases add nothing.
    EXPECT_EQ(card.headline, QStringLiteral("Payable: ₹12,633"));
    // The one purchase counted for today is p1, although its row carries "owner-b": the purchase
    // figures of this card are not restricted to one account.
    EXPECT_EQ(card.description, QStringLiteral("1 purchase recorded • 3 active suppliers"));
    EXPECT_EQ(values(card), QStringList({ QStringLiteral("₹12,633"), QStringLiteral("₹0"), QStringLiteral("₹0") }));
    EXPECT_EQ(card.breakdownItems[0].badge, QStringLiteral("PAYABLE"));
    // An opening on the "dr" side is an advance: nothing is payable.
    EXPECT_EQ(card.breakdownItems[1].badge, QStringLiteral("CLEAR"));
    EXPECT_EQ(card.breakdownItems[2].badge, QStringLiteral("CLEAR"));
    ASSERT_TRUE(card.breakdownItems[0].action);
    EXPECT_EQ(card.breakdownItems[0].action->type, AiActionType::call);
    // A supplier without a phone shows the plain word in place of the number and offers no call.
    EXPECT_EQ(card.breakdownItems[1].detail, QStringLiteral("Supplier"));
    EXPECT_FALSE(card.breakdownItems[1].action);

    // Takes away everything payable, both the openings and the open purchase. With nothing to pay,
    // the headline switches from the payable amount to the purchases of the asked period.
    books.sql().exec(QStringLiteral("UPDATE contacts SET opening_reridar = 0; DELETE FROM purchases WHERE id = 'p4'"));
    const AiQueryResult all = ask(&detail::_executeSupplierDues, AiLanguage::hindi, AiTimeframe::allTime);
    // 700 from p1 and 300 from p2; p4 was just deleted, and the cancelled 5,000 stay out for all
    // time too.
    EXPECT_EQ(all.headline, QStringLiteral("कुल खरीद: ₹1,000"));
    EXPECT_EQ(all.breakdownItems[1].detail, QStringLiteral("सप्लायर"));
    books.sql().exec(QStringLiteral("DELETE FROM purchases"));
    const AiQueryResult none = ask(&detail::_executeSupplierDues);
    EXPECT_EQ(none.headline, QStringLiteral("Purchases: ₹0"));
    // With no purchases at all, the description falls back to the number of suppliers on record.
    EXPECT_EQ(none.description, QStringLiteral("3 registered suppliers in contact list"));
}

TEST_F(DuesAnswersTest, NegotiationRowsNamedByExpenseCategory)
{
    books.sql().exec(
        QStringLiteral("INSERT INTO expense_categories (id, name) VALUES ('rent', 'Rent'), ('tea', 'Tea')"));
    // The second rent lies 33 days back, and the question is asked for today. Both still count, so
    // this card does not follow the timeframe.
    books.addExpense(10000, daysAgo(3), {}, {}, QStringLiteral("rent"));
    books.addExpense(12000, daysAgo(33), {}, {}, QStringLiteral("rent"));
    books.addExpense(50, daysAgo(1), {}, {}, QStringLiteral("tea"));
    // An expense without a category is listed as "General". Its 70 puts it before Tea with 50,
    // which shows that the rows are sorted by amount.
    books.addExpense(70, daysAgo(1));
    const AiQueryResult card = ask(&detail::_executeVendorNegotiation);
    EXPECT_EQ(labels(card), QStringList({ QStringLiteral("Rent"), QStringLiteral("General"), QStringLiteral("Tea") }));
    EXPECT_EQ(card.breakdownItems[0].detail, QStringLiteral("2 purchases • Avg: ₹11,000"));
    // 22,000 for rent + 70 + 50 = 22,120.
    EXPECT_EQ(card.headline, QStringLiteral("₹22,120"));
    books.sql().exec(QStringLiteral("DELETE FROM expenses"));
    EXPECT_EQ(
        ask(&detail::_executeVendorNegotiation, AiLanguage::hinglish).headline, QStringLiteral("No Purchase Data"));
}

TEST_F(DuesAnswersTest, CreditTermRequestsFromSuppliersBalances)
{
    // No supplier is owed anything, so the card shows two example distributors. They must carry
    // the example mark.
    const AiQueryResult sample = ask(&detail::_executeSupplierCreditPeriodExtensionNegotiator);
    EXPECT_EQ(sample.headline, QStringLiteral("Example: 15 Days ➔ 45 Days Credit Window (+₹159,250 Working Float)"));
    ASSERT_EQ(sample.breakdownItems.size(), 2);
    EXPECT_TRUE(sample.breakdownItems[0].label.endsWith(QStringLiteral("(example)")));
    // A sample distributor is sent nothing.
    EXPECT_FALSE(sample.breakdownItems[0].action);
    EXPECT_FALSE(sample.breakdownItems[1].action);
    EXPECT_EQ(sample.actions[0].target, QStringLiteral("/finance/contacts?tab=vendors"));

    // A debt can also be written as a negative amount on the "dr" side: -20,000 there must be read
    // as 20,000 payable.
    vendor(QStringLiteral("v1"), QStringLiteral("Sharma Distributors"), -20000, QStringLiteral("dr"),
        QStringLiteral("8888"));
    const AiQueryResult card = ask(&detail::_executeSupplierCreditPeriodExtensionNegotiator);
    ASSERT_EQ(card.breakdownItems.size(), 1);
    EXPECT_EQ(card.breakdownItems[0].detail, QStringLiteral("Current Terms: 15 Days | Unpaid Ledger: ₹20,000"));
    // The extra float is 65 percent of what is owed: 20,000 × 0.65 = 13,000.
    EXPECT_EQ(card.headline, QStringLiteral("15 Days ➔ 45 Days Credit Window (+₹13,000 Working Float)"));
    const AiAction &request = *card.breakdownItems[0].action;
    EXPECT_EQ(request.label, QStringLiteral("Send Request"));
    // The request leaves the number empty although this supplier has a phone, so the action holds
    // just the text.
    EXPECT_TRUE(request.target.isEmpty());
    EXPECT_TRUE(request.message->startsWith(QStringLiteral("Respected Sharma Distributors, We value")));
}

TEST_F(DuesAnswersTest, EarlyDiscountCardIsFixed)
{
    // Nothing is seeded here: the card gives general advice, and only its wording may change with
    // the language, not its figures.
    const AiQueryResult english = ask(&detail::_executeVendorPaymentEarlyDiscountOptimizer);
    const AiQueryResult hindi = ask(&detail::_executeVendorPaymentEarlyDiscountOptimizer, AiLanguage::hindi);
    EXPECT_EQ(english.headline, hindi.headline);
    EXPECT_EQ(values(english), values(hindi));
    EXPECT_EQ(values(english)[0], QStringLiteral("36.7% Annualized ROI"));
    EXPECT_EQ(english.actions[0].target, QStringLiteral("/parties"));
}

// ---- Cash and working capital ----------------------------------------------------------

TEST_F(DuesAnswersTest, CashFlowByDueDate)
{
    // Seeds a bill and then sets its due date, which SeedInvoice is not given here. 9999 marks a
    // bill without one. The stored remainder is 0 on purpose, so the forecast has to work out what
    // is open as total minus paid.
    const auto due = [&](const char *id, int inDays, double total, double paid) {
        books.add(SeedInvoice { .id = QString::fromUtf8(id),
            .date = daysAgo(20),
            .total = total,
            .status = QStringLiteral("partially_paid"),
            .paid = paid,
            .remaining = 0,
            .userId = QStringLiteral("owner-a") });
        if (inDays != 9999)
            books.sql().execute(QStringLiteral("UPDATE invoices SET due_date = ? WHERE id = ?"),
                { daysAgo(-inDays), QString::fromUtf8(id) });
    };
    // Leaves 600 open and falls due after the first week, so it is missing from the first row and
    // enters from the second on.
    due("in10", 10, 1000, 400);
    // Already past its due date, yet its 300 are expected in the nearest period rather than
    // dropped.
    due("late", -5, 300, 0);
    due("none", 9999, 5000, 0);
    // This draft has a real open remainder of 800, so only its status can keep it out of the
    // forecast.
    books.add(SeedInvoice { .id = QStringLiteral("draft"),
        .date = daysAgo(1),
        .total = 800,
        .status = QStringLiteral("draft"),
        .remaining = 800,
        .userId = QStringLiteral("owner-a") });
    // The capital letter matters: the status must be matched without regard to case, as the
    // lower-case "pending" further down counts too. The paid expense is money already gone and
    // must not be subtracted.
    books.addExpense(1000, daysAgo(1), {}, QStringLiteral("Pending"));
    books.addExpense(5000, daysAgo(1), {}, QStringLiteral("paid"));
    const AiQueryResult card = ask(&detail::_executeCashFlowForecast);
    // The inflow rows add up from one period to the next: 300, then 300 + 600 = 900, and 900
    // again. The undated 5,000 are in none of them. The last row is the pending expense.
    EXPECT_EQ(values(card),
        QStringList(
            { QStringLiteral("₹300"), QStringLiteral("₹900"), QStringLiteral("₹900"), QStringLiteral("₹1,000") }));
    // The headline does include the undated bill: 300 + 600 + 5,000 - 1,000 = 4,900.
    EXPECT_EQ(card.headline, QStringLiteral("₹4,900 Net Inflow"));

    books.sql().exec(QStringLiteral("UPDATE invoices SET due_date = NULL"));
    // Raises the pending expenses to 6,000, which is 100 more than the 5,900 open, so the net
    // turns negative and the sign must stand before the currency mark.
    books.addExpense(4900 + 100, daysAgo(1), {}, QStringLiteral("pending"));
    const AiQueryResult later = ask(&detail::_executeCashFlowForecast, AiLanguage::hindi);
    // Once no bill has a due date, the third row shows the whole open amount of 5,900 in place of
    // zero.
    EXPECT_EQ(later.breakdownItems[2].value, QStringLiteral("₹5,900"));
    EXPECT_EQ(later.headline, QStringLiteral("-₹100 Net Inflow"));
    EXPECT_EQ(later.breakdownItems[0].label, QStringLiteral("अगले 7 दिन (आने वाला नकद)"));
}

TEST_F(DuesAnswersTest, WorkingCapitalCycleFromBalancesAndStock)
{
    // The four amounts to seed, then the expected days for customers' dues, stock and supplier
    // dues, and the headline with the net cycle.
    struct Case
    {
        double receivable;
        double sales;
        double stockValue;
        double payable;
        const char *dso;
        const char *dio;
        const char *dpo;
        const char *headline;
    };
    // Without sales, dues of 45,000 read as 45 days, as though 1,000 were sold a day, and 200,000
    // stops at 90. With 300,000 of sales the same 200,000 are 200,000 / 300,000 × 30 = 20 days.
    // The net is dues + stock - payables, 20 + 120 - 5 = 135, and is held between -30 and 180: the
    // last two cases would otherwise give -90 and 210.
    const Case cases[] = {
        { 45000, 0, 0, 0, "~45 Days", "~0 Days", "~0 Days", "Net Cycle: ~45 Days (Cash Velocity)" },
        { 200000, 0, 0, 0, "~90 Days", "~0 Days", "~0 Days", "Net Cycle: ~90 Days (Cash Velocity)" },
        { 200000, 300000, 1000000, 40000, "~20 Days", "~120 Days", "~5 Days", "Net Cycle: ~135 Days (Cash Velocity)" },
        { 0, 0, 0, 90000, "~0 Days", "~0 Days", "~90 Days", "Net Cycle: ~-30 Days (Cash Velocity)" },
        { 200000, 0, 1000000, 0, "~90 Days", "~120 Days", "~0 Days", "Net Cycle: ~180 Days (Cash Velocity)" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.headline);
        // The cases reuse the same ids and each needs its own balances alone, so the rows of the
        // case before must go first.
        books.sql().exec(QStringLiteral("DELETE FROM invoices; DELETE FROM contacts; DELETE FROM products"));
        if (c.receivable > 0)
            customer(QStringLiteral("c"), QStringLiteral("C"), {}, c.receivable);
        if (c.payable > 0)
            vendor(QStringLiteral("v"), QStringLiteral("V"), c.payable);
        // Fully paid, so it counts as sales without adding to what customers owe.
        if (c.sales > 0)
            invoice(QStringLiteral("s"), daysAgo(3), c.sales, QStringLiteral("paid"), c.sales);
        // A hundred pieces at a hundredth of the value: stock is valued by quantity times purchase
        // price.
        if (c.stockValue > 0)
            books.add(SeedProduct { .id = QStringLiteral("p"),
                .name = QStringLiteral("P"),
                .stock = 100,
                .purchasePrice = c.stockValue / 100,
                .userId = QStringLiteral("owner-a") });
        const AiQueryResult card = ask(&detail::_executeWorkingCapitalCycle);
        EXPECT_EQ(values(card).mid(0, 3),
            QStringList({ QString::fromUtf8(c.dso), QString::fromUtf8(c.dio), QString::fromUtf8(c.dpo) }));
        EXPECT_EQ(card.headline, QString::fromUtf8(c.headline));
    }
    // Runs on the rows the last case left behind and checks the advice in the fourth row, which
    // the loop does not look at.
    const AiQueryResult hindi = ask(&detail::_executeWorkingCapitalCycle, AiLanguage::hindi);
    EXPECT_EQ(
        hindi.breakdownItems[3].detail, QStringLiteral("व्हाट्सएप तकाजा भेजकर DSO 7 दिन घटाएं — ₹50,000 तुरंत फ्री कैश बनेगा।"));
}

TEST_F(DuesAnswersTest, DrawerAndTallyCountTodaysCash)
{
    invoice(
        QStringLiteral("cash"), today("09:00:00"), 1000, QStringLiteral("paid"), 1000, {}, {}, QStringLiteral("Cash"));
    // A bill paid in two ways. The two cash cards treat it differently, as the figures below show.
    invoice(QStringLiteral("mixed"), today("10:00:00"), 300, QStringLiteral("paid"), 300, {}, {},
        QStringLiteral("UPI/Cash"));
    // Yesterday's bill and the cancelled one of today are both marked as cash and must be missing
    // from both cards.
    invoice(QStringLiteral("yday"), daysAgo(1), 700, QStringLiteral("paid"), 700, {}, {}, QStringLiteral("cash"));
    invoice(
        QStringLiteral("void"), today("11:00:00"), 900, QStringLiteral("cancelled"), 0, {}, {}, QStringLiteral("cash"));
    books.addExpense(100, today("08:00:00"), QStringLiteral("Cash"));
    // This expense names no way of payment; the drawer card leaves it out and the tally counts it
    // as cash.
    books.addExpense(40, today("08:10:00"));
    books.addExpense(5000, today("08:20:00"), QStringLiteral("cash"), QStringLiteral("Rejected"));

    const AiQueryResult drawer = ask(&detail::_executeCashDrawerAudit);
    // 5,000 opening cash + 1,000 - 100 = 5,900. This card takes only entries whose method is cash
    // and nothing else, in any case of letters, so neither the mixed bill nor the expense without
    // a method counts.
    EXPECT_EQ(drawer.headline, QStringLiteral("Expected Cash: ₹5,900"));
    EXPECT_EQ(values(drawer),
        QStringList({ QStringLiteral("₹5,000"), QStringLiteral("+ ₹1,000"), QStringLiteral("- ₹100"),
            QStringLiteral("₹5,900") }));
    EXPECT_EQ(drawer.actions[0].target, QStringLiteral("/reports?tab=daybook"));

    const AiQueryResult tally = ask(&detail::_executeDailyCashRegisterTallyAudit, AiLanguage::hinglish);
    // The tally starts from a float of 2,500 and reads more widely: bills of 1,000 + 300 and
    // expenses of 100 + 40 give 2,500 + 1,300 - 140 = 3,660. The rejected expense of 5,000 is in
    // neither card.
    EXPECT_EQ(tally.headline, QStringLiteral("₹3,660 Expected in Drawer (Till Float)"));
    EXPECT_EQ(tally.breakdownItems[1].detail, QStringLiteral("2 cash bills registered today"));
    EXPECT_EQ(tally.breakdownItems[2].value, QStringLiteral("-₹140"));
    EXPECT_TRUE(tally.description.endsWith(QStringLiteral("total ₹3,660 rokad honi chahiye:")));

    books.sql().exec(QStringLiteral("DELETE FROM invoices; DELETE FROM expenses"));
    // On a day without entries, the opening cash alone remains.
    EXPECT_EQ(ask(&detail::_executeCashDrawerAudit).headline, QStringLiteral("Expected Cash: ₹5,000"));
}

TEST_F(DuesAnswersTest, BankReconciliationSumsWhatUpiPaid)
{
    // What counts is the 250 received, not the 1,000 billed, and the bill is 40 days old, so the
    // sum is not limited to recent days.
    invoice(
        QStringLiteral("u1"), daysAgo(40), 1000, QStringLiteral("partially_paid"), 250, {}, {}, QStringLiteral("UPI"));
    // The method only has to contain "upi", in any case of letters: 250 + 500 = 750 over two
    // bills.
    invoice(QStringLiteral("u2"), daysAgo(1), 500, QStringLiteral("paid"), 500, {}, {}, QStringLiteral("gpay upi"));
    invoice(QStringLiteral("c"), daysAgo(1), 900, QStringLiteral("paid"), 900, {}, {}, QStringLiteral("Cash"));
    const AiQueryResult card = ask(&detail::_executeBankReconciliationHelper);
    EXPECT_EQ(card.headline, QStringLiteral("UPI Collections: ₹750 (2 Invoices)"));
    EXPECT_EQ(card.breakdownItems[3].value, QStringLiteral("Match with passbook"));
    EXPECT_EQ(card.actions[0].target, QStringLiteral("/finance"));
    const AiQueryResult cheque = ask(&detail::_executeChequeClearanceFloatingAgingAudit);
    EXPECT_EQ(cheque.actions[0].target, QStringLiteral("/finance/invoices"));
    EXPECT_EQ(cheque.breakdownItems.size(), 4);
}

// ---- Each answer in each language --------------------------------------------------------

struct TitleCase
{
    // The handler under test, followed by its title in each language. The titles are UTF-8
    // literals and have to be read with QString::fromUtf8 because of the Hindi text and the emoji.
    Handler handler;
    const char *english;
    const char *hindi;
    const char *hinglish;
};

// Joins the seeding helpers with gtest's parameter, so that the same test body runs once for each
// row of the table below.
class DuesTitlesTest : public DuesAnswersTest, public ::testing::WithParamInterface<TitleCase>
{
};

// Nothing is seeded, so a title must be right even when the answer has no data or falls back to an
// example.
TEST_P(DuesTitlesTest, TitleInEachLanguage)
{
    const TitleCase &c = GetParam();
    EXPECT_EQ(ask(c.handler, AiLanguage::english).title, QString::fromUtf8(c.english));
    EXPECT_EQ(ask(c.handler, AiLanguage::hindi).title, QString::fromUtf8(c.hindi));
    EXPECT_EQ(ask(c.handler, AiLanguage::hinglish).title, QString::fromUtf8(c.hinglish));
    // The card must also hand back the text of the question, which comes from the fixture's
    // context and not from this test.
    EXPECT_EQ(ask(c.handler).query, QStringLiteral("question"));
}

// A new answer needs a row here to have its titles checked. The customer statement is missing
// because its title contains the customer's name and so needs a seeded contact; it has its own
// test below. The function at the end builds the case name from the index and the English title,
// since gtest requires unique names.
INSTANTIATE_TEST_SUITE_P(AllAnswers, DuesTitlesTest,
    ::testing::Values(TitleCase { &detail::_executeOverdueDues, "Overdue & Aging Debtors ⏳",
                          "पुराना फंसा हुआ उधार (Aging Report) ⏳", "Purana Fasa Hua Udhar (Aging Report) ⏳" },
        TitleCase { &detail::_executePaymentRecovery, "Payment Recovery & Overdue Aging ⚠️",
            "पुरानी उधारी व बकाया वसूली ⚠️",
            "Purani Udhari & Recovery List ⚠️" },
        TitleCase { &detail::_executeRecoveryScript, "Polite WhatsApp Recovery Script 💬", "व्हाट्सएप वसूली संदेश ड्राफ्ट 💬",
            "WhatsApp Courtesy Reminder Draft 💬" },
        TitleCase { &detail::_executeRemindCustomer, "Customer Payment Reminders", "व्हाट्सएप वसूली और तगादा",
            "WhatsApp Vasooli & Reminders" },
        TitleCase { &detail::_executeBadDebtProvisionAgingMatrix,
            "Bad Debt Aging Provision Matrix & Loss Risk Scorecard",
            "उधारी आयु जोखिम विश्लेषण और डूबत ऋण (Bad Debt) प्रावधान", "Bad Debt Provision Matrix (Receivables Aging)" },
        TitleCase { &detail::_executeCreditLimitRecommendation,
            "Dynamic Customer Credit Limits & Safety Ceiling 🛡️",
            "डायनामिक ग्राहक क्रेडिट लिमिट व उधार सीलिंग "
            "🛡️",
            "Customer Credit Limit Recommendation 🛡️" },
        TitleCase { &detail::_executeCreditRiskScore, "Customer Credit Risk & Udhar Health 🛡️",
            "ग्राहक उधारी क्रेडिट रिस्क स्कोर 🛡️",
            "Udhar Risk Rating & Debtor Scorecard 🛡️" },
        TitleCase { &detail::_executeMsmeDelayedPaymentInterestCalculator,
            "MSMED Act Section 16 Delayed Payment Interest (3x Bank Rate)",
            "एमएसएमईडी अधिनियम धारा 16 विलंबित भुगतान दंडात्मक ब्याज कैलकुलेटर",
            "MSMED Act Sec 16 Delayed Payment Penal Interest Calculator" },
        TitleCase { &detail::_executeSupplierDues, "Today's Purchases & Supplier Dues", "आज की खरीद और सप्लायर बकाया",
            "Aaj Ka Purchases & Supplier Dues" },
        TitleCase { &detail::_executeVendorNegotiation, "Supplier & Purchase Intelligence 🚚",
            "सप्लायर व खरीद विश्लेषण (सस्ती खरीद नीति) 🚚", "Supplier & Purchase Negotiation 🚚" },
        TitleCase { &detail::_executeSupplierCreditPeriodExtensionNegotiator,
            "Supplier Credit Terms Extension Negotiator", "सप्लायर उधारी अवधि विस्तार और मोलभाव वार्ताकार",
            "Supplier Credit Terms Extension & Negotiation" },
        TitleCase { &detail::_executeVendorPaymentEarlyDiscountOptimizer, "Vendor Early Payment Discount ROI Optimizer",
            "सप्लायर नकद छूट (2/10 नेट 30) आरओआई विश्लेषक", "Supplier Early Discount Optimizer (2/10 Net 30)" },
        TitleCase { &detail::_executeCashFlowForecast, "Cash Flow & Liquidity Forecast 💵",
            "भविष्य का नकद प्रवाह (कैश फ्लो) 💵", "Cash Flow & Rokda Forecast 💵" },
        TitleCase { &detail::_executeWorkingCapitalCycle, "Working Capital & Cash Conversion Cycle 🔄",
            "वर्किंग कैपिटल व रोकड़ चक्र (Cash Conversion Cycle) 🔄", "Working Capital & Cash Rotation Cycle 🔄" },
        TitleCase { &detail::_executeCashDrawerAudit, "Cash Drawer & Galla Reconciliation 💵",
            "गल्ला & कैश ड्रॉअर मिलान (Cash Tally) 💵", "Galla & Cash Drawer Audit Tally 💵" },
        TitleCase { &detail::_executeDailyCashRegisterTallyAudit, "Daily Cash Register & Drawer Reconciliation",
            "दैनिक रोकड़ और गल्ला मिलान ऑडिट", "Daily Cash Register Tally & Drawer Audit" },
        TitleCase { &detail::_executeBankReconciliationHelper, "Bank Statement & UPI Reconciliation (BRS) 🏦",
            "बैंक समाधान व यूपीआई सेटलमेंट मिलान (BRS) 🏦", "Bank Passbook & UPI Settlement (BRS) 🏦" },
        TitleCase { &detail::_executeChequeClearanceFloatingAgingAudit, "Cheque Clearance, Floating Aging & PDC Audit",
            "चेक क्लीयरेंस, फ्लोटिंग अवधि और पीडीसी सुरक्षा ऑडिट", "Cheque Clearance & PDC Transit Aging Audit" }),
    [](const ::testing::TestParamInfo<TitleCase> &row) { return test::paramCaseName(row.index, row.param.english); });

TEST_F(DuesAnswersTest, StatementTitleInEachLanguage)
{
    customer(QStringLiteral("c1"), QStringLiteral("Anu"));
    // The name is typed in lower case, so each title also shows that the stored spelling "Anu" is
    // used and not the typed one.
    for (const auto &[language, title] : { std::pair { AiLanguage::english, "Account Statement: Anu" },
             std::pair { AiLanguage::hindi, "Anu का खाता विवरण" },
             std::pair { AiLanguage::hinglish, "Anu Ka Pura Hisab Kitab" } })
        EXPECT_EQ(ask(&detail::_executeCustomerStatement, language, AiTimeframe::today, QStringLiteral("anu")).title,
            QString::fromUtf8(title));
}

TEST_F(DuesAnswersTest, FailingQueriesReachTheCallerExceptWhereAFigureFallsBack)
{
    // Removing the table makes any query on invoices fail, which stands for a broken database as
    // opposed to an empty one.
    books.sql().exec(QStringLiteral("DROP TABLE invoices"));
    // These three answers rest on the bills, so the error has to reach the caller; a card with
    // zeros would wrongly tell the owner that nobody owes anything.
    EXPECT_ANY_THROW(ask(&detail::_executeOverdueDues));
    EXPECT_ANY_THROW(ask(&detail::_executeCreditRiskScore));
    EXPECT_ANY_THROW(ask(&detail::_executeCashFlowForecast));
    // These four must still return a card when the bills cannot be read. Adding an unguarded query
    // on invoices to one of them would break this test.
    EXPECT_NO_THROW(ask(&detail::_executeMsmeDelayedPaymentInterestCalculator));
    EXPECT_NO_THROW(ask(&detail::_executeDailyCashRegisterTallyAudit));
    EXPECT_NO_THROW(ask(&detail::_executeBadDebtProvisionAgingMatrix));
    EXPECT_NO_THROW(ask(&detail::_executeSupplierCreditPeriodExtensionNegotiator));
}

} // namespace
} // namespace tarvello
