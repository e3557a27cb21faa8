// Small helpers shared by the record tests.
#pragma once

#include "core/utils/json_map.h"

#include "support/test_support.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

namespace tarvello::test {

// A map form from JSON text.
inline JsonMap parse(const char *json)
{
    return JsonMap::parse(json);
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
