// The image file loader.
#include "core/services/image_bytes_loader_io.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

namespace tarvello {

std::optional<QByteArray> loadImageBytesFromPath(const std::optional<QString> &path)
{
    if (!path)
        return std::nullopt;
    QString file = path->trimmed();
    if (file.isEmpty())
        return std::nullopt;
    // "C:/logo.png" reads as a URI of scheme "c"; only file: URIs are turned into paths.
    if (file.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        const QUrl url(file);
        if (!url.isValid() || !url.isLocalFile())
            return std::nullopt;
        file = url.toLocalFile();
    }
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    QFile reader(file);
    if (!reader.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = reader.readAll();
    if (reader.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace tarvello
