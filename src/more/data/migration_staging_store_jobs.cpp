// The staging store's runs: saving a scan with its candidates and files, reading them back,
// binding a run to its confirmed folder, and its status and warnings.
#include "more/data/migration_staging_store.h"

#include "more/data/migration_raw_artifact_store.h"
#include "more/data/migration_staging_json.h"
#include "more/data/migration_staging_log.h"
#include "more/data/migration_state_error.h"
#include "more/data/migration_utc_time.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QDir>
#include <QtCore/QUuid>

#include <algorithm>

namespace tarvello {

namespace {

// Writes a finished scan into the staging database as one job row with its candidate and file
// rows, and later reads, binds, updates or deletes that job. The generated job id ties the rows
// together and is what callers pass back in. A job starts unbound; confirming one of its stored
// candidates binds it to that folder and moves its status on to extraction. Operations that touch
// several rows take the connection once and run in one transaction on it, while single statements
// go straight to the connection of the moment.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// An absent value becomes an empty QVariant, not 0, so a file whose records were not counted stays
// distinct from one counted as having none.
QVariant optionalValue(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalValue(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

std::vector<MigrationStagingRow> toMaps(const std::vector<sqlite::Row> &rows)
{
    std::vector<MigrationStagingRow> maps;
    maps.reserve(rows.size());
    for (const sqlite::Row &row : rows)
        maps.push_back(row.toMap());
    return maps;
}

// The placeholders are positional, so the value list in saveDiscovery must follow this column
// order exactly. confirmed_data_path is not among the columns;
// confirmDataLocationAndStartExtraction writes it later.
const QString kInsertJob = QStringLiteral(
    "INSERT INTO migration_jobs (id, source_name, selected_root_path, status, started_at_utc, completed_at_utc, "
    "scanned_file_count, scanned_directory_count, candidate_file_count, candidate_bytes, is_truncated, "
    "warnings_json, created_at_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString kInsertLocation = QStringLiteral(
    "INSERT INTO discovery_locations (id, job_id, directory_path, software, data_format, company_name, confidence, "
    "score, relevant_file_count, evidence_json, warnings_json, rank) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString kInsertSourceFile = QStringLiteral(
    "INSERT INTO source_files (id, job_id, relative_path, file_name, size_bytes, modified_at_utc, format, "
    "classification, data_kind, records_found, records_skipped, warnings_json, content_hash, parse_status) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

} // namespace

QString MigrationStagingStore::saveDiscovery(const MigrationScanResult &scan, const QString &scanRootPath)
{
    // Held for the whole save: a second database() call could return another identity's connection
    // if the sign-in changed. Being declared before the transaction and the statements, it also
    // outlives them.
    const std::shared_ptr<sqlite::Database> db = database();
    const QString jobId = newId();
    const QString now = migrationUtcNowText();

    sqlite::Transaction transaction(*db);
    // The job row goes in first because the candidate and file rows refer to its id. The scan is
    // already over when it is saved, so the start, completion and creation times all take the same
    // moment. A partial scan is recorded twice, in the status and as is_truncated = 1.
    db->execute(kInsertJob,
        { jobId, scan.sourceName, scanRootPath,
            scan.isPartial ? QStringLiteral("discovery_partial") : QStringLiteral("discovery_complete"), now, now,
            scan.scannedFileCount, scan.scannedDirectoryCount, scan.candidateFileCount, scan.candidateBytes,
            scan.isPartial ? 1 : 0, migrationJsonTextArray(scan.warnings), now });

    // One prepared statement per table for the whole save: a manifest holds thousands of files.
    sqlite::Statement location = db->prepare(kInsertLocation);
    // Ranks follow the order of scan.candidates, which must therefore arrive best first. The
    // increment comes before the value is used, so three candidates get 1, 2 and 3.
    qint64 rank = 0;
    for (const MigrationLocationCandidate &candidate : scan.candidates) {
        location.bindAll({ newId(), jobId, candidate.directoryPath, candidate.software, candidate.dataFormat,
            optionalValue(candidate.companyName), migrationConfidenceName(candidate.confidence), candidate.score,
            candidate.relevantFileCount, migrationJsonTextArray(candidate.evidence),
            migrationJsonTextArray(candidate.warnings), ++rank });
        location.step();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // next pass depends on this.
        location.reset();
    }

    sqlite::Statement file = db->prepare(kInsertSourceFile);
    const QString unknownKind = migrationDataKindName(MigrationDataKind::unknown);
    const QString notParsed = QStringLiteral("not_parsed");
    for (const MigrationScannedFile &scanned : scan.files) {
        // Whatever the scan found, a file starts with the unknown data kind, no content hash and
        // the state "not_parsed".
        file.bindAll({ newId(), jobId, scanned.relativePath, scanned.fileName, scanned.sizeBytes, scanned.modifiedAtUtc,
            scanned.format, scanned.classification, unknownKind, optionalValue(scanned.recordsFound),
            optionalValue(scanned.recordsSkipped), migrationJsonTextArray(scanned.warnings), QVariant(), notParsed });
        file.step();
        file.reset();
    }

    transaction.commit();
    return jobId;
}

std::vector<MigrationStagingRow> MigrationStagingStore::listJobs()
{
    // Saves within one millisecond share a timestamp; the row id keeps their order.
    return toMaps(database()->select(
        QStringLiteral("SELECT * FROM migration_jobs ORDER BY created_at_utc DESC, rowid DESC LIMIT 10")));
}

std::optional<MigrationStagingRow> MigrationStagingStore::getJob(const QString &jobId)
{
    const std::vector<sqlite::Row> rows
        = database()->select(QStringLiteral("SELECT * FROM migration_jobs WHERE id = ?"), { jobId });
    if (rows.empty())
        return std::nullopt;
    return rows.front().toMap();
}

std::vector<MigrationStagingRow> MigrationStagingStore::locationsForJob(const QString &jobId)
{
    return toMaps(database()->select(
        QStringLiteral("SELECT * FROM discovery_locations WHERE job_id = ? ORDER BY rank ASC, rowid ASC"), { jobId }));
}

std::vector<MigrationStagingRow> MigrationStagingStore::sourceFilesForJob(const QString &jobId)
{
    return toMaps(database()->select(
        QStringLiteral("SELECT * FROM source_files WHERE job_id = ? ORDER BY relative_path ASC"), { jobId }));
}

void MigrationStagingStore::confirmDataLocationAndStartExtraction(
    const QString &confirmedDataPath, const QString &jobId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    sqlite::Transaction transaction(*db);
    // Exact text: a path that differs in case or by a trailing separator is another folder
    // here; making paths comparable is the caller's business.
    const QVariant candidate = db->scalar(
        QStringLiteral("SELECT 1 FROM discovery_locations WHERE job_id = ? AND directory_path = ? LIMIT 1"),
        { jobId, confirmedDataPath });
    // The query yields 1 or no row at all, so an invalid value means no match. A job id without
    // candidate rows is refused here, before the job itself is looked up.
    if (!candidate.isValid())
        throw MigrationStateError(QStringLiteral("The selected data folder is not a candidate in this scan."));

    const std::vector<sqlite::Row> jobs
        = db->select(QStringLiteral("SELECT confirmed_data_path, status FROM migration_jobs WHERE id = ?"), { jobId });
    if (jobs.empty())
        throw MigrationStateError(QStringLiteral("Migration discovery job was not found."));
    // A missing value reads as empty text and counts as unbound. Confirming the same folder again
    // passes, so a run can be restarted; only a different folder is refused.
    const QString boundPath = jobs.front().value(QStringLiteral("confirmed_data_path")).toString();
    if (!boundPath.isEmpty() && boundPath != confirmedDataPath)
        throw MigrationStateError(QStringLiteral("This migration run is already bound to a different company-data "
                                                 "folder. Start a new scan to select another folder."));

    const QString complete = QStringLiteral("extraction_complete");
    // A job in "discovery_complete" or "discovery_partial" becomes "extracting", while
    // "extraction_complete" survives a repeated confirmation.
    const QString status
        = jobs.front().value(QStringLiteral("status")).toString() == complete ? complete : QStringLiteral("extracting");
    db->execute(QStringLiteral("UPDATE migration_jobs SET confirmed_data_path = ?, status = ? WHERE id = ?"),
        { confirmedDataPath, status, jobId });
    transaction.commit();
}

void MigrationStagingStore::updateJobStatus(const QString &jobId, const QString &status)
{
    // The status text is stored unchecked, and an unknown job id updates no row without an error.
    // The exact text "extraction_complete" matters, since a later confirmation looks for it.
    database()->execute(QStringLiteral("UPDATE migration_jobs SET status = ? WHERE id = ?"), { status, jobId });
}

void MigrationStagingStore::updateJobWarnings(const QString &jobId, const QStringList &warnings)
{
    database()->execute(QStringLiteral("UPDATE migration_jobs SET warnings_json = ? WHERE id = ?"),
        { migrationJsonTextArray(warnings), jobId });
}

void MigrationStagingStore::deleteJob(const QString &jobId)
{
    const std::shared_ptr<sqlite::Database> db = database();
    const QString hash = accountHash(accountKey());
    {
        // The inner scope ends the transaction before any file is touched. If a statement throws,
        // the raw copies are still there along with the rows.
        sqlite::Transaction transaction(*db);
        // Children first: staged rows name their files without a cascade.
        for (const char *sql :
            { "DELETE FROM migration_commit_receipts WHERE job_id = ?", "DELETE FROM staged_records WHERE job_id = ?",
                "DELETE FROM migration_file_checkpoints WHERE job_id = ?", "DELETE FROM source_files WHERE job_id = ?",
                "DELETE FROM discovery_locations WHERE job_id = ?", "DELETE FROM migration_jobs WHERE id = ?" })
            db->execute(QString::fromLatin1(sql), { jobId });
        transaction.commit();
    }
    // The copies go after the rows: a copy left by a failed removal is only disk space, a row
    // left pointing at a removed copy would be a broken review.
    QDir artifacts(QDir(dataFolder())
                       .filePath(QStringLiteral("migration_raw_artifacts/") + hash + u'/'
                           + MigrationRawArtifactStore::_safeSegment(jobId)));
    // A job without raw copies has no folder, which is no failure. A failed removal is only
    // logged, because the rows are already gone and cannot be brought back.
    if (artifacts.exists() && !artifacts.removeRecursively())
        qCWarning(lcMigrationStaging) << "MigrationStagingStore::deleteJob: raw copies of" << jobId
                                      << "could not all be removed";
}

// Sorts newest first, skips the first `keep` rows and returns the rest. With jobs A to E, oldest
// to newest, and keep = 3, the query skips E, D and C, yields B, A, and the result is A, B. SQLite
// accepts OFFSET only after a LIMIT, and -1 means no limit. A negative keep counts as 0 and so
// returns every job of the source.
std::vector<QString> MigrationStagingStore::jobsBeyondNewest(const QString &sourceName, int keep)
{
    std::vector<QString> ids;
    for (const sqlite::Row &row :
        database()->select(QStringLiteral("SELECT id FROM migration_jobs WHERE source_name = ? "
                                          "ORDER BY created_at_utc DESC, rowid DESC LIMIT -1 OFFSET ?"),
            { sourceName, qMax(keep, 0) }))
        ids.push_back(row.value(0).toString());
    // The query has to run newest first for the offset to skip the right jobs, so the oldest-first
    // order is made afterwards.
    std::reverse(ids.begin(), ids.end());
    return ids;
}

} // namespace tarvello
