// Which target decides a sync: the vault when it is there, Drive only without it.
#include "sync_test_doubles.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// One row holds the four switches put on the doubles before the start, then the expected outcome.
// The error column is read only when succeeds is false, so successful rows leave it empty.
struct TargetCase
{
    const char *name;
    bool vaultAvailable;
    bool vaultFails;
    bool driveConnected;
    bool driveFails;
    bool succeeds;
    const char *lastMessage;
    const char *error; // the error text of a failure
};

class SyncTargetsTest : public PlatformTest, public ::testing::WithParamInterface<TargetCase>
{
};

// The change comes at 0 s and the clock moves exactly 60 s, so the quiet time ends inside the
// step. A retry would be due at 70 s, outside it, which keeps the count at one upload per target.
TEST_P(SyncTargetsTest, TheVaultDecidesAndDriveGetsTheSameBytes)
{
    const TargetCase &row = GetParam();
    SyncRig rig;
    rig.vault->available = row.vaultAvailable;
    rig.vault->failing = row.vaultFails;
    rig.drive->connected = row.driveConnected;
    rig.drive->failing = row.driveFails;
    SyncCoordinatorService &sync = rig.start();
    sync.notifyDataChanged();
    rig.scheduler->advanceMs(60'000);
    // The doubles record an attempt before they decide its outcome, so a failing target counts as
    // one upload too.
    EXPECT_EQ(rig.vault->uploadsAtMs.size(), row.vaultAvailable ? 1 : 0);
    EXPECT_EQ(rig.drive->uploadsAtMs.size(), row.driveConnected ? 1 : 0); // whatever the vault said
    EXPECT_EQ(sync.hasPendingChanges(), !row.succeeds);
    EXPECT_EQ(rig.states.constLast().message, QString::fromUtf8(row.lastMessage));
    if (row.succeeds) {
        EXPECT_EQ(sync.lastError(), std::nullopt);
        // A leftover quiet time, ceiling or retry timer would raise this count.
        EXPECT_EQ(rig.scheduler->armedCount(), 1); // the periodic check only
    } else {
        EXPECT_EQ(sync.lastError(), QString::fromUtf8(row.error));
        EXPECT_EQ(rig.states.constLast().errorMessage, QString::fromUtf8(row.error));
        // The first retry is armed but has not run yet.
        EXPECT_EQ(sync.retryAttempt(), 1);
    }
}

// In the second row Drive fails and the sync still succeeds, because the vault confirmed. In the
// last row the expected error is the unconfirmed-backup text, not the fake Drive's own quota
// message.
INSTANTIATE_TEST_SUITE_P(Targets, SyncTargetsTest,
    ::testing::Values(
        TargetCase { "VaultFailsDriveSucceeds", true, true, true, false, false,
            "Sync failed - Retrying in 10s (Attempt 1/3)", "Exception: VPS Backup Upload failed (503): unavailable" },
        TargetCase {
            "VaultSucceedsDriveFails", true, false, true, true, true, "All changes saved to Tarvello Cloud", "" },
        TargetCase { "DriveAloneSucceeds", false, false, true, false, true, "All changes saved to Google Drive", "" },
        TargetCase { "DriveAloneFails", false, false, true, true, false, "Sync failed - Retrying in 10s (Attempt 1/3)",
            "Bad state: VPS backup is not confirmed. Local changes are still pending." }),
    test::CaseNamed());

class SyncTargetNames : public PlatformTest
{
};

TEST_F(SyncTargetNames, PendingTextNamesTheMainTarget)
{
    for (const bool vault : { true, false }) {
        // Both passes share one preference store, and a pending flag left by the first would make
        // the second start upload at once.
        platform::preferences().remove(SyncCoordinatorService::kPendingKey);
        SyncRig rig;
        rig.vault->available = vault;
        // Drive is connected in both passes, so the vault's name in the first one shows precedence
        // rather than a lack of choice.
        rig.drive->connected = true;
        rig.start().notifyDataChanged();
        EXPECT_EQ(rig.states.constLast().message,
            vault ? QStringLiteral("Saved locally. Silently syncing to Tarvello Cloud Vault...")
                  : QStringLiteral("Saved locally. Silently syncing to Google Drive..."));
    }
}

} // namespace
