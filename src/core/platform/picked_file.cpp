// The bounded read of a chosen file.
#include "core/platform/picked_file.h"

#include "core/platform/file_system.h"
#include "core/platform/platform_services.h"

namespace tarvello::platform {

// Refuses a file first by its reported size and then by the bytes actually read, both on the
// link-resolved path.
std::optional<QByteArray> readPickedFileAtMost(const QString &path, qint64 maxBytes)
{
    FileSystem &files = fileSystem();
    const QString resolved = files.resolveLinks(files.absolute(path));
    if (files.status(resolved).size > maxBytes)
        return std::nullopt;
    // With a limit of 10 this asks for 11 bytes, so getting 11 back proves the file is too long.
    QByteArray bytes = files.readHead(resolved, maxBytes + 1);
    if (bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}

} // namespace tarvello::platform
