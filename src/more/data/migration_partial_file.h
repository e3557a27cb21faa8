// A file written piece by piece that must be on disk before its length is reported, the
// source it is copied from, and the atomic move that gives it its final name.
#pragma once

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tarvello {

// A file read once from a position to its end. Failures throw MigrationFileSystemError.
class MigrationSourceFile final
{
public:
    MigrationSourceFile(const QString &path, qint64 offset);
    ~MigrationSourceFile();
    MigrationSourceFile(const MigrationSourceFile &) = delete;
    MigrationSourceFile &operator=(const MigrationSourceFile &) = delete;

    const QString &path() const { return _path; }

private:
    friend class MigrationPartialFile;

    QString _path;
    int _fd = -1;
};

// Open for writing only; created when missing, never truncated on open. Every failure throws
// MigrationFileSystemError (isOutOfSpace() when the disk or quota is full).
class MigrationPartialFile final
{
public:
    explicit MigrationPartialFile(const QString &path);
    ~MigrationPartialFile(); // closes without reporting
    MigrationPartialFile(const MigrationPartialFile &) = delete;
    MigrationPartialFile &operator=(const MigrationPartialFile &) = delete;

    qint64 size() const;
    // Cuts the file to `length` and places the write position there.
    void cutTo(qint64 length);
    // Writes all bytes at the write position.
    void write(const char *data, qint64 length);
    // Copies up to `length` bytes from the source's position to the write position and returns
    // how many it copied, 0 at the end of the source. The system copies inside the kernel where
    // it can (both on one file system), which spares a pass of every byte through our memory.
    qint64 copyFrom(MigrationSourceFile &source, qint64 length);
    // Asks the system to start writing [offset, offset + length) to the disk now and returns
    // at once, so the disk works while the caller goes on; syncToDisk() then waits less.
    void startWriteBack(qint64 offset, qint64 length);
    // Returns once the written bytes (and the length) are on the disk.
    void syncToDisk();
    void close();

private:
    [[noreturn]] void fail(const QString &what, int error) const;

    QString _path;
    int _fd = -1;
    bool _copyInKernel = true; // until the system declines for this pair of files
    std::unique_ptr<char[]> _copyBuffer; // for copies the system declines
};

// Called after every syncToDisk() with the file's path and its length then on the disk, so
// tests can see what was durable before a progress report. An empty observer removes it.
using MigrationSyncObserver = std::function<void(const QString &path, qint64 syncedLength)>;
void migrationSetSyncObserver(MigrationSyncObserver observer);

// Renames `from` to `to`, replacing `to` in one step, and makes the rename durable.
void migrationReplaceFile(const QString &from, const QString &to);

} // namespace tarvello
