// The map form of records (nlohmann ordered_json) and lenient reads of its values.
//
// Every record's fromMap() reads through these helpers, so that a map written by an
// older version, another product or a damaged file reads without throwing: a missing
// key, a wrong type or a non-finite number gives the fallback.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// Declarations only: a file that builds or reads maps includes <nlohmann/json.hpp> itself
// (the layers' precompiled header has it), so that every header of records stays light.
#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tarvello {

using JsonMap = nlohmann::ordered_json;

// QString <-> JSON string.
JsonMap toJson(const QString &text);
QString toQString(const JsonMap &value); // strings as is, numbers and bools as text, else ""
std::string toStdString(const QString &text);
QString fromStdString(const std::string &text);

// Nullable text: an empty optional writes null.
JsonMap toJson(const std::optional<QString> &text);

// Lenient reads. `map` need not be an object.
QString readString(const JsonMap &map, const char *key, const QString &fallback = {});
std::optional<QString> readOptionalString(const JsonMap &map, const char *key); // null/missing -> nothing
double readDouble(const JsonMap &map, const char *key, double fallback = 0.0); // numbers and numeric text; finite only
std::optional<double> readOptionalDouble(const JsonMap &map, const char *key);
qint64 readInt(const JsonMap &map, const char *key, qint64 fallback = 0); // ints, whole doubles, numeric text
bool readBool(const JsonMap &map, const char *key, bool fallback = false); // bools, 0/1, "true"/"false"/"1"/"0"
QStringList readStringList(const JsonMap &map, const char *key); // arrays of text; other items skipped
const JsonMap *readObject(const JsonMap &map, const char *key); // nullptr unless an object
const JsonMap *readArray(const JsonMap &map, const char *key); // nullptr unless an array

} // namespace tarvello
