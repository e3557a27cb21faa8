// The staging store's test fixture.
#include "staging_test_support.h"

#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>

namespace tarvello::test {

// Gives each test a temporary folder, a settable account key and a fresh store, and puts the
// shared state back afterwards. The store's folder, its key provider and the SQLite factory are
// global to the process, so SetUp installs them before it resets the store, and TearDown closes
// the store before it takes them away. The free functions below save sample jobs and work out
// expected names for the tests.
void StagingStoreTest::SetUp()
{
    ASSERT_TRUE(_folder.isValid());
    sqlite::DatabaseFactory::installNative();
    MigrationStagingStore::setDataFolder(_folder.path());
    // The provider captures the shared string and not the fixture, so it stays valid even if it is
    // called after the fixture is gone.
    const std::shared_ptr<QString> key = _accountKey;
    MigrationStagingStore::setAccountKeyProvider([key] { return *key; });
    store().closeAndReset();
}

void StagingStoreTest::TearDown()
{
    // Closes the database while the temporary folder still exists, since the folder is deleted
    // only when the fixture is destroyed and Windows does not delete open files.
    store().closeAndReset();
    MigrationStagingStore::setAccountKeyProvider({});
    MigrationStagingStore::setDataFolder({});
    // Needed after a test that uninstalled the factory, even if that test stopped halfway.
    sqlite::DatabaseFactory::installNative();
}

void StagingStoreTest::signIn(const QString &key)
{
    *_accountKey = key;
}

void StagingStoreTest::signOut()
{
    *_accountKey = QStringLiteral("local_default_user");
}

QString StagingStoreTest::stagingFileOf(const QString &accountKey) const
{
    return QDir(_folder.path())
        .filePath(QStringLiteral("migration_staging_") + expectedAccountHash(accountKey) + QStringLiteral(".db"));
}

SavedJob saveJobWithFiles(const QStringList &relativePaths)
{
    std::vector<MigrationScannedFile> files;
    // The file name is the part after the last slash, so "c1/a.dbf" gives "a.dbf" and a path
    // without a slash is used whole.
    for (const QString &path : relativePaths)
        files.emplace_back(path.section(u'/', -1), path, 2048, kFileTime, QStringLiteral("CSV"),
            QStringLiteral("Delimited table"), MigrationDataKind::unknown, std::nullopt, std::nullopt, QStringList());
    std::vector<MigrationLocationCandidate> candidates;
    candidates.emplace_back(QStringLiteral("D:/Data"), QStringLiteral("Marg ERP"), QStringLiteral("CSV"), std::nullopt,
        MigrationConfidence::medium, 80, int(files.size()), QStringList(), QStringList());
    const MigrationScanResult scan(QStringLiteral("Marg ERP"), qint64(files.size()), 1, 2048 * qint64(files.size()),
        qint64(files.size()), false, std::move(files), std::move(candidates), QStringList());
    SavedJob job;
    job.jobId = MigrationStagingStore::instance().saveDiscovery(scan, QStringLiteral("D:/Data"));
    // The ids are read back from the store by relative path, so a path given twice would keep only
    // the last id.
    for (const MigrationStagingRow &row : MigrationStagingStore::instance().sourceFilesForJob(job.jobId))
        job.fileIds.insert(
            row.value(QStringLiteral("relative_path")).toString(), row.value(QStringLiteral("id")).toString());
    return job;
}

QString expectedAccountHash(const QString &key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(20));
}

void runScript(const QString &path, const QString &sql)
{
    // The connection closes when the function returns, so the store can open the same file
    // afterwards.
    std::unique_ptr<sqlite::Database> database = sqlite::DatabaseFactory::open(path);
    database->exec(sql);
}

} // namespace tarvello::test
