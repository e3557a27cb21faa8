// What the Drive backup holder needs of the Drive connection, the Drive backup service,
// the local books and the sync coordinator. The production form wraps the process-wide
// ones; tests hand in doubles.
#pragma once

#include "features/backup/data/drive_backup_item.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

namespace tarvello {

class DriveBackupBackend
{
public:
    virtual ~DriveBackupBackend() = default;

    // Restores the stored connection silently. Never fails.
    virtual QFuture<void> initialize() = 0;
    // The browser consent. Fails with a DriveAuthException (UserCancelledException when
    // the user gave up) or any other failure.
    virtual QFuture<void> connect() = 0;
    // Forgets the connection of the current account.
    virtual QFuture<void> disconnect() = 0;

    // Never fails.
    virtual QFuture<DriveBackupStatus> getStatus() = 0;
    // The shop's backups, newest first.
    virtual QFuture<QList<DriveBackupItem>> listBackups() = 0;
    // Restores backup `fileId` into the books and yields true, or fails with the reason:
    // OtherShopBackupRefused when it holds another shop's books than `acceptedOtherShop`
    // (the shop id the user agreed to; empty: none).
    virtual QFuture<bool> restoreBackup(const QString &fileId, const QString &acceptedOtherShop) = 0;

    // True when connecting may fill the books from Drive: where the sync coordinator
    // would restore on its own (the books are empty and this installation never held
    // this shop's records). The books are counted off the UI thread.
    virtual QFuture<bool> restoresOnConnect() = 0;
    // A manual upload through the sync coordinator, not forced; true when it was confirmed.
    virtual QFuture<bool> backUpNow() = 0;
};

// The Drive connection of this installation, DriveBackupService::instance(), the
// process-wide database and the sync coordinator.
std::shared_ptr<DriveBackupBackend> productionDriveBackupBackend();

} // namespace tarvello
