/*
 * Simulates time, local books, vault and Drive so that a sync runs on one thread without waiting
 * or network. Tests set switches on the doubles, start the coordinator through the rig and move
 * the virtual clock, which fires due timers and then runs the posted continuations. Vault and
 * Drive stamp each upload with the scheduler's elapsed time, so tests can compare exact moments.
 * Answers are ready at once unless a switch holds them, and held ones finish through a release
 * call. The doubles must be set up before the start if the coordinator's first steps depend on
 * them.
 */
#include "sync_test_doubles.h"

#include "features/backup/data/backup_error.h"

#include <QtCore/QCoreApplication>

namespace tarvello::test {

void drainEvents()
{
    // One continuation may post another, so a single pass is not enough. The fixed number of
    // rounds keeps events that repost themselves from hanging the test.
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The start time is read through the member because the parameter has already been moved from.
// This relies on the clock being declared before the start time.
FakeSyncScheduler::FakeSyncScheduler(std::shared_ptr<ManualClock> clock)
    : _clock(std::move(clock))
    , _start(_clock->now())
{ }

// The due time is absolute, counted from the virtual now. A delay of 0 still waits for the next
// advance, even one of 0 ms.
SyncScheduler::TimerId FakeSyncScheduler::schedule(qint64 delayMs, std::function<void()> callback)
{
    const TimerId id = _next++;
    _timers.emplace(id, Timer { _clock->now().addMSecs(delayMs), std::move(callback) });
    return id;
}

// Jumps from one due timer to the next instead of moving in small steps. Timers that callbacks arm
// on the way also fire in this call if they fall due by the target.
void FakeSyncScheduler::advanceMs(qint64 ms)
{
    const QDateTime target = _clock->now().addMSecs(ms);
    // Continuations already posted may arm or cancel timers, so they run before the first search.
    drainEvents();
    while (true) {
        auto first = _timers.end();
        for (auto it = _timers.begin(); it != _timers.end(); ++it) {
            // A timer due exactly at the target fires. The strict comparison lets the lower id win
            // a tie, so two timers due at 60 s run in the order they were scheduled.
            if (it->second.due <= target && (first == _timers.end() || it->second.due < first->second.due))
                first = it;
        }
        if (first == _timers.end())
            break;
        // The callback must see its own due time: a timer firing at 60 s that schedules 10 s more
        // gets 70 s, not the target plus 10 s.
        _clock->set(first->second.due);
        const std::function<void()> callback = std::move(first->second.callback);
        // Erased before the call, so the timer no longer counts as armed while its callback runs,
        // and the callback may schedule or cancel without disturbing this entry.
        _timers.erase(first);
        callback();
        drainEvents();
    }
    _clock->set(target);
    drainEvents();
}

QFuture<PackagedBackupResult> FakeBooks::packageBackup()
{
    ++packages;
    PackagedBackupResult result;
    result.zipBytes = "local-zip";
    result.zipSha256 = "digest-of-local-zip";
    // Sales are fixed at 0, so setting items to 0 makes the books hold no records at all.
    result.recordCounts = { { QStringLiteral("items"), items }, { QStringLiteral("sales"), 0 } };
    return QtFuture::makeReadyFuture(result);
}

// The shop check comes first: without consent another shop's backup is refused with a reason. With
// refuseRestore set, the result is simply not restored and carries no refusal reason from here. A
// successful restore also makes the books non-empty.
QFuture<RestoreResult> FakeBooks::restoreFromZip(const QByteArray &bytes, RestoreConsent consent)
{
    RestoreResult result;
    result.shopId = otherShop;
    if (!otherShop.isEmpty() && !consent.otherShop) {
        result.refusal = RestoreResult::Refusal::OtherShop;
        result.message = QStringLiteral("This backup belongs to another shop (%1).").arg(otherShop);
    } else if (!refuseRestore) {
        restored.append(bytes);
        result.restored = true;
        empty = false;
    }
    return QtFuture::makeReadyFuture(result);
}

QFuture<bool> FakeBooks::isDatabaseEmpty()
{
    ++emptinessChecks;
    if (!holdCounts)
        return QtFuture::makeReadyFuture(empty);
    // A held count takes its answer at release, so a test can change the empty flag in between.
    auto held = std::make_shared<QPromise<bool>>();
    held->start();
    heldCounts.append(held);
    return held->future();
}

void FakeBooks::releaseCounts()
{
    holdCounts = false;
    // The flag is lowered and the list emptied before any promise finishes, so a count requested
    // in response is answered at once and cannot alter the list being walked.
    const auto held = std::move(heldCounts);
    heldCounts.clear();
    for (const auto &count : held) {
        count->addResult(empty);
        count->finish();
    }
}

QFuture<VpsFileInfo> FakeVault::uploadSnapshot(
    bool force, const BackupRecordCounts &, const QByteArray &, const QByteArray &zipSha256)
{
    // Recorded before the outcome is chosen, so held, refused and failed attempts all appear.
    // Holding takes precedence over a refused sign-in, and that over a plain failure.
    uploadsAtMs.append(_scheduler.elapsedMs());
    forcedFlags.append(force);
    digests.append(zipSha256);
    if (holdUploads) {
        _held = std::make_shared<QPromise<VpsFileInfo>>();
        _held->start();
        return _held->future();
    }
    if (refusesSignIn) {
        return QtFuture::makeExceptionalFuture<VpsFileInfo>(std::make_exception_ptr(
            BackupError::needingSignIn(BackupError::plain(QStringLiteral("Your sign-in has expired.")))));
    }
    if (failing) {
        return QtFuture::makeExceptionalFuture<VpsFileInfo>(
            std::make_exception_ptr(BackupError::plain(QStringLiteral("VPS Backup Upload failed (503): unavailable"))));
    }
    VpsFileInfo info;
    info.modifiedTime = _scheduler.now();
    return QtFuture::makeReadyFuture(info);
}

void FakeVault::releaseHeld(bool confirmed)
{
    if (!_held)
        return;
    // Taken out of the member first, so a new upload started by the continuation can be held in
    // its own promise.
    const auto held = std::move(_held);
    if (confirmed) {
        VpsFileInfo info;
        info.modifiedTime = _scheduler.now();
        held->addResult(info);
    } else {
        held->setException(std::make_exception_ptr(BackupError::plain(QStringLiteral("held upload failed"))));
    }
    held->finish();
    drainEvents();
}

QFuture<std::optional<VpsFileInfo>> FakeVault::fetchMetadata()
{
    // An unavailable vault reports no metadata even when a stored file is set, while the download
    // below looks only at the stored file.
    return QtFuture::makeReadyFuture(available ? stored : std::nullopt);
}

QFuture<std::optional<QByteArray>> FakeVault::downloadLatestSnapshot()
{
    return QtFuture::makeReadyFuture(stored ? std::optional<QByteArray>(storedBytes) : std::nullopt);
}

QFuture<void> FakeDrive::initialize()
{
    ++initializations;
    return QtFuture::makeReadyFuture();
}

QFuture<QDateTime> FakeDrive::uploadSnapshot(bool, const BackupRecordCounts &, const QByteArray &)
{
    uploadsAtMs.append(_scheduler.elapsedMs());
    if (failing) {
        return QtFuture::makeExceptionalFuture<QDateTime>(
            std::make_exception_ptr(BackupError::described(QStringLiteral("Drive quota exceeded"))));
    }
    return QtFuture::makeReadyFuture(_scheduler.now());
}

QFuture<QList<DriveSnapshot>> FakeDrive::listSnapshots()
{
    if (silentListing) {
        // The promise is kept in a member because destroying an unfinished QPromise cancels its
        // future, which would count as an answer.
        _silent = std::make_shared<QPromise<QList<DriveSnapshot>>>();
        _silent->start();
        return _silent->future();
    }
    return QtFuture::makeReadyFuture(snapshots);
}

QFuture<QByteArray> FakeDrive::downloadSnapshot(const DriveSnapshot &snapshot)
{
    if (failingDownloads) {
        return QtFuture::makeExceptionalFuture<QByteArray>(
            std::make_exception_ptr(BackupError::described(QStringLiteral("Drive download interrupted"))));
    }
    // The file id becomes part of the bytes, so a test can tell which snapshot was restored: id
    // "a" gives "drive:a".
    return QtFuture::makeReadyFuture(QByteArray(QByteArray("drive:") + snapshot.fileId.toUtf8()));
}

// The start date is fixed, so runs do not depend on the real time. Vault and Drive hold a
// reference to the scheduler, which must therefore be made before them.
SyncRig::SyncRig()
    : clock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0))))
    , scheduler(std::make_shared<FakeSyncScheduler>(clock))
    , books(std::make_shared<FakeBooks>())
    , vault(std::make_shared<FakeVault>(*scheduler))
    , drive(std::make_shared<FakeDrive>(*scheduler))
{ }

SyncRig::~SyncRig()
{
    // Members are destroyed in reverse order, so the status list would go before the coordinator
    // that appends to it. Resetting here keeps the list and the doubles alive while it shuts down
    // and the last events run.
    coordinator.reset();
    drainEvents();
}

SyncCoordinatorDeps SyncRig::deps()
{
    SyncCoordinatorDeps made;
    made.scheduler = scheduler;
    made.books = books;
    made.vault = vault;
    made.drive = drive;
    // Reads the shop at each call, so a test can switch accounts by changing the rig's field.
    made.shopId = [this] { return shop; };
    made.dataReloaded = [this] { ++reloads; };
    return made;
}

SyncCoordinatorService &SyncRig::start()
{
    coordinator = std::make_unique<SyncCoordinatorService>(deps());
    // Connected before the start, otherwise the statuses published while starting would be missed.
    QObject::connect(coordinator.get(), &SyncCoordinatorService::statusChanged, coordinator.get(),
        [this](const SyncStatusState &state) { states.append(state); });
    coordinator->start();
    // Lets the work begun by the start, such as a cold boot upload, finish before the test goes
    // on.
    drainEvents();
    return *coordinator;
}

QStringList SyncRig::messages() const
{
    QStringList texts;
    for (const SyncStatusState &state : states)
        texts.append(state.message);
    return texts;
}

} // namespace tarvello::test
