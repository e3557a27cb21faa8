// The sync coordinator's Drive target as the program builds it: the installation's Drive
// connection and the shop's rolling snapshots, against the loopback Google double.
#include "drive_test_support.h"

#include "features/backup/data/drive_backup_auth.h"
#include "features/backup/data/drive_sync_repository.h"
#include "features/backup/domain/sync_targets.h"

#include <algorithm>

namespace tarvello::test {
namespace {

class SyncDriveTargetTest : public DriveTest
{
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        connectWithConsent(DriveBackupAuth::instance());
        drive = productionSyncDeps().drive;
    }
    void TearDown() override
    {
        // The process-wide connection must not reach the next test.
        awaitDrive(DriveBackupAuth::instance().disconnect());
        DriveTest::TearDown();
    }

    std::shared_ptr<SyncDrive> drive;
};

TEST_F(SyncDriveTargetTest, UploadsListsAndDownloadsTheShopsSnapshot)
{
    ASSERT_TRUE(drive->isConnected());
    const QByteArray zip = QByteArrayLiteral("PK\x03\x04snapshot");
    const BackupRecordCounts counts { { QStringLiteral("items"), 3 }, { QStringLiteral("sales"), 2 } };

    const QDateTime stored = awaitDrive(drive->uploadSnapshot(false, counts, zip));
    EXPECT_TRUE(stored.isValid());

    const QList<DriveSnapshot> snapshots = awaitDrive(drive->listSnapshots());
    ASSERT_EQ(snapshots.size(), 1);
    EXPECT_TRUE(snapshots.front().isLive);
    EXPECT_EQ(snapshots.front().name, QLatin1String(DriveSyncRepository::kLiveName));
    EXPECT_EQ(snapshots.front().totalRecords, 5);
    EXPECT_EQ(awaitDrive(drive->downloadSnapshot(snapshots.front())), zip);

    // A second upload archives the first: only the new one is live.
    awaitDrive(drive->uploadSnapshot(false, counts, zip + "2"));
    const QList<DriveSnapshot> after = awaitDrive(drive->listSnapshots());
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(std::count_if(after.cbegin(), after.cend(), [](const DriveSnapshot &s) { return s.isLive; }), 1);
}

} // namespace
} // namespace tarvello::test
