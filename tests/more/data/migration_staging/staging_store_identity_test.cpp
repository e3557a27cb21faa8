// Which staging file the store opens for whom, when it reopens, and where the files live.
#include "more/data/migration_staging_store.h"

#include "core/platform/data_folders.h"
#include "more/domain/migration/migration_scan_models.h"
#include "staging_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <thread>

namespace tarvello::test {
namespace {

using Identity = StagingStoreTest;

// Checks how the staging store turns the current account key into a database file: the key is
// hashed, the hash goes into the file name, and the file is opened in the data folder set at that
// moment. The store is one shared instance, so each test changes its identity, folder or factory
// through the fixture and then compares the path or connection from the next call. Expected paths
// come from the fixture's own hash helper, so the store is never compared with itself.
MigrationScanResult emptyScan()
{
    return MigrationScanResult(QStringLiteral("Tally"), 0, 0, 0, 0, false, {}, {}, {});
}

TEST_F(Identity, NobodySignedInUsesTheLocalDefaultUsersFile)
{
    // No provider at all (start-up has not wired the sign-in service): the default user.
    MigrationStagingStore::setAccountKeyProvider({});
    EXPECT_EQ(MigrationStagingStore::accountKey(), QStringLiteral("local_default_user"));
    EXPECT_EQ(store().database()->path(), stagingFileOf(QStringLiteral("local_default_user")));
    EXPECT_TRUE(QFileInfo::exists(stagingFileOf(QStringLiteral("local_default_user"))));
}

// The store and the helper must agree on the raw key: the spaces, the capitals and the non-Latin
// letters all count towards the hash.
TEST_F(Identity, AccountHashIsTwentyHexDigitsOfTheKeyAsGiven)
{
    for (const QString &key : { QStringLiteral("local_default_user"), QStringLiteral("uid-ABC"),
             QStringLiteral(" Shop@Example.com "), QStringLiteral("दुकान"), QString() }) {
        const QString hash = MigrationStagingStore::accountHash(key);
        EXPECT_EQ(hash, expectedAccountHash(key)) << key.toStdString();
        EXPECT_EQ(hash.size(), 20);
    }
    // No trimming, no case folding: a differently written key is another account.
    EXPECT_NE(MigrationStagingStore::accountHash(QStringLiteral("A@x.in")),
        MigrationStagingStore::accountHash(QStringLiteral("a@x.in")));
}

TEST_F(Identity, AnEmptyCachedAccountIdNamesTheFileOfTheEmptyText)
{
    signIn(QString());
    EXPECT_EQ(store().database()->path(), stagingFileOf(QString()));
    // The fixed digits check the helper itself, while the line above ties the store to the helper.
    EXPECT_TRUE(stagingFileOf(QString()).contains(QStringLiteral("e3b0c44298fc1c149afb")));
}

TEST_F(Identity, SigningInOpensTheAccountsOwnEmptyFile)
{
    const QString defaultJob = store().saveDiscovery(emptyScan(), QStringLiteral("/data"));
    // Stops the test here if the default user's run was not saved, since the empty list expected
    // after signing in would then prove nothing.
    ASSERT_EQ(store().listJobs().size(), 1u);

    signIn(QStringLiteral("uid-7"));
    EXPECT_EQ(store().database()->path(), stagingFileOf(QStringLiteral("uid-7")));
    EXPECT_TRUE(store().listJobs().empty());
    // Looks the job up by its id as well, so a run that is merely left out of the list would still
    // be noticed.
    EXPECT_FALSE(store().getJob(defaultJob).has_value());

    // Signing out again finds the default user's run where it was.
    signOut();
    ASSERT_EQ(store().listJobs().size(), 1u);
    EXPECT_TRUE(store().getJob(defaultJob).has_value());
}

TEST_F(Identity, CallsUnderOneIdentityShareOneConnection)
{
    // Holding the pointer keeps the first connection alive, so a later one cannot reuse its
    // address and pass the comparison by chance.
    const std::shared_ptr<sqlite::Database> first = store().database();
    store().listJobs();
    EXPECT_EQ(store().database().get(), first.get());
}

TEST_F(Identity, ConcurrentFirstCallsOpenOnce)
{
    std::vector<std::shared_ptr<sqlite::Database>> seen(8);
    std::vector<std::thread> threads;
    // The vector has its full size before any thread starts and each thread writes only its own
    // slot, so the results need no lock. They are read only after every join.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([this, &seen, i] { seen[i] = store().database(); });
    for (std::thread &thread : threads)
        thread.join();
    for (const auto &connection : seen)
        EXPECT_EQ(connection.get(), seen.front().get());
}

TEST_F(Identity, AConnectionInUseOutlivesAnIdentityChange)
{
    const std::shared_ptr<sqlite::Database> held = store().database();
    signIn(QStringLiteral("uid-8"));
    const std::shared_ptr<sqlite::Database> next = store().database();
    // Both connections are still held here, so different addresses mean two separate connections.
    EXPECT_NE(next.get(), held.get());
    // The call that still holds the old connection finishes its work on the old file.
    EXPECT_EQ(held->scalar(QStringLiteral("SELECT count(*) FROM migration_jobs")).toLongLong(), 0);
    EXPECT_EQ(held->path(), stagingFileOf(QStringLiteral("local_default_user")));
}

TEST_F(Identity, AnUninstalledFactoryFailsUntilInstalled)
{
    // The fixture has just reset the store, so the next call has to open a connection and meets
    // the missing factory.
    sqlite::DatabaseFactory::uninstall();
    try {
        store().database();
        FAIL() << "expected the factory error";
    } catch (const sqlite::SqliteError &error) {
        EXPECT_STREQ(error.what(), "databaseFactory not initialized");
    }
    // A second call fails in the same way, so the first failure leaves no half-open connection
    // behind.
    EXPECT_THROW(store().listJobs(), sqlite::SqliteError);

    // Once the factory is back the same store opens normally, without a reset in between.
    sqlite::DatabaseFactory::installNative();
    EXPECT_TRUE(store().listJobs().empty());
}

TEST_F(Identity, TheDefaultFolderIsInTheUsersLocalDataFolder)
{
    const QString folder = MigrationStagingStore::defaultDataFolder();
    EXPECT_EQ(folder, QDir::cleanPath(platform::localDataBase() + QStringLiteral("/Tarvello/migration_staging")));
    EXPECT_TRUE(QDir::isAbsolutePath(folder));
    // The folder must not depend on where the program was started from.
    EXPECT_FALSE(folder.startsWith(QDir::currentPath() + u'/')) << folder.toStdString();
}

TEST_F(Identity, TheDefaultFolderFollowsTheLocalDataVariable)
{
    // Where the shop's Windows profile names its local data folder, the staging file goes there.
    const QByteArray saved = qgetenv("LOCALAPPDATA");
    // qgetenv gives an empty array both for an unset variable and for an empty one, so this flag
    // is needed to put the right state back.
    const bool wasSet = qEnvironmentVariableIsSet("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", QFile::encodeName(folder()));
    // An empty folder drops the fixture's own folder, and the store works out the default one from
    // the changed variable.
    MigrationStagingStore::setDataFolder({});
    // The path is copied before the variable is restored, and the check waits until afterwards, so
    // a failed expectation cannot leave the environment changed.
    const QString path = store().database()->path();
    if (wasSet)
        qputenv("LOCALAPPDATA", saved);
    else
        qunsetenv("LOCALAPPDATA");
    EXPECT_EQ(path,
        QDir(folder()).filePath(QStringLiteral("Tarvello/migration_staging/migration_staging_")
            + expectedAccountHash(QStringLiteral("local_default_user")) + QStringLiteral(".db")));
}

TEST_F(Identity, AMissingDataFolderIsCreated)
{
    const QString nested = QDir(folder()).filePath(QStringLiteral("a/b/c"));
    MigrationStagingStore::setDataFolder(nested);
    // Asking for the database is what creates the folders: a, a/b and a/b/c are all missing until
    // this call.
    EXPECT_EQ(QFileInfo(store().database()->path()).absolutePath(), nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
}

} // namespace
} // namespace tarvello::test
