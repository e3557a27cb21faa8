// The parties the counter's customer field offers while a name or phone is typed: a
// folded copy of each party's name and phone made once per loaded list, so that a query
// reads plain text and stops at the first screenful.
#pragma once

#include "core/models/contact.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <vector>

namespace tarvello {

class CustomerSuggestionIndex
{
public:
    // The most parties one query offers: the panel shows a few rows, and a code's first
    // digit ("98…") would otherwise offer every phone of the shop.
    static constexpr int kMaxSuggestions = 20;

    CustomerSuggestionIndex() = default;
    explicit CustomerSuggestionIndex(const QList<Contact> &contacts);

    // True when the index was made from this very list (the holder's shared copy).
    bool isFor(const QList<Contact> &contacts) const;
    // Parties whose name or phone contains the query (trimmed, any case), in list order,
    // at most `limit`; none for a blank query.
    QList<Contact> match(const QString &query, int limit = kMaxSuggestions) const;

private:
    QList<Contact> _contacts;
    std::vector<QString> _folded; // name, then a separator, then phone, lower case
};

} // namespace tarvello
