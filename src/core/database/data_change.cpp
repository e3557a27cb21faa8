// The change signal's record and counter.
#include "core/database/data_change.h"

#include <algorithm>

namespace tarvello {

// Builds change records and hands them to listeners. Table lists are sorted and freed of repeats,
// and an empty list matches every name. Records made by `of` keep the counter at 0; bump assigns
// the real number.
DataChange DataChange::of(std::initializer_list<const char *> names)
{
    DataChange change;
    for (const char *name : names)
        change.tables.append(QString::fromLatin1(name));
    change.tables.sort();
    change.tables.removeDuplicates();
    return change;
}

bool DataChange::touches(std::initializer_list<const char *> names) const
{
    if (isEverything())
        return true;
    return std::any_of(
        names.begin(), names.end(), [this](const char *name) { return tables.contains(QLatin1String(name)); });
}

bool DataChange::touches(const QStringList &names) const
{
    if (isEverything())
        return true;
    return std::any_of(names.begin(), names.end(), [this](const QString &name) { return tables.contains(name); });
}

void MutationNotifier::bump(const QStringList &tables)
{
    static const int registered = qRegisterMetaType<DataChange>();
    Q_UNUSED(registered);
    DataChange change;
    change.tables = tables;
    change.tables.sort();
    change.tables.removeDuplicates();
    // The atomic increment gives concurrent bumps different numbers. It comes before both signals,
    // so a listener calling value() sees at least this change.
    change.value = ++_value;
    Q_EMIT valueChanged(change.value);
    Q_EMIT changed(change);
}

} // namespace tarvello
