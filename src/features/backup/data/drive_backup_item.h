// One backup ZIP in the Drive folder as the backup card lists it, and the connection's
// facts the card shows.
#pragma once

#include "features/backup/data/vps_file_info.h"

#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

struct DriveBackupItem
{
    QString id; // the Drive file id
    QString name;
    qint64 size = 0; // bytes
    QDateTime modifiedTime;
    std::optional<QString> description;

    // The size as "850 B", "12.5 KB" (below 1,048,576 bytes) or "2.50 MB".
    QString formattedSize() const { return VpsFileInfo::formatBackupSize(size); }

    friend bool operator==(const DriveBackupItem &, const DriveBackupItem &) = default;
};

// The Drive connection of the signed-in account as the backup card shows it.
struct DriveBackupStatus
{
    bool isSignedIn = false;
    std::optional<QString> email;
    std::optional<QDateTime> lastSyncedAt;
    std::optional<qint64> lastBackupSize;

    friend bool operator==(const DriveBackupStatus &, const DriveBackupStatus &) = default;
};

} // namespace tarvello

Q_DECLARE_METATYPE(tarvello::DriveBackupItem)
