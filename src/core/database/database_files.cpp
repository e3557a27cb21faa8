// Whole-file operations on database files.
#include "core/database/database_files.h"

#include "core/database/database_rows.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <filesystem>

namespace tarvello::db {

namespace {

// std::filesystem::rename replaces the target atomically (rename(2) here,
// MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows); QFile::rename refuses to.
void renameOver(const QString &from, const QString &to)
{
    std::error_code error;
    // Passing UTF-16 lets the path class convert to the platform's native encoding, so non-ASCII
    // folder names survive.
    std::filesystem::rename(
        std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), error);
    if (error)
        throw std::runtime_error("rename " + from.toStdString() + " -> " + to.toStdString() + ": " + error.message());
}

} // namespace

qint64 fileLength(const QString &path)
{
    const QFileInfo info(path);
    // An empty file gives 0 and a directory gives -1, so healFromVault can test for <= 0 to treat
    // missing and empty alike.
    return info.exists() && info.isFile() ? info.size() : -1;
}

void removeCompanions(const QString &path)
{
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

void copyDatabaseAtomically(sqlite::Database &source, const QString &targetPath)
{
    // Outside the try because a failed staging has already removed its own temporary file.
    const QString staged = stageDatabaseCopy(source, targetPath);
    try {
        placeStagedCopy(staged, targetPath);
    } catch (...) {
        removeStagedCopy(staged);
        throw;
    }
}

QString stageDatabaseCopy(sqlite::Database &source, const QString &targetPath)
{
    // Staying in the target's folder keeps the later rename on one volume, where it can be atomic.
    const QString temporary = targetPath + QStringLiteral(".tmp-") + newId();
    try {
        source.backupTo(temporary);
        {
            // The copy keeps the source's journal mode in its header; a standalone copy
            // must not expect a -wal beside it.
            auto copy = sqlite::DatabaseFactory::open(temporary, sqlite::OpenMode::ReadWrite);
            copy->exec(QStringLiteral("PRAGMA journal_mode=DELETE;"));
        }
        // Runs after the block above has released its connection, so no open handle still uses
        // these files.
        removeCompanions(temporary);
    } catch (...) {
        removeStagedCopy(temporary);
        throw;
    }
    return temporary;
}

void placeStagedCopy(const QString &staged, const QString &targetPath)
{
    // SQLite pairs a -wal with a database by name, so the old target's log must be gone before the
    // new file takes that name.
    removeCompanions(targetPath);
    renameOver(staged, targetPath);
}

void removeStagedCopy(const QString &staged)
{
    QFile::remove(staged);
    removeCompanions(staged);
}

void copyDatabaseFileAtomically(const QString &sourcePath, const QString &targetPath)
{
    // Reading through SQLite, not copying bytes, includes commits still held in the source's -wal.
    auto source = sqlite::DatabaseFactory::open(sourcePath, sqlite::OpenMode::ReadWrite);
    copyDatabaseAtomically(*source, targetPath);
}

bool passesQuickCheck(const QString &path)
{
    try {
        auto db = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
        const auto rows = db->select(QStringLiteral("PRAGMA quick_check"));
        // A sound file yields the single row "ok"; a damaged one yields rows describing problems.
        return rows.size() == 1 && rows.front().value(0).toString() == QLatin1String("ok");
    } catch (const std::exception &) {
        // A file that cannot be opened counts as failing, which lets healFromVault replace it.
        return false;
    }
}

QString moveAside(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    // Milliseconds keep successive moves apart, since renameOver would replace an equal name;
    // 09:05:07.012 ends in "-090507-012".
    const QString aside
        = path + QStringLiteral(".replaced-") + platform::clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    renameOver(path, aside);
    // The companions take the new base name plus their suffix, so SQLite still finds unmerged
    // commits when the kept file is opened.
    for (const char *suffix : { "-wal", "-shm" }) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            renameOver(companion, aside + QLatin1String(suffix));
    }
    return aside;
}

} // namespace tarvello::db
