// The migration vocabulary: data kinds, folder grades, scan and extraction records, and the
// staged record map that every migration reader emits.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tarvello {

// The kind of business data a source row holds, in index order.
enum class MigrationDataKind { items, parties, purchases, sales, stockMovements, taxRecords, unknown };

// The bare name ("items", "stockMovements"), as written into maps and tables.
QString migrationDataKindName(MigrationDataKind kind);
// The text form: "MigrationDataKind." followed by the bare name.
QString migrationDataKindText(MigrationDataKind kind);
// Looks `name` up among the bare names in index order (exact, case-sensitive); `unknown` when none matches.
MigrationDataKind migrationDataKindFromName(const QString &name);

// The grade of a candidate data folder, in index order.
enum class MigrationConfidence { low, medium, high };

QString migrationConfidenceName(MigrationConfidence confidence);
QString migrationConfidenceText(MigrationConfidence confidence); // "MigrationConfidence.low"
// An unknown or empty name reads as `low`.
MigrationConfidence migrationConfidenceFromName(const QString &name);

// One file that the Stage-1 scan looked at.
struct MigrationScannedFile
{
    MigrationScannedFile(QString fileName, QString relativePath, qint64 sizeBytes, QString modifiedAtUtc,
        QString format, QString classification, MigrationDataKind dataKind, std::optional<qint64> recordsFound,
        std::optional<qint64> recordsSkipped, QStringList warnings);

    QString fileName;
    QString relativePath;
    qint64 sizeBytes;
    QString modifiedAtUtc;
    QString format;
    QString classification;
    MigrationDataKind dataKind;
    std::optional<qint64> recordsFound;
    std::optional<qint64> recordsSkipped;
    QStringList warnings;
};

// One folder that likely holds a company's data.
struct MigrationLocationCandidate
{
    MigrationLocationCandidate(QString directoryPath, QString software, QString dataFormat,
        std::optional<QString> companyName, MigrationConfidence confidence, int score, int relevantFileCount,
        QStringList evidence, QStringList warnings);

    QString directoryPath;
    QString software;
    QString dataFormat;
    std::optional<QString> companyName;
    MigrationConfidence confidence;
    int score;
    int relevantFileCount;
    QStringList evidence;
    QStringList warnings;
};

// The outcome of one Stage-1 scan.
struct MigrationScanResult
{
    MigrationScanResult(QString sourceName, qint64 scannedFileCount, qint64 scannedDirectoryCount,
        qint64 candidateBytes, qint64 candidateFileCount, bool isPartial, std::vector<MigrationScannedFile> files,
        std::vector<MigrationLocationCandidate> candidates, QStringList warnings);

    QString sourceName;
    qint64 scannedFileCount;
    qint64 scannedDirectoryCount;
    qint64 candidateBytes;
    qint64 candidateFileCount;
    bool isPartial;
    std::vector<MigrationScannedFile> files;
    std::vector<MigrationLocationCandidate> candidates;
    QStringList warnings;
};

// One progress report of a Stage-2 run; the final report has an empty `relativePath`.
struct MigrationExtractionProgress
{
    MigrationExtractionProgress(int completedFiles, int totalFiles, QString relativePath);

    int completedFiles;
    int totalFiles;
    QString relativePath;
};

// The outcome of a Stage-2 run; `status` is "complete", "partial" or "failed".
struct MigrationExtractionResult
{
    MigrationExtractionResult(QString status, qint64 recordsStaged, int filesParsed, int filesUnsupported,
        qint64 rowsSkipped, QStringList warnings);

    QString status;
    qint64 recordsStaged;
    int filesParsed;
    int filesUnsupported;
    qint64 rowsSkipped;
    QStringList warnings;
};

// ---- The staged record map -------------------------------------------------------------------
//
// A staged record is a JSON object (insertion order kept) of plain data only. Every producer
// sets `source_key`, `source_locator` (text, unique and stable within the file), `raw` and
// `normalized`; the business keys are optional.
using MigrationStagedRecord = JsonMap;
using MigrationRecordList = std::vector<MigrationStagedRecord>;

namespace staged_keys {
inline constexpr const char *sourceKey = "source_key";
inline constexpr const char *sourceLocator = "source_locator";
inline constexpr const char *sourceDocumentKey = "source_document_key";
inline constexpr const char *financialYear = "financial_year";
inline constexpr const char *transactionDate = "transaction_date";
inline constexpr const char *partySourceKey = "party_source_key";
inline constexpr const char *itemSourceKey = "item_source_key";
inline constexpr const char *quantity = "quantity";
inline constexpr const char *grossAmount = "gross_amount";
inline constexpr const char *discountAmount = "discount_amount";
inline constexpr const char *netAmount = "net_amount";
inline constexpr const char *taxAmount = "tax_amount";
inline constexpr const char *amountPaid = "amount_paid";
inline constexpr const char *reridarDue = "reridar_due";
inline constexpr const char *sourceGrandTotal = "source_grand_total";
inline constexpr const char *raw = "raw";
inline constexpr const char *normalized = "normalized";

// Inside `raw`.
inline constexpr const char *sourcePath = "source_path";
inline constexpr const char *sourceTable = "source_table";
inline constexpr const char *elementName = "element_name";

// Inside `normalized`.
inline constexpr const char *sourceFormat = "source_format";
inline constexpr const char *mappingConfidence = "mapping_confidence";
inline constexpr const char *requiresSchemaReview = "requires_schema_review";
inline constexpr const char *values = "values";
inline constexpr const char *dataKindHint = "data_kind_hint";
inline constexpr const char *categoryHint = "category_hint";
inline constexpr const char *evidenceType = "evidence_type";
inline constexpr const char *payloadInterpreted = "payload_interpreted";
inline constexpr const char *requiresFormatAdapter = "requires_format_adapter";
inline constexpr const char *reviewMapping = "review_mapping";
} // namespace staged_keys

// Builds a record with the four keys every producer sets, in this order:
// source_key, source_locator, raw, normalized. `sourceKey` may be null.
MigrationStagedRecord makeStagedRecord(
    const JsonMap &sourceKey, const QString &sourceLocator, JsonMap raw, JsonMap normalized);

// The Indian financial year (1 April to 31 March) of `date`: "2023-24" for May 2023 and for
// February 2024. Empty for an invalid date.
QString migrationFinancialYear(const QDate &date);

// A record group map: record type -> records, types kept in first-added order.
class MigrationRecordGroups
{
public:
    using Group = std::pair<QString, MigrationRecordList>;

    // Appends `record` to the group `recordType`, creating the group at the end when new (with
    // room for `expectedRecords`, which spares a large group its step-wise growth).
    void add(const QString &recordType, MigrationStagedRecord record, std::size_t expectedRecords = 0);
    // Appends every record of `records` to the group `recordType` (creates it even when empty).
    void addAll(const QString &recordType, MigrationRecordList records);

    const std::vector<Group> &groups() const { return _groups; }
    // The records of one type; empty when the type is absent.
    const MigrationRecordList &records(const QString &recordType) const;
    QStringList recordTypes() const;
    qsizetype totalRecords() const;
    bool isEmpty() const { return totalRecords() == 0; }
    // Empties the map; the lists' storage is kept for the groups added next.
    void clear();

    // The map form {type: [records...]}, in group order.
    JsonMap toMap() const;

private:
    MigrationRecordList &groupFor(const QString &recordType, std::size_t expectedRecords = 0);

    std::vector<Group> _groups;
    // Emptied lists of cleared groups, reused by new groups: a map filled and cleared over and
    // over (a streaming reader's pending chunk) then allocates its lists once.
    std::vector<MigrationRecordList> _spareLists;
};

} // namespace tarvello
