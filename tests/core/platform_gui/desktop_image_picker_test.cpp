// The desktop image picker: no camera, pictures from the file dialog scaled for upload.
#include "core/platform/gui/desktop_image_picker.h"
#include "core/platform/gui/desktop_native_services.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"

#include "support/test_support.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

using namespace tarvello;

namespace {

// Drives the desktop picker with a fake file dialog and pictures made in memory. A gallery pick
// asks the registered selector for a path, reads that file, scales it into a box and returns JPEG
// bytes, which the tests decode again to learn size and format. A cancelled dialog gives nullopt,
// while the camera, an oversized file and unreadable content throw ImagePickerError. The fixture
// registers its fake before each test body runs.
QByteArray encodedImage(int width, int height, const char *format, Qt::GlobalColor colour = Qt::red)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage decoded(const QByteArray &bytes, QByteArray *format = nullptr)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked before read(), which moves through the data that the format is detected from.
    if (format)
        *format = reader.format();
    return reader.read();
}

} // namespace

class DesktopImagePickerTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        test::PlatformTest::SetUp();
        // The picker is given no selector of its own; it finds this one through the platform
        // registry.
        platform::setFileSelector(selector);
    }
    std::shared_ptr<FakeFileSelector> selector = std::make_shared<FakeFileSelector>();
    DesktopImagePicker picker;
};

TEST_F(DesktopImagePickerTest, CameraAnswersWithItsReason)
{
    try {
        picker.pickImage(ImageSource::camera, {});
        ADD_FAILURE() << "the camera answered";
    } catch (const ImagePickerError &error) {
        EXPECT_STREQ(error.what(), "No camera is available on this computer.");
    }
    // No dialog title was recorded, so the camera request did not fall back to choosing a file.
    EXPECT_TRUE(selector->titles().isEmpty());
}

TEST_F(DesktopImagePickerTest, GalleryScalesALargePictureIntoTheBoxAsJpeg)
{
    const QString path = tempPath(QStringLiteral("Bill 0412.png"));
    // The long side, 3840, has to shrink to 1920. That is a factor of 0.5, which takes the height
    // from 1280 to 640.
    test::writeFile(path, encodedImage(3840, 1280, "png"));
    selector->setNextOpen(path);

    const std::optional<PickedImage> picked = picker.pickImage(ImageSource::gallery, {});
    ASSERT_TRUE(picked.has_value());
    // The extension follows the new bytes, which are JPEG although the chosen file was a PNG.
    EXPECT_EQ(picked->name, QStringLiteral("Bill 0412.jpg"));
    QByteArray format;
    const QImage image = decoded(picked->bytes, &format);
    EXPECT_EQ(format, QByteArray("jpeg"));
    EXPECT_EQ(image.size(), QSize(1920, 640));
    EXPECT_EQ(selector->titles(), QStringList { QStringLiteral("Choose Bill Photo") });
}

TEST_F(DesktopImagePickerTest, ScalingKeepsSmallPicturesAndUsesTheQuality)
{
    const QByteArray small = encodedImage(300, 2400, "png");
    // The height decides here: 2400 to 1920 is a factor of 0.8, so the width goes from 300 to 240.
    EXPECT_EQ(decoded(scaleImageForUpload(small, {})).size(), QSize(240, 1920));
    // The options are greatest width, greatest height and quality. 300 x 2400 fits into 1920 x
    // 4000 and is not enlarged to fill it.
    EXPECT_EQ(decoded(scaleImageForUpload(small, { 1920, 4000, 85 })).size(), QSize(300, 2400));
    // A lower quality gives a smaller file of the same picture.
    const QByteArray noisy = [] {
        QImage image(800, 800, QImage::Format_RGB32);
        // Neighbouring pixels differ strongly, because a flat colour would compress to much the
        // same size at either quality.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + y * 53) % 256));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        return bytes;
    }();
    // The 800 x 800 picture fits the box in both calls, so quality is what makes the difference.
    EXPECT_LT(scaleImageForUpload(noisy, { 1920, 1920, 40 }).size(), scaleImageForUpload(noisy, {}).size());
    // Transparency becomes white paper, not black.
    const QImage flat = decoded(scaleImageForUpload(encodedImage(20, 20, "png", Qt::transparent), {}));
    // JPEG has no alpha channel, so the clear pixels need a background. The limit of 240 leaves
    // room for lossy rounding below 255.
    EXPECT_GT(qRed(flat.pixel(10, 10)), 240);
}

TEST_F(DesktopImagePickerTest, GalleryRefusesOversizedAndUnreadableFiles)
{
    EXPECT_FALSE(picker.pickImage(ImageSource::gallery, {}).has_value()); // cancelled

    const QString huge = tempPath(QStringLiteral("huge.jpg"));
    // One byte over the limit: 20 * 1024 * 1024 + 1 = 20971521. The content is no picture either,
    // so the message tested below also shows that size is judged before decoding.
    test::writeFile(huge, QByteArray(20 * 1024 * 1024 + 1, 'x'));
    selector->setNextOpen(huge);
    try {
        picker.pickImage(ImageSource::gallery, {});
        ADD_FAILURE() << "an oversized file was taken";
    } catch (const ImagePickerError &error) {
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(QStringLiteral("20 MB")), -1);
    }

    const QString text = tempPath(QStringLiteral("notes.jpg"));
    // The name ends in .jpg but the bytes are text, so a picker that went by the extension would
    // fail here.
    test::writeFile(text, QByteArray("not a picture"));
    selector->setNextOpen(text);
    EXPECT_THROW(picker.pickImage(ImageSource::gallery, {}), ImagePickerError);
}

TEST_F(DesktopImagePickerTest, RunnerRegistersTheDesktopPicker)
{
    // Points the data folder at the test's own folder, so that registering does not reach the
    // user's real data.
    qputenv("XDG_DATA_HOME", tempPath(QStringLiteral("data")).toUtf8());
    registerDesktopNativeServices();
    EXPECT_NE(dynamic_cast<DesktopImagePicker *>(&platform::imagePicker()), nullptr);
    qunsetenv("XDG_DATA_HOME");
}
