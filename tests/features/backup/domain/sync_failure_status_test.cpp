// What the coordinator says while uploads fail, how a refused sign-in differs from a
// server that is down, and how the first upload after a master reset gets through.
#include "sync_test_doubles.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tarvello;
using namespace tarvello::test;

namespace {

struct FailureCase
{
    const char *name;
    bool refusesSignIn;
    bool serverDown;
    bool signInRequired;
    const char *messageStart;
    int uploadsInFiveMinutes; // the first one included
};

class SyncFailureStatusTest : public PlatformTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(SyncFailureStatusTest, AFailingUploadStaysOnShowUntilOneSucceeds)
{
    const FailureCase &row = GetParam();
    SyncRig rig;
    rig.vault->refusesSignIn = row.refusesSignIn;
    rig.vault->failing = row.serverDown;
    SyncCoordinatorService &sync = rig.start();
    sync.notifyDataChanged();
    rig.scheduler->advanceMs(60'000);
    ASSERT_EQ(rig.vault->uploadsAtMs.size(), 1);
    const SyncStatusState failed = rig.states.constLast();
    EXPECT_EQ(failed.status, SyncStatus::error);
    EXPECT_TRUE(failed.message.startsWith(QString::fromUtf8(row.messageStart))) << failed.message.toStdString();
    EXPECT_EQ(failed.signInRequired, row.signInRequired);
    EXPECT_EQ(failed.lastFailure, sync.lastError());
    ASSERT_TRUE(failed.lastFailure.has_value());

    // A sale meanwhile is pending, but the failure does not leave the status.
    sync.notifyDataChanged();
    const SyncStatusState pending = rig.states.constLast();
    EXPECT_EQ(pending.status, SyncStatus::pending);
    EXPECT_EQ(pending.lastFailure, failed.lastFailure);
    EXPECT_EQ(pending.signInRequired, row.signInRequired);

    // A server that is down is retried; a refused sign-in is not hammered, only the
    // sale's own debounce asks once more.
    rig.scheduler->advanceMs(200'000);
    EXPECT_EQ(rig.vault->uploadsAtMs.size(), row.uploadsInFiveMinutes);

    rig.vault->refusesSignIn = false;
    rig.vault->failing = false;
    sync.triggerSync(SyncTriggerReason::manual);
    drainEvents();
    const SyncStatusState healthy = rig.states.constLast();
    EXPECT_EQ(healthy.status, SyncStatus::synced);
    EXPECT_FALSE(healthy.lastFailure.has_value());
    EXPECT_FALSE(healthy.signInRequired);
    EXPECT_FALSE(sync.signInRequired());
}

INSTANTIATE_TEST_SUITE_P(Failures, SyncFailureStatusTest,
    ::testing::Values(
        // Uploads at 60 s and at the second sale's debounce (120 s) only.
        FailureCase { "SignInRefused", true, false, true, "Sign-in expired - Changes saved locally.", 2 },
        // 60 s, retries at +10, +30 and +90 s, then the final text.
        FailureCase { "ServerDown", false, true, false, "Sync failed - Retrying in 10s", 5 }),
    [](const auto &row) { return std::string(row.param.name); });

class SyncSignInAgainTest : public PlatformTest
{
};

TEST_F(SyncSignInAgainTest, SigningInAgainUploadsWhatWaitedThoughSigningOutForgotIt)
{
    SyncRig rig;
    rig.vault->refusesSignIn = true;
    SyncCoordinatorService &sync = rig.start();
    sync.notifyDataChanged();
    rig.scheduler->advanceMs(60'000);
    ASSERT_TRUE(sync.signInRequired());

    // Signing out forgets the pending flag with the account's preferences.
    rig.shop.clear();
    platform::preferences().remove(SyncCoordinatorService::kPendingKey);
    sync.accountChanged();
    EXPECT_FALSE(sync.hasPendingChanges());
    EXPECT_FALSE(sync.signInRequired());

    rig.vault->refusesSignIn = false;
    rig.shop = QStringLiteral("shop-a");
    sync.accountChanged();
    EXPECT_TRUE(sync.hasPendingChanges());
    rig.scheduler->advanceMs(60'000);
    EXPECT_EQ(rig.vault->uploadsAtMs.size(), 2);
    EXPECT_FALSE(sync.hasPendingChanges());
    EXPECT_EQ(rig.states.constLast().message, QStringLiteral("All changes saved to Tarvello Cloud"));
}

TEST_F(SyncSignInAgainTest, SigningInToAnotherShopDoesNotUploadTheFormerShopsWait)
{
    SyncRig rig;
    rig.vault->refusesSignIn = true;
    SyncCoordinatorService &sync = rig.start();
    sync.notifyDataChanged();
    rig.scheduler->advanceMs(60'000);
    platform::preferences().remove(SyncCoordinatorService::kPendingKey);
    rig.vault->refusesSignIn = false;
    rig.shop = QStringLiteral("shop-b");
    sync.accountChanged();
    EXPECT_FALSE(sync.hasPendingChanges());
    rig.scheduler->advanceMs(120'000);
    EXPECT_EQ(rig.vault->uploadsAtMs.size(), 1);
}

class SyncMasterResetTest : public PlatformTest
{
};

TEST_F(SyncMasterResetTest, TheFirstUploadAfterAMasterResetReplacesTheCloudCopyOnce)
{
    SyncRig rig;
    rig.vault->failing = true;
    {
        SyncCoordinatorService &sync = rig.start();
        sync.booksResetByUser();
        EXPECT_TRUE(sync.resetAwaitsUpload());
        sync.notifyDataChanged();
        rig.scheduler->advanceMs(60'000);
        // Refused for another reason: the confirmation waits for the next start.
        EXPECT_EQ(rig.vault->forcedFlags, QList<bool>({ true }));
        EXPECT_TRUE(sync.resetAwaitsUpload());
    }
    rig.coordinator.reset();
    rig.vault->failing = false;
    SyncCoordinatorService &sync = rig.start(); // changes were left pending: cold boot
    drainEvents();
    EXPECT_EQ(rig.vault->forcedFlags, QList<bool>({ true, true }));
    EXPECT_FALSE(sync.resetAwaitsUpload());
    sync.notifyDataChanged();
    rig.scheduler->advanceMs(60'000);
    EXPECT_EQ(rig.vault->forcedFlags, QList<bool>({ true, true, false }));
}

} // namespace
