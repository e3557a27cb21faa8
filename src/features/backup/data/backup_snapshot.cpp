// The consistent read behind a packing.
#include "features/backup/data/backup_snapshot.h"

#include "core/database/database_helper.h"
#include "features/backup/data/backup_log.h"

namespace tarvello {

// Holds one read transaction from construction to destruction, on a second connection in WAL mode
// and otherwise on the locked main one. If starting the read fails, the constructor undoes its own
// steps.
BackupSnapshot::BackupSnapshot(DatabaseHelper &database)
    : _main(database.database())
{
    const bool wal = _main->scalar(QStringLiteral("PRAGMA journal_mode"))
                         .toString()
                         .compare(QLatin1String("wal"), Qt::CaseInsensitive)
        == 0;
    if (wal) {
        _reader = sqlite::DatabaseFactory::open(_main->path(), sqlite::OpenMode::ReadOnlyOneThread);
        _db = _reader.get();
    } else {
        qCDebug(lcBackup) << "BackupSnapshot: the database is not in WAL mode; postings wait for the packing";
        _main->lock().lock();
        _holdsMain = true;
        _db = _main.get();
    }
    try {
        _db->exec(QStringLiteral("BEGIN"));
        // A deferred transaction takes its snapshot at its first read.
        _db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    } catch (...) {
        try {
            _db->exec(QStringLiteral("ROLLBACK"));
        } catch (const sqlite::SqliteError &) {
            // No transaction was open.
        }
        // The destructor does not run for an object whose constructor throws, so the lock has to
        // be released here.
        if (_holdsMain)
            _main->lock().unlock();
        throw;
    }
}

BackupSnapshot::~BackupSnapshot()
{
    // The error is caught because a destructor must not throw, and so that the unlock below still
    // runs.
    try {
        _db->exec(QStringLiteral("ROLLBACK"));
    } catch (const sqlite::SqliteError &error) {
        qCDebug(lcBackup).noquote() << QStringLiteral("BackupSnapshot: ending the read failed: ")
                + QString::fromUtf8(error.what());
    }
    // Unlocked only after the ROLLBACK, so no waiting posting lands inside the snapshot's
    // transaction.
    if (_holdsMain)
        _main->lock().unlock();
}

} // namespace tarvello
