// The desktop's image picker: pictures come from an image file dialog; this machine has no
// camera the application can drive.
#pragma once

#include "core/platform/image_picker.h"

namespace tarvello {

class DesktopImagePicker final : public ImagePicker
{
public:
    // The camera always throws ImagePickerError "No camera is available on this computer.".
    // The gallery opens the platform's file selector for one picture (png, jpg, jpeg, webp,
    // bmp), refuses a file over kMaxPickedFileBytes before reading it, and hands back the
    // picture scaled into the request; the name is the file's, ending in ".jpg".
    std::optional<PickedImage> pickImage(ImageSource source, const ImagePickRequest &request) override;
};

// `encoded` (any format Qt reads) scaled down, keeping its proportions, to fit the request
// (never scaled up) and written as JPEG at the request's quality. Throws ImagePickerError
// when the bytes are no readable picture.
QByteArray scaleImageForUpload(const QByteArray &encoded, const ImagePickRequest &request);

} // namespace tarvello
