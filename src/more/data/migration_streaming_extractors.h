// The streaming migration readers and the contract they share: chunks handed over with a
// resumable record offset, restart from a saved offset, and one result at the end of a file.
#pragma once

#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tarvello {

// The hand-over callback. It stores `chunk` (record type -> records; empty when a hand-over
// carries only counters and an offset) together with the new offset and counts, and returns
// once they are stored; it reports a failure by throwing, which the reader passes on.
// `nextRecordOffset` is the reader's unit count after the last unit consumed.
using MigrationPersistChunk = std::function<void(
    const MigrationRecordGroups &chunk, qint64 nextRecordOffset, qint64 recordsFoundDelta, qint64 recordsSkippedDelta)>;

// What a streaming reader returns once it has read a file to its end.
struct MigrationStreamingResult
{
    qint64 recordsFound = 0; // records produced by this run
    qint64 recordsSkipped = 0; // units skipped by this run
    qint64 nextRecordOffset = 0; // offset after the last unit consumed
    bool partial = false; // some content could not be turned into records
    QStringList warnings; // each text once, in first-seen order
};

namespace detail {

// Throws MigrationArgumentError("chunkSize", size, "Use 1..5000.") unless 1 <= size <= 5000.
void _checkChunkSize(int chunkSize);

// Header names for a header row: the trimmed cell, or "column_<n>" for an empty one; a repeated
// name gets "_2", "_3"... and the suffixing goes on until the name is unused, so no two columns
// share a name (A, A, A_2 gives A, A_2, A_2_2).
QStringList _uniqueHeaders(const QStringList &cells);

} // namespace detail

// Streams a delimited text file (UTF-8, quoted cells with embedded line breaks, a header row).
// Record type "delimited_rows"; unit: a data row after the header row. A row keeps at most 512
// cells apart (the header at most 512 names); the cells past the 512th are folded into one
// delimited text, the last entry of "_extra_columns", with a warning. Throws
// MigrationArgumentError for a bad delimiter, MigrationFormatError for a cell (or a folded
// rest of a row) over 1,048,576 characters or invalid UTF-8, and passes on read errors and
// failures of `persistChunk`. Made on extractDelimitedTextRows (migration_delimited_rows.h),
// which hands the rows over without making their record maps.
MigrationStreamingResult extractDelimitedTextFile(const QString &delimiter, const MigrationPersistChunk &persistChunk,
    const QString &relativePath, const QString &filePath, qint64 startRecordOffset);

// Streams a JSON Lines file, one record per non-blank line (record type "jsonl_rows"; unit: a line).
// Throws MigrationFormatError for a line over 4,194,304 characters or invalid UTF-8; pending
// records are not handed over on a failure.
MigrationStreamingResult extractJsonLinesFile(const MigrationPersistChunk &persistChunk, const QString &relativePath,
    const QString &filePath, qint64 startRecordOffset);

// Streams the record elements (names compared without case) of an XML file of any size
// (record types "xml_<name>"; unit: a record element). Throws MigrationFormatError for nesting
// beyond 128 open elements, malformed markup or invalid UTF-8.
MigrationStreamingResult extractXmlRecordElements(const MigrationPersistChunk &persistChunk,
    const QStringList &recordElementNames, const QString &relativePath, const QString &filePath,
    qint64 startRecordOffset);

// The record element names the Stage-2 caller passes: the Tally set when the source name
// contains "tally" (any case), else the generic set.
QStringList migrationXmlRecordElementNames(const QString &sourceName);

// Record type of a record element: "xml_" + the name lower-cased, every run of characters
// other than a-z and 0-9 replaced by "_".
QString migrationXmlRecordType(const QString &elementName);

} // namespace tarvello
