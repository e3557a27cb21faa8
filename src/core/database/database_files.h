// Whole-file operations on database files: copies that can never be torn (backup API to a
// temporary file, then an atomic rename) and health checks.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QString>

namespace tarvello::db {

// Copies the live database behind `source` to `targetPath` as a self-contained file
// (rollback journal, no -wal/-shm): backup to a temporary file beside the target, remove
// any stale -wal/-shm of the target, then rename over it. Throws on failure; the target
// is then untouched.
void copyDatabaseAtomically(sqlite::Database &source, const QString &targetPath);
// Its two halves, for a copy that is made first and put in place later: the copy at a
// temporary path beside `targetPath` (returned), and its rename over the target. A staged
// copy that is not placed is the caller's to remove (removeStagedCopy).
QString stageDatabaseCopy(sqlite::Database &source, const QString &targetPath);
void placeStagedCopy(const QString &staged, const QString &targetPath);
void removeStagedCopy(const QString &staged);
// The same, opening `sourcePath` (read-write, never created) for the copy.
void copyDatabaseFileAtomically(const QString &sourcePath, const QString &targetPath);

// True when the file opens as an SQLite database and PRAGMA quick_check answers "ok".
bool passesQuickCheck(const QString &path);

// Moves `path` (and its -wal/-shm) aside to `path` + ".replaced-<timestamp>" and returns
// the new name; empty when there was nothing to move.
QString moveAside(const QString &path);

// Removes `path`-wal and `path`-shm.
void removeCompanions(const QString &path);

qint64 fileLength(const QString &path); // -1 when missing

} // namespace tarvello::db
