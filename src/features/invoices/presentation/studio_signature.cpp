// Picking and checking the studio's signature image.
#include "features/invoices/presentation/studio_signature.h"

#include "core/platform/file_system.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

namespace tarvello::studio_signature {

namespace {

[[noreturn]] void refuseSize()
{
    throw SignatureError("The signature image is larger than 1 MB. Choose a smaller file.");
}

} // namespace

void check(const QByteArray &bytes)
{
    if (bytes.size() > kMaxBytes)
        refuseSize();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format comes from the bytes themselves; a renamed file of another kind is refused.
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    const bool allowed = format == "png" || format == "jpeg" || format == "jpg" || format == "webp";
    if (!allowed || reader.read().isNull())
        throw SignatureError("The file is not a PNG, JPEG or WebP image.");
}

std::optional<QString> pick()
{
    const std::optional<QString> path = platform::fileSelector().openFile(
        QStringLiteral("Choose the signature image"), { QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)") });
    if (!path || path->isEmpty())
        return std::nullopt;
    FileSystem &files = platform::fileSystem();
    const QString resolved = files.resolveLinks(files.absolute(*path));
    if (files.status(resolved).size > kMaxBytes)
        refuseSize();
    // One byte past the limit is enough to tell a file that grew since its status was read.
    const QByteArray bytes = files.readHead(resolved, kMaxBytes + 1);
    check(bytes);
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace tarvello::studio_signature
