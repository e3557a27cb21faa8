// Lenient reads of record maps.
#include "core/utils/json_map.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello {

namespace {

// Reads values out of JSON maps without assuming their shape, and converts text between QString
// and JSON. The keyed readers start from one lookup that treats a missing key, a null value and a
// map that is no object alike; each then accepts the types it can use and otherwise gives its
// fallback, nothing or an empty list. Numeric reads share one conversion for numeric text. The
// pointers handed out point into the caller's map and own nothing.
const JsonMap *find(const JsonMap &map, const char *key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<double> numberOf(const JsonMap &value)
{
    if (value.is_boolean())
        return std::nullopt;
    if (value.is_number()) {
        const double d = value.get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

} // namespace

JsonMap toJson(const QString &text)
{
    return JsonMap(text.toStdString());
}

JsonMap toJson(const std::optional<QString> &text)
{
    // A present but empty text stays "", so readOptionalString can still tell it from null.
    return text ? JsonMap(text->toStdString()) : JsonMap(nullptr);
}

QString toQString(const JsonMap &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number_float())
        return QString::number(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

std::string toStdString(const QString &text)
{
    return text.toStdString();
}

QString fromStdString(const std::string &text)
{
    return QString::fromStdString(text);
}

QString readString(const JsonMap &map, const char *key, const QString &fallback)
{
    const JsonMap *value = find(map, key);
    // Numbers and booleans come back as text, 12 as "12"; a present empty string is returned as it
    // is, not replaced by the fallback.
    if (!value || value->is_object() || value->is_array())
        return fallback;
    return toQString(*value);
}

std::optional<QString> readOptionalString(const JsonMap &map, const char *key)
{
    const JsonMap *value = find(map, key);
    if (!value || value->is_object() || value->is_array())
        return std::nullopt;
    return toQString(*value);
}

double readDouble(const JsonMap &map, const char *key, double fallback)
{
    return readOptionalDouble(map, key).value_or(fallback);
}

std::optional<double> readOptionalDouble(const JsonMap &map, const char *key)
{
    const JsonMap *value = find(map, key);
    return value ? numberOf(*value) : std::nullopt;
}

qint64 readInt(const JsonMap &map, const char *key, qint64 fallback)
{
    const JsonMap *value = find(map, key);
    if (!value)
        return fallback;
    // Integers are taken directly because a detour through double would lose digits above 2^53.
    if (value->is_number_integer())
        return value->get<qint64>();
    const auto number = numberOf(*value);
    // Up to 9.0e15 a double holds every whole number exactly and the cast below stays in range.
    // The fraction is cut, not rounded: "12.9" gives 12 and -2.7 gives -2.
    if (!number || std::abs(*number) > 9.0e15)
        return fallback;
    return static_cast<qint64>(std::trunc(*number));
}

bool readBool(const JsonMap &map, const char *key, bool fallback)
{
    const JsonMap *value = find(map, key);
    if (!value)
        return fallback;
    if (value->is_boolean())
        return value->get<bool>();
    // Any non-zero number counts as true, so 2 is true while the text "2" ends at the fallback.
    if (value->is_number())
        return value->get<double>() != 0.0;
    if (value->is_string()) {
        const QString text = QString::fromStdString(value->get<std::string>()).trimmed().toLower();
        if (text == QStringLiteral("true") || text == QStringLiteral("1"))
            return true;
        if (text == QStringLiteral("false") || text == QStringLiteral("0"))
            return false;
    }
    return fallback;
}

QStringList readStringList(const JsonMap &map, const char *key)
{
    QStringList list;
    const JsonMap *value = find(map, key);
    if (!value || !value->is_array())
        return list;
    for (const JsonMap &item : *value) {
        if (item.is_string())
            list.append(QString::fromStdString(item.get<std::string>()));
    }
    return list;
}

const JsonMap *readObject(const JsonMap &map, const char *key)
{
    const JsonMap *value = find(map, key);
    return value && value->is_object() ? value : nullptr;
}

const JsonMap *readArray(const JsonMap &map, const char *key)
{
    const JsonMap *value = find(map, key);
    return value && value->is_array() ? value : nullptr;
}

} // namespace tarvello
