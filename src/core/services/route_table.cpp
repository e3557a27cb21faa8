// The application's locations, the access guard and the redirect loop.
#include "core/services/route_table.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <algorithm>

namespace tarvello {
namespace {

// A request without arguments, for screens that take nothing from the location or the value handed
// over.
ScreenRequest plain(const char *screenName)
{
    return ScreenRequest { QString::fromLatin1(screenName), {} };
}

// The returned function keeps the pointer and not a copy of the text, so the name has to outlive
// the table; the string literals used below do.
std::function<ScreenRequest(const RouteMatch &)> screenOnly(const char *screenName)
{
    return [screenName](const RouteMatch &) { return plain(screenName); };
}

// Forwards without looking at the match. The target is returned as written, so a query on the old
// location is dropped, while the extra value survives because resolve() passes the same one to
// each hop. Like screenOnly(), it stores only the pointer.
std::function<std::optional<QString>(const RouteMatch &)> forwardTo(const char *target)
{
    return [target](const RouteMatch &) { return std::optional<QString>(QString::fromLatin1(target)); };
}

// Forwards only the entry's own exact location (with or without a final slash).
std::function<std::optional<QString>(const RouteMatch &)> forwardExact(const char *path, const char *target)
{
    // Needed for entries that are also parents. resolve() asks each entry of the chain for a
    // redirect, so an unconditional one on "/finance" would carry "/finance/purchases" away to the
    // reports too. Here that path differs from the entry's own and the answer is nothing.
    return [path, target](const RouteMatch &match) -> std::optional<QString> {
        const QString own = QString::fromLatin1(path);
        if (match.path == own || match.path == own + QLatin1Char('/'))
            return QString::fromLatin1(target);
        return std::nullopt;
    };
}

// Gives one map type for both kinds a caller may hand over. The stored type is compared exactly,
// so anything else gives an empty map; use isMap() first where an empty map and a wrong type must
// be told apart.
QVariantMap extraMap(const QVariant &extra)
{
    if (extra.metaType().id() == QMetaType::QVariantMap)
        return extra.toMap();
    if (extra.metaType().id() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = extra.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return {};
}

bool isMap(const QVariant &extra)
{
    return extra.metaType().id() == QMetaType::QVariantMap || extra.metaType().id() == QMetaType::QVariantHash;
}

// Ends the building of a screen by throwing RouteArgumentError, so callers need no return after
// it. An invalid value is named "nothing" because it has no type name to show. The three texts go
// into one arg() call, so a percent sign in the location is not taken for a placeholder.
[[noreturn]] void wrongExtra(const char *expected, const QVariant &extra, const QString &location)
{
    const QString got = extra.isValid() ? QString::fromLatin1(extra.metaType().name()) : QStringLiteral("nothing");
    throw RouteArgumentError(QStringLiteral("Expected %1 as the value handed to %2, got %3")
                                 .arg(QString::fromLatin1(expected), location, got)
                                 .toStdString());
}

} // namespace

// Tells an absent key from one with an empty value: "?tab=" gives an empty string, no "tab" at all
// gives nothing.
std::optional<QString> RouteMatch::queryValue(const QString &key) const
{
    const auto it = query.constFind(key);
    if (it == query.constEnd())
        return std::nullopt;
    return *it;
}

// The order of the keys decides, not their order in the location. A key that is present but empty
// ends the search as well: with from, redirect in that order, "?redirect=/items&from=" gives the
// empty text.
std::optional<QString> RouteMatch::firstQueryValue(std::initializer_list<const char *> keys) const
{
    for (const char *key : keys) {
        if (auto value = queryValue(QLatin1String(key)))
            return value;
    }
    return std::nullopt;
}

// Compares type names, so this code can recognise model types without including them. The plain
// name and a name ending in "::" plus the wanted one both pass: "tarvello::Contact" is a
// "Contact", "OldContact" is not. It must stay static, since the builders below call it from
// lambdas that capture nothing.
bool RouteTable::extraIs(const QVariant &extra, const char *typeName)
{
    if (!extra.isValid())
        return false;
    const QByteArray name = extra.metaType().name();
    const QByteArray wanted(typeName);
    return name == wanted || name.endsWith(QByteArray(QByteArray("::") + wanted));
}

// Fills the table once. The lookups are copied into the lambdas that need them, because the
// parameter is gone by the time a screen is built.
RouteTable::RouteTable(Lookups lookups)
{
    // Shared by "/legal" and "/more/legal". The value handed over comes first; the policy lookup
    // fills in only what it left open.
    const auto legal = [legalPolicy = lookups.legalPolicy](const RouteMatch &match) {
        const QVariantMap extra = extraMap(match.extra);
        const std::optional<QString> key = match.firstQueryValue({ "doc", "type", "policy" });
        std::optional<QString> title;
        std::optional<QString> content;
        if (extra.contains(QStringLiteral("title")))
            title = extra.value(QStringLiteral("title")).toString();
        if (extra.contains(QStringLiteral("content")))
            content = extra.value(QStringLiteral("content")).toString();
        // An empty content counts as missing and starts the lookup. If content was handed over
        // without a title, there is no lookup and the title becomes the general one.
        if ((!content || content->isEmpty()) && legalPolicy) {
            if (const auto policy = legalPolicy(key)) {
                content = policy->second;
                // A title handed over is kept, even when the text below it comes from the lookup.
                if (!title)
                    title = policy->first;
            }
        }
        return ScreenRequest { QStringLiteral("LegalContentScreen"),
            { { QStringLiteral("title"), title.value_or(QStringLiteral("Legal & Policies")) },
                { QStringLiteral("content"), content.value_or(QString()) } } };
    };
    const auto findContact = lookups.findLoadedContact;

    // Each entry gives its pattern, parent pattern, branch (-1 outside the five branches), screen
    // builder and redirect; an entry without a builder is there for its redirect. The order
    // matters, as matchPath() takes the first fit: "/finance/contacts/add" has to stand before
    // "/finance/contacts/:id", or "add" would be read as a contact id. A parent must be spelled
    // exactly like the pattern it names, since entry() looks it up by text.
    _entries = {
        { QStringLiteral("/splash"), {}, -1,
            [](const RouteMatch &m) {
                QVariantMap args;
                // Three spellings of the target are accepted, in the same order as in guard(), so
                // a link works the same way for the splash and the login.
                if (auto target = m.firstQueryValue({ "from", "redirect", "target" }))
                    args.insert(QStringLiteral("targetLocation"), *target);
                return ScreenRequest { QStringLiteral("SplashScreen"), args };
            },
            {} },
        { QStringLiteral("/legal"), {}, -1, legal, {} },
        { QStringLiteral("/login"), {}, -1, screenOnly("LoginScreen"), {} },
        { QStringLiteral("/onboarding"), {}, -1, screenOnly("OnboardingWizardScreen"), {} },
        { QStringLiteral("/app-lock"), {}, -1,
            [](const RouteMatch &m) {
                QVariantMap args;
                // Here "redirect" goes before "from", the reverse of the splash: with both
                // present, "?from=/more&redirect=/items" gives "/items".
                if (auto next = m.firstQueryValue({ "redirect", "from" }))
                    args.insert(QStringLiteral("redirect"), *next);
                return ScreenRequest { QStringLiteral("AppLockScreen"), args };
            },
            {} },
        { QStringLiteral("/security"), {}, -1, screenOnly("SecuritySettingsScreen"), {} },
        { QStringLiteral("/keyboard-shortcuts"), {}, -1, {}, forwardTo("/profile/shortcuts") },
        { QStringLiteral("/team"), {}, -1, screenOnly("TeamManagementScreen"), {} },
        { QStringLiteral("/inventory"), {}, -1, {}, forwardTo("/items") },
        { QStringLiteral("/billing"), {}, -1, {}, forwardTo("/finance/add") },
        { QStringLiteral("/contacts"), {}, -1, {}, forwardTo("/finance/contacts") },
        { QStringLiteral("/parties"), {}, -1, {}, forwardTo("/finance/contacts") },
        { QStringLiteral("/customers"), {}, -1, {}, forwardTo("/finance/contacts?tab=customers") },
        { QStringLiteral("/expenses"), {}, -1, {}, forwardTo("/reports?tab=expenses") },

        // Branch 0: Home.
        { QStringLiteral("/"), {}, 0, screenOnly("DashboardScreen"), {} },
        { QStringLiteral("/reports"), QStringLiteral("/"), 0,
            [](const RouteMatch &m) {
                QVariantMap args;
                if (auto tab = m.queryValue(QStringLiteral("tab")))
                    args.insert(QStringLiteral("tab"), *tab);
                return ScreenRequest { QStringLiteral("ReportsScreen"), args };
            },
            {} },
        { QStringLiteral("/finance/contacts"), QStringLiteral("/"), 0,
            [](const RouteMatch &m) {
                const QString tab = m.queryValue(QStringLiteral("tab")).value_or(QString());
                // Any tab other than these two, including none, opens the first one. The redirect
                // from "/customers" relies on the word "customers" here.
                const int initialTab = tab == QLatin1String("customers") ? 1 : tab == QLatin1String("vendors") ? 2 : 0;
                return ScreenRequest { QStringLiteral("ContactListScreen"),
                    { { QStringLiteral("initialTab"), initialTab } } };
            },
            {} },
        { QStringLiteral("/finance/contacts/add"), QStringLiteral("/finance/contacts"), 0,
            [](const RouteMatch &m) {
                QVariantMap args;
                // A value of another type is ignored and not refused, so the screen then opens
                // without a contact.
                if (extraIs(m.extra, "Contact"))
                    args.insert(QStringLiteral("contact"), m.extra);
                const QString type = m.queryValue(QStringLiteral("type")).value_or(QString());
                // Only the two known words are passed on, so the screen never receives an unknown
                // type from a typed location.
                if (type == QLatin1String("vendor") || type == QLatin1String("customer"))
                    args.insert(QStringLiteral("type"), type);
                return ScreenRequest { QStringLiteral("AddContactScreen"), args };
            },
            {} },
        { QStringLiteral("/finance/contacts/:id"), QStringLiteral("/finance/contacts"), 0,
            [findContact](const RouteMatch &m) {
                // A contact handed over is shown as it is and saves the lookup. Only a location
                // opened without one, such as a typed "/finance/contacts/42", goes through the id.
                if (extraIs(m.extra, "Contact"))
                    return ScreenRequest { QStringLiteral("ContactDetailScreen"),
                        { { QStringLiteral("contact"), m.extra } } };
                if (findContact) {
                    if (auto contact = findContact(m.pathParams.value(QStringLiteral("id"))))
                        return ScreenRequest { QStringLiteral("ContactDetailScreen"),
                            { { QStringLiteral("contact"), *contact } } };
                }
                // Not loaded (or no such contact): the directory rather than an error.
                return ScreenRequest { QStringLiteral("ContactListScreen"), { { QStringLiteral("initialTab"), 0 } } };
            },
            {} },

        // Branch 1: POS.
        { QStringLiteral("/finance/add"), {}, 1,
            [](const RouteMatch &m) {
                QVariantMap args { { QStringLiteral("editMode"), false } };
                // A bill or a quotation conversion settles the whole form: both go under the same
                // argument, and the early return means that a barcode in the query is not added.
                if (extraIs(m.extra, "Invoice") || extraIs(m.extra, "QuotationConversion")) {
                    args.insert(QStringLiteral("invoice"), m.extra);
                    return ScreenRequest { QStringLiteral("AddInvoiceScreen"), args };
                }
                if (extraIs(m.extra, "Contact")) {
                    args.insert(QStringLiteral("contact"), m.extra);
                } else if (m.extra.metaType().id() == QMetaType::QString) {
                    args.insert(QStringLiteral("customerName"), m.extra.toString());
                } else if (isMap(m.extra)) {
                    const QVariantMap map = extraMap(m.extra);
                    // Each value in the map is checked by itself, and one of the wrong type is
                    // dropped without an error while the other still counts.
                    if (extraIs(map.value(QStringLiteral("contact")), "Contact"))
                        args.insert(QStringLiteral("contact"), map.value(QStringLiteral("contact")));
                    if (map.value(QStringLiteral("customerName")).metaType().id() == QMetaType::QString)
                        args.insert(QStringLiteral("customerName"), map.value(QStringLiteral("customerName")));
                }
                // Reached by every case except the bill above, so a scanned code can come together
                // with a contact or a name.
                if (auto barcode = m.queryValue(QStringLiteral("barcode")))
                    args.insert(QStringLiteral("barcode"), *barcode);
                return ScreenRequest { QStringLiteral("AddInvoiceScreen"), args };
            },
            {} },

        // Branch 2: Inventory.
        { QStringLiteral("/items"), {}, 2, screenOnly("ProductListScreen"), {} },
        { QStringLiteral("/items/expiry"), QStringLiteral("/items"), 2, screenOnly("ExpiryManagementScreen"), {} },
        { QStringLiteral("/items/expiry/returns"), QStringLiteral("/items/expiry"), 2,
            screenOnly("SupplierReturnLookupScreen"), {} },
        { QStringLiteral("/items/add"), QStringLiteral("/items"), 2,
            [](const RouteMatch &) {
                return ScreenRequest { QStringLiteral("AddProductScreen"), { { QStringLiteral("editMode"), false } } };
            },
            {} },
        { QStringLiteral("/items/edit"), QStringLiteral("/items"), 2,
            [](const RouteMatch &m) {
                // Stricter than the add screen: nothing or a null value is fine, but a value of
                // the wrong type throws, so an edit cannot start from the wrong object unnoticed.
                if (m.extra.isValid() && !m.extra.isNull() && !extraIs(m.extra, "Product"))
                    wrongExtra("a Product", m.extra, m.path);
                QVariantMap args { { QStringLiteral("editMode"), true } };
                if (auto id = m.queryValue(QStringLiteral("id")))
                    args.insert(QStringLiteral("productId"), *id);
                return ScreenRequest { QStringLiteral("AddProductScreen"), args };
            },
            {} },
        { QStringLiteral("/items/smart-add"), QStringLiteral("/items"), 2,
            [](const RouteMatch &m) {
                QVariantMap args { { QStringLiteral("docxOnly"), false } };
                // A bare contact means the supplier and switches docxOnly on. To name a supplier
                // without that, hand over a map.
                if (extraIs(m.extra, "Contact")) {
                    args.insert(QStringLiteral("supplier"), m.extra);
                    args.insert(QStringLiteral("docxOnly"), true);
                } else if (isMap(m.extra)) {
                    const QVariantMap map = extraMap(m.extra);
                    if (extraIs(map.value(QStringLiteral("supplier")), "Contact"))
                        args.insert(QStringLiteral("supplier"), map.value(QStringLiteral("supplier")));
                    const QVariant flag = map.value(QStringLiteral("docxOnly"));
                    // Only a stored bool that is true counts. The text "true" or the number 1
                    // gives false, although QVariant could convert them.
                    args.insert(QStringLiteral("docxOnly"), flag.metaType().id() == QMetaType::Bool && flag.toBool());
                }
                return ScreenRequest { QStringLiteral("SmartAddScreen"), args };
            },
            {} },
        { QStringLiteral("/items/smart-review"), QStringLiteral("/items"), 2,
            [](const RouteMatch &m) {
                QVariantMap args;
                if (isMap(m.extra)) {
                    const QVariantMap map = extraMap(m.extra);
                    // A map without "items" gives an empty list, so the argument is present in
                    // each of the cases that do not throw.
                    args.insert(QStringLiteral("items"), map.value(QStringLiteral("items"), QVariantList()));
                    if (map.contains(QStringLiteral("metadata")))
                        args.insert(QStringLiteral("metadata"), map.value(QStringLiteral("metadata")));
                    if (map.contains(QStringLiteral("supplier")))
                        args.insert(QStringLiteral("supplier"), map.value(QStringLiteral("supplier")));
                } else if (!m.extra.isValid() || m.extra.isNull()) {
                    args.insert(QStringLiteral("items"), QVariantList());
                } else if (m.extra.metaType().id() == QMetaType::QVariantList) {
                    const QVariantList items = m.extra.toList();
                    // One foreign element refuses the whole list; nothing is passed on in part.
                    for (const QVariant &item : items) {
                        if (!extraIs(item, "SmartExtractedItem"))
                            wrongExtra("a list of SmartExtractedItem", m.extra, m.path);
                    }
                    args.insert(QStringLiteral("items"), items);
                } else {
                    wrongExtra("a list of SmartExtractedItem", m.extra, m.path);
                }
                return ScreenRequest { QStringLiteral("SmartReviewScreen"), args };
            },
            {} },

        // Branch 3: Invoices.
        { QStringLiteral("/finance/invoices"), {}, 3, screenOnly("InvoiceListScreen"), {} },
        { QStringLiteral("/finance/invoices/edit"), QStringLiteral("/finance/invoices"), 3,
            [](const RouteMatch &m) {
                // After this test a value that is present is known to be an Invoice, which is why
                // the line below needs only the test for presence.
                if (m.extra.isValid() && !m.extra.isNull() && !extraIs(m.extra, "Invoice"))
                    wrongExtra("an Invoice", m.extra, m.path);
                QVariantMap args { { QStringLiteral("editMode"), true } };
                if (m.extra.isValid() && !m.extra.isNull())
                    args.insert(QStringLiteral("invoice"), m.extra);
                if (auto id = m.queryValue(QStringLiteral("id")))
                    args.insert(QStringLiteral("invoiceId"), *id);
                return ScreenRequest { QStringLiteral("AddInvoiceScreen"), args };
            },
            {} },

        // Branch 4: More.
        { QStringLiteral("/more"), {}, 4, screenOnly("MoreScreen"), {} },
        { QStringLiteral("/more/help"), QStringLiteral("/more"), 4, screenOnly("HelpCenterScreen"), {} },
        { QStringLiteral("/more/legal"), QStringLiteral("/more"), 4, legal, {} },
        { QStringLiteral("/more/team"), QStringLiteral("/more"), 4, screenOnly("TeamManagementScreen"), {} },
        { QStringLiteral("/more/security"), QStringLiteral("/more"), 4, screenOnly("SecuritySettingsScreen"), {} },
        { QStringLiteral("/more/gemini-key"), QStringLiteral("/more"), 4, screenOnly("GeminiKeyScreen"), {} },
        { QStringLiteral("/more/migrate-data"), QStringLiteral("/more"), 4,
            screenOnly("MigrationSourceSelectionScreen"), {} },
        { QStringLiteral("/profile"), {}, 4, screenOnly("ProfileScreen"), {} },
        { QStringLiteral("/profile/edit"), QStringLiteral("/profile"), 4,
            [](const RouteMatch &m) {
                QVariantMap args;
                if (auto tab = m.firstQueryValue({ "tab", "section" }))
                    args.insert(QStringLiteral("initialTab"), *tab);
                return ScreenRequest { QStringLiteral("EditProfileScreen"), args };
            },
            {} },
        { QStringLiteral("/profile/shortcuts"), QStringLiteral("/profile"), 4, screenOnly("KeyboardShortcutsScreen"),
            {} },
        { QStringLiteral("/finance"), {}, 4, {}, forwardExact("/finance", "/reports") },
        { QStringLiteral("/finance/expenses"), QStringLiteral("/finance"), 4,
            [](const RouteMatch &) {
                // Used when the entry stands in a chain as the parent of "/finance/expenses/add";
                // its redirect gives nothing there. Opened directly, the location is forwarded to
                // the reports before this is needed.
                return ScreenRequest { QStringLiteral("ReportsScreen"),
                    { { QStringLiteral("tab"), QStringLiteral("expenses") } } };
            },
            forwardExact("/finance/expenses", "/reports?tab=expenses") },
        { QStringLiteral("/finance/expenses/add"), QStringLiteral("/finance/expenses"), 4,
            screenOnly("AddExpenseScreen"), {} },
        { QStringLiteral("/finance/purchases"), QStringLiteral("/finance"), 4, screenOnly("PurchasesListScreen"), {} },
        { QStringLiteral("/finance/purchases/add"), QStringLiteral("/finance/purchases"), 4,
            [](const RouteMatch &m) {
                QVariantMap args;
                if (extraIs(m.extra, "Contact"))
                    args.insert(QStringLiteral("supplier"), m.extra);
                return ScreenRequest { QStringLiteral("AddPurchaseScreen"), args };
            },
            {} },
    };
}

// Compares the pattern text itself, so ":id" is found only when written as ":id"; real paths go
// through matchPath(). The pointer refers into the table and is good only as long as the table
// lives unchanged.
const RouteEntry *RouteTable::entry(const QString &pattern) const
{
    for (const RouteEntry &candidate : _entries) {
        if (candidate.pattern == pattern)
            return &candidate;
    }
    return nullptr;
}

// Any number outside 0 to 4 gives home, including the -1 of entries that belong to no branch.
QString RouteTable::branchRoot(int branch)
{
    static const QStringList roots { QStringLiteral("/"), QStringLiteral("/finance/add"), QStringLiteral("/items"),
        QStringLiteral("/finance/invoices"), QStringLiteral("/more") };
    return roots.value(branch, QStringLiteral("/"));
}

// Splits at the first question mark only and keeps the full text in match.location. A location
// without a path, such as "?tab=x", counts as "/". Path parameters are not known yet; resolve()
// fills them through matchPath().
RouteMatch RouteTable::parse(const QString &location, const QVariant &extra)
{
    RouteMatch match;
    match.location = location;
    match.extra = extra;
    const qsizetype question = location.indexOf(QLatin1Char('?'));
    match.path = question < 0 ? location : location.left(question);
    if (match.path.isEmpty())
        match.path = QStringLiteral("/");
    if (question >= 0) {
        const QUrlQuery query(location.mid(question + 1));
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
            // The first of several equal keys wins: "?tab=a&tab=b" gives "a".
            if (!match.query.contains(key))
                match.query.insert(key, value);
        }
    }
    return match;
}

namespace {

// Cuts at whole segments: "/items/add" is below "/items", "/items-old" is not. Reading the
// character after the prefix is within range, because equal texts have already been accepted and a
// longer path is all that is left.
bool isAtOrBelow(const QString &path, QLatin1String prefix)
{
    return path == prefix || (path.startsWith(prefix) && path.at(prefix.size()) == QLatin1Char('/'));
}

} // namespace

// Gives the keys that must all be held for a path. The first rule that fits decides and keys are
// not collected from several rules, so a narrower prefix has to stand before the wider one: with
// "/items" first, "/items/add" would need only the right to view.
QStringList RouteTable::requiredPermissions(const QString &path)
{
    // Most specific first; the counter's keys are the same for a new and a stored bill.
    static const std::pair<QLatin1String, QStringList> rules[] = {
        { QLatin1String("/finance/add"), { QStringLiteral("can_view_pos") } },
        { QLatin1String("/billing"), { QStringLiteral("can_view_pos") } },
        { QLatin1String("/finance/invoices/edit"), { QStringLiteral("can_view_pos") } },
        { QLatin1String("/items/add"), { QStringLiteral("can_view_inventory"), QStringLiteral("can_edit_inventory") } },
        { QLatin1String("/items/edit"),
            { QStringLiteral("can_view_inventory"), QStringLiteral("can_edit_inventory") } },
        { QLatin1String("/items/smart-add"),
            { QStringLiteral("can_view_inventory"), QStringLiteral("can_edit_inventory") } },
        { QLatin1String("/items/smart-review"),
            { QStringLiteral("can_view_inventory"), QStringLiteral("can_edit_inventory") } },
        // Supplier returns show the purchase lines at their purchase rates.
        { QLatin1String("/items/expiry/returns"),
            { QStringLiteral("can_view_inventory"), QStringLiteral("can_edit_inventory"),
                QStringLiteral("can_view_purchase_price") } },
        { QLatin1String("/items"), { QStringLiteral("can_view_inventory") } },
        { QLatin1String("/inventory"), { QStringLiteral("can_view_inventory") } },
        { QLatin1String("/finance/contacts"), { QStringLiteral("can_view_contacts") } },
        { QLatin1String("/contacts"), { QStringLiteral("can_view_contacts") } },
        { QLatin1String("/parties"), { QStringLiteral("can_view_contacts") } },
        { QLatin1String("/customers"), { QStringLiteral("can_view_contacts") } },
        { QLatin1String("/reports"), { QStringLiteral("can_view_reports") } },
        { QLatin1String("/expenses"), { QStringLiteral("can_view_reports") } },
        { QLatin1String("/finance/expenses"), { QStringLiteral("can_view_reports") } },
        // Purchase bills are costs from top to bottom.
        { QLatin1String("/finance/purchases"), { QStringLiteral("can_view_purchase_price") } },
        { QLatin1String("/profile/edit"), { QStringLiteral("can_manage_settings") } },
        { QLatin1String("/profile/shortcuts"), { QStringLiteral("can_manage_settings") } },
        { QLatin1String("/keyboard-shortcuts"), { QStringLiteral("can_manage_settings") } },
        { QLatin1String("/more/migrate-data"), { QStringLiteral("can_manage_settings") } },
    };
    // Tested exactly and not as a rule, because a "/finance" prefix would also cover
    // "/finance/invoices", which has no rule of its own and needs no key.
    if (path == QLatin1String("/finance") || path == QLatin1String("/finance/"))
        return { QStringLiteral("can_view_reports") };
    for (const auto &[prefix, keys] : rules) {
        if (isAtOrBelow(path, prefix))
            return keys;
    }
    // No rule means no key. Home depends on this: guard() sends refused locations to "/", which
    // must always pass.
    return {};
}

// Both ways to each screen are listed, the direct one and the one under "/more". A new alias for
// one of them has to be added here too, or staff could reach it without the owner's approval.
bool RouteTable::isOwnerOnly(const QString &path)
{
    return isAtOrBelow(path, QLatin1String("/team")) || isAtOrBelow(path, QLatin1String("/more/team"))
        || isAtOrBelow(path, QLatin1String("/security")) || isAtOrBelow(path, QLatin1String("/more/security"));
}

bool RouteTable::mayOpen(const QString &path, const GuardState &state)
{
    // Comes before all other tests: with nobody signed in at the counter, even home is closed and
    // only the lock screen is left.
    if (state.counterSignedOut)
        return path == QLatin1String("/app-lock");
    // Applies before the rights and without them, so a staff session needs the owner's approval
    // even where state.allows is not set.
    if (state.staffSession && isOwnerOnly(path) && !state.ownerApproved)
        return false;
    // Without a function to ask, the permission keys are not checked at all.
    if (!state.allows)
        return true;
    const QStringList keys = requiredPermissions(path);
    // Every key is required. For a path without a rule the list is empty, and all_of is then true.
    return std::all_of(keys.cbegin(), keys.cend(), [&state](const QString &key) { return state.allows(key); });
}

// Gives the location to go to instead, or nothing if the path may stay. The order is the rule:
// public pages, then the account, then onboarding, then the person at the counter. Each step
// relies on the ones before it, and resolve() runs the guard again on each target, so a target is
// never opened unchecked.
std::optional<QString> RouteTable::guard(const RouteMatch &match, const GuardState &state)
{
    const QString &path = match.path;
    if (path == QLatin1String("/splash") || path.startsWith(QLatin1String("/legal"))
        || path.startsWith(QLatin1String("/more/legal")))
        return std::nullopt;
    if (!state.isLoggedIn)
        return path == QLatin1String("/login") ? std::nullopt : std::optional<QString>(QStringLiteral("/login"));
    // Reached only when logged in. Everything but the onboarding itself leads there, the login
    // page included.
    if (!state.onboardingCompleted) {
        return path == QLatin1String("/onboarding") ? std::nullopt
                                                    : std::optional<QString>(QStringLiteral("/onboarding"));
    }
    // Someone who is logged in and set up has no business here any more and goes on to the wanted
    // location, or home. A target that is empty, the login or the splash also leads home.
    if (path == QLatin1String("/login") || path == QLatin1String("/onboarding")) {
        const std::optional<QString> target = match.firstQueryValue({ "from", "redirect", "target" });
        if (!target || target->isEmpty() || *target == QLatin1String("/login") || *target == QLatin1String("/splash"))
            return QStringLiteral("/");
        return *target;
    }
    // The person at the counter: nobody signed in goes to the lock screen, and a location
    // their rights do not cover gives way to home, which everyone may open.
    if (!mayOpen(path, state)) {
        if (state.counterSignedOut)
            return QStringLiteral("/app-lock");
        return QStringLiteral("/");
    }
    return std::nullopt;
}

// Finds the first entry that fits and returns it with its parents, outermost first:
// "/finance/contacts/42" gives "/", "/finance/contacts" and "/finance/contacts/:id", with id = 42.
// An unknown path gives an empty list and leaves `params` untouched.
QList<const RouteEntry *> RouteTable::matchPath(const QString &path, QHash<QString, QString> *params) const
{
    // Empty parts are skipped on both sides, so "/items/" fits "/items", and "/" fits only the
    // home pattern, both having no segments.
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const RouteEntry &candidate : _entries) {
        const QStringList pattern = candidate.pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Lengths must agree, so a pattern never fits a longer path, and the loop below can use
        // one index for both lists.
        if (pattern.size() != segments.size())
            continue;
        QHash<QString, QString> found;
        bool same = true;
        for (qsizetype i = 0; i < pattern.size() && same; ++i) {
            // A part starting with a colon takes any segment and stores it under the name without
            // the colon.
            if (pattern[i].startsWith(QLatin1Char(':')))
                found.insert(pattern[i].mid(1), segments[i]);
            else
                same = pattern[i] == segments[i];
        }
        if (!same)
            continue;
        QList<const RouteEntry *> chain { &candidate };
        // Climbs by the parent's pattern until an entry has none. A parent missing from the table
        // ends the chain there and is not an error.
        for (QString parent = candidate.parent; !parent.isEmpty();) {
            const RouteEntry *up = entry(parent);
            if (!up)
                break;
            chain.prepend(up);
            parent = up->parent;
        }
        // Written only after a full fit, so segments collected from a pattern that failed later
        // never reach the caller.
        if (params)
            *params = found;
        return chain;
    }
    return {};
}

// Follows redirects until a location stays put. "/customers" passes the guard, its entry forwards
// to "/finance/contacts?tab=customers", that one is guarded in its turn and stays: one redirect
// and a chain of home and contacts. On failure `error` is set and the chain is empty. Screens are
// not built here, so a wrong extra value does not throw at this point.
RouteResolution RouteTable::resolve(const QString &location, const QVariant &extra, const GuardState &state) const
{
    RouteResolution result;
    QStringList passed { location };
    QString current = location;
    for (;;) {
        // Parsed anew on each round, so query and path parameters of an earlier hop do not leak
        // into the final match.
        result.match = parse(current, extra);
        std::optional<QString> next = guard(result.match, state);
        if (!next) {
            // Matched only when the guard has no objection; an unknown location is therefore
            // reported only to someone who may go there, and others are sent on first.
            result.chain = matchPath(result.match.path, &result.match.pathParams);
            if (result.chain.isEmpty()) {
                result.error = QStringLiteral("no routes for location: ") + current;
                return result;
            }
            // Asks from the outermost parent inwards, and the first target found wins over those
            // further in.
            for (const RouteEntry *step : std::as_const(result.chain)) {
                if (step->redirect) {
                    next = step->redirect(result.match);
                    if (next)
                        break;
                }
            }
        }
        if (!next)
            return result;
        // The chain belongs to the location being left. Clearing it here also keeps it out of the
        // two error results below.
        result.chain.clear();
        // Redirects from the guard and from the table share this count, and exactly maxRedirects
        // of them are allowed.
        if (++result.redirects > maxRedirects) {
            result.error = QStringLiteral("too many redirects: ") + passed.join(QStringLiteral(" => "))
                + QStringLiteral(" => ") + *next;
            return result;
        }
        // Compares whole locations with their queries, so "/reports" and "/reports?tab=expenses"
        // count as different stops. The starting location is in the list from the beginning, which
        // also catches a redirect to itself.
        if (passed.contains(*next)) {
            result.error = QStringLiteral("redirect loop detected: ") + passed.join(QStringLiteral(" => "))
                + QStringLiteral(" => ") + *next;
            return result;
        }
        passed.append(*next);
        current = *next;
    }
}

} // namespace tarvello
