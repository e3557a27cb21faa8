// Parties with their dues, doctors and quotation numbers.
#include "books_fixture.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::books::RowMap;

namespace {

// Rows go in through plain SQL, so a test can store statuses, names and figures that are badly
// formed or disagree with one another, and the checks then read them back through PartiesBook. The
// book's own writing methods are called only where the write itself is under test: the owner of a
// contact, and the numbering and deleting of quotations. GoogleTest builds a new fixture for each
// test, so no rows pass from one test to the next.
class PartiesTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Quotation numbers carry the year and month of this clock: December 2026 gives the 2612
        // in QUO-2612-001. Another date here would break the numbers expected in the quotation
        // tests.
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 5), QTime(9, 0))));
    }

    // The side and phone are variants so that a test can store NULL, a number or a blob in them as
    // well as text. The creation date ends in the last character of the id, so c1 is dated
    // 2026-01-01 and c2 2026-01-02.
    void addContact(const QString &id, const QString &name, const QString &type, double opening = 0,
        const QVariant &side = QVariant(), const QVariant &phone = QVariant(), const QString &gstin = {})
    {
        books.sql().execute(
            QStringLiteral("INSERT INTO contacts (id, name, type, opening_reridar, opening_reridar_type, "
                           "phone, gstin, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            { id, name, type, opening, side, phone, gstin, QString(QStringLiteral("2026-01-0") + id.right(1)) });
    }

    // An empty contact is stored as NULL, which leaves the customer name as the bill's one link to
    // a party. The remaining amount is stored as given and never worked out from total and paid,
    // so a test can make the three disagree.
    void addInvoice(
        const QString &contact, const QString &name, const QString &status, double total, double paid, double remaining)
    {
        // The counter is static and runs on across the tests of one process, so ids stay unique
        // but their values depend on which tests ran before. No check should name an invoice by
        // its id.
        static int n = 0;
        books.sql().execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, contact_id, customer_name, "
                                           "status, total_amount, paid_amount, remaining_amount, created_at) "
                                           "VALUES (?, ?, 'd', ?, ?, ?, ?, ?, ?, 'x')"),
            { QStringLiteral("inv%1").arg(++n), QString::number(n), contact.isEmpty() ? QVariant() : QVariant(contact),
                name, status, total, paid, remaining });
    }

    // Looks a party up by id, not by name, and reads the whole party list anew on each call, so it
    // sees rows added since the last one. An unknown id gives an empty object instead of failing
    // here.
    RowMap partyNamed(const QString &id)
    {
        for (const auto &row : parties.getContacts()) {
            if (books::text(row, "id") == id)
                return row;
        }
        return RowMap::object();
    }

    // Must be declared before the book below, which is built from its context. Members are
    // destroyed in reverse order, so the database also outlives the book.
    test::BooksDatabase books;
    books::PartiesBook parties { books.context };
};

TEST_F(PartiesTest, DuesOfInvoicesByStatus)
{
    // One invoice as stored, then what the party list must make of it: due is compared with
    // pending_due and count with total_invoices.
    struct Case
    {
        const char *status;
        double total, paid, remaining;
        double due;
        int count;
    };
    // A positive remaining amount wins: 250 is due in the third case, though 800 - 300 is 500. At
    // zero the due falls back to total less paid, so 800 - 300 gives 500, and 800 - 900 gives 0,
    // not -100. A paid bill owes nothing even with 500 stored as remaining, but still counts as an
    // invoice. Draft and cancelled bills neither owe nor count, and case and outer spaces in the
    // status make no difference.
    const Case cases[] = {
        { "pending", 800, 300, 0, 500, 1 },
        { "pending", 800, 900, 0, 0, 1 },
        { "Pending", 800, 300, 250, 250, 1 },
        { "paid", 800, 300, 500, 0, 1 },
        { "draft", 800, 0, 800, 0, 0 },
        { " CANCELLED ", 800, 0, 800, 0, 0 },
        { "partially_paid", 100, 40, 60, 60, 1 },
        { "unpaid", 0, 0, 0, 0, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // Every case needs an empty database of its own, because the contact and invoice ids are
        // the same each time and a bill left from an earlier case would add to the sums.
        test::BooksDatabase fresh;
        books::PartiesBook book(fresh.context);
        fresh.sql().exec(
            QStringLiteral("INSERT INTO contacts (id, name, type, created_at) VALUES ('c1', 'Asha', 'customer', 'x')"));
        fresh.sql().execute(
            QStringLiteral("INSERT INTO invoices (id, invoice_number, date, contact_id, status, total_amount, "
                           "paid_amount, remaining_amount, created_at) VALUES ('i', '1', 'd', 'c1', ?, ?, ?, ?, 'x')"),
            { QString::fromLatin1(c.status), c.total, c.paid, c.remaining });
        const auto rows = book.getContacts();
        // Has to be an ASSERT: it ends the test before rows[0] is read from an empty list.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(books::number(rows[0], "pending_due"), c.due);
        EXPECT_EQ(books::number(rows[0], "total_invoices"), c.count);
    }
}

// Bills are summed from SQLite's stored cells: statuses in any case with white space around
// them, a status or name with a non-ASCII space QString trims, Hindi names, a total stored as
// text that is no number, and a long status that is none of the open ones.
TEST_F(PartiesTest, StoredTextsAndFiguresOfEveryKindSumAsTheyRead)
{
    addContact(QStringLiteral("c1"), QStringLiteral("Asha"), QStringLiteral("customer"));
    addContact(QStringLiteral("c2"), QStringLiteral("रमेश"), QStringLiteral("customer"));
    addContact(QStringLiteral("c3"), QStringLiteral("Meena"), QStringLiteral("customer"));
    addInvoice(QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral("Pending\t"), 300, 100, 0);
    addInvoice(QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral("PARTIALLY_PAID"), 500, 200, 300);
    addInvoice(QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral("pending\u00A0"), 100, 0, 100);
    // Begins like an open status but is not one, so its 50 is billed and counted without being
    // due. A match on the start of the text would make the due of c1 650.
    addInvoice(QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral("pending and paid later"), 50, 0, 50);
    addInvoice(QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral(" Draft"), 999, 0, 999);
    addInvoice({}, QStringLiteral("  रमेश\u00A0"), QStringLiteral("unpaid"), 400, 0, 0);
    addInvoice({}, QStringLiteral("\tMeena "), QStringLiteral("pending"), 0, 0, 0);
    // The total is changed after the insert because addInvoice takes numbers only. The name must
    // match the stored one exactly, tab and trailing space included, so the MEENA bill added next
    // keeps its 700.
    books.sql().exec(QStringLiteral("UPDATE invoices SET total_amount = '3 pcs' WHERE customer_name = '\tMeena '"));
    addInvoice({}, QStringLiteral("MEENA"), QStringLiteral("pending"), 700, 100, 0);
    // A bill of one party under another party's name is that party's alone.
    addInvoice(QStringLiteral("c1"), QStringLiteral("meena"), QStringLiteral("paid"), 10, 10, 0);

    struct Expected
    {
        const char *id;
        double due, count, billed, paid;
    };
    // For c1 the due is 200 + 300 + 100 = 600: the first bill falls back to 300 - 100, and the
    // non-breaking space does not stop the third from being pending. Billed is 300 + 500 + 100 +
    // 50 + 10 = 960 over five bills, the draft left out. For c3 the '3 pcs' bill counts as an
    // invoice but adds 0; a SQLite cast, which reads the leading 3, would make billed 703.
    for (const Expected &party : { Expected { "c1", 600, 5, 960, 310 }, Expected { "c2", 400, 1, 400, 0 },
             Expected { "c3", 600, 2, 700, 100 } }) {
        SCOPED_TRACE(party.id);
        const RowMap row = partyNamed(QString::fromLatin1(party.id));
        EXPECT_EQ(books::number(row, "pending_due"), party.due);
        EXPECT_EQ(books::number(row, "total_invoices"), party.count);
        EXPECT_EQ(books::number(row, "total_purchases"), party.billed);
        EXPECT_EQ(books::number(row, "total_paid"), party.paid);
    }

    // The narrow reading gives each party the same figures, opening amounts of either side
    // included.
    addContact(
        QStringLiteral("c4"), QStringLiteral("Cr customer"), QStringLiteral("customer"), 500, QStringLiteral("cr"));
    // No side is given, so the opening type is NULL. For a vendor that must read as an amount owed
    // to him.
    addContact(QStringLiteral("c5"), QStringLiteral("Vendor null"), QStringLiteral("vendor"), 500);
    addContact(QStringLiteral("c6"), QStringLiteral("Vendor dr"), QStringLiteral("vendor"), 500, QStringLiteral("dr"));
    addInvoice(QStringLiteral("c4"), {}, QStringLiteral("pending"), 800, 0, 800);
    const auto wide = parties.getContacts();
    const auto narrow = parties.getPartyDues();
    // Rows are compared by position below, so both readings must return the same parties in the
    // same order. The size check keeps narrow[i] within range.
    ASSERT_EQ(narrow.size(), wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        SCOPED_TRACE(books::text(wide[i], "id").toStdString());
        // These are raw JSON values, not texts or numbers taken out of them, so a null phone in
        // one reading and an empty one in the other would fail.
        for (const char *key :
            { "id", "name", "type", "phone", "pending_due", "total_invoices", "total_purchases", "total_paid" })
            EXPECT_EQ(narrow[i][key], wide[i][key]) << key;
    }
}

// The balances read without row maps are the party list's: same parties, order, names,
// phones and balances, over bills of every stored form and opening amounts of either side.
TEST_F(PartiesTest, BalancesReadWithoutRowMapsAreThoseOfThePartyList)
{
    addContact(QStringLiteral("c1"), QStringLiteral("Asha"), QStringLiteral("customer"), 0, QVariant(),
        QStringLiteral("9800000001"));
    addContact(QStringLiteral("c2"), QStringLiteral("रमेश"), QStringLiteral("customer"));
    addContact(
        QStringLiteral("c3"), QStringLiteral("Meena\u00A0"), QStringLiteral("customer"), 200, QStringLiteral("DR"));
    addContact(
        QStringLiteral("c4"), QStringLiteral("Cr customer"), QStringLiteral("customer"), 500, QStringLiteral("cr"));
    addContact(QStringLiteral("c5"), QStringLiteral("Vendor null"), QStringLiteral("vendor"), 500);
    // The type has a capital and the phone is bound as an integer, so both readings must treat the
    // type and the phone alike whatever form they were stored in.
    addContact(QStringLiteral("c6"), QStringLiteral("Vendor dr"), QStringLiteral("Vendor"), 500, QStringLiteral("dr"),
        qint64(9811122233));
    addContact(QStringLiteral("c7"), QStringLiteral("Odd opening"), QStringLiteral("supplier"));
    // Text that only starts with a number. Both readings must make the same amount of it,
    // whichever way they get at the cell.
    books.sql().exec(QStringLiteral("UPDATE contacts SET opening_reridar = '150 rupees' WHERE id = 'c7'"));
    addContact(QStringLiteral("c8"), QStringLiteral("Text opening"), QStringLiteral("customer"));
    // Unlike '150 rupees' this is a well-formed number, which a SQLite column of numeric affinity
    // turns into 75.5 when it is stored.
    books.sql().exec(QStringLiteral("UPDATE contacts SET opening_reridar = '75.5' WHERE id = 'c8'"));
    // A padded plain name, sides that are padded or not text, and an id in Devanagari.
    addContact(
        QStringLiteral("c9"), QStringLiteral("  Kiran\t"), QStringLiteral("customer"), 60, QStringLiteral(" cr"));
    addContact(QStringLiteral("ग्राहक"), QStringLiteral("Devanagari id"), QStringLiteral("VENDOR"), 90, qint64(1));
    addContact(QStringLiteral("c0"), QStringLiteral("Blob side"), QStringLiteral("vendor"), 30, QByteArray("dr"));
    // Has no contact id and reaches the party stored as "  Kiran\t" by name, once both are trimmed
    // and compared without case.
    addInvoice({}, QStringLiteral("KIRAN"), QStringLiteral("pending"), 250, 50, 0);
    addInvoice(QStringLiteral("ग्राहक"), {}, QStringLiteral("pending"), 120, 0, 120);
    addInvoice(QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral("Pending\t"), 300, 100, 0);
    addInvoice(QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral("PARTIALLY_PAID"), 500, 200, 300);
    addInvoice(QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral("pending\u00A0"), 100, 0, 100);
    addInvoice(QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral(" Draft"), 999, 0, 999);
    addInvoice({}, QStringLiteral("  रमेश\u00A0"), QStringLiteral("unpaid"), 400, 0, 0);
    addInvoice({}, QStringLiteral("\tMEENA\u00A0"), QStringLiteral("pending"), 0, 0, 0);
    // LIKE ignores the case of ASCII letters in SQLite, so this has to run before the "meena" and
    // "Meena" bills below are added. Run after them, it would overwrite their totals as well.
    books.sql().exec(QStringLiteral("UPDATE invoices SET total_amount = '3 pcs' WHERE customer_name LIKE '%MEENA%'"));
    addInvoice({}, QStringLiteral("meena"), QStringLiteral("pending"), 700, 100, 0);
    addInvoice(QStringLiteral("c1"), QStringLiteral("Meena\u00A0"), QStringLiteral("paid"), 10, 10, 0);
    addInvoice(QStringLiteral("c4"), {}, QStringLiteral("pending"), 800, 0, 800);
    // Carries the id of c5 but the name of c1. The id decides, so the bill must not reach Asha.
    addInvoice(QStringLiteral("c5"), QStringLiteral("Asha"), QStringLiteral("pending"), 40, 0, 40);
    // Supplier bills in three forms: one marked paid with 500 still remaining, one with an empty
    // supplier id that can be matched by its padded, upper-case name alone, and one cancelled.
    books.sql().exec(QStringLiteral(
        "INSERT INTO purchases (id, supplier_id, supplier_name, date, total_amount, paid_amount, remaining_amount, "
        "status, created_at) VALUES ('b1', 'c6', '', 'd', 900, 400, 500, 'paid', 'x'), "
        "('b2', '', ' VENDOR NULL ', 'd', 300, 0, 0, 'Pending', 'x'), "
        "('b3', 'c7', 'Odd opening', 'd', 100, 0, 0, 'cancelled', 'x')"));

    // No balance is spelt out in this test. The party list is the measure, and the tests that give
    // figures pin down what that list itself must say.
    const auto wide = parties.getContacts();
    const auto lean = parties.getPartyBalances();
    ASSERT_EQ(lean.size(), wide.size());
    // Nine contacts c1 to c9, c0 and the Devanagari id make 11. Without this check two lists that
    // both came back short, or empty, would pass the comparison.
    ASSERT_EQ(wide.size(), 11u);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        SCOPED_TRACE(books::text(wide[i], "id").toStdString());
        EXPECT_EQ(lean[i].id, books::text(wide[i], "id"));
        EXPECT_EQ(lean[i].name, books::text(wide[i], "name"));
        EXPECT_EQ(lean[i].type, books::text(wide[i], "type"));
        EXPECT_EQ(lean[i].phone, books::optionalText(wide[i], "phone"));
        EXPECT_EQ(lean[i].pendingDue, books::number(wide[i], "pending_due"));
    }
}

// An opening amount on the party's usual side adds to the due, and one on the other side takes
// from it, never below 0. For customers the usual side is dr: 300 + 500 = 800, while 300 - 500
// gives 0. For vendors it is the reverse, with NULL read as their usual side: 500 stays due, and a
// dr opening with no bills gives 0. The side is read without regard to case.
TEST_F(PartiesTest, OpeningAmountsBySide)
{
    addContact(
        QStringLiteral("c1"), QStringLiteral("Cr customer"), QStringLiteral("customer"), 500, QStringLiteral("cr"));
    addContact(
        QStringLiteral("c2"), QStringLiteral("Dr customer"), QStringLiteral("customer"), 500, QStringLiteral("DR"));
    addContact(QStringLiteral("c3"), QStringLiteral("Vendor null"), QStringLiteral("vendor"), 500);
    addContact(QStringLiteral("c4"), QStringLiteral("Vendor dr"), QStringLiteral("vendor"), 500, QStringLiteral("dr"));
    addInvoice(QStringLiteral("c1"), {}, QStringLiteral("pending"), 300, 0, 300);
    addInvoice(QStringLiteral("c2"), {}, QStringLiteral("pending"), 300, 0, 300);
    EXPECT_EQ(books::number(partyNamed(QStringLiteral("c1")), "pending_due"), 0.0);
    EXPECT_EQ(books::number(partyNamed(QStringLiteral("c2")), "pending_due"), 800.0);
    EXPECT_EQ(books::number(partyNamed(QStringLiteral("c3")), "pending_due"), 500.0);
    EXPECT_EQ(books::number(partyNamed(QStringLiteral("c4")), "pending_due"), 0.0);
}

// The two names are equal once trimmed and compared without case, and neither has a phone. Reading
// the list must not merge such parties, as that would lose the 300 opening or the gstin of the
// second.
TEST_F(PartiesTest, SameNameAndPhoneBothSurviveARead)
{
    addContact(QStringLiteral("c1"), QStringLiteral("Ramesh"), QStringLiteral("customer"), 200, QStringLiteral("dr"));
    addContact(QStringLiteral("c2"), QStringLiteral(" ramesh "), QStringLiteral("customer"), 300, QStringLiteral("dr"),
        QVariant(), QStringLiteral("27ABCDE1234F1Z5"));
    const auto rows = parties.getContacts();
    ASSERT_EQ(rows.size(), 2u);
    // Counts the table itself, since a read that deleted or merged contacts could still return a
    // plausible list.
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT COUNT(*) FROM contacts")).toInt(), 2);
    EXPECT_EQ(books::number(partyNamed(QStringLiteral("c2")), "pending_due"), 300.0);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT gstin FROM contacts WHERE id = 'c2'")).toString(),
        QStringLiteral("27ABCDE1234F1Z5"));
    // A read must not announce a change to the books.
    EXPECT_EQ(books.signals, 0);
}

// Two customers of one name: each one's dues are the bills that name it, plus the old bills
// with the name and no party; neither takes the other's.
TEST_F(PartiesTest, PartiesOfOneNameKeepTheirOwnDues)
{
    addContact(QStringLiteral("c1"), QStringLiteral("Ramesh"), QStringLiteral("customer"));
    addContact(QStringLiteral("c2"), QStringLiteral("Ramesh"), QStringLiteral("customer"));
    addInvoice(QStringLiteral("c1"), QStringLiteral("Ramesh"), QStringLiteral("pending"), 100, 0, 100);
    addInvoice(QStringLiteral("c2"), QStringLiteral("Ramesh"), QStringLiteral("pending"), 40, 0, 40);
    addInvoice({}, QStringLiteral("ramesh"), QStringLiteral("pending"), 7, 0, 7);
    // The id belongs to no contact, so the bill is treated like one without a party and goes by
    // its name.
    addInvoice(QStringLiteral("gone"), QStringLiteral("Ramesh"), QStringLiteral("pending"), 3, 0, 3);
    // c1 has 100 of its own and c2 has 40. The 7 and the 3 belong to neither by id and count for
    // both, which gives 110 and 50, and three bills each.
    EXPECT_EQ(books::number(partyNamed(QStringLiteral("c1")), "pending_due"), 110.0);
    EXPECT_EQ(books::number(partyNamed(QStringLiteral("c2")), "pending_due"), 50.0);
    EXPECT_EQ(books::number(partyNamed(QStringLiteral("c1")), "total_invoices"), 3.0);
    for (const books::PartyDue &due : parties.getPartyBalances())
        EXPECT_EQ(due.pendingDue, due.id == QLatin1String("c1") ? 110.0 : 50.0) << due.id.toStdString();
}

TEST_F(PartiesTest, WalkInBillsByNameAndSupplierBillsAndOrder)
{
    addContact(QStringLiteral("c1"), QStringLiteral("asha"), QStringLiteral("customer"));
    addContact(QStringLiteral("c2"), QStringLiteral("Zeta Traders"), QStringLiteral("vendor"));
    addInvoice({}, QStringLiteral("  ASHA "), QStringLiteral("pending"), 100, 0, 100);
    // The status says paid but 500 remains. On a supplier bill the 500 is still due, whereas a
    // customer's paid invoice owes nothing. The supplier name is left blank on purpose for the
    // last check of this test.
    books.sql().exec(QStringLiteral(
        "INSERT INTO purchases (id, supplier_id, supplier_name, date, total_amount, paid_amount, remaining_amount, "
        "status, created_at) VALUES ('b1', 'c2', '', 'd', 900, 400, 500, 'paid', 'x')"));
    const auto rows = parties.getContacts();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(books::text(rows[0], "id"), QStringLiteral("c2")); // capital Z before small a
    EXPECT_EQ(books::number(rows[0], "pending_due"), 500.0);
    EXPECT_EQ(books::number(rows[1], "pending_due"), 100.0);
    // The bill was stored with a blank name, and by the time the list has been read the row itself
    // holds the name of the contact its supplier id points to.
    EXPECT_EQ(
        books.scalar(QStringLiteral("SELECT supplier_name FROM purchases")).toString(), QStringLiteral("Zeta Traders"));
}

TEST_F(PartiesTest, InsertContactOwner)
{
    // The book was built before this line, so it has to look the user up when it writes and not
    // keep the one it started with.
    books.userId = QStringLiteral("acct");
    RowMap c = RowMap::object();
    c["id"] = "x";
    c["name"] = "N";
    c["type"] = "customer";
    c["created_at"] = "t";
    // The placeholder owner must give way to the current user, so the row ends up under acct. One
    // insert raises exactly one signal.
    c["user_id"] = "local_default_user";
    parties.insertContact(c);
    EXPECT_EQ(books.scalar(QStringLiteral("SELECT user_id FROM contacts")).toString(), QStringLiteral("acct"));
    EXPECT_EQ(books.signals, 1);
}

// Keys sort as numbers, so 1, 2, 10; as text, 10 would come before 2. Doctors with a NULL or blank
// key follow as one group, ordered by name.
TEST_F(PartiesTest, DoctorsByShortcutKeyThenName)
{
    books.sql().exec(QStringLiteral(
        "INSERT INTO doctors (id, name, shortcut_key, created_at) VALUES "
        "('a', 'Dr Two', '2', 'x'), ('b', 'Dr Ten', '10', 'x'), ('c', 'Dr One', '1', 'x'), ('d', 'Dr Aaa', NULL, 'x'),"
        "('e', 'Dr Blank', '', 'x')"));
    QStringList order;
    for (const auto &row : parties.getDoctors())
        order << books::text(row, "id");
    EXPECT_EQ(order,
        (QStringList {
            QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("e") }));
}

TEST_F(PartiesTest, QuotationNumbersNeverRepeatAfterADelete)
{
    // With no quotations stored, the running number starts at 001.
    EXPECT_EQ(parties.getNextQuotationNumber(), QStringLiteral("QUO-2612-001"));
    // All 41 are numbered in the month before the clock's. The running number must carry on across
    // the change of month, so the next is 042 and not 001.
    for (int i = 1; i <= 41; ++i) {
        RowMap q = RowMap::object();
        q["id"] = QStringLiteral("q%1").arg(i).toStdString();
        q["quotation_number"] = QStringLiteral("QUO-2611-%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
        q["date"] = "2026-11-01";
        q["items_json"] = "[]";
        q["created_at"] = "x";
        // Odd numbers go to another owner. The highest, 41, is one of them, so the 042 expected
        // next shows that numbering looks at every owner's quotations; the even ones alone would
        // give 041.
        q["user_id"] = i % 2 ? "someone" : "local_default_user";
        parties.insertQuotation(q);
    }
    EXPECT_EQ(parties.getNextQuotationNumber(), QStringLiteral("QUO-2612-042"));
    EXPECT_EQ(parties.deleteQuotation(QStringLiteral("q5")), 1);
    // Forty rows are left, so a number taken from the row count would offer 041, which is already
    // in use. The highest stored number still gives 042.
    EXPECT_EQ(parties.getNextQuotationNumber(), QStringLiteral("QUO-2612-042"));
    // Unlike the numbering, the list goes by owner: the even numbers from 2 to 40 are 20 rows. The
    // deleted q5 was one of the other owner's.
    EXPECT_EQ(parties.getQuotations().size(), 20u); // owned by nobody in particular
}

TEST_F(PartiesTest, AQuotationNumberTakenMeanwhileGivesWayToTheNextFreeOne)
{
    const QString offered = parties.getNextQuotationNumber(); // both editors are offered it
    // Every quotation built here carries the number that was offered first, whatever its id, so
    // the second insert is bound to clash.
    const auto quotation = [&](const char *id) {
        RowMap q = RowMap::object();
        q["id"] = id;
        q["quotation_number"] = offered.toStdString();
        q["date"] = "2026-12-01";
        q["items_json"] = "[]";
        q["created_at"] = "x";
        q["user_id"] = "local_default_user";
        return q;
    };
    parties.insertQuotation(quotation("first"));
    parties.insertQuotation(quotation("second"));
    // Storing the first one again keeps its own number.
    parties.insertQuotation(quotation("first"));
    // Keyed by id, so the checks do not depend on the order of the list. An id that is missing
    // gives an empty string and fails the comparison.
    QHash<QString, QString> numbers;
    for (const auto &row : parties.getQuotations())
        numbers.insert(books::text(row, "id"), books::text(row, "quotation_number"));
    // An insert under an id already stored must not see its own number as taken. If it did, the
    // first quotation would move on to 003.
    EXPECT_EQ(numbers.value(QStringLiteral("first")), QStringLiteral("QUO-2612-001"));
    EXPECT_EQ(numbers.value(QStringLiteral("second")), QStringLiteral("QUO-2612-002"));
}

} // namespace
