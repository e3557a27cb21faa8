// The state of the Drive side of the backup card, and the events that change it.
#pragma once

#include "features/backup/data/backup_description.h"
#include "features/backup/data/drive_backup_item.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <optional>
#include <variant>

namespace tarvello {

enum class DriveStatus {
    initial, // before the first check
    disconnected,
    loading, // connecting or disconnecting
    connected,
    backingUp,
    restoring,
    success, // a restore finished
    error,
};

// A value; two states are equal when every field is.
struct DriveBackupState
{
    DriveStatus status = DriveStatus::initial;
    std::optional<QString> email;
    std::optional<QDateTime> lastSyncedAt;
    std::optional<qint64> lastBackupSize;
    QList<DriveBackupItem> backups;
    std::optional<QString> errorMessage;
    std::optional<QString> successMessage;
    // A restore the user started found another shop's books in this file and restored
    // nothing: what the file says, so the user can be asked whether to restore it anyway.
    // Cleared with the messages.
    std::optional<BackupDescription> otherShopBackup;

    // The fields copyWith replaces; one left out keeps its value, so none can be set back
    // to nothing this way. Name them in this order: {.status = …, .clearMessages = true}.
    struct Changes
    {
        std::optional<DriveStatus> status = {};
        std::optional<QString> email = {};
        std::optional<QDateTime> lastSyncedAt = {};
        std::optional<qint64> lastBackupSize = {};
        std::optional<QList<DriveBackupItem>> backups = {};
        std::optional<QString> errorMessage = {};
        std::optional<QString> successMessage = {};
        std::optional<BackupDescription> otherShopBackup = {};
        // Both messages and otherShopBackup become none, whatever was given for them.
        bool clearMessages = false;
    };
    DriveBackupState copyWith(const Changes &changes) const;

    // lastSyncedAt against the current local time of the platform clock: "Not yet backed
    // up", "Just now" (also for a time ahead of the clock), "45m ago", "Today, 1:07 PM" or
    // "14/3/2025".
    QString formattedLastSynced() const;
    // The same for `time` seen at `now`.
    static QString formatLastSynced(const std::optional<QDateTime> &time, const QDateTime &now);

    friend bool operator==(const DriveBackupState &, const DriveBackupState &) = default;
};

// Sent by the root view as it starts.
struct DriveBackupInitEvent
{
    friend bool operator==(const DriveBackupInitEvent &, const DriveBackupInitEvent &) = default;
};
// The browser consent, then (into books never held here) the restore of the shop's backup.
struct DriveBackupConnectEvent
{
    friend bool operator==(const DriveBackupConnectEvent &, const DriveBackupConnectEvent &) = default;
};
struct DriveBackupDisconnectEvent
{
    friend bool operator==(const DriveBackupDisconnectEvent &, const DriveBackupDisconnectEvent &) = default;
};
// A backup now, through the sync coordinator's manual trigger.
struct DriveBackupCreateEvent
{
    friend bool operator==(const DriveBackupCreateEvent &, const DriveBackupCreateEvent &) = default;
};
// Reads the list of backups again; changes only `backups`.
struct DriveBackupListEvent
{
    friend bool operator==(const DriveBackupListEvent &, const DriveBackupListEvent &) = default;
};
struct DriveBackupRestoreEvent
{
    QString fileId; // the Drive file id of the backup to restore
    // The other shop whose books the user agreed to restore from this file, after being
    // told; empty: none, and a file of another shop is refused.
    QString acceptedOtherShop = {};

    friend bool operator==(const DriveBackupRestoreEvent &, const DriveBackupRestoreEvent &) = default;
};

using DriveBackupEvent = std::variant<DriveBackupInitEvent, DriveBackupConnectEvent, DriveBackupDisconnectEvent,
    DriveBackupCreateEvent, DriveBackupListEvent, DriveBackupRestoreEvent>;

} // namespace tarvello

Q_DECLARE_METATYPE(tarvello::DriveBackupState)
