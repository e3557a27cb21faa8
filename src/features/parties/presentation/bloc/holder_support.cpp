// The error text of the party holders.
#include "features/parties/presentation/bloc/holder_support.h"

#include "core/database/database_errors.h"

namespace tarvello::holder_support {

// Rethrows the failure so that its type picks the text: the database's own form, what(), or a
// fixed phrase. `failure` must not be null, since a rethrow needs an exception.
QString errorText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseException &error) {
        return error.textForm();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace tarvello::holder_support
