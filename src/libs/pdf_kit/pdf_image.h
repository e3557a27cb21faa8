// A raster image decoded from PNG or JPEG bytes (or any format Qt reads), kept as raw
// RGB samples and an optional alpha mask ready to be placed in a PDF.
#pragma once

#include <QtCore/QByteArray>

#include <memory>
#include <optional>

namespace tarvello::pdf {

class Image
{
public:
    // Nothing when the bytes do not decode as an image. Images larger than
    // `maxPixels` on their longer side are scaled down, which keeps documents small.
    static std::optional<Image> decode(const QByteArray &bytes, int maxPixels = 1024);

    int width() const { return _data->width; }
    int height() const { return _data->height; }
    double aspectRatio() const { return double(width()) / double(height()); }
    const QByteArray &rgb() const { return _data->rgb; }
    const QByteArray &alpha() const { return _data->alpha; } // empty when opaque
    // The same for copies of one decoded image; a document embeds it once.
    const void *identity() const { return _data.get(); }

private:
    struct Data
    {
        int width = 0;
        int height = 0;
        QByteArray rgb;
        QByteArray alpha;
    };
    std::shared_ptr<const Data> _data;
};

} // namespace tarvello::pdf
