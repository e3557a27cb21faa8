// The desk's typed search over stored values, and the SQL functions that run it.
#include "features/invoices/data/desk_search_match.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace tarvello::invoice_desk {

namespace {

thread_local const DeskSearchContext *tCurrentSearch = nullptr;

const QString kWalkInLower = QStringLiteral("walk-in customer");

bool isAscii(const char *bytes, int size)
{
    for (int i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// `needle` (lower-cased ASCII) in `bytes` lower-cased by ASCII's rule.
bool asciiContains(const char *bytes, int size, const QByteArray &needle)
{
    const int length = int(needle.size());
    for (int at = 0; at + length <= size; ++at) {
        int n = 0;
        while (n < length && asciiLower(bytes[at + n]) == needle[n])
            ++n;
        if (n == length)
            return true;
    }
    return false;
}

// A contact id read as the holder reads it: contact_id, else customer_id.
std::optional<QString> contactIdOf(sqlite3_value *contactId, sqlite3_value *customerId)
{
    std::optional<QString> id = StoredTextSearch::text(contactId);
    return id ? id : StoredTextSearch::text(customerId);
}

const DeskSearchContext &runningSearch(sqlite3_context *context)
{
    if (!tCurrentSearch) {
        sqlite3_result_error(context, "no desk search runs on this thread", -1);
        throw std::logic_error("no desk search");
    }
    return *tCurrentSearch;
}

template<typename Test> void answerSearch(sqlite3_context *context, Test test)
{
    try {
        const DeskSearchContext &search = runningSearch(context);
        sqlite3_result_int(context, test(search) ? 1 : 0);
    } catch (const std::logic_error &) {
        // told above
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

// (invoice_number, customer_name, contact_id, customer_id, doctor_name, custom_field_value):
// whether the bill's own texts hold the query, as the desk's index joins them.
void deskText(sqlite3_context *context, int, sqlite3_value **values)
{
    answerSearch(context, [values](const DeskSearchContext &search) {
        const StoredTextSearch &find = search.search;
        if (!find.query().contains(QLatin1Char('\n'))) {
            if (find.in(values[0]) || find.in(values[1]) || find.in(values[4]) || find.in(values[5]))
                return true;
            // The card's party, looked up only where some party's name or phone holds it.
            if (search.matchingIds.isEmpty())
                return false;
            const std::optional<QString> contactId = contactIdOf(values[2], values[3]);
            return contactId && search.matchingIds.contains(*contactId);
        }
        const std::optional<QString> contactId = contactIdOf(values[2], values[3]);
        const int card = contactId ? search.parties.byId(*contactId) : -1;
        {
            // A query over two texts: the texts joined as the index joins them.
            QString text = StoredTextSearch::text(values[0]).value_or(QString());
            const auto line = [&text](const QString &field) {
                text += QLatin1Char('\n');
                text += field;
            };
            line(StoredTextSearch::text(values[1]).value_or(QString()));
            if (card >= 0) {
                const Contact &shown = search.parties.contacts().at(card);
                line(shown.name);
                line(shown.phone.value_or(QString()));
            }
            line(StoredTextSearch::text(values[4]).value_or(QString()));
            line(StoredTextSearch::text(values[5]).value_or(QString()));
            return find.in(text);
        }
    });
}

// (item_name_snapshot): whether the line's name, as the holder reads it, holds the query.
void deskLine(sqlite3_context *context, int, sqlite3_value **values)
{
    answerSearch(context, [values](const DeskSearchContext &search) {
        if (sqlite3_value_type(values[0]) == SQLITE_NULL)
            return search.search.in(QStringLiteral("Item"));
        return search.search.in(values[0]);
    });
}

// (contact_id, customer_id, customer_name): whether the bill may make its customer group
// match: its contact id or name holds the query, or a party it is grouped or shown under
// does, or it is a walk-in without a name and the query is in "Walk-in Customer".
void deskParty(sqlite3_context *context, int, sqlite3_value **values)
{
    answerSearch(context, [values](const DeskSearchContext &search) {
        const StoredTextSearch &find = search.search;
        sqlite3_value *contactId = sqlite3_value_type(values[0]) == SQLITE_NULL ? values[1] : values[0];
        if (find.in(contactId) || find.in(values[2]))
            return true;
        const int nameType = sqlite3_value_type(values[2]);
        if (search.walkInHolds
            && (nameType == SQLITE_NULL
                || ((nameType == SQLITE_TEXT || nameType == SQLITE_BLOB) && sqlite3_value_bytes(values[2]) == 0)))
            return true;
        // The parties it may be grouped or shown under, looked up only where some party's
        // name or phone holds the query.
        if (!search.matchingIds.isEmpty()) {
            const std::optional<QString> id = StoredTextSearch::text(contactId);
            if (id && search.matchingIds.contains(*id))
                return true;
        }
        if (!search.matchingNames.isEmpty()) {
            const QString name = StoredTextSearch::text(values[2]).value_or(QString()).trimmed().toLower();
            if (search.matchingNames.contains(name))
                return true;
        }
        return false;
    });
}

// (id, contact_id, customer_id, customer_name): whether the bill is of a group of the
// context's keys.
void deskMember(sqlite3_context *context, int, sqlite3_value **values)
{
    answerSearch(context, [values](const DeskSearchContext &search) {
        const std::optional<QString> id = StoredTextSearch::text(values[0]);
        if (!id)
            return false;
        return search.keys.contains(
            search.parties.identityKey(*id, contactIdOf(values[1], values[2]), StoredTextSearch::text(values[3])));
    });
}

} // namespace

StoredTextSearch::StoredTextSearch(QString query)
    : _query(std::move(query))
    , _utf8(_query.toUtf8())
    , _ascii(isAscii(_utf8.constData(), int(_utf8.size())))
{ }

bool StoredTextSearch::in(const QString &text) const
{
    return text.toLower().contains(_query);
}

bool StoredTextSearch::in(sqlite3_value *value) const
{
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL)
        return false;
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        const auto *bytes = static_cast<const char *>(
            type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(value)) : sqlite3_value_blob(value));
        const int size = sqlite3_value_bytes(value);
        if (!bytes || size == 0)
            return _query.isEmpty();
        // Plain ASCII lower-cases to ASCII, so a query that is not cannot be in it.
        if (isAscii(bytes, size))
            return _ascii && asciiContains(bytes, size, _utf8);
        return in(QString::fromUtf8(bytes, size));
    }
    return in(text(value).value_or(QString()));
}

std::optional<QString> StoredTextSearch::text(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return QString::number(qint64(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_value_double(value));
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
    default:
        return QString::fromUtf8(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
    }
}

DeskSearchContext::DeskSearchContext(const StoredTextSearch &find, const DeskParties &people)
    : search(find)
    , parties(people)
{
    partyMatches.reserve(std::size_t(people.contacts().size()));
    for (const Contact &party : people.contacts())
        partyMatches.push_back(find.in(party.name) || find.in(party.phone.value_or(QString())));
    for (const Contact &party : people.contacts()) {
        const int byId = people.byId(party.id);
        if (byId >= 0 && partyMatches[std::size_t(byId)])
            matchingIds.insert(party.id);
        const QString name = party.name.trimmed().toLower();
        const int byName = people.byName(name);
        if (byName >= 0 && partyMatches[std::size_t(byName)])
            matchingNames.insert(name);
    }
    walkInHolds = kWalkInLower.contains(find.query());
}

void defineSearchFunctions(sqlite3 *db)
{
    struct Function
    {
        const char *name;
        int arguments;
        void (*run)(sqlite3_context *, int, sqlite3_value **);
    };
    for (const Function &function :
        { Function { "tarvello_desk_text", 6, &deskText }, Function { "tarvello_desk_line", 1, &deskLine },
            Function { "tarvello_desk_party", 3, &deskParty }, Function { "tarvello_desk_member", 4, &deskMember } }) {
        // Not deterministic: the answer depends on the search running.
        const int rc = sqlite3_create_function_v2(
            db, function.name, function.arguments, SQLITE_UTF8, nullptr, function.run, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            throw std::runtime_error(std::string("Could not define the desk's search: ") + sqlite3_errstr(rc));
    }
}

SearchOnThisThread::SearchOnThisThread(const DeskSearchContext &context)
    : _previous(tCurrentSearch)
{
    tCurrentSearch = &context;
}

SearchOnThisThread::~SearchOnThisThread()
{
    tCurrentSearch = _previous;
}

} // namespace tarvello::invoice_desk
