// The Drive backup card's state: copies with changes, and the time of the last backup as text.
#include "features/backup/domain/drive_backup_state.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

namespace tarvello {

DriveBackupState DriveBackupState::copyWith(const Changes &changes) const
{
    // Starts from a full copy, so a field that is absent from the changes keeps its present value
    // and this state stays untouched.
    DriveBackupState next = *this;
    if (changes.status)
        next.status = *changes.status;
    if (changes.email)
        next.email = changes.email;
    if (changes.lastSyncedAt)
        next.lastSyncedAt = changes.lastSyncedAt;
    if (changes.lastBackupSize)
        next.lastBackupSize = changes.lastBackupSize;
    if (changes.backups)
        next.backups = *changes.backups;
    if (changes.errorMessage)
        next.errorMessage = changes.errorMessage;
    if (changes.successMessage)
        next.successMessage = changes.successMessage;
    if (changes.otherShopBackup)
        next.otherShopBackup = changes.otherShopBackup;
    // Must stay after the assignments above: clearing wins, so an errorMessage given together with
    // clearMessages ends up as none.
    if (changes.clearMessages) {
        next.errorMessage.reset();
        next.successMessage.reset();
        next.otherShopBackup.reset();
    }
    return next;
}

QString DriveBackupState::formattedLastSynced() const
{
    return formatLastSynced(lastSyncedAt, platform::clock().now());
}

QString DriveBackupState::formatLastSynced(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return QStringLiteral("Not yet backed up");
    const QDateTime local = time->toLocalTime();
    const qint64 seconds = local.secsTo(now);
    // A time ahead of this clock (another machine's clock, or this one set back) is as
    // recent as can be.
    if (seconds < 60)
        return QStringLiteral("Just now");
    // Whole minutes, rounded down: 2759 seconds give "45m ago".
    if (seconds < 60 * 60)
        return QString::number(seconds / 60) + QStringLiteral("m ago");
    // Both tests are needed. At 09:00, a backup from 22:00 the evening before is only 11 hours old
    // but has another date, so it is shown as a date and not as "Today".
    if (seconds < 24 * 60 * 60 && local.date() == now.toLocalTime().date()) {
        const int hour = local.time().hour();
        // Turns the 24-hour value into a 12-hour one: 0 becomes 12 AM, 12 stays 12 PM and 13
        // becomes 1 PM. The minute is padded to two digits, so 13:07 reads "1:07 PM".
        const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
        return QStringLiteral("Today, %1:%2 %3")
            .arg(clockHour)
            .arg(local.time().minute(), 2, 10, QLatin1Char('0'))
            .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    return QStringLiteral("%1/%2/%3").arg(local.date().day()).arg(local.date().month()).arg(local.date().year());
}

} // namespace tarvello
