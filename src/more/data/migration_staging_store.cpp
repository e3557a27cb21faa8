// The staging store's identity, folder and connection.
#include "more/data/migration_staging_store.h"

#include "core/platform/data_folders.h"
#include "more/data/migration_sha256.h"
#include "more/data/migration_staging_log.h"

#include <QtCore/QDir>

// Decides which staging database file a call works on and holds the open connection to it. The
// path runs from account key to hash to file path to connection, and a hash that differs from the
// held one makes the store drop its connection and open another file. One lock guards the
// installed settings and another the held connection, while a thread-local pin overrides the
// identity for its own thread. A changed data folder takes effect at the next open, because the
// held connection is matched by hash alone.
Q_LOGGING_CATEGORY(lcMigrationStaging, "tarvello.migration.staging")

namespace tarvello {

namespace {

const QString kLocalDefaultUser = QStringLiteral("local_default_user");
// Beside the business stores ("Tarvello/stores"), in the user's local data folder.
const QString kDataSubfolder = QStringLiteral("Tarvello/migration_staging");

// Taken while _mutex is already held, when _connectionFor asks for the file path. Taking the two
// in the opposite order elsewhere could deadlock.
QMutex settingsMutex;
MigrationStagingStore::AccountKeyProvider keyProvider;
QString folderOverride;

// The identity pin of the calling thread (IdentityPin).
struct ThreadPin
{
    // Kept apart from the key because an empty key can be a pinned identity too.
    bool active = false;
    QString accountKey;
    std::shared_ptr<sqlite::Database> database;
};
thread_local ThreadPin threadPin;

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
    if (threadPin.active)
        return threadPin.accountKey;
    AccountKeyProvider provider;
    {
        QMutexLocker guard(&settingsMutex);
        // The copy keeps the callable alive for the call below even if another thread installs a
        // new provider meanwhile.
        provider = keyProvider;
    }
    // Called outside the lock: the sign-in service takes its own.
    return provider ? provider() : kLocalDefaultUser;
}

QString MigrationStagingStore::accountHash(const QString &accountKey)
{
    // Hexadecimal digits are valid in a file name whatever characters the key contains.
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
    // A relative override is resolved against the working directory of the moment, on each call.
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
    if (threadPin.active && threadPin.database)
        return threadPin.database;
    return _connectionFor(accountHash(accountKey()));
}

std::shared_ptr<sqlite::Database> MigrationStagingStore::_connectionFor(const QString &hash)
{
    // Opens run under the lock, so concurrent first calls share one connection.
    QMutexLocker guard(&_mutex);
    if (_database && _accountHash == hash)
        return _database;
    if (_database)
        qCDebug(lcMigrationStaging).noquote() << "MigrationStagingStore::database: identity changed; reopening";
    // Callers still holding the old connection keep it until their call ends.
    _database.reset();
    // Both members are cleared before the open, so a throw from it cannot leave the old hash
    // paired with no connection or the wrong one.
    _accountHash.clear();
    std::shared_ptr<sqlite::Database> opened = _openAtCurrentVersion(databasePathFor(hash));
    _database = opened;
    _accountHash = hash;
    return opened;
}

MigrationStagingStore::IdentityPin::IdentityPin()
    : _accountKey(MigrationStagingStore::accountKey())
    , _outerActive(threadPin.active)
    , _outerKey(threadPin.accountKey)
    , _outerDatabase(threadPin.database)
{
    if (_outerActive) {
        // A nested pin keeps the outer one's identity and connection.
        _database = threadPin.database;
        return;
    }
    // Uses the key already read, so key and connection belong together even if the sign-in changes
    // in between. It runs before threadPin is touched: a throw leaves the thread unpinned.
    _database = MigrationStagingStore::instance()._connectionFor(accountHash(_accountKey));
    threadPin.active = true;
    threadPin.accountKey = _accountKey;
    threadPin.database = _database;
}

MigrationStagingStore::IdentityPin::~IdentityPin()
{
    // Pins must end in reverse order on the thread that made them. Ending an inner pin restores
    // the outer one; ending the outermost makes the thread follow the provider again.
    threadPin.active = _outerActive;
    threadPin.accountKey = _outerKey;
    threadPin.database = _outerDatabase;
}

void MigrationStagingStore::closeAndReset()
{
    QMutexLocker guard(&_mutex);
    _database.reset();
    _accountHash.clear();
}

} // namespace tarvello
