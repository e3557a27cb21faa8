// The choice of the drive or folder that a migration scan walks.
#include "more/data/migration_folder_picker.h"

#include "core/platform/file_system.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"

namespace tarvello {

QString migrationFolderUnavailableMessage()
{
    return QStringLiteral("The selected drive or folder is no longer available.");
}

MigrationFolderSelection requireMigrationFolder(FileSystem &fs, const QString &path)
{
    const QString absolute = fs.absolute(path);
    if (!fs.isDirectory(absolute))
        throw FileSystemError(FileErrorKind::notFound, migrationFolderUnavailableMessage(), absolute);
    return MigrationFolderSelection(absolute);
}

std::optional<MigrationFolderSelection> pickMigrationFolder()
{
    return pickMigrationFolder(platform::fileSelector(), platform::fileSystem());
}

std::optional<MigrationFolderSelection> pickMigrationFolder(FileSelector &selector, FileSystem &fs)
{
    const std::optional<QString> chosen
        = selector.selectFolder(QStringLiteral("Select a drive or folder to scan for company data"));
    // An empty answer is a cancel too: made absolute it would name the working folder.
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return requireMigrationFolder(fs, *chosen);
}

} // namespace tarvello
