// The text of a failure as the compliance forms show it.
#include "features/compliance/domain/off_ui_thread.h"

#include "core/database/database_errors.h"

namespace tarvello {

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseException &error) {
        return error.textForm();
    } catch (const std::exception &error) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Exception: unknown error");
    }
}

} // namespace tarvello
