// A calendar in a small dialog for the party screens' date fields.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>

#include <functional>

class QWidget;

namespace tarvello::parties_style {

// Opens a calendar over `parent` on `initial` (held within `first`..`last`); `picked`
// runs with the date activated (Return or a double click); dismissing changes nothing.
void pickDate(QWidget *parent, const QString &objectName, const QString &title, QDate initial, QDate first, QDate last,
    std::function<void(QDate)> picked);

} // namespace tarvello::parties_style
