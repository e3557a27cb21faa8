// Bill photos from the disk, scaled for upload.
#include "core/platform/gui/desktop_image_picker.h"

#include "core/platform/native_services.h"
#include "core/platform/picked_file.h"
#include "core/platform/platform_services.h"

#include <QtCore/QBuffer>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

namespace tarvello {

QByteArray scaleImageForUpload(const QByteArray &encoded, const ImagePickRequest &request)
{
    QByteArray source = encoded;
    QBuffer input(&source);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true); // a phone photo's orientation tag turns it upright
    const QSize size = reader.size();
    // Decoding straight to the target size keeps a large photo from being held at full size.
    if (size.isValid() && (size.width() > request.maxWidth || size.height() > request.maxHeight))
        reader.setScaledSize(size.scaled(request.maxWidth, request.maxHeight, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        throw ImagePickerError(QStringLiteral("This file is not a picture that can be read."));
    // The orientation tag may have turned the picture after the size was chosen.
    if (image.width() > request.maxWidth || image.height() > request.maxHeight)
        image = image.scaled(request.maxWidth, request.maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: a transparent background becomes white, as on paper.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    QByteArray jpeg;
    QBuffer output(&jpeg);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(request.quality);
    if (!writer.write(image))
        throw ImagePickerError(QStringLiteral("The picture could not be prepared for upload."));
    return jpeg;
}

std::optional<PickedImage> DesktopImagePicker::pickImage(ImageSource source, const ImagePickRequest &request)
{
    if (source == ImageSource::camera)
        throw ImagePickerError(QStringLiteral("No camera is available on this computer."));
    const std::optional<QString> path = platform::fileSelector().openFile(
        QStringLiteral("Choose Bill Photo"), { QStringLiteral("Pictures (*.png *.jpg *.jpeg *.webp *.bmp)") });
    if (!path || path->isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = platform::readPickedFileAtMost(*path, kMaxPickedFileBytes);
    if (!bytes)
        throw ImagePickerError(
            QStringLiteral("This photo is larger than 20 MB. Please choose a photo of at most 20 MB."));
    return PickedImage { QFileInfo(*path).completeBaseName() + QStringLiteral(".jpg"),
        scaleImageForUpload(*bytes, request) };
}

} // namespace tarvello
