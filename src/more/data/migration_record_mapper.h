// The record mapper: proposes what one staged source record is (an item or party master row, a
// purchase or sales transaction, a stock movement, or nothing recognisable) from the canonical
// fields its columns match and the context words of its record type, path, table and element.
//
// The proposal is advisory: the staging store writes it into the record's normalized payload as
// "review_mapping" (always marked for human review) and takes its record type only when the
// confidence is high enough. Nothing here reads or writes a database; every function is pure
// and never fails on record content.
#pragma once

#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace tarvello {

// One proposal. Immutable; every collection is a copy made at construction.
class MigrationRecordMappingResult
{
public:
    MigrationRecordMappingResult(MigrationDataKind kind, QString candidateRecordType, double confidence,
        JsonMap fieldCandidates, JsonMap fieldSources, QStringList evidence,
        std::vector<MigrationDataKind> alternativeKinds, JsonMap rawRecord);

    MigrationDataKind kind() const { return _kind; }
    const QString &candidateRecordType() const { return _candidateRecordType; }
    double confidence() const { return _confidence; }
    // Canonical field -> the value found, or for a conflicting field a list of
    // {"source_field": column, "value": value}; in canonical table order.
    const JsonMap &fieldCandidates() const;
    // Canonical field -> the column that supplied it (conflicts: all columns joined with ", ").
    const JsonMap &fieldSources() const;
    const QStringList &evidence() const { return _evidence; }
    const std::vector<MigrationDataKind> &alternativeKinds() const { return _alternativeKinds; }
    const JsonMap &rawRecord() const;

    // candidate_kind, candidate_record_type, confidence, field_candidates, field_sources,
    // evidence, alternative_kinds, requires_human_review (true), raw_record.
    JsonMap toJson() const;
    // As toJson() without "raw_record": the map staged as "review_mapping".
    JsonMap reviewMapping() const;

private:
    // The three maps, held apart so that this header needs only the JSON declarations.
    struct Maps;
    MigrationDataKind _kind;
    QString _candidateRecordType;
    double _confidence;
    std::shared_ptr<const Maps> _maps;
    QStringList _evidence;
    std::vector<MigrationDataKind> _alternativeKinds;
};

// The staging type of a mapped record: its candidate type when the confidence is at least 0.65
// and the candidate is not "raw_record_candidate", else `recordType`.
inline constexpr double kMigrationAdoptedMappingConfidence = 0.65;

// A copy of `record` (key order kept) whose "normalized" entry is a copy of the old normalized
// map (an empty map when missing or not a map) with "review_mapping" set to the record's review
// mapping; a record without "normalized" gets it appended last. `record` is not changed.
JsonMap mapMigrationRecordForReview(const MigrationStagedRecord &record, const QString &recordType);

// Classifies `row` (a staged record map) under the given context texts (each may be empty).
MigrationRecordMappingResult mapMigrationSourceRow(const QString &recordType, const QString &elementName,
    const QString &sourcePath, const JsonMap &row, const QString &sourceTable);

// The mapper as the staging store runs it over many records: the same proposals as
// mapMigrationRecordForReview, without copying the record, with the column names of each
// distinct column list resolved to canonical fields once (a streamed file repeats one header)
// and the context words of each distinct context worked out once. Not thread-safe: one per call.
class MigrationRecordMapper
{
public:
    MigrationRecordMapper();
    ~MigrationRecordMapper();
    MigrationRecordMapper(const MigrationRecordMapper &) = delete;
    MigrationRecordMapper &operator=(const MigrationRecordMapper &) = delete;

    struct Review
    {
        std::shared_ptr<const JsonMap> mapping; // the "review_mapping" map
        std::string candidateRecordType; // UTF-8
        double confidence = 0;
        // The record type to stage under (see kMigrationAdoptedMappingConfidence).
        const std::string &stagingType(const std::string &givenType) const;
    };

    // The review mapping of `record` staged under `recordType` (UTF-8).
    Review review(const MigrationStagedRecord &record, const std::string &recordType);

    // review() of a streamed delimited row's record ("delimited_rows" from the file at
    // `sourcePath`, UTF-8) from the row's values map alone (MigrationDelimitedRowChunk::fillValues).
    Review reviewDelimitedRow(const JsonMap &values, const std::string &sourcePath);

    // The compact JSON text of mapMigrationRecordForReview(record, ...)["normalized"] for a
    // record whose review is `mapping`: the record's normalized map encoded with the mapping
    // added, byte for byte what encoding the mapped copy gives, without making the copy.
    static std::string normalizedPayloadText(const MigrationStagedRecord &record, const JsonMap &mapping);

private:
    friend MigrationRecordMappingResult mapMigrationSourceRow(const QString &recordType, const QString &elementName,
        const QString &sourcePath, const JsonMap &row, const QString &sourceTable);
    struct State;
    std::unique_ptr<State> _state;
};

// The compact JSON text the staging store writes for a payload (UTF-8 kept; invalid UTF-8
// replaced by U+FFFD).
std::string migrationPayloadText(const JsonMap &value);

} // namespace tarvello
