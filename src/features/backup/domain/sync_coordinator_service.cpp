/*
 * Decides when the local books are uploaded to the cloud vault and Google Drive, and when they are
 * restored from there. A data change is stored as pending, and then a debounce, ceiling, retry or
 * periodic timer leads to runSync(), which packages the books and uploads them to the connected
 * targets. Empty books that were never seen here for the current shop go through runAutoRestore()
 * instead. Two flags, _isSyncing and _autoRestoreRunning, turn away overlapping work, and
 * _accountEpoch lets a coroutine notice after a wait that the account has changed. A dependency
 * factory or created listener has to be set before the first instance() call.
 */
#include "features/backup/domain/sync_coordinator_service.h"

#include "features/backup/data/backup_error.h"
#include "features/backup/data/backup_log.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/utils/counted_text.h"

#include <QtCore/QPromise>

#include <algorithm>
#include <memory>

namespace tarvello {

// These texts are the names under which the pending flag and the last sync time are stored. With a
// different text, values already stored would read as absent.
const QString SyncCoordinatorService::kPendingKey = QStringLiteral("zirizir_azurede_riri");
const QString SyncCoordinatorService::kLastSyncedKey = QStringLiteral("diriviz_azar_oderid_ovivi");

QString syncTriggerReasonName(SyncTriggerReason reason)
{
    switch (reason) {
    case SyncTriggerReason::manual:
        return QStringLiteral("manual");
    case SyncTriggerReason::retry:
        return QStringLiteral("retry");
    case SyncTriggerReason::debounce:
        return QStringLiteral("debounce");
    case SyncTriggerReason::hardCeiling:
        return QStringLiteral("hardCeiling");
    case SyncTriggerReason::coldBoot:
        return QStringLiteral("coldBoot");
    case SyncTriggerReason::exit:
        return QStringLiteral("exit");
    }
    // A reason without a case above gives an empty text.
    return QString();
}

namespace {

// The static is built on first use, so nothing depends on the order in which globals are
// initialised. It is returned by reference so that instance() can fill it and resetInstance() can
// empty it; the two accessors below work the same way.
std::unique_ptr<SyncCoordinatorService> &coordinatorSlot()
{
    static std::unique_ptr<SyncCoordinatorService> service;
    return service;
}

std::function<SyncCoordinatorDeps()> &coordinatorFactory()
{
    static std::function<SyncCoordinatorDeps()> factory;
    return factory;
}

std::function<void(SyncCoordinatorService &)> &createdListener()
{
    static std::function<void(SyncCoordinatorService &)> listener;
    return listener;
}

// `future`'s result, or `fallback` when it fails or has not finished `ms` from now on
// `scheduler`'s time.
template<typename T>
QFuture<T> withSchedulerDeadline(QObject *context, SyncScheduler &scheduler, QFuture<T> future, qint64 ms, T fallback)
{
    // The deadline and the future race to finish one promise. Both callbacks share it and the done
    // flag, so the first to arrive sets the result and the later one does nothing. The promise
    // sits in a shared_ptr because QPromise can't be copied, while the callbacks are.
    auto promise = std::make_shared<QPromise<T>>();
    auto done = std::make_shared<bool>(false);
    promise->start();
    const auto finish = [promise, done](T value) {
        if (*done)
            return;
        *done = true;
        promise->addResult(std::move(value));
        promise->finish();
    };
    // Passing the deadline does not cancel the original future. It may still finish later, and its
    // result is then dropped.
    const SyncScheduler::TimerId timer = scheduler.schedule(ms, [finish, fallback] { finish(fallback); });
    detail::whenFinished(future, context, [finish, fallback, timer, &scheduler](QFuture<T> finished) {
        scheduler.cancel(timer);
        // result() rethrows a failure held by the future, so a failed listing ends in the handler
        // and yields the fallback.
        try {
            finish(finished.result());
        } catch (...) {
            qCDebug(lcBackup) << "SyncCoordinatorService: Drive listing failed:"
                              << backupFailureText(std::current_exception());
            finish(fallback);
        }
    });
    return promise->future();
}

} // namespace

SyncCoordinatorService &SyncCoordinatorService::instance()
{
    auto &service = coordinatorSlot();
    if (!service) {
        const auto &factory = coordinatorFactory();
        // The service is in its slot before the listener and start() run, so a nested instance()
        // call finds it instead of building a second one. The listener comes before start() so
        // that it can connect to statusChanged in time for the first status.
        service = std::make_unique<SyncCoordinatorService>(factory ? factory() : productionSyncDeps());
        if (const auto &listener = createdListener())
            listener(*service);
        service->start();
    }
    return *service;
}

SyncCoordinatorService *SyncCoordinatorService::existingInstance()
{
    return coordinatorSlot().get();
}

void SyncCoordinatorService::resetInstance()
{
    coordinatorSlot().reset();
}

// Takes effect when the next service is built; one that already exists keeps its dependencies
// until resetInstance() and a new instance() call.
void SyncCoordinatorService::setDependencyFactory(std::function<SyncCoordinatorDeps()> factory)
{
    coordinatorFactory() = std::move(factory);
}

void SyncCoordinatorService::setCreatedListener(std::function<void(SyncCoordinatorService &)> listener)
{
    createdListener() = std::move(listener);
}

SyncCoordinatorService::SyncCoordinatorService(SyncCoordinatorDeps deps, QObject *parent)
    : QObject(parent)
    , _deps(std::move(deps))
{ }

SyncCoordinatorService::~SyncCoordinatorService()
{
    // The timer callbacks capture this, so none may stay armed once the object is gone.
    cancelTimer(_debounceTimer);
    cancelTimer(_hardCeilingTimer);
    cancelTimer(_retryTimer);
    cancelTimer(_periodicTimer);
}

QFuture<void> SyncCoordinatorService::start()
{
    return runStartup();
}

bool SyncCoordinatorService::hasVpsAuth() const
{
    return _deps.vault && _deps.vault->isAvailable();
}

bool SyncCoordinatorService::driveConnected() const
{
    return _deps.drive && _deps.drive->isConnected();
}

QString SyncCoordinatorService::targetName() const
{
    // The vault takes precedence when both targets are connected, which matches runSync(), where
    // the vault's outcome decides.
    return hasVpsAuth() ? QStringLiteral("Tarvello Cloud Vault") : QStringLiteral("Google Drive");
}

// Changes the member and the stored preference together, so that changes still waiting when the
// program ends are found by readStoredFlags() at the next start and uploaded as a cold boot sync.
void SyncCoordinatorService::setPendingSync(bool pending)
{
    _hasPendingChanges = pending;
    platform::preferences().setValue(kPendingKey, pending);
}

void SyncCoordinatorService::storeLastSynced()
{
    if (_lastSyncedAt)
        platform::preferences().setValue(kLastSyncedKey, _lastSyncedAt->toMSecsSinceEpoch());
}

// The pending and syncedAt arguments affect only the status sent out, not the members. A restore
// uses this to show the time of a backup before it has become the last synced time. Where they are
// left out, the members are used.
void SyncCoordinatorService::emitState(SyncStatus status, const QString &message, std::optional<bool> pending,
    std::optional<QString> error, std::optional<QDateTime> syncedAt)
{
    SyncStatusState state;
    state.status = status;
    state.message = message;
    state.lastSyncedAt = syncedAt ? syncedAt : _lastSyncedAt;
    state.hasPendingChanges = pending.value_or(_hasPendingChanges);
    state.errorMessage = std::move(error);
    state.lastFailure = _lastError;
    state.signInRequired = _signInRequired;
    // Stored before the signal, so that a slot that reads the last status sees the one being
    // announced.
    _lastStatus = state;
    Q_EMIT statusChanged(state);
}

void SyncCoordinatorService::settleAfterUnrestored()
{
    // The "Restoring..." status would otherwise stay on show over books that never changed.
    emitState(_hasPendingChanges ? SyncStatus::pending : SyncStatus::synced,
        QStringLiteral("Backup not restored - local data unchanged"));
}

// Takes the member by reference and sets it to 0, the value for "not armed", so a repeated cancel
// does nothing.
void SyncCoordinatorService::cancelTimer(SyncScheduler::TimerId &timer)
{
    if (timer != 0 && _deps.scheduler)
        _deps.scheduler->cancel(timer);
    timer = 0;
}

// Each call replaces the earlier timer, so a burst of changes leads to one upload, kDebounceMs
// after the last of them.
void SyncCoordinatorService::armDebounce()
{
    cancelTimer(_debounceTimer);
    _debounceTimer = _deps.scheduler->schedule(kDebounceMs, [this] { triggerSync(SyncTriggerReason::debounce); });
}

void SyncCoordinatorService::armPeriodicCheck()
{
    // The callback schedules the next check itself, whether or not it triggered a sync, which
    // keeps the checks going. It picks up changes still waiting after the retries have run out or
    // after the sign-in was refused.
    _periodicTimer = _deps.scheduler->schedule(kPeriodicCheckMs, [this] {
        if (_hasPendingChanges && !_isSyncing)
            triggerSync(SyncTriggerReason::hardCeiling);
        armPeriodicCheck();
    });
}

QString SyncCoordinatorService::booksSeenKey(const QString &shop)
{
    // The flag is kept per shop: shop "a1" uses "sync_books_seen/a1", and books without a shop use
    // "sync_books_seen/local". One shop's flag therefore does not stop the automatic restore for
    // another.
    return QStringLiteral("sync_books_seen/") + (shop.isEmpty() ? QStringLiteral("local") : shop);
}

QString SyncCoordinatorService::resetKey(const QString &shop)
{
    return QStringLiteral("sync_reset_awaits_upload/") + (shop.isEmpty() ? QStringLiteral("local") : shop);
}

void SyncCoordinatorService::booksResetByUser()
{
    // Two flags work together here. The reset flag makes the following uploads forced until one is
    // confirmed, and the seen flag keeps runAutoRestore() from bringing the erased records back
    // from the cloud.
    platform::preferences().setValue(resetKey(currentShop()), true);
    markBooksSeen();
}

bool SyncCoordinatorService::resetAwaitsUpload() const
{
    return platform::preferences().getBool(resetKey(currentShop()), false);
}

QString SyncCoordinatorService::currentShop() const
{
    return _deps.shopId ? _deps.shopId() : QString();
}

// Reads nothing but the preferences, so it can be asked without a coordinator.
bool SyncCoordinatorService::booksSeenFor(const QString &shop)
{
    return platform::preferences().getBool(booksSeenKey(shop), false);
}

void SyncCoordinatorService::markBooksSeen()
{
    platform::preferences().setValue(booksSeenKey(currentShop()), true);
}

bool SyncCoordinatorService::booksSeen() const
{
    return booksSeenFor(currentShop());
}

void SyncCoordinatorService::readStoredFlags()
{
    const PreferenceStore &prefs = platform::preferences();
    // A change already noted in memory survives a stored false. Likewise, _lastSyncedAt is
    // replaced only if a time is stored.
    _hasPendingChanges = prefs.getBool(kPendingKey, false) || _hasPendingChanges;
    if (const auto stored = prefs.getInt(kLastSyncedKey))
        _lastSyncedAt = QDateTime::fromMSecsSinceEpoch(*stored);
}

Async<void> SyncCoordinatorService::runStartup()
{
    try {
        readStoredFlags();
        const quint64 epoch = _accountEpoch;
        if (_deps.drive)
            co_await _deps.drive->initialize();
        if (epoch != _accountEpoch)
            co_return;
        const bool startsEmpty = co_await booksEmpty();
        if (epoch != _accountEpoch)
            co_return;
        if (startsEmpty) {
            qCDebug(lcBackup)
                << "SyncCoordinatorService: Cold-start detected empty local DB, initiating silent cloud restore...";
            // Not awaited, so startup goes on while the restore runs. As long as it does,
            // runSync() turns away a sync triggered below.
            checkAndAutoRestoreIfEmpty();
        } else {
            markBooksSeen();
        }
        armPeriodicCheck();
        if (hasVpsAuth() || driveConnected()) {
            if (_hasPendingChanges) {
                emitState(SyncStatus::pending,
                    QStringLiteral("Saved locally. Silently syncing to ") + targetName() + QStringLiteral("..."), true);
                triggerSync(SyncTriggerReason::coldBoot);
            } else {
                emitState(SyncStatus::synced, QStringLiteral("All changes saved to ") + targetName(), false);
            }
        } else {
            emitState(SyncStatus::synced, QStringLiteral("Saved locally on this device"));
        }
    } catch (...) {
        // An error during startup ends in the log and is not passed on to whoever waits for
        // start().
        qCWarning(lcBackup) << "SyncCoordinatorService init error:" << backupFailureText(std::current_exception());
    }
}

void SyncCoordinatorService::notifyDataChanged()
{
    // runSync() compares this counter before and after an upload to learn whether the books
    // changed in the meantime.
    ++_changeGeneration;
    setPendingSync(true);
    if (!hasVpsAuth() && !driveConnected()) {
        // Without a target no timer is armed, but the change stays pending in the preferences, so
        // a later sync can still upload it.
        emitState(SyncStatus::offline, QStringLiteral("Saved locally on this device"), true);
        return;
    }
    emitState(SyncStatus::pending,
        QStringLiteral("Saved locally. Silently syncing to ") + targetName() + QStringLiteral("..."), true);
    armDebounce();
    // Unlike the debounce, this timer is not restarted while it is armed. Steady editing could
    // push the debounce back without end; the ceiling still triggers a sync kHardCeilingMs after
    // the first change. The isArmed() test matters because the id stays nonzero after the timer
    // has fired.
    if (_hardCeilingTimer == 0 || !_deps.scheduler->isArmed(_hardCeilingTimer))
        _hardCeilingTimer
            = _deps.scheduler->schedule(kHardCeilingMs, [this] { triggerSync(SyncTriggerReason::hardCeiling); });
}

void SyncCoordinatorService::accountChanged()
{
    const QString shop = currentShop();
    // Compared before the note is cleared below. If shop A's sign-in expired with changes waiting,
    // a sign-out (empty shop) keeps the note, and signing in to A again resumes the upload.
    // Signing in to shop B drops the note without resuming.
    const bool resumeAfterSignIn = !_pendingAtSignInLossFor.isEmpty() && shop == _pendingAtSignInLossFor;
    if (!shop.isEmpty())
        _pendingAtSignInLossFor.clear();
    _signInRequired = false;
    // Coroutines that started under the former account compare their copy with this value and stop
    // before they record results for the new one.
    ++_accountEpoch;
    cancelTimer(_debounceTimer);
    cancelTimer(_hardCeilingTimer);
    cancelTimer(_retryTimer);
    _retryAttempt = 0;
    _lastError.reset();
    // Reset before the read, because readStoredFlags() keeps a pending flag that is already true
    // and a time for which nothing is stored.
    _hasPendingChanges = false;
    _lastSyncedAt.reset();
    readStoredFlags();
    if (resumeAfterSignIn)
        notifyDataChanged();
}

QFuture<bool> SyncCoordinatorService::triggerSync(SyncTriggerReason reason, bool force)
{
    return runSync(reason, force);
}

// Yields true when the upload is confirmed, when there was nothing to do, or when empty books were
// restored instead. It yields false when it was turned away, failed, or lost its account on the
// way. Failures are reported through the status and _lastError, not thrown.
Async<bool> SyncCoordinatorService::runSync(SyncTriggerReason reason, bool force)
{
    const bool forced = force || reason == SyncTriggerReason::manual;
    if (!_hasPendingChanges && !forced)
        co_return true;
    // Turned away rather than queued. The pending flag is left alone, so a later trigger can still
    // upload the changes.
    if (_isSyncing || _autoRestoreRunning) {
        qCDebug(lcBackup).noquote()
            << QStringLiteral("SyncCoordinatorService: Sync already in progress, aborting concurrent trigger (")
                + syncTriggerReasonName(reason) + QStringLiteral(")");
        co_return false;
    }
    const bool vaultOn = hasVpsAuth();
    const bool driveOn = driveConnected();
    if (!vaultOn && !driveOn) {
        emitState(SyncStatus::offline, QStringLiteral("Saved locally on this device"));
        co_return false;
    }
    _isSyncing = true;
    // Both values are taken before the first wait: the generation reveals edits made during the
    // upload, the epoch a change of account.
    const quint64 generationAtStart = _changeGeneration;
    const quint64 epoch = _accountEpoch;
    emitState(SyncStatus::syncing, QStringLiteral("Uploading backup to Cloud Vault..."));

    QString failure;
    bool failureNeedsSignIn = false;
    bool vaultConfirmed = false;
    try {
        const PackagedBackupResult backup = co_await _deps.books->packageBackup();
        // The counts of all kinds are added up, so counts of 12 and 30 give 42. Only a total of 0
        // is treated as empty books.
        qint64 total = 0;
        for (const auto &[kind, count] : backup.recordCounts)
            total += count;
        if (epoch != _accountEpoch) {
            _isSyncing = false;
            co_return false;
        }
        if (total == 0) {
            qCDebug(lcBackup)
                << "SyncCoordinatorService: Local database has 0 records. Refusing to upload empty state. "
                   "Attempting auto-restore instead.";
            // Has to be lowered before runAutoRestore(), which returns false at once while
            // _isSyncing is set. The caller's result is then whether a restore took place.
            _isSyncing = false;
            setPendingSync(true);
            // Whoever asked learns that nothing went up, not that an upload runs.
            emitState(SyncStatus::synced,
                QStringLiteral("Nothing was uploaded: the books hold no records yet, so there is nothing to back up."));
            co_return co_await runAutoRestore();
        }
        markBooksSeen();
        // After a master reset the books hold fewer records than the cloud copy: the user
        // confirmed that shrink when they reset, so the upload says so.
        const bool resetShrink = resetAwaitsUpload();
        const bool forceUpload = forced || resetShrink;
        // The local time is only a starting value. A valid time from the vault replaces it, and a
        // valid one from Drive replaces that in turn.
        QDateTime syncTime = _deps.scheduler->now();
        QString vaultError;
        bool driveConfirmed = false;
        if (vaultOn) {
            // Each target has its own handler, so a failed vault upload does not keep the snapshot
            // from Drive. Only a vault failure can ask for a new sign-in.
            try {
                const VpsFileInfo stored = co_await _deps.vault->uploadSnapshot(
                    forceUpload, backup.recordCounts, backup.zipBytes, backup.zipSha256);
                if (stored.modifiedTime.isValid())
                    syncTime = stored.modifiedTime;
                vaultConfirmed = true;
            } catch (...) {
                vaultError = backupFailureText(std::current_exception());
                failureNeedsSignIn = backupFailureNeedsSignIn(std::current_exception());
                qCDebug(lcBackup).noquote()
                    << QStringLiteral("SyncCoordinatorService: VPS upload notice: ") + vaultError;
            }
        }
        if (driveOn) {
            try {
                const QDateTime driveTime
                    = co_await _deps.drive->uploadSnapshot(forceUpload, backup.recordCounts, backup.zipBytes);
                if (driveTime.isValid())
                    syncTime = driveTime;
                driveConfirmed = true;
            } catch (...) {
                qCDebug(lcBackup).noquote() << QStringLiteral("SyncCoordinatorService: Drive upload notice: ")
                        + backupFailureText(std::current_exception());
            }
        }
        if (epoch != _accountEpoch) {
            _isSyncing = false;
            co_return false;
        }
        // With the vault on, its confirmation alone decides: vault failed and Drive stored counts
        // as a failure and the changes stay pending, while vault stored and Drive failed counts as
        // success. Drive decides only when there is no vault.
        const bool succeeded = vaultOn ? vaultConfirmed : driveConfirmed;
        if (!succeeded) {
            failure = vaultError.isEmpty()
                ? BackupError::state(QStringLiteral("VPS backup is not confirmed. Local changes are still pending."))
                      .textForm()
                : vaultError;
        } else {
            // Removed only after a confirmed upload. After a failure the flag stays, so the retry
            // is forced as well.
            if (resetShrink)
                platform::preferences().remove(resetKey(currentShop()));
            _lastError.reset();
            _signInRequired = false;
            _isSyncing = false;
            _retryAttempt = 0;
            cancelTimer(_retryTimer);
            _lastSyncedAt = syncTime;
            storeLastSynced();
            // The package holds the books as they were when it was made. If the counter was 5 at
            // the start and an edit made it 6, that edit may not be in the upload, so the changes
            // stay pending and a new debounce starts. Only an unchanged counter clears the flag
            // and the timers.
            if (_changeGeneration == generationAtStart) {
                cancelTimer(_debounceTimer);
                cancelTimer(_hardCeilingTimer);
                setPendingSync(false);
                emitState(SyncStatus::synced,
                    vaultConfirmed ? QStringLiteral("All changes saved to Tarvello Cloud")
                                   : QStringLiteral("All changes saved to Google Drive"),
                    false);
            } else {
                setPendingSync(true);
                emitState(SyncStatus::pending, QStringLiteral("Saved locally. Silently syncing new changes..."), true);
                armDebounce();
            }
            qCDebug(lcBackup).noquote() << QStringLiteral(
                                               "SyncCoordinatorService: Cloud sync completed successfully at ")
                    + syncTime.toString(Qt::ISODate);
            co_return true;
        }
    } catch (...) {
        failure = backupFailureText(std::current_exception());
    }
    // Reached by uploads that were not confirmed as well as by thrown errors. A failure that
    // belongs to a former account is dropped, so it neither shows an error nor arms a retry for
    // the new one.
    if (epoch != _accountEpoch) {
        _isSyncing = false;
        co_return false;
    }
    // Set before emitState(), which copies it into the status as lastFailure.
    _lastError = failure;
    _isSyncing = false;
    qCDebug(lcBackup).noquote() << QStringLiteral("SyncCoordinatorService: Sync failed (")
            + syncTriggerReasonName(reason) + QStringLiteral("): ") + failure;
    setPendingSync(true);
    if (failureNeedsSignIn) {
        // Retrying the same sign-in is refused the same way; the periodic check still tries
        // while changes wait, and signing in again uploads them.
        _signInRequired = true;
        // Remembered for accountChanged(), which resumes the upload if the same shop signs in
        // again.
        _pendingAtSignInLossFor = currentShop();
        cancelTimer(_retryTimer);
        emitState(SyncStatus::error,
            QStringLiteral("Sign-in expired - Changes saved locally. Sign in again to resume cloud backups."), true,
            failure);
        co_return false;
    }
    _signInRequired = false;
    // _retryAttempt indexes the delays, so this test keeps the index between 0 and 2. The first
    // failure uses entry 0 and shows "Attempt 1/3", the third uses entry 2 and shows "Attempt
    // 3/3", and a fourth in a row arms no retry. A confirmed upload or a change of account sets
    // the count back to 0.
    if (_retryAttempt >= 3) {
        emitState(
            SyncStatus::error, QStringLiteral("Sync failed - Changes saved locally. Tap to retry."), true, failure);
    } else {
        const qint64 delay = kRetryDelaysMs[_retryAttempt];
        ++_retryAttempt;
        emitState(SyncStatus::error,
            QStringLiteral("Sync failed - Retrying in %1s (Attempt %2/3)").arg(delay / 1000).arg(_retryAttempt), true,
            failure);
        cancelTimer(_retryTimer);
        _retryTimer = _deps.scheduler->schedule(delay, [this] { triggerSync(SyncTriggerReason::retry); });
    }
    co_return false;
}

QFuture<bool> SyncCoordinatorService::checkAndAutoRestoreIfEmpty()
{
    return runAutoRestore();
}

// The bytes are taken by value because the coroutine needs them after its waits, when the caller's
// copy may be gone. The first attempt gives no consent. Only a refusal over another shop, together
// with a question to ask, leads to a second attempt; other refusals, or no question, yield false.
Async<bool> SyncCoordinatorService::restoreBytes(QByteArray bytes, OtherShopQuestion askOtherShop)
{
    QFuture<RestoreResult> restoring = _deps.books->restoreFromZip(bytes, RestoreConsent {});
    RestoreResult result = co_await restoring;
    if (result.restored || result.refusal != RestoreResult::Refusal::OtherShop || !askOtherShop)
        co_return result.restored;
    // The same bytes the user was told about are restored, never a second download.
    QFuture<bool> asking = askOtherShop(bytes);
    if (!co_await asking)
        co_return false;
    QFuture<RestoreResult> agreed = _deps.books->restoreFromZip(bytes, RestoreConsent { .otherShop = true });
    result = co_await agreed;
    co_return result.restored;
}

Async<bool> SyncCoordinatorService::runAutoRestore()
{
    if (_isSyncing || _autoRestoreRunning)
        co_return false;
    // Books this installation once held for this shop and that are empty now were reset
    // or emptied on purpose: the cloud never brings them back by itself.
    if (booksSeen()) {
        qCDebug(lcBackup) << "SyncCoordinatorService: Books were emptied here; no automatic restore.";
        co_return false;
    }
    // Running from here on: a second request while the books are counted yields false.
    _autoRestoreRunning = true;
    const quint64 epoch = _accountEpoch;
    const bool empty = co_await booksEmpty();
    if (!empty) {
        // Every way out from here on has to lower this flag, or later syncs and restores would be
        // turned away.
        _autoRestoreRunning = false;
        if (epoch == _accountEpoch)
            markBooksSeen();
        co_return false;
    }
    const QString shop = _deps.shopId ? _deps.shopId() : QString();

    // Every source that may be restored, newest first: the vault's backup and Drive's live
    // snapshot; archived or branched snapshots only when neither exists.
    struct Candidate
    {
        bool fromVault = false;
        DriveSnapshot drive;
        VpsFileInfo vault;
        QDateTime time() const { return fromVault ? vault.modifiedTime : drive.modifiedTime; }
    };
    QList<Candidate> primary;
    QList<Candidate> archives;
    try {
        if (driveConnected()) {
            qCDebug(lcBackup)
                << "SyncCoordinatorService: Local database is empty, checking Google Drive for backups...";
            // The deadline keeps a listing that hangs from blocking the restore: it then counts as
            // an empty list, and the vault is asked next.
            const QList<DriveSnapshot> snapshots = co_await withSchedulerDeadline(
                this, *_deps.scheduler, _deps.drive->listSnapshots(), kDriveListingMs, QList<DriveSnapshot>());
            if (snapshots.isEmpty())
                qCDebug(lcBackup) << "SyncCoordinatorService: No remote snapshots found in Google Drive AppData.";
            for (const DriveSnapshot &snapshot : snapshots) {
                // A snapshot that names no shop is accepted as a candidate; one that names a
                // different shop is passed over.
                if (!snapshot.shopId.isEmpty() && snapshot.shopId != shop)
                    continue;
                if (snapshot.totalRecords < 1)
                    continue;
                Candidate candidate;
                candidate.drive = snapshot;
                (snapshot.isLive ? primary : archives).append(candidate);
            }
        }
    } catch (...) {
        qCDebug(lcBackup).noquote() << QStringLiteral("SyncCoordinatorService Google Drive auto-restore notice: ")
                + backupFailureText(std::current_exception());
    }
    // Handled apart from Drive, so an error there still leaves the vault's backup as a candidate,
    // and the reverse.
    try {
        if (hasVpsAuth()) {
            const std::optional<VpsFileInfo> stored = co_await _deps.vault->fetchMetadata();
            if (stored && stored->totalRecords >= 1) {
                Candidate candidate;
                candidate.fromVault = true;
                candidate.vault = *stored;
                primary.append(candidate);
            }
        }
    } catch (...) {
        qCDebug(lcBackup).noquote() << QStringLiteral("SyncCoordinatorService VPS auto-restore notice: ")
                + backupFailureText(std::current_exception());
    }
    // A vault backup from 10:05 goes before a Drive snapshot from 10:00. At equal times the one
    // with more records goes first, and if those are equal too, the stable sort keeps the order of
    // insertion, with Drive before the vault.
    const auto newestFirst = [](const Candidate &a, const Candidate &b) {
        if (a.time() != b.time())
            return a.time() > b.time();
        return (a.fromVault ? a.vault.totalRecords : a.drive.totalRecords)
            > (b.fromVault ? b.vault.totalRecords : b.drive.totalRecords);
    };
    std::stable_sort(primary.begin(), primary.end(), newestFirst);
    std::stable_sort(archives.begin(), archives.end(), newestFirst);
    const QList<Candidate> order = primary.isEmpty() ? archives : primary;

    bool tried = false;
    for (const Candidate &candidate : order) {
        if (epoch != _accountEpoch)
            break;
        // Counted again before each candidate, because records may have been entered during the
        // listing or download. Books that are no longer empty end the loop, so the restore does
        // not go over them.
        const bool stillEmpty = co_await booksEmpty();
        if (epoch != _accountEpoch || !stillEmpty)
            break;
        _isSyncing = true;
        tried = true;
        emitState(SyncStatus::syncing,
            candidate.fromVault ? QStringLiteral("Restoring business items & sales from Tarvello Cloud...")
                                : QStringLiteral("Restoring business items & sales from Google Drive..."),
            false, {}, candidate.time());
        bool restored = false;
        try {
            if (candidate.fromVault) {
                const std::optional<QByteArray> bytes = co_await _deps.vault->downloadLatestSnapshot();
                if (bytes)
                    restored = co_await restoreBytes(*bytes);
            } else {
                const QByteArray bytes = co_await _deps.drive->downloadSnapshot(candidate.drive);
                restored = co_await restoreBytes(bytes);
            }
        } catch (...) {
            qCDebug(lcBackup).noquote() << (candidate.fromVault
                                                   ? QStringLiteral("SyncCoordinatorService VPS auto-restore notice: ")
                                                   : QStringLiteral(
                                                       "SyncCoordinatorService Google Drive auto-restore notice: "))
                    + backupFailureText(std::current_exception());
        }
        _isSyncing = false;
        // A refusal, an error or a missing download moves on to the next, older candidate.
        if (!restored)
            continue;
        _lastSyncedAt = candidate.time();
        setPendingSync(false);
        storeLastSynced();
        markBooksSeen();
        emitState(SyncStatus::synced,
            candidate.fromVault ? QStringLiteral("All business data restored from Cloud successfully")
                                : QStringLiteral("All business data restored successfully"),
            false);
        // Both flags are down before dataReloaded() is called, so a sync requested from that
        // callback is not turned away.
        _autoRestoreRunning = false;
        if (_deps.dataReloaded)
            _deps.dataReloaded();
        co_return true;
    }
    _autoRestoreRunning = false;
    // Every candidate was refused, failed or given up: the books are as they were.
    if (tried)
        settleAfterUnrestored();
    co_return false;
}

QFuture<bool> SyncCoordinatorService::restoreFromCloudVault(OtherShopQuestion askOtherShop)
{
    return runVaultRestore(std::move(askOtherShop));
}

// The restore a user asks for: unlike runAutoRestore(), it does not require empty or unseen books.
// It yields false when it is turned away, refused or declined, and throws when the backup is
// missing or a step fails.
Async<bool> SyncCoordinatorService::runVaultRestore(OtherShopQuestion askOtherShop)
{
    if (_isSyncing || _autoRestoreRunning)
        co_return false;
    QString failure;
    try {
        const std::optional<VpsFileInfo> stored = co_await _deps.vault->fetchMetadata();
        // Thrown inside the try block on purpose: the handler below turns it into the error status
        // and a described error, like a failed download.
        if (!stored || stored->totalRecords <= 0)
            throw BackupError::plain(QStringLiteral("No cloud backup found on VPS for this store account."));
        _isSyncing = true;
        emitState(SyncStatus::syncing,
            QStringLiteral("Downloading and restoring from Cloud Vault (")
                + countedText(stored->totalRecords, QStringLiteral("record"), QStringLiteral("records"))
                + QStringLiteral(")..."),
            false, {}, stored->modifiedTime);
        const std::optional<QByteArray> bytes = co_await _deps.vault->downloadLatestSnapshot();
        if (!bytes)
            throw BackupError::plain(QStringLiteral("Failed to download backup archive from Cloud Vault."));
        // No sync starts while the user is asked: the books are not theirs to upload yet.
        const bool restored = co_await restoreBytes(*bytes, askOtherShop);
        _isSyncing = false;
        if (!restored) {
            // A declined or refused restore is not an error, so the status goes back to pending or
            // synced and nothing is thrown.
            settleAfterUnrestored();
            co_return false;
        }
        _lastSyncedAt = stored->modifiedTime;
        setPendingSync(false);
        storeLastSynced();
        markBooksSeen();
        emitState(SyncStatus::synced, QStringLiteral("All business data restored from Cloud Vault"), false);
        if (_deps.dataReloaded)
            _deps.dataReloaded();
        co_return true;
    } catch (...) {
        failure = backupFailureText(std::current_exception());
    }
    _isSyncing = false;
    emitState(SyncStatus::error, QStringLiteral("Cloud Vault restore failed: ") + failure, false, failure);
    throw BackupError::described(failure);
}

QFuture<bool> SyncCoordinatorService::syncBeforeExit()
{
    return runExitSync();
}

// True means that closing loses nothing the cloud still lacks: either no changes are pending or
// the books are empty. If a sync is already running, it is not awaited, and the answer rests on
// the flag as it stands.
Async<bool> SyncCoordinatorService::runExitSync()
{
    // The result is ignored because the pending flag, read next, also shows edits made during the
    // upload.
    if (_hasPendingChanges && !_isSyncing && (hasVpsAuth() || driveConnected()))
        co_await runSync(SyncTriggerReason::exit, false);
    if (!_hasPendingChanges)
        co_return true;
    co_return co_await booksEmpty();
}

Async<bool> SyncCoordinatorService::booksEmpty()
{
    // Counted on a worker: the count waits out a running restore or posting.
    try {
        const QFuture<bool> counting = _deps.books->isDatabaseEmpty();
        co_return co_await counting;
    } catch (...) {
        qCWarning(lcBackup) << "SyncCoordinatorService: the books could not be counted:"
                            << backupFailureText(std::current_exception());
        // A failed count is answered as "not empty", so no automatic restore starts over books
        // whose content is unknown.
        co_return false;
    }
}

} // namespace tarvello
