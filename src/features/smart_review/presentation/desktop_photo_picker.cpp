/*
 * Turns the open-file dialog's answer into a picked photo, checking the type only after the user
 * has chosen.
 */
#include "features/smart_review/presentation/desktop_photo_picker.h"

#include "core/services/document/file_picker_helper_stub.h"
#include "core/services/document/image_ocr_helper_stub.h"

namespace tarvello {

QFuture<std::optional<SmartAddScreen::PickedPhoto>> pickDesktopPhoto(SmartAddPhotoSource source, int)
{
    using Result = std::optional<SmartAddScreen::PickedPhoto>;
    // The refusal travels in the future, so callers meet it where they handle the other failures.
    if (source == SmartAddPhotoSource::camera)
        return QtFuture::makeExceptionalFuture<Result>(std::make_exception_ptr(
            UnsupportedOperationError(QStringLiteral("No camera is available on this computer."))));
    return pickPhotoOrInvoiceFile().then([](const std::optional<PickedDocResult> &picked) -> Result {
        if (!picked)
            return std::nullopt;
        // Throwing in the continuation makes the returned future fail, whereas a cancelled dialog
        // ends normally with no photo.
        if (picked->mimeType == QLatin1String("application/pdf"))
            throw PickedDocumentError("A PDF file is not a photo. Please choose a PNG, JPEG or WEBP image.");
        return SmartAddScreen::PickedPhoto { picked->name, picked->bytes };
    });
}

} // namespace tarvello
