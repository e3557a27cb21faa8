// The description of the backup the server vault keeps for a shop.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace tarvello {

struct VpsFileInfo
{
    qint64 totalRecords = 0; // the sum of all record counts of the backup
    qint64 itemsCount = 0;
    qint64 salesCount = 0;
    qint64 batchesCount = 0;
    qint64 partiesCount = 0;
    qint64 size = 0; // of the backup ZIP, in bytes
    QDateTime modifiedTime; // when the vault last stored it, local time

    // The size as "850 B", "12.5 KB" (below 1,048,576 bytes) or "2.50 MB".
    QString formattedSize() const { return formatBackupSize(size); }
    static QString formatBackupSize(qint64 bytes);

    friend bool operator==(const VpsFileInfo &, const VpsFileInfo &) = default;
};

} // namespace tarvello
