// The Drive backup service against the loopback Google double: the status it reports,
// the shop's backups it lists, and a restore from a Drive file into the books.
#include "backup_test_support.h"
#include "drive_test_support.h"

#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/backup/data/drive_backup_service.h"
#include "features/backup/data/zip_packaging_service.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

using Json = nlohmann::ordered_json;

// A fixed moment in UTC, so that expected times do not depend on the day or the time zone of the
// run.
const QDateTime kNow(QDate(2025, 3, 14), QTime(9, 30, 5), Qt::UTC);

// Google's kind of time text, counted back from kNow: stamp(10) is 09:20:05.
std::string stamp(int minutesAgo)
{
    return kNow.addSecs(-60 * minutesAgo).toString(Qt::ISODateWithMs).toStdString();
}

// Joins the Google double to real books in a temporary folder, with a clock that stands at kNow,
// so that a restore can be followed from Drive into the database.
class DriveBackupServiceTest : public DriveTest
{
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        clock = std::make_shared<ManualClock>(kNow.toLocalTime());
        platform::setClock(clock);
        sqlite::DatabaseFactory::checkNativeLibrary();
        sqlite::DatabaseFactory::installNative();
        DatabaseHelper::setBaseFolders(tempPath(QStringLiteral("local")), tempPath(QStringLiteral("roaming")));
        // Drops a database opened earlier, so that the next use opens one in the folders just set.
        DatabaseHelper::instance().closeAndReset();
    }
    void TearDown() override
    {
        // Background work may still be using the database, so it has to end before the database is
        // closed and the folders are forgotten.
        DatabaseHelper::waitForBackgroundWork();
        DatabaseHelper::instance().closeAndReset();
        DatabaseHelper::clearBaseFolders();
        DriveTest::TearDown();
    }

    // Puts a file into the double's Drive, under the account that gives the consent. Its
    // properties carry the shop it belongs to.
    void seed(const std::string &name, const std::string &modified, const Json &properties,
        const std::string &content = "PK", const std::string &description = {})
    {
        FakeOutsideServices::DriveFile file;
        file.name = name;
        file.mimeType = "application/zip";
        file.content = content;
        file.createdTime = modified;
        file.modifiedTime = modified;
        file.description = description;
        file.appProperties = properties;
        services->addDriveFile(email, file);
    }
    Json ownShop() const { return { { "shopId", account.toStdString() } }; }

    std::shared_ptr<ManualClock> clock;
    DriveBackupAuth auth;
    // Built from auth, and members are initialised in the order they are declared, so auth has to
    // stay above it.
    DriveBackupService service { auth, DatabaseHelper::instance() };
    std::string email = "owner@gmail.example";
};

TEST_F(DriveBackupServiceTest, StatusBeforeAndAfterConnecting)
{
    const DriveBackupStatus before = awaitDrive(service.getStatus());
    EXPECT_FALSE(before.isSignedIn);
    EXPECT_FALSE(before.email);
    EXPECT_FALSE(before.lastSyncedAt);

    connectWithConsent(auth);
    // The time and size in the status come from these saved facts, not from asking Drive; no file
    // was uploaded here.
    awaitDrive(auth.saveBackupMetadata(QStringLiteral("f1"), 4096, kNow));
    const DriveBackupStatus after = awaitDrive(service.getStatus());
    EXPECT_TRUE(after.isSignedIn);
    EXPECT_EQ(after.email, QString::fromStdString(email));
    EXPECT_EQ(after.lastSyncedAt, kNow);
    EXPECT_EQ(after.lastBackupSize, 4096);
}

// The shop's filter must be applied before the cut to twenty. Cutting the newest twenty of all 31
// files first would leave only 15 of this shop's.
TEST_F(DriveBackupServiceTest, ListsTheShopsTwentyNewestBackups)
{
    connectWithConsent(auth);
    // Newer files of another shop sharing the Google account come first in Drive's order.
    for (int i = 0; i < 5; ++i)
        seed("other_" + std::to_string(i) + ".zip", stamp(i), { { "shopId", "uid-other" } });
    // Ages run from 10 to 34 minutes and sizes from 100 to 124 bytes, so each file can be told by
    // its time and by its size.
    for (int i = 0; i < 25; ++i)
        seed("own_" + std::to_string(i) + ".zip", stamp(10 + i), ownShop(), std::string(size_t(100 + i), 'z'),
            "Total Records: " + std::to_string(i));
    // A file that names no shop counts as this shop's.
    seed("unnamed.zip", stamp(9), Json::object());

    const QList<DriveBackupItem> items = awaitDrive(service.listBackups());
    ASSERT_EQ(items.size(), 20);
    EXPECT_EQ(items.front().name, QStringLiteral("unnamed.zip"));
    EXPECT_EQ(items.at(1).name, QStringLiteral("own_0.zip"));
    EXPECT_EQ(items.at(1).size, 100);
    EXPECT_EQ(items.at(1).description, QStringLiteral("Total Records: 0"));
    EXPECT_EQ(items.at(1).modifiedTime, kNow.addSecs(-600));
    // The unnamed file takes the first place and leaves 19 for own_0 to own_18; the six oldest are
    // cut off.
    EXPECT_EQ(items.back().name, QStringLiteral("own_18.zip"));
    for (const DriveBackupItem &item : items)
        EXPECT_FALSE(item.name.startsWith(QLatin1String("other_"))) << item.name.toStdString();
}

TEST_F(DriveBackupServiceTest, ListingFailsWithoutAConnection)
{
    EXPECT_FALSE(driveFailure(service.listBackups()).isEmpty());
}

TEST_F(DriveBackupServiceTest, RestoresADriveBackupAndRecordsIt)
{
    DatabaseHelper &books = DatabaseHelper::instance();
    books.database()->exec(QStringLiteral("INSERT INTO products (id, name, created_at) VALUES ('p1', 'Atta', "
                                          "'2026-03-01'), ('p2', 'Besan', '2026-03-01');"));
    ZipPackagingService packaging(books);
    const PackagedBackupResult packed = packaging.packageBackup().result();
    // With the products deleted, the two counted at the end can only come from the Drive file.
    books.database()->exec(QStringLiteral("DELETE FROM products;"));

    connectWithConsent(auth);
    seed("dodivur_udazir.zip", stamp(5), ownShop(), packed.zipBytes.toStdString());
    const QList<DriveBackupItem> items = awaitDrive(service.listBackups());
    ASSERT_EQ(items.size(), 1);

    // The id comes from the listing, as it would when a user picks a file.
    EXPECT_TRUE(awaitDrive(service.restoreBackup(items.front().id)));
    EXPECT_EQ(books.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toLongLong(), 2);
    // The recorded size is that of the downloaded archive.
    EXPECT_EQ(auth.getLastBackupSize(), packed.zipBytes.size());
    // The time recorded is the clock's moment of the restore, not the file's own time, which is
    // five minutes earlier.
    EXPECT_EQ(auth.getLastSyncedAt(), kNow);
}

TEST_F(DriveBackupServiceTest, ARefusedDriveBackupSaysWhyAndRecordsNothing)
{
    DatabaseHelper &books = DatabaseHelper::instance();
    books.database()->exec(
        QStringLiteral("INSERT INTO products (id, name, created_at) VALUES ('p1', 'Atta', '2026-03-01');"));
    // A current backup with no products. It carries a digest because a file without one is refused
    // earlier, with another sentence.
    const QByteArray empty = zipWithDigest({ { QStringLiteral("items.json"), QByteArrayLiteral("[]") },
        { QStringLiteral("sales.json"), QByteArrayLiteral("[]") },
        { QStringLiteral("parties.json"), QByteArrayLiteral("[]") } });

    connectWithConsent(auth);
    seed("dodivur_udazir.zip", stamp(5), ownShop(), empty.toStdString());
    const QList<DriveBackupItem> items = awaitDrive(service.listBackups());
    ASSERT_EQ(items.size(), 1);

    // The guard's sentence arrives as the Drive failure's message with no cause behind it, hence
    // the blank at the end.
    EXPECT_EQ(driveFailure(service.restoreBackup(items.front().id)),
        QStringLiteral("DriveAuthException: Zero-Data Protection: Restore ABORTED! Backup contains 0 products while "
                       "local database has active records. "));
    // A refused restore must not look like a sync in the status, so no time is saved.
    EXPECT_FALSE(auth.getLastSyncedAt());
    EXPECT_EQ(books.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toLongLong(), 1);
}

} // namespace
} // namespace tarvello::test
