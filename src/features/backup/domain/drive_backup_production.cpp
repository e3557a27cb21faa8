// The production form of the Drive backup holder's backend.
#include "features/backup/data/backup_error.h"
#include "features/backup/data/drive_backup_auth.h"
#include "features/backup/data/drive_backup_service.h"
#include "features/backup/data/vps_sync_repository.h"
#include "features/backup/domain/drive_backup_backend.h"
#include "features/backup/domain/sync_coordinator_service.h"

#include "core/database/database_helper.h"
#include "core/net/async_task.h"

#include <QtConcurrent/QtConcurrentRun>

namespace tarvello {
namespace {

// Awaits the connection and drops whatever value it yields, so the backend can offer it as a plain
// QFuture<void>.
Async<void> consent()
{
    co_await DriveBackupAuth::instance().connect();
}

// Never finishes with false: the result is true or a thrown BackupError. The force argument can
// stay false because runSync() treats the manual reason as forced by itself.
Async<bool> manualSync()
{
    SyncCoordinatorService &coordinator = SyncCoordinatorService::instance();
    // triggerSync() also yields false without recording an error, for instance when another sync
    // or restore is running or no target is connected. The fixed text stands in when lastError()
    // is empty.
    if (!co_await coordinator.triggerSync(SyncTriggerReason::manual, false))
        throw BackupError::described(coordinator.lastError().value_or(QStringLiteral("The backup did not complete.")));
    co_return true;
}

class ConnectionBackend final : public DriveBackupBackend
{
public:
    QFuture<void> initialize() override { return DriveBackupAuth::instance().initialize(); }
    QFuture<void> connect() override { return consent(); }
    QFuture<void> disconnect() override { return DriveBackupAuth::instance().disconnect(); }
    QFuture<DriveBackupStatus> getStatus() override { return DriveBackupService::instance().getStatus(); }
    QFuture<QList<DriveBackupItem>> listBackups() override { return DriveBackupService::instance().listBackups(); }
    QFuture<bool> restoreBackup(const QString &fileId, const QString &acceptedOtherShop) override
    {
        return DriveBackupService::instance().restoreBackup(fileId, acceptedOtherShop);
    }
    QFuture<bool> restoresOnConnect() override
    {
        // The coordinator's own rule, read without starting it.
        const QString shop = VpsSyncRepository().shopId().value_or(QString());
        // Books already seen for this shop rule out an automatic restore, so the answer is false
        // without counting. With no shop id, the empty string selects the key for local books.
        // Otherwise the answer is whether the database is empty.
        if (SyncCoordinatorService::booksSeenFor(shop))
            return QtFuture::makeReadyFuture(false);
        // Eight counts that wait out a running restore or posting: not on the UI thread.
        return QtConcurrent::run([] { return DatabaseHelper::instance().isDatabaseEmpty(); });
    }
    QFuture<bool> backUpNow() override { return manualSync(); }
};

} // namespace

std::shared_ptr<DriveBackupBackend> productionDriveBackupBackend()
{
    return std::make_shared<ConnectionBackend>();
}

} // namespace tarvello
