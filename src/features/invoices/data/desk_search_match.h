// The desk's typed search over values as the books store them.
#pragma once

#include "features/invoices/domain/invoice_desk.h"

#include <QtCore/QByteArray>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_value;

namespace tarvello::invoice_desk {

// Whether a field, read as the sales holder reads it (a number as its text, bytes as
// text) and lower-cased, contains the query: the desk's search rule without a copy of the
// field where it is plain ASCII.
class StoredTextSearch
{
public:
    explicit StoredTextSearch(QString query); // trimmed and lower-cased

    const QString &query() const { return _query; }
    bool in(const QString &text) const;
    // Null never holds it.
    bool in(sqlite3_value *value) const;
    // The value as the holder reads a text field; none for null.
    static std::optional<QString> text(sqlite3_value *value);

private:
    QString _query;
    QByteArray _utf8;
    bool _ascii = true;
};

// What the desk's search functions read while one search runs on this thread.
struct DeskSearchContext
{
    DeskSearchContext(const StoredTextSearch &search, const DeskParties &parties);

    const StoredTextSearch &search;
    const DeskParties &parties;
    // Per party: whether its name or phone holds the query.
    std::vector<bool> partyMatches;
    // The ids and the names (trimmed and lower-cased) that find a party whose name or phone
    // holds the query; empty when no party's does.
    QSet<QString> matchingIds;
    QSet<QString> matchingNames;
    bool walkInHolds = false; // "Walk-in Customer" holds the query
    // The customer groups whose bills are read whole.
    QSet<QString> keys;
};

// Makes the search functions known to the connection (tarvello_desk_text, _line, _party and
// _member; see the source); they read the context of the search running on their thread.
void defineSearchFunctions(sqlite3 *db);

// Sets the context of the search running on this thread while it lives.
class SearchOnThisThread
{
public:
    explicit SearchOnThisThread(const DeskSearchContext &context);
    ~SearchOnThisThread();
    SearchOnThisThread(const SearchOnThisThread &) = delete;
    SearchOnThisThread &operator=(const SearchOnThisThread &) = delete;

private:
    const DeskSearchContext *_previous;
};

} // namespace tarvello::invoice_desk
