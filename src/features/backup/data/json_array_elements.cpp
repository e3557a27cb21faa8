// Walking a JSON array text element by element.
#include "features/backup/data/json_array_elements.h"

#include "features/backup/data/backup_restore_errors.h"
#include "features/backup/data/json_tape.h"

#include <cstring>

namespace tarvello::backup {

namespace {

// The piece a source is read in, and the least room left for the next read.
constexpr qsizetype kPiece = qsizetype(1) << 20;

} // namespace

JsonArrayElements::JsonArrayElements(QByteArrayView text, const QString &entry)
    : _text(text)
    , _entry(entry)
{
    open();
}

// `_text` starts empty here; open() pulls in the first piece.
JsonArrayElements::JsonArrayElements(Source source, const QString &entry)
    : _source(std::move(source))
    , _entry(entry)
{
    open();
}

void JsonArrayElements::open()
{
    // Three bytes are needed to recognise the mark; a shorter text such as "[]" leaves the loop
    // when the source ends.
    while (_text.size() < 3 && more()) { }
    // A byte-order mark is not ours to write, but costs nothing to accept.
    if (_text.startsWith("\xEF\xBB\xBF"))
        _at = 3;
    skipSpace();
    if (_at >= _text.size() || _text[_at] != '[')
        fail("is not a JSON array");
    ++_at;
}

void JsonArrayElements::fail(const char *what) const
{
    throw BackupFormatError(QStringLiteral("%1 %2.").arg(_entry, QString::fromLatin1(what)));
}

// Moves the unread bytes to the front of the buffer, which makes views handed out earlier stale.
bool JsonArrayElements::more()
{
    if (!_source)
        return false;
    // What is read stays where it is; only what lies before `_at` is let go.
    const qsizetype kept = _text.size() - _at;
    if (_at > 0)
        std::memmove(_buffer.data(), _buffer.constData() + _at, std::size_t(kept));
    _at = 0;
    // Leaves at least 1 MiB to read into: an empty buffer becomes 1 MiB, and a full one of 1 MiB
    // with nothing consumed grows to 2 MiB.
    if (_buffer.size() - kept < kPiece)
        _buffer.resize(std::max(_buffer.size() * 2, kept + kPiece));
    const qint64 got = _source(_buffer.data() + kept, _buffer.size() - kept);
    _text = QByteArrayView(_buffer.constData(), kept + qsizetype(got));
    if (got == 0) {
        // Dropping the source keeps it from being called again after its end.
        _source = nullptr;
        return false;
    }
    return true;
}

void JsonArrayElements::skipSpace()
{
    // Loops because white space may run across pieces; afterwards `_at` equals the size only at
    // the true end.
    do {
        while (_at < _text.size() && isJsonSpace(_text[_at]))
            ++_at;
    } while (_at == _text.size() && more());
}

qsizetype JsonArrayElements::endOfValue() const
{
    return endOfJsonValue(_text.data(), _text.data() + _text.size(), _at);
}

// For "[{}, {}]" the first two calls each yield "{}", the second after stepping over the comma;
// the third meets the bracket, checks the tail and yields nothing.
std::optional<QByteArrayView> JsonArrayElements::next()
{
    if (_done)
        return std::nullopt;
    skipSpace();
    if (_at >= _text.size())
        fail("ends before its array is closed");
    if (_text[_at] == ']' && _count == 0) {
        ++_at;
    } else {
        if (_count > 0) {
            if (_text[_at] == ']') {
                ++_at;
                _done = true;
            } else if (_text[_at] != ',') {
                fail("holds an element that is not followed by a comma");
            } else {
                ++_at;
                skipSpace();
            }
        }
        if (!_done) {
            qsizetype end = endOfValue();
            while (end < 0) {
                // Checked before reading on, so an element that never closes cannot grow the
                // buffer without bound.
                if (_text.size() - _at > kLargestElement)
                    fail("holds an element larger than 4 MiB");
                if (!more())
                    fail("ends before its array is closed");
                // Searched again from `_at`, which more() has reset to 0.
                end = endOfValue();
            }
            // Needed again for an element whose end was found before the check in the loop could
            // stop it.
            if (end - _at > kLargestElement)
                fail("holds an element larger than 4 MiB");
            if (end == _at)
                fail("holds an empty element");
            const QByteArrayView element = _text.sliced(_at, end - _at);
            _at = end;
            ++_count;
            return element;
        }
    }
    _done = true;
    // Reads the source to its end, so "[1] x" is refused even when the tail comes in a later
    // piece.
    skipSpace();
    if (_at != _text.size())
        fail("holds text after its array");
    return std::nullopt;
}

} // namespace tarvello::backup
