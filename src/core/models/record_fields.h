// Reading and writing the values of record maps: text forms, strict numbers, dates and flags.
//
// The records of the business (products, batches, parties, quotations, staff) read their
// map forms through these helpers, so that each reader says in one word how it treats a
// value: taken by its text form, required to be a number, parsed as a date.
#pragma once

#include "core/utils/json_map.h"
#include "core/utils/record_format_error.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarvello::fields {

// The value under `key`, or nullptr when `map` is not an object, the key is absent
// or its value is null.
const JsonMap *valueOf(const JsonMap &map, const char *key);

// Whether `map` has `key` at all, also with a null value.
bool hasKey(const JsonMap &map, const char *key);

// The text form of a value: text as it is; integers in decimal; reals in their shortest
// round-trip form with ".0" on whole values; booleans as "true"/"false"; a byte array
// decoded as UTF-8 (malformed sequences replaced); arrays and objects as JSON text;
// null as the empty text.
QString textForm(const JsonMap &value);

// Any non-null value by its text form; nothing when absent or null.
std::optional<QString> text(const JsonMap &map, const char *key);
QString text(const JsonMap &map, const char *key, const QString &fallback);

// A value that must be a number (integer or real) when present. Absent, null and
// non-finite numbers give nothing; any other kind of value (text, even of digits,
// boolean, list, map) raises RecordFormatError naming `record` and `key`.
std::optional<double> strictNumber(const JsonMap &map, const char *key, const char *record);

// As strictNumber, truncated towards zero; numbers beyond ±9e15 give nothing.
std::optional<qint64> strictInteger(const JsonMap &map, const char *key, const char *record);

// True exactly when the value is the number 1 (1 or 1.0; not true, not the text "1").
bool isNumberOne(const JsonMap &map, const char *key);

// The text form of the value read as ISO-8601 date-time; nothing when absent, null or
// unreadable (dates that do not exist, such as 30 February, are unreadable).
std::optional<QDateTime> isoDateTime(const JsonMap &map, const char *key);

// Map values as the records write them.
JsonMap dateTimeJson(const QDateTime &value); // ISO-8601 local text
JsonMap dateTimeJson(const std::optional<QDateTime> &value); // null when absent
JsonMap flagJson(bool value); // the integers 1 and 0
JsonMap numberJson(double value); // always a real
JsonMap numberJson(const std::optional<double> &value); // null when absent
JsonMap integerJson(const std::optional<qint64> &value); // null when absent

} // namespace tarvello::fields
