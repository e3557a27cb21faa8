// Format sniffing, the ZIP expansion budget and the in-memory migration readers: JSON, JSON
// Lines, generic XML, plain text, XLSX workbooks, ZIP archives and the legacy workbook adapter.
#pragma once

#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <optional>

namespace tarvello {

// ---- Format sniffing -------------------------------------------------------------------------

// One of the fixed labels ("XLSX", "ZIP archive", "SQLite", "PDF", "OLE compound document",
// "DBF", "Opaque .<ext> binary", "Unknown binary", "Empty text", "JSON", "JSON Lines", "XML",
// "Delimited text", "Text") for a file's leading bytes (or whole content) and its name or path.
// Pure and bounded: signatures look at 8 bytes, the DBF test at 32, text tests at 4,096; only
// a ZIP not named .xlsx has its central directory walked.
QString sniffMigrationFormat(QByteArrayView bytes, const QString &name);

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

// ---- ZIP expansion budget --------------------------------------------------------------------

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

inline constexpr qint64 kMigrationZipEntryLimit = 4000;
inline constexpr qint64 kMigrationZipExpandedLimit = 100663296; // 96 MiB
inline constexpr qint64 kMigrationZipMemberLimit = 33554432; // 32 MiB

// ---- Generic readers -------------------------------------------------------------------------

// The in-memory readers build records as they read and stop at the review-record limit and at
// a budget of values built; what lies beyond is counted as read and skipped, with a warning.
// Values are JSON values and object keys, XML elements and attributes (two each), text lines
// (one each, and one for every 64 bytes), and table cells (one each, and one for every 64
// bytes of header and cell text a record copies; a register record adds its own fields).
// One budget serves a whole file: the members of an archive draw on what the members before
// them left. With it no allowed file (an archive member is at most 32 MiB) makes more than a
// few hundred MiB.
inline constexpr qint64 kMigrationReviewRecordLimit = 100000;
inline constexpr qint64 kMigrationInMemoryValueLimit = 2000000;
inline constexpr qint64 kMigrationValuesPerXmlNode = 2;
inline constexpr qint64 kMigrationXmlNodeLimit = kMigrationInMemoryValueLimit / kMigrationValuesPerXmlNode;
inline constexpr qint64 kMigrationTextBytesPerValue = 64;

// What a reader may still build; never negative.
struct MigrationBuildBudget
{
    qint64 records = kMigrationReviewRecordLimit;
    qint64 values = kMigrationInMemoryValueLimit;
};

// The values one record of a table costs: one a cell, and one for every 64 bytes of its keys
// (held twice: in the record's values and in its field list) and of its cell text.
inline qint64 _tableRecordValues(qint64 cells, qint64 keyBytes, qint64 textBytes)
{
    return cells + (2 * keyBytes + textBytes) / kMigrationTextBytesPerValue;
}
// "<format> cell safety limit (2,000,000 values) was reached."
QString _cellLimitWarning(const QString &format);

struct GenericMigrationExtractionResult
{
    QString format;
    QString recordType; // "item_candidate", "party_candidate", "raw_record", "raw_file", or a register type
    MigrationRecordList records; // in source order
    qint64 rowsRead = 0;
    qint64 skipped = 0;
    QStringList warnings; // first-seen order
    qint64 valuesBuilt = 0; // drawn on the budget the reader was given
};

// Reads a whole file in memory by its sniffed format. `sourceName` is the source software the
// user chose; `sourcePath` goes into every record. Never throws for content: decoding and
// reading errors become a refusal (record type "raw_file") with a warning.
GenericMigrationExtractionResult extractGenericMigrationFile(
    QByteArrayView bytes, const QString &sourceName, const QString &sourcePath, MigrationBuildBudget limits = {});

// "<format> review-record safety limit (100,000) was reached."
QString _reviewRecordLimitWarning(const QString &format);
// "<format> value safety limit (<limit> <unit>) was reached."
QString _buildLimitWarning(const QString &format, qint64 limit, const QString &unit);

GenericMigrationExtractionResult _extractJson(
    const QString &sourcePath, const QString &text, MigrationBuildBudget limits = {});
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
std::optional<MigrationDataKind> _inferType(const QStringList &headers, const std::optional<QString> &elementName);
GenericMigrationExtractionResult _result(const QString &format, MigrationRecordList records, qint64 rowsRead,
    qint64 skipped = 0, const QStringList &warnings = {});
GenericMigrationExtractionResult _unsupported(const QString &format, const QString &warning);
bool _looksLikeTallyXml(QByteArrayView bytes);

// ---- XLSX and ZIP ----------------------------------------------------------------------------

// Raises MigrationFormatError or std::runtime_error for damaged archives and worksheets
// (also for a member that expands beyond its declared size); the dispatch turns them into refusals.
// The cells of a row count against the build budget (a header in the last column would
// otherwise make every row 16,384 values wide).
GenericMigrationExtractionResult _extractXlsx(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits = {});
GenericMigrationExtractionResult _extractZipArchive(
    const QString &sourcePath, QByteArrayView bytes, const QString &sourceName, MigrationBuildBudget limits = {});
std::optional<QString> _decodeFullText(QByteArrayView bytes);
QStringList _readSharedStrings(const std::optional<QString> &text);
// Column number of a cell reference (A = 1, XFD = 16384); 0 without leading letters or past XFD.
int _columnNumber(const QString &reference);

inline constexpr int kMigrationXlsxMaxColumn = 16384;

// ---- The CSV register reader, plugged in by its own code ------------------------------------

// Reads a delimited text as a business register; gives nothing when it recognises no register
// (kind unknown or no records). While unset, a delimited archive member is read as plain text.
using MigrationCsvRegisterReader = std::function<std::optional<GenericMigrationExtractionResult>(
    const QString &text, const QString &sourceName, const QString &sourcePath, MigrationBuildBudget limits)>;
void setMigrationCsvRegisterReader(MigrationCsvRegisterReader reader);
const MigrationCsvRegisterReader &migrationCsvRegisterReader();

// ---- Legacy workbooks ------------------------------------------------------------------------

// Reads the first 100 sheets of an Excel 97-2003 workbook into one record per non-empty row
// (format "XLS"). Throws when the bytes are no readable workbook.
GenericMigrationExtractionResult _extractXls(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits = {});

inline constexpr int kMigrationXlsMaxColumns = 256;
// Cells parsed over all sheets of a legacy workbook (each sheet also stops at 1,000,000).
inline constexpr qint64 kMigrationXlsParseBudget = 10000000;

// Runs the legacy workbook reader; any error gives the preserve-only refusal.
GenericMigrationExtractionResult _extractOleOrPreserve(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits = {});

} // namespace tarvello
