// The production forms of the coordinator's seams.
#include "features/backup/data/backup_error.h"
#include "features/backup/data/drive_backup_auth.h"
#include "features/backup/data/vps_sync_repository.h"
#include "features/backup/data/zip_packaging_service.h"
#include "features/backup/domain/sync_scheduler.h"
#include "features/backup/domain/sync_targets.h"

#include "core/database/database_helper.h"

#include <QtCore/QFuture>

namespace tarvello {
namespace {

class PackagerBooks final : public SyncLocalBooks
{
public:
    PackagerBooks()
        : _zip(DatabaseHelper::instance())
    { }
    bool isDatabaseEmpty() override { return DatabaseHelper::instance().isDatabaseEmpty(); }
    QFuture<PackagedBackupResult> packageBackup() override { return _zip.packageBackup(); }
    QFuture<RestoreResult> restoreFromZip(const QByteArray &bytes) override { return _zip.restoreFromZip(bytes); }

private:
    ZipPackagingService _zip;
};

class RepositoryVault final : public SyncVault
{
public:
    bool isAvailable() const override { return _repo.isAvailable(); }
    QFuture<VpsFileInfo> uploadSnapshot(bool force, const BackupRecordCounts &counts, const QByteArray &zip) override
    {
        return _repo.uploadSnapshot(force, counts, zip);
    }
    QFuture<std::optional<VpsFileInfo>> fetchMetadata() override { return _repo.fetchMetadata(); }
    QFuture<std::optional<QByteArray>> downloadLatestSnapshot() override { return _repo.downloadLatestSnapshot(); }

private:
    VpsSyncRepository _repo;
};

template<typename T> QFuture<T> driveSnapshotsMissing()
{
    return QtFuture::makeExceptionalFuture<T>(
        std::make_exception_ptr(BackupError::state(QStringLiteral("Drive snapshots are not available."))));
}

// The connection is the installation's Drive sign-in; the snapshot calls wait for the
// Drive snapshot store and fail until it is wired in here.
class ConnectionDrive final : public SyncDrive
{
public:
    QFuture<void> initialize() override { return DriveBackupAuth::instance().initialize(); }
    bool isConnected() const override { return DriveBackupAuth::instance().isSignedIn(); }
    QFuture<QDateTime> uploadSnapshot(bool, const BackupRecordCounts &, const QByteArray &) override
    {
        return driveSnapshotsMissing<QDateTime>();
    }
    QFuture<QList<DriveSnapshot>> listSnapshots() override { return driveSnapshotsMissing<QList<DriveSnapshot>>(); }
    QFuture<QByteArray> downloadSnapshot(const DriveSnapshot &) override { return driveSnapshotsMissing<QByteArray>(); }
};

} // namespace

SyncCoordinatorDeps productionSyncDeps()
{
    SyncCoordinatorDeps deps;
    deps.scheduler = std::make_shared<QtSyncScheduler>();
    deps.books = std::make_shared<PackagerBooks>();
    auto vault = std::make_shared<RepositoryVault>();
    deps.vault = vault;
    deps.drive = std::make_shared<ConnectionDrive>();
    deps.shopId = [] { return VpsSyncRepository().shopId().value_or(QString()); };
    return deps;
}

} // namespace tarvello
