// Building blocks of the streaming migration readers: a strict streaming UTF-8 decoder, a
// piece-wise file reader and the pending-chunk bookkeeping of the hand-over contract.
#pragma once

#include "more/data/migration_streaming_extractors.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

// Decodes UTF-8 strictly (overlong forms, surrogates, code points above U+10FFFF and stray
// continuation bytes are errors), piece by piece: a character split between pieces is
// carried to the next one.
class Utf8StreamDecoder
{
public:
    // Appends the decoded text of `bytes` to `out`. Returns false at the first malformed
    // sequence (what was decoded before it stays in `out`); the decoder then stays failed.
    bool decode(QByteArrayView bytes, QString &out);
    // True when a character was left incomplete by the last piece.
    bool hasIncompleteTail() const { return _needed > 0; }
    bool failed() const { return _failed; }

private:
    char32_t _codePoint = 0;
    int _needed = 0; // continuation bytes still expected
    int _length = 0; // length of the sequence being read
    bool _failed = false;
};

// Strict UTF-8 decoding of a whole byte run. Nothing when it is malformed or ends inside a character.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

// Reads a file from its start in pieces of decoded text. Throws MigrationFormatError for
// invalid UTF-8 and std::runtime_error when the file cannot be opened or read. A leading
// byte-order mark is dropped.
class Utf8FileReader
{
public:
    explicit Utf8FileReader(const QString &filePath, qint64 pieceBytes = 1 << 16);
    // The next piece of text; false at the end of the file.
    bool next(QString &piece);

private:
    QFile _file;
    qint64 _pieceBytes;
    Utf8StreamDecoder _decoder;
    bool _atStart = true;
    bool _done = false;
    QByteArray _buffer;
};

// The pending records and deltas of one streaming run, and its hand-overs.
class MigrationChunkBuffer
{
public:
    MigrationChunkBuffer(const MigrationPersistChunk &persistChunk, qint64 startRecordOffset);

    void addRecord(const QString &recordType, MigrationStagedRecord record);
    void addSkipped()
    {
        ++_skippedDelta;
        ++_recordsSkipped;
    }
    // Counts a skipped unit in the run total only (it reaches no hand-over).
    void addSkippedTotalOnly() { ++_recordsSkipped; }
    void setNextRecordOffset(qint64 offset) { _nextRecordOffset = offset; }

    qint64 pendingRecords() const { return _pendingRecords; }
    qint64 skippedDelta() const { return _skippedDelta; }
    qint64 nextRecordOffset() const { return _nextRecordOffset; }
    qint64 recordsFound() const { return _recordsFound; }
    qint64 recordsSkipped() const { return _recordsSkipped; }

    // Hands over what is pending unless nothing is (no records, no deltas, offset unchanged).
    void flush();

private:
    const MigrationPersistChunk &_persistChunk;
    MigrationRecordGroups _pending;
    qint64 _pendingRecords = 0;
    qint64 _foundDelta = 0;
    qint64 _skippedDelta = 0;
    qint64 _recordsFound = 0;
    qint64 _recordsSkipped = 0;
    qint64 _nextRecordOffset;
    qint64 _lastHandedOverOffset;
    qint64 _lastHandOverRecords = 0; // records in the last hand-over: the room a new chunk reserves
};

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

// Parses JSON text (UTF-8) into a value. Nothing when the text is not valid JSON or nests
// arrays and objects deeper than `maxDepth` (deeper documents could not be written back
// safely). Never throws for content.
// `error`, when given, receives the reason for a refusal.
std::optional<JsonMap> parseJsonBounded(const std::string &utf8, int maxDepth = 128, std::string *error = nullptr);

} // namespace tarvello
