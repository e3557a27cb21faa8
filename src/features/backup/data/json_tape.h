// One JSON text read into a flat list of its values, without building a tree: each value
// keeps its kind and where its bytes are, numbers are converted once, and strings are
// decoded only when asked for. What it accepts and how it reads numbers are those of
// nlohmann's parser, which the restore used before, so both take and refuse the same texts.
#pragma once

#include <QtCore/QtGlobal>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::backup {

// The four whitespace bytes of JSON.
inline bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the value that starts at `at` ends (one past its last byte): a string at its
// closing quote (a quote counts as closing when an even run of backslashes comes before
// it), an object or array at its matching bracket, anything else at the next delimiter.
// -1 when the text ends first.
qsizetype endOfJsonValue(const char *begin, const char *end, qsizetype at);

enum class JsonKind : unsigned char { Null, False, True, Integer, Unsigned, Float, String, Object, Array };

struct JsonNode
{
    JsonKind kind = JsonKind::Null;
    // A string that holds escapes, so its text is not yet its value.
    bool escaped = false;
    // The node after this value and everything inside it.
    std::uint32_t next = 0;
    // A string's bytes between its quotes; a number as written; a whole object or array.
    std::string_view text;
    union {
        qint64 integer; // Integer: a number with no fraction or exponent that fits
        quint64 whole; // Unsigned: the same without a sign
        double real; // Float: anything else that is a finite number
    };

    JsonNode()
        : integer(0)
    { }

    bool isNumber() const { return kind == JsonKind::Integer || kind == JsonKind::Unsigned || kind == JsonKind::Float; }
    bool isWholeNumber() const { return kind == JsonKind::Integer || kind == JsonKind::Unsigned; }
    bool isStructured() const { return kind == JsonKind::Object || kind == JsonKind::Array; }
    // The number as a double (a whole number converted), as nlohmann's get<double>.
    double toDouble() const
    {
        return kind == JsonKind::Float ? real : kind == JsonKind::Integer ? double(integer) : double(whole);
    }
    // The number as a signed whole number, as nlohmann's get<qint64> of a whole number
    // (an unsigned one past the signed range wraps).
    qint64 toInteger() const { return kind == JsonKind::Integer ? integer : qint64(whole); }
};

class JsonTape
{
public:
    // Reads `text` as one JSON value, with whitespace around it and a byte-order mark
    // before it allowed. False when it is no valid JSON: bad grammar, invalid UTF-8 or a
    // control character in a string, a lone surrogate escape, a number too large for a
    // double. The text must outlive the nodes.
    bool read(std::string_view text);

    // The value read is node 0; an object's members follow it as key and value nodes, an
    // array's elements as their nodes.
    const JsonNode &operator[](std::uint32_t index) const { return _nodes[index]; }
    std::uint32_t size() const { return std::uint32_t(_nodes.size()); }

    // Calls visit(key node, value index) for every member of the object at `object`, in
    // the order of the text.
    template<typename Visit> void forEachMember(std::uint32_t object, Visit &&visit) const
    {
        for (std::uint32_t at = object + 1; at < _nodes[object].next; at = _nodes[at + 1].next)
            visit(_nodes[at], at + 1);
    }
    // Calls visit(element index) for every element of the array at `array`.
    template<typename Visit> void forEachElement(std::uint32_t array, Visit &&visit) const
    {
        for (std::uint32_t at = array + 1; at < _nodes[array].next; at = _nodes[at].next)
            visit(at);
    }

    // A string node's value: its own bytes when it has no escapes, else decoded into
    // `storage`, which keeps it while the storage lives.
    static std::string_view decoded(const JsonNode &node, std::deque<std::string> &storage);

private:
    bool readString(const char *&p, const char *end, JsonNode &node) const;
    bool readNumber(const char *&p, const char *end, JsonNode &node) const;

    std::vector<JsonNode> _nodes;
    std::vector<std::uint32_t> _open;
};

// The members of one object of a tape by key. A later member of an equal key replaces an
// earlier one, as nlohmann's parser keeps the last. Decoded keys and values live in its
// storage until the next read().
class JsonMembers
{
public:
    void read(const JsonTape &tape, std::uint32_t object);

    // The node index of the member's value, or -1. Looks from where the last find ended,
    // so keys asked for in the order of the text are found at once.
    qint64 find(std::string_view key) const;

    std::size_t size() const { return _keys.size(); }
    std::string_view key(std::size_t i) const { return _keys[i]; }
    std::uint32_t value(std::size_t i) const { return _values[i]; }
    std::deque<std::string> &storage() { return _storage; }

private:
    std::vector<std::string_view> _keys;
    std::vector<std::uint32_t> _values;
    std::vector<std::uint32_t> _signatures;
    std::deque<std::string> _storage;
    mutable std::size_t _hint = 0;
};

} // namespace tarvello::backup
