// UTC instants as the staging database writes them.
#include "more/data/migration_utc_time.h"

#include <QtCore/QFileInfo>

namespace tarvello {

QString migrationUtcText(const QDateTime &instant)
{
    return instant.isValid() ? instant.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QString migrationUtcNowText()
{
    return migrationUtcText(QDateTime::currentDateTimeUtc());
}

QString migrationModifiedAtUtcText(const QFileInfo &file)
{
    return migrationUtcText(file.lastModified());
}

} // namespace tarvello
