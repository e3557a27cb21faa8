// The shop's rolling backup snapshots in the application-data folder of the connected
// Google Drive: one live snapshot, the earlier live ones kept as archives, and branches
// written instead when an upload would shrink the cloud data.
#pragma once

#include "features/backup/data/backup_record_counts.h"
#include "features/backup/data/drive_api.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tarvello {

class DriveBackupAuth;

// One snapshot in the folder.
struct DriveFileInfo
{
    QString id;
    QString name;
    qint64 size = 0; // bytes
    QDateTime modifiedTime;
    qint64 totalRecords = 0;

    bool operator==(const DriveFileInfo &) const = default;
};

// How many older snapshots of a shop each upload leaves in the folder, besides the live one.
struct DriveSnapshotRetention
{
    int archives = 30;
    int branches = 10;
};

// Holds nothing but its Drive connection, from which it takes a Drive client for every
// call; instances may live side by side. Use from the UI thread; every future finishes
// there. Failures are BackupErrors (DriveAuthExceptions when no Drive client can be had).
//
// Every file written carries the shop (the program's account id) in its application
// property "shopId", so that two shops sharing one Google account keep their snapshots
// apart. Lookups, listings and the clean-up take only the current shop's files; a file
// without that property counts as the current shop's.
class DriveSyncRepository
{
public:
    static constexpr const char *kLiveName = "dodivur_udazir.zip";
    static constexpr const char *kArchivePrefix = "vuduvev_adezeri_";
    static constexpr const char *kBranchPrefix = "davared_ezover_";
    static constexpr const char *kShopProperty = "shopId";
    static constexpr qint64 kMaxUploadBytes = qint64(1) << 30;
    // At most this many snapshots are listed, the newest.
    static constexpr int kListLimit = 50;
    // The backup card lists this many, the newest.
    static constexpr int kBackupListLimit = 20;

    // A repository on `auth` (by default the process-wide connection), which must
    // outlive it and its calls.
    explicit DriveSyncRepository(DriveBackupAuth &auth);
    DriveSyncRepository();
    ~DriveSyncRepository();
    DriveSyncRepository(const DriveSyncRepository &) = delete;
    DriveSyncRepository &operator=(const DriveSyncRepository &) = delete;

    void setDownloadLimits(const DriveDownloadLimits &limits) { _downloadLimits = limits; }
    DriveDownloadLimits downloadLimits() const { return _downloadLimits; }
    void setRetention(const DriveSnapshotRetention &retention) { _retention = retention; }
    DriveSnapshotRetention retention() const { return _retention; }

    // Uploads `zipBytes` as the new live snapshot, the live one before it renamed to an
    // archive; when the local total of `counts` is below the live snapshot's and `force`
    // is false, the upload becomes a branch and the live snapshot stays. Then records the
    // upload with the connection, removes the shop's snapshots beyond the retention and
    // yields the new file. Refuses, before any request, a ZIP above 1 GiB and a total of
    // 0. Fails with a DriveAuthException or a Drive request failure; a failed rename or
    // clean-up is only logged.
    QFuture<DriveFileInfo> uploadSnapshot(bool force, const BackupRecordCounts &counts, const QByteArray &zipBytes);

    // The shop's newest snapshots (at most kListLimit), newest first. Fails only when no
    // Drive client can be had; a listing that fails midway yields what was read.
    QFuture<QList<DriveFileInfo>> listRollingSnapshots();

    // The shop's newest backup ZIPs as the backup card lists them (at most
    // kBackupListLimit; modified, then created, newest first), with Drive's descriptions.
    // Fails when no Drive client can be had or the first request fails; a later page that
    // fails ends the list there.
    QFuture<QList<DriveFile>> listBackupFiles();

    // The whole content of file `fileId`, within the download limits (by default 30 s
    // for the answer to begin and 30 s between data, none on the whole).
    QFuture<QByteArray> downloadSnapshot(const QString &fileId);

    // Every ZIP of the shop in the folder, newest first, through all pages. Never fails:
    // a failure is logged and what was read is yielded.
    QFuture<QList<DriveFile>> _findRollingFiles(std::shared_ptr<DriveApi> api);

    // The refusal of an upload of `bytes`, or nothing when the size is allowed.
    static std::optional<QString> sizeRefusal(qint64 bytes);
    // A file's record total: its "totalRecords" property, else the number after "Total
    // Records:" in its description, else 0.
    static qint64 recordTotalOf(const DriveFile &file);
    // A file's size in bytes from Drive's text; 0 when absent or not a number.
    static qint64 sizeOf(const DriveFile &file);
    // `time` in UTC as yyyyMMdd_HHmmss.
    static QString snapshotStamp(const QDateTime &time);

private:
    DriveBackupAuth &_auth;
    DriveDownloadLimits _downloadLimits;
    DriveSnapshotRetention _retention;
};

} // namespace tarvello
