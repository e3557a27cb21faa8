// Stage-2 test fixture: a source folder built in a temp dir, saved as a scan job, and the staging
// store of a private data folder.
#pragma once

#include "more/data/migration_extraction_service.h"
#include "more/data/migration_staging/staging_test_support.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>

#include <vector>

namespace tarvello::test {

// One staged row as compared between runs: type, locator and both payloads.
struct StagedRowKey
{
    QString fileRelativePath;
    QString recordType;
    QString locator;
    QString rawJson;
    QString normalizedJson;
    bool operator==(const StagedRowKey &) const = default;
    bool operator<(const StagedRowKey &other) const;
};

class ExtractionTest : public StagingStoreTest
{
protected:
    void SetUp() override;

    QString sourceRoot() const { return _source.path(); }
    QString sourcePath(const QString &relativePath) const;
    // Writes `content` at `relativePath` below the source root, making folders on the way.
    void writeSource(const QString &relativePath, const QByteArray &content) const;
    // Saves a scan of the source root holding `relativePaths` (their size and time as they are
    // now) with one candidate folder, `location` (the root when empty), whose relevant file
    // count is `relevantCount` (the number of files when negative).
    SavedJob saveScan(const QStringList &relativePaths, const QString &location = {}, int relevantCount = -1,
        const QString &root = {});

    MigrationExtractionResult extract(const SavedJob &job, const QString &sourceName = QStringLiteral("Marg ERP"),
        const MigrationExtractionOptions &options = {}, const QString &location = {},
        const MigrationExtractionProgressReceiver &onProgress = {});

    MigrationStagingRow fileRow(const SavedJob &job, const QString &relativePath);
    QString jobStatus(const SavedJob &job);
    // Every staged row of the job, sorted.
    std::vector<StagedRowKey> stagedRows(const QString &jobId);
    // The staged rows of one file, by record type.
    QHash<QString, int> typeCounts(const SavedJob &job, const QString &relativePath);
    QString checkpointStatus(const SavedJob &job, const QString &relativePath);
    qint64 checkpointOffset(const SavedJob &job, const QString &relativePath);

private:
    QTemporaryDir _source;
};

// A JSON Lines file of `count` small records.
QByteArray jsonLines(int count, const QString &tag = QStringLiteral("a"));

} // namespace tarvello::test
