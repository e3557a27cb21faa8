// Replacing the books of the open database with the content of a backup file: the guards,
// the copy of the books as they were, and the swap in one transaction.
#pragma once

#include "features/backup/data/backup_restore_writer.h"
#include "features/backup/data/restore_result.h"

#include <QtCore/QByteArrayView>

namespace tarvello {
class DatabaseHelper;
}

namespace tarvello::backup {

// See ZipPackagingService::restoreFromZip.
RestoreResult restoreBackup(
    DatabaseHelper &database, QByteArrayView bytes, const BackupRestoreWriter::WriteHook &hook = {});

} // namespace tarvello::backup
