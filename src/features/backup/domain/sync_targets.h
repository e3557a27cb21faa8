// What the sync coordinator needs of the local books and of its two cloud targets. The
// production forms wrap the packer, the vault client and the Drive connection; tests
// hand in doubles.
#pragma once

#include "features/backup/data/packaged_backup_result.h"
#include "features/backup/data/restore_result.h"
#include "features/backup/data/vps_file_info.h"
#include "features/backup/data/vps_sync_repository.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarvello {

// The open account database.
class SyncLocalBooks
{
public:
    virtual ~SyncLocalBooks() = default;
    // Counted off the UI thread.
    virtual QFuture<bool> isDatabaseEmpty() = 0;
    virtual QFuture<PackagedBackupResult> packageBackup() = 0;
    // The guarded restore, with what the user agreed to (an automatic restore: nothing).
    virtual QFuture<RestoreResult> restoreFromZip(const QByteArray &bytes, RestoreConsent consent) = 0;
};

// The server vault of the signed-in account.
class SyncVault
{
public:
    virtual ~SyncVault() = default;
    virtual bool isAvailable() const = 0;
    // `zipSha256`: the packer's digest of `zip` (lower-case hexadecimal).
    virtual QFuture<VpsFileInfo> uploadSnapshot(
        bool force, const BackupRecordCounts &counts, const QByteArray &zip, const QByteArray &zipSha256)
        = 0;
    virtual QFuture<std::optional<VpsFileInfo>> fetchMetadata() = 0;
    virtual QFuture<std::optional<QByteArray>> downloadLatestSnapshot() = 0;
};

// One backup ZIP in the Drive folder.
struct DriveSnapshot
{
    QString fileId;
    QString name;
    qint64 totalRecords = 0;
    QDateTime modifiedTime;
    bool isLive = false; // the live snapshot, not an archived or branched one
    QString shopId; // whose books it holds; empty when the file does not say
};

// The shop's snapshots in the connected Google Drive.
class SyncDrive
{
public:
    virtual ~SyncDrive() = default;
    // Restores the stored connection silently.
    virtual QFuture<void> initialize() = 0;
    virtual bool isConnected() const = 0;
    // Yields the stored snapshot's time.
    virtual QFuture<QDateTime> uploadSnapshot(bool force, const BackupRecordCounts &counts, const QByteArray &zip) = 0;
    virtual QFuture<QList<DriveSnapshot>> listSnapshots() = 0;
    virtual QFuture<QByteArray> downloadSnapshot(const DriveSnapshot &snapshot) = 0;
};

// Asks the user whether to quit with changes not yet in the cloud; yields true to quit.
using SyncExitQuestion = std::function<QFuture<bool>()>;

struct SyncCoordinatorDeps
{
    std::shared_ptr<class SyncScheduler> scheduler;
    std::shared_ptr<SyncLocalBooks> books;
    std::shared_ptr<SyncVault> vault;
    std::shared_ptr<SyncDrive> drive;
    // The signed-in shop (uid, else e-mail), or empty when nobody is signed in.
    std::function<QString()> shopId;
    // Reloads the shared state after a restore; may be empty.
    std::function<void()> dataReloaded;
};

// The production forms: the packer over the process-wide database, the vault client on
// the signed-in account, the Drive connection of this installation, real timers.
SyncCoordinatorDeps productionSyncDeps();

} // namespace tarvello
