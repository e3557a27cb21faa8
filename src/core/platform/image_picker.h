// Taking a bill photo: from the machine's camera, or from the pictures on its disk (the
// "gallery"). Either way the picture comes back reduced to a bounded size as JPEG bytes.
//
// The runner registers the desktop picker (core/platform/gui); until it does, a recording
// stand-in answers, which is what tests pre-answer.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tarvello {

enum class ImageSource { camera, gallery };

// How large the handed-over picture may be: it is scaled down, keeping its proportions,
// to fit maxWidth × maxHeight pixels and written as JPEG at `quality` (0–100).
struct ImagePickRequest
{
    int maxWidth = 1920;
    int maxHeight = 1920;
    int quality = 85;
    bool operator==(const ImagePickRequest &) const = default;
};

struct PickedImage
{
    QString name; // the picture's file name; empty when the source gives none
    QByteArray bytes; // JPEG
};

// A pick that failed: no camera, a file too large or not a picture. what() is the reason,
// a sentence for the user without any prefix.
class ImagePickerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit ImagePickerError(const QString &reason)
        : std::runtime_error(reason.toStdString())
    { }
};

class ImagePicker
{
public:
    virtual ~ImagePicker() = default;
    // One picture from `source`, or nothing when the user cancels. Throws ImagePickerError
    // (and FileSystemError for an unreadable file). Modal: returns when the pick is over.
    virtual std::optional<PickedImage> pickImage(ImageSource source, const ImagePickRequest &request) = 0;
};

// Answers each source as told, once per answer, and records what it was asked. Without an
// answer a pick is cancelled.
class FakeImagePicker final : public ImagePicker
{
public:
    struct Request
    {
        ImageSource source;
        ImagePickRequest request;
    };
    void setNextImage(ImageSource source, std::optional<PickedImage> image);
    void setNextError(ImageSource source, const QString &reason);
    QList<Request> requests() const { return _requests; }

    std::optional<PickedImage> pickImage(ImageSource source, const ImagePickRequest &request) override;

private:
    struct Answer
    {
        std::optional<PickedImage> image;
        std::optional<QString> error;
    };
    std::map<ImageSource, Answer> _answers;
    QList<Request> _requests;
};

namespace platform {
ImagePicker &imagePicker();
// Null puts a fresh FakeImagePicker back (which cancels every pick).
void setImagePicker(std::shared_ptr<ImagePicker> picker);
} // namespace platform

} // namespace tarvello
