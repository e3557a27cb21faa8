// The staging store's identity, folder and connection.
#include "more/data/migration_staging_store.h"

#include "core/platform/data_folders.h"
#include "more/data/migration_sha256.h"
#include "more/data/migration_staging_log.h"

#include <QtCore/QDir>

Q_LOGGING_CATEGORY(lcMigrationStaging, "tarvello.migration.staging")

namespace tarvello {

namespace {

const QString kLocalDefaultUser = QStringLiteral("local_default_user");
// Beside the business stores ("Tarvello/stores"), in the user's local data folder.
const QString kDataSubfolder = QStringLiteral("Tarvello/migration_staging");

QMutex settingsMutex;
MigrationStagingStore::AccountKeyProvider keyProvider;
QString folderOverride;

} // namespace

const QString MigrationStagingStore::parserVersion
    = QStringLiteral("migration-stage2-v7-bounded-zip-csv-xls-xlsx-evidence");

MigrationStagingStore &MigrationStagingStore::instance()
{
    static MigrationStagingStore store;
    return store;
}

void MigrationStagingStore::setAccountKeyProvider(AccountKeyProvider provider)
{
    QMutexLocker guard(&settingsMutex);
    keyProvider = std::move(provider);
}

QString MigrationStagingStore::accountKey()
{
    AccountKeyProvider provider;
    {
        QMutexLocker guard(&settingsMutex);
        provider = keyProvider;
    }
    // Called outside the lock: the sign-in service takes its own.
    return provider ? provider() : kLocalDefaultUser;
}

QString MigrationStagingStore::accountHash(const QString &accountKey)
{
    return MigrationSha256::hexDigest(accountKey.toUtf8()).left(20);
}

void MigrationStagingStore::setDataFolder(const QString &folder)
{
    QMutexLocker guard(&settingsMutex);
    folderOverride = folder;
}

QString MigrationStagingStore::defaultDataFolder()
{
    return QDir::cleanPath(QDir(platform::localDataBase()).filePath(kDataSubfolder));
}

QString MigrationStagingStore::dataFolder()
{
    QString folder;
    {
        QMutexLocker guard(&settingsMutex);
        folder = folderOverride;
    }
    if (folder.isEmpty())
        folder = defaultDataFolder();
    folder = QDir(folder).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("The migration data folder could not be created: " + folder.toStdString());
    return folder;
}

QString MigrationStagingStore::databasePathFor(const QString &accountHash)
{
    return QDir(dataFolder()).filePath(QStringLiteral("migration_staging_") + accountHash + QStringLiteral(".db"));
}

std::shared_ptr<sqlite::Database> MigrationStagingStore::database()
{
    const QString hash = accountHash(accountKey());
    // Opens run under the lock, so concurrent first calls share one connection.
    QMutexLocker guard(&_mutex);
    if (_database && _accountHash == hash)
        return _database;
    if (_database)
        qCDebug(lcMigrationStaging).noquote() << "MigrationStagingStore::database: identity changed; reopening";
    // Callers still holding the old connection keep it until their call ends.
    _database.reset();
    _accountHash.clear();
    std::shared_ptr<sqlite::Database> opened = _openAtCurrentVersion(databasePathFor(hash));
    _database = opened;
    _accountHash = hash;
    return opened;
}

void MigrationStagingStore::closeAndReset()
{
    QMutexLocker guard(&_mutex);
    _database.reset();
    _accountHash.clear();
}

} // namespace tarvello
