// The debug log category of backup and sync.
#include "features/backup/data/backup_log.h"

namespace tarvello {
Q_LOGGING_CATEGORY(lcBackup, "tarvello.backup")
} // namespace tarvello
