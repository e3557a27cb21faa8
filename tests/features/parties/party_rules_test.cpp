// The party form's GSTIN decoding and saved party, the ledger's dues, totals, rows and
// reminder, and the directory's badges and figures.
#include "features/parties/domain/directory_rules.h"
#include "features/parties/domain/ledger_rules.h"
#include "features/parties/domain/party_form_rules.h"

#include "support/test_support.h"

#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::q;

namespace {

// The id "p1" matches the contactId that invoice() sets. The side is passed as text so that a test
// can vary its letter case.
Contact party(ContactType type, double opening = 0, const char *side = "dr")
{
    Contact c;
    c.id = QStringLiteral("p1");
    c.name = QStringLiteral("Asha Traders");
    c.type = type;
    c.openingReridar = opening;
    c.openingReridarType = QString::fromLatin1(side);
    return c;
}

// Total, paid and remaining are set independently and need not add up, which lets the due tests
// show which figure decides. The number doubles as the id, and the date is fixed at 2 April 2026.
Invoice invoice(const char *number, InvoiceStatus status, double total, double paid, double remaining)
{
    Invoice i;
    i.id = QString::fromLatin1(number);
    i.invoiceNumber = QString::fromLatin1(number);
    i.contactId = QStringLiteral("p1");
    i.date = QDateTime(QDate(2026, 4, 2), QTime(10, 0));
    i.status = status;
    i.totalAmount = total;
    i.paidAmount = paid;
    i.remainingAmount = remaining;
    return i;
}

} // namespace

TEST(PartyFormRules, DecodesAGstinAsItIsTyped)
{
    struct Case
    {
        const char *typed;
        // An empty optional means the typed text does not yet give this part.
        std::optional<QString> state;
        std::optional<QString> pan;
        bool valid;
    };
    // The first two digits name the state and the next ten characters are the PAN. "27ABCDE1234"
    // has nine characters after the code, one short of a PAN, so it gives the state alone. Input
    // is trimmed and upper-cased first, as the second case shows.
    const Case cases[] = {
        { "21AAAAA0000A1Z5", QStringLiteral("Odisha"), QStringLiteral("AAAAA0000A"), true },
        { " 21aaaaa0000a1z5 ", QStringLiteral("Odisha"), QStringLiteral("AAAAA0000A"), true },
        { "27AB", QStringLiteral("Maharashtra"), std::nullopt, false },
        { "27ABCDE1234", QStringLiteral("Maharashtra"), std::nullopt, false },
        { "2", std::nullopt, std::nullopt, false },
        { "", std::nullopt, std::nullopt, false },
        // A code outside the GST state table names no state, even with the pattern matched.
        { "99AAAAA0000A1Z5", std::nullopt, QStringLiteral("AAAAA0000A"), true },
    };
    for (const Case &c : cases) {
        const party_form::GstinDecoding d = party_form::decodeGstin(QString::fromLatin1(c.typed));
        EXPECT_EQ(d.state, c.state) << c.typed;
        EXPECT_EQ(d.pan, c.pan) << c.typed;
        // valid speaks for the shape alone: "21AAAAA0000A1Z5" is valid here, yet the next test
        // expects its check character to be wrong.
        EXPECT_EQ(d.valid, c.valid) << c.typed;
    }
    // The whole GST table: union territories the old form left out are named.
    for (const char *code : { "26", "31", "34", "35", "38", "97" })
        EXPECT_TRUE(party_form::decodeGstin(QString::fromLatin1(code)).state.has_value()) << code;
}

TEST(PartyFormRules, TheCheckCharacterIsTheLastOfFifteen)
{
    // By the GSTIN standard, characters count 0 to 35, weights 1 and 2 alternate, and each product
    // adds its quotient and remainder by 36. For 27AAPFU0939F1Z the sum is 221, which leaves 5 on
    // division by 36, and 36 - 5 = 31 is V.
    const struct
    {
        const char *typed;
        bool ok;
    } cases[] = {
        { "27AAPFU0939F1ZV", true },
        { " 27aapfu0939f1zv ", true }, // trimmed and upper-cased first
        { "29AABCU9603R1ZJ", true },
        { "27AAPFU0939F1ZX", false }, // one character off
        { "27AAPFU0939F1VZ", false }, // the last two swapped
        { "21AAAAA0000A1Z5", false }, // the form's hint: the right shape, not a real number
        { "27AAPFU0939F1Z", false }, // fourteen characters
        { "27AAPFU0939F1ZVV", false },
        { "27AAPFU0939F-ZV", false }, // a character outside 0-9A-Z
        { "", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(party_form::decodeGstin(QString::fromLatin1(c.typed)).checkCharacterOk, c.ok) << c.typed;
}

TEST(PartyFormRules, AutoFetchWritesTheStateOnceAndNeverAPlaceItCannotName)
{
    // With no address typed, the state becomes the whole address, with no leading comma.
    party_form::AutoFetch fetched = party_form::autoFetch(QStringLiteral("21AAAAA0000A1Z5"), QString());
    EXPECT_TRUE(fetched.ok);
    EXPECT_EQ(fetched.address, QStringLiteral("Odisha"));
    EXPECT_EQ(fetched.message, QStringLiteral("Auto-detected: State = Odisha, PAN = AAAAA0000A"));

    // The typed address is trimmed before ", Odisha" is added. Four characters are too few for a
    // PAN, so the message leaves that part out.
    fetched = party_form::autoFetch(QStringLiteral("21AA"), QStringLiteral("  Plot 4, Cuttack  "));
    EXPECT_EQ(fetched.address, QStringLiteral("Plot 4, Cuttack, Odisha"));
    EXPECT_EQ(fetched.message, QStringLiteral("Auto-detected: State = Odisha"));

    // Already named, in any letter case: unchanged, and the message still shows.
    fetched = party_form::autoFetch(QStringLiteral("21AA"), QStringLiteral("Cuttack, ODISHA"));
    EXPECT_TRUE(fetched.ok);
    EXPECT_EQ(fetched.address, QStringLiteral("Cuttack, ODISHA"));
    // Feeding the result back in must change nothing, so fetching twice does not write the state
    // twice.
    fetched = party_form::autoFetch(QStringLiteral("21AA"), fetched.address);
    EXPECT_EQ(fetched.address, QStringLiteral("Cuttack, ODISHA"));

    // Checks that a union territory is named, without fixing the name: it may be neither empty nor
    // the vague "India".
    fetched = party_form::autoFetch(QStringLiteral("26AAAAA0000A1Z5"), QString());
    EXPECT_TRUE(fetched.ok);
    EXPECT_FALSE(fetched.address.isEmpty());
    EXPECT_NE(fetched.address, QStringLiteral("India"));

    // The shape is right but code 99 names no state, so the fetch reports failure and hands the
    // typed address back untouched.
    fetched = party_form::autoFetch(QStringLiteral("99AAAAA0000A1Z5"), QStringLiteral("Shop 2"));
    EXPECT_FALSE(fetched.ok);
    EXPECT_EQ(fetched.address, QStringLiteral("Shop 2"));
    EXPECT_FALSE(fetched.message.contains(QLatin1String("India")));

    // One digit cannot name a state, so the user gets a request for more digits instead of a
    // detection message.
    fetched = party_form::autoFetch(QStringLiteral("2"), QString());
    EXPECT_FALSE(fetched.ok);
    EXPECT_EQ(fetched.message, QStringLiteral("Please enter at least the first 2 digits of the GSTIN"));
}

TEST(PartyFormRules, ANewPartyIsLocalAndAnEditedOneKeepsItsOwnerAndMovesItsVersion)
{
    const QDateTime now(QDate(2026, 5, 1), QTime(9, 30));
    party_form::FormInput input;
    input.name = QStringLiteral("  Asha Traders ");
    input.gstin = QStringLiteral("21aaaaa0000a1z5 ");
    // Only spaces: after trimming nothing is left, and the company must be absent rather than an
    // empty string.
    input.company = QStringLiteral("   ");
    // The tick wins over the shipping text typed below. As no billing address is given, "Godown 3"
    // is dropped and both addresses stay absent.
    input.sameAsBilling = true;
    input.shippingAddress = QStringLiteral("Godown 3");
    input.openingReridar = 500;
    const Contact added = party_form::buildContact(input, std::nullopt, now);
    // Text that is not a UUID parses to a null QUuid, whose version is not Random, so this checks
    // the id's format as well as its kind.
    EXPECT_EQ(QUuid::fromString(added.id).version(), QUuid::Random);
    EXPECT_EQ(added.name, QStringLiteral("Asha Traders"));
    EXPECT_EQ(added.gstin, QStringLiteral("21AAAAA0000A1Z5"));
    EXPECT_FALSE(added.company.has_value());
    // Same for shipping with an empty billing address: neither address.
    EXPECT_FALSE(added.address.has_value());
    EXPECT_FALSE(added.shippingAddress.has_value());
    EXPECT_EQ(added.userId, QStringLiteral("local_default_user"));
    EXPECT_EQ(added.syncStatus, QStringLiteral("local_only"));
    EXPECT_EQ(added.syncVersion, 1);
    EXPECT_EQ(added.createdAt, now);

    // Stands for a party that has already been synced: owner, version, status and creation time
    // all differ from what a new party gets, so a value reset by the edit would show.
    Contact stored = added;
    stored.userId = QStringLiteral("shop-42");
    stored.syncVersion = 4;
    stored.syncStatus = QStringLiteral("synced");
    stored.createdAt = QDateTime(QDate(2025, 1, 1), QTime(8, 0));
    input.sameAsBilling = false;
    input.address = QStringLiteral("Plot 4");
    // The clock is a day later than for the new party, so taking createdAt from now would not
    // match the stored time.
    const Contact edited = party_form::buildContact(input, stored, now.addDays(1));
    EXPECT_EQ(edited.id, stored.id);
    EXPECT_EQ(edited.userId, QStringLiteral("shop-42"));
    EXPECT_EQ(edited.createdAt, stored.createdAt);
    // One up from the stored 4. Together with the change from "synced" to "pending" it marks the
    // edit as not yet synced.
    EXPECT_EQ(edited.syncVersion, 5);
    EXPECT_EQ(edited.syncStatus, QStringLiteral("pending"));
    // With the tick removed, the same shipping text that was ignored before is now kept.
    EXPECT_EQ(edited.shippingAddress, QStringLiteral("Godown 3"));
}

TEST(LedgerRules, AnInvoiceDueFollowsItsStatusAndAmounts)
{
    struct Case
    {
        InvoiceStatus status;
        // due is the expected result; the three amounts before it are the invoice's stored
        // figures.
        double total, paid, remaining, due;
        bool pending;
    };
    // Status decides first: paid, cancelled and draft owe 0 even with 80 or 100 remaining.
    // Otherwise a positive remaining is used, and with 0 stored the due is total less paid, so 100
    // - 30 gives 70. Overpaying, 100 - 120, stops at 0. A due of 0.005 is still reported but is
    // too small to count as pending.
    const Case cases[] = {
        { InvoiceStatus::paid, 100, 0, 100, 0, false },
        { InvoiceStatus::cancelled, 100, 20, 80, 0, false },
        { InvoiceStatus::draft, 100, 0, 100, 0, false },
        { InvoiceStatus::pending, 100, 20, 80, 80, true },
        { InvoiceStatus::partially_paid, 100, 30, 0, 70, true },
        { InvoiceStatus::pending, 100, 100, 0, 0, false },
        { InvoiceStatus::unpaid, 100, 120, 0, 0, false },
        { InvoiceStatus::pending, 100, 99.995, 0, 0.005, false },
    };
    for (const Case &c : cases) {
        const Invoice i = invoice("INV-1", c.status, c.total, c.paid, c.remaining);
        // Compared with a tolerance because 100 - 99.995 is not exactly 0.005 in floating point.
        EXPECT_NEAR(ledger::invoiceDue(i), c.due, 1e-9) << invoiceStatusName(c.status).toStdString();
        EXPECT_EQ(ledger::invoiceIsPending(i), c.pending) << invoiceStatusName(c.status).toStdString();
    }
    // Keeps the prefix and the last part and drops the year. A number without a prefix is given
    // "INV-".
    EXPECT_EQ(ledger::shortInvoiceNumber(QStringLiteral("INV-2024-0007")), QStringLiteral("INV-0007"));
    EXPECT_EQ(ledger::shortInvoiceNumber(QStringLiteral("0042")), QStringLiteral("INV-0042"));
}

TEST(LedgerRules, CustomerBalanceTakesTheOpeningSideAndLeavesCancelledBillsOut)
{
    // The cancelled bill carries amounts on purpose: its 300 and 250 must stay out, while its 50
    // paid goes in.
    const QList<Invoice> invoices { invoice("INV-2026-0001", InvoiceStatus::pending, 1000, 400, 600),
        invoice("INV-2026-0002", InvoiceStatus::cancelled, 300, 50, 250) };
    ledger::Totals t = ledger::customerTotals(party(ContactType::customer, 200, "dr"), invoices);
    EXPECT_DOUBLE_EQ(t.billed, 1000); // the cancelled bill is out of the total
    EXPECT_DOUBLE_EQ(t.paid, 450); // its paid amount still counts
    // The live bill's 600 still due plus the opening 200 on the debit side. It is not billed less
    // paid plus opening, which would be 750.
    EXPECT_DOUBLE_EQ(t.balance, 800);
    t = ledger::customerTotals(party(ContactType::customer, 200, "CR"), invoices);
    // A credit opening lowers the balance, 600 - 200 = 400, and "CR" in capitals has to be read
    // like "cr".
    EXPECT_DOUBLE_EQ(t.balance, 400);
    t = ledger::customerTotals(party(ContactType::customer, 900, "cr"), invoices);
    // 600 - 900 would be -300.
    EXPECT_DOUBLE_EQ(t.balance, 0) << "never below 0";
    // Invoices not loaded: the party's pending due, no totals.
    Contact loadedParty = party(ContactType::customer);
    loadedParty.pendingDue = 321;
    // std::nullopt means the invoices have not been read, which differs from an empty list: the
    // balance then falls back on the party's own pendingDue.
    t = ledger::customerTotals(loadedParty, std::nullopt);
    EXPECT_DOUBLE_EQ(t.balance, 321);
    EXPECT_DOUBLE_EQ(t.billed, 0);
}

TEST(LedgerRules, SupplierBalanceCountsCreditUpAndDebitDown)
{
    // The first bill has no remaining_amount, so its due is worked out as 500 - 200 = 300. The
    // second stores 40, which is taken over 100 - 0.
    const std::vector<JsonMap> bills { JsonMap { { "total_amount", 500.0 }, { "paid_amount", 200.0 } },
        JsonMap { { "total_amount", 100.0 }, { "paid_amount", 0.0 }, { "remaining_amount", 40.0 } } };
    EXPECT_DOUBLE_EQ(ledger::billRemaining(bills[0]), 300);
    EXPECT_DOUBLE_EQ(ledger::billRemaining(bills[1]), 40);
    // A negative total must not turn into a negative due.
    EXPECT_DOUBLE_EQ(ledger::billRemaining(JsonMap { { "total_amount", -50.0 } }), 0);
    // The bills leave 300 + 40 = 340. For a supplier the sides work the other way round from a
    // customer: an opening credit adds, 440, and a debit takes away, 240. The debit of 1000 stops
    // at 0.
    EXPECT_DOUBLE_EQ(ledger::supplierTotals(party(ContactType::vendor, 100, "cr"), bills).balance, 440);
    EXPECT_DOUBLE_EQ(ledger::supplierTotals(party(ContactType::vendor, 100, "dr"), bills).balance, 240);
    EXPECT_DOUBLE_EQ(ledger::supplierTotals(party(ContactType::vendor, 1000, "dr"), bills).balance, 0);
    EXPECT_DOUBLE_EQ(ledger::supplierTotals(party(ContactType::vendor, 100, "cr"), bills).billed, 600);
    // The reference number comes before the purchase number, and a bill with neither is shown as
    // plain "Bill".
    EXPECT_EQ(ledger::billNumber(JsonMap { { "reference_number", "B-7" }, { "purchase_number", "P-1" } }),
        QStringLiteral("B-7"));
    EXPECT_EQ(ledger::billNumber(JsonMap { { "purchase_number", "P-1" } }), QStringLiteral("P-1"));
    EXPECT_EQ(ledger::billNumber(JsonMap::object()), QStringLiteral("Bill"));
    // Pay Supplier: the first with a due, else the first; nothing without bills.
    EXPECT_EQ(ledger::payTarget(bills), std::optional<std::size_t>(1));
    EXPECT_EQ(ledger::payTarget({ JsonMap { { "remaining_amount", 0.0 } } }), std::optional<std::size_t>(0));
    EXPECT_FALSE(ledger::payTarget({}).has_value());
}

TEST(LedgerRules, RowsAreNewestFirstWithShortNumbersAndPaymentLines)
{
    Invoice older = invoice("INV-2024-0007", InvoiceStatus::pending, 1000, 0, 1000);
    // Earlier than the payment of 1 February, so sorting must put the payment first although
    // invoices are passed in first.
    older.date = QDateTime(QDate(2026, 1, 10), QTime(9, 0));
    const std::vector<JsonMap> payments { JsonMap {
        { "amount", 250.0 }, { "payment_method", "UPI" }, { "date", "2026-02-01T18:30:00.000" }, { "note", "Part" } } };
    const QList<ledger::Row> rows = ledger::customerRows({ older }, payments, QDateTime::currentDateTime());
    // Stops the test on a wrong count, since the rows are indexed below.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0].isBill);
    EXPECT_EQ(rows[0].title, QStringLiteral("Received Payment via UPI"));
    // A payment shows its time, with 18:30 written as 06:30 PM, and its note. The bill row below
    // shows the date and the mode without a time.
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("01 Feb 2026, 06:30 PM • Part"));
    EXPECT_EQ(rows[1].title, QStringLiteral("Invoice #INV-0007"));
    // The helper sets no payment method, and this unpaid bill reads "Credit". In the next test an
    // unpaid bill stored as "Cash" reads "Udhar".
    EXPECT_EQ(rows[1].subtitle, QStringLiteral("10 Jan 2026 • Credit"));
    EXPECT_TRUE(rows[1].isPending);
}

TEST(LedgerRules, AnOldBillStoredAsCashShowsTheModeItTook)
{
    // Bills saved before the mode was stored as taken say "Cash" whatever was paid.
    const struct
    {
        const char *name;
        InvoiceStatus status;
        double paid, remaining;
        const char *mode;
    } cases[] = {
        { "paid in cash", InvoiceStatus::paid, 1000, 0, "Cash" },
        { "udhar, nothing paid", InvoiceStatus::pending, 0, 1000, "Udhar" },
        { "part-paid in cash", InvoiceStatus::partially_paid, 400, 600, "Cash" },
    };
    for (const auto &c : cases) {
        // Adds the case's name to a failure message, since the cases share the same checks.
        SCOPED_TRACE(c.name);
        Invoice bill = invoice("INV-2024-0007", c.status, 1000, c.paid, c.remaining);
        // All three bills store "Cash", so the shown mode has to come from the amounts: nothing
        // paid reads "Udhar", while 400 paid out of 1000 stays "Cash".
        bill.paymentMethod = QStringLiteral("Cash");
        const QList<ledger::Row> rows = ledger::customerRows({ bill }, {}, QDateTime::currentDateTime());
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].subtitle, QStringLiteral("02 Apr 2026 • ") + QString::fromLatin1(c.mode));
    }
}

TEST(LedgerRules, TheReminderLinkCarriesTheMessageAndNoPhoneNumber)
{
    // The name holds an ampersand because that character separates query parameters: left
    // unescaped in the link, it would cut the message short. The amount shows two decimals, so
    // 1499.6 becomes 1,499.60.
    const QString message = ledger::reminderText(QStringLiteral("Asha & Sons"), 1499.6);
    EXPECT_EQ(
        message, q("Dear Asha & Sons, your pending reridar is ₹1,499.60. Please pay at your earliest convenience."));
    const QUrl url = ledger::reminderUrl(QStringLiteral("https://wa.me/"), message);
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.host(), QStringLiteral("wa.me"));
    // A bare path means that no phone number follows the host.
    EXPECT_EQ(url.path(), QStringLiteral("/"));
    const QUrlQuery query(url);
    // One query item is expected. An unescaped ampersand in the name would have split the message
    // into two.
    EXPECT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message);
    EXPECT_EQ(ledger::money(1234.56), q("₹1,234.56"));
    // Whole amounts drop the decimals, others show two. Quantities below follow the same rule.
    EXPECT_EQ(ledger::money(1234), q("₹1,234"));
    EXPECT_EQ(ledger::quantityText(2.5), QStringLiteral("2.50"));
    EXPECT_EQ(ledger::quantityText(3), QStringLiteral("3"));
}

// Two customers called "Ramesh": each ledger holds the invoices and bills that name it; an
// old row with the name and no id, or an id no party holds any more, goes by name.
TEST(LedgerRules, PartiesOfOneNameKeepTheirOwnRows)
{
    Contact first = party(ContactType::customer);
    first.id = q("r1");
    first.name = q("Ramesh");
    Contact second = first;
    second.id = q("r2");
    // Different case and outer spaces, so the names match only if both are ignored.
    second.name = q(" ramesh ");
    const auto sale = [](const char *id, std::optional<QString> contact) {
        Invoice i = invoice(id, InvoiceStatus::pending, 100, 0, 100);
        i.contactId = std::move(contact);
        i.customerName = q("Ramesh");
        return i;
    };
    // One invoice for each way a row can point at a party: the first party's id, the second's, no
    // id, an empty id, and an id that nobody holds.
    const QList<Invoice> invoices { sale("A", q("r1")), sale("B", q("r2")), sale("OLD", std::nullopt),
        sale("EMPTY", QString()), sale("GONE", q("r9")) };
    // The ids that parties still hold. "r9" is absent, which is what lets the GONE invoice be
    // matched by name.
    const QSet<QString> known { q("r1"), q("r2") };
    const auto numbers = [](const QList<Invoice> &list) {
        QStringList n;
        for (const Invoice &i : list)
            n.append(i.invoiceNumber);
        return n;
    };
    // The three rows without a living owner appear in both ledgers, since the name alone cannot
    // tell the two parties apart. "B" stays out because its id belongs to the other one.
    EXPECT_EQ(numbers(ledger::partyInvoices(invoices, first, &known)),
        (QStringList { q("A"), q("OLD"), q("EMPTY"), q("GONE") }));
    EXPECT_EQ(numbers(ledger::partyInvoices(invoices, second, &known)),
        (QStringList { q("B"), q("OLD"), q("EMPTY"), q("GONE") }));
    // Before the books' ids are read, an id that is not the party's is someone else's.
    EXPECT_EQ(numbers(ledger::partyInvoices(invoices, first)), (QStringList { q("A"), q("OLD"), q("EMPTY") }));
    // A party of another name never takes a row by its id being unknown.
    Contact other = first;
    other.id = q("x1");
    other.name = q("Suresh");
    EXPECT_TRUE(ledger::partyInvoices(invoices, other, &known).isEmpty());

    const auto bill = [](const char *id, const char *supplier) {
        return JsonMap { { "id", id }, { "supplier_id", supplier }, { "supplier_name", "Ramesh" } };
    };
    // Bills use the same matching as invoices, with an empty supplier_id counting as no id.
    const std::vector<JsonMap> bills { bill("b1", "r1"), bill("b2", "r2"), bill("b3", ""), bill("b4", "r9") };
    const std::vector<JsonMap> ofSecond = ledger::partyBills(bills, second, &known);
    // Own bill, bill without an id and bill with an unknown id: b2, b3 and b4, in their given
    // order.
    ASSERT_EQ(ofSecond.size(), 3U);
    EXPECT_EQ(readString(ofSecond[0], "id"), q("b2"));
    EXPECT_EQ(readString(ofSecond[1], "id"), q("b3"));
    EXPECT_EQ(readString(ofSecond[2], "id"), q("b4"));
    EXPECT_EQ(ledger::partyBills(bills, first, &known).size(), 3U);
}

TEST(DirectoryRules, TheFirstBadgeThatAppliesShows)
{
    struct Case
    {
        ContactType type;
        double due;
        qint64 bills;
        double purchases;
        double opening;
        directory::BadgeTone tone;
        const char *text;
        // Debit unless a case says otherwise, so the one credit case is the only one to fill this
        // last field.
        const char *side = "dr";
    };
    using T = directory::BadgeTone;
    // The order of the checks shows in the overlaps. The first customer has a due, bills and an
    // opening, and the due wins; with the due at 0, the bills win over the opening. An opening
    // alone shows for a customer when it is on the credit side, while a vendor gets "No Dues".
    const Case cases[] = {
        { ContactType::customer, 250, 3, 0, 100, T::orange, "₹250 Udhar" },
        { ContactType::customer, 0, 3, 0, 100, T::green, "✓ All Paid (3 bills)" },
        { ContactType::customer, 0, 1, 0, 0, T::green, "✓ All Paid (1 bill)" },
        { ContactType::vendor, 900, 2, 5000, 0, T::red, "₹900 to Pay" },
        { ContactType::vendor, 0, 2, 5000, 0, T::green, "✓ All Settled" },
        { ContactType::vendor, 0, 0, 0, 300, T::brand, "✓ No Dues" },
        { ContactType::customer, 0, 0, 0, 300, T::plain, "Bal: ₹300", "cr" },
        // An opening owed and since paid on account: nothing is left to show.
        { ContactType::customer, 0, 0, 0, 300, T::none, "" },
        { ContactType::customer, 300, 0, 0, 300, T::orange, "₹300 Udhar" },
        { ContactType::customer, 0, 0, 0, 0, T::none, "" },
    };
    for (const Case &c : cases) {
        Contact contact = party(c.type, c.opening, c.side);
        contact.pendingDue = c.due;
        contact.totalInvoices = c.bills;
        contact.totalPurchases = c.purchases;
        // The currency sign is passed in, so the amounts in the expected texts carry the sign
        // given here.
        const directory::Badge badge = directory::badge(contact, QStringLiteral("₹"));
        EXPECT_EQ(badge.tone, c.tone) << c.text;
        EXPECT_EQ(badge.text, q(c.text));
    }
}

TEST(DirectoryRules, FiguresAndTheCardRowsByWidth)
{
    Contact a = party(ContactType::customer);
    a.pendingDue = 100;
    Contact b = party(ContactType::customer);
    Contact v = party(ContactType::vendor);
    v.pendingDue = 700; // a vendor's due is not to collect
    // One customer with a due of 100, one without, and a vendor with 700: toCollect stays at 100
    // and the udhar count at 1.
    const directory::Figures f = directory::figures({ a, b, v });
    EXPECT_EQ(f.parties, 3);
    EXPECT_EQ(f.customers, 2);
    EXPECT_EQ(f.vendors, 1);
    EXPECT_EQ(f.customersWithUdhar, 1);
    EXPECT_DOUBLE_EQ(f.toCollect, 100);
    // The width of 960 itself already gets four columns; one less falls back to two.
    EXPECT_EQ(directory::cardColumns(960), 4);
    EXPECT_EQ(directory::cardColumns(959), 2);
    EXPECT_EQ(directory::doctorTitle(QStringLiteral("Dr Mehta")), QStringLiteral("Dr Mehta"));
    // The title is looked for with its exact letter case: "Dr Mehta" is kept as it is, while "dr
    // mehta" is not recognised and gets "Dr. " in front.
    EXPECT_EQ(directory::doctorTitle(QStringLiteral("dr mehta")), QStringLiteral("Dr. dr mehta"));
}
