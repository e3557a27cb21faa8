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
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello {

struct MigrationScanResult;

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

private:
    MigrationStagingStore() = default;

    // migration_staging_schema.cpp
    static std::unique_ptr<sqlite::Database> _openAtCurrentVersion(const QString &path);
    static void _createSchema(sqlite::Database &database, int version);
    static void _upgradeSchema(sqlite::Database &database, int oldVersion, int newVersion);

    QMutex _mutex; // guards the two members below and serialises opens
    std::shared_ptr<sqlite::Database> _database;
    QString _accountHash;
};

} // namespace tarvello
