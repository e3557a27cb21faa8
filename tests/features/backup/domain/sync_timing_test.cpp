// When the coordinator uploads: quiet time, ceiling, periodic check, retries, overlaps.
#include "sync_test_doubles.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class SyncTimingTest : public PlatformTest
{
protected:
    // A new rig for each test, not yet started, so a test can still change the doubles or the
    // stored flags first.
    SyncRig rig;
};

// Changes come at 0, 20, ... 180 s, and each one restarts the quiet minute. The loop ends at 200
// s, only 20 s after the last change, so nothing has been uploaded yet.
TEST_F(SyncTimingTest, ABurstOfChangesUploadsOnceAQuietMinuteAfterTheLast)
{
    SyncCoordinatorService &sync = rig.start();
    for (int change = 0; change < 10; ++change) {
        sync.notifyDataChanged();
        rig.scheduler->advanceMs(20'000);
    }
    EXPECT_TRUE(rig.vault->uploadsAtMs.isEmpty());
    // From 200 s to 240 s, which is exactly 60 s after the last change.
    rig.scheduler->advanceMs(40'000);
    EXPECT_EQ(rig.vault->uploadsAtMs, QList<qint64>({ 240'000 })); // last change at 180 s
    EXPECT_FALSE(sync.hasPendingChanges());
    EXPECT_EQ(rig.messages().constLast(), QStringLiteral("All changes saved to Tarvello Cloud"));
    // The default is true, so a flag that was never written would fail here as well.
    EXPECT_FALSE(platform::preferences().getBool(SyncCoordinatorService::kPendingKey, true));
    // The fake vault answers without moving the clock, so the current time is still the moment of
    // the upload.
    EXPECT_EQ(platform::preferences().getInt(SyncCoordinatorService::kLastSyncedKey, 0),
        rig.clock->now().toMSecsSinceEpoch());
    // An hour spans twelve periodic checks of 300 s, and none of them may upload without a pending
    // change.
    rig.scheduler->advanceMs(3'600'000);
    EXPECT_EQ(rig.vault->uploadsAtMs.size(), 1); // nothing pending: no more uploads
}

// With a change every 30 s the quiet minute never ends, so only the ceiling can upload. It counts
// 300 s from the first change of a burst: the upload at 300 s closes one burst, and the change
// that follows at 300 s opens the next, due at 600 s.
TEST_F(SyncTimingTest, ChangesThatNeverPauseUploadAtTheCeilingOfEachBurst)
{
    SyncCoordinatorService &sync = rig.start();
    for (int step = 0; step < 30; ++step) { // a change every 30 s for 15 minutes
        sync.notifyDataChanged();
        rig.scheduler->advanceMs(30'000);
    }
    EXPECT_EQ(rig.vault->uploadsAtMs, QList<qint64>({ 300'000, 600'000, 900'000 }));
}

TEST_F(SyncTimingTest, WithoutATargetChangesStayLocalAndThePeriodicCheckSaysSo)
{
    rig.vault->available = false;
    SyncCoordinatorService &sync = rig.start();
    EXPECT_EQ(rig.messages(), QStringList({ QStringLiteral("Saved locally on this device") }));
    // Taken after the start, so the periodic check is already counted and only timers armed by the
    // change could raise the number.
    const int timersBefore = rig.scheduler->armedCount();
    sync.notifyDataChanged();
    EXPECT_EQ(rig.states.constLast().status, SyncStatus::offline);
    EXPECT_EQ(rig.states.constLast().message, QStringLiteral("Saved locally on this device"));
    EXPECT_EQ(rig.scheduler->armedCount(), timersBefore); // no debounce, no ceiling
    // Drops the statuses of the start and the change, so the count below covers just the checks at
    // 300, 600 and 900 s. The last one counts because a timer due at the target fires.
    rig.states.clear();
    rig.scheduler->advanceMs(900'000);
    EXPECT_EQ(rig.states.size(), 3); // one offline status per 300 s check
    for (const SyncStatusState &state : rig.states)
        EXPECT_EQ(state.message, QStringLiteral("Saved locally on this device"));
    EXPECT_TRUE(sync.hasPendingChanges());
}

TEST_F(SyncTimingTest, FailuresRetryAfterTenThirtyAndNinetySecondsThenWait)
{
    rig.vault->failing = true;
    SyncCoordinatorService &sync = rig.start();
    sync.notifyDataChanged();
    rig.scheduler->advanceMs(60'000);
    // Each delay runs from the failure before it: 60 + 10 = 70 s, + 30 = 100 s, + 90 = 190 s. The
    // step ends right on the third retry and before the first periodic check at 300 s.
    rig.scheduler->advanceMs(10'000 + 30'000 + 90'000);
    EXPECT_EQ(rig.vault->uploadsAtMs, QList<qint64>({ 60'000, 70'000, 100'000, 190'000 }));
    QStringList errors;
    for (const SyncStatusState &state : rig.states) {
        if (state.status == SyncStatus::error)
            errors.append(state.message);
    }
    EXPECT_EQ(errors,
        QStringList({ QStringLiteral("Sync failed - Retrying in 10s (Attempt 1/3)"),
            QStringLiteral("Sync failed - Retrying in 30s (Attempt 2/3)"),
            QStringLiteral("Sync failed - Retrying in 90s (Attempt 3/3)"),
            QStringLiteral("Sync failed - Changes saved locally. Tap to retry.") }));
    EXPECT_EQ(
        rig.states.constLast().errorMessage, QStringLiteral("Exception: VPS Backup Upload failed (503): unavailable"));
    EXPECT_EQ(sync.lastError(), QStringLiteral("Exception: VPS Backup Upload failed (503): unavailable"));

    // A success resets the count: the next failure starts at 10 s again.
    rig.vault->failing = false;
    QFuture<bool> manual = sync.triggerSync(SyncTriggerReason::manual);
    // The result call blocks until the future is finished, and the continuations run on this same
    // thread, so they must be drained first.
    drainEvents();
    EXPECT_TRUE(manual.result());
    EXPECT_EQ(sync.lastError(), std::nullopt);
    EXPECT_EQ(sync.retryAttempt(), 0);
    // The change comes at 190 s, so the upload fails at 250 s. Without the reset this failure
    // would show the final "Tap to retry" text instead of attempt 1.
    rig.vault->failing = true;
    sync.notifyDataChanged();
    rig.scheduler->advanceMs(60'000);
    EXPECT_EQ(rig.states.constLast().message, QStringLiteral("Sync failed - Retrying in 10s (Attempt 1/3)"));
}

TEST_F(SyncTimingTest, AChangeDuringASyncStaysPendingAndReArmsTheQuietTime)
{
    SyncCoordinatorService &sync = rig.start();
    sync.notifyDataChanged();
    // The hold keeps the upload started at 60 s in flight, which leaves room for a change in the
    // middle of it.
    rig.vault->holdUploads = true;
    rig.scheduler->advanceMs(60'000);
    ASSERT_TRUE(sync.isSyncing());
    sync.notifyDataChanged();
    // Lowered before the release, otherwise the follow-up upload would be held too and the change
    // would stay pending.
    rig.vault->holdUploads = false;
    rig.vault->releaseHeld(true);
    EXPECT_FALSE(sync.isSyncing());
    // The confirmed upload covers only what was packed before the second change, so it may not
    // clear the flag for that change.
    EXPECT_TRUE(sync.hasPendingChanges());
    EXPECT_EQ(rig.messages().constLast(), QStringLiteral("Saved locally. Silently syncing new changes..."));
    rig.scheduler->advanceMs(60'000);
    // The second change came at 60 s, so its own quiet minute ends at 120 s.
    EXPECT_EQ(rig.vault->uploadsAtMs, QList<qint64>({ 60'000, 120'000 }));
    EXPECT_FALSE(sync.hasPendingChanges());
}

TEST_F(SyncTimingTest, AManualSyncWithNothingPendingUploadsForced)
{
    SyncCoordinatorService &sync = rig.start();
    ASSERT_FALSE(sync.hasPendingChanges());
    // An automatic trigger with nothing pending reports success without touching the vault, while
    // a manual one uploads anyway and passes force as true.
    QFuture<bool> late = sync.triggerSync(SyncTriggerReason::debounce);
    drainEvents();
    EXPECT_TRUE(late.result());
    EXPECT_TRUE(rig.vault->uploadsAtMs.isEmpty());
    QFuture<bool> manual = sync.triggerSync(SyncTriggerReason::manual);
    drainEvents();
    EXPECT_TRUE(manual.result());
    EXPECT_EQ(rig.vault->forcedFlags, QList<bool>({ true }));
    // The vault gets the packer's digest of the file, not one made again.
    EXPECT_EQ(rig.vault->digests, QList<QByteArray>({ "digest-of-local-zip" }));
}

TEST_F(SyncTimingTest, AManualSyncOfEmptyBooksSaysNothingWasUploaded)
{
    SyncCoordinatorService &sync = rig.start();
    rig.books->items = 0;
    // A separate list connected after the start, so the assertions see only what the manual sync
    // publishes.
    QList<SyncStatusState> published;
    QObject::connect(&sync, &SyncCoordinatorService::statusChanged, &sync,
        [&published](const SyncStatusState &state) { published.append(state); });
    QFuture<bool> manual = sync.triggerSync(SyncTriggerReason::manual);
    drainEvents();
    EXPECT_TRUE(rig.vault->uploadsAtMs.isEmpty());
    // Guards the calls to last() below, which need a non-empty list.
    ASSERT_FALSE(published.isEmpty());
    // Not "Uploading backup to Cloud Vault...": that is not what happened.
    EXPECT_NE(published.last().status, SyncStatus::syncing);
    EXPECT_EQ(published.last().message,
        QStringLiteral("Nothing was uploaded: the books hold no records yet, so there is nothing to back up."));
}

TEST_F(SyncTimingTest, AQuietTimeTriggerDuringAManualSyncIsRefused)
{
    SyncCoordinatorService &sync = rig.start();
    rig.vault->holdUploads = true;
    QFuture<bool> manual = sync.triggerSync(SyncTriggerReason::manual);
    drainEvents();
    ASSERT_TRUE(sync.isSyncing());
    // Makes something pending, so the refusal below comes from the running sync and not from a
    // lack of work.
    sync.notifyDataChanged();
    QFuture<bool> refused = sync.triggerSync(SyncTriggerReason::debounce);
    drainEvents();
    // False means refused, unlike the true that the same trigger gives when nothing is pending.
    EXPECT_FALSE(refused.result());
    rig.vault->holdUploads = false;
    rig.vault->releaseHeld(true);
    EXPECT_TRUE(manual.result());
    EXPECT_TRUE(sync.hasPendingChanges()); // the change came during the manual sync
    rig.scheduler->advanceMs(60'000);
    // The manual upload ran at 0 s. The refused trigger loses nothing, since the change still
    // uploads once its quiet minute is over.
    EXPECT_EQ(rig.vault->uploadsAtMs.size(), 2);
    EXPECT_FALSE(sync.hasPendingChanges());
}

TEST_F(SyncTimingTest, AFlagKeptAcrossARestartUploadsAtColdBoot)
{
    // Must be stored before the start, which is when the flag of an earlier run is picked up.
    platform::preferences().setValue(SyncCoordinatorService::kPendingKey, true);
    SyncCoordinatorService &sync = rig.start();
    EXPECT_EQ(rig.messages().value(0), QStringLiteral("Saved locally. Silently syncing to Tarvello Cloud Vault..."));
    // The clock has not been advanced, so the upload at 0 s comes from the start itself and not
    // from a quiet time.
    EXPECT_EQ(rig.vault->uploadsAtMs, QList<qint64>({ 0 }));
    EXPECT_FALSE(sync.hasPendingChanges());
    EXPECT_EQ(rig.drive->initializations, 1);
}

TEST_F(SyncTimingTest, AnotherAccountNeverUploadsOnTheLastAccountsFlag)
{
    SyncCoordinatorService &sync = rig.start();
    sync.notifyDataChanged(); // account A's change, not yet uploaded
    // Signing out removes the stored flags; account B signs in.
    platform::preferences().remove(SyncCoordinatorService::kPendingKey);
    platform::preferences().remove(SyncCoordinatorService::kLastSyncedKey);
    rig.shop = QStringLiteral("shop-b");
    // Called after the flags and the shop have changed, so the coordinator finds the new account's
    // state in place.
    sync.accountChanged();
    EXPECT_FALSE(sync.hasPendingChanges());
    // Account A's quiet minute would end at 60 s and its ceiling at 300 s, both well within this
    // hour, so a timer left armed would show up as an upload.
    rig.scheduler->advanceMs(3'600'000);
    EXPECT_TRUE(rig.vault->uploadsAtMs.isEmpty());
}

TEST_F(SyncTimingTest, ASyncOfTheLastAccountDoesNotClearTheNextAccountsFlag)
{
    SyncCoordinatorService &sync = rig.start();
    sync.notifyDataChanged();
    rig.vault->holdUploads = true;
    rig.scheduler->advanceMs(60'000);
    ASSERT_TRUE(sync.isSyncing());
    // Stored while A's upload is still held, so that upload finishes with B's flag already in
    // place.
    platform::preferences().setValue(SyncCoordinatorService::kPendingKey, true); // B's own flag
    rig.shop = QStringLiteral("shop-b");
    sync.accountChanged();
    // Holding stays switched on, so an upload begun after this release would be held in its turn
    // and could not clear the flag by succeeding.
    rig.vault->releaseHeld(true);
    EXPECT_TRUE(sync.hasPendingChanges());
    // The stored flag is checked besides the one in memory, since a restart would rely on it. The
    // default is false, so a removed key fails too.
    EXPECT_TRUE(platform::preferences().getBool(SyncCoordinatorService::kPendingKey, false));
}

} // namespace
