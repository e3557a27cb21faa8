// Format sniffing, the ZIP expansion budget and the in-memory migration readers: JSON, JSON
// Lines, generic XML, plain text, XLSX workbooks, ZIP archives and the legacy workbook adapter.
#pragma once

#include "libs/office_formats/office_archive_limits.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tarvello {

// ---- Format sniffing -------------------------------------------------------------------------

// One of the fixed labels ("XLSX", "ZIP archive", "SQLite", "PDF", "OLE compound document",
// "DBF", "Opaque .<ext> binary", "Unknown binary", "Empty text", "JSON", "JSON Lines", "XML",
// "Delimited text", "Text") for a file's leading bytes (or whole content) and its name or path.
// Pure and bounded: signatures look at 8 bytes, the DBF test at 32, text tests at 4,096; only
// a ZIP not named .xlsx has its central directory walked.
QString sniffMigrationFormat(QByteArrayView bytes, const QString &name);

// ---- ZIP expansion budget --------------------------------------------------------------------

// kOfficeZipEntryLimit, kOfficeZipExpandedLimit and kOfficeZipMemberLimit, as for packages.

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

// Records a reader holds as typed rows and makes one at a time when asked, so that the staging
// store can take them without all of them being held at once.
class MigrationDeferredRecords
{
public:
    virtual ~MigrationDeferredRecords() = default;
    virtual std::size_t size() const = 0;
    virtual MigrationStagedRecord record(std::size_t index) const = 0;
};

struct GenericMigrationExtractionResult
{
    QString format;
    QString recordType; // "item_candidate", "party_candidate", "raw_record", "raw_file", or a register type
    MigrationRecordList records; // in source order
    qint64 rowsRead = 0;
    qint64 skipped = 0;
    QStringList warnings; // first-seen order
    qint64 valuesBuilt = 0; // drawn on the budget the reader was given
    // Set in place of `records` by extractGenericMigrationFileForStaging, for the readers that
    // make their records as they are taken: the same records in the same order.
    std::shared_ptr<const MigrationDeferredRecords> deferredRecords;

    std::size_t recordCount() const { return deferredRecords ? deferredRecords->size() : records.size(); }
};

// Reads a whole file in memory by its sniffed format. `sourceName` is the source software the
// user chose; `sourcePath` goes into every record. Never throws for content: decoding and
// reading errors become a refusal (record type "raw_file") with a warning.
GenericMigrationExtractionResult extractGenericMigrationFile(
    QByteArrayView bytes, const QString &sourceName, const QString &sourcePath, MigrationBuildBudget limits = {});

// extractGenericMigrationFile for a file that goes to the staging store: the records of an
// XLSX or legacy workbook come as deferredRecords, made as the store takes them.
GenericMigrationExtractionResult extractGenericMigrationFileForStaging(
    QByteArrayView bytes, const QString &sourceName, const QString &sourcePath);

// ---- The CSV register reader, plugged in by its own code ------------------------------------

// Reads a delimited text as a business register; gives nothing when it recognises no register
// (kind unknown or no records). While unset, a delimited archive member is read as plain text.
using MigrationCsvRegisterReader = std::function<std::optional<GenericMigrationExtractionResult>(
    const QString &text, const QString &sourceName, const QString &sourcePath, MigrationBuildBudget limits)>;
void setMigrationCsvRegisterReader(MigrationCsvRegisterReader reader);
const MigrationCsvRegisterReader &migrationCsvRegisterReader();

// ---- Legacy workbooks ------------------------------------------------------------------------

inline constexpr int kMigrationXlsMaxColumns = 256;
// Cells parsed over all sheets of a legacy workbook (each sheet also stops at 1,000,000).
inline constexpr qint64 kMigrationXlsParseBudget = 10000000;

} // namespace tarvello
