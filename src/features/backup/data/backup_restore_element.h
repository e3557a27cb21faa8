// One object of a backup entry as the restore's mapping reads it, straight from the
// entry's text: its members found by key, each value converted by the rules of the
// mapping, errors naming the entry, the element and the key.
#pragma once

#include "features/backup/data/backup_table_writer.h"
#include "features/backup/data/json_tape.h"

#include <QtCore/QString>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::backup {

// A stored value of a tape node: text, integer, real, null, a boolean as 1 or 0, and
// {"base64": …} as a BLOB. False for anything else. Decoded bytes go to `storage`.
bool storedCell(const JsonTape &tape, std::uint32_t node, Cell *out, std::deque<std::string> &storage);

class Element
{
public:
    Element(const JsonTape &tape, JsonMembers &members, const QString &entry, qint64 index)
        : _tape(tape)
        , _members(members)
        , _entry(entry)
        , _index(index)
    { }

    const JsonTape &tape() const { return _tape; }
    JsonMembers &members() const { return _members; }
    std::deque<std::string> &storage() const { return _members.storage(); }

    // The key's node index, null values included, or nothing when it is absent.
    std::optional<std::uint32_t> member(std::string_view key) const;
    // The key's value, or nullptr when it is absent or null.
    const JsonNode *get(std::string_view key) const;
    std::uint32_t indexOf(const JsonNode &node) const { return std::uint32_t(&node - &_tape[0]); }

    [[noreturn]] void fail(const char *key, const char *what) const;

    // Text as written, and true, false and numbers as nlohmann writes them.
    std::optional<std::string_view> text(const char *key) const;
    std::string_view text(const char *key, std::string_view fallback) const { return text(key).value_or(fallback); }
    Cell textOrNull(const char *key) const;
    std::optional<double> number(const char *key) const;
    double real(const char *key, double fallback) const { return number(key).value_or(fallback); }
    // Truncated toward zero.
    std::optional<qint64> integer(const char *key) const;
    // The value as it is (text, number, true or false as 1 or 0, or null).
    Cell copied(const char *key) const;
    bool trueOrOne(const char *key) const;
    bool isTrue(const char *key) const;
    // A time in whole seconds since the epoch as local ISO text; nothing when absent.
    std::optional<std::string_view> timeText(const char *key) const;

private:
    const JsonTape &_tape;
    JsonMembers &_members;
    const QString &_entry;
    qint64 _index;
};

} // namespace tarvello::backup
