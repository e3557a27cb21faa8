// The migration staging database: one SQLite file per signed-in identity, kept apart from the
// business database, and the store operations over its runs, candidate folders and files.
//
// MigrationStagingStore::instance() owns the one connection to the present identity's file.
// Its API is synchronous and thread-safe (calls are serialised on that connection); callers
// keep the UI thread free by calling it from a worker. Every operation begins with
// database(), which reopens the file when the identity has changed; the connection it hands
// out is shared, so a call in flight keeps its own even while another identity's opens.
//
// Refusals are MigrationStateError ("Bad state: " + sentence); SQLite failures are
// sqlite::SqliteError, among them "databaseFactory not initialized" when start-up has not
// installed the factory yet.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarvello {

struct MigrationScanResult;
class MigrationRecordGroups;
class MigrationDelimitedRowChunk;
using MigrationRecordList = std::vector<nlohmann::ordered_json>;

// A page load that a newer page load overtook: its query was stopped (or never started) so
// that the newer one runs at once. Callers drop it silently; the newer load answers.
class MigrationPageLoadOvertaken : public std::runtime_error
{
public:
    MigrationPageLoadOvertaken()
        : std::runtime_error("A newer page load overtook this one.")
    { }
};

// One table row: column name -> value (qint64, double, QString or null), every column.
using MigrationStagingRow = QVariantMap;

class MigrationStagingStore final
{
public:
    static MigrationStagingStore &instance();
    MigrationStagingStore(const MigrationStagingStore &) = delete;
    MigrationStagingStore &operator=(const MigrationStagingStore &) = delete;

    // ---------------------------------------------------------------------------------
    // Identity, file and connection (migration_staging_store.cpp)
    // ---------------------------------------------------------------------------------

    static constexpr int schemaVersion = 5;
    // The parser version label that source files and checkpoints carry.
    static const QString parserVersion;

    // Gives the account key: the signed-in account id, else the e-mail, else
    // "local_default_user" (an empty cached id stays empty). Start-up installs the sign-in
    // service's currentUserId(); tests install a fake. Unset, the key is "local_default_user".
    // Called on every database() and raw capture, possibly off the UI thread.
    using AccountKeyProvider = std::function<QString()>;
    static void setAccountKeyProvider(AccountKeyProvider provider);
    static QString accountKey();
    // The first 20 lower-case hexadecimal digits of SHA-256 over the key's UTF-8 bytes.
    static QString accountHash(const QString &accountKey);

    // The folder that holds every identity's staging file and the raw artifact folder.
    // Default: "Tarvello/migration_staging" in the user's local data folder
    // (platform::localDataBase(), the base of the business stores too), never the working
    // directory. An empty `folder` restores the default.
    static void setDataFolder(const QString &folder);
    static QString defaultDataFolder();
    // The folder in use, created when missing (throws std::runtime_error when it cannot be).
    static QString dataFolder();
    // "migration_staging_" + hash + ".db" in dataFolder().
    static QString databasePathFor(const QString &accountHash);

    // The open connection of the present identity: opened at first use and after an identity
    // change, with foreign keys on; a new file is created at the current schema version, an
    // older one upgraded, both in one exclusive transaction. A file of a newer version is
    // refused (MigrationStateError) and left as it was. After any failure no connection is
    // held and the next call tries again.
    std::shared_ptr<sqlite::Database> database();
    // Forgets the held connection (tests; callers holding it keep theirs). Never throws.
    void closeAndReset();

    // While it lives, the store calls and raw captures of the thread that made it stay with
    // the identity present when it was made: its account key and its connection. A long run
    // on a worker thus keeps writing into its own account's file when the user signs in or
    // out meanwhile (the UI thread moves to the new identity as usual). Pins nest. Throws as
    // database() does when the connection cannot be opened.
    class IdentityPin
    {
    public:
        IdentityPin();
        ~IdentityPin();
        IdentityPin(const IdentityPin &) = delete;
        IdentityPin &operator=(const IdentityPin &) = delete;

        const QString &accountKey() const { return _accountKey; }

    private:
        QString _accountKey;
        std::shared_ptr<sqlite::Database> _database;
        bool _outerActive = false;
        QString _outerKey;
        std::shared_ptr<sqlite::Database> _outerDatabase;
    };

    // ---------------------------------------------------------------------------------
    // Runs, candidate folders and source files (migration_staging_store_jobs.cpp)
    // ---------------------------------------------------------------------------------

    // Saves a Stage-1 scan as a new job with its ranked candidates and its file manifest, in
    // one transaction; returns the job id. A failed insert (two files with one relative
    // path) saves nothing and throws.
    QString saveDiscovery(const MigrationScanResult &scan, const QString &scanRootPath);
    // The 10 newest jobs, newest first.
    std::vector<MigrationStagingRow> listJobs();
    std::optional<MigrationStagingRow> getJob(const QString &jobId);
    // The job's candidate folders, best (rank 1) first.
    std::vector<MigrationStagingRow> locationsForJob(const QString &jobId);
    // The job's files, by relative path.
    std::vector<MigrationStagingRow> sourceFilesForJob(const QString &jobId);
    // Binds the job to one of its candidate folders (exact text) and marks it extracting (a
    // job already "extraction_complete" keeps that status), in one transaction. Throws
    // MigrationStateError when the folder is no candidate of the job, the job is missing, or
    // the job is already bound to another folder; the job is then unchanged.
    void confirmDataLocationAndStartExtraction(const QString &confirmedDataPath, const QString &jobId);
    void updateJobStatus(const QString &jobId, const QString &status);
    // Replaces the job's warnings with `warnings` as a JSON array.
    void updateJobWarnings(const QString &jobId, const QStringList &warnings);
    // Deletes the job with its candidates, files, checkpoints and staged rows in one
    // transaction, then its raw copies. Nothing else changes; a job that is gone is no error.
    // The caller makes sure no extraction of it runs (see deleteMigrationJob).
    void deleteJob(const QString &jobId);
    // The ids of the jobs of `sourceName` older than its `keep` newest, oldest first.
    std::vector<QString> jobsBeyondNewest(const QString &sourceName, int keep);

    // ---------------------------------------------------------------------------------
    // Staged records and parse checkpoints (migration_staging_store_records.cpp)
    // ---------------------------------------------------------------------------------
    //
    // Every record staged passes the record mapper (mapMigrationRecordForReview): its row takes
    // the mapper's candidate type when the confidence is at least 0.65 (and the candidate is
    // not "raw_record_candidate"), else the type the caller gave; its normalized payload is the
    // record's normalized map with "review_mapping" added; its raw payload is the record's
    // "raw" map, or the whole record without one. Rows go in with INSERT OR IGNORE on (job,
    // file, stored type, locator), so staging the same records again adds nothing. A record
    // whose source_locator is not text (or that holds a value that is not plain data) fails the
    // whole call, which then stores nothing. Each writing call is one transaction.

    // True only for a "completed" checkpoint of this job's file with this size, modification
    // time and the current parser version.
    bool isSourceFileCheckpointCurrent(
        const QString &jobId, const QString &sourceFileId, const QString &modifiedAtUtc, qint64 sizeBytes);
    // Opens the file's checkpoint for a parse: leaves a current completed checkpoint alone;
    // resumes a processing or failed one of the unchanged file (offset, counters and rows
    // kept); otherwise deletes the file's staged rows (and their commit receipts) and starts at
    // 0. Throws MigrationStateError when the file is not the job's.
    void markSourceFileProcessing(
        const QString &jobId, const QString &sourceFileId, const QString &modifiedAtUtc, qint64 sizeBytes);
    // The resume offset: the checkpoint's next_record_offset while it is processing, else 0.
    qint64 sourceFileCheckpointOffset(const QString &jobId, const QString &sourceFileId);
    struct CheckpointCounts
    {
        qint64 recordsFound = 0;
        qint64 recordsSkipped = 0;
    };
    // The checkpoint's counters whatever its status; 0 and 0 without one.
    CheckpointCounts sourceFileCheckpointCounts(const QString &jobId, const QString &sourceFileId);
    // Sets a processing checkpoint's offset and counters back to 0 (staged rows kept); throws
    // MigrationStateError when the file has no processing checkpoint.
    void resetSourceFileCheckpointOffset(const QString &jobId, const QString &sourceFileId);
    // The receiving side of a streaming reader's hand-over (MigrationPersistChunk): stores the
    // chunk's rows and advances the processing checkpoint in one transaction, both or neither.
    // Refuses (MigrationStateError) without a processing checkpoint, for an offset below the
    // stored one (an equal one is accepted) and for a file outside the job. Returns the
    // records handed over, repeats included. An empty chunk only moves offset and counters.
    qint64 stageCheckpointChunk(const MigrationRecordGroups &chunk, const QString &jobId, qint64 nextRecordOffset,
        qint64 recordsFoundDelta, qint64 recordsSkippedDelta, const QString &sourceFileId);
    // stageCheckpointChunk for the rows of the streaming delimited reader: the same rows as
    // for the records extractDelimitedTextFile hands over, written from the cells.
    // `rowColumns`, when given, holds for each row the record whose own columns (document
    // key, year, date, party and item keys, quantity and amounts) the row takes; an entry that
    // is null leaves the row's columns empty.
    qint64 stageDelimitedRowChunk(const MigrationDelimitedRowChunk &rows, const QString &jobId, qint64 nextRecordOffset,
        qint64 recordsFoundDelta, qint64 recordsSkippedDelta, const QString &sourceFileId,
        const std::vector<nlohmann::ordered_json> *rowColumns = nullptr);
    // The document keys staged so far for the file, so that a resumed file counts a
    // document's totals once.
    QSet<QString> stagedDocumentKeys(const QString &jobId, const QString &sourceFileId);
    // Stages one typed list (records without a locator take their position in it) and returns
    // the rows newly staged. Throws MigrationStateError when the file is not the job's. The
    // count is exact while nothing else stages rows for the job at the same time.
    qint64 stageDocumentRecords(const QString &jobId, const QString &recordType, const MigrationRecordList &records,
        const QString &sourceFileId);
    // The same for `count` records made one at a time by `recordAt` (from 0, in order) as they
    // are written, so that they are never all held at once.
    qint64 stageDocumentRecords(const QString &jobId, const QString &recordType, std::size_t count,
        const std::function<nlohmann::ordered_json(std::size_t)> &recordAt, const QString &sourceFileId);
    // As stageDocumentRecords without the job check or the count; an empty list does nothing.
    // Marks the file "staged".
    void stageRecords(const QString &jobId, const QString &recordType, const MigrationRecordList &records,
        const QString &sourceFileId);
    // Stages every group (group order, then list order), marks the file "staged" (also when
    // every group is empty) and returns the rows newly staged for the file.
    qint64 stageRecordGroups(const MigrationRecordGroups &groups, const QString &jobId, const QString &sourceFileId);
    // Records a file's final state ("staged", "partial" or "unsupported") and completes its
    // checkpoint (offset back to 0). An empty `format` keeps the file's format. Throws
    // MigrationStateError when no such file exists.
    void updateSourceFileParseState(const QString &format, qint64 recordsFound, qint64 recordsSkipped,
        const QString &sourceFileId, const QString &parseStatus, const QStringList &warnings);
    // Marks the file and its checkpoint failed with `errorMessage` (offset and counters kept).
    // A job file without a checkpoint gets a failed one (offset 0, the current parser
    // version); a file that is not the job's is refused (MigrationStateError).
    void markSourceFileFailed(const QString &jobId, const QString &errorMessage, const QString &sourceFileId);
    // The number of staged rows of the job.
    qint64 stagedRecordCount(const QString &jobId);

    // ---------------------------------------------------------------------------------
    // Review queries (migration_staging_store_queries.cpp). None writes.
    // ---------------------------------------------------------------------------------

    // At most 25 of the job's records with their file's name, path and format, by path and
    // locator.
    std::vector<MigrationStagingRow> stagedRecordPreview(const QString &jobId);
    struct StagedRecordPage
    {
        std::vector<MigrationStagingRow> records;
        qint64 totalCount = 0; // every matching row
    };
    // One page of the job's records, newest financial year first (rows without one last), then
    // by file path and locator. Filters: the trimmed financial year when not blank; the record
    // types that are not blank (none left: an empty page, no query); a search text, trimmed and
    // matched literally and without regard to ASCII case inside the locator, the source key,
    // both payloads and the file's name and path. `limit` is clamped to 1..500, a negative
    // `offset` read as 0. A load that a newer one overtakes throws MigrationPageLoadOvertaken.
    StagedRecordPage stagedRecordPage(const std::optional<QString> &financialYear, const QString &jobId, int limit,
        int offset, const QStringList &recordTypes, const QString &searchText);
    // Per record type (ascending): record_count and the sums of the six amount columns
    // (gross_amount_total ... reridar_due_total), a missing amount counted as 0.
    std::vector<MigrationStagingRow> stagedRecordTypeSummaries(const QString &jobId);
    // Per financial year (descending) and record type (ascending), over the records that have a
    // year: record_count, document_count (distinct document keys) and the sums of the seven
    // amount columns under their own names.
    std::vector<MigrationStagingRow> financialYearSummaries(const QString &jobId);
    // How many page loads have begun (each overtakes those before it). For tests.
    quint64 pageLoadsBegun() const { return _pageGeneration.load(); }

private:
    MigrationStagingStore() = default;

    // migration_staging_schema.cpp
    static std::unique_ptr<sqlite::Database> _openAtCurrentVersion(const QString &path);
    static void _createSchema(sqlite::Database &database, int version);
    static void _upgradeSchema(sqlite::Database &database, int oldVersion, int newVersion);
    // The connection of the identity whose hash is `hash`, opened when the held one is another's.
    std::shared_ptr<sqlite::Database> _connectionFor(const QString &hash);

    QMutex _mutex; // guards the two members below and serialises opens
    std::shared_ptr<sqlite::Database> _database;
    QString _accountHash;
    std::atomic<quint64> _pageGeneration { 0 };
};

} // namespace tarvello
