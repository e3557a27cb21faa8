// The choice of the drive or folder that a migration scan walks.
#pragma once

#include "more/data/migration_folder_selection.h"

#include <QtCore/QString>

#include <optional>

namespace tarvello {

class FileSelector;
class FileSystem;

// "The selected drive or folder is no longer available."
QString migrationFolderUnavailableMessage();

// `path` made absolute and normalised. Throws FileSystemError (notFound, with the message above)
// when it is no existing folder.
MigrationFolderSelection requireMigrationFolder(FileSystem &fs, const QString &path);

// Asks the directory picker, titled "Select a drive or folder to scan for company data", for a
// folder. Nothing when the user cancels; throws as requireMigrationFolder when the chosen folder
// does not exist. The first form uses the registered platform services.
std::optional<MigrationFolderSelection> pickMigrationFolder();
std::optional<MigrationFolderSelection> pickMigrationFolder(FileSelector &selector, FileSystem &fs);

} // namespace tarvello
