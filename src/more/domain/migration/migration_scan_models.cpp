// The migration vocabulary: names of the enumerations, record constructors and the staged
// record helpers.
#include "more/domain/migration/migration_scan_models.h"

#include <nlohmann/json.hpp>

#include <array>

namespace tarvello {

namespace {

// Each name sits at the index of its enumerator, because the lookups below cast the enum to an
// index and an index back to the enum. A kind added to or moved in `MigrationDataKind` must be
// added or moved here at the same place.
constexpr std::array<const char *, 7> kDataKindNames
    = { "items", "parties", "purchases", "sales", "stockMovements", "taxRecords", "unknown" };
// Bound to `MigrationConfidence` by position in the same way: index 0 is `low`, index 2 is `high`.
constexpr std::array<const char *, 3> kConfidenceNames = { "low", "medium", "high" };

} // namespace

QString migrationDataKindName(MigrationDataKind kind)
{
    // `at` checks the range, so a value cast from a bad integer throws `std::out_of_range` instead
    // of reading past the table.
    return QString::fromLatin1(kDataKindNames.at(std::size_t(kind)));
}

QString migrationDataKindText(MigrationDataKind kind)
{
    return QStringLiteral("MigrationDataKind.") + migrationDataKindName(kind);
}

MigrationDataKind migrationDataKindFromName(const QString &name)
{
    for (std::size_t i = 0; i < kDataKindNames.size(); ++i) {
        if (name == QLatin1String(kDataKindNames[i]))
            return MigrationDataKind(i);
    }
    // Reached by empty text and by text in another case, such as "Items"; the name "unknown"
    // itself already matched at index 6.
    return MigrationDataKind::unknown;
}

QString migrationConfidenceName(MigrationConfidence confidence)
{
    return QString::fromLatin1(kConfidenceNames.at(std::size_t(confidence)));
}

QString migrationConfidenceText(MigrationConfidence confidence)
{
    return QStringLiteral("MigrationConfidence.") + migrationConfidenceName(confidence);
}

MigrationConfidence migrationConfidenceFromName(const QString &name)
{
    for (std::size_t i = 0; i < kConfidenceNames.size(); ++i) {
        if (name == QLatin1String(kConfidenceNames[i]))
            return MigrationConfidence(i);
    }
    // Falling back to the bottom grade means that an unreadable name cannot raise a folder's
    // grade.
    return MigrationConfidence::low;
}

// The two optional counts are stored as passed, so an empty one stays distinct from a count of 0.
MigrationScannedFile::MigrationScannedFile(QString fileNameValue, QString relativePathValue, qint64 sizeBytesValue,
    QString modifiedAtUtcValue, QString formatValue, QString classificationValue, MigrationDataKind dataKindValue,
    std::optional<qint64> recordsFoundValue, std::optional<qint64> recordsSkippedValue, QStringList warningsValue)
    : fileName(std::move(fileNameValue))
    , relativePath(std::move(relativePathValue))
    , sizeBytes(sizeBytesValue)
    , modifiedAtUtc(std::move(modifiedAtUtcValue))
    , format(std::move(formatValue))
    , classification(std::move(classificationValue))
    , dataKind(dataKindValue)
    , recordsFound(recordsFoundValue)
    , recordsSkipped(recordsSkippedValue)
    , warnings(std::move(warningsValue))
{ }

// Score and confidence are both taken from the caller; neither is derived from the other here.
MigrationLocationCandidate::MigrationLocationCandidate(QString directoryPathValue, QString softwareValue,
    QString dataFormatValue, std::optional<QString> companyNameValue, MigrationConfidence confidenceValue,
    int scoreValue, int relevantFileCountValue, QStringList evidenceValue, QStringList warningsValue)
    : directoryPath(std::move(directoryPathValue))
    , software(std::move(softwareValue))
    , dataFormat(std::move(dataFormatValue))
    , companyName(std::move(companyNameValue))
    , confidence(confidenceValue)
    , score(scoreValue)
    , relevantFileCount(relevantFileCountValue)
    , evidence(std::move(evidenceValue))
    , warnings(std::move(warningsValue))
{ }

// The counts are stored as given; nothing here ties them to the sizes of `files` and `candidates`.
MigrationScanResult::MigrationScanResult(QString sourceNameValue, qint64 scannedFileCountValue,
    qint64 scannedDirectoryCountValue, qint64 candidateBytesValue, qint64 candidateFileCountValue, bool isPartialValue,
    std::vector<MigrationScannedFile> filesValue, std::vector<MigrationLocationCandidate> candidatesValue,
    QStringList warningsValue)
    : sourceName(std::move(sourceNameValue))
    , scannedFileCount(scannedFileCountValue)
    , scannedDirectoryCount(scannedDirectoryCountValue)
    , candidateBytes(candidateBytesValue)
    , candidateFileCount(candidateFileCountValue)
    , isPartial(isPartialValue)
    , files(std::move(filesValue))
    , candidates(std::move(candidatesValue))
    , warnings(std::move(warningsValue))
{ }

MigrationExtractionProgress::MigrationExtractionProgress(
    int completedFilesValue, int totalFilesValue, QString relativePathValue)
    : completedFiles(completedFilesValue)
    , totalFiles(totalFilesValue)
    , relativePath(std::move(relativePathValue))
{ }

MigrationExtractionResult::MigrationExtractionResult(QString statusValue, qint64 recordsStagedValue,
    int filesParsedValue, int filesUnsupportedValue, qint64 rowsSkippedValue, QStringList warningsValue)
    : status(std::move(statusValue))
    , recordsStaged(recordsStagedValue)
    , filesParsed(filesParsedValue)
    , filesUnsupported(filesUnsupportedValue)
    , rowsSkipped(rowsSkippedValue)
    , warnings(std::move(warningsValue))
{ }

MigrationStagedRecord makeStagedRecord(
    const JsonMap &sourceKey, const QString &sourceLocator, JsonMap raw, JsonMap normalized)
{
    MigrationStagedRecord record = JsonMap::object();
    // The map keeps insertion order, so these assignments fix the key order; an optional business
    // key that a caller adds later lands after `normalized`.
    record[staged_keys::sourceKey] = sourceKey;
    record[staged_keys::sourceLocator] = toStdString(sourceLocator);
    record[staged_keys::raw] = std::move(raw);
    record[staged_keys::normalized] = std::move(normalized);
    return record;
}

QString migrationFinancialYear(const QDate &date)
{
    if (!date.isValid())
        return {};
    // January to March belong to the year that began the April before: 15 February 2024 gives
    // 2023, 1 April 2024 gives 2024.
    const int start = date.month() >= 4 ? date.year() : date.year() - 1;
    // The second `+ 100` and `% 100` keep the result within 0 to 99 for negative years too, as `%`
    // keeps the sign in C++: a start of -5 gives -4, then 96.
    const int endTwoDigits = ((start + 1) % 100 + 100) % 100;
    // Zero padding keeps the widths fixed: 2008 gives "2008-09", and 1999 gives "1999-00".
    return QStringLiteral("%1-%2").arg(start, 4, 10, QLatin1Char('0')).arg(endTwoDigits, 2, 10, QLatin1Char('0'));
}

void MigrationRecordGroups::add(const QString &recordType, MigrationStagedRecord record, std::size_t expectedRecords)
{
    // `expectedRecords` matters only when this call creates the group; for an existing group it is
    // ignored.
    groupFor(recordType, expectedRecords).push_back(std::move(record));
}

void MigrationRecordGroups::addAll(const QString &recordType, MigrationRecordList records)
{
    // Taken before the loop, so an empty list still creates its group. The reference holds during
    // the loop, which grows this group and not `_groups`.
    MigrationRecordList &group = groupFor(recordType);
    for (auto &record : records)
        group.push_back(std::move(record));
}

const MigrationRecordList &MigrationRecordGroups::records(const QString &recordType) const
{
    // A shared static list gives absent types a reference that outlives the call, without creating
    // a group.
    static const MigrationRecordList empty;
    for (const auto &group : _groups) {
        if (group.first == recordType)
            return group.second;
    }
    return empty;
}

QStringList MigrationRecordGroups::recordTypes() const
{
    QStringList types;
    for (const auto &group : _groups)
        types << group.first;
    return types;
}

qsizetype MigrationRecordGroups::totalRecords() const
{
    // Groups without records add 0, so `isEmpty` can be true while `recordTypes` still lists
    // names.
    qsizetype total = 0;
    for (const auto &group : _groups)
        total += qsizetype(group.second.size());
    return total;
}

JsonMap MigrationRecordGroups::toMap() const
{
    // Starting from an explicit object makes an empty map come out as {} and not as null; the
    // array below does the same for an empty group.
    JsonMap map = JsonMap::object();
    for (const auto &group : _groups) {
        JsonMap list = JsonMap::array();
        for (const auto &record : group.second)
            list.push_back(record);
        map[toStdString(group.first)] = std::move(list);
    }
    return map;
}

void MigrationRecordGroups::clear()
{
    for (auto &group : _groups) {
        // Clearing destroys the records but keeps the vector's capacity, which then moves into
        // `_spareLists` with the list.
        group.second.clear();
        _spareLists.push_back(std::move(group.second));
    }
    _groups.clear();
}

// The returned reference lasts only until the next new group, since `emplace_back` may move the
// groups in memory. Don't hold it across another call that can add one.
MigrationRecordList &MigrationRecordGroups::groupFor(const QString &recordType, std::size_t expectedRecords)
{
    for (auto &group : _groups) {
        if (group.first == recordType)
            return group.second;
    }
    MigrationRecordList list;
    if (!_spareLists.empty()) {
        list = std::move(_spareLists.back());
        _spareLists.pop_back();
    }
    // Reserving less than a reused list already holds room for changes nothing, so a spare keeps
    // its larger storage.
    list.reserve(expectedRecords);
    _groups.emplace_back(recordType, std::move(list));
    return _groups.back().second;
}

} // namespace tarvello
