// The migration vocabulary: names of the enumerations, record constructors and the staged
// record helpers.
#include "more/domain/migration/migration_scan_models.h"

#include <nlohmann/json.hpp>

#include <array>

namespace tarvello {

namespace {

constexpr std::array<const char *, 7> kDataKindNames
    = { "items", "parties", "purchases", "sales", "stockMovements", "taxRecords", "unknown" };
constexpr std::array<const char *, 3> kConfidenceNames = { "low", "medium", "high" };

} // namespace

QString migrationDataKindName(MigrationDataKind kind)
{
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
    return MigrationConfidence::low;
}

MigrationScannedFile::MigrationScannedFile(QString fileName, QString relativePath, qint64 sizeBytes,
    QString modifiedAtUtc, QString format, QString classification, MigrationDataKind dataKind,
    std::optional<qint64> recordsFound, std::optional<qint64> recordsSkipped, QStringList warnings)
    : fileName(std::move(fileName))
    , relativePath(std::move(relativePath))
    , sizeBytes(sizeBytes)
    , modifiedAtUtc(std::move(modifiedAtUtc))
    , format(std::move(format))
    , classification(std::move(classification))
    , dataKind(dataKind)
    , recordsFound(recordsFound)
    , recordsSkipped(recordsSkipped)
    , warnings(std::move(warnings))
{ }

MigrationLocationCandidate::MigrationLocationCandidate(QString directoryPath, QString software, QString dataFormat,
    std::optional<QString> companyName, MigrationConfidence confidence, int score, int relevantFileCount,
    QStringList evidence, QStringList warnings)
    : directoryPath(std::move(directoryPath))
    , software(std::move(software))
    , dataFormat(std::move(dataFormat))
    , companyName(std::move(companyName))
    , confidence(confidence)
    , score(score)
    , relevantFileCount(relevantFileCount)
    , evidence(std::move(evidence))
    , warnings(std::move(warnings))
{ }

MigrationScanResult::MigrationScanResult(QString sourceName, qint64 scannedFileCount, qint64 scannedDirectoryCount,
    qint64 candidateBytes, qint64 candidateFileCount, bool isPartial, std::vector<MigrationScannedFile> files,
    std::vector<MigrationLocationCandidate> candidates, QStringList warnings)
    : sourceName(std::move(sourceName))
    , scannedFileCount(scannedFileCount)
    , scannedDirectoryCount(scannedDirectoryCount)
    , candidateBytes(candidateBytes)
    , candidateFileCount(candidateFileCount)
    , isPartial(isPartial)
    , files(std::move(files))
    , candidates(std::move(candidates))
    , warnings(std::move(warnings))
{ }

MigrationExtractionProgress::MigrationExtractionProgress(int completedFiles, int totalFiles, QString relativePath)
    : completedFiles(completedFiles)
    , totalFiles(totalFiles)
    , relativePath(std::move(relativePath))
{ }

MigrationExtractionResult::MigrationExtractionResult(QString status, qint64 recordsStaged, int filesParsed,
    int filesUnsupported, qint64 rowsSkipped, QStringList warnings)
    : status(std::move(status))
    , recordsStaged(recordsStaged)
    , filesParsed(filesParsed)
    , filesUnsupported(filesUnsupported)
    , rowsSkipped(rowsSkipped)
    , warnings(std::move(warnings))
{ }

MigrationStagedRecord makeStagedRecord(
    const JsonMap &sourceKey, const QString &sourceLocator, JsonMap raw, JsonMap normalized)
{
    MigrationStagedRecord record = JsonMap::object();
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
    const int start = date.month() >= 4 ? date.year() : date.year() - 1;
    const int endTwoDigits = ((start + 1) % 100 + 100) % 100;
    return QStringLiteral("%1-%2").arg(start, 4, 10, QLatin1Char('0')).arg(endTwoDigits, 2, 10, QLatin1Char('0'));
}

void MigrationRecordGroups::add(const QString &recordType, MigrationStagedRecord record, std::size_t expectedRecords)
{
    groupFor(recordType, expectedRecords).push_back(std::move(record));
}

void MigrationRecordGroups::addAll(const QString &recordType, MigrationRecordList records)
{
    MigrationRecordList &group = groupFor(recordType);
    for (auto &record : records)
        group.push_back(std::move(record));
}

const MigrationRecordList &MigrationRecordGroups::records(const QString &recordType) const
{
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
    qsizetype total = 0;
    for (const auto &group : _groups)
        total += qsizetype(group.second.size());
    return total;
}

JsonMap MigrationRecordGroups::toMap() const
{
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
        group.second.clear();
        _spareLists.push_back(std::move(group.second));
    }
    _groups.clear();
}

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
    list.reserve(expectedRecords);
    _groups.emplace_back(recordType, std::move(list));
    return _groups.back().second;
}

} // namespace tarvello
