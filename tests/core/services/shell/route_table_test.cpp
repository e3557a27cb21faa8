// The route table: guard, forwarding entries, redirect bound and what entries hand over.
#include "core/services/route_table.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace tarvello::route_test {
// Stand-ins for the records routes hand over as extras.
struct Contact
{
    QString id;
};
struct Invoice
{
    QString number;
};
struct Product
{
    QString id;
};
} // namespace tarvello::route_test

// Q_DECLARE_METATYPE specialises a Qt template, so it stands outside any namespace, uses the full
// names and comes before the first QVariant::fromValue on these structs.
Q_DECLARE_METATYPE(tarvello::route_test::Contact)
Q_DECLARE_METATYPE(tarvello::route_test::Invoice)
Q_DECLARE_METATYPE(tarvello::route_test::Product)

using namespace tarvello;

namespace {

// Two flags are enough to steer the guard: { false, false } ends at /login, { true, false } at
// /onboarding, and { true, true } lets pages open. The staff and counter fields keep their
// defaults, so `onboarded` also stands for the owner in the access tests further down.
const GuardState signedOut { false, false };
const GuardState newAccount { true, false };
const GuardState onboarded { true, true };

// One row of the guard table. Both locations are plain ASCII C strings, read with fromLatin1, and
// `expected` includes the query, so a lost or added parameter fails the row.
struct GuardCase
{
    const char *location;
    GuardState state;
    const char *expected; // final location
};

class GuardTest : public ::testing::TestWithParam<GuardCase>
{
};

TEST_P(GuardTest, SettlesOn)
{
    const GuardCase &c = GetParam();
    const RouteTable table;
    // resolve() runs the guard and follows the forwarding entries, so `match.location` is where
    // navigation ends, not what was asked for. The ASSERT stops the row before a failed
    // resolution's match is read.
    const RouteResolution r = table.resolve(QString::fromLatin1(c.location), {}, c.state);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.match.location, QString::fromLatin1(c.expected)) << c.location;
}

// For an onboarded user, /login and /onboarding lead on to the location carried in `from`,
// `redirect` or `target`: /login?from=/items ends at /items. A carried value that is empty, or
// that names /splash or /login, gives / instead, which keeps the user from being sent back to an
// entry page. A trailing slash makes no difference to forwarding. Locations recur between rows, so
// the name generator also gets the row index, as GoogleTest needs distinct names.
INSTANTIATE_TEST_SUITE_P(Table, GuardTest,
    ::testing::Values(GuardCase { "/items", signedOut, "/login" },
        GuardCase { "/more/legal?doc=privacy", signedOut, "/more/legal?doc=privacy" },
        GuardCase { "/legal", signedOut, "/legal" }, GuardCase { "/splash", signedOut, "/splash" },
        GuardCase { "/login", signedOut, "/login" }, GuardCase { "/onboarding", signedOut, "/login" },
        GuardCase { "/app-lock", signedOut, "/login" }, GuardCase { "/finance/add", signedOut, "/login" },
        GuardCase { "/finance/add", newAccount, "/onboarding" }, GuardCase { "/login", newAccount, "/onboarding" },
        GuardCase { "/onboarding", newAccount, "/onboarding" }, GuardCase { "/splash", newAccount, "/splash" },
        GuardCase { "/login?from=/items", onboarded, "/items" }, GuardCase { "/login?from=/splash", onboarded, "/" },
        GuardCase { "/login?from=", onboarded, "/" }, GuardCase { "/login", onboarded, "/" },
        GuardCase { "/onboarding?redirect=/reports", onboarded, "/reports" },
        GuardCase { "/login?target=/login", onboarded, "/" }, GuardCase { "/app-lock", onboarded, "/app-lock" },
        GuardCase { "/items/expiry", onboarded, "/items/expiry" },
        // forwarding entries
        GuardCase { "/customers", onboarded, "/finance/contacts?tab=customers" },
        GuardCase { "/expenses", onboarded, "/reports?tab=expenses" },
        GuardCase { "/finance/expenses", onboarded, "/reports?tab=expenses" },
        GuardCase { "/finance/expenses/", onboarded, "/reports?tab=expenses" },
        GuardCase { "/finance", onboarded, "/reports" }, GuardCase { "/finance/", onboarded, "/reports" },
        GuardCase { "/inventory", onboarded, "/items" }, GuardCase { "/billing", onboarded, "/finance/add" },
        GuardCase { "/parties", onboarded, "/finance/contacts" },
        GuardCase { "/contacts", onboarded, "/finance/contacts" },
        GuardCase { "/keyboard-shortcuts", onboarded, "/profile/shortcuts" },
        GuardCase { "/finance/expenses/add", onboarded, "/finance/expenses/add" },
        GuardCase { "/finance/purchases", onboarded, "/finance/purchases" },
        // the guard comes before the forwarding entries
        GuardCase { "/customers", signedOut, "/login" }),
    [](const ::testing::TestParamInfo<GuardCase> &row) { return test::paramCaseName(row.index, row.param.location); });

TEST(RouteTable, ChainsStackChildrenOnParents)
{
    const RouteTable table;
    const RouteResolution r = table.resolve(QStringLiteral("/items/expiry/returns"), {}, onboarded);
    ASSERT_TRUE(r.ok());
    QStringList patterns;
    // The chain runs from the outermost entry to the leaf, so the order of the patterns is checked
    // as well as their presence.
    for (const RouteEntry *entry : r.chain)
        patterns.append(entry->pattern);
    EXPECT_EQ(patterns,
        (QStringList {
            QStringLiteral("/items"), QStringLiteral("/items/expiry"), QStringLiteral("/items/expiry/returns") }));
    EXPECT_EQ(r.leaf()->branch, 2);
    const RouteResolution expense = table.resolve(QStringLiteral("/finance/expenses/add"), {}, onboarded);
    ASSERT_TRUE(expense.ok());
    // The three entries are /finance, /finance/expenses and /finance/expenses/add. The first two
    // forward elsewhere when they are the destination, but as parents of a deeper location they
    // must only take their place in the chain.
    EXPECT_EQ(expense.chain.size(), 3);
    EXPECT_FALSE(expense.chain.first()->screen); // /finance adds no page
    // The parent's builder is given the leaf's match, which has no `tab` in its query, and must
    // still supply "expenses". That is the same tab the forwarding of /finance/expenses leads to.
    EXPECT_EQ(expense.chain[1]->screen(expense.match).args.value(QStringLiteral("tab")), QStringLiteral("expenses"));
}

TEST(RouteTable, UnknownLocationIsNotFound)
{
    const RouteTable table;
    // An onboarded state is used so that the guard does not redirect first and hide the missing
    // entry. The error has to name the location that was asked for.
    const RouteResolution r = table.resolve(QStringLiteral("/settings/company"), {}, onboarded);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("/settings/company")));
}

QList<RouteEntry> hops(int count)
{
    // /h0 -> /h1 -> ... -> /h<count>, which has a screen.
    QList<RouteEntry> entries;
    // Each pass adds one entry with a redirect and no screen. hops(2) gives /h0 to /h1, /h1 to
    // /h2, and then /h2 with the "End" screen, so reaching the screen from /h0 takes exactly
    // `count` redirects. `next` is captured by value because the lambda outlives the loop pass
    // that made it.
    for (int i = 0; i < count; ++i) {
        const QString next = QStringLiteral("/h%1").arg(i + 1);
        entries.append({ QStringLiteral("/h%1").arg(i), {}, -1, {},
            [next](const RouteMatch &) { return std::optional<QString>(next); } });
    }
    entries.append({ QStringLiteral("/h%1").arg(count), {}, -1,
        [](const RouteMatch &) {
            return ScreenRequest { QStringLiteral("End"), {} };
        },
        {} });
    return entries;
}

TEST(RouteTable, FiveRedirectsAreTheMost)
{
    // Both sides of the bound are tried: /h0 to /h5 takes five redirects and opens, while /h0 to
    // /h6 would take a sixth and fails with its own error text.
    const RouteResolution five = RouteTable(hops(5)).resolve(QStringLiteral("/h0"), {}, onboarded);
    EXPECT_TRUE(five.ok()) << five.error.toStdString();
    EXPECT_EQ(five.redirects, 5);
    const RouteResolution six = RouteTable(hops(6)).resolve(QStringLiteral("/h0"), {}, onboarded);
    EXPECT_FALSE(six.ok());
    EXPECT_TRUE(six.error.startsWith(QStringLiteral("too many redirects")));
}

TEST(RouteTable, RedirectLoopStops)
{
    // /a leads to /b and /b back to /a, so a location repeats after two redirects, well within the
    // bound. The error must therefore speak of a loop and not of too many redirects.
    QList<RouteEntry> entries {
        { QStringLiteral("/a"), {}, -1, {},
            [](const RouteMatch &) { return std::optional<QString>(QStringLiteral("/b")); } },
        { QStringLiteral("/b"), {}, -1, {},
            [](const RouteMatch &) { return std::optional<QString>(QStringLiteral("/a")); } },
    };
    const RouteResolution r = RouteTable(entries).resolve(QStringLiteral("/a"), {}, onboarded);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("redirect loop")));
    EXPECT_LE(r.redirects, RouteTable::maxRedirects);
}

// Resolves as an onboarded user and runs the leaf's builder. Anything the builder throws passes
// through to the caller, which the EXPECT_NO_THROW checks below depend on. The check is an EXPECT
// because GoogleTest's ASSERT macros cannot be used in a function that returns a value.
ScreenRequest screenAt(const RouteTable &table, const QString &location, const QVariant &extra = {})
{
    const RouteResolution r = table.resolve(location, extra, onboarded);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return r.leaf()->screen(r.match);
}

TEST(RouteTable, EntriesHandOverWhatTheyPass)
{
    const RouteTable table;
    // The contacts builder turns the tab name into a number: "vendors" becomes 2, and an unknown
    // name such as "x" falls back to 0 without failing.
    EXPECT_EQ(
        screenAt(table, QStringLiteral("/finance/contacts?tab=vendors")).args.value(QStringLiteral("initialTab")), 2);
    EXPECT_EQ(screenAt(table, QStringLiteral("/finance/contacts?tab=x")).args.value(QStringLiteral("initialTab")), 0);
    // A string extra becomes the customer name, while the barcode comes from the query after
    // percent-decoding, so 8901%20234 arrives as "8901 234".
    const ScreenRequest counter
        = screenAt(table, QStringLiteral("/finance/add?barcode=8901%20234"), QStringLiteral("Walk-in"));
    EXPECT_EQ(counter.args.value(QStringLiteral("customerName")), QStringLiteral("Walk-in"));
    EXPECT_EQ(counter.args.value(QStringLiteral("barcode")), QStringLiteral("8901 234"));
    // An invoice extra takes precedence over the query: the barcode given in the same location is
    // left out of the arguments altogether.
    const ScreenRequest withInvoice = screenAt(table, QStringLiteral("/finance/add?barcode=1"),
        QVariant::fromValue(route_test::Invoice { QStringLiteral("INV-1") }));
    EXPECT_TRUE(withInvoice.args.contains(QStringLiteral("invoice")));
    EXPECT_FALSE(withInvoice.args.contains(QStringLiteral("barcode")));
    const ScreenRequest purchase = screenAt(table, QStringLiteral("/finance/purchases/add"),
        QVariant::fromValue(route_test::Contact { QStringLiteral("s1") }));
    EXPECT_EQ(purchase.screenName, QStringLiteral("AddPurchaseScreen"));
    EXPECT_TRUE(purchase.args.contains(QStringLiteral("supplier")));
    // When several return parameters are present, `redirect` wins: over `target` here on /splash,
    // and over `from` on /app-lock in the next check.
    EXPECT_EQ(screenAt(table, QStringLiteral("/splash?redirect=/items&target=/x"))
                  .args.value(QStringLiteral("targetLocation")),
        QStringLiteral("/items"));
    EXPECT_EQ(screenAt(table, QStringLiteral("/app-lock?from=/a&redirect=/b")).args.value(QStringLiteral("redirect")),
        QStringLiteral("/b"));
    // Here `section` is handed over as text under `initialTab`, whereas the contacts page puts a
    // number under the same argument name.
    EXPECT_EQ(screenAt(table, QStringLiteral("/profile/edit?section=bank")).args.value(QStringLiteral("initialTab")),
        QStringLiteral("bank"));
    EXPECT_EQ(screenAt(table, QStringLiteral("/finance/contacts/add?type=vendor")).args.value(QStringLiteral("type")),
        QStringLiteral("vendor"));
    // An unrecognised type is dropped, not passed on, so the check is that the key is absent and
    // not that its value is empty.
    EXPECT_FALSE(
        screenAt(table, QStringLiteral("/finance/contacts/add?type=friend")).args.contains(QStringLiteral("type")));
    const ScreenRequest smart
        = screenAt(table, QStringLiteral("/items/smart-add"), QVariantMap { { QStringLiteral("docxOnly"), true } });
    EXPECT_TRUE(smart.args.value(QStringLiteral("docxOnly")).toBool());
}

TEST(RouteTable, ContactPageFallsBackToTheDirectory)
{
    // A table built without lookups cannot find any contact, so a contact's own location shows the
    // list in place of the detail page.
    const RouteTable unloaded;
    EXPECT_EQ(
        screenAt(unloaded, QStringLiteral("/finance/contacts/c9")).screenName, QStringLiteral("ContactListScreen"));
    RouteTable::Lookups lookups;
    // Stands in for the loaded contacts. It knows only "c9" and returns nullopt for other ids,
    // which is the answer that must lead to the list screen.
    lookups.findLoadedContact = [](const QString &id) -> std::optional<QVariant> {
        if (id == QLatin1String("c9"))
            return QVariant::fromValue(route_test::Contact { id });
        return std::nullopt;
    };
    const RouteTable loaded(lookups);
    EXPECT_EQ(
        screenAt(loaded, QStringLiteral("/finance/contacts/c9")).screenName, QStringLiteral("ContactDetailScreen"));
    EXPECT_EQ(screenAt(loaded, QStringLiteral("/finance/contacts/zz")).screenName, QStringLiteral("ContactListScreen"));
    // "add" fits the place of a contact id too. If it were taken as one, the lookup would return
    // nullopt and the list would appear, so this pins that the literal entry is preferred.
    EXPECT_EQ(screenAt(loaded, QStringLiteral("/finance/contacts/add")).screenName, QStringLiteral("AddContactScreen"));
}

TEST(RouteTable, WrongExtraTypesAreRefused)
{
    const RouteTable table;
    // Resolving does not check the type of the extra. The error is raised when the leaf's builder
    // runs, so only that call is inside EXPECT_THROW.
    const auto throws = [&table](const char *location, const QVariant &extra) {
        const RouteResolution r = table.resolve(QString::fromLatin1(location), extra, onboarded);
        EXPECT_THROW(r.leaf()->screen(r.match), RouteArgumentError) << location;
    };
    // The edit page takes a product, so a contact is refused even though the query holds an id;
    // the EXPECT_NO_THROW below opens the same location with a product. For /items/smart-review,
    // both a lone product and a list with a wrong element are refused.
    throws("/items/edit?id=4", QVariant::fromValue(route_test::Contact {}));
    throws("/finance/invoices/edit", QStringLiteral("INV-1"));
    throws("/items/smart-review", QVariant::fromValue(route_test::Product {}));
    throws("/items/smart-review", QVariantList { QStringLiteral("not an item") });
    EXPECT_NO_THROW(screenAt(table, QStringLiteral("/items/edit?id=4"), QVariant::fromValue(route_test::Product {})));
    // the other builders ignore an unexpected extra
    EXPECT_NO_THROW(screenAt(table, QStringLiteral("/finance/contacts/add"), 42));
}

TEST(RouteTable, LegalBuilder)
{
    RouteTable::Lookups lookups;
    // The key is the `type` from the query, or an empty optional when there is none. Comparing an
    // empty optional with a string gives false, so a missing key takes the "Terms" branch.
    lookups.legalPolicy = [](const std::optional<QString> &key) -> std::optional<std::pair<QString, QString>> {
        if (key == QStringLiteral("refund"))
            return std::pair { QStringLiteral("Refund Policy"), QStringLiteral("Refunds within 7 days.") };
        return std::pair { QStringLiteral("Terms"), QStringLiteral("Terms text.") };
    };
    const RouteTable table(lookups);
    const ScreenRequest refund = screenAt(table, QStringLiteral("/legal?type=refund"));
    EXPECT_EQ(refund.args.value(QStringLiteral("title")), QStringLiteral("Refund Policy"));
    EXPECT_EQ(refund.args.value(QStringLiteral("content")), QStringLiteral("Refunds within 7 days."));
    // Content in the extra wins over the lookup, which would have answered "Terms" here. As the
    // map has no title, the general one is used.
    const ScreenRequest own = screenAt(
        table, QStringLiteral("/legal"), QVariantMap { { QStringLiteral("content"), QStringLiteral("Hello") } });
    EXPECT_EQ(own.args.value(QStringLiteral("title")), QStringLiteral("Legal & Policies"));
    EXPECT_EQ(own.args.value(QStringLiteral("content")), QStringLiteral("Hello"));
}

} // namespace

namespace {

// A staff member holding every key but `withheld`.
GuardState memberWithout(const QString &withheld)
{
    GuardState state { true, true };
    // This field and `allows` are what set a staff member apart from `onboarded`, which has the
    // same two leading flags but opens the owner's screens.
    state.staffSession = true;
    state.allows = [withheld](const QString &key) { return key != withheld; };
    return state;
}

struct AccessCase
{
    const char *key;
    // An empty list is valid: the test's loop then has nothing to run, as in the
    // can_view_financials row.
    std::vector<const char *> refused; // locations a member without the key cannot open
};

class AccessGuardTest : public ::testing::TestWithParam<AccessCase>
{
};

// A refusal is a redirect to / and not an error, so ok() holds in both halves. The second half
// shows that the missing key, and nothing else about the member, caused the refusal.
TEST_P(AccessGuardTest, AMemberWithoutTheKeyIsSentHome)
{
    const AccessCase &c = GetParam();
    const RouteTable table;
    const QString key = QString::fromLatin1(c.key);
    for (const char *location : c.refused) {
        const RouteResolution without = table.resolve(QString::fromLatin1(location), {}, memberWithout(key));
        ASSERT_TRUE(without.ok()) << without.error.toStdString();
        EXPECT_EQ(without.match.location, QStringLiteral("/")) << location;
        // With the key (and every other) the location opens as it did.
        const RouteResolution with = table.resolve(QString::fromLatin1(location), {}, memberWithout(QString()));
        ASSERT_TRUE(with.ok()) << with.error.toStdString();
        // Compared with / and not with `location`, because some rows forward: /billing ends at
        // /finance/add even when it is allowed.
        EXPECT_NE(with.match.location, QStringLiteral("/")) << location;
    }
}

// A location listed under two keys needs both: /items/expiry/returns is refused without
// can_edit_inventory and also without can_view_purchase_price. Forwarding entries are listed
// beside their destinations, such as /inventory with /items, so that a short location cannot get
// around a key. The keys double as test names, so they must be unique and contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, AccessGuardTest,
    ::testing::Values(AccessCase { "can_view_pos", { "/finance/add", "/billing", "/finance/invoices/edit?id=7" } },
        AccessCase { "can_view_inventory", { "/items", "/items/expiry", "/inventory", "/items/edit?id=4" } },
        AccessCase {
            "can_edit_inventory", { "/items/add", "/items/edit?id=4", "/items/smart-add", "/items/expiry/returns" } },
        AccessCase {
            "can_view_purchase_price", { "/finance/purchases", "/finance/purchases/add", "/items/expiry/returns" } },
        AccessCase { "can_view_financials", {} },
        AccessCase { "can_view_contacts", { "/finance/contacts", "/customers", "/parties", "/finance/contacts/add" } },
        AccessCase { "can_view_reports", { "/reports", "/reports?tab=gst", "/expenses", "/finance" } },
        AccessCase {
            "can_manage_settings", { "/profile/edit?tab=profile", "/profile/shortcuts", "/keyboard-shortcuts" } }),
    [](const ::testing::TestParamInfo<AccessCase> &row) { return std::string(row.param.key); });

TEST(AccessGuard, OnlyTheOwnerOpensTheTeamAndSecurityScreens)
{
    const RouteTable table;
    // This member holds every key and is still sent home from these four screens, so no key can
    // open them. The owner reaches each one unchanged.
    GuardState member = memberWithout(QString());
    for (const char *location : { "/team", "/more/team", "/security", "/more/security" }) {
        EXPECT_EQ(table.resolve(QString::fromLatin1(location), {}, member).match.location, QStringLiteral("/"))
            << location;
        EXPECT_EQ(
            table.resolve(QString::fromLatin1(location), {}, onboarded).match.location, QString::fromLatin1(location));
    }
    // A member who gave the master PIN for them opens them; nobody at the counter does not.
    GuardState approved = member;
    approved.ownerApproved = true;
    // Copied from `approved` so that both flags are set at once. The signed-out counter must win,
    // giving /app-lock and not the approved screen.
    GuardState nobody = approved;
    nobody.counterSignedOut = true;
    for (const char *location : { "/team", "/more/security" }) {
        EXPECT_EQ(
            table.resolve(QString::fromLatin1(location), {}, approved).match.location, QString::fromLatin1(location));
        EXPECT_EQ(table.resolve(QString::fromLatin1(location), {}, nobody).match.location, QStringLiteral("/app-lock"));
    }
    // Home and the rest of More stay open to everyone.
    for (const char *location : { "/", "/more", "/more/help", "/profile" })
        EXPECT_EQ(
            table.resolve(QString::fromLatin1(location), {}, member).match.location, QString::fromLatin1(location));
}

TEST(AccessGuard, WithNobodyAtTheCounterOnlyTheLockScreenOpens)
{
    const RouteTable table;
    GuardState nobody { true, true };
    nobody.counterSignedOut = true;
    nobody.allows = [](const QString &) { return false; };
    // Even / leads to /app-lock here, although it is where a refused member is normally sent.
    for (const char *location : { "/", "/finance/add", "/more", "/team" })
        EXPECT_EQ(table.resolve(QString::fromLatin1(location), {}, nobody).match.location, QStringLiteral("/app-lock"))
            << location;
    // The lock screen must be let through as it is. Redirecting it to itself would loop, and
    // dropping its query would lose the place to return to after unlocking.
    EXPECT_EQ(table.resolve(QStringLiteral("/app-lock?redirect=/items"), {}, nobody).match.location,
        QStringLiteral("/app-lock?redirect=/items"));
    // Signing out of the account still wins.
    nobody.isLoggedIn = false;
    // With both conditions true the login check decides, so it has to come before the counter
    // check in the guard.
    EXPECT_EQ(table.resolve(QStringLiteral("/"), {}, nobody).match.location, QStringLiteral("/login"));
}

} // namespace
