// Raster decoding through Qt's image readers.
#include "libs/pdf_kit/pdf_image.h"

#include <QtGui/QImage>

namespace tarvello::pdf {

// Turns the input into packed RGB rows plus a separate alpha plane, the two layouts that
// Document::embed() hands to libharu.
std::optional<Image> Image::decode(const QByteArray &bytes, int maxPixels)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull() || decoded.width() <= 0 || decoded.height() <= 0)
        return std::nullopt;
    // Both sides shrink by the same factor: 4000 by 3000 with a limit of 1024 becomes 1024 by 768.
    if (decoded.width() > maxPixels || decoded.height() > maxPixels)
        decoded = decoded.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    const bool hasAlpha = decoded.hasAlphaChannel();
    const QImage pixels = decoded.convertToFormat(hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    auto data = std::make_shared<Data>();
    data->width = pixels.width();
    data->height = pixels.height();
    const int channels = hasAlpha ? 4 : 3;
    data->rgb.reserve(qsizetype(data->width) * data->height * 3);
    if (hasAlpha)
        data->alpha.reserve(qsizetype(data->width) * data->height);
    bool translucent = false;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const char *>(pixels.constScanLine(y));
        if (!hasAlpha) {
            // QImage pads its rows to a multiple of four bytes, so only the width × 3 bytes in use
            // are copied.
            data->rgb.append(line, qsizetype(data->width) * 3);
            continue;
        }
        for (int x = 0; x < data->width; ++x) {
            const char *pixel = line + qsizetype(x) * channels;
            data->rgb.append(pixel, 3);
            data->alpha.append(pixel[3]);
            translucent = translucent || static_cast<unsigned char>(pixel[3]) != 0xFF;
        }
    }
    // An alpha channel that is 255 throughout is dropped, so embed() writes no mask for it;
    // without a channel the plane is already empty.
    if (!translucent)
        data->alpha.clear();
    Image image;
    image._data = std::move(data);
    return image;
}

} // namespace tarvello::pdf
