// Keeps the shop's cloud copies current and brings the books back into a new
// installation: every change is marked pending, uploaded after a quiet minute (at the
// latest five minutes after the first change of a burst) to the server vault, and the
// same bytes to Google Drive; failures retry after 10, 30 and 90 s.
#pragma once

#include "features/backup/domain/sync_scheduler.h"
#include "features/backup/domain/sync_status_state.h"
#include "features/backup/domain/sync_targets.h"

#include "core/net/async_task.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarvello {

class SyncCoordinatorService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncCoordinatorService)

public:
    static constexpr qint64 kDebounceMs = 60'000;
    static constexpr qint64 kHardCeilingMs = 300'000;
    static constexpr qint64 kPeriodicCheckMs = 300'000;
    static constexpr qint64 kDriveListingMs = 3'000;
    static constexpr qint64 kRetryDelaysMs[3] = { 10'000, 30'000, 90'000 };

    static const QString kPendingKey; // "zirizir_azurede_riri"
    static const QString kLastSyncedKey; // "diriviz_azar_oderid_ovivi"

    // The process-wide coordinator, made and started on first use over the installed
    // dependencies (the production ones when none were installed).
    static SyncCoordinatorService &instance();
    // The instance when one was made, else null; makes none.
    static SyncCoordinatorService *existingInstance();
    // Forgets the instance so the next use makes it afresh (tests).
    static void resetInstance();
    // What the next instance() is made from; empty restores the production ones.
    static void setDependencyFactory(std::function<SyncCoordinatorDeps()> factory);
    // Runs with each instance() made, before it starts, so a listener hears its first status.
    static void setCreatedListener(std::function<void(SyncCoordinatorService &)> listener);

    // Not started; start() runs the start-up sequence.
    explicit SyncCoordinatorService(SyncCoordinatorDeps deps, QObject *parent = nullptr);
    ~SyncCoordinatorService() override;

    QFuture<void> start();

    // Marks a change; returns at once.
    void notifyDataChanged();
    // True when the upload was confirmed or nothing needed doing. Never fails.
    QFuture<bool> triggerSync(SyncTriggerReason reason, bool force = false);
    // True when it restored a backup into a new installation. Never fails.
    QFuture<bool> checkAndAutoRestoreIfEmpty();
    // Asked when the vault's backup holds another shop's books (the file's bytes, to tell
    // whose): yields true to restore them anyway.
    using OtherShopQuestion = std::function<QFuture<bool>(const QByteArray &backup)>;
    // True when the vault backup was restored; false when a sync runs, the restore refused
    // it or the user declined another shop's books; fails with the reason otherwise.
    // Without a question another shop's books stay refused.
    QFuture<bool> restoreFromCloudVault(OtherShopQuestion askOtherShop = {});
    // The last attempt before the application ends: one sync when changes are pending,
    // then true when nothing is left pending (or the books are empty).
    QFuture<bool> syncBeforeExit();
    // The signed-in account changed: cancels the timers and rereads the stored flags.
    void accountChanged();
    // The user emptied the books on purpose (a master reset): the cloud copy holds more
    // than the books will, and the next upload replaces it as the user confirmed, though
    // the vault refuses a shrinking backup otherwise. Remembered across restarts until an
    // upload goes through.
    void booksResetByUser();
    bool resetAwaitsUpload() const;

    // True when this installation once held records of `shop` (empty: nobody signed in):
    // books of that shop that are empty now were emptied on purpose, and nothing brings
    // them back by itself.
    static bool booksSeenFor(const QString &shop);

    bool isSyncing() const { return _isSyncing; }
    bool hasPendingChanges() const { return _hasPendingChanges; }
    std::optional<QDateTime> lastSyncedAt() const { return _lastSyncedAt; }
    std::optional<QString> lastError() const { return _lastError; }
    // The last upload was refused because the vault no longer takes the sign-in.
    bool signInRequired() const { return _signInRequired; }
    SyncStatusState lastStatus() const { return _lastStatus; }
    int retryAttempt() const { return _retryAttempt; }

Q_SIGNALS:
    void statusChanged(const SyncStatusState &state);

private:
    Async<void> runStartup();
    Async<bool> runSync(SyncTriggerReason reason, bool force);
    Async<bool> runAutoRestore();
    Async<bool> runVaultRestore(OtherShopQuestion askOtherShop);
    Async<bool> runExitSync();
    Async<bool> restoreBytes(QByteArray bytes, OtherShopQuestion askOtherShop = {});
    // Whether the books hold no records; false when they cannot be counted.
    Async<bool> booksEmpty();

    bool hasVpsAuth() const;
    bool driveConnected() const;
    QString targetName() const;
    void setPendingSync(bool pending);
    void emitState(SyncStatus status, const QString &message, std::optional<bool> pending = {},
        std::optional<QString> error = {}, std::optional<QDateTime> syncedAt = {});
    // Ends the restoring status of a restore that left the books as they were.
    void settleAfterUnrestored();
    void armDebounce();
    void armPeriodicCheck();
    void cancelTimer(SyncScheduler::TimerId &timer);
    void storeLastSynced();
    void readStoredFlags();
    // The per-account marker that this installation has held this shop's records.
    static QString booksSeenKey(const QString &shop);
    static QString resetKey(const QString &shop);
    QString currentShop() const;
    void markBooksSeen();
    bool booksSeen() const;

    SyncCoordinatorDeps _deps;
    SyncScheduler::TimerId _debounceTimer = 0;
    SyncScheduler::TimerId _hardCeilingTimer = 0;
    SyncScheduler::TimerId _retryTimer = 0;
    SyncScheduler::TimerId _periodicTimer = 0;
    bool _hasPendingChanges = false;
    bool _isSyncing = false;
    bool _autoRestoreRunning = false;
    int _retryAttempt = 0;
    quint64 _changeGeneration = 0;
    quint64 _accountEpoch = 0;
    std::optional<QDateTime> _lastSyncedAt;
    std::optional<QString> _lastError;
    bool _signInRequired = false;
    // The shop whose sign-in the vault refused while changes were pending: signing in to
    // it again uploads them, though signing out forgot the pending flag.
    QString _pendingAtSignInLossFor;
    SyncStatusState _lastStatus;
};

} // namespace tarvello
