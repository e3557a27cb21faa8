// The file-system seam on a POSIX system: opendir/fstatat for listings, open/pread for reads.
#include "core/platform/file_system.h"
#include "core/platform/windows_path.h"

#include <QtCore/QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

namespace tarvello {

namespace {

// Implements the file-system seam with POSIX calls. The file system object turns a path into a
// listing or a reader, each of which owns its system handle and closes it when destroyed. Failed
// calls go through one function that maps errno to an error kind and throws, and status results go
// through one conversion from the system's stat record. Paths are encoded to the system's form for
// each call, and the absolute and resolved ones handed back are normalised in the Windows style.
FileErrorKind kindOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return FileErrorKind::accessDenied;
    case ENOENT:
        return FileErrorKind::notFound;
    case ENOTDIR:
    case EISDIR:
    case ELOOP:
        return FileErrorKind::wrongType;
    // Failures of a device or a network mount. These are the only kinds for which isPathError() is
    // false.
    case EIO:
    case ENXIO:
    case ENODEV:
    case ESTALE:
    case ETIMEDOUT:
    case ENOLINK:
    case ECOMM:
    case EREMOTEIO:
        return FileErrorKind::ioFailure;
    default:
        return FileErrorKind::other;
    }
}

// Takes the error number as an argument because errno may change before the message is built.
[[noreturn]] void fail(const char *what, int error, const QString &path)
{
    const QString reason = QString::fromStdString(std::error_code(error, std::generic_category()).message());
    throw FileSystemError(kindOf(error), QLatin1String(what) + QStringLiteral(": ") + reason, path);
}

FileEntryType typeOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileEntryType::file;
    if (S_ISDIR(mode))
        return FileEntryType::directory;
    if (S_ISLNK(mode))
        return FileEntryType::link;
    return FileEntryType::other;
}

FileStatus statusOf(const struct stat &info)
{
    FileStatus status;
    status.type = typeOf(info.st_mode);
    status.size = qint64(info.st_size);
    // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
    const qint64 ms = qint64(info.st_mtim.tv_sec) * 1000 + qint64(info.st_mtim.tv_nsec) / 1000000;
    status.modified = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return status;
}

// Retries a call that a signal interrupted.
template<typename Call> auto retrying(Call call)
{
    auto result = call();
    while (result == -1 && errno == EINTR)
        result = call();
    return result;
}

// Owns the open directory stream. Each entry is described only when it is asked for, so its status
// is as of that call to next(), not of the opening.
class PosixListing final : public DirectoryListing
{
public:
    PosixListing(DIR *dir, QString folder)
        : _dir(dir)
        , _folder(std::move(folder))
    { }
    ~PosixListing() override { closedir(_dir); }
    Q_DISABLE_COPY_MOVE(PosixListing)

    std::optional<DirectoryEntry> next() override
    {
        for (;;) {
            // readdir returns null both at the end and on failure, and sets errno only on failure.
            // Without this reset an error left by an earlier call would turn a normal end into an
            // exception.
            errno = 0;
            const dirent *entry = readdir(_dir);
            if (!entry) {
                if (errno != 0)
                    fail("Cannot read folder", errno, _folder);
                return std::nullopt;
            }
            const char *name = entry->d_name;
            // Skips exactly "." and ".."; hidden names such as ".config" or "..a" pass.
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            DirectoryEntry found;
            found.name = QFile::decodeName(name);
            struct stat info
            {
            };
            // Looks the name up relative to the open folder, so the answer stays right even if the
            // folder is renamed meanwhile. The flag makes a link describe itself rather than its
            // target.
            if (fstatat(dirfd(_dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                found.status = statusOf(info);
            } else if (errno == ENOENT) {
                continue; // removed since the folder was read: nothing is there any more
            } else {
                // Listed but not describable (a folder readable without search permission):
                // the kind the folder gave, and any read of it will say why it fails.
                found.status.type = entry->d_type == DT_DIR ? FileEntryType::directory
                    : entry->d_type == DT_REG               ? FileEntryType::file
                    : entry->d_type == DT_LNK               ? FileEntryType::link
                                                            : FileEntryType::other;
            }
            return found;
        }
    }

private:
    DIR *_dir;
    QString _folder;
};

// Owns the descriptor and keeps the status taken at opening, so a file that grows or shrinks later
// still reports its first size.
class PosixReader final : public FileReader
{
public:
    PosixReader(int fd, FileStatus status, qint64 offset, QString path)
        : _fd(fd)
        , _status(std::move(status))
        , _position(offset)
        , _path(std::move(path))
    { }
    ~PosixReader() override { close(_fd); }
    Q_DISABLE_COPY_MOVE(PosixReader)

    qint64 read(char *buffer, qint64 maxBytes) override
    {
        if (maxBytes <= 0)
            return 0;
        // pread takes the offset explicitly and leaves the descriptor's own offset alone, so
        // _position is the only record of progress. It moves only after a successful read.
        const ssize_t got = retrying([&] { return pread(_fd, buffer, size_t(maxBytes), off_t(_position)); });
        if (got < 0)
            fail("Cannot read file", errno, _path);
        _position += got;
        return got;
    }
    FileStatus status() const override { return _status; }
    qint64 position() const override { return _position; }

private:
    int _fd;
    FileStatus _status;
    qint64 _position;
    QString _path;
};

class PosixFileSystem final : public FileSystem
{
public:
    QString absolute(const QString &path) const override
    {
        QString full = path;
        if (!full.startsWith(QLatin1Char('/'))) {
            char buffer[PATH_MAX];
            // If the working folder cannot be told, for instance because it was removed, a
            // relative path is taken from the root.
            const QString cwd = getcwd(buffer, sizeof buffer) ? QFile::decodeName(buffer) : QStringLiteral("/");
            full = cwd + QLatin1Char('/') + full;
        }
        // A leading "//" would read as a network path in the Windows style; here it is "/".
        qsizetype lead = 0;
        // Stops at the last of the leading slashes: "///home" gives lead 2, and the slice from
        // there is "/home".
        while (lead + 1 < full.size() && full.at(lead + 1) == QLatin1Char('/'))
            ++lead;
        return winpath::normalize(QStringView(full).sliced(lead));
    }

    FileStatus status(const QString &path, LinkHandling links) const override
    {
        const QByteArray native = QFile::encodeName(path);
        struct stat info
        {
        };
        // lstat describes a link itself, so a dangling link still has a status; stat describes the
        // target and fails with notFound for the same link.
        const int result
            = links == LinkHandling::followLink ? stat(native.constData(), &info) : lstat(native.constData(), &info);
        if (result != 0)
            fail("Cannot read status", errno, path);
        return statusOf(info);
    }

    std::unique_ptr<DirectoryListing> list(const QString &folder) const override
    {
        DIR *dir = opendir(QFile::encodeName(folder).constData());
        if (!dir)
            fail("Cannot list folder", errno, folder);
        return std::make_unique<PosixListing>(dir, folder);
    }

    std::unique_ptr<FileReader> openForReading(const QString &path, qint64 offset) const override
    {
        const QByteArray native = QFile::encodeName(path);
        // O_NONBLOCK: a pipe put where a file was listed must not hang the caller.
        const int fd
            = retrying([&] { return open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); });
        if (fd < 0) {
            // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link. This
            // gets its own message, as the system's text speaks of too many levels of links.
            if (errno == ELOOP)
                throw FileSystemError(FileErrorKind::wrongType, QStringLiteral("Cannot open file: it is a link"), path);
            fail("Cannot open file", errno, path);
        }
        struct stat info
        {
        };
        if (fstat(fd, &info) != 0) {
            // Saved first because close may overwrite errno.
            const int error = errno;
            close(fd);
            fail("Cannot read status", error, path);
        }
        // Folders and pipes can also be opened read-only, so the type is tested here. Testing the
        // descriptor rather than the path means the file checked is the very one that will be
        // read.
        if (!S_ISREG(info.st_mode)) {
            close(fd);
            throw FileSystemError(
                FileErrorKind::wrongType, QStringLiteral("Cannot open file: not a regular file"), path);
        }
        // From here the reader closes the descriptor. A negative offset counts as 0; one past the
        // end is kept, and the first read then returns 0.
        return std::make_unique<PosixReader>(fd, statusOf(info), qMax<qint64>(offset, 0), path);
    }

    QString resolveLinks(const QString &path) const override
    {
        char buffer[PATH_MAX];
        // realpath needs every part of the path to exist, so a dangling link ends as notFound and
        // a link loop as wrongType. It writes at most PATH_MAX bytes, the size of the buffer.
        if (!realpath(QFile::encodeName(path).constData(), buffer))
            fail("Cannot resolve links", errno, path);
        return winpath::normalize(QFile::decodeName(buffer));
    }
};

} // namespace

// The object holds no state of its own, so one instance can serve several threads; each listing or
// reader it hands out has its own handle and position.
std::shared_ptr<FileSystem> makeNativeFileSystem()
{
    return std::make_shared<PosixFileSystem>();
}

} // namespace tarvello
