// The streaming JSON writer of the backup file.
#include "features/backup/data/backup_json_writer.h"

#include "core/utils/number_text.h"

#include <charconv>
#include <cmath>

namespace tarvello {

namespace {

// Builds JSON text in a buffer and hands it to a sink in pieces of about 64 KiB. Keys and values
// pass through beforeValue(), which places commas with the help of a stack holding one flag per
// open container. Closing a container or writing a string may trigger a flush, while numbers,
// booleans and nulls only add to the buffer; what remains at the end goes out through flush(). The
// caller must balance begin and end calls and follow each key with one value, as nothing here
// checks that.
constexpr qsizetype kChunk = 1 << 16;

} // namespace

BackupJsonWriter::BackupJsonWriter(Sink sink)
    : _sink(std::move(sink))
{
    // Twice the flush threshold, so the item that crosses it usually fits without the buffer
    // growing.
    _buffer.reserve(std::size_t(kChunk) * 2);
}

void BackupJsonWriter::beforeValue()
{
    // A value right after its key takes no comma. In {"a":1,"b":2} the key "a" marks the object as
    // non-empty, 1 only clears this flag, and the key "b" then gets the comma.
    if (_afterKey) {
        _afterKey = false;
        return;
    }
    // With no container open, the value is the top-level one and needs no separator.
    if (!_hasItems.empty()) {
        if (_hasItems.back())
            _buffer.push_back(',');
        _hasItems.back() = true;
    }
}

void BackupJsonWriter::maybeFlush()
{
    // Tested after appending, so a piece can be larger than 64 KiB when one long string crosses
    // the threshold.
    if (_buffer.size() >= std::size_t(kChunk))
        flush();
}

void BackupJsonWriter::flush()
{
    if (_buffer.empty())
        return;
    // The view points into the buffer, which is cleared next, so the sink must use or copy the
    // bytes before it returns.
    _sink(QByteArrayView(_buffer.data(), qsizetype(_buffer.size())));
    _buffer.clear();
}

void BackupJsonWriter::beginObject()
{
    beforeValue();
    _buffer.push_back('{');
    _hasItems.push_back(false);
}

void BackupJsonWriter::endObject()
{
    // Drops this container's own flag; the parent's was already set when beginObject() called
    // beforeValue().
    _hasItems.pop_back();
    _buffer.push_back('}');
    maybeFlush();
}

void BackupJsonWriter::beginArray()
{
    beforeValue();
    _buffer.push_back('[');
    _hasItems.push_back(false);
}

void BackupJsonWriter::endArray()
{
    _hasItems.pop_back();
    _buffer.push_back(']');
    maybeFlush();
}

void BackupJsonWriter::key(std::string_view name)
{
    // The file's own key names (plain ASCII) or keys encoded already.
    beforeValue();
    // Copied without escaping, so a name holding a raw quote, backslash or control character would
    // break the JSON.
    _buffer.push_back('"');
    _buffer.append(name.data(), name.size());
    _buffer.append("\":");
    _afterKey = true;
}

std::string BackupJsonWriter::encodedKey(QStringView name)
{
    // The sink can discard everything because appendString() never flushes: the whole text is
    // still in the scratch buffer when it is cut out.
    BackupJsonWriter scratch([](QByteArrayView) {});
    scratch.appendString(name);
    // Without its quotes.
    return scratch._buffer.substr(1, scratch._buffer.size() - 2);
}

void BackupJsonWriter::key(QStringView name)
{
    beforeValue();
    appendString(name);
    _buffer.push_back(':');
    _afterKey = true;
}

void BackupJsonWriter::null()
{
    beforeValue();
    _buffer.append("null");
}

void BackupJsonWriter::boolean(bool value)
{
    beforeValue();
    _buffer.append(value ? "true" : "false");
}

void BackupJsonWriter::integer(qint64 value)
{
    beforeValue();
    // The longest qint64, with its minus sign, takes 20 characters, so to_chars cannot run out of
    // room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    _buffer.append(digits, std::size_t(end - digits));
}

void BackupJsonWriter::real(double value)
{
    // JSON has no literal for NaN or the infinities, so they are written as strings. The return
    // must come before beforeValue(), which text() already calls; a second call would add a stray
    // comma.
    if (!std::isfinite(value)) {
        text(numberText(value));
        return;
    }
    beforeValue();
    char digits[kNumberTextCapacity];
    _buffer.append(digits, std::size_t(numberTextInto(value, digits)));
}

void BackupJsonWriter::text(QStringView value)
{
    beforeValue();
    appendString(value);
    maybeFlush();
}

void BackupJsonWriter::storedValue(const QVariant &value)
{
    // Chosen by the stored type first, so a null QString is written as "" and only values of other
    // types reach the null test in the default branch.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        integer(value.toLongLong());
        break;
    case QMetaType::Double:
        real(value.toDouble());
        break;
    case QMetaType::QString:
        // Reads the string in place instead of copying it out; the case label guarantees the type
        // the cast relies on.
        text(*static_cast<const QString *>(value.constData()));
        break;
    case QMetaType::QByteArray:
        // Wrapped in an object so that bytes can be told from text: the two bytes of "Hi" become
        // {"base64":"SGk="}.
        beginObject();
        key(std::string_view("base64"));
        text(QString::fromLatin1(value.toByteArray().toBase64()));
        endObject();
        break;
    default:
        if (value.isNull() || !value.isValid())
            null();
        else
            text(value.toString());
        break;
    }
}

// RFC 8259 string: quotes, backslashes and control characters escaped, everything else as
// UTF-8. A lone surrogate, which UTF-8 cannot carry, becomes U+FFFD. Written through a
// raw pointer after one capacity check: this is where a large shop's text goes by.
void BackupJsonWriter::appendString(QStringView value)
{
    static const char hex[] = "0123456789abcdef";
    const qsizetype n = value.size();
    const std::size_t start = _buffer.size();
    // At most six bytes per UTF-16 unit (\u00XX), and the quotes.
    _buffer.resize(start + 6 * std::size_t(n) + 2);
    // Taken after the resize, which may move the buffer; nothing may grow the buffer again while
    // `out` is in use.
    char *out = _buffer.data() + start;
    *out++ = '"';
    const char16_t *in = value.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *out++ = char(c);
                continue;
            }
            *out++ = '\\';
            switch (c) {
            case u'"':
                *out++ = '"';
                break;
            case u'\\':
                *out++ = '\\';
                break;
            case u'\b':
                *out++ = 'b';
                break;
            case u'\f':
                *out++ = 'f';
                break;
            case u'\n':
                *out++ = 'n';
                break;
            case u'\r':
                *out++ = 'r';
                break;
            case u'\t':
                *out++ = 't';
                break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = hex[c >> 4];
                *out++ = hex[c & 0xF];
            }
            continue;
        }
        char32_t code = c;
        // A valid pair is joined into one code point and its second half skipped: D83D DE00
        // becomes U+1F600, written as F0 9F 98 80. The test of i + 1 keeps a high surrogate at the
        // end from reading past the string.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            code = QChar::surrogateToUcs4(c, in[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            code = 0xFFFD;
        }
        if (code < 0x800) {
            *out++ = char(0xC0 | (code >> 6));
            *out++ = char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *out++ = char(0xE0 | (code >> 12));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        } else {
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        }
    }
    *out++ = '"';
    // Cuts the worst-case size back to what was written: "ab" was given 14 bytes and keeps 4.
    _buffer.resize(std::size_t(out - _buffer.data()));
}

} // namespace tarvello
