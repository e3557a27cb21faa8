// One object of a backup entry as the restore's mapping reads it.
#include "features/backup/data/backup_restore_element.h"

#include "core/utils/date_text.h"
#include "features/backup/data/backup_restore_errors.h"

#include <QtCore/QDateTime>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace tarvello::backup {

// Turns the value at `index` into a cell, and returns false for a list, or for an object that is
// not the base64 form, leaving *out as it was. Decoded text and bytes go into `storage`, a deque
// because adding at its end leaves references to earlier strings valid.
bool storedCell(const JsonTape &tape, std::uint32_t index, Cell *out, std::deque<std::string> &storage)
{
    const JsonNode &node = tape[index];
    switch (node.kind) {
    case JsonKind::Null:
        *out = Cell();
        return true;
    case JsonKind::String:
        *out = Cell::text(JsonTape::decoded(node, storage));
        return true;
    case JsonKind::True:
    case JsonKind::False:
        *out = Cell::whole(node.kind == JsonKind::True ? 1 : 0);
        return true;
    case JsonKind::Integer:
        *out = Cell::whole(node.integer);
        return true;
    // For example 9223372036854775807 stays whole, and 9223372036854775808 becomes the real 2^63.
    case JsonKind::Unsigned:
        // Beyond the largest signed integer SQLite stores it as a real.
        if (node.whole > quint64(std::numeric_limits<qint64>::max()))
            *out = Cell::number(double(node.whole));
        else
            *out = Cell::whole(qint64(node.whole));
        return true;
    case JsonKind::Float:
        *out = Cell::number(node.real);
        return true;
    case JsonKind::Object: {
        // {"base64": "…"}: one member (the last of equal keys counts), a string.
        const JsonNode *encoded = nullptr;
        // {"base64": "QUI="} becomes the two bytes "AB". A second member with another name makes
        // the object no blob, and an empty object leaves `encoded` null; both return false.
        bool onlyBase64 = true;
        tape.forEachMember(index, [&](const JsonNode &key, std::uint32_t value) {
            if (JsonTape::decoded(key, storage) == "base64")
                encoded = &tape[value];
            else
                onlyBase64 = false;
        });
        if (!onlyBase64 || !encoded || encoded->kind != JsonKind::String)
            return false;
        const std::string_view text = JsonTape::decoded(*encoded, storage);
        // The raw view only spares a copy of the encoded text. The decoded bytes are moved into
        // `storage` first, so that the cell is made from a string that outlives this call.
        storage.push_back(
            QByteArray::fromBase64(QByteArray::fromRawData(text.data(), qsizetype(text.size()))).toStdString());
        *out = Cell::blob(storage.back());
        return true;
    }
    case JsonKind::Array:
        return false;
    }
    return false;
}

// Unlike get(), this finds a key whose value is null, so a caller can tell a null from a missing
// key.
std::optional<std::uint32_t> Element::member(std::string_view key) const
{
    const qint64 index = _members.find(key);
    if (index < 0)
        return std::nullopt;
    return std::uint32_t(index);
}

// A missing key and an explicit null both give nullptr, which is why the readers below treat the
// two alike.
const JsonNode *Element::get(std::string_view key) const
{
    const qint64 index = _members.find(key);
    if (index < 0 || _tape[std::uint32_t(index)].kind == JsonKind::Null)
        return nullptr;
    return &_tape[std::uint32_t(index)];
}

// Always throws, so the readers need no return after it. `_index` counts from 0 and the message
// from 1: index 0 is reported as element 1.
void Element::fail(const char *key, const char *what) const
{
    throw BackupFormatError(QStringLiteral("The backup file cannot be restored: in %1, element %2, \"%3\" %4.")
                                .arg(_entry)
                                .arg(_index + 1)
                                .arg(QString::fromLatin1(key), QString::fromLatin1(what)));
}

// Numbers are spelled as JSON writes them: 5 gives "5" and 2.0 gives "2.0".
std::optional<std::string_view> Element::text(const char *key) const
{
    const JsonNode *value = get(key);
    if (!value)
        return std::nullopt;
    switch (value->kind) {
    case JsonKind::String:
        return JsonTape::decoded(*value, storage());
    case JsonKind::True:
        return std::string_view("true");
    case JsonKind::False:
        return std::string_view("false");
    case JsonKind::Integer:
        // dump() returns a temporary, so the string is kept in storage() and the view is taken of
        // that kept one.
        return storage().emplace_back(nlohmann::json(value->integer).dump());
    case JsonKind::Unsigned:
        return storage().emplace_back(nlohmann::json(value->whole).dump());
    case JsonKind::Float:
        return storage().emplace_back(nlohmann::json(value->real).dump());
    // get() has already filtered out null, so what arrives here is a list or an object.
    default:
        fail(key, "holds a list or an object, not a text");
    }
}

// An empty string stays an empty text; only a missing or null value becomes an empty cell.
Cell Element::textOrNull(const char *key) const
{
    const std::optional<std::string_view> value = text(key);
    return value ? Cell::text(*value) : Cell();
}

std::optional<double> Element::number(const char *key) const
{
    const JsonNode *value = get(key);
    if (!value)
        return std::nullopt;
    if (!value->isNumber())
        fail(key, "is not a number");
    return value->toDouble();
}

// A fraction is cut toward zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
std::optional<qint64> Element::integer(const char *key) const
{
    const JsonNode *value = get(key);
    if (!value)
        return std::nullopt;
    if (value->isWholeNumber())
        return value->toInteger();
    if (!value->isNumber())
        fail(key, "is not a number");
    const double number = std::trunc(value->real);
    // The limit lies just under 2^63 (about 9.223e18), since converting a double outside the range
    // of qint64 is undefined. NaN would pass the comparison, hence the separate finite test.
    if (!std::isfinite(number) || std::abs(number) > 9.2e18)
        fail(key, "is not a whole number a table holds");
    return qint64(number);
}

Cell Element::copied(const char *key) const
{
    const JsonNode *value = get(key);
    if (!value)
        return {};
    Cell out;
    // The structure test comes first, so even a base64 object, which storedCell() would accept, is
    // refused here.
    if (value->isStructured() || !storedCell(_tape, indexOf(*value), &out, storage()))
        fail(key, "holds a list or an object");
    return out;
}

// Accepts true, 1 and 1.0. Anything else, a missing key or the text "1" included, is false and
// does not throw.
bool Element::trueOrOne(const char *key) const
{
    const JsonNode *value = get(key);
    return value && (value->kind == JsonKind::True || (value->isNumber() && value->toDouble() == 1.0));
}

// Stricter than trueOrOne(): the number 1 is false here.
bool Element::isTrue(const char *key) const
{
    const JsonNode *value = get(key);
    return value && value->kind == JsonKind::True;
}

// Reads seconds since the Unix epoch. The bound of 2^40 seconds, roughly 34,800 years either way,
// also keeps the multiplication by 1000 far from overflowing.
std::optional<std::string_view> Element::timeText(const char *key) const
{
    const JsonNode *value = get(key);
    if (!value)
        return std::nullopt;
    if (!value->isWholeNumber())
        fail(key, "is not a time in whole seconds");
    const qint64 seconds = value->toInteger();
    // QDateTime holds about 292 million years either way; keep well inside.
    if (std::abs(seconds) > qint64(1) << 40)
        fail(key, "is not a time in whole seconds");
    return storage().emplace_back(isoDateTimeText(QDateTime::fromMSecsSinceEpoch(seconds * 1000)).toStdString());
}

} // namespace tarvello::backup
