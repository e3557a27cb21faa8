// Reading a failure's message.
#include "core/utils/failure_message.h"

#include <QtCore/QException>

namespace tarvello {

QString failureMessage(const std::exception_ptr &failure, const QString &fallback)
{
    if (!failure)
        return fallback;
    try {
        // Rethrowing gives access to the error's type. QUnhandledException derives from
        // std::exception, so its handler must come first, and the recursion unwraps nested
        // wrappers down to the original error.
        std::rethrow_exception(failure);
    } catch (const QUnhandledException &wrapped) {
        return wrapped.exception() ? failureMessage(wrapped.exception(), fallback) : fallback;
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return fallback;
    }
}

} // namespace tarvello
