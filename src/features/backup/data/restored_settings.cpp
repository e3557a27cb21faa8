// Which settings a backup file may bring in as they stand.
#include "features/backup/data/restored_settings.h"

#include <QtCore/QRegularExpression>

namespace tarvello::backup {

bool isLocalFilePath(const QString &path)
{
    if (path.isEmpty())
        return true;
    // "\\host\share" and "//host/share" name another computer.
    if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//")))
        return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    if (drive.match(path).hasMatch())
        return true;
    // Anything else with a scheme ("https:", "file:", "smb:") is an address.
    return path.startsWith(QLatin1Char('/'));
}

bool keepsRestoredSetting(const QString &key, const QString &value)
{
    if (key == QLatin1String("businessLogoPath"))
        return isLocalFilePath(value);
    return true;
}

} // namespace tarvello::backup
