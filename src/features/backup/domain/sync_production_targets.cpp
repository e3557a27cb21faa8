// The production forms of the coordinator's seams.
#include "features/backup/data/drive_backup_auth.h"
#include "features/backup/data/drive_sync_repository.h"
#include "features/backup/data/vps_sync_repository.h"
#include "features/backup/data/zip_packaging_service.h"
#include "features/backup/domain/sync_scheduler.h"
#include "features/backup/domain/sync_targets.h"

#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFuture>

namespace tarvello {
namespace {

// Packing and restoring share one packager built over the process-wide database, while the
// emptiness check goes to the database helper directly.
class PackagerBooks final : public SyncLocalBooks
{
public:
    PackagerBooks()
        : _zip(DatabaseHelper::instance())
    { }
    QFuture<bool> isDatabaseEmpty() override
    {
        // The count runs on Qt's global thread pool, so the caller gets its future without
        // waiting. The lambda captures nothing of this object, so a count still running does not
        // need it to stay alive.
        return QtConcurrent::run([] { return DatabaseHelper::instance().isDatabaseEmpty(); });
    }
    QFuture<PackagedBackupResult> packageBackup() override { return _zip.packageBackup(); }
    QFuture<RestoreResult> restoreFromZip(const QByteArray &bytes, RestoreConsent consent) override
    {
        return _zip.restoreFromZip(bytes, consent);
    }

private:
    ZipPackagingService _zip;
};

// Each call goes unchanged to one repository held for this object's lifetime, so a failure carried
// by a returned future reaches the coordinator as it is.
class RepositoryVault final : public SyncVault
{
public:
    bool isAvailable() const override { return _repo.isAvailable(); }
    QFuture<VpsFileInfo> uploadSnapshot(
        bool force, const BackupRecordCounts &counts, const QByteArray &zip, const QByteArray &zipSha256) override
    {
        return _repo.uploadSnapshot(force, counts, zip, zipSha256);
    }
    QFuture<std::optional<VpsFileInfo>> fetchMetadata() override { return _repo.fetchMetadata(); }
    QFuture<std::optional<QByteArray>> downloadLatestSnapshot() override { return _repo.downloadLatestSnapshot(); }

private:
    VpsSyncRepository _repo;
};

// The installation's Drive sign-in and the shop's rolling snapshots in its Drive.
class ConnectionDrive final : public SyncDrive
{
public:
    QFuture<void> initialize() override { return DriveBackupAuth::instance().initialize(); }
    bool isConnected() const override { return DriveBackupAuth::instance().isSignedIn(); }
    QFuture<QDateTime> uploadSnapshot(bool force, const BackupRecordCounts &counts, const QByteArray &zip) override
    {
        // The continuation runs on success only; a failed upload passes its exception on to the
        // returned future. A stored file without a valid time gets the clock's present time, so
        // success still yields a time.
        return _snapshots.uploadSnapshot(force, counts, zip).then([](const DriveFileInfo &stored) {
            return stored.modifiedTime.isValid() ? stored.modifiedTime : platform::clock().now();
        });
    }
    QFuture<QList<DriveSnapshot>> listSnapshots() override
    {
        // The store lists only this shop's files (and those that name no shop).
        return _snapshots.listRollingSnapshots().then([](const QList<DriveFileInfo> &files) {
            QList<DriveSnapshot> snapshots;
            snapshots.reserve(files.size());
            for (const DriveFileInfo &file : files) {
                DriveSnapshot snapshot;
                snapshot.fileId = file.id;
                snapshot.name = file.name;
                snapshot.totalRecords = file.totalRecords;
                snapshot.modifiedTime = file.modifiedTime;
                // Decided by an exact match on the name, so a file under another name is listed
                // too, but not as live.
                snapshot.isLive = file.name == QLatin1String(DriveSyncRepository::kLiveName);
                snapshots.append(snapshot);
            }
            return snapshots;
        });
    }
    QFuture<QByteArray> downloadSnapshot(const DriveSnapshot &snapshot) override
    {
        return _snapshots.downloadSnapshot(snapshot.fileId);
    }

private:
    DriveSyncRepository _snapshots;
};

} // namespace

// Makes new objects at each call. The scheduler gets no clock and so reads the platform's, and
// dataReloaded stays empty: a caller that wants a reload after a restore sets it on the returned
// value.
SyncCoordinatorDeps productionSyncDeps()
{
    SyncCoordinatorDeps deps;
    deps.scheduler = std::make_shared<QtSyncScheduler>();
    deps.books = std::make_shared<PackagerBooks>();
    auto vault = std::make_shared<RepositoryVault>();
    deps.vault = vault;
    deps.drive = std::make_shared<ConnectionDrive>();
    // Asks a new repository each time instead of keeping an answer, since the account can change
    // while the coordinator lives. A missing id becomes an empty string, which means nobody is
    // signed in.
    deps.shopId = [] { return VpsSyncRepository().shopId().value_or(QString()); };
    return deps;
}

} // namespace tarvello
