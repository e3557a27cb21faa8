// Where the program keeps what it writes.
#include "core/platform/data_folders.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <stdexcept>

namespace tarvello::platform {

namespace {

// Builds the paths under which the program writes; it creates no folders. The two base folders
// come from an environment variable if one is set, then from the user profile, then from Qt's
// standard locations, while the preference and secret files use the standard locations alone.
// Every path taken from Qt passes one check that throws on an empty answer.
QString standardFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    // An empty answer would make every path relative to the working directory.
    if (folder.isEmpty())
        throw std::runtime_error("the platform names no folder for the program's files");
    return folder;
}

QString base(const char *variable, const char *profileSub, QStandardPaths::StandardLocation fallback)
{
    if (!qEnvironmentVariableIsEmpty(variable))
        return QDir::cleanPath(qEnvironmentVariable(variable));
    // With LOCALAPPDATA unset and USERPROFILE set to C:/Users/me, the local base becomes
    // C:/Users/me/AppData/Local.
    if (!qEnvironmentVariableIsEmpty("USERPROFILE"))
        return QDir::cleanPath(
            QDir(qEnvironmentVariable("USERPROFILE")).filePath(QStringLiteral("AppData/") + QLatin1String(profileSub)));
    return standardFolder(fallback);
}

} // namespace

QString localDataBase()
{
    return base("LOCALAPPDATA", "Local", QStandardPaths::GenericDataLocation);
}

QString roamingDataBase()
{
    return base("APPDATA", "Roaming", QStandardPaths::GenericConfigLocation);
}

QString preferencesFilePath()
{
    return QDir(standardFolder(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("preferences.ini"));
}

QString secureStoreFilePath()
{
    return QDir(standardFolder(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("secure/store.json"));
}

} // namespace tarvello::platform
