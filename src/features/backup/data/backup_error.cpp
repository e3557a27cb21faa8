// The failure of a backup or sync step, with the text form the backup screens show.
#include "features/backup/data/backup_error.h"

namespace tarvello {

QString backupFailureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackupError &error) {
        return error.textForm();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool backupFailureNeedsSignIn(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackupError &error) {
        return error.needsSignIn();
    } catch (...) {
        return false;
    }
}

} // namespace tarvello
