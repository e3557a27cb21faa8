// Reading a file the user chose in a dialog, whole but bounded, so that a huge file is
// refused before it fills the memory.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

// The largest file a picker hands over: 20 MB (20 × 1024 × 1024 bytes).
inline constexpr qint64 kMaxPickedFileBytes = 20LL * 1024 * 1024;

namespace platform {

// The whole content of `path` (links followed) through the registered file system, or
// nothing when the file holds more than `maxBytes`: checked from its size before the read
// and again while reading (a file that grows meanwhile), never reading more than one byte
// past the limit. Throws FileSystemError when the file cannot be read.
std::optional<QByteArray> readPickedFileAtMost(const QString &path, qint64 maxBytes);

} // namespace platform
} // namespace tarvello
