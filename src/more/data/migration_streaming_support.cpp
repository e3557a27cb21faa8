// Building blocks of the streaming migration readers: strict UTF-8, piece-wise file reading,
// chunk bookkeeping and bounded JSON decoding.
#include "more/data/migration_streaming_support.h"

#include "more/data/migration_reader_errors.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvello {

// Reads source files as checked UTF-8 text or bytes, gathers records into chunks and builds JSON
// values under limits. File bytes pass through MigrationUtf8Source, which converts UTF-16, and
// then through one stateful Utf8StreamDecoder per reader, so a character split between pieces is
// finished by the next call. MigrationChunkBuffer collects records and counts until flush gives
// them to the callback, and forgets them after the callback returns. parseJsonBounded feeds SAX
// events to a stack of open frames; a closed frame becomes a value of its parent, and the
// outermost one becomes the result.
template<bool emit> bool Utf8StreamDecoder::run(QByteArrayView bytes, char16_t *&dst)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p++;
        if (_needed == 0) {
            if (b < 0x80) {
                if constexpr (emit)
                    *dst++ = b;
                continue;
            }
            // C0 and C1 could start only overlong two-byte forms, so they fall to the error
            // branch; two-byte sequences therefore need no range check once complete.
            if (b >= 0xC2 && b <= 0xDF) {
                _codePoint = b & 0x1F;
                _needed = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                _codePoint = b & 0x0F;
                _needed = 2;
            } else if (b >= 0xF0 && b <= 0xF4) {
                _codePoint = b & 0x07;
                _needed = 3;
            } else {
                _failed = true;
                break;
            }
            _length = _needed + 1;
            continue;
        }
        if ((b & 0xC0) != 0x80) {
            _failed = true;
            break;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC. Both fields live
        // in the object, so the sum goes on in the next piece.
        _codePoint = (_codePoint << 6) | (b & 0x3F);
        if (--_needed > 0)
            continue;
        const char32_t cp = _codePoint;
        // Only the finished value shows these errors: E0 80 80 gives 0 from three bytes
        // (overlong), ED A0 80 gives the surrogate D800, and F4 90 80 80 gives 110000, past the
        // last code point.
        if ((_length == 3 && cp < 0x800) || (_length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF)) {
            _failed = true;
            break;
        }
        if constexpr (emit) {
            // Above FFFF a pair is written: 1F600 less 10000 is F600, whose upper bits give D83D
            // and lower ten bits DE00.
            if (cp >= 0x10000) {
                *dst++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
                *dst++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                *dst++ = char16_t(cp);
            }
        }
    }
    return !_failed;
}

bool Utf8StreamDecoder::decode(QByteArrayView bytes, QString &out)
{
    if (_failed)
        return false;
    const qsizetype start = out.size();
    // Each byte yields at most one UTF-16 unit, except a 4-byte sequence, which yields two
    // from four bytes; one spare unit covers a sequence completed from an earlier piece.
    out.resize(start + bytes.size() + 1);
    // Taken after the resize, which may move the text to a new buffer. The second resize then cuts
    // the text to the units really written, also after a failure.
    char16_t *dst = reinterpret_cast<char16_t *>(out.data()) + start;
    char16_t *const begin = dst;
    run<true>(bytes, dst);
    out.resize(start + (dst - begin));
    return !_failed;
}

bool Utf8StreamDecoder::validate(QByteArrayView bytes)
{
    if (_failed)
        return false;
    // Plain ASCII, most of any text, is checked eight bytes at a time.
    const char *data = bytes.data();
    qsizetype i = 0;
    // The fast path may start only between characters: with a sequence open, an ASCII byte is an
    // error that run has to see.
    if (_needed == 0) {
        constexpr quint64 kHighBits = 0x8080808080808080ULL;
        while (i + 8 <= bytes.size()) {
            quint64 word;
            std::memcpy(&word, data + i, sizeof word);
            // The word holding the first non-ASCII byte is not skipped; run checks it and
            // everything after it byte by byte.
            if (word & kHighBits)
                break;
            i += 8;
        }
    }
    char16_t *unused = nullptr;
    return run<false>(bytes.sliced(i), unused);
}

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    Utf8StreamDecoder decoder;
    QString text;
    // decode accepts a run that merely stops early, such as E2 82, since more could follow. Here
    // nothing follows, so an unfinished character counts as malformed.
    if (!decoder.decode(bytes, text) || decoder.hasIncompleteTail())
        return std::nullopt;
    return text;
}

namespace {

// A surrogate that is not half of a pair.
bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// Reads the next bytes of the file into `into`; 0 at its end, once the decoder is known to
// hold no half character. The file is closed at its end and on any failure.
qint64 readSourcePiece(MigrationUtf8Source &file, char *into, qint64 bytes, const Utf8StreamDecoder &decoder)
{
    const qint64 got = file.read(into, bytes);
    if (got < 0) {
        file.close();
        throw std::runtime_error(
            QString(QStringLiteral("Cannot read the source file: ") + file.errorString()).toStdString());
    }
    // A half character is an error only here, because until the end of the file the next piece
    // could still complete it.
    if (got == 0) {
        file.close();
        if (decoder.hasIncompleteTail())
            throw MigrationFormatError(
                QStringLiteral("The file is not valid UTF-8 text (it ends inside a character)."));
    }
    return got;
}

} // namespace

MigrationUtf8Source::MigrationUtf8Source(const QString &filePath)
    : _file(filePath)
{
    if (!_file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QString(QStringLiteral("Cannot open ") + filePath + QStringLiteral(": ") + _file.errorString())
                .toStdString());
}

qint64 MigrationUtf8Source::read(char *into, qint64 bytes)
{
    if (!_sniffed) {
        _sniffed = true;
        // peek leaves the bytes in the file, so the first real read still starts at byte 0. The
        // order is settled once and holds for the whole file.
        _order = migrationUtf16Order(_file.peek(4096));
        if (_order != MigrationUtf16Order::none)
            _utf16 = QStringDecoder(
                _order == MigrationUtf16Order::littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    }
    if (_order == MigrationUtf16Order::none)
        return _file.read(into, bytes);
    return readConverted(into, bytes);
}

qint64 MigrationUtf8Source::readConverted(char *into, qint64 bytes)
{
    constexpr qint64 kRawPiece = 1 << 16;
    // Fills the buffer until the request can be met in full or the file ends. What is left at the
    // end goes out over the following calls, and then 0 is returned.
    while (_converted.size() - _convertedAt < bytes) {
        _raw.resize(kRawPiece);
        const qint64 got = _file.read(_raw.data(), kRawPiece);
        if (got < 0)
            return -1;
        if (got == 0) {
            // The total is tested, not the single read: an odd-sized read is fine as long as a
            // later one brings the other byte of the unit. A high surrogate still held here has
            // lost its partner.
            if (_utf16Bytes % 2 != 0 || !_heldHigh.isNull())
                throw MigrationFormatError(
                    QStringLiteral("The file is not valid UTF-16 text (it ends inside a character)."));
            break;
        }
        _utf16Bytes += got;
        QString text = _utf16(QByteArrayView(_raw.constData(), got));
        if (!_heldHigh.isNull())
            text.prepend(std::exchange(_heldHigh, QChar()));
        // A pair split between two reads is joined in the next one.
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            // Converted alone, the half would not become valid UTF-8. A read that adds no whole
            // unit leaves just the held half in the text, and it is held again.
            _heldHigh = text.back();
            text.chop(1);
        }
        if (_utf16.hasError() || hasLoneSurrogate(text))
            throw MigrationFormatError(QStringLiteral("The file is not valid UTF-16 text."));
        // The text handed out is dropped first, so the buffer holds one piece and a little.
        _converted.remove(0, _convertedAt);
        _convertedAt = 0;
        _converted += text.toUtf8();
    }
    const qint64 given = qMin<qint64>(bytes, _converted.size() - _convertedAt);
    std::memcpy(into, _converted.constData() + _convertedAt, std::size_t(given));
    _convertedAt += given;
    return given;
}

Utf8FileReader::Utf8FileReader(const QString &filePath, qint64 pieceBytes)
    : _file(filePath)
    , _pieceBytes(pieceBytes > 0 ? pieceBytes : 1 << 16)
{ }

bool Utf8FileReader::next(QString &piece)
{
    // Keeps the piece's buffer (clear() would free it) so each piece reuses it.
    piece.resize(0);
    // Loops because a read can yield no text, for example when it brings only the first bytes of a
    // character or only the byte-order mark. An empty piece is therefore not returned as if it
    // were content.
    while (!_done) {
        _buffer.resize(_pieceBytes);
        const qint64 got = readSourcePiece(_file, _buffer.data(), _pieceBytes, _decoder);
        if (got == 0) {
            _done = true;
            break;
        }
        if (!_decoder.decode(QByteArrayView(_buffer.constData(), got), piece)) {
            _file.close();
            throw MigrationFormatError(QStringLiteral("The file is not valid UTF-8 text."));
        }
        // The flag falls at the first decoded character, not at the first read, so a mark split
        // over several small reads is still recognised.
        if (_atStart && !piece.isEmpty()) {
            _atStart = false;
            if (piece.front() == QChar(0xFEFF))
                piece.remove(0, 1);
        }
        if (!piece.isEmpty())
            return true;
    }
    return false;
}

Utf8FileBytes::Utf8FileBytes(const QString &filePath, qint64 pieceBytes)
    : _file(filePath)
    , _pieceBytes(pieceBytes > 0 ? pieceBytes : 1 << 16)
{ }

// The buffer holds the piece last returned, then the start of a split character. With 4-byte
// reads, "abc" and E2 return "abc" and carry one byte; the next call moves E2 to index 0 and reads
// behind it.
bool Utf8FileBytes::next(QByteArrayView &piece)
{
    while (!_done) {
        // The split character's first bytes go to the front, ahead of the new ones.
        if (_carried > 0 && _consumed > 0)
            std::memmove(_buffer.data(), _buffer.constData() + _consumed, std::size_t(_carried));
        _consumed = 0;
        // Must follow the move: the new size can be smaller than the old one, and shrinking first
        // could cut off the carried bytes.
        _buffer.resize(_carried + _pieceBytes);
        const qint64 got = readSourcePiece(_file, _buffer.data() + _carried, _pieceBytes, _decoder);
        if (got == 0) {
            _done = true;
            break;
        }
        // Only the new bytes are checked; the decoder already took in the carried ones during the
        // previous call and would count them twice.
        if (!_decoder.validate(QByteArrayView(_buffer.constData() + _carried, got))) {
            _file.close();
            throw MigrationFormatError(QStringLiteral("The file is not valid UTF-8 text."));
        }
        const qsizetype total = _carried + qsizetype(got);
        // The tail count covers all bytes of the open character, including those carried from
        // earlier reads, so it is taken from the total and not from this read alone.
        const qsizetype complete = total - _decoder.incompleteTailBytes();
        qsizetype begin = 0;
        // With at least one complete character the first one is whole, so the comparison cannot
        // meet half a byte-order mark.
        if (_atStart && complete > 0) {
            _atStart = false;
            if (_buffer.startsWith("\xEF\xBB\xBF"))
                begin = 3;
        }
        _carried = total - complete;
        _consumed = complete;
        if (complete > begin) {
            piece = QByteArrayView(_buffer.constData() + begin, complete - begin);
            return true;
        }
    }
    return false;
}

// The callback is kept by reference and must outlive the buffer. The start offset also counts as
// already handed over, so a run that consumes nothing makes no hand-over.
MigrationChunkBuffer::MigrationChunkBuffer(const MigrationPersistChunk &persistChunk, qint64 startRecordOffset)
    : _persistChunk(persistChunk)
    , _counts(startRecordOffset)
{ }

// Never hands over by itself: the caller watches pendingRecords and pendingBytes and calls flush.
// It must also move the offset past the record's unit before that, or a restart would read the
// unit again.
void MigrationChunkBuffer::addRecord(const QString &recordType, MigrationStagedRecord record, qint64 stagedBytes)
{
    _pendingBytes += stagedBytes;
    _stagedBytes += stagedBytes;
    // A chunk is usually as large as the one before it; reserving that much at its first record
    // avoids growing the list step by step (each step a large allocation that makes the
    // allocator consolidate its free lists).
    const std::size_t expected = _pendingRecords == 0 ? std::size_t(_lastHandOverRecords) : 0;
    _pending.add(recordType, std::move(record), expected);
    ++_pendingRecords;
    _counts.addFound();
}

void MigrationChunkBuffer::flush()
{
    if (!_counts.anythingPending(_pendingRecords))
        return;
    // Runs before anything is cleared: if the callback throws, the records, deltas and old
    // hand-over offset stay as they were.
    _persistChunk(_pending, _counts.nextRecordOffset(), _counts.foundDelta(), _counts.skippedDelta());
    // A hand-over of counters alone leaves the size hint untouched, so the next chunk with records
    // still reserves a useful amount.
    if (_pendingRecords > 0)
        _lastHandOverRecords = _pendingRecords;
    _pending.clear();
    _pendingRecords = 0;
    _pendingBytes = 0;
    _counts.handedOver();
}

// An estimate: an entry adds 4 for its quotes, colon and comma, a member 1 for its comma, and a
// number a flat 12. [true,null] counts 2 + 6 + 5 = 13, though its text has 11 characters.
qint64 approximateJsonSize(const JsonMap &value)
{
    switch (value.type()) {
    case JsonMap::value_t::object: {
        qint64 size = 2;
        for (const auto &entry : value.items())
            size += qint64(entry.key().size()) + 4 + approximateJsonSize(entry.value());
        return size;
    }
    case JsonMap::value_t::array: {
        qint64 size = 2;
        for (const auto &member : value)
            size += 1 + approximateJsonSize(member);
        return size;
    }
    case JsonMap::value_t::string:
        return qint64(value.get_ref<const std::string &>().size()) + 2;
    case JsonMap::value_t::binary:
        return qint64(value.get_binary().size()) * 2;
    case JsonMap::value_t::boolean:
        return 5;
    case JsonMap::value_t::null:
        return 4;
    default:
        return 12; // numbers
    }
}

qint64 migrationStagedBytesBudget(qint64 fileSize)
{
    constexpr qint64 kFloor = 64 * 1048576;
    constexpr qint64 kFactor = 32;
    // The two limits meet at a 2 MiB file; a 10 MiB file may stage 320 MiB.
    return qMax(kFloor, fileSize * kFactor);
}

// The key waits in its own object's frame until the value arrives; a nested value opens frames
// above it and leaves it alone. Repeated keys are counted too.
bool MigrationJsonBuilder::key(std::string &k)
{
    ++_values;
    _frames.back().key = std::move(k);
    return true;
}

// Resets the count and the complete flag so the builder can take another value; read values()
// before calling this.
JsonMap MigrationJsonBuilder::take()
{
    _complete = false;
    _values = 0;
    return std::move(_root);
}

bool MigrationJsonBuilder::open(bool isObject)
{
    // Tested before the push, so exactly _maxDepth levels may be open: with 2, [[ passes and a
    // third bracket is refused. Returning false stops the parser.
    if (int(_frames.size()) >= _maxDepth) {
        _error = "JSON nesting exceeds the safe depth (" + std::to_string(_maxDepth) + ").";
        return false;
    }
    ++_values;
    Frame frame;
    frame.isObject = isObject;
    if (!isObject)
        frame.array = JsonMap::array();
    _frames.push_back(std::move(frame));
    return true;
}

bool MigrationJsonBuilder::close()
{
    // The frame leaves the stack before put runs, so the finished value lands in the parent, or
    // becomes the root when no frame is left.
    Frame frame = std::move(_frames.back());
    _frames.pop_back();
    JsonMap done;
    if (frame.isObject) {
        done = JsonMap::object();
        // Appending to the underlying vector skips the ordered map's search for an equal key. That
        // is correct only because put has already merged repeated keys.
        auto &storage = static_cast<JsonMap::object_t::Container &>(done.get_ref<JsonMap::object_t &>());
        storage.reserve(frame.entries.size());
        for (auto &[key, value] : frame.entries)
            storage.emplace_back(std::move(key), std::move(value));
    } else {
        done = std::move(frame.array);
        done.get_ref<JsonMap::array_t &>().shrink_to_fit();
    }
    --_values; // counted when it was opened
    return put(std::move(done));
}

// Stores a value as the root, as an array member or under the waiting key. {"a":1,"b":2,"a":3}
// becomes a = 3, b = 2.
bool MigrationJsonBuilder::put(JsonMap value)
{
    ++_values;
    if (_frames.empty()) {
        _root = std::move(value);
        _complete = true;
        return true;
    }
    Frame &frame = _frames.back();
    if (!frame.isObject) {
        frame.array.get_ref<JsonMap::array_t &>().push_back(std::move(value));
        return true;
    }
    auto &entries = frame.entries;
    constexpr std::size_t kLinearLimit = 16;
    // Up to 16 entries are searched directly. The next key finds 16 entries and no index, so the
    // index is built from them once and used from then on; entries are never removed, so the
    // stored positions stay right.
    if (entries.size() < kLinearLimit && frame.index.empty()) {
        for (auto &entry : entries) {
            if (entry.first == frame.key) {
                entry.second = std::move(value);
                return true;
            }
        }
    } else {
        if (frame.index.empty()) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                frame.index.emplace(entries[i].first, i);
        }
        const auto found = frame.index.find(frame.key);
        if (found != frame.index.end()) {
            entries[found->second].second = std::move(value);
            return true;
        }
        // Copies the key, and must come before the append below, which moves it away.
        frame.index.emplace(frame.key, entries.size());
    }
    entries.emplace_back(std::move(frame.key), std::move(value));
    return true;
}

namespace {

// Stops the parse once more than `maxValues` values were built.
class CountingJsonBuilder : public MigrationJsonBuilder
{
public:
    CountingJsonBuilder(int maxDepth, qint64 maxValues)
        : MigrationJsonBuilder(maxDepth)
        , _maxValues(maxValues)
    { }

    // These hide the base methods rather than override them; it works because sax_parse is a
    // template that sees this type. Keys and closing events go to the base unchecked: a key is
    // followed by a value that is checked, and closing adds nothing to the count.
    bool null() { return within() && MigrationJsonBuilder::null(); }
    bool boolean(bool v) { return within() && MigrationJsonBuilder::boolean(v); }
    bool number_integer(JsonMap::number_integer_t v) { return within() && MigrationJsonBuilder::number_integer(v); }
    bool number_unsigned(JsonMap::number_unsigned_t v) { return within() && MigrationJsonBuilder::number_unsigned(v); }
    bool number_float(JsonMap::number_float_t v, const std::string &s)
    {
        return within() && MigrationJsonBuilder::number_float(v, s);
    }
    bool string(std::string &v) { return within() && MigrationJsonBuilder::string(v); }
    bool start_object(std::size_t n) { return within() && MigrationJsonBuilder::start_object(n); }
    bool start_array(std::size_t n) { return within() && MigrationJsonBuilder::start_array(n); }

    bool limitReached() const { return _limitReached; }

private:
    bool within()
    {
        // Checked before the value is built, so exactly _maxValues are allowed: [1,2] counts 3 and
        // passes a limit of 3, while a limit of 2 stops at the second number.
        if (_maxValues < 0 || values() < _maxValues)
            return true;
        _limitReached = true;
        return false;
    }

    qint64 _maxValues;
    bool _limitReached = false;
};

} // namespace

std::optional<JsonMap> parseJsonBounded(
    const std::string &utf8, int maxDepth, std::string *error, qint64 maxValues, qint64 *values)
{
    CountingJsonBuilder builder(maxDepth, maxValues);
    // The last argument makes the parser refuse anything but whitespace after the value.
    const bool parsed = JsonMap::sax_parse(utf8, &builder, JsonMap::input_format_t::json, true);
    if (values)
        *values = builder.limitReached() ? maxValues + 1 : builder.values();
    if (!parsed) {
        if (error) {
            // Asked first because stopping at the limit records no message in the builder; depth
            // and syntax errors do.
            if (builder.limitReached())
                *error = "JSON holds more than " + std::to_string(maxValues) + " values.";
            else
                *error = builder.error().empty() ? std::string("invalid JSON") : builder.error();
        }
        return std::nullopt;
    }
    return builder.take();
}

bool MigrationLineCursor::next(QStringView &line)
{
    const qsizetype length = _text.size();
    // After a last line without a break the position is one past the length, hence >= and not ==.
    // Empty text gives no line at all.
    if (_position >= length)
        return false;
    const QChar *data = _text.data();
    qsizetype i = _position;
    while (i < length && data[i] != QLatin1Char('\r') && data[i] != QLatin1Char('\n'))
        ++i;
    line = _text.sliced(_position, i - _position);
    // Steps over the LF of a CR LF pair so that it does not produce an extra empty line: "a", CR
    // LF, LF, "b" gives "a", an empty line and "b".
    if (i < length && data[i] == QLatin1Char('\r') && i + 1 < length && data[i + 1] == QLatin1Char('\n'))
        ++i;
    _position = i + 1;
    return true;
}

} // namespace tarvello
