// Small helpers shared by the record tests.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

namespace tarvello::test {

inline QString q(const char *text)
{
    return QString::fromUtf8(text);
}

inline QStringList keysOf(const JsonMap &map)
{
    QStringList keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

inline QStringList words(const char *spaceSeparated)
{
    return q(spaceSeparated).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A fixed "now" for readers and expiry tests.
inline QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 3, 10), QTime(12, 0));
}

} // namespace tarvello::test
