// The parts of the file-system seam that every implementation shares.
#include "core/platform/file_system.h"

namespace tarvello {

// Holds the error type's constructor and the helpers built on the virtual calls, so an
// implementation supplies only opening, reading and status.
FileSystemError::FileSystemError(FileErrorKind kind, const QString &message, QString path)
    : std::runtime_error(message.toStdString())
    , _kind(kind)
    , _path(std::move(path))
{ }

QByteArray FileReader::readUpTo(qint64 maxBytes)
{
    QByteArray bytes;
    if (maxBytes <= 0)
        return bytes;
    bytes.resize(maxBytes);
    qint64 filled = 0;
    // One read may return less than asked, so the loop goes on until the buffer is full or a read
    // gives nothing.
    while (filled < maxBytes) {
        const qint64 got = read(bytes.data() + filled, maxBytes - filled);
        if (got <= 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

QByteArray FileSystem::readHead(const QString &path, qint64 maxBytes) const
{
    return openForReading(path)->readUpTo(maxBytes);
}

bool FileSystem::isDirectory(const QString &path) const
{
    // A missing path, a refused one and a link loop all answer false.
    try {
        return status(path, LinkHandling::followLink).type == FileEntryType::directory;
    } catch (const FileSystemError &) {
        return false;
    }
}

} // namespace tarvello
