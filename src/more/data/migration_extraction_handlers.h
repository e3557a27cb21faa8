// The work Stage 2 does for one source file once its route is chosen: the streamed hand-over
// into the checkpoint, the preparation of Tally and CSV register records, and the evidence
// kept for a file that no reader interprets.
#pragma once

#include "more/data/migration_csv_extractor.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarvello {

class MigrationStagingStore;

// Thrown at a hand-over when the run was asked to stop (the user quit, or the caller's stop
// request): nothing of that hand-over is stored, and the file's checkpoint stays where the
// last hand-over left it, for the next run to resume.
class MigrationExtractionStopped : public std::runtime_error
{
public:
    MigrationExtractionStopped()
        : std::runtime_error("The extraction was stopped.")
    { }
};

namespace migration_stage2 {

// Called before every hand-over reaches the store; throws MigrationExtractionStopped to stop.
using HandOverGate = std::function<void()>;

inline constexpr qint64 kDelimiterGuessBytes = 32768;
inline constexpr qint64 kHeaderEvidenceBytes = 64;

// The delimiter of a delimited text file from its first bytes and its extension (lower case,
// with the dot): tab for ".tsv"; else the candidate (comma, semicolon, vertical bar, tab) with
// the same non-zero count on each of the first 6 non-blank lines, the highest count winning
// and the earlier candidate on a tie; comma when fewer than 2 such lines or none qualifies.
QString _guessDelimitedDelimiter(QByteArrayView head, const QString &extensionLower);

// A number from a record value: numbers as they are; text trimmed, with "," and "₹" removed,
// read as a plain decimal; anything else gives nothing.
std::optional<double> _number(const JsonMap &value);

// The staged record type of a Tally group ("purchasesItems" -> "purchase_line"; other names
// have each capital made "_" and lower case).
QString _canonicalTallyRecordType(const QString &groupName);

// Copies of the Tally records with the four amounts read from their `normalized` map.
MigrationRecordList _prepareTallyRecords(const MigrationRecordList &records);

// The register records with their document key, gross and discount amounts, tax, and the
// document totals and payments on the first record of each document only. `seenDocumentKeys`
// is the file's set, filled as documents are met.
MigrationRecordList _prepareCsvRecords(const MigrationRecordList &records, QSet<QString> &seenDocumentKeys);

// One observation record per distinct (document key, label, value) of the register's explicit
// totals, in order.
MigrationRecordList csvSourceTotalObservations(
    const std::vector<MigrationCsvSourceTotalEvidence> &totals, const QString &relativePath);

// Why a file without records was not interpreted, by its extension (lower case, with the dot).
QString _unsupportedReason(const QString &extensionLower, const QString &sourceName);

// The first 64 bytes as two-digit lower-case hexadecimal numbers separated by single spaces.
QString headerHexPrefix(QByteArrayView head);

// What a streamed file gave in this run.
struct StreamingFileResult
{
    qint64 recordsStaged = 0; // records handed to the store through the checkpoint
    qint64 recordsSkipped = 0; // rows the reader skipped
    bool isPartial = false;
    QStringList warnings;
};

// Streams `fullPath` through the reader of `format` ("SQLite", "DBF", "JSON Lines", "JSON",
// "Delimited text", "XML") from `startOffset`, each chunk staged with its checkpoint. The rows
// of a delimited register of `sourceName` take the date, year, key and amount columns the
// in-memory register reader gives them.
StreamingFileResult _extractStreamingSourceFile(const QString &format, const QString &jobId, const QString &fileId,
    const QString &relativePath, const QString &sourceName, const QStringList &xmlElementNames, const QString &fullPath,
    qint64 startOffset, MigrationStagingStore &store, const HandOverGate &gate);

// Keeps the evidence of a file no reader interprets: a byte-exact copy (resumed from the
// checkpoint's byte count), a header record and, when the file still matches the copy, its
// printable-text fragments (else a verification record). Returns the rows newly staged.
qint64 _stageOpaqueFileEvidence(const QString &format, const QString &jobId, qint64 fileSize, QByteArrayView head,
    const QString &relativePath, const QString &fileId, const QString &modifiedAtUtc, const QString &fullPath,
    MigrationStagingStore &store, const QString &warning, const HandOverGate &gate);

} // namespace migration_stage2

} // namespace tarvello
