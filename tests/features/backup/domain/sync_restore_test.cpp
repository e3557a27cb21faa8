// Bringing the books back: only into a new installation, the newest copy of this shop.
#include "sync_test_doubles.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "features/backup/data/backup_error.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <utility>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Each test first sets the rig's doubles (books, Drive, vault), then calls rig.start(), whose
// start-up looks for something to restore. What came in is read from books->restored, what the
// user saw from rig.messages() and rig.states, and reloads counts how often the program was told
// to reload. Time moves only through rig.scheduler. A restore by hand returns a future, so those
// tests call drainEvents() before they read its result.
class SyncRestoreTest : public PlatformTest
{
protected:
    // The rig is a member and so already exists when this runs, but it is not started here: the
    // start-up acts on the doubles' settings, so a test must make its own changes before
    // rig.start(). The defaults are empty books and a connected Drive.
    void SetUp() override
    {
        PlatformTest::SetUp();
        rig.books->empty = true;
        rig.drive->connected = true;
    }
    // Only the day differs between files, so a larger day means a newer file. Days 1 to 28 are
    // valid; another day would give an invalid date.
    QDateTime at(int day) const { return QDateTime(QDate(2026, 2, day), QTime(18, 0)); }
    // The id comes back in the assertions: restoring the file "live" is recorded as "drive:live".
    // With no shop given the snapshot names no owner, and the tests expect such a file to be
    // accepted.
    DriveSnapshot snapshot(const QString &id, qint64 records, int day, bool live, const QString &shop = {}) const
    {
        DriveSnapshot made;
        made.fileId = id;
        made.name = id + QStringLiteral(".zip");
        made.totalRecords = records;
        made.modifiedTime = at(day);
        made.isLive = live;
        made.shopId = shop;
        return made;
    }
    VpsFileInfo vaultBackup(qint64 records, int day) const
    {
        VpsFileInfo info;
        info.totalRecords = records;
        info.modifiedTime = at(day);
        return info;
    }

    SyncRig rig;
};

// The archive has 1200 records from day 1, the vault 1000 from day 10 and the live file 900 from
// day 20. The smallest wins, so neither size nor the order of the list can be what decides.
TEST_F(SyncRestoreTest, TheNewerLiveSnapshotWinsOverABiggerArchive)
{
    rig.drive->snapshots
        = { snapshot(QStringLiteral("archive"), 1200, 1, false), snapshot(QStringLiteral("live"), 900, 20, true) };
    rig.vault->stored = vaultBackup(1000, 10);
    SyncCoordinatorService &sync = rig.start();
    EXPECT_EQ(rig.books->restored, QList<QByteArray>({ "drive:live" }));
    // The last sync time becomes the restored file's own time, day 20, not the moment of the
    // restore, and the same value is stored in the preferences in milliseconds.
    EXPECT_EQ(sync.lastSyncedAt(), at(20));
    EXPECT_EQ(rig.messages().constLast(), QStringLiteral("All business data restored successfully"));
    EXPECT_EQ(rig.reloads, 1);
    EXPECT_EQ(platform::preferences().getInt(SyncCoordinatorService::kLastSyncedKey, 0), at(20).toMSecsSinceEpoch());
}

// Day 9 beats day 5 although the vault has 800 records against 900. The closing message names the
// Cloud here, unlike the one after a Drive restore.
TEST_F(SyncRestoreTest, AVaultBackupNewerThanDrivesLiveFileWins)
{
    rig.drive->snapshots = { snapshot(QStringLiteral("live"), 900, 5, true) };
    rig.vault->stored = vaultBackup(800, 9);
    rig.start();
    EXPECT_EQ(rig.books->restored, QList<QByteArray>({ "vault-zip" }));
    EXPECT_EQ(rig.messages().constLast(), QStringLiteral("All business data restored from Cloud successfully"));
    EXPECT_EQ(rig.reloads, 1);
}

// Neither a live file nor a vault backup is set up. Between the two archives the date decides
// again: 300 records from day 3 win over 1200 from day 1.
TEST_F(SyncRestoreTest, AnArchiveIsRestoredOnlyWhenNothingElseExists)
{
    rig.drive->snapshots
        = { snapshot(QStringLiteral("old"), 1200, 1, false), snapshot(QStringLiteral("branch"), 300, 3, false) };
    rig.start();
    EXPECT_EQ(rig.books->restored, QList<QByteArray>({ "drive:branch" }));
}

TEST_F(SyncRestoreTest, ASilentDriveListingLeadsToTheVaultAfterThreeSeconds)
{
    rig.drive->silentListing = true;
    rig.vault->stored = vaultBackup(40, 2);
    rig.start();
    EXPECT_TRUE(rig.books->restored.isEmpty());
    // The two steps pin the limit: nothing is restored at 2,999 ms, and one more millisecond
    // reaches 3,000 and turns to the vault.
    rig.scheduler->advanceMs(2'999);
    EXPECT_TRUE(rig.books->restored.isEmpty());
    rig.scheduler->advanceMs(1);
    EXPECT_EQ(rig.books->restored, QList<QByteArray>({ "vault-zip" }));
}

// The other shop's file would win on every other count: it is live, newer (day 25 against 2) and
// bigger (5000 records against 10). Only its shop id can rule it out, and the vault is switched
// off so that it cannot supply the answer.
TEST_F(SyncRestoreTest, AnotherShopsFileIsNeverRestored)
{
    rig.drive->snapshots = { snapshot(QStringLiteral("theirs"), 5000, 25, true, QStringLiteral("shop-z")),
        snapshot(QStringLiteral("ours"), 10, 2, false, QStringLiteral("shop-a")) };
    rig.vault->available = false;
    rig.start();
    EXPECT_EQ(rig.books->restored, QList<QByteArray>({ "drive:ours" }));
}

// A backup of zero records counts as no backup. The automatic restore passes over it, while the
// restore by hand reports the failure both through its future and in the status.
TEST_F(SyncRestoreTest, AnEmptyVaultBackupIsNotRestoredAndByHandItFails)
{
    rig.drive->connected = false;
    rig.vault->stored = vaultBackup(0, 2);
    SyncCoordinatorService &sync = rig.start();
    EXPECT_TRUE(rig.books->restored.isEmpty());
    QFuture<bool> byHand = sync.restoreFromCloudVault();
    drainEvents();
    try {
        // Waiting rethrows the exception stored in the future, so the next line is reached only if
        // the restore did not fail.
        byHand.waitForFinished();
        ADD_FAILURE() << "the restore should fail";
    } catch (const BackupError &error) {
        EXPECT_EQ(error.textForm(), QStringLiteral("Exception: No cloud backup found on VPS for this store account."));
    }
    EXPECT_EQ(rig.states.constLast().status, SyncStatus::error);
    EXPECT_EQ(rig.states.constLast().message,
        QStringLiteral("Cloud Vault restore failed: Exception: No cloud backup found on VPS for this store account."));
    EXPECT_EQ(rig.reloads, 0);
}

TEST_F(SyncRestoreTest, ARestoreByHandReloadsOnce)
{
    rig.drive->connected = false;
    SyncCoordinatorService &sync = rig.start();
    // The backup appears only after the start-up, which therefore had nothing to restore, so the
    // one reload counted below belongs to the restore by hand. Books that are not empty do not
    // stop it.
    rig.vault->stored = vaultBackup(75, 4);
    rig.books->empty = false;
    QFuture<bool> byHand = sync.restoreFromCloudVault();
    drainEvents();
    EXPECT_TRUE(byHand.result());
    EXPECT_EQ(rig.messages().constLast(), QStringLiteral("All business data restored from Cloud Vault"));
    EXPECT_EQ(rig.reloads, 1);
}

TEST_F(SyncRestoreTest, TheVaultRestoreCountsItsRecordsInTheirNumber)
{
    rig.drive->connected = false;
    SyncCoordinatorService &sync = rig.start();
    rig.books->empty = false;
    // The pairs deduce to int and const char *, so texts of different lengths still share one type
    // in the list.
    for (const auto &[records, shown] :
        { std::pair { 1, "(1 record)" }, std::pair { 2, "(2 records)" }, std::pair { 75, "(75 records)" } }) {
        SCOPED_TRACE(shown);
        rig.vault->stored = vaultBackup(records, 4);
        QFuture<bool> byHand = sync.restoreFromCloudVault();
        drainEvents();
        EXPECT_TRUE(byHand.result());
        // The progress text is followed by later messages, so the whole history is searched, not
        // just the last entry.
        EXPECT_TRUE(rig.messages().contains(QStringLiteral("Downloading and restoring from Cloud Vault ")
            + QString::fromUtf8(shown) + QStringLiteral("...")))
            << rig.messages().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(SyncRestoreTest, AfterAResetOrDeletingTheLastProductNothingComesBack)
{
    // The books hold data at the start, so the 500 records in the vault stay where they are. The
    // books become empty only while the program runs.
    rig.books->empty = false;
    rig.vault->stored = vaultBackup(500, 2);
    SyncCoordinatorService &sync = rig.start();
    // The last product is deleted: the package counts nothing.
    rig.books->items = 0;
    rig.books->empty = true;
    sync.notifyDataChanged();
    rig.scheduler->advanceMs(60'000);
    EXPECT_TRUE(rig.vault->uploadsAtMs.isEmpty()); // an empty backup is never uploaded
    EXPECT_TRUE(rig.books->restored.isEmpty());
    // The skipped upload does not clear the pending flag.
    EXPECT_TRUE(sync.hasPendingChanges());
    // The next start of the program does not bring them back either.
    SyncRig next;
    // This second rig has its own books and vault, set up like a new installation, so what holds
    // the restore back has to be kept outside the rig.
    next.books->empty = true;
    next.vault->stored = vaultBackup(500, 2);
    next.start();
    EXPECT_TRUE(next.books->restored.isEmpty());
    // A restore by hand still works.
    rig.vault->stored = vaultBackup(500, 2);
    QFuture<bool> byHand = rig.coordinator->restoreFromCloudVault();
    drainEvents();
    EXPECT_TRUE(byHand.result());
}

TEST_F(SyncRestoreTest, TwoAutomaticRestoresNeverRunAtOnce)
{
    rig.drive->silentListing = true;
    rig.vault->stored = vaultBackup(40, 2);
    SyncCoordinatorService &sync = rig.start();
    // The silent listing keeps the start-up's restore open for three seconds. The second request
    // ends with false at once; it is not queued, so a single restore follows.
    QFuture<bool> second = sync.checkAndAutoRestoreIfEmpty();
    drainEvents();
    EXPECT_FALSE(second.result());
    rig.scheduler->advanceMs(3'000);
    EXPECT_EQ(rig.books->restored.size(), 1);
    EXPECT_EQ(rig.reloads, 1);
}

// The books are counted off the UI thread, and a count can wait behind a running
// restore: meanwhile the start-up goes on, and a second restore asked for is refused.
TEST_F(SyncRestoreTest, WhileTheBooksAreCountedTheRestoreCountsAsRunning)
{
    rig.drive->connected = false;
    rig.vault->stored = vaultBackup(40, 2);
    rig.books->holdCounts = true;
    SyncCoordinatorService &sync = rig.start();
    ASSERT_EQ(rig.books->heldCounts.size(), 1); // start-up waits for its count, the UI does not
    // Asked while the start-up's count waits: this one runs, and the start-up's own
    // request, made once its count is in, finds it running.
    QFuture<bool> meanwhile = sync.checkAndAutoRestoreIfEmpty();
    EXPECT_FALSE(meanwhile.isFinished());
    rig.books->releaseCounts();
    drainEvents();
    // Asserted before result() is read, because result() on an unfinished future would block the
    // thread the test runs on.
    ASSERT_TRUE(meanwhile.isFinished());
    EXPECT_TRUE(meanwhile.result());
    EXPECT_EQ(rig.books->restored.size(), 1);
    EXPECT_EQ(rig.reloads, 1);
}

// An automatic restore that brings nothing in ends with a status that says so, not with
// "Restoring..." over books that never changed.
struct UnrestoredCase
{
    const char *name;
    bool refused; // the books refuse every file
    bool otherShop; // every file is of another shop (never asked about)
    bool downloadsFail;
};

// TEST_P needs a fixture with a parameter, so this one adds it to SyncRestoreTest and keeps its
// rig and helpers.
class UnrestoredAutoRestoreTest : public SyncRestoreTest, public ::testing::WithParamInterface<UnrestoredCase>
{
};

TEST_P(UnrestoredAutoRestoreTest, EndsSayingTheLocalDataIsUnchanged)
{
    const UnrestoredCase &c = GetParam();
    // Drive's file from day 20 is newer than the vault's from day 9, so Drive is tried first, and
    // its progress text is expected in all three cases.
    rig.drive->snapshots = { snapshot(QStringLiteral("live"), 900, 20, true) };
    rig.vault->stored = vaultBackup(800, 9);
    rig.books->refuseRestore = c.refused;
    if (c.otherShop)
        rig.books->otherShop = QStringLiteral("shop-z");
    rig.drive->failingDownloads = c.downloadsFail;
    // The failing downloads are Drive's only, so the vault is switched off as well; otherwise its
    // backup could still be restored.
    if (c.downloadsFail)
        rig.vault->available = false;
    rig.start();
    drainEvents();
    EXPECT_TRUE(rig.books->restored.isEmpty());
    EXPECT_TRUE(rig.messages().contains(QStringLiteral("Restoring business items & sales from Google Drive...")));
    ASSERT_FALSE(rig.states.isEmpty());
    EXPECT_NE(rig.states.constLast().status, SyncStatus::syncing);
    EXPECT_EQ(rig.messages().constLast(), QStringLiteral("Backup not restored - local data unchanged"));
    EXPECT_EQ(rig.reloads, 0);
    // With nothing brought in, no sync time may be taken over from the file that was tried.
    EXPECT_FALSE(rig.coordinator->lastSyncedAt().has_value());
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(AllCandidates, UnrestoredAutoRestoreTest,
    ::testing::Values(UnrestoredCase { "Refused", true, false, false },
        UnrestoredCase { "OfAnotherShop", false, true, false },
        UnrestoredCase { "DownloadFailed", false, false, true }),
    [](const ::testing::TestParamInfo<UnrestoredCase> &which) { return std::string(which.param.name); });

// Here there is no candidate at all, unlike the cases above where one was found and failed, so the
// message about an unrestored backup must not appear.
TEST_F(SyncRestoreTest, NothingToRestoreLeavesTheStatusAlone)
{
    rig.vault->available = false;
    rig.start();
    drainEvents();
    EXPECT_FALSE(rig.messages().contains(QStringLiteral("Backup not restored - local data unchanged")));
}

} // namespace

// A vault backup of another shop restored by hand: the question hears the downloaded
// bytes, and only a yes brings those same bytes in. Without a question, or after a no,
// the books stay as they were and the status no longer says a restore runs.
struct OtherShopVaultCase
{
    const char *name;
    bool asks; // the caller passes a question
    // Has a meaning only when asks is true.
    bool agrees;
    bool restored;
};

class OtherShopVaultRestoreTest : public SyncRestoreTest, public ::testing::WithParamInterface<OtherShopVaultCase>
{
};

TEST_P(OtherShopVaultRestoreTest, OnlyTheUsersYesBringsTheSameBytesIn)
{
    const OtherShopVaultCase &row = GetParam();
    rig.drive->connected = false;
    rig.books->empty = false;
    SyncCoordinatorService &sync = rig.start();
    rig.vault->stored = vaultBackup(75, 4);
    rig.books->otherShop = QStringLiteral("shop-z");
    QList<QByteArray> asked;
    SyncCoordinatorService::OtherShopQuestion question;
    if (row.asks) {
        // The row is copied, while asked and sync are held by reference; both outlive the restore,
        // which finishes in drainEvents() below.
        question = [&asked, &sync, row](const QByteArray &bytes) {
            asked.append(bytes);
            // The question is up: no sync may start under it.
            EXPECT_TRUE(sync.isSyncing());
            return QtFuture::makeReadyFuture(row.agrees);
        };
    }
    QFuture<bool> byHand = sync.restoreFromCloudVault(question);
    drainEvents();
    EXPECT_EQ(byHand.result(), row.restored);
    // Comparing whole lists also checks the count: one question with the downloaded bytes, or
    // none.
    EXPECT_EQ(asked, row.asks ? QList<QByteArray>({ rig.vault->storedBytes }) : QList<QByteArray>());
    EXPECT_EQ(rig.books->restored, row.restored ? QList<QByteArray>({ rig.vault->storedBytes }) : QList<QByteArray>());
    EXPECT_EQ(rig.reloads, row.restored ? 1 : 0);
    // The flag seen as true inside the question must be released after a yes, a no and a missing
    // question alike.
    EXPECT_FALSE(sync.isSyncing());
    EXPECT_NE(rig.states.constLast().status, SyncStatus::syncing);
    if (!row.restored) {
        EXPECT_EQ(rig.messages().constLast(), QStringLiteral("Backup not restored - local data unchanged"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, OtherShopVaultRestoreTest,
    ::testing::Values(OtherShopVaultCase { "NoQuestion", false, false, false },
        OtherShopVaultCase { "Declined", true, false, false }, OtherShopVaultCase { "Agreed", true, true, true }),
    [](const ::testing::TestParamInfo<OtherShopVaultCase> &answer) { return std::string(answer.param.name); });
