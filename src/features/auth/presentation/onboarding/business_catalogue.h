// The fixed lists of the business-details pickers: seven operating models and sixteen
// trades, and the category search.
#pragma once

#include <QtCore/QString>

#include <vector>

namespace tarvello {

struct BusinessTypeItem
{
    QString label;
    QString description;
    QString icon;
};

struct BusinessCategoryItem
{
    QString label;
    QString description;
    QString icon;
    QString searchText; // lower-case words separated by blanks
};

const std::vector<BusinessTypeItem> &businessTypes();
const std::vector<BusinessCategoryItem> &businessCategories();

// The categories that `search` finds, in list order: all of them for a blank search,
// else those whose label, search text or description contains the trimmed search,
// ignoring case.
std::vector<BusinessCategoryItem> matchingCategories(const QString &search);

// True when `text`, trimmed, is one of the listed type labels.
bool isListedBusinessType(const QString &text);

} // namespace tarvello
