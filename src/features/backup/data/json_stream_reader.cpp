// Walking a JSON text piece by piece.
#include "features/backup/data/json_stream_reader.h"

#include "features/backup/data/backup_restore_errors.h"
#include "features/backup/data/json_tape.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace tarvello::backup {

namespace {

// Pulls a JSON text from a source into one buffer and hands it out value by value. The bytes
// between _at and _size are read but not yet consumed; more() moves them to the front and reads
// on, so positions and views taken earlier no longer hold. A stack of scopes holds the bracket
// that ends each entered container, and nextKey() and nextElement() share beforeItem() to check
// commas and leave one. The caller must take, skip or enter the value ahead before asking for the
// next, and finish() expects every scope to be left.
constexpr qsizetype kPiece = qsizetype(1) << 20;

} // namespace

JsonStreamReader::JsonStreamReader(JsonArrayElements::Source source, const QString &entry, qsizetype largestValue)
    : _source(std::move(source))
    , _entry(entry)
    , _largest(largestValue)
{
    // A source may give fewer than three bytes at a time, so reading goes on until the mark can be
    // compared or the text is over.
    while (_size < 3 && more()) { }
    // A byte-order mark is not ours to write, but costs nothing to accept.
    if (QByteArrayView(_buffer.constData(), _size).startsWith("\xEF\xBB\xBF"))
        _at = 3;
}

void JsonStreamReader::fail(const QString &what) const
{
    throw BackupFormatError(QStringLiteral("The backup file cannot be restored: %1 %2.").arg(_entry, what));
}

bool JsonStreamReader::more()
{
    if (!_source)
        return false;
    // Only what lies before `_at` is let go.
    const qsizetype kept = _size - _at;
    // The kept bytes may overlap their new place, which rules out memcpy.
    if (_at > 0 && kept > 0)
        std::memmove(_buffer.data(), _buffer.constData() + _at, std::size_t(kept));
    _at = 0;
    _size = kept;
    // The source is offered at least kPiece bytes. With 300 KiB kept in a 1 MiB buffer only 724
    // KiB are free, so it grows to 2 MiB.
    if (_buffer.size() - kept < kPiece)
        _buffer.resize(std::max(_buffer.size() * 2, kept + kPiece));
    const qint64 got = _source(_buffer.data() + kept, _buffer.size() - kept);
    _size += qsizetype(got);
    if (got == 0) {
        _source = nullptr;
        return false;
    }
    return true;
}

void JsonStreamReader::skipSpace()
{
    do {
        while (_at < _size && isJsonSpace(_buffer[_at]))
            ++_at;
    } while (_at == _size && more());
}

char JsonStreamReader::at()
{
    skipSpace();
    if (_at >= _size)
        fail(QStringLiteral("ends before it is closed"));
    return _buffer[_at];
}

char JsonStreamReader::peek()
{
    return at();
}

void JsonStreamReader::enterObject()
{
    if (at() != '{')
        fail(QStringLiteral("is not a JSON object"));
    ++_at;
    _scopes.push_back({ '}', true });
}

void JsonStreamReader::enterArray()
{
    if (at() != '[')
        fail(QStringLiteral("is not a JSON array"));
    ++_at;
    _scopes.push_back({ ']', true });
}

void JsonStreamReader::beforeItem(char close)
{
    // The scope must be the innermost one, so nextKey() inside an array fails here.
    if (_scopes.empty() || _scopes.back().close != close)
        fail(QStringLiteral("is read out of order"));
    const char c = at();
    Scope &scope = _scopes.back();
    if (c == close) {
        ++_at;
        _scopes.pop_back();
        return;
    }
    if (!scope.first) {
        if (c != ',')
            fail(QStringLiteral("holds a value that is not followed by a comma"));
        // A closing bracket right after the comma is not taken as the end: in [1,] the next
        // value() finds it empty, and in {"a":1,} nextKey() misses the quote.
        ++_at;
        at();
    }
    scope.first = false;
}

std::optional<std::string> JsonStreamReader::nextKey()
{
    // beforeItem() pops the scope at the closing bracket, so a smaller depth afterwards means that
    // the object is over.
    const std::size_t depth = _scopes.size();
    beforeItem('}');
    if (_scopes.size() < depth)
        return std::nullopt;
    if (at() != '"')
        fail(QStringLiteral("holds a member without a key"));
    const QByteArrayView text = value();
    // Parsed before the colon is looked for, since at() may read more and move the bytes under the
    // view. With exceptions off, bad text gives a discarded value, which is no string.
    const nlohmann::json key = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!key.is_string())
        fail(QStringLiteral("holds a key that is not valid JSON"));
    if (at() != ':')
        fail(QStringLiteral("holds a key without a value"));
    ++_at;
    at();
    return key.get<std::string>();
}

bool JsonStreamReader::nextElement()
{
    const std::size_t depth = _scopes.size();
    beforeItem(']');
    return _scopes.size() == depth;
}

qsizetype JsonStreamReader::endOfValue() const
{
    return endOfJsonValue(_buffer.constData(), _buffer.constData() + _size, _at);
}

QByteArrayView JsonStreamReader::value()
{
    at();
    qsizetype end = endOfValue();
    while (end < 0) {
        // Without an end in sight, reading stops once the cap is passed, which bounds how far the
        // buffer grows.
        if (_size - _at > _largest)
            break;
        if (!more())
            fail(QStringLiteral("ends before it is closed"));
        end = endOfValue();
    }
    if (end < 0 || end - _at > _largest)
        fail(QStringLiteral("holds a value larger than %1")
                 .arg(_largest >= (qsizetype(1) << 20) ? QStringLiteral("%1 MiB").arg(_largest >> 20)
                                                       : QStringLiteral("%1 bytes").arg(_largest)));
    if (end == _at)
        fail(QStringLiteral("holds an empty value"));
    const QByteArrayView text(_buffer.constData() + _at, end - _at);
    _at = end;
    return text;
}

void JsonStreamReader::skip()
{
    at();
    // This state outlives a piece, so an escape or string may be split between two. Each piece is
    // used up before more(), so nothing is kept and the buffer does not grow.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    bool started = false;
    for (;;) {
        while (_at < _size) {
            const char c = _buffer[_at];
            if (inString) {
                ++_at;
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"') {
                    inString = false;
                    if (depth == 0)
                        return;
                }
                continue;
            }
            switch (c) {
            case '"':
                inString = true;
                break;
            case '{':
            case '[':
                ++depth;
                break;
            case '}':
            case ']':
                // At depth 0 this bracket belongs to the enclosing container: in [7] the 7 ends
                // here, and the bracket is left for beforeItem().
                if (depth == 0) {
                    if (!started)
                        fail(QStringLiteral("holds an empty value"));
                    return;
                }
                if (--depth == 0) {
                    ++_at;
                    return;
                }
                break;
            case ',':
                if (depth == 0) {
                    if (!started)
                        fail(QStringLiteral("holds an empty value"));
                    return;
                }
                break;
            default:
                if (depth == 0 && isJsonSpace(c))
                    return;
                break;
            }
            ++_at;
            started = true;
        }
        if (!more()) {
            // A bare number or literal has no closing byte of its own, so the end of the text may
            // end it.
            if (depth == 0 && started && !inString)
                return;
            fail(QStringLiteral("ends before it is closed"));
        }
    }
}

void JsonStreamReader::finish()
{
    skipSpace();
    if (!_scopes.empty())
        fail(QStringLiteral("ends before it is closed"));
    if (_at != _size)
        fail(QStringLiteral("holds text after its end"));
}

} // namespace tarvello::backup
