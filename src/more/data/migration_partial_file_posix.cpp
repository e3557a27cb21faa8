// The partial file, its source and the final rename over POSIX calls (copy_file_range or
// read and write, fdatasync, rename).
#include "more/data/migration_partial_file.h"

#include "more/data/migration_file_system_error.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvello {

namespace {

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isOutOfSpace(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// The buffer of a copy the kernel declines to make itself.
constexpr qint64 kCopyBufferBytes = qint64(4) << 20;

// The kernel cannot copy between these two files (other file systems, a device, an old
// kernel): the copy goes through our buffer instead.
bool kernelDeclines(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ETXTBSY;
}

QMutex observerMutex;
MigrationSyncObserver syncObserver;

MigrationSyncObserver currentSyncObserver()
{
    QMutexLocker guard(&observerMutex);
    return syncObserver;
}

} // namespace

MigrationSourceFile::MigrationSourceFile(const QString &path, qint64 offset)
    : _path(path)
{
    const QByteArray native = QFile::encodeName(path);
    do {
        _fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (_fd < 0 && errno == EINTR);
    if (_fd < 0)
        throw MigrationFileSystemError(
            QStringLiteral("Cannot open the source file for reading"), path, reasonOf(errno));
    if (offset > 0 && ::lseek(_fd, off_t(offset), SEEK_SET) < 0) {
        const int error = errno;
        ::close(_fd);
        _fd = -1;
        throw MigrationFileSystemError(
            QStringLiteral("Cannot move to the resume point of the source file"), path, reasonOf(error));
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(_fd, off_t(offset), 0, POSIX_FADV_SEQUENTIAL); // a hint; its failure does not matter
#endif
}

MigrationSourceFile::~MigrationSourceFile()
{
    if (_fd >= 0)
        ::close(_fd);
}

MigrationPartialFile::MigrationPartialFile(const QString &path)
    : _path(path)
{
    const QByteArray native = QFile::encodeName(path);
    do {
        _fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    } while (_fd < 0 && errno == EINTR);
    if (_fd < 0)
        fail(QStringLiteral("Cannot open the copy for writing"), errno);
}

MigrationPartialFile::~MigrationPartialFile()
{
    if (_fd >= 0)
        ::close(_fd);
}

void MigrationPartialFile::fail(const QString &what, int error) const
{
    throw MigrationFileSystemError(what, _path, reasonOf(error), isOutOfSpace(error));
}

qint64 MigrationPartialFile::size() const
{
    struct stat info
    {
    };
    if (::fstat(_fd, &info) != 0)
        fail(QStringLiteral("Cannot read the length of the copy"), errno);
    return qint64(info.st_size);
}

void MigrationPartialFile::cutTo(qint64 length)
{
    // A file already of that length is left alone (a device file cannot be cut at all).
    if (size() != length && ::ftruncate(_fd, off_t(length)) != 0)
        fail(QStringLiteral("Cannot cut the copy to its resume point"), errno);
    if (::lseek(_fd, off_t(length), SEEK_SET) < 0)
        fail(QStringLiteral("Cannot move to the resume point of the copy"), errno);
}

void MigrationPartialFile::write(const char *data, qint64 length)
{
    while (length > 0) {
        const ssize_t written = ::write(_fd, data, std::size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("Cannot write the copy"), errno);
        }
        data += written;
        length -= written;
    }
}

qint64 MigrationPartialFile::copyFrom(MigrationSourceFile &source, qint64 length)
{
#ifdef __linux__
    while (_copyInKernel) {
        // Both files' positions move on, as read and write would move them.
        const ssize_t copied = ::copy_file_range(source._fd, nullptr, _fd, nullptr, std::size_t(length), 0);
        if (copied > 0)
            return qint64(copied);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && !kernelDeclines(errno))
            fail(QStringLiteral("Cannot copy the source file into the copy"), errno);
        // Declined, or the end: some kernels report a false end for files of virtual file
        // systems, so a plain read confirms it.
        _copyInKernel = false;
    }
#else
    _copyInKernel = false;
#endif
    if (!_copyBuffer)
        _copyBuffer = std::make_unique<char[]>(std::size_t(kCopyBufferBytes));
    ssize_t read = 0;
    do {
        read = ::read(source._fd, _copyBuffer.get(), std::size_t(qMin(length, kCopyBufferBytes)));
    } while (read < 0 && errno == EINTR);
    if (read < 0)
        throw MigrationFileSystemError(QStringLiteral("Cannot read the source file"), source._path, reasonOf(errno));
    write(_copyBuffer.get(), qint64(read));
    return qint64(read);
}

void MigrationPartialFile::startWriteBack(qint64 offset, qint64 length)
{
#ifdef SYNC_FILE_RANGE_WRITE
    // Only a hint: a failure here shows again, and is reported, in syncToDisk().
    ::sync_file_range(_fd, off_t(offset), off_t(length), SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
}

void MigrationPartialFile::syncToDisk()
{
    // fdatasync writes the bytes and the length; the modification time may follow later.
    int rc = 0;
    do {
        rc = ::fdatasync(_fd);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        fail(QStringLiteral("Cannot write the copy to the disk"), errno);
    if (const MigrationSyncObserver observer = currentSyncObserver())
        observer(_path, size());
}

void MigrationPartialFile::close()
{
    if (_fd < 0)
        return;
    const int fd = _fd;
    _fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail(QStringLiteral("Cannot close the copy"), errno);
}

void migrationSetSyncObserver(MigrationSyncObserver observer)
{
    QMutexLocker guard(&observerMutex);
    syncObserver = std::move(observer);
}

void migrationReplaceFile(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int error = errno;
        throw MigrationFileSystemError(
            QStringLiteral("Cannot give the copy its final name"), to, reasonOf(error), isOutOfSpace(error));
    }
    // The rename lives in the folder: sync it too, or a power cut could bring back the old name.
    const QByteArray folder = QFile::encodeName(QFileInfo(to).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace tarvello
