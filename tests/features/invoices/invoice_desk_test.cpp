// The invoice desk's derivation: identity keys and groups, profiles, filters, search,
// key figures, the summary card's texts and the WhatsApp statement.
#include "features/invoices/domain/invoice_desk.h"

#include "features/invoices/invoice_desk_fixtures.h"
#include "support/test_support.h"

#include <QtCore/QLocale>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

namespace tarvello {
namespace {

using namespace invoice_desk;
using test::deskContact;
using test::deskInvoice;
using test::deskItem;
using test::q;

// Shared base date: the fixtures count back from it with addDays. ListsTheFiveNewestBills spells
// it out as "05 Mar 2025", so moving the date means changing that text too.
const QDate kDay(2025, 3, 5);

// Parties and sales that exercise every way a key is formed.
InvoiceDeskIndex keyFixture()
{
    // c1 and c2 write one number in two ways: "+91 98765 43210" has twelve digits and
    // "98765-43210" ten, and both end in 9876543210, so both yield the key phone_9876543210. c3
    // has nine digits, too few for a phone key, and falls back to its contact id.
    QList<Contact> contacts {
        deskContact(QStringLiteral("c1"), QStringLiteral("Asha Traders"), QStringLiteral("+91 98765 43210")),
        deskContact(QStringLiteral("c2"), QStringLiteral("Asha Traders (Shop 2)"), QStringLiteral("98765-43210")),
        deskContact(QStringLiteral("c3"), QStringLiteral("Short Phone"), QStringLiteral("987654321")),
        deskContact(QStringLiteral("c4"), QStringLiteral("Late Twin"), QStringLiteral("12345")),
    };
    // Tests address these invoices by position, i1 being 0 and i11 being 10, so a new one belongs
    // at the end. The dates never rise down the list, which makes list order and newest-first
    // order agree. i4 to i7 are the walk-in spellings, i8 and i9 one name written two ways, i10 a
    // party reachable only by its name, and i11 a party id that no contact has.
    QList<Invoice> invoices {
        deskInvoice(QStringLiteral("i1"), kDay, 100, 0, std::nullopt, QStringLiteral("c1")),
        deskInvoice(QStringLiteral("i2"), kDay.addDays(-1), 200, 0, std::nullopt, QStringLiteral("c2")),
        deskInvoice(QStringLiteral("i3"), kDay.addDays(-2), 300, 0, std::nullopt, QStringLiteral("c3")),
        deskInvoice(QStringLiteral("i4"), kDay.addDays(-3), 10, 10, QStringLiteral("CASH SALE")),
        deskInvoice(QStringLiteral("i5"), kDay.addDays(-3), 10, 10, QStringLiteral(" Cash sale ")),
        deskInvoice(QStringLiteral("i6"), kDay.addDays(-3), 10, 10, QStringLiteral("Walk-in Customer")),
        deskInvoice(QStringLiteral("i7"), kDay.addDays(-3), 10, 10),
        deskInvoice(QStringLiteral("i8"), kDay.addDays(-4), 40, 0, QStringLiteral("Corner Shop ")),
        deskInvoice(QStringLiteral("i9"), kDay.addDays(-5), 50, 0, QStringLiteral("corner shop")),
        deskInvoice(QStringLiteral("i10"), kDay.addDays(-6), 60, 0, QStringLiteral(" short PHONE")),
        deskInvoice(QStringLiteral("i11"), kDay.addDays(-6), 60, 0, std::nullopt, QStringLiteral("gone")),
    };
    // Both lists are local to this function, so the returned index must not depend on them staying
    // alive.
    return InvoiceDeskIndex(invoices, contacts);
}

// One row of the key table: the position of an invoice in keyFixture and the exact key it must
// get.
struct KeyCase
{
    // The test body does not read this. GoogleTest wants parameter names that are unique within a
    // suite and made of letters, digits and underscores, which is why the rows use forms like
    // "nineDigitPhone".
    const char *name;
    int invoice;
    const char *key;
};

// Carries the parameter and no state. The cases run under the suite name Keys/IdentityKey, while
// the plain TEST further down is in IdentityKey, so a run filter of IdentityKey.* picks up the
// plain test alone.
class IdentityKey : public ::testing::TestWithParam<KeyCase>
{
};

// The key comes from the first source that works: a known party with a ten-digit phone gives
// phone_, a known party without one gives contact_, a bare name gives name_, and what is left
// becomes walk_in_ plus the invoice's own id.
TEST_P(IdentityKey, FollowsThePartyThenThePhoneThenTheName)
{
    const InvoiceDeskIndex index = keyFixture();
    EXPECT_EQ(index.identityKey(GetParam().invoice), q(GetParam().key));
}

// Names are trimmed and lower-cased before use: "Corner Shop " and "corner shop" both become
// name_corner shop, and " short PHONE" meets the contact "Short Phone", whose nine digits then
// lead to contact_c3. The generic names "CASH SALE", " Cash sale " and "Walk-in Customer" must not
// become name_ keys, or unrelated counter sales would merge into one customer.
INSTANTIATE_TEST_SUITE_P(Keys, IdentityKey,
    ::testing::Values(KeyCase { "countryCodePhone", 0, "phone_9876543210" },
        KeyCase { "dashedPhoneSharesIt", 1, "phone_9876543210" }, KeyCase { "nineDigitPhone", 2, "contact_c3" },
        KeyCase { "cashSaleCapitals", 3, "walk_in_i4" }, KeyCase { "cashSaleBlanks", 4, "walk_in_i5" },
        KeyCase { "walkInName", 5, "walk_in_i6" }, KeyCase { "noNameNoParty", 6, "walk_in_i7" },
        KeyCase { "nameWithTrailingBlank", 7, "name_corner shop" }, KeyCase { "nameLowerCase", 8, "name_corner shop" },
        KeyCase { "partyFoundByName", 9, "contact_c3" }, KeyCase { "unknownPartyId", 10, "walk_in_i11" }),
    test::CaseNamed {});

TEST(IdentityKey, AnUnknownPartyWithoutNameIsAWalkIn)
{
    // "gone" is no party and the invoice names nobody: its card shows no party.
    const InvoiceDeskIndex index = keyFixture();
    // Position 10 is i11, whose party id "gone" matches none of the four contacts.
    EXPECT_EQ(index.cardContact(10), nullptr);
    // i10 shows that key and card differ on purpose: its name is enough to give it the key
    // contact_c3, yet the card needs a party id on the invoice itself.
    EXPECT_EQ(index.cardContact(9), nullptr) << "a card never finds its party by name";
    // ASSERT stops the test here on a null pointer, as the next line dereferences it.
    ASSERT_NE(index.cardContact(0), nullptr);
    EXPECT_EQ(index.cardContact(0)->id, QStringLiteral("c1"));
}

// Groups stand in the order of their first invoice. i10 comes late but joins contact_c3, opened by
// i3, so it adds no entry of its own after name_corner shop.
TEST(Groups, SharedKeysGroupAndWalkInsStandAlone)
{
    const InvoiceDeskIndex index = keyFixture();
    QStringList keys;
    // Each group is flattened to "key=count", so a single comparison checks keys, sizes and order.
    // The counts add up to 2+2+1+1+1+1+2+1 = 11, one for each invoice of the fixture.
    for (const auto &group : index.groups())
        keys << group.profile.key + QLatin1Char('=') + QString::number(group.profile.billCount());
    EXPECT_EQ(keys,
        QStringList({ QStringLiteral("phone_9876543210=2"), QStringLiteral("contact_c3=2"),
            QStringLiteral("walk_in_i4=1"), QStringLiteral("walk_in_i5=1"), QStringLiteral("walk_in_i6=1"),
            QStringLiteral("walk_in_i7=1"), QStringLiteral("name_corner shop=2"), QStringLiteral("walk_in_i11=1") }));
    // i1 and i2 share this group through their phone although their parties differ in name and in
    // the way the number is written. Name and phone both come from i1, the newer of the two, and
    // the phone keeps its stored formatting.
    const CustomerProfile &shared = index.groups().front().profile;
    EXPECT_EQ(shared.customerName, QStringLiteral("Asha Traders")) << "the first invoice's party names the group";
    EXPECT_EQ(shared.phone, QStringLiteral("+91 98765 43210"));
}

// The query matches i4 and i5 despite capitals and outer blanks, and they remain two profiles
// because a walk-in key holds the invoice id.
TEST(Search, AWalkInQueryGivesOneProfilePerSale)
{
    const InvoiceDeskIndex index = keyFixture();
    DeskChoices choices;
    choices.searchQuery = QStringLiteral("cash sale");
    const DeskView view = derive(index, choices);
    ASSERT_EQ(view.profiles.size(), 2u);
    // With no customer chosen, the first match is selected by itself, and that selection narrows
    // the visible list to its one invoice, position 3.
    EXPECT_EQ(view.selectedCustomerKey, QStringLiteral("walk_in_i4"));
    EXPECT_EQ(view.visible, std::vector<int>({ 3 }));
}

// The three bills form one group, as "ravi " trims and lower-cases to the same name key as "Ravi".
// The cancelled bill b is there to be counted but not summed.
TEST(Profiles, QuantitiesAreTruncatedAndCancelledBillsLeftOutOfTheSums)
{
    QList<Invoice> invoices {
        deskInvoice(QStringLiteral("a"), kDay, 500, 200, QStringLiteral("Ravi")),
        test::cancelled(deskInvoice(QStringLiteral("b"), kDay.addDays(-3), 900, 0, QStringLiteral("Ravi"))),
        deskInvoice(QStringLiteral("c"), kDay.addDays(-9), 100, 100, QStringLiteral("ravi ")),
    };
    // Rice is 2.7 here and 1 on the third bill. Truncated that makes 3, whereas rounding 2.7 up
    // would give 4. Salt at 0.5 becomes 0 and still keeps its entry. The item with a blank name is
    // dropped in spite of its quantity of 9.
    invoices[0].items = { deskItem(QStringLiteral("Rice "), 2.7), deskItem(QStringLiteral("Salt"), 0.5),
        deskItem(QStringLiteral("  "), 9) };
    // Forty would put Oil at the top of the list if items of cancelled bills were counted.
    invoices[1].items = { deskItem(QStringLiteral("Oil"), 40) };
    // Lacks the trailing blank of the first bill's "Rice ", so the two merge only if item names
    // are trimmed.
    invoices[2].items = { deskItem(QStringLiteral("Rice"), 1) };
    const InvoiceDeskIndex index(invoices, {});
    ASSERT_EQ(index.groups().size(), 1u);
    const CustomerProfile &p = index.groups().front().profile;
    EXPECT_EQ(
        p.topItems, (QList<QPair<QString, int>> { { QStringLiteral("Rice"), 3 }, { QStringLiteral("Salt"), 0 } }));
    // Bills a and c give 500 + 100 = 600 in value, 200 + 100 = 300 paid and so 300 due. Bill b
    // would have added 900 to the value and to the due.
    EXPECT_DOUBLE_EQ(p.lifetimeValue, 600);
    EXPECT_DOUBLE_EQ(p.totalPaid, 300);
    EXPECT_DOUBLE_EQ(p.totalDue, 300);
    EXPECT_EQ(p.billCount(), 3) << "the count includes the cancelled bill";
    EXPECT_DOUBLE_EQ(p.averageOrderValue(), 300) << "600 over the two bills it sums, not over 3";
    // The text pairs two different bases: the 3 counts the cancelled bill, the average of ₹300
    // divides by the two others.
    EXPECT_EQ(billsCountText(p), q("3 (Avg ₹300)"));
    EXPECT_EQ(p.firstPurchaseAt.date(), kDay.addDays(-9));
    EXPECT_EQ(p.lastPurchaseAt.date(), kDay);
    // The newest bill's spelling wins over the older "ravi ".
    EXPECT_EQ(p.customerName, QStringLiteral("Ravi"));
}

TEST(Filters, ZeroInvoicesAndCancelledOnesLandWhereTheyShould)
{
    // With nothing to pay and nothing paid, this invoice meets the condition of both the paid and
    // the unpaid chip.
    Invoice zero = deskInvoice(QStringLiteral("z"), kDay, 0, 0);
    // Paid 100 of 700, which would be partial if cancellation did not take precedence over the
    // payment state.
    const Invoice gone = test::cancelled(deskInvoice(QStringLiteral("x"), kDay, 700, 100));
    // Paying 120 on 100 counts as paid, not as partial.
    Invoice overpaid = deskInvoice(QStringLiteral("o"), kDay, 100, 120);
    // A tax amount of 18 is what moves this one from without_gst to with_gst; the other three
    // leave the tax as the fixture makes it.
    Invoice taxed = deskInvoice(QStringLiteral("t"), kDay, 118, 50);
    taxed.taxAmount = 18;
    // Pairs an invoice with the chips that let it through. The pointers refer to the locals above,
    // so the rows are valid within this test.
    struct Row
    {
        const Invoice *invoice;
        const char *passes; // chips it passes, by value
    };
    const Row rows[] = {
        { &zero, "all paid unpaid without_gst" },
        { &gone, "all cancelled without_gst" },
        { &overpaid, "all paid without_gst" },
        { &taxed, "all partial with_gst" },
    };
    for (const Row &row : rows) {
        QStringList passed;
        // Passed values are gathered in the order of filterChips, so the expected strings depend
        // on the chip order too: reordering the chips breaks the comparison.
        for (const FilterChip &chip : filterChips()) {
            if (passesFilter(*row.invoice, chip.value))
                passed << chip.value;
        }
        EXPECT_EQ(passed.join(QLatin1Char(' ')), QString::fromLatin1(row.passes)) << row.invoice->id.toStdString();
        // An unknown filter value hides nothing, not even a cancelled invoice.
        EXPECT_TRUE(passesFilter(*row.invoice, QStringLiteral("something else")));
    }
    // A status is a single word, so the zero invoice has to settle on PAID even though it passes
    // the unpaid chip as well.
    EXPECT_EQ(statusWord(zero), QStringLiteral("PAID"));
    EXPECT_EQ(statusWord(gone), QStringLiteral("CANCELLED"));
    EXPECT_EQ(statusWord(taxed), QStringLiteral("PARTIAL"));
    EXPECT_EQ(statusWord(deskInvoice(QStringLiteral("u"), kDay, 10, 0)), QStringLiteral("UNPAID"));
}

TEST(KeyFigures, TheCancelledChipSumsNothingButCounts)
{
    // The cancelled bills carry 1,000 in totals and 100 in payments, so a sum that wrongly took
    // them in would show at once.
    QList<Invoice> invoices { test::cancelled(deskInvoice(QStringLiteral("a"), kDay, 700, 100)),
        test::cancelled(deskInvoice(QStringLiteral("b"), kDay, 300, 0)),
        deskInvoice(QStringLiteral("c"), kDay, 12345.6, 345.6) };
    const InvoiceDeskIndex index(invoices, {});
    DeskChoices choices;
    choices.filter = QStringLiteral("cancelled");
    KeyFigures f = derive(index, choices).figures;
    // The chip lists only cancelled bills, and these are left out of every sum, hence three zeros
    // beside a count of 2.
    EXPECT_EQ(money(f.totalInvoiced), q("₹0"));
    EXPECT_EQ(money(f.collected), q("₹0"));
    EXPECT_EQ(money(f.due), q("₹0"));
    EXPECT_EQ(f.count, 2);
    choices.filter = QStringLiteral("all");
    f = derive(index, choices).figures;
    // The one live bill provides the sums: 12,345.60 invoiced less 345.60 paid leaves 12,000.
    // Whole amounts are written without paise, the others with two decimals.
    EXPECT_EQ(money(f.totalInvoiced), q("₹12,345.60"));
    EXPECT_EQ(money(f.due), q("₹12,000"));
    // Counting ignores cancellation here too: one live bill plus two cancelled ones.
    EXPECT_EQ(f.count, 3);
}

// Two customers with two bills each, one with an item the other never bought.
InvoiceDeskIndex searchFixture()
{
    // Both names contain "green" but one alone contains "valley", which lets a query hit two
    // customers or one. The first has a ten-digit phone and therefore the key phone_9876543210.
    QList<Contact> contacts { deskContact(QStringLiteral("g"), QStringLiteral("Green Valley Stores"),
                                  QStringLiteral("98765 43210")),
        deskContact(QStringLiteral("h"), QStringLiteral("Greenfield Mart")) };
    // g2 is ten days old yet stands before w1, which is two days old. The expected view g1, h1,
    // w1, g2 therefore proves sorting by date, not just the input order.
    QList<Invoice> invoices {
        deskInvoice(QStringLiteral("g1"), kDay, 100, 0, std::nullopt, QStringLiteral("g")),
        deskInvoice(QStringLiteral("h1"), kDay.addDays(-1), 200, 0, std::nullopt, QStringLiteral("h")),
        deskInvoice(QStringLiteral("g2"), kDay.addDays(-10), 300, 300, std::nullopt, QStringLiteral("g")),
        deskInvoice(QStringLiteral("w1"), kDay.addDays(-2), 40, 40, QStringLiteral("Walk-in Customer")),
    };
    // Positions in the input list: 1 is h1 and 3 is w1, a party's bill and a walk-in sale that
    // share an item.
    invoices[1].items = { deskItem(QStringLiteral("Basmati Rice"), 2) };
    invoices[3].items = { deskItem(QStringLiteral("Basmati Rice"), 1) };
    return InvoiceDeskIndex(invoices, contacts);
}

// view.visible holds positions, not ids. They have meaning only for the index the view was derived
// from, so pass that same index. The order is kept, which lets callers check sorting as well.
std::vector<QString> visibleIds(const InvoiceDeskIndex &index, const DeskView &view)
{
    std::vector<QString> ids;
    for (int i : view.visible)
        ids.push_back(index.row(i).id);
    return ids;
}

TEST(Search, ACustomerNameShowsOnlyTheirInvoicesWithTheCard)
{
    const InvoiceDeskIndex index = searchFixture();
    DeskChoices choices;
    // A part of the name is enough, in any case: "valley" finds "Green Valley Stores" and leaves
    // out "Greenfield Mart".
    choices.searchQuery = QStringLiteral("valley");
    DeskView view = derive(index, choices);
    ASSERT_NE(view.selected, nullptr);
    EXPECT_EQ(view.selected->customerName, QStringLiteral("Green Valley Stores"));
    EXPECT_EQ(visibleIds(index, view), (std::vector<QString> { QStringLiteral("g1"), QStringLiteral("g2") }));
    // The label uses the first word of the customer's name, not all of it.
    EXPECT_EQ(view.selected->newBillLabel(), QStringLiteral("New Bill for Green"));
    EXPECT_EQ(view.selected->avatarLetter(), QStringLiteral("G"));

    // The selected key is handed back along with an emptied query, to show that a selection does
    // not outlive the search that produced it: all four invoices return.
    choices.selectedCustomerKey = view.selectedCustomerKey;
    choices.searchQuery.clear();
    view = derive(index, choices);
    EXPECT_EQ(view.selected, nullptr);
    EXPECT_FALSE(view.selectedCustomerKey) << "an empty field drops the selection";
    EXPECT_EQ(view.visible.size(), 4u);
}

// No customer name contains "basmati", so there is no profile to show and the query is matched
// against item names instead. The result may span customers: h1 belongs to a party, w1 to a
// walk-in.
TEST(Search, AnItemNameFiltersByItems)
{
    const InvoiceDeskIndex index = searchFixture();
    DeskChoices choices;
    choices.searchQuery = QStringLiteral("basmati");
    const DeskView view = derive(index, choices);
    EXPECT_TRUE(view.profiles.empty());
    EXPECT_EQ(visibleIds(index, view), (std::vector<QString> { QStringLiteral("h1"), QStringLiteral("w1") }));
}

TEST(Search, TwoMatchesGiveTheStripAndAChipSwitchesCustomer)
{
    const InvoiceDeskIndex index = searchFixture();
    DeskChoices choices;
    choices.searchQuery = QStringLiteral("green");
    DeskView view = derive(index, choices);
    ASSERT_EQ(view.profiles.size(), 2u);
    EXPECT_EQ(partyStripHeading(int(view.profiles.size()), choices.searchQuery),
        QStringLiteral("2 parties match \"green\":"));
    // Nothing is chosen yet, so the first match is taken: Green Valley Stores, which owns the
    // newest bill g1.
    EXPECT_EQ(view.selectedCustomerKey, QStringLiteral("phone_9876543210"));

    // Choosing a customer means storing the profile's key in the choices and deriving again. The
    // key is read before view is overwritten.
    choices.selectedCustomerKey = view.profiles[1]->key;
    view = derive(index, choices);
    EXPECT_EQ(view.selected->customerName, QStringLiteral("Greenfield Mart"));
    EXPECT_EQ(visibleIds(index, view), std::vector<QString> { QStringLiteral("h1") });

    // A phone typed as stored finds its customer; the filter still applies.
    choices = {};
    // The query includes the blank, as in the stored "98765 43210". Of that customer's two bills
    // g1 is unpaid and g2 is paid in full, so the paid filter leaves g2.
    choices.searchQuery = QStringLiteral("98765 4");
    choices.filter = QStringLiteral("paid");
    view = derive(index, choices);
    ASSERT_NE(view.selected, nullptr);
    EXPECT_EQ(visibleIds(index, view), std::vector<QString> { QStringLiteral("g2") });
}

// Newest first is the default, as the untouched choices show. The toggle turns round the visible
// list, with or without a search.
TEST(Search, TheToggleReversesTheList)
{
    const InvoiceDeskIndex index = searchFixture();
    DeskChoices choices;
    EXPECT_EQ(visibleIds(index, derive(index, choices)),
        (std::vector<QString> {
            QStringLiteral("g1"), QStringLiteral("h1"), QStringLiteral("w1"), QStringLiteral("g2") }));
    choices.sortNewestFirst = false;
    EXPECT_EQ(visibleIds(index, derive(index, choices)),
        (std::vector<QString> {
            QStringLiteral("g2"), QStringLiteral("w1"), QStringLiteral("h1"), QStringLiteral("g1") }));
    // Reversing applies to view.visible alone. The profile's own list of positions still starts
    // with g1, so code that reads its newest bill from the front need not know about the toggle.
    choices.searchQuery = QStringLiteral("green valley");
    const DeskView view = derive(index, choices);
    EXPECT_EQ(visibleIds(index, view), (std::vector<QString> { QStringLiteral("g2"), QStringLiteral("g1") }));
    EXPECT_EQ(index.row(view.selected->invoices.front()).id, QStringLiteral("g1")) << "the profile keeps newest first";
}

// Returns the first group's profile by value, since the index dies with this function. The list
// must not be empty, because front() needs a group, and should hold one customer, as further
// groups are ignored. Positions in the profile's invoices can no longer be looked up afterwards.
CustomerProfile profileOf(const QList<Invoice> &invoices)
{
    const InvoiceDeskIndex index(invoices, {});
    return index.groups().front().profile;
}

TEST(SummaryCard, BadgesFollowValueThenCount)
{
    // Exactly 10,000 already earns the VIP badge, with a single bill.
    EXPECT_EQ(profileOf({ deskInvoice(QStringLiteral("a"), kDay, 10000, 0, QStringLiteral("Ravi")) }).badge(),
        q("⭐ VIP Client"));
    // 5,000 + 4,999.99 = 9,999.99 stays just under the VIP value, and two bills are too few for
    // the frequent badge.
    EXPECT_EQ(profileOf({ deskInvoice(QStringLiteral("a"), kDay, 5000, 0, QStringLiteral("Ravi")),
                            deskInvoice(QStringLiteral("b"), kDay, 4999.99, 0, QStringLiteral("Ravi")) })
                  .badge(),
        q("👤 Customer"));
    // The cancelled 9,000 would lift the value from 6,000 to 15,000 and make this a VIP, so the
    // expected badge proves it is not summed. It does count as the third bill, which is what makes
    // the buyer frequent.
    const CustomerProfile three = profileOf({ deskInvoice(QStringLiteral("a"), kDay, 3000, 0, QStringLiteral("Ravi")),
        deskInvoice(QStringLiteral("b"), kDay, 3000, 0, QStringLiteral("Ravi")),
        test::cancelled(deskInvoice(QStringLiteral("c"), kDay, 9000, 0, QStringLiteral("Ravi"))) });
    EXPECT_EQ(three.badge(), q("🛒 Frequent Buyer"));
    // The average is 6,000 over the two live bills.
    EXPECT_EQ(billsCountText(three), q("3 (Avg ₹3,000)"));
}

TEST(SummaryCard, TheDueTileAlertsAboveOnePaisa)
{
    // A due of one paisa raises no alert: 10.01 less 10 comes out a hair under 0.01 in doubles.
    // The next line has a due of two paise and does alert.
    EXPECT_FALSE(dueIsAlert(profileOf({ deskInvoice(QStringLiteral("a"), kDay, 10.01, 10, QStringLiteral("R")) })));
    EXPECT_TRUE(dueIsAlert(profileOf({ deskInvoice(QStringLiteral("a"), kDay, 10.02, 10, QStringLiteral("R")) })));
}

// One age and its wording. daysBack counts back from kDay, so a negative value is a date in the
// future.
struct AgeCase
{
    const char *name;
    int daysBack;
    const char *text;
};

class RelativeDate : public ::testing::TestWithParam<AgeCase>
{
};

TEST_P(RelativeDate, ReadsTheAgeInDaysMonthsOrYears)
{
    // The time of day never matters; only the calendar dates do.
    const QDateTime when(kDay.addDays(-GetParam().daysBack), QTime(23, 59));
    // At 23:59 the moment with daysBack 0 lies after the start of kDay and still has to read
    // "Today".
    EXPECT_EQ(relativeDate(kDay, when), q(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Ages, RelativeDate,
    ::testing::Values(AgeCase { "today", 0, "Today" }, AgeCase { "yesterday", 1, "Yesterday" },
        AgeCase { "twoDays", 2, "2 days ago" }, AgeCase { "thirty", 30, "1 mos ago" },
        AgeCase { "fortyFive", 45, "1 mos ago" }, AgeCase { "yearLess1", 364, "12 mos ago" },
        AgeCase { "year", 365, "1.0 yrs ago" }, AgeCase { "fourHundred", 400, "1.1 yrs ago" },
        AgeCase { "twoDaysAhead", -2, "-2 days ago" }),
    test::CaseNamed {});

// One unpaid, one paid and one cancelled bill, so each tag of the statement appears once. The
// dates are written out instead of derived from kDay because kStatementHead contains them as text.
QList<Invoice> statementInvoices()
{
    return { deskInvoice(QStringLiteral("A1"), QDate(2025, 3, 5), 1234.5, 0, std::nullopt, QStringLiteral("c1")),
        deskInvoice(QStringLiteral("A2"), QDate(2025, 3, 1), 500, 500, std::nullopt, QStringLiteral("c1")),
        test::cancelled(
            deskInvoice(QStringLiteral("A3"), QDate(2025, 2, 20), 300, 0, std::nullopt, QStringLiteral("c1"))) };
}

const char *const kStatementHead = "Namaste Asha Traders ji,\n"
                                   "Here is your account statement from Sharma Stores:\n"
                                   "--------------------------------\n"
                                   "Total Bills: 3\n"
                                   "Lifetime Purchases: ₹1,734.50\n"
                                   "Total Paid: ₹500\n"
                                   "Reridar Due (Udhar): ₹1,234.50\n"
                                   "--------------------------------\n"
                                   "Recent Invoices:\n"
                                   "• #INV-A1 (05 Mar 2025): ₹1,234.50 [DUE: ₹1,234.50]\n"
                                   "• #INV-A2 (01 Mar 2025): ₹500 [PAID]\n"
                                   "• #INV-A3 (20 Feb 2025): ₹300 [CANCELLED]\n";

TEST(Statement, ReadsByteForByteWithTheUpiLink)
{
    // A default locale other than C exposes any formatting that relies on it, since month names or
    // digit grouping could then differ from the expected text.
    QLocale::setDefault(QLocale(QLocale::Hindi, QLocale::India));
    const InvoiceDeskIndex index(statementInvoices(),
        { deskContact(QStringLiteral("c1"), QStringLiteral("Asha Traders"), QStringLiteral("+91 98765 43210")) });
    const CustomerProfile &profile = index.groups().front().profile;
    const QString text = statementText(profile, index, QStringLiteral("Sharma Stores"), QStringLiteral("sharma@upi"));
    // The default locale is process-wide, so it is put back to C before the checks and later tests
    // do not inherit Hindi.
    QLocale::setDefault(QLocale::c());
    // The same due appears in two forms: ₹1,234.50 for the reader, and 1234.50 in the link,
    // without symbol or separators. The blank in the store name is escaped as %20.
    EXPECT_EQ(text,
        q(kStatementHead)
            + q("\nPay Reridar Due via UPI:\n"
                "upi://pay?pa=sharma@upi&pn=Sharma%20Stores&am=1234.50&cu=INR\n"
                "\nThank you for doing business with Sharma Stores!\n"));

    // The stored "+91 98765 43210" already has its country code, so the path must be 91 followed
    // by the ten digits, not 9191.
    const QUrl url = statementLink(profile, text);
    EXPECT_EQ(url.path(), QStringLiteral("/919876543210")) << "the country code is written once";
    // The statement contains the payment link with its own & signs, as well as line breaks and ₹.
    // Left unescaped, the first & would end the text parameter, so getting the full text back
    // proves the escaping.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), text);
}

// The UPI link asks for the due itself: never a rupee rounded up or down, and no link
// for a due that is less than a paisa.
TEST(Statement, TheUpiLinkAsksForTheDueToThePaisa)
{
    struct Case
    {
        double total;
        double paid;
        const char *amount; // nullptr: no payment lines
    };
    // The doubles are picked for their rounding: 0.1 + 0.2 is slightly more than 0.3 and must read
    // 0.30, and 100.40 - 100 is slightly more than 0.4. 99.999 rounds to 100 and, being whole,
    // loses its decimals like 3200. 50.004 - 50 leaves 0.004, less than a paisa, so no payment
    // lines appear.
    const Case cases[] = {
        { 1234.5, 0, "1234.50" },
        { 100.40, 100, "0.40" },
        { 0.1 + 0.2, 0, "0.30" },
        { 3200, 0, "3200" },
        { 99.999, 0, "100" },
        { 50.004, 50, nullptr },
    };
    for (const Case &c : cases) {
        const InvoiceDeskIndex index(
            { deskInvoice(QStringLiteral("A1"), kDay, c.total, c.paid, std::nullopt, QStringLiteral("c1")) },
            { deskContact(QStringLiteral("c1"), QStringLiteral("Asha Traders")) });
        const QString text = statementText(
            index.groups().front().profile, index, QStringLiteral("Sharma Stores"), QStringLiteral("sharma@upi"));
        if (!c.amount) {
            EXPECT_FALSE(text.contains(QStringLiteral("upi://"))) << c.total;
            continue;
        }
        // The match takes in the parameter before and after the amount, so 3200 cannot pass for
        // 3200.00 or for the start of a longer number.
        EXPECT_TRUE(text.contains(QStringLiteral("&am=") + QLatin1String(c.amount) + QStringLiteral("&cu=INR\n")))
            << c.total << "\n"
            << text.toStdString();
    }
}

TEST(Statement, WithoutUpiIdOrNameTheStoreIsOursAndNoPaymentLines)
{
    const InvoiceDeskIndex index(statementInvoices(),
        { deskContact(QStringLiteral("c1"), QStringLiteral("Asha Traders"), QStringLiteral("98765 4321")) });
    const CustomerProfile &profile = index.groups().front().profile;
    // The closing line follows the head directly. The due is still 1,234.50, so it is the missing
    // UPI id that removes the payment lines.
    QString expected = q(kStatementHead) + q("\nThank you for doing business with Sharma Stores!\n");
    EXPECT_EQ(statementText(profile, index, QStringLiteral("Sharma Stores"), QString()), expected);
    // Without a store name the words "our store" stand in at both places where the name occurs,
    // the opening and the closing line.
    const QString ours = statementText(profile, index, std::nullopt, std::nullopt);
    EXPECT_TRUE(ours.contains(QStringLiteral("statement from our store:\n")));
    EXPECT_TRUE(ours.endsWith(QStringLiteral("with our store!\n")));
    // "98765 4321" has nine digits, too few for a number in the path, so the link carries the text
    // alone.
    EXPECT_EQ(statementLink(profile, ours).path(), QStringLiteral("/")) << "nine digits: the user picks the chat";
}

TEST(Statement, ListsTheFiveNewestBills)
{
    QList<Invoice> invoices;
    // Seven bills, each a day older than the last, with ids 0 to 6. Five are listed, 0 to 4, which
    // makes 5 the first one left out.
    for (int n = 0; n < 7; ++n)
        invoices.append(deskInvoice(QString::number(n), kDay.addDays(-n), 10, 10, QStringLiteral("Ravi")));
    const InvoiceDeskIndex index(invoices, {});
    const QString text = statementText(index.groups().front().profile, index, QString(), QString());
    // Bullet and hash together mark a bill line, so counting them counts the listed bills.
    EXPECT_EQ(text.count(QStringLiteral("• #")), 5);
    EXPECT_TRUE(text.contains(QStringLiteral("• #INV-0 (05 Mar 2025)")));
    EXPECT_FALSE(text.contains(QStringLiteral("#INV-5")));
}

TEST(Money, ToThePaisaWithSeparators)
{
    EXPECT_EQ(money(12345.6), q("₹12,345.60"));
    EXPECT_EQ(money(0.4), q("₹0.40"));
    // Digits are grouped in threes throughout, so this reads 1,234,567 and not 12,34,567.
    EXPECT_EQ(money(1234567), q("₹1,234,567"));
    // German swaps the roles of point and comma and has its own month names, so these checks fail
    // if money or dateText use the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(dateText(QDateTime(QDate(2025, 3, 5), QTime(9, 0))), QStringLiteral("05 Mar 2025"));
    EXPECT_EQ(money(12345.6), q("₹12,345.60"));
    QLocale::setDefault(QLocale::c());
}

} // namespace
} // namespace tarvello
