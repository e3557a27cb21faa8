// Reading and writing the values of record maps.
#include "core/models/record_fields.h"

#include "core/utils/date_text.h"
#include "core/utils/number_text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello::fields {

namespace {

// Gives the record readers one shared treatment of map values. Reading starts at valueOf, which
// makes an absent key and a null look alike; text, strictNumber and isNumberOne build on it,
// isoDateTime goes through text, and strictInteger falls back on strictNumber. Only the strict
// readers raise an error for a wrong kind of value, worded with the help of kindName. The
// functions ending in Json go the other way and produce the values that records store.
QString kindName(const JsonMap &value)
{
    if (value.is_string())
        return QStringLiteral("a text");
    if (value.is_boolean())
        return QStringLiteral("a true/false value");
    if (value.is_array())
        return QStringLiteral("a list");
    if (value.is_object())
        return QStringLiteral("a map");
    if (value.is_binary())
        return QStringLiteral("a byte array");
    return QStringLiteral("an unexpected value");
}

} // namespace

// The pointer leads into `map` itself, so it is valid only while that map lives and the entry
// stays in place. Do not call this on a temporary and keep the result.
const JsonMap *valueOf(const JsonMap &map, const char *key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Tells a key stored with null from a key that is missing, which valueOf cannot do.
bool hasKey(const JsonMap &map, const char *key)
{
    return map.is_object() && map.contains(key);
}

QString textForm(const JsonMap &value)
{
    if (value.is_string())
        return fromStdString(value.get_ref<const std::string &>());
    // is_number_integer is also true for unsigned values, so these need their own getter: anything
    // above 9223372036854775807 would not survive a conversion to qint64.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? QString::number(value.get<quint64>())
                                          : QString::number(value.get<qint64>());
    if (value.is_number_float())
        return numberText(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_binary()) {
        const auto &bytes = value.get_binary();
        return QString::fromUtf8(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    }
    // Malformed UTF-8 inside the structure is replaced, since dump would otherwise throw.
    if (value.is_array() || value.is_object())
        return fromStdString(value.dump(-1, ' ', false, JsonMap::error_handler_t::replace));
    return {};
}

std::optional<QString> text(const JsonMap &map, const char *key)
{
    const JsonMap *value = valueOf(map, key);
    if (!value)
        return std::nullopt;
    return textForm(*value);
}

QString text(const JsonMap &map, const char *key, const QString &fallback)
{
    return text(map, key).value_or(fallback);
}

std::optional<double> strictNumber(const JsonMap &map, const char *key, const char *record)
{
    const JsonMap *value = valueOf(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number()) {
        throw RecordFormatError(QStringLiteral("The %1 record holds %2 under \"%3\" where a number belongs.")
                                    .arg(QLatin1String(record), kindName(*value), QLatin1String(key))
                                    .toStdString());
    }
    // Integers are widened to double here, and above 2^53 they may be rounded.
    const double number = value->get<double>();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<qint64> strictInteger(const JsonMap &map, const char *key, const char *record)
{
    const JsonMap *value = valueOf(map, key);
    // Signed integers are returned directly, without the detour through double, and so keep every
    // digit. Unsigned ones, which is how the JSON parser stores non-negative integers, take the
    // path below.
    if (value && value->is_number_integer() && !value->is_number_unsigned())
        return value->get<qint64>();
    const auto number = strictNumber(map, key, record);
    // The limit lies just under 2^53 (about 9.007e15), so whole numbers that pass are exact and
    // the cast cannot overflow. After that 2.9 becomes 2 and -2.9 becomes -2.
    if (!number || std::abs(*number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(*number));
}

bool isNumberOne(const JsonMap &map, const char *key)
{
    const JsonMap *value = valueOf(map, key);
    return value && value->is_number() && value->get<double>() == 1.0;
}

// Going through the text form means a number under a date key raises no error; its digits are
// simply offered to the date parser.
std::optional<QDateTime> isoDateTime(const JsonMap &map, const char *key)
{
    const auto stored = text(map, key);
    if (!stored)
        return std::nullopt;
    return parseIsoDateTime(*stored);
}

JsonMap dateTimeJson(const QDateTime &value)
{
    return toJson(isoDateTimeText(value));
}

JsonMap dateTimeJson(const std::optional<QDateTime> &value)
{
    return value ? dateTimeJson(*value) : JsonMap(nullptr);
}

JsonMap flagJson(bool value)
{
    return JsonMap(value ? 1 : 0);
}

// The value stays a floating-point JSON number even when whole, so 5 is dumped as 5.0 and reads
// back as the same kind.
JsonMap numberJson(double value)
{
    return JsonMap(value);
}

JsonMap numberJson(const std::optional<double> &value)
{
    return value ? JsonMap(*value) : JsonMap(nullptr);
}

JsonMap integerJson(const std::optional<qint64> &value)
{
    return value ? JsonMap(*value) : JsonMap(nullptr);
}

} // namespace tarvello::fields
