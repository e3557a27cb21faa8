// The sync status as the shell's chip shows it on every screen: what each status reads,
// and the coordinator feeding the chip once the composition root wired it.
#include "sync_test_doubles.h"

#include "app/sync_status_shell.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// The fixed present of the rows, 17 Dec 2026 at 15:00 local time. Whether a last backup reads as a
// bare time or with its date is judged against this value, so changing its date changes the
// expected texts below.
const QDateTime kNow(QDate(2026, 12, 17), QTime(15, 0));

struct ChipCase
{
    const char *name;
    SyncStatus status;
    const char *message;
    std::optional<QDateTime> lastSyncedAt;
    // A plain pointer, so that a row can tell no failure at all from a failure with some text.
    const char *lastFailure; // null: none
    bool signInRequired;
    ShellStatus::Tone tone;
    const char *text;
    const char *detailContains;
    bool offersSignIn;
};

class ShellChipTest : public ::testing::TestWithParam<ChipCase>
{
};

TEST_P(ShellChipTest, ReadsAsTheShopkeeperNeedsIt)
{
    const ChipCase &row = GetParam();
    SyncStatusState state;
    state.status = row.status;
    state.message = QString::fromUtf8(row.message);
    state.lastSyncedAt = row.lastSyncedAt;
    // Assigned only when the row has a failure. Otherwise the state keeps its own default, which
    // is what "nothing has failed" looks like to the function under test.
    if (row.lastFailure)
        state.lastFailure = QString::fromUtf8(row.lastFailure);
    state.signInRequired = row.signInRequired;
    // The present is passed in, so the result does not depend on the day the test runs.
    const ShellStatus chip = shellStatusFor(state, kNow);
    EXPECT_EQ(chip.tone, row.tone);
    EXPECT_EQ(chip.text, QString::fromUtf8(row.text));
    EXPECT_TRUE(chip.detail.contains(QString::fromUtf8(row.detailContains))) << chip.detail.toStdString();
    EXPECT_EQ(chip.offersSignIn, row.offersSignIn);
}

// kToday shares its date with kNow and reads as "10:05 AM" alone. kEarlier lies three days back,
// so its 21:30 reads as "14 Dec, 09:30 PM".
const QDateTime kToday(QDate(2026, 12, 17), QTime(10, 5));
const QDateTime kEarlier(QDate(2026, 12, 14), QTime(21, 30));
// The "(503)" in this text is what the FailingThenANewSale row looks for in the chip's detail,
// which shows that the cause reaches the shopkeeper.
const char *const kDown = "Exception: VPS Backup Upload failed (503): unavailable";

// The tone follows the recorded failure more than the status: a pending state with kDown is
// failing, while an error state without a recorded failure stays quiet. The row names become test
// names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Statuses, ShellChipTest,
    ::testing::Values(
        ChipCase { "SyncedToday", SyncStatus::synced, "All changes saved to Tarvello Cloud", kToday, nullptr, false,
            ShellStatus::Tone::quiet, "☁ Backed up 10:05 AM", "All changes saved", false },
        ChipCase { "SyncedDaysAgo", SyncStatus::synced, "All changes saved to Tarvello Cloud", kEarlier, nullptr, false,
            ShellStatus::Tone::quiet, "☁ Backed up 14 Dec, 09:30 PM", "", false },
        ChipCase { "NeverBackedUp", SyncStatus::pending, "Saved locally. Silently syncing to Tarvello Cloud Vault...",
            std::nullopt, nullptr, false, ShellStatus::Tone::quiet, "☁ Not backed up yet", "Saved locally", false },
        ChipCase { "Uploading", SyncStatus::syncing, "Uploading backup to Cloud Vault...", kToday, nullptr, false,
            ShellStatus::Tone::quiet, "☁ Backing up...", "Uploading", false },
        // A failure stays red on the statuses after it, with the last backup that went up.
        ChipCase { "FailingThenANewSale", SyncStatus::pending,
            "Saved locally. Silently syncing to Tarvello Cloud Vault...", kEarlier, kDown, false,
            ShellStatus::Tone::failing, "⚠ Backups failing · last good: 14 Dec, 09:30 PM", "(503)", false },
        ChipCase { "FailingNeverBackedUp", SyncStatus::error, "Sync failed - Retrying in 10s (Attempt 1/3)",
            std::nullopt, kDown, false, ShellStatus::Tone::failing, "⚠ Backups failing · last good: never",
            "saved on this computer", false },
        ChipCase { "SignInRefused", SyncStatus::error,
            "Sign-in expired - Changes saved locally. Sign in again to resume cloud backups.", kEarlier,
            "Exception: Your sign-in has expired.", true, ShellStatus::Tone::failing,
            "⚠ Sign-in expired: backups stopped", "since 14 Dec, 09:30 PM", true },
        ChipCase { "NoCloudConnected", SyncStatus::offline, "Saved locally on this device", std::nullopt, nullptr,
            false, ShellStatus::Tone::warning, "☁ Not backed up: no cloud connected", "Connect", false },
        // A refused restore is the restore dialog's to tell; the backups themselves are fine.
        ChipCase { "RestoreFailed", SyncStatus::error, "Cloud Vault restore failed: Exception: gone", kToday, nullptr,
            false, ShellStatus::Tone::quiet, "☁ Backed up 10:05 AM", "restore failed", false }),
    [](const auto &row) { return std::string(row.param.name); });

// Both tests work on process-wide objects: the coordinator, its factory and listener, and the
// status board. Whatever a test installs there has to be undone in TearDown, or the next test
// starts from it.
class ShellSyncWiringTest : public PlatformTest
{
protected:
    void TearDown() override
    {
        // TearDown runs after the test body, when a rig local to that body is gone. The factory
        // holds such a rig by reference, so it must not stay installed for a later first use.
        SyncCoordinatorService::resetInstance();
        SyncCoordinatorService::setDependencyFactory({});
        SyncCoordinatorService::setCreatedListener({});
        ShellStatusBoard::instance().setStatus({});
        ShellStatusBoard::instance().setActions({}, {});
        PlatformTest::TearDown();
    }
};

// The coordinator the program makes on first use reaches the chip from its first status
// on, and a vault that stops taking the sign-in turns it red with the sign-in offered.
TEST_F(ShellSyncWiringTest, ARefusedSignInTurnsTheChipRedAndOffersSigningIn)
{
    SyncRig rig;
    platform::setClock(rig.clock);
    // Factory and listener are both in place before instance() is called, because that call makes
    // the coordinator. Set later, they would miss its creation and its first status.
    SyncCoordinatorService::setDependencyFactory([&rig] { return rig.deps(); });
    installSyncStatusInShell();
    SyncCoordinatorService &sync = SyncCoordinatorService::instance();
    drainEvents();
    EXPECT_EQ(ShellStatusBoard::instance().status().tone, ShellStatus::Tone::quiet);

    sync.notifyDataChanged();
    // The 60,000 ms are counted by the rig's scheduler. By their end the change must have been
    // backed up, with 09:01 AM as its time.
    rig.scheduler->advanceMs(60'000);
    EXPECT_EQ(ShellStatusBoard::instance().status().tone, ShellStatus::Tone::quiet);
    EXPECT_EQ(ShellStatusBoard::instance().status().text, QStringLiteral("☁ Backed up 09:01 AM"));

    rig.vault->refusesSignIn = true;
    sync.notifyDataChanged();
    rig.scheduler->advanceMs(60'000);
    const ShellStatus chip = ShellStatusBoard::instance().status();
    EXPECT_EQ(chip.tone, ShellStatus::Tone::failing);
    EXPECT_TRUE(chip.offersSignIn);
    // The refused attempt must not move the time of the last good backup, so the detail still
    // names 09:01 AM from the first round.
    EXPECT_TRUE(chip.detail.contains(QStringLiteral("since 09:01 AM")));
}

TEST_F(ShellSyncWiringTest, BeforeTheFirstChangeTheChipShowsTheStoredLastBackup)
{
    platform::setClock(std::make_shared<ManualClock>(kNow));
    // Stored as milliseconds since the epoch, and before the chip is installed, since no later
    // status arrives in this test to correct the text.
    platform::preferences().setValue(SyncCoordinatorService::kLastSyncedKey, kToday.toMSecsSinceEpoch());
    installSyncStatusInShell();
    EXPECT_EQ(ShellStatusBoard::instance().status().text, QStringLiteral("☁ Backed up 10:05 AM"));
    // existingInstance() is asked because instance() would create the coordinator and so defeat
    // the check.
    EXPECT_EQ(SyncCoordinatorService::existingInstance(), nullptr); // the chip starts no sync
}

} // namespace
