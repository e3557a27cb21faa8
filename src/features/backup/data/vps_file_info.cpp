// The description of the backup the server vault keeps for a shop.
#include "features/backup/data/vps_file_info.h"

namespace tarvello {

QString VpsFileInfo::formatBackupSize(qint64 bytes)
{
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = 1024 * 1024;
    if (bytes < kKiB)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes >= kMiB)
        return QString::number(double(bytes) / double(kMiB), 'f', 2) + QStringLiteral(" MB");
    return QString::number(double(bytes) / double(kKiB), 'f', 1) + QStringLiteral(" KB");
}

} // namespace tarvello
