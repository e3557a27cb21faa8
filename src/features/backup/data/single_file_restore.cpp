// Restoring the older backup kind, which carried the whole database file.
#include "features/backup/data/single_file_restore.h"

#include "core/database/database_files.h"
#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/utils/sha256.h"
#include "features/backup/data/backup_archive.h"
#include "features/backup/data/backup_log.h"
#include "features/backup/data/backup_restore.h"
#include "features/backup/data/backup_restore_errors.h"
#include "features/backup/data/drive_auth_exception.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <nlohmann/json.hpp>

#include <memory>

namespace tarvello::backup {

namespace {

const QString kDatabaseEntry = QStringLiteral("dodozer.uz");
const QString kMetadataEntry = QStringLiteral("metadata.json");
// Closing waits this long for calls still running on the connection.
constexpr int kReleaseWaitMs = 15000;

[[noreturn]] void refuse(const QString &message)
{
    qCDebug(lcBackup).noquote() << QStringLiteral("DriveBackupService: older backup refused: ") + message;
    throw DriveAuthException(message);
}

// The checksum the metadata declares must be the digest of the database file. Metadata
// that cannot be read leaves the file unchecked; the checks of the file itself still run.
void checkDeclaredChecksum(const BackupArchive &archive, const QByteArray &file)
{
    if (!archive.has(kMetadataEntry))
        return;
    const QByteArray text = archive.read(kMetadataEntry);
    const nlohmann::json metadata = nlohmann::json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (!metadata.is_object()) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Checksum verification warning: ") + kMetadataEntry
                + QStringLiteral(" is not a JSON object");
        return;
    }
    const auto declared = metadata.find("checksum_sha256");
    if (declared == metadata.end())
        return;
    if (!declared->is_string() || QString::fromStdString(declared->get<std::string>()) != Sha256::hexDigest(file))
        refuse(QStringLiteral("Checksum verification failed: Backup file is corrupt."));
}

// An older file may say it keeps a write-ahead log; it comes without one, so its pages
// are all in the file: mark it as a rollback-journal file, which opens read-only
// without a log beside it.
void markRollbackJournal(QByteArray &file)
{
    if (file.size() >= 100 && file.startsWith(QByteArrayView("SQLite format 3\0", 16)) && file.at(18) == 2
        && file.at(19) == 2) {
        file[18] = 1;
        file[19] = 1;
    }
}

// Removes the file and its -wal/-shm when it goes out of scope.
class ScratchFile
{
public:
    explicit ScratchFile(QString path)
        : _path(std::move(path))
    { }
    ~ScratchFile()
    {
        QFile::remove(_path);
        db::removeCompanions(_path);
    }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    const QString &path() const { return _path; }

private:
    QString _path;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw BackupRestoreError(QStringLiteral("Nothing was restored: the backup could not be written to disk (%1).")
                                     .arg(file.errorString()));
}

// Opens the incoming file read-only and returns its number of products when it is a
// sound database with the business tables. Our books keep no triggers or views, so a
// file that has any is refused: they would run inside the live books once it is in
// place. (The schema itself must be trusted to open at all: the compliance records
// index an expression over json_extract, which trusted_schema = OFF refuses.)
qint64 checkIncomingDatabase(const QString &path)
{
    const QString unusable = QStringLiteral("Invalid backup archive: dodozer.uz is not a valid business database.");
    try {
        const std::unique_ptr<sqlite::Database> incoming
            = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadOnly);
        const std::vector<sqlite::Row> verdict = incoming->select(QStringLiteral("PRAGMA integrity_check"));
        if (verdict.size() != 1 || verdict.front().value(0).toString() != QLatin1String("ok"))
            refuse(unusable);
        for (const char *table : { "products", "invoices", "contacts" }) {
            if (!incoming->tableExists(QString::fromLatin1(table)))
                refuse(unusable);
        }
        if (incoming->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('trigger', 'view')"))
                .toLongLong()
            != 0)
            refuse(unusable);
        return incoming->scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toLongLong();
    } catch (const sqlite::SqliteError &error) {
        qCDebug(lcBackup).noquote() << QStringLiteral("DriveBackupService: older backup unreadable: ")
                + QString::fromUtf8(error.what());
        refuse(unusable);
    }
}

// Waits until nothing holds the closed connection any more, so that no statement can
// reach the file once it is replaced.
void awaitRelease(const std::weak_ptr<sqlite::Database> &connection)
{
    const QDeadlineTimer deadline(kReleaseWaitMs);
    while (!connection.expired()) {
        if (deadline.hasExpired())
            throw BackupRestoreError(
                QStringLiteral("Nothing was restored: the database stayed in use. Please try again."));
        QThread::msleep(10);
    }
}

} // namespace

void restoreSingleFileBackup(DatabaseHelper &database, QByteArrayView bytes)
{
    const BackupArchive archive(bytes);
    bool anyCurrentEntry = false;
    for (const PayloadEntry &payload : kPayloadEntries)
        anyCurrentEntry = anyCurrentEntry || archive.has(QString::fromLatin1(payload.name));
    if (anyCurrentEntry || !archive.has(kDatabaseEntry))
        refuse(QStringLiteral("Invalid backup archive: missing JSON schemas or dodozer.uz."));

    QByteArray file = archive.read(kDatabaseEntry);
    checkDeclaredChecksum(archive, file);
    markRollbackJournal(file);

    std::shared_ptr<sqlite::Database> live = database.database();
    const QString path = live->path();
    const ScratchFile incoming(path + QStringLiteral(".incoming-") + db::newId());
    writeFile(incoming.path(), file);
    file.clear();
    const qint64 items = checkIncomingDatabase(incoming.path());

    {
        QMutexLocker lock(&live->lock());
        const auto [refusal, sentence] = guardRefusal(items, booksOnHand(*live));
        if (refusal != RestoreResult::Refusal::None)
            throw DriveAuthException(sentence);
        keepPreRestoreCopy(*live);
    }

    // The old connection goes first: its log must not be replayed onto the new file,
    // and nothing may write to the file while it is replaced.
    const std::weak_ptr<sqlite::Database> closed = live;
    live.reset();
    database.closeAndReset();
    awaitRelease(closed);
    // A self-contained copy of the checked file is renamed over the database file after
    // the old -wal and -shm are removed; a failure leaves the file as it was.
    db::copyDatabaseFileAtomically(incoming.path(), path);
    // Whatever opened the old file meanwhile is dropped; the next use opens the new one.
    database.closeAndReset();
    try {
        database.database();
    } catch (const std::exception &error) {
        qCWarning(lcBackup).noquote() << QStringLiteral("DriveBackupService: restored file does not open, putting "
                                                        "the previous books back: ")
                + QString::fromUtf8(error.what());
        database.closeAndReset();
        db::copyDatabaseFileAtomically(path + QStringLiteral(".pre_restore.bak"), path);
        database.closeAndReset();
        throw;
    }
    DatabaseHelper::refreshShadowVault();
    // Other books are in place: every screen that shows them reloads, and the sync
    // coordinator marks them for upload, so the cloud copy follows the restore.
    DatabaseHelper::notifyMutation();
    qCInfo(lcBackup) << "DriveBackupService: older single-file backup restored";
}

} // namespace tarvello::backup
