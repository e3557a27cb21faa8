// The sync coordinator as the program builds it (the packer over the real database, the
// vault client, the Drive connection) against the loopback doubles of the vault and of
// Google: what one installation uploads, a new installation of the same shop gets back.
#include "drive_test_support.h"
#include "vault_test_support.h"

#include "features/backup/data/drive_backup_auth.h"
#include "features/backup/data/vps_sync_repository.h"
#include "features/backup/data/zip_packaging_service.h"
#include "features/backup/domain/sync_coordinator_service.h"
#include "features/backup/domain/sync_targets.h"

#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

namespace tarvello::test {
namespace {

class SyncCloudRestoreTest : public DriveTest
{
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        sqlite::DatabaseFactory::checkNativeLibrary();
        sqlite::DatabaseFactory::installNative();
        const std::string uid = services->addAccount("asha@example.com", "secret", "Owner");
        vault.uid = QString::fromStdString(uid);
        vault.email = QStringLiteral("asha@example.com");
        vault.token = QString::fromStdString(services->issueTokens(uid).first);
        VpsSyncRepository::setAccountSource(vault.account());
        signInAs(*vault.uid);
        installOnNewComputer();
        connectWithConsent(DriveBackupAuth::instance());
    }
    void TearDown() override
    {
        awaitDrive(DriveBackupAuth::instance().disconnect());
        DatabaseHelper::waitForBackgroundWork();
        DatabaseHelper::instance().closeAndReset();
        DatabaseHelper::clearBaseFolders();
        VpsSyncRepository::setAccountSource({});
        DriveTest::TearDown();
    }

    // A fresh, empty database folder, as a new installation of the program has; the
    // installation's own marks go with it.
    void installOnNewComputer()
    {
        DatabaseHelper::waitForBackgroundWork();
        DatabaseHelper::instance().closeAndReset();
        computers.push_back(std::make_unique<QTemporaryDir>());
        DatabaseHelper::setBaseFolders(
            computers.back()->filePath(QStringLiteral("local")), computers.back()->filePath(QStringLiteral("roaming")));
        platform::preferences().remove(QStringLiteral("sync_books_seen/") + *vault.uid);
    }

    void addProducts(int count)
    {
        auto db = DatabaseHelper::instance().database();
        for (int i = 0; i < count; ++i)
            db->execute(QStringLiteral("INSERT INTO products (id, name, current_stock, selling_price, unit, "
                                       "created_at) VALUES (?, ?, 5, 50, 'pcs', '2026-01-01T00:00:00.000')"),
                { QStringLiteral("p%1").arg(i), QStringLiteral("Product %1").arg(i) });
    }

    static qint64 productCount()
    {
        return DatabaseHelper::instance()
            .database()
            ->select(QStringLiteral("SELECT COUNT(*) FROM products"))
            .front()
            .value(0)
            .toLongLong();
    }

    std::unique_ptr<SyncCoordinatorService> coordinator(int *reloads = nullptr)
    {
        SyncCoordinatorDeps deps = productionSyncDeps();
        if (reloads)
            deps.dataReloaded = [reloads] { ++*reloads; };
        return std::make_unique<SyncCoordinatorService>(std::move(deps));
    }

    VaultIdentity vault;
    std::vector<std::unique_ptr<QTemporaryDir>> computers;
};

TEST_F(SyncCloudRestoreTest, ANewInstallationGetsBackWhatTheLastOneUploaded)
{
    addProducts(3);
    {
        auto sync = coordinator();
        ASSERT_TRUE(awaitDrive(sync->triggerSync(SyncTriggerReason::manual, true), 60000));
        EXPECT_FALSE(sync->lastError().has_value());
    }
    ASSERT_TRUE(awaitVault(VpsSyncRepository(vault.account()).fetchMetadata()).has_value());
    ASSERT_FALSE(awaitDrive(productionSyncDeps().drive->listSnapshots()).isEmpty());

    installOnNewComputer();
    ASSERT_EQ(productCount(), 0);
    int reloads = 0;
    auto sync = coordinator(&reloads);
    EXPECT_TRUE(awaitDrive(sync->checkAndAutoRestoreIfEmpty(), 60000));
    EXPECT_EQ(productCount(), 3);
    EXPECT_EQ(reloads, 1);
}

TEST_F(SyncCloudRestoreTest, DrivesSnapshotIsRestoredWhenTheVaultHoldsNone)
{
    addProducts(2);
    // Only Drive holds a copy: the packer's ZIP uploaded through the Drive target alone.
    const PackagedBackupResult packed = awaitDrive(ZipPackagingService(DatabaseHelper::instance()).packageBackup());
    awaitDrive(productionSyncDeps().drive->uploadSnapshot(true, packed.recordCounts, packed.zipBytes));
    ASSERT_FALSE(awaitVault(VpsSyncRepository(vault.account()).fetchMetadata()).has_value());

    installOnNewComputer();
    int reloads = 0;
    auto sync = coordinator(&reloads);
    EXPECT_TRUE(awaitDrive(sync->checkAndAutoRestoreIfEmpty(), 60000));
    EXPECT_EQ(productCount(), 2);
    EXPECT_EQ(reloads, 1);
}

TEST_F(SyncCloudRestoreTest, NothingUploadedMeansNothingRestored)
{
    int reloads = 0;
    auto sync = coordinator(&reloads);
    EXPECT_FALSE(awaitDrive(sync->checkAndAutoRestoreIfEmpty(), 60000));
    EXPECT_EQ(productCount(), 0);
    EXPECT_EQ(reloads, 0);
}

TEST_F(SyncCloudRestoreTest, AShopThatHeldRecordsHereIsNotRefilledFromTheCloud)
{
    addProducts(3);
    {
        auto sync = coordinator();
        // Uploading records marks them as seen on this computer.
        ASSERT_TRUE(awaitDrive(sync->triggerSync(SyncTriggerReason::manual, true), 60000));
    }
    // The shopkeeper deletes every product; the cloud must not bring them back.
    DatabaseHelper::instance().database()->execute(QStringLiteral("DELETE FROM products"));
    int reloads = 0;
    auto sync = coordinator(&reloads);
    EXPECT_FALSE(awaitDrive(sync->checkAndAutoRestoreIfEmpty(), 60000));
    EXPECT_EQ(productCount(), 0);
    EXPECT_EQ(reloads, 0);
}

// The vault stops taking the account's sign-in: the status says so (not a retry schedule)
// until the shop signs in again, and nothing reaches the vault meanwhile.
TEST_F(SyncCloudRestoreTest, AVaultRefusingTheSignInAsksForSigningInAgain)
{
    addProducts(2);
    VaultIdentity revoked = vault;
    revoked.token = QStringLiteral("id-no-longer-accepted");
    VpsSyncRepository::setAccountSource(revoked.account());
    auto sync = coordinator();
    EXPECT_FALSE(awaitDrive(sync->triggerSync(SyncTriggerReason::manual, true), 60000));
    EXPECT_TRUE(sync->signInRequired());
    const SyncStatusState refused = sync->lastStatus();
    EXPECT_EQ(refused.status, SyncStatus::error);
    EXPECT_TRUE(refused.signInRequired);
    EXPECT_TRUE(
        refused.errorMessage.value_or(QString()).startsWith(QStringLiteral("Exception: Your sign-in has expired")))
        << refused.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(sync->retryAttempt(), 0);
    EXPECT_FALSE(services->vaultBackup(vault.uid->toStdString()));

    VpsSyncRepository::setAccountSource(vault.account());
    EXPECT_TRUE(awaitDrive(sync->triggerSync(SyncTriggerReason::manual, true), 60000));
    EXPECT_FALSE(sync->lastStatus().signInRequired);
    EXPECT_FALSE(sync->lastStatus().lastFailure.has_value());
    EXPECT_TRUE(services->vaultBackup(vault.uid->toStdString()));
}

// After a master reset and one new party, the next automatic upload replaces the larger
// cloud copy, though the vault refuses a shrinking backup that nobody confirmed.
TEST_F(SyncCloudRestoreTest, TheFirstUploadAfterAMasterResetIsAcceptedByTheShrinkGuard)
{
    addProducts(3);
    auto sync = coordinator();
    ASSERT_TRUE(awaitDrive(sync->triggerSync(SyncTriggerReason::manual, true), 60000));
    ASSERT_EQ(awaitVault(VpsSyncRepository(vault.account()).fetchMetadata())->totalRecords, 3);

    const auto addParty = [] {
        DatabaseHelper::instance().database()->execute(
            QStringLiteral("INSERT INTO contacts (id, name, type, created_at) VALUES (?, 'Ravi Traders', 'customer', "
                           "'2026-12-17T10:00:00.000')"),
            { QUuid::createUuid().toString(QUuid::WithoutBraces) });
    };
    // Without the reset's confirmation the guard holds: fewer records are refused.
    DatabaseHelper::instance().database()->execute(QStringLiteral("DELETE FROM products"));
    addParty();
    sync->notifyDataChanged();
    EXPECT_FALSE(awaitDrive(sync->triggerSync(SyncTriggerReason::debounce), 60000));
    EXPECT_TRUE(sync->lastError().value_or(QString()).contains(QStringLiteral("VPS Guard")))
        << sync->lastError().value_or(QString()).toStdString();
    EXPECT_EQ(awaitVault(VpsSyncRepository(vault.account()).fetchMetadata())->totalRecords, 3);

    DatabaseHelper::instance().clearAllData();
    sync->booksResetByUser();
    addParty();
    sync->notifyDataChanged();
    EXPECT_TRUE(awaitDrive(sync->triggerSync(SyncTriggerReason::debounce), 60000));
    EXPECT_EQ(awaitVault(VpsSyncRepository(vault.account()).fetchMetadata())->totalRecords, 1);
    EXPECT_FALSE(sync->resetAwaitsUpload());
}

} // namespace
} // namespace tarvello::test
