// The customer field's suggestion index.
#include "features/billing/domain/customer_suggestions.h"

namespace tarvello {

namespace {

// Between name and phone, so that a query never matches across the two.
constexpr QChar kSeparator = QChar(0x1F);

} // namespace

// The copied list shares its storage with the caller's, which is what isFor compares later.
// _folded is filled in the same order, so entry i belongs to contact i.
CustomerSuggestionIndex::CustomerSuggestionIndex(const QList<Contact> &contacts)
    : _contacts(contacts)
{
    _folded.reserve(size_t(contacts.size()));
    for (const Contact &contact : contacts) {
        QString folded = contact.name.toLower();
        if (contact.phone) {
            folded += kSeparator;
            folded += contact.phone->toLower();
        }
        _folded.push_back(std::move(folded));
    }
}

bool CustomerSuggestionIndex::isFor(const QList<Contact> &contacts) const
{
    // Compares the storage address, not the contents: a reloaded list of equal contacts gives
    // false.
    return contacts.size() == _contacts.size() && contacts.constData() == _contacts.constData();
}

QList<Contact> CustomerSuggestionIndex::match(const QString &query, int limit) const
{
    QList<Contact> found;
    const QString q = query.trimmed().toLower();
    // A blank query would match every party, and one holding the separator could match across name
    // and phone.
    if (q.isEmpty() || q.contains(kSeparator))
        return found;
    for (size_t i = 0; i < _folded.size() && found.size() < limit; ++i)
        if (_folded[i].contains(q))
            found.append(_contacts.at(qsizetype(i)));
    return found;
}

} // namespace tarvello
