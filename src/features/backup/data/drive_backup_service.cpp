// The Drive side of the backup card: status, listing and restore.
#include "features/backup/data/drive_backup_service.h"

#include "core/database/database_helper.h"
#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/backup/data/backup_log.h"
#include "features/backup/data/drive_backup_auth.h"
#include "features/backup/data/other_shop_backup.h"
#include "features/backup/data/single_file_restore.h"
#include "features/backup/data/zip_packaging_service.h"

#include <QtConcurrent/QtConcurrentRun>

namespace tarvello {

namespace {

DriveBackupItem itemOf(const DriveFile &file)
{
    DriveBackupItem item;
    item.id = file.id;
    item.name = file.name;
    item.size = DriveSyncRepository::sizeOf(file);
    item.modifiedTime = file.modifiedTime.isValid() ? file.modifiedTime
        : file.createdTime.isValid()                ? file.createdTime
                                                    : platform::clock().now();
    item.description = file.description;
    return item;
}

Async<QList<DriveBackupItem>> backupListing(DriveSyncRepository *snapshots)
{
    const QList<DriveFile> files = co_await snapshots->listBackupFiles();
    QList<DriveBackupItem> items;
    for (const DriveFile &file : files) {
        if (!file.id.isEmpty() && !file.name.isEmpty())
            items.append(itemOf(file));
    }
    co_return items;
}

// What a refused file says about itself, for the question to the user; only its shop
// id when it cannot be described.
Async<BackupDescription> describedOrShop(QByteArray bytes, QString shopId)
{
    QFuture<BackupDescription> described = ZipPackagingService::describe(bytes);
    try {
        co_return co_await described;
    } catch (...) {
        qCDebug(lcBackup).noquote() << QStringLiteral("DriveBackupService: cannot describe the refused file: ")
                + backupFailureText(std::current_exception());
    }
    BackupDescription file;
    file.shopId = shopId;
    co_return file;
}

// The coroutines below hand their failure back as a value, and every future they wait
// for is made in a statement of its own: with GCC 12 a temporary inside a co_await
// expression (a lambda holding the bytes) was destroyed twice.
Async<std::exception_ptr> archiveRestore(DatabaseHelper *database, QByteArray bytes, QString acceptedOtherShop)
{
    std::exception_ptr failure;
    try {
        ZipPackagingService packaging(*database);
        RestoreResult result = co_await packaging.restoreFromZip(bytes);
        // The user agreed to exactly this other shop's books: the file's own shop is
        // weighed again, so a file replaced in Drive since the question stays refused.
        if (result.refusal == RestoreResult::Refusal::OtherShop && !acceptedOtherShop.isEmpty()
            && result.shopId == acceptedOtherShop) {
            QFuture<RestoreResult> agreed = packaging.restoreFromZip(bytes, RestoreConsent { .otherShop = true });
            result = co_await agreed;
        }
        if (!result.restored) {
            if (result.refusal == RestoreResult::Refusal::OtherShop) {
                const BackupDescription file = co_await describedOrShop(bytes, result.shopId);
                throw OtherShopBackupRefused(result.message, file);
            }
            // A file of the current kind that a guard refused stays refused: the older
            // road is only for files that hold none of the current entries.
            if (result.refusal != RestoreResult::Refusal::CoreEntriesMissing)
                throw DriveAuthException(result.message);
            qCInfo(lcBackup) << "DriveBackupService: not a current backup file; trying the older single-file kind";
            // The worker hands its failure back as it is: QtConcurrent would wrap it.
            QFuture<std::exception_ptr> worker = QtConcurrent::run([database, bytes]() -> std::exception_ptr {
                try {
                    backup::restoreSingleFileBackup(*database, bytes);
                    return nullptr;
                } catch (...) {
                    return std::current_exception();
                }
            });
            failure = co_await worker;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_return failure;
}

Async<std::exception_ptr> driveRestore(DriveBackupAuth *auth, DatabaseHelper *database, DriveSyncRepository *snapshots,
    QString id, QString acceptedOtherShop)
{
    std::exception_ptr failure;
    try {
        const QByteArray bytes = co_await snapshots->downloadSnapshot(id);
        failure = co_await archiveRestore(database, bytes, acceptedOtherShop);
        if (!failure) {
            const QDateTime now = platform::clock().now();
            QFuture<void> recorded = auth->saveBackupMetadata(id, bytes.size(), now);
            co_await recorded;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_return failure;
}

} // namespace

DriveBackupService &DriveBackupService::instance()
{
    static DriveBackupService service(DriveBackupAuth::instance(), DatabaseHelper::instance());
    return service;
}

DriveBackupService::DriveBackupService(DriveBackupAuth &auth, DatabaseHelper &database)
    : _auth(auth)
    , _database(database)
    , _snapshots(auth)
{ }

DriveBackupService::~DriveBackupService() = default;

QFuture<DriveBackupStatus> DriveBackupService::getStatus()
{
    DriveBackupStatus status;
    status.isSignedIn = _auth.isSignedIn();
    status.email = _auth.email();
    if (!status.email)
        status.email = _auth.getCachedEmail();
    status.lastSyncedAt = _auth.getLastSyncedAt();
    status.lastBackupSize = _auth.getLastBackupSize();
    return QtFuture::makeReadyFuture(status);
}

QFuture<QList<DriveBackupItem>> DriveBackupService::listBackups()
{
    return backupListing(&_snapshots);
}

QFuture<bool> DriveBackupService::restoreBackup(const QString &fileId, const QString &acceptedOtherShop)
{
    return driveRestore(&_auth, &_database, &_snapshots, fileId, acceptedOtherShop)
        .future()
        .then(QtFuture::Launch::Sync, [](const std::exception_ptr &failure) {
            if (failure)
                std::rethrow_exception(failure);
            return true;
        });
}

QFuture<void> DriveBackupService::restoreArchive(const QByteArray &bytes)
{
    return archiveRestore(&_database, bytes, QString())
        .future()
        .then(QtFuture::Launch::Sync, [](const std::exception_ptr &failure) {
            if (failure)
                std::rethrow_exception(failure);
        });
}

} // namespace tarvello
