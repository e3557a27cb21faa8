// Building blocks of the streaming migration readers: strict UTF-8, piece-wise file reading,
// chunk bookkeeping and bounded JSON decoding.
#include "more/data/migration_streaming_support.h"

#include "more/data/migration_reader_errors.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tarvello {

bool Utf8StreamDecoder::decode(QByteArrayView bytes, QString &out)
{
    if (_failed)
        return false;
    const qsizetype start = out.size();
    // Each byte yields at most one UTF-16 unit, except a 4-byte sequence, which yields two
    // from four bytes; one spare unit covers a sequence completed from an earlier piece.
    out.resize(start + bytes.size() + 1);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data()) + start;
    char16_t *const begin = dst;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p++;
        if (_needed == 0) {
            if (b < 0x80) {
                *dst++ = b;
                continue;
            }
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
        _codePoint = (_codePoint << 6) | (b & 0x3F);
        if (--_needed > 0)
            continue;
        const char32_t cp = _codePoint;
        if ((_length == 3 && cp < 0x800) || (_length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF)) {
            _failed = true;
            break;
        }
        if (cp >= 0x10000) {
            *dst++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *dst++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            *dst++ = char16_t(cp);
        }
    }
    out.resize(start + (dst - begin));
    return !_failed;
}

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    Utf8StreamDecoder decoder;
    QString text;
    if (!decoder.decode(bytes, text) || decoder.hasIncompleteTail())
        return std::nullopt;
    return text;
}

Utf8FileReader::Utf8FileReader(const QString &filePath, qint64 pieceBytes)
    : _file(filePath)
    , _pieceBytes(pieceBytes > 0 ? pieceBytes : 1 << 16)
{
    if (!_file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QString(QStringLiteral("Cannot open ") + filePath + QStringLiteral(": ") + _file.errorString())
                .toStdString());
}

bool Utf8FileReader::next(QString &piece)
{
    // Keeps the piece's buffer (clear() would free it) so each piece reuses it.
    piece.resize(0);
    while (!_done) {
        _buffer.resize(_pieceBytes);
        const qint64 got = _file.read(_buffer.data(), _pieceBytes);
        if (got < 0) {
            _file.close();
            throw std::runtime_error(
                QString(QStringLiteral("Cannot read the source file: ") + _file.errorString()).toStdString());
        }
        if (got == 0) {
            _done = true;
            _file.close();
            if (_decoder.hasIncompleteTail())
                throw MigrationFormatError(
                    QStringLiteral("The file is not valid UTF-8 text (it ends inside a character)."));
            break;
        }
        if (!_decoder.decode(QByteArrayView(_buffer.constData(), got), piece)) {
            _file.close();
            throw MigrationFormatError(QStringLiteral("The file is not valid UTF-8 text."));
        }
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

MigrationChunkBuffer::MigrationChunkBuffer(const MigrationPersistChunk &persistChunk, qint64 startRecordOffset)
    : _persistChunk(persistChunk)
    , _nextRecordOffset(startRecordOffset)
    , _lastHandedOverOffset(startRecordOffset)
{ }

void MigrationChunkBuffer::addRecord(const QString &recordType, MigrationStagedRecord record)
{
    // A chunk is usually as large as the one before it; reserving that much at its first record
    // avoids growing the list step by step (each step a large allocation that makes the
    // allocator consolidate its free lists).
    const std::size_t expected = _pendingRecords == 0 ? std::size_t(_lastHandOverRecords) : 0;
    _pending.add(recordType, std::move(record), expected);
    ++_pendingRecords;
    ++_foundDelta;
    ++_recordsFound;
}

void MigrationChunkBuffer::flush()
{
    if (_pendingRecords == 0 && _foundDelta == 0 && _skippedDelta == 0 && _nextRecordOffset == _lastHandedOverOffset)
        return;
    _persistChunk(_pending, _nextRecordOffset, _foundDelta, _skippedDelta);
    if (_pendingRecords > 0)
        _lastHandOverRecords = _pendingRecords;
    _pending.clear();
    _pendingRecords = 0;
    _foundDelta = 0;
    _skippedDelta = 0;
    _lastHandedOverOffset = _nextRecordOffset;
}

namespace {

// Builds an ordered JSON value from parser events. Keys go straight into the object's
// insertion-ordered storage; a hash index per large object finds a repeated key, so an
// object with many keys costs linear time (the ordered map's own insert searches linearly).
class BoundedJsonBuilder
{
public:
    explicit BoundedJsonBuilder(int maxDepth)
        : _maxDepth(maxDepth)
    { }

    bool null() { return put(JsonMap(nullptr)); }
    bool boolean(bool v) { return put(JsonMap(v)); }
    bool number_integer(JsonMap::number_integer_t v) { return put(JsonMap(v)); }
    bool number_unsigned(JsonMap::number_unsigned_t v) { return put(JsonMap(v)); }
    bool number_float(JsonMap::number_float_t v, const std::string &) { return put(JsonMap(v)); }
    bool string(std::string &v) { return put(JsonMap(std::move(v))); }
    bool binary(JsonMap::binary_t &) { return false; }
    bool start_object(std::size_t) { return open(JsonMap::object()); }
    bool key(std::string &k)
    {
        _frames.back().key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(JsonMap::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
    {
        _error = error.what();
        return false;
    }

    const std::string &error() const { return _error; }

    JsonMap take() { return std::move(_root); }

private:
    struct Frame
    {
        JsonMap value;
        std::string key;
        std::unordered_map<std::string, std::size_t> index; // used once the object grows
    };

    bool open(JsonMap value)
    {
        if (int(_frames.size()) >= _maxDepth) {
            _error = "JSON nesting exceeds the safe depth (" + std::to_string(_maxDepth) + ").";
            return false;
        }
        _frames.push_back(Frame { std::move(value), {}, {} });
        return true;
    }

    bool close()
    {
        JsonMap done = std::move(_frames.back().value);
        _frames.pop_back();
        return put(std::move(done));
    }

    bool put(JsonMap value)
    {
        if (_frames.empty()) {
            _root = std::move(value);
            return true;
        }
        Frame &frame = _frames.back();
        if (frame.value.is_array()) {
            frame.value.get_ref<JsonMap::array_t &>().push_back(std::move(value));
            return true;
        }
        auto &object = static_cast<JsonMap::object_t::Container &>(frame.value.get_ref<JsonMap::object_t &>());
        constexpr std::size_t kLinearLimit = 16;
        if (object.size() < kLinearLimit && frame.index.empty()) {
            for (auto &entry : object) {
                if (entry.first == frame.key) {
                    entry.second = std::move(value);
                    return true;
                }
            }
        } else {
            if (frame.index.empty()) {
                for (std::size_t i = 0; i < object.size(); ++i)
                    frame.index.emplace(object[i].first, i);
            }
            const auto found = frame.index.find(frame.key);
            if (found != frame.index.end()) {
                object[found->second].second = std::move(value);
                return true;
            }
            frame.index.emplace(frame.key, object.size());
        }
        // Appends through the vector the ordered map is made of, skipping its linear search.
        object.emplace_back(std::move(frame.key), std::move(value));
        return true;
    }

    int _maxDepth;
    std::string _error;
    std::vector<Frame> _frames;
    JsonMap _root;
};

} // namespace

std::optional<JsonMap> parseJsonBounded(const std::string &utf8, int maxDepth, std::string *error)
{
    BoundedJsonBuilder builder(maxDepth);
    if (!JsonMap::sax_parse(utf8, &builder, JsonMap::input_format_t::json, true)) {
        if (error)
            *error = builder.error().empty() ? std::string("invalid JSON") : builder.error();
        return std::nullopt;
    }
    return builder.take();
}

} // namespace tarvello
