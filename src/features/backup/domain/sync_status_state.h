// What the sync coordinator publishes after each step, and why a sync was started.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

enum class SyncStatus {
    synced, // nothing waits, or nothing can be done
    syncing, // an upload or a restore runs
    pending, // changes wait for an upload
    offline, // no target is connected; changes stay on this device
    error, // the last upload or restore failed
};

enum class SyncTriggerReason {
    manual, // the user, from the backup card
    retry, // the retry timer
    debounce, // the quiet-time timer
    hardCeiling, // the ceiling timer and the periodic check
    coldBoot, // start-up with changes left pending
    exit, // the last attempt before the application ends
};

// The reason as the log lines name it.
QString syncTriggerReasonName(SyncTriggerReason reason);

struct SyncStatusState
{
    SyncStatus status = SyncStatus::synced;
    QString message;
    std::optional<QDateTime> lastSyncedAt;
    bool hasPendingChanges = false;
    std::optional<QString> errorMessage; // set on failures only
    // The text form of the last upload failure while no upload has succeeded since, on
    // every status: a new change does not make failing uploads look healthy.
    std::optional<QString> lastFailure;
    // The vault refuses the account's sign-in: only signing in again lets uploads through.
    bool signInRequired = false;
};

} // namespace tarvello
