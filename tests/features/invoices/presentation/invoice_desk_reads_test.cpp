// The sales list read with its lines in brief, and the desk's own list read from the books,
// over the business database: the desk and a party's ledger show from them what they show
// from every whole line, for every choice, and the read takes no whole line.
#include "core/database/sqlite/sqlite_database.h"
#include "core/models/contact.h"
#include "database_test_support.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/invoices/data/invoice_desk_book.h"
#include "features/invoices/domain/invoice_desk.h"
#include "features/parties/data/party_invoice_book.h"
#include "features/parties/domain/ledger_rules.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "features/parties/presentation/pages/contact_detail_screen.h"

#include <QtTest/QSignalSpy>

#include <nlohmann/json.hpp>

#include <atomic>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// The business database's repository, counting how its lines are read.
class CountingRepository final : public InvoiceRepository
{
public:
    // Shares the wrapped repository and passes the reads on to it, so the holder under test sees
    // real rows while the calls are counted.
    explicit CountingRepository(std::shared_ptr<InvoiceRepository> inner)
        : _inner(std::move(inner))
    { }
    std::vector<JsonMap> getInvoices() override { return _inner->getInvoices(); }
    QHash<QString, std::vector<JsonMap>> getInvoiceItemsForInvoices(const QStringList &ids) override
    {
        // Counts calls, not invoices: one call for nine bills adds one. A holder that read its
        // bills one by one would therefore be noticed.
        ++wholeReads;
        return _inner->getInvoiceItemsForInvoices(ids);
    }
    QHash<QString, QList<InvoiceItem>> getInvoiceLineDigests(const QStringList &ids) override
    {
        ++briefReads;
        return _inner->getInvoiceLineDigests(ids);
    }
    std::optional<JsonMap> getInvoiceById(const QString &id) override { return _inner->getInvoiceById(id); }
    // The writing methods do nothing. Tests put their rows in by SQL, and a holder given this
    // repository must be used for loading only.
    void insertInvoice(const JsonMap &, const std::vector<JsonMap> &, const std::optional<JsonMap> &) override { }
    void updateInvoice(const JsonMap &, const std::vector<JsonMap> &, const std::optional<JsonMap> &) override { }
    void cancelInvoice(const QString &) override { }
    void updateInvoiceStatus(const QString &, const QString &) override { }
    void deleteInvoice(const QString &) override { }

    // Atomic, so that the counts hold even when the holder reads on another thread than the one
    // that checks them.
    std::atomic<int> wholeReads { 0 };
    std::atomic<int> briefReads { 0 };

private:
    std::shared_ptr<InvoiceRepository> _inner;
};

// Fills the tables by plain SQL, because the cases of interest are stored forms a model would not
// write, such as text for a quantity. It then reads the same rows in two ways and compares the
// results.
class InvoiceDeskReadsTest : public DatabaseTest
{
protected:
    // The phone is a variant so that an empty one is stored as NULL, a contact without a phone.
    void addContact(const QString &id, const QString &name, const QVariant &phone)
    {
        db()->execute(QStringLiteral("INSERT INTO contacts (id, name, type, phone, created_at) VALUES (?, ?, "
                                     "'customer', ?, 'x')"),
            { id, name, phone });
    }
    // The remaining amount is derived from the other two: bill b with 300.5 and 100.25 gets
    // 200.25. A cancelled bill is treated the same, so bill e keeps 999 as remaining. Tests that
    // need other combinations insert their own row.
    void addInvoice(const QString &id, const QString &date, const QVariant &contactId, const QVariant &name,
        const QString &status, double total, double paid)
    {
        db()->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, contact_id, customer_name, "
                                     "status, total_amount, subtotal, paid_amount, remaining_amount, created_at) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'x')"),
            { id, QString(QStringLiteral("INV-") + id), date, contactId, name, status, total, total, paid,
                total - paid });
    }
    // Price and total are 40 for any quantity, so the stored total does not follow from the line.
    // Do not use these rows to check line arithmetic.
    void addLine(const QString &invoiceId, const QVariant &name, const QVariant &quantity)
    {
        // The counter runs across bills, not within one: the lines of a are a-1 to a-3, and the
        // first line of b is b-4.
        const QString id = invoiceId + QStringLiteral("-") + QString::number(++_lines);
        db()->execute(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, "
                                     "quantity, unit_price, total, tax_rate) VALUES (?, ?, 'p1', ?, ?, 40, 40, 18)"),
            { id, invoiceId, name, quantity });
    }
    // For lines whose id the test chooses itself, including those of another owner's bill or of a
    // bill that does not exist.
    void addRawLine(const QString &id, const QVariant &invoiceId, const QVariant &name, const QVariant &quantity)
    {
        db()->execute(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, "
                                     "quantity, unit_price, total, tax_rate) VALUES (?, ?, 'p1', ?, ?, 40, 40, 18)"),
            { id, invoiceId, name, quantity });
    }
    // Stores nine bills of the desk, a to i, with 14 lines between them, and beside them one bill
    // and two lines that must not show. The tests rely on these counts and on the dates and
    // amounts, so a new row here changes their expected numbers.
    void addShop()
    {
        db()->execute(QStringLiteral("INSERT INTO products (id, name, created_at) VALUES ('p1', 'Soap', 'x')"));
        // Two contacts share one name, so a bill that has a contact id must be placed by the id.
        // Going by the name would mix the bills of c1 and c2.
        addContact(QStringLiteral("c1"), QStringLiteral("Sharma Traders"), QStringLiteral("98765 43210"));
        addContact(QStringLiteral("c2"), QStringLiteral("Sharma Traders"), QVariant());
        addContact(QStringLiteral("c3"), QStringLiteral("Anita"), QStringLiteral("12345"));
        const QVariant none;
        // Bills by id, by name alone, walk-in, cancelled, partly paid; the same dates twice.
        addInvoice(QStringLiteral("a"), QStringLiteral("2026-03-01T10:00:00"), QStringLiteral("c1"),
            QStringLiteral("Sharma Traders"), QStringLiteral("paid"), 120, 120);
        // Has the same date as bill a, which tests that ties come out in the same order from each
        // way of reading. The amounts are exact in binary, so their sums can be compared without a
        // tolerance.
        addInvoice(QStringLiteral("b"), QStringLiteral("2026-03-01T10:00:00"), QStringLiteral("c2"),
            QStringLiteral("Sharma Traders"), QStringLiteral("partial"), 300.5, 100.25);
        // Has no contact id, and its name differs from the contact's in case and blanks; it still
        // belongs to Anita.
        addInvoice(QStringLiteral("c"), QStringLiteral("2026-02-11T09:00:00"), none, QStringLiteral(" anita "),
            QStringLiteral("pending"), 75, 0);
        addInvoice(
            QStringLiteral("d"), QStringLiteral("2026-01-05T18:30:00"), none, none, QStringLiteral("paid"), 40, 40);
        addInvoice(QStringLiteral("e"), QStringLiteral("2026-03-02T08:00:00"), QStringLiteral("c3"),
            QStringLiteral("Anita"), QStringLiteral("cancelled"), 999, 0);
        // Its contact id matches no stored contact, so this bill can be placed by its name alone.
        addInvoice(QStringLiteral("f"), QStringLiteral("2025-12-31T23:59:00"), QStringLiteral("gone"),
            QStringLiteral("Rahul"), QStringLiteral("unpaid"), 60, 10);
        addInvoice(QStringLiteral("g"), QStringLiteral("2026-03-03T12:00:00"), QStringLiteral("c1"),
            QStringLiteral("Sharma Traders"), QStringLiteral("paid"), 15, 15);
        // Names repeated and left out, quantities fractional, negative and written as text.
        addLine(QStringLiteral("a"), QStringLiteral("Basmati Rice"), 2.5);
        addLine(QStringLiteral("a"), QStringLiteral("Soap"), 3);
        addLine(QStringLiteral("a"), QStringLiteral("Basmati Rice"), 1.75);
        addLine(QStringLiteral("b"), QStringLiteral(" Soap "), 4);
        addLine(QStringLiteral("b"), none, 2);
        addLine(QStringLiteral("b"), QStringLiteral(""), 1);
        addLine(QStringLiteral("c"), QStringLiteral("Tea ₹ Masala"), QStringLiteral("2.5"));
        addLine(QStringLiteral("c"), QStringLiteral("Soap"), -1);
        addLine(QStringLiteral("e"), QStringLiteral("Soap"), 50);
        addLine(QStringLiteral("f"), QStringLiteral("Rice"), 7);
        addLine(QStringLiteral("g"), QStringLiteral("Soap"), 1);
        // A name stored as bytes with a quantity that is no number, an accented name, a date
        // in the other stored form, a bill with no lines.
        addLine(QStringLiteral("g"), QByteArray("5"), QStringLiteral("many"));
        addLine(QStringLiteral("f"), QStringLiteral("ÇAY Masala"), 1.5);
        // The same moment as bill c but with a blank where c has a T, so comparing the stored
        // texts would order the two although their times are equal.
        addInvoice(QStringLiteral("h"), QStringLiteral("2026-02-11 09:00:00"), none, QStringLiteral("Çağla"),
            QStringLiteral("pending"), 10, 0);
        addRawLine(QStringLiteral("h-1"), QStringLiteral("h"), QStringLiteral("Rice"), 3);
        addInvoice(
            QStringLiteral("i"), QStringLiteral("2026-01-20T10:00:00"), none, none, QStringLiteral("paid"), 5, 5);
        // Another owner's bill and a line of no bill are not the desk's.
        db()->execute(
            QStringLiteral("INSERT INTO invoices (id, invoice_number, date, customer_name, status, "
                           "total_amount, paid_amount, remaining_amount, user_id, created_at) VALUES "
                           "('z', 'INV-Z', '2026-03-01T10:00:00', 'Other', 'paid', 9, 9, 0, 'someone', 'x')"));
        addRawLine(QStringLiteral("z-1"), QStringLiteral("z"), QStringLiteral("Soap"), 9);
        addRawLine(QStringLiteral("none-1"), QStringLiteral("gone"), QStringLiteral("Soap"), 9);
    }

    // The list as the holder loads it, with its lines whole or in brief.
    QList<Invoice> load(bool brief)
    {
        auto repository = std::make_shared<CountingRepository>(databaseInvoiceRepository());
        InvoiceBloc bloc(repository);
        // Has to be set before the load is requested, because it decides how that load reads its
        // lines.
        if (brief)
            bloc.setLinesInBrief();
        // The spy exists before the request, so the end of the load cannot slip by unnoticed.
        QSignalSpy idle(&bloc, &InvoiceBloc::idle);
        bloc.add(LoadInvoices {});
        // A plain expectation, since a function that returns a value cannot use the fatal kind.
        // The null check below then ends the load with an empty list.
        EXPECT_TRUE(idle.wait(10000));
        const InvoicesLoaded *loaded = bloc.loaded();
        EXPECT_NE(loaded, nullptr);
        if (!loaded)
            return {};
        EXPECT_EQ(loaded->linesInFull, !brief);
        // One read of the wanted kind and none of the other. This is what proves that a brief load
        // does not quietly fetch the whole lines as well.
        EXPECT_EQ(repository->wholeReads.load(), brief ? 0 : 1);
        EXPECT_EQ(repository->briefReads.load(), brief ? 1 : 0);
        return loaded->invoices;
    }
    QList<Contact> contacts()
    {
        QList<Contact> parties;
        for (const JsonMap &row : helper().getContacts())
            parties.append(Contact::fromMap(row));
        return parties;
    }

private:
    // Kept for the life of one test so that line ids stay unique across bills.
    int _lines = 0;
};

// Positions have meaning only within their own index. Turning them into ids makes the results of
// two indexes comparable.
std::vector<QString> idsOf(const invoice_desk::InvoiceDeskIndex &index, const std::vector<int> &at)
{
    std::vector<QString> ids;
    for (int i : at)
        ids.push_back(index.row(i).id);
    return ids;
}

// Each profile comes with the index its positions refer to; swapping the two indexes would look up
// the wrong bills. Amounts are compared exactly, so both sides must add the same values in the
// same order.
void expectSameProfile(const invoice_desk::CustomerProfile &got, const invoice_desk::CustomerProfile &want,
    const invoice_desk::InvoiceDeskIndex &gotIndex, const invoice_desk::InvoiceDeskIndex &wantIndex)
{
    SCOPED_TRACE(want.key.toStdString());
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.customerName, want.customerName);
    EXPECT_EQ(idsOf(gotIndex, got.invoices), idsOf(wantIndex, want.invoices));
    EXPECT_EQ(got.lifetimeValue, want.lifetimeValue);
    EXPECT_EQ(got.totalPaid, want.totalPaid);
    EXPECT_EQ(got.totalDue, want.totalDue);
    EXPECT_EQ(got.activeBills, want.activeBills);
    EXPECT_EQ(got.topItems, want.topItems);
    // Shop name and payment address are the same on both sides, so a difference in the text can
    // come only from the profile or its bills.
    EXPECT_EQ(invoice_desk::statementText(got, gotIndex, QStringLiteral("Shop"), QStringLiteral("shop@upi")),
        invoice_desk::statementText(want, wantIndex, QStringLiteral("Shop"), QStringLiteral("shop@upi")));
}

// The card of every invoice: the kept fields, and its lines in brief.
void expectSameCards(const invoice_desk::InvoiceDeskIndex &got, const invoice_desk::InvoiceDeskIndex &want)
{
    // Fatal, because the loop reads both indexes at the same positions. It also means that the two
    // lists must hold their bills in the same order.
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        const Invoice g = got.invoice(i);
        const Invoice w = want.invoice(i);
        SCOPED_TRACE(w.id.toStdString());
        EXPECT_EQ(g.id, w.id);
        EXPECT_EQ(g.invoiceNumber, w.invoiceNumber);
        EXPECT_EQ(g.date, w.date);
        EXPECT_EQ(g.contactId, w.contactId);
        EXPECT_EQ(g.customerName, w.customerName);
        EXPECT_EQ(g.doctorName, w.doctorName);
        EXPECT_EQ(g.customFieldLabel, w.customFieldLabel);
        EXPECT_EQ(g.customFieldValue, w.customFieldValue);
        EXPECT_EQ(g.totalAmount, w.totalAmount);
        EXPECT_EQ(g.paidAmount, w.paidAmount);
        EXPECT_EQ(g.remainingAmount, w.remainingAmount);
        EXPECT_EQ(g.taxAmount, w.taxAmount);
        EXPECT_EQ(g.status, w.status);
        ASSERT_EQ(g.items.size(), w.items.size());
        for (qsizetype n = 0; n < w.items.size(); ++n) {
            EXPECT_EQ(g.items[n].itemNameSnapshot, w.items[n].itemNameSnapshot);
            EXPECT_EQ(g.items[n].quantity, w.items[n].quantity);
        }
        // Grouping by customer and searching rest on these two derived values, so a difference is
        // caught here, bill by bill, before it shows up as a puzzling one in a view.
        EXPECT_EQ(got.identityKey(i), want.identityKey(i));
        EXPECT_EQ(got.searchText(i), want.searchText(i));
    }
}

// What the desk shows for every chip with every query, each selection the query offers
// and both sort orders; returns how many choices were compared.
int expectSameDesk(const invoice_desk::InvoiceDeskIndex &gotIndex, const invoice_desk::InvoiceDeskIndex &wantIndex)
{
    // The empty query stands for no search. The others aim at names, item names, phones, bill
    // numbers and accented letters, and the last one finds nothing.
    const QStringList queries { QString(), QStringLiteral("soap"), QStringLiteral("basmati"), QStringLiteral("sharma"),
        QStringLiteral("masala"), QStringLiteral("98765"), QStringLiteral("inv-"), QStringLiteral("rice"),
        QStringLiteral("çay"), QStringLiteral("çağ"), QStringLiteral("item"), QStringLiteral("5"),
        QStringLiteral("nothing like it") };
    int compared = 0;
    for (const invoice_desk::FilterChip &chip : invoice_desk::filterChips()) {
        for (const QString &query : queries) {
            // The selections are taken from all groups of the whole list, not from those the query
            // leaves. A selected customer that the query does not show is therefore compared as
            // well.
            std::vector<std::optional<QString>> selections { std::nullopt };
            for (const auto &group : wantIndex.groups())
                selections.push_back(group.profile.key);
            for (const std::optional<QString> &selected : selections) {
                for (bool newest : { true, false }) {
                    SCOPED_TRACE(QString(chip.value + QLatin1Char('|') + query + QLatin1Char('|')
                        + selected.value_or(QStringLiteral("-")))
                                     .toStdString());
                    invoice_desk::DeskChoices choices;
                    choices.filter = chip.value;
                    choices.searchQuery = query;
                    choices.selectedCustomerKey = selected;
                    choices.sortNewestFirst = newest;
                    const invoice_desk::DeskView want = invoice_desk::derive(wantIndex, choices);
                    const invoice_desk::DeskView got = invoice_desk::derive(gotIndex, choices);
                    EXPECT_EQ(got.figures.totalInvoiced, want.figures.totalInvoiced);
                    EXPECT_EQ(got.figures.collected, want.figures.collected);
                    EXPECT_EQ(got.figures.due, want.figures.due);
                    EXPECT_EQ(got.figures.count, want.figures.count);
                    EXPECT_EQ(idsOf(gotIndex, got.visible), idsOf(wantIndex, want.visible));
                    EXPECT_EQ(got.selectedCustomerKey, want.selectedCustomerKey);
                    // Unequal counts would make the loop below read past the end. The function
                    // returns a number, so it records the failure and leaves with the count so
                    // far.
                    if (got.profiles.size() != want.profiles.size()) {
                        ADD_FAILURE() << "profiles " << got.profiles.size() << " / " << want.profiles.size();
                        return compared;
                    }
                    for (std::size_t p = 0; p < want.profiles.size(); ++p)
                        expectSameProfile(*got.profiles[p], *want.profiles[p], gotIndex, wantIndex);
                    // The pointers lead into different indexes and can't be equal, so only whether
                    // a customer is selected is compared here; the contents follow when both are
                    // set.
                    EXPECT_EQ(got.selected != nullptr, want.selected != nullptr);
                    if (want.selected && got.selected)
                        expectSameProfile(*got.selected, *want.selected, gotIndex, wantIndex);
                    ++compared;
                }
            }
        }
    }
    return compared;
}

} // namespace

TEST_F(InvoiceDeskReadsTest, TheDeskAndTheLedgerShowFromLinesInBriefWhatTheyShowFromWholeLines)
{
    addShop();
    const QList<Invoice> whole = load(false);
    const QList<Invoice> brief = load(true);
    ASSERT_EQ(brief.size(), whole.size());
    // The nine bills a to i; the bill of another owner is left out by the holder too.
    ASSERT_EQ(whole.size(), 9);

    // Each line in brief has the whole line's invoice, name and quantity, and nothing else.
    for (qsizetype i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(whole[i].id.toStdString());
        EXPECT_EQ(brief[i].id, whole[i].id);
        ASSERT_EQ(brief[i].items.size(), whole[i].items.size());
        for (qsizetype n = 0; n < whole[i].items.size(); ++n) {
            EXPECT_EQ(brief[i].items[n].invoiceId, whole[i].items[n].invoiceId);
            EXPECT_EQ(brief[i].items[n].itemNameSnapshot, whole[i].items[n].itemNameSnapshot);
            EXPECT_EQ(brief[i].items[n].quantity, whole[i].items[n].quantity);
            EXPECT_TRUE(brief[i].items[n].id.isEmpty());
            // The whole line has 40 here. Zero shows that the price was not read, and the empty id
            // above shows the same for the id.
            EXPECT_EQ(brief[i].items[n].unitPrice, 0.0);
        }
    }

    const QList<Contact> parties = contacts();
    const invoice_desk::InvoiceDeskIndex wantIndex(whole, parties);
    const invoice_desk::InvoiceDeskIndex gotIndex(brief, parties);
    expectSameCards(gotIndex, wantIndex);
    // Guards against a comparison that loops over nothing. With 13 queries and two orders, a
    // single chip and three customers already give 13 x 4 x 2 = 104 choices.
    EXPECT_GT(expectSameDesk(gotIndex, wantIndex), 100);
    // The item names are searched and tallied in brief too.
    invoice_desk::DeskChoices basmati;
    basmati.searchQuery = QStringLiteral("basmati");
    // Two lines of bill a match the query, yet the bill is listed once.
    EXPECT_EQ(
        idsOf(gotIndex, invoice_desk::derive(gotIndex, basmati).visible), std::vector<QString> { QStringLiteral("a") });

    // Each party's ledger: the same totals and rows.
    const QDateTime now(QDate(2026, 3, 4), QTime(12, 0));
    for (const Contact &party : parties) {
        SCOPED_TRACE(party.id.toStdString());
        const QList<Invoice> own = ledger::partyInvoices(brief, party);
        const QList<Invoice> wholeOwn = ledger::partyInvoices(whole, party);
        const ledger::Totals got = ledger::customerTotals(party, own);
        const ledger::Totals want = ledger::customerTotals(party, wholeOwn);
        EXPECT_EQ(got.billed, want.billed);
        EXPECT_EQ(got.paid, want.paid);
        EXPECT_EQ(got.balance, want.balance);
        const QList<ledger::Row> gotRows = ledger::customerRows(own, {}, now);
        const QList<ledger::Row> wantRows = ledger::customerRows(wholeOwn, {}, now);
        ASSERT_EQ(gotRows.size(), wantRows.size());
        for (qsizetype r = 0; r < wantRows.size(); ++r) {
            EXPECT_EQ(gotRows[r].title, wantRows[r].title);
            EXPECT_EQ(gotRows[r].subtitle, wantRows[r].subtitle);
            EXPECT_EQ(gotRows[r].amount, wantRows[r].amount);
            EXPECT_EQ(gotRows[r].remaining, wantRows[r].remaining);
        }
    }
}

TEST_F(InvoiceDeskReadsTest, TheDesksOwnListShowsWhatTheWholeLinesShow)
{
    addShop();
    const QList<Invoice> whole = load(false);
    ASSERT_EQ(whole.size(), 9);
    const invoice_desk::DeskList list = readDeskList();
    ASSERT_EQ(list.invoices.size(), std::size_t(whole.size())) << "another owner's bill is not listed";
    // Sixteen lines are stored: 13 through addLine() and three with ids of their own. The line of
    // bill z and the line of no bill are dropped, which leaves 14.
    EXPECT_EQ(list.lineNames.size(), std::size_t(14)) << "the lines of no listed bill are left out";

    const QList<Contact> parties = contacts();
    const invoice_desk::InvoiceDeskIndex wantIndex(whole, parties);
    // Built straight from the desk's own list, where the other index is built from whole invoices;
    // from here on both must answer alike.
    const invoice_desk::InvoiceDeskIndex gotIndex(std::make_shared<const invoice_desk::DeskList>(list), parties);
    expectSameCards(gotIndex, wantIndex);
    EXPECT_GT(expectSameDesk(gotIndex, wantIndex), 100);

    // Spot checks of what the comparison rests on.
    invoice_desk::DeskChoices choices;
    // Bill b has one line with no name and one with an empty name. No stored text contains "item",
    // so the match comes from the word shown in place of a name.
    choices.searchQuery = QStringLiteral("item");
    EXPECT_EQ(
        idsOf(gotIndex, invoice_desk::derive(gotIndex, choices).visible), std::vector<QString> { QStringLiteral("b") })
        << "a line without a name reads \"Item\"";
    // The stored name is in capitals, "ÇAY Masala". SQLite's own case folding covers ASCII letters
    // only, so this match needs folding by Unicode rules.
    choices.searchQuery = QStringLiteral("çay");
    EXPECT_EQ(
        idsOf(gotIndex, invoice_desk::derive(gotIndex, choices).visible), std::vector<QString> { QStringLiteral("f") });
    choices.searchQuery = QStringLiteral("5");
    const std::vector<QString> fives = idsOf(gotIndex, invoice_desk::derive(gotIndex, choices).visible);
    // Other fields can contain the figure as well, so the check asks that g is among the results,
    // not that it is the only one.
    EXPECT_NE(std::find(fives.begin(), fives.end(), QStringLiteral("g")), fives.end()) << "a name stored as a number";
}

TEST_F(InvoiceDeskReadsTest, TheDesksOwnListFailsOnARowTheHolderCannotRead)
{
    addShop();
    // The table accepts a bill without an id, but reading it must fail as a whole. A list that
    // silently left the bill out would show wrong totals.
    db()->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, total_amount, created_at) "
                                 "VALUES (NULL, 'INV-X', '2026-03-01T10:00:00', 'paid', 1, 'x')"));
    EXPECT_ANY_THROW(readDeskList());
}

// Each party's ledger reads only its own invoices: the same bills, in the same order and
// read the same, as the ledger's rule picks from the holder's whole list; names compared in
// full Unicode (an accented capital), by name where a bill's id names no party.
TEST_F(InvoiceDeskReadsTest, APartysOwnInvoicesAreThoseTheLedgerPicksFromTheWholeList)
{
    addShop();
    // No contact id and a name that fits both Sharma contacts once case and blanks are set aside,
    // so the ledger of each one includes this bill.
    addInvoice(QStringLiteral("j"), QStringLiteral("2026-03-04T10:00:00"), QVariant(),
        QStringLiteral("  SHARMA traders "), QStringLiteral("pending"), 30, 5);
    addInvoice(QStringLiteral("k"), QStringLiteral("2026-03-04T10:00:00"), QStringLiteral(""), QStringLiteral("çağla"),
        QStringLiteral("paid"), 12, 12);
    const QList<Invoice> whole = load(true);
    QList<Contact> parties = contacts();
    // Filled from the stored contacts before the made-up parties are added below. A bill whose
    // contact id is in this set belongs to that contact alone; one with an unknown id is matched
    // by name.
    QSet<QString> known;
    for (const Contact &party : std::as_const(parties))
        known.insert(party.id);
    // Parties the books do not hold (a bill of a removed party goes by its name).
    Contact rahul;
    rahul.id = QStringLiteral("r9");
    rahul.name = QStringLiteral("RAHUL");
    Contact cagla;
    cagla.id = QStringLiteral("c9");
    cagla.name = QStringLiteral("ÇAĞLA ");
    Contact nameless;
    nameless.id = QStringLiteral("c8");
    parties << rahul << cagla << nameless;

    // Adds up the bills over all parties: c1 has a, g and j, c2 has b and j, Anita has c and e,
    // Rahul has f, and Çağla has h and k. That is 3 + 2 + 2 + 1 + 2 = 10, with none for the party
    // without a name.
    int seen = 0;
    for (const Contact &party : std::as_const(parties)) {
        SCOPED_TRACE(party.name.toStdString());
        // The expected side applies the ledger's rule to the full list in memory, while the other
        // side lets the database pick the rows. Both get the same set of known ids, since the rule
        // for names depends on it.
        const QList<Invoice> want = ledger::partyInvoices(whole, party, &known);
        const QList<Invoice> got = readPartyInvoices(party, known);
        ASSERT_EQ(got.size(), want.size());
        seen += int(got.size());
        for (qsizetype i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].id, want[i].id);
            EXPECT_EQ(got[i].invoiceNumber, want[i].invoiceNumber);
            EXPECT_EQ(got[i].date, want[i].date);
            EXPECT_EQ(got[i].status, want[i].status);
            EXPECT_EQ(got[i].contactId, want[i].contactId);
            EXPECT_EQ(got[i].customerName, want[i].customerName);
            EXPECT_EQ(got[i].totalAmount, want[i].totalAmount);
            EXPECT_EQ(got[i].paidAmount, want[i].paidAmount);
            EXPECT_EQ(got[i].remainingAmount, want[i].remainingAmount);
            EXPECT_EQ(got[i].paymentMethod, want[i].paymentMethod);
            // The ledger's read leaves the lines out, and the totals and rows compared below must
            // come out the same without them.
            EXPECT_TRUE(got[i].items.isEmpty());
        }
        const QDateTime now(QDate(2026, 3, 4), QTime(12, 0));
        const ledger::Totals gotTotals = ledger::customerTotals(party, got);
        const ledger::Totals wantTotals = ledger::customerTotals(party, want);
        EXPECT_EQ(gotTotals.billed, wantTotals.billed);
        EXPECT_EQ(gotTotals.paid, wantTotals.paid);
        EXPECT_EQ(gotTotals.balance, wantTotals.balance);
        EXPECT_EQ(ledger::customerRows(got, {}, now).size(), ledger::customerRows(want, {}, now).size());
    }
    // Each Sharma by id and by name, Anita by name and id, Rahul and Çağla by name.
    EXPECT_EQ(seen, 10);
    // Bills h and k, stored as "Çağla" and "çağla", found for a party whose name is in capitals
    // with a blank at the end.
    EXPECT_EQ(readPartyInvoices(cagla, known).size(), 2);
}

// On a large book whose other bills the holder cannot read at all, a party's ledger still
// reads its own: no other party's row is read. The party's own unreadable bill is told.
TEST_F(InvoiceDeskReadsTest, APartysLedgerReadsNoOtherPartysBills)
{
    addShop();
    {
        // One transaction for the 3000 inserts, since committing them one at a time would be slow.
        // The block ends it before any of the reads below.
        sqlite::Transaction transaction(*db());
        for (int n = 0; n < 3000; ++n) {
            // No id: a row the holder fails on. Another party's by id, a walk-in, or another
            // party of the same name.
            const QVariant contact = n % 3 == 0 ? QVariant(QStringLiteral("c3"))
                : n % 3 == 1                    ? QVariant()
                                                : QVariant(QStringLiteral("c2"));
            // The rows with the id c3 also carry the name "Sharma Traders". Picking by name alone
            // would pull them into the ledger of c1 and fail on them, so a known id has to win
            // over the name.
            const QVariant name = n % 3 == 1 ? QVariant(QStringLiteral("Walk-in Customer"))
                                             : QVariant(QStringLiteral("Sharma Traders"));
            db()->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, contact_id, customer_name, "
                                         "status, total_amount, created_at) VALUES (NULL, ?, '2026-03-05T10:00:00', "
                                         "?, ?, 'paid', 1, 'x')"),
                { QString(QStringLiteral("INV-N") + QString::number(n)), contact, name });
        }
        transaction.commit();
    }
    QList<Contact> parties = contacts();
    QSet<QString> known;
    for (const Contact &party : std::as_const(parties))
        known.insert(party.id);
    const auto sharma = std::find_if(
        parties.cbegin(), parties.cend(), [](const Contact &party) { return party.id == QLatin1String("c1"); });
    ASSERT_NE(sharma, parties.cend());
    // Shows that the added rows really cannot be read; without this the success below would prove
    // little.
    EXPECT_ANY_THROW(readDeskList()) << "the whole list cannot be read";
    QList<Invoice> own;
    ASSERT_NO_THROW(own = readPartyInvoices(*sharma, known));
    std::vector<QString> ids;
    for (const Invoice &invoice : std::as_const(own))
        ids.push_back(invoice.id);
    // Newest first: g is from 3 March and a from 1 March.
    EXPECT_EQ(ids, (std::vector<QString> { QStringLiteral("g"), QStringLiteral("a") }));

    const auto anita = std::find_if(
        parties.cbegin(), parties.cend(), [](const Contact &party) { return party.id == QLatin1String("c3"); });
    ASSERT_NE(anita, parties.cend());
    // A thousand of the added rows have Anita's id. Her read must fail rather than show a ledger
    // with bills missing.
    EXPECT_ANY_THROW(readPartyInvoices(*anita, known)) << "its own rows include ones it cannot read";
}

// The ledger screen over the books: the party's bills, figures and rows come from its own
// read; the sales holder's list is neither read nor asked for.
TEST_F(InvoiceDeskReadsTest, TheLedgerScreenShowsThePartysOwnReadWithoutTheSalesList)
{
    addShop();
    QList<Contact> parties = contacts();
    const auto sharma = std::find_if(
        parties.cbegin(), parties.cend(), [](const Contact &party) { return party.id == QLatin1String("c1"); });
    ASSERT_NE(sharma, parties.cend());
    // Both counters are captured by reference, so they are declared before the screen and outlive
    // it.
    int holderLoads = 0;
    int reads = 0;
    ContactDetailScreen::Deps deps;
    deps.books = databasePartiesRepository();
    // The same notifier that the test signals further down; this is how the screen hears of a
    // change made elsewhere.
    deps.changes = &DatabaseHelper::mutationNotifier();
    deps.loadInvoices = [&holderLoads] { ++holderLoads; };
    deps.readInvoices = [&reads](const Contact &party, const QSet<QString> &ids) {
        ++reads;
        return readPartyInvoices(party, ids);
    };
    deps.now = [] { return QDateTime(QDate(2026, 3, 4), QTime(12, 0)); };
    ContactDetailScreen screen(std::move(deps), *sharma);
    // The screen must exist before a spy can be attached, so the test relies on the first load
    // finishing later, from the event loop, and not inside the constructor.
    QSignalSpy loaded(&screen, &ContactDetailScreen::extraDataLoaded);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(holderLoads, 0);
    // Bills a and g, 120 + 15, both paid in full, which leaves no balance.
    EXPECT_EQ(screen.totals().billed, 135.0);
    EXPECT_EQ(screen.totals().balance, 0.0);
    ASSERT_EQ(screen.rows().size(), 2);
    EXPECT_EQ(screen.rows().front().title, QStringLiteral("Invoice #INV-g"));

    // A sale of the party recorded elsewhere is read in on the change signal.
    addInvoice(QStringLiteral("m"), QStringLiteral("2026-03-04T09:00:00"), QStringLiteral("c1"),
        QStringLiteral("Sharma Traders"), QStringLiteral("pending"), 50, 20);
    // The row above went in by plain SQL, so the change is announced by hand, naming the invoices
    // table.
    DatabaseHelper::mutationNotifier().bump(DataChange::of({ tables::kInvoices }).tables);
    ASSERT_TRUE(loaded.wait(10000));
    // One change causes one more read, and the figures follow: 135 + 50 = 185 billed, and 50 - 20
    // = 30 still due.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(screen.totals().billed, 185.0);
    EXPECT_EQ(screen.totals().balance, 30.0);
    EXPECT_EQ(screen.rows().size(), 3);
    EXPECT_EQ(holderLoads, 0);
}

// Without a search the desk shows pages read from the books: for every chip and both orders
// the figures over every bill, and page by page the bills in the order and as read that the
// whole list shows them. Odd stored forms: a date with a zone, one that reads as none, an
// amount written as text, a status with blanks and capitals, a paid bill without amounts.
TEST_F(InvoiceDeskReadsTest, TheDesksPagesShowWhatTheWholeListShows)
{
    addShop();
    // With its zone this is 04:30 UTC, though the text begins like the dates of a and b. Order by
    // text and order by time can therefore differ.
    addInvoice(QStringLiteral("p"), QStringLiteral("2026-03-01T10:00:00+05:30"), QVariant(), QStringLiteral("Zoned"),
        QStringLiteral("pending"), 20, 5);
    addInvoice(QStringLiteral("q"), QStringLiteral("not a date"), QVariant(), QStringLiteral("Undated"),
        QStringLiteral(" Cancelled "), 7, 0);
    db()->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, customer_name, status, total_amount, "
                                 "paid_amount, remaining_amount, tax_amount, created_at) VALUES ('r', 'INV-r', "
                                 "'2026-02-20T10:00:00', 'Texts', 'partial', ' 12.50', '2', 'x', '1.5', 'x')"));
    // The paid and remaining amounts are left out of the insert, so the page has to treat them as
    // the whole list does. The status is in capitals.
    db()->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, customer_name, status, total_amount, "
                                 "created_at) VALUES ('s', 'INV-s', '2026-02-21T10:00:00', 'Bare', 'PAID', 33, 'x')"));
    addLine(QStringLiteral("r"), QStringLiteral("Soap"), 2);
    const QList<Invoice> whole = load(false);
    // The nine bills of the shop and the four added here.
    ASSERT_EQ(whole.size(), 13);
    const QList<Contact> parties = contacts();
    // Takes the index to compare with as an argument because it runs twice, the second time after
    // the stored dates have changed. A fatal failure inside leaves the lambda, not the test.
    const auto expectSamePages = [&](const invoice_desk::InvoiceDeskIndex &wantIndex) {
        // A bill's position on a page says nothing about its position in the whole list, so the
        // expected bill is looked up by id.
        QHash<QString, int> wantAt;
        for (int i = 0; i < wantIndex.size(); ++i)
            wantAt.insert(wantIndex.row(i).id, i);
        for (const invoice_desk::FilterChip &chip : invoice_desk::filterChips()) {
            for (bool newest : { true, false }) {
                SCOPED_TRACE(QString(chip.value + (newest ? QStringLiteral(" newest") : QStringLiteral(" oldest")))
                                 .toStdString());
                invoice_desk::DeskChoices choices;
                choices.filter = chip.value;
                choices.sortNewestFirst = newest;
                const invoice_desk::DeskView want = invoice_desk::derive(wantIndex, choices);
                std::vector<QString> got;
                // Reads on in steps of three until a page comes back short. Thirteen bills give
                // pages of 3, 3, 3, 3 and 1; twelve would end on an empty fifth page.
                for (int offset = 0;; offset += 3) {
                    const invoice_desk::DeskPage page = readDeskPage(chip.value, newest, offset, 3);
                    // The figures cover all bills under the chip, not the three on the page, so
                    // they are the same at each offset.
                    EXPECT_EQ(page.figures.count, want.figures.count);
                    // Compared as the text the desk shows, because sums added in another order may
                    // differ in the last bits. The due amount is also checked as a number, within
                    // a small tolerance.
                    EXPECT_EQ(invoice_desk::money(page.figures.totalInvoiced),
                        invoice_desk::money(want.figures.totalInvoiced));
                    EXPECT_EQ(invoice_desk::money(page.figures.collected), invoice_desk::money(want.figures.collected));
                    EXPECT_EQ(invoice_desk::money(page.figures.due), invoice_desk::money(want.figures.due));
                    EXPECT_NEAR(page.figures.due, want.figures.due, 1e-9);
                    ASSERT_LE(page.bills.invoices.size(), std::size_t(3));
                    const invoice_desk::InvoiceDeskIndex pageIndex(
                        std::make_shared<const invoice_desk::DeskList>(page.bills), parties);
                    for (int i = 0; i < pageIndex.size(); ++i) {
                        got.push_back(pageIndex.row(i).id);
                        // Must hold before the lookup below: for a missing id value() gives 0, and
                        // the bill would then be compared with the first one in the list.
                        ASSERT_TRUE(wantAt.contains(pageIndex.row(i).id));
                        const Invoice g = pageIndex.invoice(i);
                        const Invoice w = wantIndex.invoice(wantAt.value(g.id));
                        SCOPED_TRACE(w.id.toStdString());
                        EXPECT_EQ(g.invoiceNumber, w.invoiceNumber);
                        EXPECT_EQ(g.contactId, w.contactId);
                        EXPECT_EQ(g.customerName, w.customerName);
                        EXPECT_EQ(g.totalAmount, w.totalAmount);
                        EXPECT_EQ(g.paidAmount, w.paidAmount);
                        EXPECT_EQ(g.remainingAmount, w.remainingAmount);
                        EXPECT_EQ(g.taxAmount, w.taxAmount);
                        EXPECT_EQ(g.status, w.status);
                        if (w.id != QLatin1String("q")) { // read as the time of reading
                            EXPECT_EQ(g.date, w.date);
                        }
                        ASSERT_EQ(g.items.size(), w.items.size());
                        for (qsizetype n = 0; n < w.items.size(); ++n) {
                            EXPECT_EQ(g.items[n].itemNameSnapshot, w.items[n].itemNameSnapshot);
                            EXPECT_EQ(g.items[n].quantity, w.items[n].quantity);
                        }
                        // The contacts sit in different indexes, so only whether the card has one
                        // is compared.
                        EXPECT_EQ(
                            pageIndex.cardContact(i) != nullptr, wantIndex.cardContact(wantAt.value(g.id)) != nullptr);
                    }
                    if (page.bills.invoices.size() < 3)
                        break;
                }
                // The joined pages must equal the whole view, which catches a bill repeated or
                // skipped at a page border as well as a wrong order.
                EXPECT_EQ(got, idsOf(wantIndex, want.visible));
            }
        }
    };
    expectSamePages(invoice_desk::InvoiceDeskIndex(whole, parties));

    // Every date written as the program writes them: sorted as stored, in the same order.
    db()->execute(QStringLiteral("DELETE FROM invoices WHERE id IN ('p', 'q')"));
    // The same moment as bill c but written with milliseconds, so the two texts differ while the
    // times tie.
    db()->execute(QStringLiteral("UPDATE invoices SET date = '2026-02-11T09:00:00.000' WHERE id = 'h'"));
    // Moves g onto the date of a and b. Three bills now share one moment, and they must keep the
    // same order across pages of three.
    db()->execute(QStringLiteral("UPDATE invoices SET date = '2026-03-01T10:00:00' WHERE id = 'g'"));
    const QList<Invoice> written = load(false);
    // Thirteen less the two deleted bills, whose dates had other forms.
    ASSERT_EQ(written.size(), 11);
    expectSamePages(invoice_desk::InvoiceDeskIndex(written, parties));
}

// A typed search read from the books shows what the desk's rule shows over the whole list:
// for every chip, both orders and each customer the query offers, the same customers and
// bills in the same order, page by page, with the same figures. The queries: a customer's
// name in another case, a bill number, a phone, an amount (no field holds it), an item name,
// an accented capital, "Walk-in Customer" of a bill without a name, nothing at all; and a
// party renamed, found by its new name only.
TEST_F(InvoiceDeskReadsTest, ASearchReadFromTheBooksShowsWhatTheWholeListShows)
{
    addShop();
    // Gives bill c the two fields that the queries "mehta" and "ward 7" look for; no other bill
    // has them.
    db()->execute(QStringLiteral("UPDATE invoices SET doctor_name = 'Dr. Mehta', custom_field_value = 'Ward 7' "
                                 "WHERE id = 'c'"));
    // The bill number is stored as a number, not as text, and must still be found by typing 4417.
    db()->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, customer_name, status, total_amount, "
                                 "paid_amount, remaining_amount, created_at) VALUES ('t', 4417, "
                                 "'2026-02-01T10:00:00', 'Cash Sale', 'paid', 8, 8, 0, 'x')"));
    const QList<Invoice> whole = load(false);
    ASSERT_EQ(whole.size(), 10);
    QList<Contact> parties = contacts();
    // Takes the contacts as an argument and gives the same ones to both sides, so that it can run
    // again with a party renamed.
    const auto expectSameSearches = [&](const QList<Contact> &people, const QStringList &queries) {
        const invoice_desk::InvoiceDeskIndex wantIndex(whole, people);
        for (const QString &query : queries) {
            for (const invoice_desk::FilterChip &chip : invoice_desk::filterChips()) {
                for (bool newest : { true, false }) {
                    SCOPED_TRACE(QString(query + QLatin1Char('|') + chip.value + (newest ? u'n' : u'o')).toStdString());
                    // One query object serves three kinds of read below: the first look, the
                    // following pages and the figures. Its offset, count and figures fields are
                    // changed on the way.
                    invoice_desk::DeskSearchQuery search;
                    search.query = query;
                    search.filter = chip.value;
                    search.newestFirst = newest;
                    search.contacts = people;
                    invoice_desk::DeskChoices choices;
                    choices.filter = chip.value;
                    choices.searchQuery = query;
                    choices.sortNewestFirst = newest;
                    const invoice_desk::DeskView want = invoice_desk::derive(wantIndex, choices);
                    search.count = 3;
                    const invoice_desk::DeskSearch first = readDeskSearch(search);
                    // The kind of answer is part of the check. The read must return customers
                    // exactly when the rule over the whole list selects one, and a page of bills
                    // otherwise.
                    ASSERT_EQ(first.parties != nullptr, want.selected != nullptr);
                    if (first.parties) {
                        // Customers: derived over their bills as over the whole list, for
                        // each customer the query offers.
                        const invoice_desk::InvoiceDeskIndex gotIndex(first.parties, people);
                        // No selection first, then each customer the query offers, as a user could
                        // click through them.
                        std::vector<std::optional<QString>> selections { std::nullopt };
                        for (const invoice_desk::CustomerProfile *profile : want.profiles)
                            selections.push_back(profile->key);
                        for (const std::optional<QString> &selected : selections) {
                            choices.selectedCustomerKey = selected;
                            const invoice_desk::DeskView wantView = invoice_desk::derive(wantIndex, choices);
                            const invoice_desk::DeskView got = invoice_desk::derive(gotIndex, choices);
                            EXPECT_EQ(got.selectedCustomerKey, wantView.selectedCustomerKey);
                            EXPECT_EQ(idsOf(gotIndex, got.visible), idsOf(wantIndex, wantView.visible));
                            EXPECT_EQ(got.figures.count, wantView.figures.count);
                            EXPECT_EQ(got.figures.totalInvoiced, wantView.figures.totalInvoiced);
                            EXPECT_EQ(got.figures.due, wantView.figures.due);
                            ASSERT_EQ(got.profiles.size(), wantView.profiles.size());
                            for (std::size_t p = 0; p < got.profiles.size(); ++p)
                                expectSameProfile(*got.profiles[p], *wantView.profiles[p], gotIndex, wantIndex);
                        }
                        // An answer made of customers is not paged, so the page loop below does
                        // not apply to it.
                        continue;
                    }
                    // Bills: page by page, then the figures over all of them.
                    std::vector<QString> got;
                    // Starts again at the first page, so the pages are collected in one place. The
                    // answer must stay a list of bills at each offset.
                    for (search.offset = 0;; search.offset += 3) {
                        const invoice_desk::DeskSearch page = readDeskSearch(search);
                        ASSERT_EQ(page.parties, nullptr);
                        ASSERT_LE(page.page.bills.invoices.size(), std::size_t(3));
                        for (const invoice_desk::DeskInvoice &bill : page.page.bills.invoices)
                            got.push_back(bill.id);
                        if (page.page.bills.invoices.size() < 3)
                            break;
                    }
                    EXPECT_EQ(got, idsOf(wantIndex, want.visible));
                    // Asks for the figures without any bills. The offset still points at the last
                    // page after the loop and is put back to the start.
                    search.count = 0;
                    search.offset = 0;
                    search.figures = true;
                    const invoice_desk::KeyFigures figures = readDeskSearch(search).page.figures;
                    EXPECT_EQ(figures.count, want.figures.count);
                    EXPECT_EQ(
                        invoice_desk::money(figures.totalInvoiced), invoice_desk::money(want.figures.totalInvoiced));
                    EXPECT_EQ(invoice_desk::money(figures.collected), invoice_desk::money(want.figures.collected));
                    EXPECT_EQ(invoice_desk::money(figures.due), invoice_desk::money(want.figures.due));
                }
            }
        }
    };
    // "inv-" fits the number of each bill except 4417, so it runs over several pages, while
    // "inv-g" narrows the list to one. "98765" and "43210" are the two halves of one phone number.
    const QStringList queries { QStringLiteral("sharma"), QStringLiteral("inv-"), QStringLiteral("inv-g"),
        QStringLiteral("98765"), QStringLiteral("43210"), QStringLiteral("300.5"), QStringLiteral("4417"),
        QStringLiteral("basmati"), QStringLiteral("soap"), QStringLiteral("masala"), QStringLiteral("çay"),
        QStringLiteral("çağ"), QStringLiteral("item"), QStringLiteral("5"), QStringLiteral("walk"),
        QStringLiteral("cash"), QStringLiteral("mehta"), QStringLiteral("ward 7"), QStringLiteral("anita"),
        QStringLiteral("nothing like it") };
    expectSameSearches(parties, queries);

    // Anita renamed: her bills are found by her new name and phone, her old name only where
    // a bill still holds it.
    for (Contact &party : parties) {
        // Renamed in this list only; the stored contact keeps its old name. The search can find
        // her by the new name and phone only if it uses the contacts it was given.
        if (party.id == QLatin1String("c3")) {
            party.name = QStringLiteral("Anitha Devi");
            party.phone = QStringLiteral("99999 88888");
        }
    }
    expectSameSearches(parties, { QStringLiteral("devi"), QStringLiteral("anita"), QStringLiteral("88888") });
}
