// On-device text recognition: not in the desktop build.
#include "core/services/document/image_ocr_helper_stub.h"

#include <exception>

namespace tarvello {

QFuture<QString> recognizeImageText(const QByteArray &)
{
    return QtFuture::makeExceptionalFuture<QString>(std::make_exception_ptr(
        UnsupportedOperationError(QStringLiteral("Local OCR is currently supported on Web platform."))));
}

} // namespace tarvello
