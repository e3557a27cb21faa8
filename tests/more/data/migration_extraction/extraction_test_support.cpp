// Stage-2 test fixture.
#include "extraction_test_support.h"

#include "core/platform/file_system.h"
#include "more/data/migration_utc_time.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <tuple>

namespace tarvello::test {

// Sets up and reads back one extraction run for the tests. Source files are written first, because
// saving the scan reads their sizes and times from disk; the saved job then carries the ids that
// the extraction and the later lookups need. The lookups query the store directly, so they show
// what a run left there rather than what it reported. Staged rows compare by file path, type,
// locator and then both payloads, which gives them a fixed order.
bool StagedRowKey::operator<(const StagedRowKey &other) const
{
    return std::tie(fileRelativePath, recordType, locator, rawJson, normalizedJson)
        < std::tie(other.fileRelativePath, other.recordType, other.locator, other.rawJson, other.normalizedJson);
}

void ExtractionTest::SetUp()
{
    StagingStoreTest::SetUp();
    ASSERT_TRUE(_source.isValid());
}

QString ExtractionTest::sourcePath(const QString &relativePath) const
{
    return QDir(_source.path()).filePath(relativePath);
}

// Parent folders are made as needed, and a second call with the same path replaces the content. A
// failed ASSERT here returns from this helper only; the calling test goes on.
void ExtractionTest::writeSource(const QString &relativePath, const QByteArray &content) const
{
    const QString path = sourcePath(relativePath);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

// Saves a discovery without running a scanner: each file is recorded as CSV, whatever its
// extension. A negative relevantCount means the number of files given.
SavedJob ExtractionTest::saveScan(
    const QStringList &relativePaths, const QString &location, int relevantCount, const QString &root)
{
    const QString scanRoot = root.isEmpty() ? _source.path() : root;
    std::vector<MigrationScannedFile> files;
    qint64 bytes = 0;
    for (const QString &path : relativePaths) {
        // A file not yet written has size 0 here, so call writeSource first.
        const QFileInfo info(QDir(scanRoot).filePath(path));
        bytes += info.size();
        files.emplace_back(info.fileName(), path, info.size(), migrationModifiedAtUtcText(info), QStringLiteral("CSV"),
            QStringLiteral("Delimited table"), MigrationDataKind::unknown, std::nullopt, std::nullopt, QStringList());
    }
    // A separate location changes only the candidate's folder; sizes and the saved root still come
    // from scanRoot.
    const QString folder = location.isEmpty() ? scanRoot : location;
    std::vector<MigrationLocationCandidate> candidates;
    candidates.emplace_back(folder, QStringLiteral("Marg ERP"), QStringLiteral("CSV"), std::nullopt,
        MigrationConfidence::medium, 80, relevantCount < 0 ? int(files.size()) : relevantCount, QStringList(),
        QStringList());
    // Counted before the list is moved into the scan, since a moved-from vector can no longer be
    // relied on for its size.
    const qint64 count = qint64(files.size());
    const MigrationScanResult scan(QStringLiteral("Marg ERP"), count, 1, bytes, count, false, std::move(files),
        std::move(candidates), QStringList());
    SavedJob job;
    job.jobId = store().saveDiscovery(scan, scanRoot);
    // The store's file ids are read back by relative path, the key fileId() lookups use.
    for (const MigrationStagingRow &row : store().sourceFilesForJob(job.jobId))
        job.fileIds.insert(
            row.value(QStringLiteral("relative_path")).toString(), row.value(QStringLiteral("id")).toString());
    return job;
}

MigrationExtractionResult ExtractionTest::extract(const SavedJob &job, const QString &sourceName,
    const MigrationExtractionOptions &options, const QString &location,
    const MigrationExtractionProgressReceiver &onProgress)
{
    const std::shared_ptr<FileSystem> fs = makeNativeFileSystem();
    return extractMigrationJobFromLocation(
        *fs, location.isEmpty() ? _source.path() : location, job.jobId, onProgress, sourceName, options);
}

// A path the job doesn't hold gives an empty row, not a test failure.
MigrationStagingRow ExtractionTest::fileRow(const SavedJob &job, const QString &relativePath)
{
    for (const MigrationStagingRow &row : store().sourceFilesForJob(job.jobId)) {
        if (row.value(QStringLiteral("relative_path")).toString() == relativePath)
            return row;
    }
    return {};
}

QString ExtractionTest::jobStatus(const SavedJob &job)
{
    const std::optional<MigrationStagingRow> row = store().getJob(job.jobId);
    return row ? row->value(QStringLiteral("status")).toString() : QString();
}

// Rows carry the file's path instead of its id, so runs of different jobs can be compared.
std::vector<StagedRowKey> ExtractionTest::stagedRows(const QString &jobId)
{
    std::vector<StagedRowKey> rows;
    for (const sqlite::Row &row : store().database()->select(
             QStringLiteral("SELECT f.relative_path, r.record_type, r.source_locator, r.raw_payload_json, "
                            "r.normalized_payload_json FROM staged_records r JOIN source_files f ON f.id = "
                            "r.source_file_id WHERE r.job_id = ?"),
             { jobId })) {
        rows.push_back(StagedRowKey { row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
            row.value(3).toString(), row.value(4).toString() });
    }
    // The query has no ORDER BY, so the order is fixed here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A type with no rows is absent from the result, not stored as 0.
QHash<QString, int> ExtractionTest::typeCounts(const SavedJob &job, const QString &relativePath)
{
    QHash<QString, int> counts;
    for (const sqlite::Row &row : store().database()->select(
             QStringLiteral("SELECT record_type, COUNT(*) FROM staged_records WHERE source_file_id = ? GROUP BY "
                            "record_type"),
             { job.fileId(relativePath) }))
        counts.insert(row.value(0).toString(), row.value(1).toInt());
    return counts;
}

QString ExtractionTest::checkpointStatus(const SavedJob &job, const QString &relativePath)
{
    return store()
        .database()
        ->scalar(QStringLiteral("SELECT status FROM migration_file_checkpoints WHERE source_file_id = ?"),
            { job.fileId(relativePath) })
        .toString();
}

// A NULL offset also reads as 0, so 0 alone doesn't prove a checkpoint at the file's start.
qint64 ExtractionTest::checkpointOffset(const SavedJob &job, const QString &relativePath)
{
    return store()
        .database()
        ->scalar(QStringLiteral("SELECT next_record_offset FROM migration_file_checkpoints WHERE source_file_id = ?"),
            { job.fileId(relativePath) })
        .toLongLong();
}

// With count 2 and tag "n" the text is {"n":0} and {"n":1}, each ending in a newline. The tag goes
// in unescaped.
QByteArray jsonLines(int count, const QString &tag)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("{\"%1\":%2}\n").arg(tag).arg(i).toUtf8();
    return text;
}

} // namespace tarvello::test
