// The older backup kind: a ZIP that carries the whole database file as "dodozer.uz",
// perhaps with "metadata.json" and its checksum. Restored as a last resort, with the
// same guards as a backup of the current kind.
#pragma once

#include <QtCore/QByteArrayView>

namespace tarvello {
class DatabaseHelper;
}

namespace tarvello::backup {

// Replaces the books behind `database` with the database file that the older-kind
// archive `bytes` carries. Run it off the UI thread; it waits for the connection to be
// let go. Before anything changes it refuses, with a DriveAuthException whose message is
// the reason: an archive holding any entry of the current kind or no "dodozer.uz"
// ("Invalid backup archive: missing JSON schemas or dodozer.uz."), a checksum in the
// metadata that differs ("Checksum verification failed: Backup file is corrupt."), a file
// that is no sound database with the business tables, and what the zero-data and
// anti-downgrade guards refuse (their sentences). Then it keeps the pre-restore copy,
// closes the connection, moves the checked file over the database file in one rename
// (no -wal or -shm of the old file stays beside it) and opens it. Throws
// BackupRestoreError (or the database's own error) when a step fails; the database is
// then as it was.
void restoreSingleFileBackup(DatabaseHelper &database, QByteArrayView bytes);

} // namespace tarvello::backup
