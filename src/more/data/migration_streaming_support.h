// Building blocks of the streaming migration readers: a strict streaming UTF-8 decoder,
// piece-wise file readers (of text and of checked bytes) and the pending-chunk bookkeeping of
// the hand-over contract.
#pragma once

#include "more/data/migration_streaming_extractors.h"
#include "more/data/migration_text_encoding.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringDecoder>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvello {

// A text as the UTF-8 bytes the readers' row maps hold.
inline std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Decodes UTF-8 strictly (overlong forms, surrogates, code points above U+10FFFF and stray
// continuation bytes are errors), piece by piece: a character split between pieces is
// carried to the next one.
class Utf8StreamDecoder
{
public:
    // Appends the decoded text of `bytes` to `out`. Returns false at the first malformed
    // sequence (what was decoded before it stays in `out`); the decoder then stays failed.
    bool decode(QByteArrayView bytes, QString &out);
    // The same check without the text: false at the first malformed sequence.
    bool validate(QByteArrayView bytes);
    // True when a character was left incomplete by the last piece.
    bool hasIncompleteTail() const { return _needed > 0; }
    // The bytes of that character seen so far.
    int incompleteTailBytes() const { return _needed > 0 ? _length - _needed : 0; }
    bool failed() const { return _failed; }

private:
    template<bool emit> bool run(QByteArrayView bytes, char16_t *&out);

    char32_t _codePoint = 0;
    int _needed = 0; // continuation bytes still expected
    int _length = 0; // length of the sequence being read
    bool _failed = false;
};

// Strict UTF-8 decoding of a whole byte run. Nothing when it is malformed or ends inside a character.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

// A source file's bytes as UTF-8: a file of UTF-16 text (by its byte-order mark or the byte
// pattern of its first 4 KiB) is converted as it is read, any other passes as it is. The
// streaming readers read every text file through it.
class MigrationUtf8Source
{
public:
    // Throws std::runtime_error when the file cannot be opened.
    explicit MigrationUtf8Source(const QString &filePath);
    // Up to `bytes` bytes into `into`; 0 at the end, -1 on a read error. Throws
    // MigrationFormatError for UTF-16 text that is malformed or ends inside a character.
    qint64 read(char *into, qint64 bytes);
    void close() { _file.close(); }
    QString errorString() const { return _file.errorString(); }

private:
    qint64 readConverted(char *into, qint64 bytes);

    QFile _file;
    bool _sniffed = false;
    MigrationUtf16Order _order = MigrationUtf16Order::none;
    QStringDecoder _utf16;
    qint64 _utf16Bytes = 0; // bytes of UTF-16 read so far
    QChar _heldHigh; // the first half of a pair whose second half is in the next read
    QByteArray _raw;
    QByteArray _converted; // UTF-8 not yet handed out, from _convertedAt on
    qsizetype _convertedAt = 0;
};

// Reads a file from its start in pieces of decoded text. Throws MigrationFormatError for
// invalid UTF-8 and std::runtime_error when the file cannot be opened or read. A leading
// byte-order mark is dropped; UTF-16 text is read as its UTF-8 (MigrationUtf8Source).
class Utf8FileReader
{
public:
    explicit Utf8FileReader(const QString &filePath, qint64 pieceBytes = 1 << 16);
    // The next piece of text; false at the end of the file.
    bool next(QString &piece);

private:
    MigrationUtf8Source _file;
    qint64 _pieceBytes;
    Utf8StreamDecoder _decoder;
    bool _atStart = true;
    bool _done = false;
    QByteArray _buffer;
};

// Reads a file from its start in pieces of strictly checked UTF-8 bytes, each ending at a
// character boundary (a character split by a read is carried to the next piece), with the
// pieces, errors and byte-order-mark handling of Utf8FileReader: the same text, undecoded.
class Utf8FileBytes
{
public:
    explicit Utf8FileBytes(const QString &filePath, qint64 pieceBytes = 1 << 16);
    // The next piece, valid until the next call; false at the end of the file.
    bool next(QByteArrayView &piece);

private:
    MigrationUtf8Source _file;
    qint64 _pieceBytes;
    Utf8StreamDecoder _decoder;
    bool _atStart = true;
    bool _done = false;
    QByteArray _buffer;
    qsizetype _carried = 0; // bytes of a split character, after the piece last returned
    qsizetype _consumed = 0; // the length of that piece (with a byte-order mark before it)
};

// The offset and counters of one streaming run's hand-overs, whatever form its records take.
class MigrationHandOverCounts
{
public:
    explicit MigrationHandOverCounts(qint64 startRecordOffset)
        : _nextRecordOffset(startRecordOffset)
        , _lastHandedOverOffset(startRecordOffset)
    { }

    void addFound()
    {
        ++_foundDelta;
        ++_recordsFound;
    }
    void addSkipped()
    {
        ++_skippedDelta;
        ++_recordsSkipped;
    }
    // Counts a skipped unit in the run total only (it reaches no hand-over).
    void addSkippedTotalOnly() { ++_recordsSkipped; }
    void setNextRecordOffset(qint64 offset) { _nextRecordOffset = offset; }

    qint64 foundDelta() const { return _foundDelta; }
    qint64 skippedDelta() const { return _skippedDelta; }
    qint64 nextRecordOffset() const { return _nextRecordOffset; }
    qint64 recordsFound() const { return _recordsFound; }
    qint64 recordsSkipped() const { return _recordsSkipped; }

    // Whether a hand-over would carry anything: records, deltas or a new offset.
    bool anythingPending(qint64 pendingRecords) const
    {
        return pendingRecords > 0 || _foundDelta > 0 || _skippedDelta > 0 || _nextRecordOffset != _lastHandedOverOffset;
    }
    void handedOver()
    {
        _foundDelta = 0;
        _skippedDelta = 0;
        _lastHandedOverOffset = _nextRecordOffset;
    }

private:
    qint64 _foundDelta = 0;
    qint64 _skippedDelta = 0;
    qint64 _recordsFound = 0;
    qint64 _recordsSkipped = 0;
    qint64 _nextRecordOffset;
    qint64 _lastHandedOverOffset;
};

// The pending records and deltas of one streaming run, and its hand-overs.
class MigrationChunkBuffer
{
public:
    MigrationChunkBuffer(const MigrationPersistChunk &persistChunk, qint64 startRecordOffset);

    // `stagedBytes` is the record's size as staged (see approximateJsonSize), when counted.
    void addRecord(const QString &recordType, MigrationStagedRecord record, qint64 stagedBytes = 0);
    void addSkipped() { _counts.addSkipped(); }
    // Counts a skipped unit in the run total only (it reaches no hand-over).
    void addSkippedTotalOnly() { _counts.addSkippedTotalOnly(); }
    void setNextRecordOffset(qint64 offset) { _counts.setNextRecordOffset(offset); }

    qint64 pendingRecords() const { return _pendingRecords; }
    qint64 skippedDelta() const { return _counts.skippedDelta(); }
    qint64 nextRecordOffset() const { return _counts.nextRecordOffset(); }
    qint64 recordsFound() const { return _counts.recordsFound(); }
    qint64 recordsSkipped() const { return _counts.recordsSkipped(); }
    qint64 pendingBytes() const { return _pendingBytes; }
    qint64 stagedBytes() const { return _stagedBytes; } // over the whole run

    // Hands over what is pending unless nothing is (no records, no deltas, offset unchanged).
    void flush();

private:
    const MigrationPersistChunk &_persistChunk;
    MigrationHandOverCounts _counts;
    MigrationRecordGroups _pending;
    qint64 _pendingRecords = 0;
    qint64 _lastHandOverRecords = 0; // records in the last hand-over: the room a new chunk reserves
    qint64 _pendingBytes = 0;
    qint64 _stagedBytes = 0;
};

// The length of a value's JSON text, counted without writing it (escapes are not counted).
qint64 approximateJsonSize(const JsonMap &value);

// Readers whose records are much larger than the rows they come from (a table of many one-byte
// fields, a view that computes large values) hand a chunk over once its records reach this
// size, and end a file once its records pass the staged-bytes budget: 64 MiB, or 32 times the
// file's size when that is more. Ordinary tables stage a few times their size and never meet it.
inline constexpr qint64 kMigrationChunkBytesTrigger = 8388608;
qint64 migrationStagedBytesBudget(qint64 fileSize);

// Keeps warnings once each, in first-seen order.
class MigrationWarningList
{
public:
    void add(const QString &warning)
    {
        if (!_warnings.contains(warning))
            _warnings << warning;
    }
    const QStringList &list() const { return _warnings; }

private:
    QStringList _warnings;
};

// Builds one ordered JSON value from the events of nlohmann's SAX parser. A repeated key keeps
// its first position and takes the later value (the ordered map's own insert would search
// linearly; a hash index per large object keeps this linear in the object's size). Counts the
// values it builds, so callers can bound what a document makes in memory.
class MigrationJsonBuilder
{
public:
    explicit MigrationJsonBuilder(int maxDepth = 128)
        : _maxDepth(maxDepth)
    { }

    bool null() { return put(JsonMap(nullptr)); }
    bool boolean(bool v) { return put(JsonMap(v)); }
    bool number_integer(JsonMap::number_integer_t v) { return put(JsonMap(v)); }
    bool number_unsigned(JsonMap::number_unsigned_t v) { return put(JsonMap(v)); }
    bool number_float(JsonMap::number_float_t v, const std::string &) { return put(JsonMap(v)); }
    bool string(std::string &v) { return put(JsonMap(std::move(v))); }
    bool binary(JsonMap::binary_t &) { return false; }
    // A ready scalar (or a small value made by the caller), counted as one value.
    bool value(JsonMap v) { return put(std::move(v)); }
    bool start_object(std::size_t) { return open(true); }
    bool key(std::string &k);
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
    {
        _error = error.what();
        return false;
    }

    const std::string &error() const { return _error; }
    // Values built so far: every scalar, object, array and object key counts one.
    qint64 values() const { return _values; }
    // True once a whole value has been built.
    bool complete() const { return _complete; }
    JsonMap take();

private:
    // An open array, or an open object whose entries are gathered with movable keys and put
    // into the ordered map's storage, sized exactly, when it closes (that storage holds const
    // keys, so growing it would copy every value already held).
    struct Frame
    {
        bool isObject = false;
        JsonMap array;
        std::vector<std::pair<std::string, JsonMap>> entries;
        std::string key;
        std::unordered_map<std::string, std::size_t> index; // used once the object grows
    };

    bool open(bool isObject);
    bool close();
    bool put(JsonMap value);

    int _maxDepth;
    std::string _error;
    std::vector<Frame> _frames;
    JsonMap _root;
    qint64 _values = 0;
    bool _complete = false;
};

// Parses JSON text (UTF-8) into a value. Nothing when the text is not valid JSON, nests
// arrays and objects deeper than `maxDepth` (deeper documents could not be written back
// safely) or holds more than `maxValues` values (when not negative). Never throws for content.
// `error`, when given, receives the reason for a refusal; `values` the values counted (one
// more than `maxValues` when that limit stopped the parse).
std::optional<JsonMap> parseJsonBounded(const std::string &utf8, int maxDepth = 128, std::string *error = nullptr,
    qint64 maxValues = -1, qint64 *values = nullptr);

// Walks a text line by line without building a list of lines: lines end at CR LF, LF or CR,
// and a final line break starts no further line.
class MigrationLineCursor
{
public:
    explicit MigrationLineCursor(QStringView text)
        : _text(text)
    { }
    // The next line (a view of the text); false after the last one.
    bool next(QStringView &line);

private:
    QStringView _text;
    qsizetype _position = 0;
};

} // namespace tarvello
