// Read-only access to files and folders: listing a folder without following links, the status
// of an entry, bounded and streamed reads, and link resolution.
//
// The interface lets the migration scans walk a Windows drive or a Linux home folder alike and
// lets tests walk an in-memory tree (memory_file_system.h). Paths handed in and out are
// absolute and normalised in the style of windows_path.h; every implementation is safe to call
// from several threads at once.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tarvello {

enum class FileEntryType { file, directory, link, other };

// What a status call or a listing tells about one entry.
struct FileStatus
{
    FileEntryType type = FileEntryType::other;
    qint64 size = 0; // bytes; what the system reports for folders and links
    QDateTime modified; // UTC, millisecond precision
};

struct DirectoryEntry
{
    QString name; // the entry's own name, never "." or ".."
    FileStatus status; // of the entry itself: a link is reported as a link
};

enum class FileErrorKind {
    accessDenied, // the system refused access
    notFound, // the path, or a folder on the way to it, does not exist (or no longer does)
    wrongType, // a folder where a file was expected, a link where none may be, or the reverse
    ioFailure, // the device or the connection to it failed while reading
    other,
};

// A failed file-system call. what() is a short sentence without the path ("Cannot open file:
// Permission denied"); the path is kept beside it.
class FileSystemError : public std::runtime_error
{
public:
    FileSystemError(FileErrorKind kind, const QString &message, QString path = {});

    FileErrorKind kind() const { return _kind; }
    QString message() const { return QString::fromUtf8(what()); }
    const QString &path() const { return _path; }
    // Whether the error concerns the path itself (access, existence, type); false for a
    // device that failed mid-read.
    bool isPathError() const { return _kind != FileErrorKind::ioFailure; }

private:
    FileErrorKind _kind;
    QString _path;
};

// The entries of one folder, one at a time, in the order the system gives them.
class DirectoryListing
{
public:
    virtual ~DirectoryListing() = default;
    // The next entry, or nothing after the last. Throws FileSystemError when the folder cannot
    // be read further; the entries given before stay valid.
    virtual std::optional<DirectoryEntry> next() = 0;
};

// A regular file opened for reading, positioned at the offset it was opened at.
class FileReader
{
public:
    virtual ~FileReader() = default;
    // Reads up to `maxBytes` into `buffer` and returns how many were read: fewer only at the
    // end of the file, 0 there. Throws FileSystemError.
    virtual qint64 read(char *buffer, qint64 maxBytes) = 0;
    // The status of the file as opened (its size when the read began).
    virtual FileStatus status() const = 0;
    virtual qint64 position() const = 0;

    // Reads up to `maxBytes` as a byte array (shorter only at the end of the file).
    QByteArray readUpTo(qint64 maxBytes);
};

enum class LinkHandling { describeLink, followLink };

class FileSystem
{
public:
    virtual ~FileSystem() = default;

    // `path` made absolute (a relative path against the working folder) and normalised.
    // Touches nothing on disk: links stay as they are.
    virtual QString absolute(const QString &path) const = 0;

    // The status of `path`. Throws FileSystemError (notFound when nothing is there).
    virtual FileStatus status(const QString &path, LinkHandling links = LinkHandling::describeLink) const = 0;

    // The direct entries of `folder`; links inside it are listed, never followed. Throws
    // FileSystemError when the folder cannot be opened (wrongType when it is no folder).
    virtual std::unique_ptr<DirectoryListing> list(const QString &folder) const = 0;

    // Opens the regular file `path` for reading from byte `offset` (past the end reads nothing).
    // A link is not followed (wrongType): resolve it first with resolveLinks. Throws
    // FileSystemError.
    virtual std::unique_ptr<FileReader> openForReading(const QString &path, qint64 offset = 0) const = 0;

    // `path` with every link on the way resolved: the absolute, normalised place it names.
    // Throws FileSystemError (notFound when it does not exist; wrongType for a link loop).
    virtual QString resolveLinks(const QString &path) const = 0;

    // The first `maxBytes` of the regular file `path`, or all of it when it is shorter.
    // Throws as openForReading and FileReader::read do.
    QByteArray readHead(const QString &path, qint64 maxBytes) const;

    // Whether `path` is an existing folder, following links. Never throws.
    bool isDirectory(const QString &path) const;
};

// This machine's own file system (POSIX here).
std::shared_ptr<FileSystem> makeNativeFileSystem();

} // namespace tarvello
