// The pieces of the in-memory migration readers that their own files and tests share:
// format sniffing steps, the ZIP layout checks, record building and the per-format readers.
// Callers outside the readers use migration_generic_extractor.h.
#pragma once

#include "more/data/migration_generic_extractor.h"

#include <QtCore/QSet>

#include <string>
#include <vector>

namespace tarvello {

class MemoryZip;

// The values one record of a table costs: one a cell, and one for every 64 bytes of its keys
// (held twice: in the record's values and in its field list) and of its cell text.
inline qint64 _tableRecordValues(qint64 cells, qint64 keyBytes, qint64 textBytes)
{
    return cells + (2 * keyBytes + textBytes) / kMigrationTextBytesPerValue;
}

// The extension of a name: the text after the last "." lower-cased, or empty without a dot.
QString _migrationExtension(const QString &name);

bool _startsWith(QByteArrayView bytes, QByteArrayView signature);

bool _looksLikeXlsxArchive(QByteArrayView bytes);

bool _looksLikeDbf(QByteArrayView bytes);

// The first 4,096 bytes as strict UTF-8 text; nothing when any is zero or malformed (a
// character cut by the 4,096-byte window ends the text).
std::optional<QString> _decodeTextPrefix(QByteArrayView bytes);

bool _looksLikeJsonLines(const QString &text);

bool _looksLikeJsonObjectPrefix(const QString &text);

bool _looksLikeXmlPrefix(const QString &text);

bool _looksLikeDelimitedTable(const QString &text);

struct _ZipBudget
{
    qint64 entryCount = 0; // entries the end record declares
    qint64 expandedBytes = 0; // sum of the declared uncompressed sizes
    QStringList entryNames; // each name once, in directory order
};

// Reads the end-of-central-directory record and walks the directory without decompressing.
// Nothing when the directory is missing, malformed, ZIP64 or inconsistent.
std::optional<_ZipBudget> _zipExpansionBudget(QByteArrayView bytes);

// True when the archive has exactly one plausible end-of-central-directory record in the
// search window and every entry of that directory has a local header and data of its own (no
// two entries share an offset or overlap). A second directory lets the pre-check and the ZIP
// reader see different archives; entries that share data make one member inflate once per entry.
bool _zipLayoutIsSound(QByteArrayView bytes);

// "<format> cell safety limit (2,000,000 values) was reached."
QString _cellLimitWarning(const QString &format);

// "<format> review-record safety limit (100,000) was reached."
QString _reviewRecordLimitWarning(const QString &format);

// "<format> value safety limit (<limit> <unit>) was reached."
QString _buildLimitWarning(const QString &format, qint64 limit, const QString &unit);

// `utf8` is the document as valid UTF-8; the parse stops at the record limit, so the rest of a
// large array is never built.
GenericMigrationExtractionResult _extractJson(
    const QString &sourcePath, QByteArrayView utf8, MigrationBuildBudget limits = {});

// Fills up to `size` bytes at `into` with the next bytes of a document; 0 at its end.
using MigrationBytePull = std::function<qint64(char *into, qint64 size)>;

// _extractJson for a document of UTF-8 that arrives piece by piece: `head`, then what `pull`
// gives, asked for only as far as the parse reads, so the rest of an array past the record
// limit is never pulled. Each piece is checked as UTF-8 on arrival, with the refusals of a
// document checked whole. `wholeDocument` gives the whole document again for the one case
// that parses it as a single value (no members to collect).
GenericMigrationExtractionResult _extractPulledJson(const QString &sourcePath, QByteArrayView head,
    const MigrationBytePull &pull, const std::function<QByteArray()> &wholeDocument, MigrationBuildBudget limits = {});

GenericMigrationExtractionResult _extractJsonLines(
    const QString &sourcePath, const QString &text, MigrationBuildBudget limits = {});

GenericMigrationExtractionResult _extractXml(
    const QString &sourcePath, const QString &text, MigrationBuildBudget limits = {});

GenericMigrationExtractionResult _extractPlainText(
    const QString &sourcePath, const QString &text, MigrationBuildBudget limits = {});

// One generic record: source_locator and source_key (the locator), raw {source_path, value},
// normalized {source_path, source_format, raw_fields, data_kind_hint?, mapping_confidence}.
MigrationStagedRecord _record(const QString &format, const QString &locator, const QString &sourcePath, JsonMap value,
    const std::optional<QString> &elementName = std::nullopt, const QStringList &headers = {});

// What a record takes from its field names alone: worked out once for the many records of one
// table that share them.
struct MigrationRecordShape
{
    QStringList fields; // the value's keys, or the headers when the value is no object
    std::optional<MigrationDataKind> kind;
    std::vector<std::string> fieldTexts; // the fields in UTF-8, which every record lists
};
MigrationRecordShape _recordShape(const QStringList &fields, const std::optional<QString> &elementName = std::nullopt);

// _record for a value whose keys (or, when it is no object, the headers) are `shape.fields`.
MigrationStagedRecord _record(const QString &format, const QString &locator, const QString &sourcePath, JsonMap value,
    const MigrationRecordShape &shape);

// The same, with the texts already in UTF-8.
MigrationStagedRecord _record(const std::string &format, const std::string &locator, const std::string &sourcePath,
    JsonMap value, const MigrationRecordShape &shape);

std::optional<MigrationDataKind> _inferType(const QStringList &headers, const std::optional<QString> &elementName);

// The record type of records whose data kind hints are `hints`: items or parties when all
// agree on one of them, else "raw_record".
QString _recordTypeOfHints(const QSet<QString> &hints);

GenericMigrationExtractionResult _result(const QString &format, MigrationRecordList records, qint64 rowsRead,
    qint64 skipped = 0, const QStringList &warnings = {});

GenericMigrationExtractionResult _unsupported(const QString &format, const QString &warning);

// What `read` gives, or the refusal for the error it raises: a format error is "could not be
// decoded safely", any other "Format parser could not read this file"; a stop of the run
// passes on.
GenericMigrationExtractionResult _readOrRefuse(
    const QString &format, const QString &sourcePath, const std::function<GenericMigrationExtractionResult()> &read);

bool _looksLikeTallyXml(QByteArrayView bytes);

// More entries than 4,000, or more declared expanded bytes than 96 MiB.
bool _exceedsArchiveLimits(qint64 entryCount, qint64 expandedBytes);
// The same for the entries libzip itself lists, which are the ones that get inflated (the
// directory pre-check walks the bytes on its own and could be shown another directory).
bool _exceedsArchiveLimits(const MemoryZip &zip);

// Raises MigrationFormatError or std::runtime_error for damaged archives and worksheets
// (also for a member that expands beyond its declared size); the dispatch turns them into refusals.
// The cells of a row count against the build budget (a header in the last column would
// otherwise make every row 16,384 values wide). Worksheets are walked as streams: the first
// 25,000 data rows of each become records, the rest are counted as read and skipped.
// `deferRecords`: as extractGenericMigrationFileForStaging reads it.
GenericMigrationExtractionResult _extractXlsx(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits = {}, bool deferRecords = false);

GenericMigrationExtractionResult _extractZipArchive(
    const QString &sourcePath, QByteArrayView bytes, const QString &sourceName, MigrationBuildBudget limits = {});

std::optional<QString> _decodeFullText(QByteArrayView bytes);

// Reads the first 100 sheets of an Excel 97-2003 workbook into one record per non-empty row
// (format "XLS"). Throws when the bytes are no readable workbook.
GenericMigrationExtractionResult _extractXls(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits = {});

// Runs the legacy workbook reader; any error gives the preserve-only refusal.
// `deferRecords`: as extractGenericMigrationFileForStaging reads it.
GenericMigrationExtractionResult _extractOleOrPreserve(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits = {}, bool deferRecords = false);

} // namespace tarvello
