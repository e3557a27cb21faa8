// The staging store's test fixture.
#include "staging_test_support.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>

namespace tarvello::test {

void StagingStoreTest::SetUp()
{
    ASSERT_TRUE(_folder.isValid());
    sqlite::DatabaseFactory::installNative();
    MigrationStagingStore::setDataFolder(_folder.path());
    const std::shared_ptr<QString> key = _accountKey;
    MigrationStagingStore::setAccountKeyProvider([key] { return *key; });
    store().closeAndReset();
}

void StagingStoreTest::TearDown()
{
    store().closeAndReset();
    MigrationStagingStore::setAccountKeyProvider({});
    MigrationStagingStore::setDataFolder({});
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

QString expectedAccountHash(const QString &key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(20));
}

void runScript(const QString &path, const QString &sql)
{
    std::unique_ptr<sqlite::Database> database = sqlite::DatabaseFactory::open(path);
    database->exec(sql);
}

} // namespace tarvello::test
