// The registered image picker, its recording stand-in and the bounded read of a chosen file.
#include "core/platform/image_picker.h"
#include "core/platform/memory_file_system.h"
#include "core/platform/picked_file.h"
#include "core/platform/platform_services.h"

#include "support/test_support.h"

using namespace tarvello;

// Exercises the image picker through the platform registry and reads chosen files under a size
// limit. A test prepares a fake, registers it and then calls the platform functions as the program
// would. The fake hands out prepared answers and records the requests it receives, which are
// compared at the end. The bounded read takes its files from an in-memory file system registered
// in the same way.
class ImagePickerTest : public test::PlatformTest
{
};

TEST_F(ImagePickerTest, StandInCancelsUntilAnsweredAndAnswersOnce)
{
    // This reference is to the default picker. Once another is registered, the picker has to be
    // fetched again, as the calls below do.
    ImagePicker &picker = platform::imagePicker();
    EXPECT_FALSE(picker.pickImage(ImageSource::gallery, {}).has_value());

    auto fake = std::make_shared<FakeImagePicker>();
    platform::setImagePicker(fake);
    fake->setNextImage(ImageSource::gallery, PickedImage { QStringLiteral("bill.jpg"), QByteArray("jpeg") });
    fake->setNextError(ImageSource::camera, QStringLiteral("No camera"));

    // An answer belongs to its source: the camera's error does not reach the gallery.
    const std::optional<PickedImage> picked = platform::imagePicker().pickImage(ImageSource::gallery, {});
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name, QStringLiteral("bill.jpg"));
    // The prepared image was used up by the first call, so the second behaves like a cancelled
    // pick.
    EXPECT_FALSE(platform::imagePicker().pickImage(ImageSource::gallery, {}).has_value());
    try {
        platform::imagePicker().pickImage(ImageSource::camera, { 800, 600, 70 });
        ADD_FAILURE() << "the camera answered";
    } catch (const ImagePickerError &error) {
        EXPECT_STREQ(error.what(), "No camera");
    }
    // Cancelled and failed picks are recorded too. The very first call went to the default picker
    // and is not among the three.
    ASSERT_EQ(fake->requests().size(), 3);
    EXPECT_EQ(fake->requests().at(2).source, ImageSource::camera);
    EXPECT_EQ(fake->requests().at(2).request, (ImagePickRequest { 800, 600, 70 }));
    // Passing {} gave the request its default values.
    EXPECT_EQ(fake->requests().at(0).request, (ImagePickRequest { 1920, 1920, 85 }));

    platform::resetToDefaults();
    EXPECT_EQ(dynamic_cast<FakeImagePicker *>(&platform::imagePicker())->requests().size(), 0);
}

TEST_F(ImagePickerTest, BoundedReadRefusesWhatIsOverTheLimit)
{
    auto files = std::make_shared<MemoryFileSystem>();
    files->addFile(QStringLiteral("/photos/small.jpg"), QByteArray(10, 'a'));
    files->addFile(QStringLiteral("/photos/exact.jpg"), QByteArray(16, 'b'));
    // Sizes of 10, 16 and 17 bytes surround the limit of 16, which is itself allowed. One byte
    // more gives no value at all, not the first 16 bytes.
    files->addFile(QStringLiteral("/photos/large.jpg"), QByteArray(17, 'c'));
    platform::setFileSystem(files);

    EXPECT_EQ(platform::readPickedFileAtMost(QStringLiteral("/photos/small.jpg"), 16), QByteArray(10, 'a'));
    EXPECT_EQ(platform::readPickedFileAtMost(QStringLiteral("/photos/exact.jpg"), 16), QByteArray(16, 'b'));
    EXPECT_FALSE(platform::readPickedFileAtMost(QStringLiteral("/photos/large.jpg"), 16).has_value());
    EXPECT_EQ(kMaxPickedFileBytes, 20LL * 1024 * 1024);
}
