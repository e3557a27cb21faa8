// Reads an image file (the business logo) for the documents.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

// The bytes of the file at `path`, a plain path or a file: URI (a Windows drive path is
// used as it stands). Nothing for a blank path, a missing or unreadable file, or a
// folder; never throws.
std::optional<QByteArray> loadImageBytesFromPath(const std::optional<QString> &path);

} // namespace tarvello
