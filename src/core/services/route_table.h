// The route table: every location of the application, the access guard and the
// forwarding entries, resolved to the chain of entries whose pages a location shows.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tarvello {

// A location taken apart: path, query (first value per key) and path parameters.
struct RouteMatch
{
    QString location;
    QString path;
    QHash<QString, QString> query;
    QHash<QString, QString> pathParams;
    QVariant extra;

    std::optional<QString> queryValue(const QString &key) const;
    // The first of `keys` present in the query.
    std::optional<QString> firstQueryValue(std::initializer_list<const char *> keys) const;
};

// Which screen a page shows and what the entry passes to it.
struct ScreenRequest
{
    QString screenName;
    QVariantMap args;
};

// A builder's refusal of an extra of the wrong type; the page shows the error panel.
class RouteArgumentError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct RouteEntry
{
    QString pattern; // full path, ":name" for a path parameter
    QString parent; // the pattern of the entry this one stacks on; empty at the top
    int branch = -1; // shell branch 0..4; -1 outside the shell
    // Null for entries with no screen of their own.
    std::function<ScreenRequest(const RouteMatch &)> screen;
    std::function<std::optional<QString>(const RouteMatch &)> redirect;
};

// The sign-in values the guard reads.
struct GuardState
{
    bool isLoggedIn = false;
    bool onboardingCompleted = false;
    // Who is at the counter. Nobody signed in (after a switch of user or a member's
    // revocation): only the lock screen opens.
    bool counterSignedOut = false;
    // A staff member, not the owner, is signed in: the owner's own screens are refused
    // unless the master PIN was given for them (ownerApproved).
    bool staffSession = false;
    bool ownerApproved = false;
    // Whether the person at the counter holds a permission key; empty allows every key.
    std::function<bool(const QString &key)> allows;
};

// What a navigation ends on: the final location and its entry chain (outermost first),
// or an error for the not-found page.
struct RouteResolution
{
    RouteMatch match;
    QList<const RouteEntry *> chain;
    int redirects = 0;
    QString error;
    bool ok() const { return error.isEmpty() && !chain.isEmpty(); }
    const RouteEntry *leaf() const { return chain.isEmpty() ? nullptr : chain.last(); }
};

class RouteTable
{
public:
    static constexpr int maxRedirects = 5;

    // Hooks into state holders the builders consult. Both optional.
    struct Lookups
    {
        // A contact loaded by the contact holder, by id (nothing when not loaded).
        std::function<std::optional<QVariant>(const QString &)> findLoadedContact;
        // The built-in legal policy for a key: title and content.
        std::function<std::optional<std::pair<QString, QString>>(const std::optional<QString> &)> legalPolicy;
    };

    explicit RouteTable(Lookups lookups = {});
    explicit RouteTable(QList<RouteEntry> entries)
        : _entries(std::move(entries))
    { }

    const QList<RouteEntry> &entries() const { return _entries; }
    const RouteEntry *entry(const QString &pattern) const;

    // The access guard on a location's path and query: the replacement location, or
    // nothing when the location passes.
    static std::optional<QString> guard(const RouteMatch &match, const GuardState &state);

    // The permission keys a path needs (all of them), and whether only the owner may open
    // it. Paths below a listed one need what it needs.
    static QStringList requiredPermissions(const QString &path);
    static bool isOwnerOnly(const QString &path);
    // Whether the person at the counter may open the path (the sign-in rules aside).
    static bool mayOpen(const QString &path, const GuardState &state);

    static RouteMatch parse(const QString &location, const QVariant &extra = {});
    // The entry chain matching a path (empty when none matches).
    QList<const RouteEntry *> matchPath(const QString &path, QHash<QString, QString> *params) const;
    // Runs the guard and the forwarding entries until the location settles, at most
    // `maxRedirects` times, refusing a location already passed in the same navigation.
    RouteResolution resolve(const QString &location, const QVariant &extra, const GuardState &state) const;

    // The location a shell branch opens on the first time.
    static QString branchRoot(int branch);

    // Whether an extra holds a record of the given type name ("Contact", "Invoice", ...).
    static bool extraIs(const QVariant &extra, const char *typeName);

private:
    QList<RouteEntry> _entries;
};

} // namespace tarvello
