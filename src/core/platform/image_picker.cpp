// The recording image picker and the registered one.
#include "core/platform/image_picker.h"

#include <QtCore/QMutex>

#include <utility>

namespace tarvello {

// Holds one pending answer per source: a second call before the pick replaces the first instead of
// queueing. An image of nullopt makes the next pick from that source count as cancelled.
void FakeImagePicker::setNextImage(ImageSource source, std::optional<PickedImage> image)
{
    _answers[source] = Answer { std::move(image), std::nullopt };
}

void FakeImagePicker::setNextError(ImageSource source, const QString &reason)
{
    _answers[source] = Answer { std::nullopt, reason };
}

std::optional<PickedImage> FakeImagePicker::pickImage(ImageSource source, const ImagePickRequest &request)
{
    _requests.append({ source, request });
    const auto found = _answers.find(source);
    if (found == _answers.end())
        return std::nullopt;
    // The answer is moved out and erased before the error is thrown, so a preset failure is used
    // up by one pick just as an image is.
    Answer answer = std::move(found->second);
    _answers.erase(found);
    if (answer.error)
        throw ImagePickerError(*answer.error);
    return answer.image;
}

namespace platform {
namespace {

// Built on first use; callers hold pickerMutex() while they read or replace the pointer.
std::shared_ptr<ImagePicker> &registeredPicker()
{
    static std::shared_ptr<ImagePicker> picker = std::make_shared<FakeImagePicker>();
    return picker;
}

QMutex &pickerMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

// The mutex guards the registration, not the calls then made on the picker.
ImagePicker &imagePicker()
{
    QMutexLocker lock(&pickerMutex());
    return *registeredPicker();
}

void setImagePicker(std::shared_ptr<ImagePicker> picker)
{
    QMutexLocker lock(&pickerMutex());
    registeredPicker() = picker ? std::move(picker) : std::make_shared<FakeImagePicker>();
}

} // namespace platform
} // namespace tarvello
