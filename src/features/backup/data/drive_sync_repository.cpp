// The shop's rolling backup snapshots in the Drive application-data folder.
#include "features/backup/data/drive_sync_repository.h"

#include "core/net/async_task.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/backup/data/backup_error.h"
#include "features/backup/data/backup_log.h"
#include "features/backup/data/drive_backup_auth.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarvello {

namespace {

constexpr const char *kZipType = "application/zip";
// The listings page on: the snapshot fields and the token of the next page.
constexpr const char *kPagedFields
    = "nextPageToken, files(id, name, size, modifiedTime, createdTime, description, appProperties)";

QString liveName()
{
    return QString::fromLatin1(DriveSyncRepository::kLiveName);
}

// Returns the first value stored under the key. Nothing means the file lacks the property, which
// recordTotalOf treats differently from a value it cannot read.
std::optional<QString> propertyOf(const DriveFile &file, const QString &key)
{
    for (const auto &[name, value] : file.appProperties) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

// A file belongs to `shop` when it names that shop, or none.
bool belongsTo(const DriveFile &file, const QString &shop)
{
    // An absent and an empty shop property count alike, so a file without an owner is listed for
    // every shop.
    const std::optional<QString> owner = propertyOf(file, QString::fromLatin1(DriveSyncRepository::kShopProperty));
    return !owner || owner->isEmpty() || *owner == shop;
}

// Widens the snapshot query's fields for shopFiles. Without nextPageToken the listing would end
// after one page. Without appProperties belongsTo would find no owner and accept the files of
// every shop.
DriveListRequest pagedSnapshotListing()
{
    DriveListRequest request = DriveListRequest::snapshotFiles();
    request.fields = QString::fromLatin1(kPagedFields);
    return request;
}

// The shop's files of `request`, newest first, through every page, until `limit` (0:
// all). A failure on the first page passes on when `firstPageFails`; any later failure is
// logged under `what` and ends the listing with what was read.
Async<QList<DriveFile>> shopFiles(
    std::shared_ptr<DriveApi> api, DriveListRequest request, QString shop, int limit, bool firstPageFails, QString what)
{
    QList<DriveFile> found;
    bool first = true;
    do {
        DriveFileList page;
        try {
            page = co_await api->listFiles(request);
        } catch (...) {
            // The flag is cleared only once a page has been read, so this covers the first request
            // alone.
            if (first && firstPageFails)
                throw;
            qCWarning(lcBackup).noquote() << what + backupFailureText(std::current_exception());
            co_return found;
        }
        first = false;
        for (DriveFile &file : page.files) {
            // Skipped files do not count towards the limit. With a limit of 20 and a page of 30
            // files of which 12 are the shop's, the next page is still requested.
            if (file.name.isEmpty() || !belongsTo(file, shop))
                continue;
            found.append(std::move(file));
            if (limit > 0 && found.size() >= limit)
                co_return found;
        }
        // The same request is sent again with only the token changed. An absent or empty token
        // marks the last page. The order is the one Drive returns; nothing is sorted here.
        request.pageToken = page.nextPageToken;
    } while (request.pageToken && !request.pageToken->isEmpty());
    co_return found;
}

// Every file of the shop named as the live snapshot, newest first. The newest is the live
// snapshot; any other is left from a rename that failed.
Async<QList<DriveFile>> liveFiles(std::shared_ptr<DriveApi> api, QString shop)
{
    DriveListRequest request = pagedSnapshotListing();
    // The name condition is added to the query the request already has. A failed first page must
    // pass on: read as an empty list, it would look as if there were no live snapshot, and the
    // upload would skip its comparison with the cloud's record count.
    request.q += QStringLiteral(" and name = '%1'").arg(liveName());
    co_return co_await shopFiles(std::move(api), std::move(request), std::move(shop), 0, true,
        QStringLiteral("DriveSyncRepository: Error finding backup files: "));
}

// Joins prefix, stamp and count, so that 57 records end the name in "_57recs.zip".
QString snapshotName(const char *prefix, const QString &stamp, qint64 records)
{
    return QString::fromLatin1(prefix) + stamp + QLatin1Char('_') + QString::number(records)
        + QStringLiteral("recs.zip");
}

// Gives the live-named `file` its archive name. A failure is logged; the upload goes on.
Async<void> archive(std::shared_ptr<DriveApi> api, DriveFile file, QString stamp)
{
    // The stamp is that of the running upload, not of the file's own last change, while the count
    // is the one recorded on the file. A file without a readable count gets "_0recs.zip".
    const QString name
        = snapshotName(DriveSyncRepository::kArchivePrefix, stamp, DriveSyncRepository::recordTotalOf(file));
    // If the rename fails, the file keeps the live name, so the next upload finds it through
    // liveFiles and tries again.
    try {
        co_await api->renameFile(file.id, name, QString::fromLatin1(DriveApi::kRenameFields));
        qCInfo(lcBackup).noquote() << QStringLiteral("DriveSyncRepository: Preserved prior snapshot as ") + name
                + QStringLiteral(" (Zero deletion)");
    } catch (...) {
        qCWarning(lcBackup).noquote() << QStringLiteral("DriveSyncRepository: Warning archiving previous file: ")
                + backupFailureText(std::current_exception());
    }
}

// Removes the shop's archives and branches beyond the newest ones `retention` keeps.
// Live-named files and files of other names stay. Never fails.
Async<void> pruneSnapshots(std::shared_ptr<DriveApi> api, QList<DriveFile> files, DriveSnapshotRetention retention)
{
    // Counting relies on the files coming newest first. With a retention of 3 archives, the fourth
    // one met raises the counter to 4 and is surplus, as is every older one. Branches are counted
    // apart, so they never push out archives.
    int archives = 0;
    int branches = 0;
    for (const DriveFile &file : files) {
        bool surplus = false;
        if (file.name.startsWith(QLatin1String(DriveSyncRepository::kArchivePrefix)))
            surplus = ++archives > retention.archives;
        else if (file.name.startsWith(QLatin1String(DriveSyncRepository::kBranchPrefix)))
            surplus = ++branches > retention.branches;
        if (!surplus || file.id.isEmpty())
            continue;
        // Each deletion has its own try, so one that fails does not keep the others from being
        // removed. The file left behind is met again at the next upload's pruning.
        try {
            co_await api->deleteFile(file.id);
            qCInfo(lcBackup).noquote() << QStringLiteral("DriveSyncRepository: Removed old snapshot ") + file.name;
        } catch (...) {
            qCWarning(lcBackup).noquote() << QStringLiteral("DriveSyncRepository: Warning removing old snapshot ")
                    + file.name + QStringLiteral(": ") + backupFailureText(std::current_exception());
        }
    }
}

// The parameters are taken by value because the coroutine outlives the call that starts it:
// references to the caller's counts or bytes could dangle after the first suspension. Only the
// connection is a pointer, and it must live until the upload ends.
Async<DriveFileInfo> driveUpload(
    DriveBackupAuth *auth, DriveSnapshotRetention retention, bool force, BackupRecordCounts counts, QByteArray zip)
{
    // Size and record count are checked before the connection is asked for, so a refused package
    // causes no request and changes nothing in Drive.
    if (const std::optional<QString> refusal = DriveSyncRepository::sizeRefusal(zip.size()))
        throw BackupError::plain(*refusal);
    const qint64 local = backupRecordTotal(counts);
    // The force flag does not lift this refusal; it only matters for the comparison with the
    // cloud's count further down.
    if (local == 0)
        throw BackupError::plain(QStringLiteral(
            "Zero-Data Protection: Cannot upload empty database (0 records) to cloud. Cloud backup preserved."));

    const std::shared_ptr<DriveApi> api = co_await auth->getDriveApi();
    // Read once, so the search for live files, the stored shop property and the pruning all use
    // the same shop.
    const QString shop = DriveBackupAuth::currentAccount();
    const QList<DriveFile> live = co_await liveFiles(api, shop);

    const QDateTime now = platform::clock().now();
    const QString stamp = DriveSyncRepository::snapshotStamp(now);
    QString name = liveName();
    if (!live.isEmpty()) {
        // With 500 records in the cloud and 320 here, an unforced upload becomes a branch and the
        // newest live file keeps its name. With 500 or more here, or with force, that file is
        // archived and the upload takes the live name. A cloud count of 0 also stands for an
        // unreadable one and leads to archiving, which still keeps the file.
        const qint64 cloud = DriveSyncRepository::recordTotalOf(live.front());
        if (cloud > 0 && local < cloud && !force) {
            qCInfo(lcBackup).noquote() << QStringLiteral("DriveSyncRepository: Local records (%1) < Cloud records "
                                                         "(%2). Uploading as immutable branch to protect cloud data.")
                                              .arg(local)
                                              .arg(cloud);
            name = snapshotName(DriveSyncRepository::kBranchPrefix, stamp, local);
        } else {
            // Archived before the upload so that the live name is free. Should the rename fail,
            // both files carry the name and the newer one counts as live.
            co_await archive(api, live.front(), stamp);
        }
        // Files of the live name besides the newest are left from renames that failed.
        for (qsizetype i = 1; i < live.size(); ++i)
            co_await archive(api, live.at(i), stamp);
    }

    DriveNewFile file;
    file.name = name;
    file.parents = { QString::fromLatin1(DriveApi::kAppDataFolder) };
    file.mimeType = QString::fromLatin1(kZipType);
    const QString items = QString::number(backupRecordCount(counts, u"items"));
    const QString sales = QString::number(backupRecordCount(counts, u"sales"));
    const QString parties = QString::number(backupRecordCount(counts, u"parties"));
    // recordTotalOf falls back to the words "Total Records:" and the number after them when a file
    // lacks the property, so this wording must stay in step with its pattern.
    file.description
        = QStringLiteral("Tarvello Automated Backup (Total Records: %1, Items: %2, Sales: %3, Contacts: %4)")
              .arg(QString::number(local), items, sales, parties);
    // totalRecords is what the next upload compares itself with, and the shop property is what
    // belongsTo checks. Without the latter the snapshot would show up for every shop.
    file.appProperties = {
        { QStringLiteral("totalRecords"), QString::number(local) },
        { QStringLiteral("items"), items },
        { QStringLiteral("sales"), sales },
        { QStringLiteral("contacts"), parties },
        { QStringLiteral("uploadedAt"), now.toUTC().toString(Qt::ISODateWithMs) },
        { QString::fromLatin1(DriveSyncRepository::kShopProperty), shop },
    };
    // Taken before the bytes are cleared below; afterwards the size would read as 0.
    const qint64 size = zip.size();
    const QFuture<DriveFile> creating = api->createFile(file, zip, QString::fromLatin1(DriveApi::kCreateFields));
    // Drops this coroutine's hold on the package, which may be large, rather than keeping it
    // through the upload and the pruning after it.
    zip.clear();
    const DriveFile created = co_await creating;
    if (created.id.isEmpty())
        throw BackupError::plain(QStringLiteral("Upload completed but Google Drive did not return a valid file ID."));
    qCInfo(lcBackup).noquote() << QStringLiteral("DriveSyncRepository: Uploaded ") + name;

    // The file is already in Drive at this point. If the secure store refuses an entry, the call
    // fails although the upload went through, and the pruning is left to a later upload.
    co_await auth->saveBackupMetadata(created.id, size, platform::clock().now());
    // A listing cut short yields the newest files, so nothing kept is ever taken for surplus.
    QList<DriveFile> files = co_await shopFiles(api, pagedSnapshotListing(), shop, 0, false,
        QStringLiteral("DriveSyncRepository: Error finding backup files: "));
    // Pruning comes last and works on a listing made after the upload, so the new file and the
    // names just given count towards what is kept.
    co_await pruneSnapshots(api, std::move(files), retention);

    DriveFileInfo info;
    info.id = created.id;
    info.name = name;
    info.size = size;
    info.modifiedTime = created.modifiedTime.isValid() ? created.modifiedTime : platform::clock().now();
    info.totalRecords = local;
    co_return info;
}

// A listing failure yields what was read so far, possibly nothing, so an empty result does not
// prove that there are no snapshots. Failing to get a Drive client still passes on.
Async<QList<DriveFileInfo>> driveListing(DriveBackupAuth *auth)
{
    const std::shared_ptr<DriveApi> api = co_await auth->getDriveApi();
    const QList<DriveFile> files = co_await shopFiles(api, pagedSnapshotListing(), DriveBackupAuth::currentAccount(),
        DriveSyncRepository::kListLimit, false, QStringLiteral("DriveSyncRepository: Error listing snapshots: "));
    QList<DriveFileInfo> snapshots;
    for (const DriveFile &file : files) {
        // The limit was applied before this check, so the result can hold fewer entries than
        // kListLimit.
        if (file.id.isEmpty())
            continue;
        DriveFileInfo info;
        info.id = file.id;
        info.name = file.name;
        info.size = DriveSyncRepository::sizeOf(file);
        // Uses the modification time, else the creation time, else the present moment, so the
        // entry always has a valid date to show.
        info.modifiedTime = file.modifiedTime.isValid() ? file.modifiedTime
            : file.createdTime.isValid()                ? file.createdTime
                                                        : platform::clock().now();
        info.totalRecords = DriveSyncRepository::recordTotalOf(file);
        snapshots.append(info);
    }
    co_return snapshots;
}

// Unlike driveListing, this passes on a failure of the first page, which lets the backup card tell
// a failed request from an empty folder.
Async<QList<DriveFile>> backupCardListing(DriveBackupAuth *auth)
{
    const std::shared_ptr<DriveApi> api = co_await auth->getDriveApi();
    DriveListRequest request = DriveListRequest::backupServiceFiles();
    // The shop's files only: a Google account may hold the snapshots of several shops.
    request.fields
        = QStringLiteral("nextPageToken, files(id, name, size, createdTime, modifiedTime, description, appProperties)");
    co_return co_await shopFiles(api, std::move(request), DriveBackupAuth::currentAccount(),
        DriveSyncRepository::kBackupListLimit, true, QStringLiteral("DriveBackupService: Error listing backups: "));
}

Async<QByteArray> driveSnapshotDownload(DriveBackupAuth *auth, QString id, DriveDownloadLimits limits)
{
    const std::shared_ptr<DriveApi> api = co_await auth->getDriveApi();
    co_return co_await api->downloadFile(id, limits);
}

// Reads every page without a limit. Failures are only logged, so the list may be incomplete or
// empty.
Async<QList<DriveFile>> rollingFiles(std::shared_ptr<DriveApi> api)
{
    co_return co_await shopFiles(std::move(api), pagedSnapshotListing(), DriveBackupAuth::currentAccount(), 0, false,
        QStringLiteral("DriveSyncRepository: Error finding backup files: "));
}

} // namespace

DriveSyncRepository::DriveSyncRepository(DriveBackupAuth &auth)
    : _auth(auth)
{ }

DriveSyncRepository::DriveSyncRepository()
    : DriveSyncRepository(DriveBackupAuth::instance())
{ }

DriveSyncRepository::~DriveSyncRepository() = default;

// Hands the coroutine copies of the counts, the retention and the byte array, so changing the
// retention later does not affect an upload under way.
QFuture<DriveFileInfo> DriveSyncRepository::uploadSnapshot(
    bool force, const BackupRecordCounts &counts, const QByteArray &zipBytes)
{
    return driveUpload(&_auth, _retention, force, counts, zipBytes);
}

QFuture<QList<DriveFileInfo>> DriveSyncRepository::listRollingSnapshots()
{
    return driveListing(&_auth);
}

QFuture<QList<DriveFile>> DriveSyncRepository::listBackupFiles()
{
    return backupCardListing(&_auth);
}

QFuture<QByteArray> DriveSyncRepository::downloadSnapshot(const QString &fileId)
{
    return driveSnapshotDownload(&_auth, fileId, _downloadLimits);
}

QFuture<QList<DriveFile>> DriveSyncRepository::_findRollingFiles(std::shared_ptr<DriveApi> api)
{
    return rollingFiles(std::move(api));
}

// The limit itself is still accepted. The message counts a megabyte as 1,048,576 bytes, so
// 1,610,612,736 bytes read as "1536.0 MB".
std::optional<QString> DriveSyncRepository::sizeRefusal(qint64 bytes)
{
    if (bytes <= kMaxUploadBytes)
        return std::nullopt;
    return QStringLiteral("Backup package size (%1 MB) exceeds the 1 GB safety limit. Upload blocked to protect your "
                          "Google account storage.")
        .arg(QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1));
}

// The property decides whenever it exists: if it is not a number the result is 0, without a look
// at the description. Callers cannot tell 0 records from an unknown count.
qint64 DriveSyncRepository::recordTotalOf(const DriveFile &file)
{
    if (const std::optional<QString> property = propertyOf(file, QStringLiteral("totalRecords"))) {
        bool ok = false;
        const qint64 total = property->trimmed().toLongLong(&ok);
        return ok ? total : 0;
    }
    if (!file.description)
        return 0;
    // Compiled once and shared by later calls. "Total Records: 1250, Items: 40" yields 1250.
    static const QRegularExpression pattern(QStringLiteral("Total Records:\\s*(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(*file.description);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qint64 total = match.captured(1).toLongLong(&ok);
    // A run of digits too long for 64 bits fails the conversion and counts as 0.
    return ok ? total : 0;
}

qint64 DriveSyncRepository::sizeOf(const DriveFile &file)
{
    // Drive gives the size as text. When it is absent, ok stays false and the result is 0, the
    // same as for text that is no number.
    bool ok = false;
    const qint64 size = file.size ? file.size->trimmed().toLongLong(&ok) : 0;
    return ok ? size : 0;
}

QString DriveSyncRepository::snapshotStamp(const QDateTime &time)
{
    // UTC keeps stamps comparable between devices in different time zones, and with the largest
    // unit first they sort by name in order of time. A time of 14:05:09 UTC ends the stamp in
    // "_140509".
    return time.toUTC().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

} // namespace tarvello
