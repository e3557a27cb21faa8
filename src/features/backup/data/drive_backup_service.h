// The Drive side of the backup card: the connection's status, the shop's backups in the
// Drive folder, and restoring one of them.
#pragma once

#include "features/backup/data/drive_backup_item.h"
#include "features/backup/data/drive_sync_repository.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

namespace tarvello {

class DatabaseHelper;
class DriveBackupAuth;

// Use from the UI thread; every future finishes there.
class DriveBackupService
{
public:
    // The one over DriveBackupAuth::instance() and DatabaseHelper::instance().
    static DriveBackupService &instance();

    // Both must outlive the service and its calls.
    DriveBackupService(DriveBackupAuth &auth, DatabaseHelper &database);
    ~DriveBackupService();
    DriveBackupService(const DriveBackupService &) = delete;
    DriveBackupService &operator=(const DriveBackupService &) = delete;

    // Whether Drive is connected, its address (the one held, else the stored one) and
    // the facts of the last Drive backup. Never fails.
    QFuture<DriveBackupStatus> getStatus();

    // The shop's backups, newest first, at most 20. Fails when no Drive client can be had
    // or the request fails.
    QFuture<QList<DriveBackupItem>> listBackups();

    // Downloads backup `fileId`, restores it (restoreArchive), records it as the last
    // backup and yields true. Fails with the reason, the books then as they were: with
    // OtherShopBackupRefused when the file holds the books of another shop than
    // `acceptedOtherShop` (the shop id the user agreed to; empty: none).
    QFuture<bool> restoreBackup(const QString &fileId, const QString &acceptedOtherShop = {});

    // Restores the backup file in `bytes`: through the guarded restore, and only when the
    // file holds none of its entries, as the older kind that carried the database file
    // (backup::restoreSingleFileBackup). A refusal of the guarded restore fails with a
    // DriveAuthException carrying the guard's sentence.
    QFuture<void> restoreArchive(const QByteArray &bytes);

    DriveSyncRepository &snapshots() { return _snapshots; }

private:
    DriveBackupAuth &_auth;
    DatabaseHelper &_database;
    DriveSyncRepository _snapshots;
};

} // namespace tarvello
