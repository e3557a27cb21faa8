// Reading one JSON text into a flat list of its values.
#include "features/backup/data/json_tape.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace tarvello::backup {

namespace {

// Turns a JSON text into a flat vector of nodes in text order, checking the grammar on the way.
// JsonTape::read() walks the text once without recursion, with the indexes of unclosed containers
// on a stack, and leaves strings and numbers to readString() and readNumber(). Each node's next
// index leads past its contents, which is how members and elements are stepped over. Nodes only
// view the text, and decoded() relies on the checks readString() made. JsonMembers builds a key
// lookup over one object, while endOfJsonValue() finds where a value stops without checking it.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Bytes a string holds as they are: printable ASCII other than the quote and backslash.
constexpr std::array<bool, 256> kPlainBytes = [] {
    std::array<bool, 256> plain {};
    // 0x7F counts as plain too, as JSON bars only controls below 0x20. Bytes from 0x80 stay false,
    // so readString() stops at them and checks them as UTF-8.
    for (int c = 0x20; c < 0x80; ++c)
        plain[std::size_t(c)] = c != '"' && c != '\\';
    return plain;
}();

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits after "\u" at `p`, or -1.
int readHex4(const char *p, const char *end)
{
    if (end - p < 4)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        // For 00e9 the value goes 0, 0, 14, 233.
        value = value * 16 + digit;
    }
    return value;
}

// One UTF-8 sequence of two to four bytes at `p` (its lead byte at least 0x80), as RFC
// 3629 allows it: no overlong forms, no surrogates, nothing past U+10FFFF. Returns its
// length, or 0.
int utf8Length(const unsigned char *p, const unsigned char *end)
{
    // Checks a sequence of n bytes, lead included. The length comes first so that p[1] is not read
    // past the end; only the second byte has a range that depends on the lead.
    const auto within = [&](int n, unsigned char low, unsigned char high) {
        if (end - p < n)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < n; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        }
        return true;
    };
    const unsigned char lead = p[0];
    if (lead >= 0xC2 && lead <= 0xDF)
        return within(2, 0x80, 0xBF) ? 2 : 0;
    // A second byte below 0xA0 would be overlong: E0 9F BF comes to 0x7FF, which fits in two
    // bytes.
    if (lead == 0xE0)
        return within(3, 0xA0, 0xBF) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
        return within(3, 0x80, 0xBF) ? 3 : 0;
    // ED A0 80 would be 0xD800, the first surrogate, so the second byte stops at 0x9F.
    if (lead == 0xED)
        return within(3, 0x80, 0x9F) ? 3 : 0;
    if (lead == 0xF0)
        return within(4, 0x90, 0xBF) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3)
        return within(4, 0x80, 0xBF) ? 4 : 0;
    // F4 90 80 80 would be 0x110000, one past the last code point.
    if (lead == 0xF4)
        return within(4, 0x80, 0x8F) ? 4 : 0;
    return 0;
}

void appendUtf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// A number from_chars calls out of range: as strtod reads it in the C locale, which gives
// the nearest value for one too small (0 or subnormal) and infinity for one too large.
double outOfRange(std::string_view text)
{
    // Made once and kept. Plain strtod would follow the program's locale, where the decimal sign
    // may be a comma.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // strtod_l needs a terminating zero, which a view into the text does not have.
    const std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, c);
}

} // namespace

bool JsonTape::readString(const char *&p, const char *end, JsonNode &node) const
{
    // `p` is at the opening quote.
    const char *const begin = ++p;
    bool escaped = false;
    for (;;) {
        // The common case: runs of plain bytes pass with one table lookup each, and only the byte
        // that stops the run is examined below.
        while (p < end && kPlainBytes[static_cast<unsigned char>(*p)])
            ++p;
        if (p == end)
            return false;
        const char c = *p;
        if (c == '"')
            break;
        if (c == '\\') {
            escaped = true;
            if (++p == end)
                return false;
            switch (*p) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                ++p;
                break;
            case 'u': {
                const int code = readHex4(p + 1, end);
                if (code < 0)
                    return false;
                // Passes the u and its four digits; the backslash was passed above.
                p += 5;
                // A low surrogate is valid only as the second half of a pair, which the next
                // branch consumes whole.
                if (code >= 0xDC00 && code <= 0xDFFF)
                    return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
                        return false;
                    const int low = readHex4(p + 2, end);
                    // The -1 for bad digits is below 0xDC00 too, so this one test also refuses
                    // them.
                    if (low < 0xDC00 || low > 0xDFFF)
                        return false;
                    p += 6;
                }
                break;
            }
            default:
                return false;
            }
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
        // Only bytes from 0x80 up get here, as utf8Length() expects: the table and the tests above
        // have dealt with the rest.
        const int length
            = utf8Length(reinterpret_cast<const unsigned char *>(p), reinterpret_cast<const unsigned char *>(end));
        if (length == 0)
            return false;
        p += length;
    }
    node.kind = JsonKind::String;
    node.escaped = escaped;
    // The view leaves out both quotes and keeps escapes as written; decoded() resolves them later.
    node.text = std::string_view(begin, std::size_t(p - begin));
    ++p; // the closing quote
    return true;
}

bool JsonTape::readNumber(const char *&p, const char *end, JsonNode &node) const
{
    const char *const begin = p;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (p == end)
        return false;
    // A leading zero stands alone. In 012 the number ends after the 0, and read() then refuses the
    // 1 because no delimiter came.
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (p < end && isDigit(*p))
            ++p;
    } else {
        return false;
    }
    bool whole = true;
    if (p < end && *p == '.') {
        // A fraction or exponent makes the number a Float even when its value is whole, as in 1.0
        // or 1e2.
        whole = false;
        if (++p == end || !isDigit(*p))
            return false;
        while (p < end && isDigit(*p))
            ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        whole = false;
        if (++p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isDigit(*p))
            return false;
        while (p < end && isDigit(*p))
            ++p;
    }
    node.text = std::string_view(begin, std::size_t(p - begin));
    // Whole numbers that fit are kept exact, signed when written with a minus and
    // unsigned otherwise; the rest become doubles.
    if (whole) {
        if (negative) {
            qint64 value = 0;
            if (std::from_chars(begin, p, value).ec == std::errc()) {
                node.kind = JsonKind::Integer;
                node.integer = value;
                return true;
            }
        } else {
            quint64 value = 0;
            // Up to 18446744073709551615 fits. One more fails here and goes on to the double
            // below; so does a negative number under -9223372036854775808 in the branch above.
            if (std::from_chars(begin, p, value).ec == std::errc()) {
                node.kind = JsonKind::Unsigned;
                node.whole = value;
                return true;
            }
        }
    }
    double value = 0;
    const std::from_chars_result result = std::from_chars(begin, p, value);
    // from_chars leaves value untouched when out of range, so it cannot tell too small from too
    // large. 1e-400 becomes 0 and is kept, while 1e400 becomes infinity and is refused below.
    if (result.ec == std::errc::result_out_of_range)
        value = outOfRange(node.text);
    else if (result.ec != std::errc() || result.ptr != p)
        return false;
    if (!std::isfinite(value))
        return false;
    node.kind = JsonKind::Float;
    node.real = value;
    return true;
}

bool JsonTape::read(std::string_view text)
{
    // The vectors keep their capacity, so one tape can read many texts without allocating anew.
    // Nodes of the previous text are gone, and after a false result the nodes present are
    // incomplete.
    _nodes.clear();
    _open.clear();
    const char *p = text.data();
    const char *const end = p + text.size();
    if (p < end && static_cast<unsigned char>(*p) == 0xEF) {
        if (end - p < 3 || static_cast<unsigned char>(p[1]) != 0xBB || static_cast<unsigned char>(p[2]) != 0xBF)
            return false;
        p += 3;
    }
    const auto skipSpace = [&] {
        while (p < end && isJsonSpace(*p))
            ++p;
    };
    // After '{' or ',' in an object: a key and its colon.
    const auto readKey = [&] {
        skipSpace();
        if (p == end || *p != '"')
            return false;
        JsonNode key;
        if (!readString(p, end, key))
            return false;
        // A key is a node of its own whose next is its value's index; forEachMember() counts on
        // the value coming right after the key.
        key.next = std::uint32_t(_nodes.size() + 1);
        _nodes.push_back(key);
        skipSpace();
        if (p == end || *p != ':')
            return false;
        ++p;
        return true;
    };
    // Runs once p is past the closing bracket. In {"a":[1,2]} the nodes are object 0, key 1, array
    // 2 and numbers 3 and 4; closing the array sets its next to 5 and its text to [1,2], and the
    // object's next becomes 5 as well.
    const auto close = [&] {
        JsonNode &container = _nodes[_open.back()];
        container.next = std::uint32_t(_nodes.size());
        container.text = std::string_view(container.text.data(), std::size_t(p - container.text.data()));
        _open.pop_back();
    };

    for (;;) {
        // A value starts here.
        skipSpace();
        if (p == end)
            return false;
        // Indexes have 32 bits, and one pass can add two nodes: the value and the key of the next
        // member. Stopping here keeps the largest next at UINT32_MAX.
        if (_nodes.size() >= std::size_t(UINT32_MAX - 1))
            return false;
        JsonNode node;
        bool opened = false;
        switch (*p) {
        case '{':
        case '[':
            node.kind = *p == '{' ? JsonKind::Object : JsonKind::Array;
            // Only the start is known yet; close() reads it back from this empty view to set the
            // length.
            node.text = std::string_view(p, 0);
            ++p;
            opened = true;
            break;
        case '"':
            if (!readString(p, end, node))
                return false;
            break;
        case 't':
        case 'f':
        case 'n': {
            const std::string_view rest(p, std::size_t(end - p));
            const std::string_view word = *p == 't' ? "true" : *p == 'f' ? "false" : "null";
            if (!rest.starts_with(word))
                return false;
            node.kind = *p == 't' ? JsonKind::True : *p == 'f' ? JsonKind::False : JsonKind::Null;
            node.text = rest.substr(0, word.size());
            p += word.size();
            break;
        }
        default:
            if (*p != '-' && !isDigit(*p))
                return false;
            if (!readNumber(p, end, node))
                return false;
            break;
        }
        // Final for a scalar. For a container it is a placeholder until close() sets it past the
        // contents.
        node.next = std::uint32_t(_nodes.size() + 1);
        _nodes.push_back(node);
        if (opened) {
            // An index rather than a pointer, since _nodes may reallocate as it grows.
            _open.push_back(std::uint32_t(_nodes.size() - 1));
            skipSpace();
            const bool isObject = node.kind == JsonKind::Object;
            // An empty container is complete at once and falls through to the loop below like a
            // scalar. Otherwise the outer loop reads its first value, in an object after the first
            // key.
            if (p < end && *p == (isObject ? '}' : ']')) {
                ++p;
                close();
            } else {
                if (isObject && !readKey())
                    return false;
                continue;
            }
        }
        // A value ended: what follows closes containers, or starts the next member.
        for (;;) {
            skipSpace();
            // nlohmann's parser takes a zero byte for the end of its input.
            if (_open.empty())
                return p == end || *p == '\0';
            if (p == end)
                return false;
            const bool inObject = _nodes[_open.back()].kind == JsonKind::Object;
            if (*p == ',') {
                ++p;
                if (inObject && !readKey())
                    return false;
                // Back to the outer loop, which demands a value, so the bracket in [1,] is refused
                // there.
                break;
            }
            if (*p != (inObject ? '}' : ']'))
                return false;
            ++p;
            // The closed container is itself a finished value, so the loop goes round again to see
            // what follows it in its parent. For ]} both close here in turn.
            close();
        }
    }
}

std::string_view JsonTape::decoded(const JsonNode &node, std::deque<std::string> &storage)
{
    if (!node.escaped)
        return node.text;
    // A deque does not move its strings when it grows at the end, so views returned earlier stay
    // valid.
    std::string &out = storage.emplace_back();
    out.reserve(node.text.size());
    const char *p = node.text.data();
    const char *const end = p + node.text.size();
    while (p < end) {
        if (*p != '\\') {
            out += *p++;
            continue;
        }
        ++p;
        switch (*p++) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            // Read checked these: a high surrogate is followed by its low one.
            std::uint32_t code = std::uint32_t(readHex4(p, end));
            p += 4;
            if (code >= 0xD800 && code <= 0xDBFF) {
                // p is at the backslash of the second escape, so its digits start two bytes on.
                const std::uint32_t low = std::uint32_t(readHex4(p + 2, end));
                p += 6;
                // Each half carries 10 bits. For D83D DE00: 0x3D shifted by 10 is 0xF400, the low
                // half adds 0x200, and with 0x10000 the result is 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(out, code);
            break;
        }
        default: // '"', '\\' and '/' stand for themselves
            out += p[-1];
            break;
        }
    }
    return out;
}

namespace {

// A key's length and three of its bytes: keys that differ here need no byte comparison.
std::uint32_t keySignature(std::string_view key)
{
    // An empty key has no bytes to pick below.
    if (key.empty())
        return 0;
    const auto byte = [&key](std::size_t at) { return std::uint32_t(static_cast<unsigned char>(key[at])); };
    // For items the length is 5 and the bytes are i, e and s, giving 0x73656905. Equal signatures
    // do not prove equal keys, so read() still compares the keys.
    return (std::uint32_t(key.size()) & 0xff) | byte(0) << 8 | byte(key.size() / 2) << 16 | byte(key.size() - 1) << 24;
}

} // namespace

void JsonMembers::read(const JsonTape &tape, std::uint32_t object)
{
    _keys.clear();
    _values.clear();
    _signatures.clear();
    // Ends the life of decoded keys and of views handed out through storage() for the previous
    // object.
    _storage.clear();
    _hint = 0;
    // Keys of one length are compared with each other only when two of that length meet,
    // and then only those that agree in their signature.
    quint64 lengths = 0;
    tape.forEachMember(object, [&](const JsonNode &keyNode, std::uint32_t value) {
        const std::string_view key = JsonTape::decoded(keyNode, _storage);
        // Lengths 64 apart share a bit, such as 5 and 69; that costs a needless scan but misses no
        // duplicate.
        const quint64 bit = quint64(1) << (key.size() & 63);
        const std::uint32_t signature = keySignature(key);
        if (lengths & bit) {
            for (std::size_t i = 0; i < _keys.size(); ++i) {
                if (_signatures[i] == signature && _keys[i] == key) {
                    // The later value takes the place of the earlier one: {"a":1,"b":2,"a":3}
                    // leaves a and b in that order, with a at the node of 3.
                    _values[i] = value;
                    return;
                }
            }
        }
        lengths |= bit;
        _keys.push_back(key);
        _values.push_back(value);
        _signatures.push_back(signature);
    });
}

qint64 JsonMembers::find(std::string_view key) const
{
    const std::size_t count = _keys.size();
    // The hint may equal the count after the last member was found; the search then starts over at
    // 0.
    std::size_t at = _hint < count ? _hint : 0;
    for (std::size_t looked = 0; looked < count; ++looked) {
        if (_keys[at] == key) {
            // Written even though find() is const, so two threads must not search one object at
            // the same time. A miss compares every key and leaves the hint as it was.
            _hint = at + 1;
            return _values[at];
        }
        if (++at == count)
            at = 0;
    }
    return -1;
}

qsizetype endOfJsonValue(const char *begin, const char *end, qsizetype at)
{
    // The position must be at the value's first byte, since at depth 0 a space or delimiter there
    // ends it at once, with a result equal to at. A number that runs to the end gives -1, because
    // 12 may go on as 123 in the next piece.
    int depth = 0;
    for (const char *p = begin + at; p < end; ++p) {
        switch (*p) {
        case '"': {
            const char *quote = p;
            for (;;) {
                quote = static_cast<const char *>(std::memchr(quote + 1, '"', std::size_t(end - quote - 1)));
                if (!quote)
                    return -1;
                // Counts the backslashes before the quote, going back no further than the opening
                // one. One, as in "a\"b", escapes the quote and the search goes on; two, as in
                // "a\\", are an escaped backslash, and the quote closes.
                const char *slash = quote;
                while (slash > p + 1 && slash[-1] == '\\')
                    --slash;
                if ((quote - slash) % 2 == 0)
                    break;
            }
            p = quote;
            if (depth == 0)
                return p + 1 - begin;
            break;
        }
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            // A closer at depth 0 belongs to the container around the value, so it is not
            // included: in 7} the end is the position of the brace.
            if (depth == 0)
                return p - begin;
            if (--depth == 0)
                return p + 1 - begin;
            break;
        case ',':
            if (depth == 0)
                return p - begin;
            break;
        default:
            if (depth == 0 && isJsonSpace(*p))
                return p - begin;
            break;
        }
    }
    return -1;
}

} // namespace tarvello::backup
