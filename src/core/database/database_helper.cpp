// The business database service: where the account's file lives, how it is healed or
// inherited before opening, the single-flight open and its lifecycle.
#include "core/database/database_helper.h"

#include "core/database/database_errors.h"
#include "core/database/database_files.h"
#include "core/database/database_log.h"
#include "core/database/database_rows.h"
#include "core/database/record_owner.h"
#include "core/database/sale_totals.h"
#include "core/platform/data_folders.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <thread>

Q_LOGGING_CATEGORY(lcDatabase, "tarvello.database")

namespace tarvello {

namespace {

const QString kDatabaseFileName = QStringLiteral("dodozer.uz");
const QString kVaultFileName = QStringLiteral("reridar_vault.db");
const QString kPreOpenSuffix = QStringLiteral(".pre_migration.bak");
// Marks that a legacy database was inherited on this installation (its value is the
// path it came from), so that no second account inherits another one's books.
const QString kLegacyInheritedKey = QStringLiteral("database_legacy_inherited");

QMutex baseMutex;
std::optional<QString> localBaseOverride;
std::optional<QString> roamingBaseOverride;

QString localBase()
{
    QMutexLocker guard(&baseMutex);
    return localBaseOverride ? *localBaseOverride : platform::localDataBase();
}

QString roamingBase()
{
    QMutexLocker guard(&baseMutex);
    return roamingBaseOverride ? *roamingBaseOverride : platform::roamingDataBase();
}

QString join(QString base, std::initializer_list<QString> parts)
{
    for (const QString &part : parts)
        base = QDir(base).filePath(part);
    return base;
}

void ensureFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create folder " + folder.toStdString());
}

// The signed-in account's folder (not created here).
QString databaseFolder()
{
    return join(
        localBase(), { QStringLiteral("Tarvello"), QStringLiteral("stores"), DatabaseHelper::_scopedUserFolder() });
}

// Heals the live file from the vault when the live file is missing, empty, cannot be
// opened or fails its quick check. A live file that opens cleanly is never replaced,
// however few records it holds: the shop may simply have deleted them.
void healFromVault(const QString &databasePath)
{
    try {
        const QString vaultPath = DatabaseHelper::_shadowVaultPathFor(databasePath);
        if (db::fileLength(vaultPath) <= 0)
            return;
        const qint64 liveLength = db::fileLength(databasePath);
        const bool liveMissing = liveLength <= 0;
        if (!liveMissing && db::passesQuickCheck(databasePath))
            return;
        if (!db::passesQuickCheck(vaultPath)) {
            qCDebug(lcDatabase).noquote() << "[Dual-Vault] Shadow vault failed its check; not healing from it.";
            return;
        }
        if (!liveMissing)
            qCDebug(lcDatabase).noquote()
                << "🛡️ [Dual-Vault] Primary database damaged. Auto-healing from Shadow Vault!";
        qCDebug(lcDatabase).noquote() << QStringLiteral("🛡️ [Dual-Vault] Auto-healing from Local Shadow Vault: ")
                + vaultPath;
        // Copy first, so a failed copy leaves the live file where it was.
        const QString healed = databasePath + QStringLiteral(".healing");
        db::copyDatabaseFileAtomically(vaultPath, healed);
        const QString kept = db::moveAside(databasePath);
        if (!kept.isEmpty())
            qCDebug(lcDatabase).noquote() << QStringLiteral("[Dual-Vault] Replaced database kept as ") + kept;
        db::removeCompanions(databasePath);
        QFile::rename(healed, databasePath);
    } catch (const std::exception &error) {
        qCDebug(lcDatabase).noquote() << QStringLiteral("DatabaseHelper: Dual-Vault auto-heal check notice: ")
                + QString::fromUtf8(error.what());
    }
}

void inheritLegacy(const QString &databasePath)
{
    try {
        if (db::fileLength(databasePath) > 0)
            return;
        PreferenceStore &preferences = platform::preferences();
        if (preferences.contains(kLegacyInheritedKey))
            return;
        const QString root = join(localBase(), { QStringLiteral("Tarvello") });
        const QStringList candidates = {
            join(root, { kDatabaseFileName }),
            join(root, { kDatabaseFileName + kPreOpenSuffix }),
            join(root, { kDatabaseFileName + QStringLiteral(".pre_restore.bak") }),
            join(root, { QStringLiteral("stores"), QStringLiteral("default_store"), kDatabaseFileName }),
        };
        QString chosen;
        qint64 chosenLength = 0;
        for (const QString &candidate : candidates) {
            if (QFileInfo(candidate).absoluteFilePath() == QFileInfo(databasePath).absoluteFilePath())
                continue; // the account's own (empty) file is no legacy
            const qint64 length = db::fileLength(candidate);
            if (length > chosenLength) {
                chosen = candidate;
                chosenLength = length;
            }
        }
        if (chosen.isEmpty())
            return;
        qCDebug(lcDatabase).noquote() << QStringLiteral(
            "🛡️ [Dual-Vault] Inheriting existing database (%1 bytes) from %2 into %3")
                                             .arg(chosenLength)
                                             .arg(chosen, DatabaseHelper::_scopedUserFolder());
        db::copyDatabaseFileAtomically(chosen, databasePath);
        preferences.setValue(kLegacyInheritedKey, chosen);
        preferences.sync();
    } catch (const std::exception &error) {
        qCDebug(lcDatabase).noquote() << QStringLiteral("DatabaseHelper: Fallback inheritance notice: ")
                + QString::fromUtf8(error.what());
    }
}

} // namespace

struct DatabaseHelper::PendingOpen
{
    std::promise<std::shared_ptr<sqlite::Database>> promise;
    std::shared_future<std::shared_ptr<sqlite::Database>> future = promise.get_future().share();
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    QString folder; // the account folder being opened
    bool abandoned = false; // guarded by _stateMutex
};

DatabaseHelper::DatabaseHelper()
{
    _backgroundPool.setMaxThreadCount(1);
}

DatabaseHelper &DatabaseHelper::instance()
{
    static DatabaseHelper helper;
    return helper;
}

void DatabaseHelper::setBaseFolders(const QString &localBase, const QString &roamingBase)
{
    QMutexLocker guard(&baseMutex);
    localBaseOverride = localBase;
    roamingBaseOverride = roamingBase;
}

void DatabaseHelper::clearBaseFolders()
{
    QMutexLocker guard(&baseMutex);
    localBaseOverride.reset();
    roamingBaseOverride.reset();
}

void DatabaseHelper::setOpenTimeoutMs(int ms)
{
    QMutexLocker guard(&_stateMutex);
    _openTimeoutMs = ms;
}

void DatabaseHelper::setOpenHookForTesting(std::function<void()> hook)
{
    QMutexLocker guard(&_stateMutex);
    _openHook = std::move(hook);
}

QString DatabaseHelper::_scopedUserFolder()
{
    const PreferenceStore &store = platform::preferences();
    QString id;
    if (const auto uid = store.getString(QString::fromLatin1(kAuthUidKey)))
        id = *uid;
    else if (const auto email = store.getString(QString::fromLatin1(kAuthEmailKey)))
        id = *email;
    else
        id = QString::fromLatin1(kLocalDefaultUser);
    id = id.trimmed();
    if (id.isEmpty() || id == QLatin1String(kLocalDefaultUser))
        return QStringLiteral("default_store");
    static const QRegularExpression unsafe(QStringLiteral("[^a-zA-Z0-9_-]"));
    return id.replace(unsafe, QStringLiteral("_"));
}

namespace {

QString vaultPathForFolder(const QString &userFolder)
{
    const QString folder = join(
        roamingBase(), { QStringLiteral("Tarvello"), QStringLiteral("vault"), QStringLiteral("stores"), userFolder });
    ensureFolder(folder);
    return QDir(folder).filePath(kVaultFileName);
}

} // namespace

QString DatabaseHelper::getShadowVaultFilePath()
{
    return vaultPathForFolder(_scopedUserFolder());
}

QString DatabaseHelper::_shadowVaultPathFor(const QString &databasePath)
{
    return vaultPathForFolder(QFileInfo(databasePath).dir().dirName());
}

namespace {

// The database file in `folder`: the folder made, the file healed from its vault or a
// legacy file inherited.
QString preparedDatabaseFile(const QString &folder)
{
    ensureFolder(folder);
    const QString path = QDir(folder).filePath(kDatabaseFileName);
    healFromVault(path);
    inheritLegacy(path);
    return path;
}

} // namespace

QString DatabaseHelper::getDatabaseFilePath()
{
    return preparedDatabaseFile(databaseFolder());
}

std::shared_ptr<sqlite::Database> DatabaseHelper::_initDB(const QString &folder)
{
    std::function<void()> hook;
    {
        QMutexLocker guard(&_stateMutex);
        hook = _openHook;
    }
    if (hook)
        hook();
    const QString path = preparedDatabaseFile(folder);
    std::shared_ptr<sqlite::Database> db = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWriteCreate);

    // A copy of the file as it was before this open's schema steps and repairs.
    if (db::fileLength(path) > 0) {
        try {
            db::copyDatabaseAtomically(*db, path + kPreOpenSuffix);
        } catch (const std::exception &error) {
            qCDebug(lcDatabase).noquote()
                << QStringLiteral("DatabaseHelper: Pre-migration snapshot notice: ") + QString::fromUtf8(error.what());
        }
    }

    const bool isNew = db->scalar(QStringLiteral("PRAGMA user_version")).toLongLong() == 0;
    if (isNew) {
        _ensureTablesExist(*db);
        db->exec(QStringLiteral("PRAGMA user_version = 1"));
    }
    _runOpenSteps(*db);
    return db;
}

void DatabaseHelper::_runOpen(std::shared_ptr<PendingOpen> pending, quint64 generation)
{
    try {
        std::shared_ptr<sqlite::Database> db = _initDB(pending->folder);
        bool published = false;
        {
            QMutexLocker guard(&_stateMutex);
            if (!pending->abandoned && _pending == pending && _generation == generation) {
                _connection = db;
                _connectionFolder = pending->folder;
                _pending.reset();
                published = true;
            }
        }
        if (!published) {
            // Lost to a reset or a time-out: this connection is never handed out.
            db.reset();
            pending->promise.set_value(nullptr);
            return;
        }
        pending->promise.set_value(db);
        _startShadowVaultSync();
        bool filling = false;
        try {
            filling = saleTotalsFilling(*db);
        } catch (const std::exception &error) {
            qCDebug(lcDatabase).noquote()
                << QStringLiteral("Sale totals fill not started: ") + QString::fromUtf8(error.what());
        }
        if (filling) {
            _saleTotalsFill.start(db->path(), [this] {
                // The reports that waited for the totals read them now.
                _mutationNotifier.bump(DataChange::of({ tables::kInvoices, tables::kInvoiceItems }).tables);
                _startShadowVaultSync();
            });
        }
    } catch (...) {
        {
            QMutexLocker guard(&_stateMutex);
            if (_pending == pending)
                _pending.reset();
        }
        pending->promise.set_exception(std::current_exception());
    }
}

std::shared_ptr<sqlite::Database> DatabaseHelper::database()
{
    for (;;) {
        // Whoever is signed in now decides the file: a connection or an open left over
        // from the previous account is dropped, never handed to the next one.
        const QString folder = databaseFolder();
        std::shared_ptr<PendingOpen> pending;
        std::shared_ptr<sqlite::Database> stale;
        int timeoutMs = 0;
        {
            QMutexLocker guard(&_stateMutex);
            if (_connection && _connectionFolder == folder)
                return _connection;
            if (_connection) {
                qCDebug(lcDatabase).noquote()
                    << QStringLiteral("DatabaseHelper: the signed-in account changed; reopening in ") + folder;
                ++_generation;
                stale = std::move(_connection);
                _connectionFolder.clear();
            }
            if (_pending && _pending->folder != folder) {
                ++_generation;
                _pending->abandoned = true;
                _pending.reset();
            }
            if (!_pending) {
                _pending = std::make_shared<PendingOpen>();
                _pending->folder = folder;
                // The open runs on a thread of its own so that its time-out can be kept
                // whatever it is blocked on.
                std::thread(&DatabaseHelper::_runOpen, this, _pending, _generation).detach();
            }
            pending = _pending;
            timeoutMs = _openTimeoutMs;
        }
        // Calls already running on the old connection finish first; it closes with the last.
        stale.reset();
        const auto deadline = pending->started + std::chrono::milliseconds(timeoutMs);
        if (pending->future.wait_until(deadline) == std::future_status::timeout) {
            QMutexLocker guard(&_stateMutex);
            pending->abandoned = true;
            if (_pending == pending)
                _pending.reset();
            throw DatabaseTimeoutError();
        }
        std::shared_ptr<sqlite::Database> db = pending->future.get(); // rethrows the open's error
        if (db && pending->folder == databaseFolder())
            return db;
        // The open was superseded by closeAndReset or an account change: open again for
        // whoever is signed in now.
    }
}

void DatabaseHelper::closeAndReset()
{
    // Before the state lock: the fill's last step raises the change signal, whose
    // listeners may ask for the database.
    _saleTotalsFill.stop();
    std::shared_ptr<sqlite::Database> connection;
    {
        QMutexLocker guard(&_stateMutex);
        ++_generation;
        if (_pending)
            _pending->abandoned = true;
        _pending.reset();
        connection = std::move(_connection);
        _connectionFolder.clear();
    }
    // Calls already running on the connection finish first; it closes with the last of them.
    connection.reset();
}

void DatabaseHelper::waitForSaleTotalsFill()
{
    _saleTotalsFill.wait();
}

void DatabaseHelper::checkpoint()
{
    try {
        database()->select(QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
    } catch (const std::exception &error) {
        qCDebug(lcDatabase).noquote() << QStringLiteral("DatabaseHelper.checkpoint error: ")
                + QString::fromUtf8(error.what());
    }
}

} // namespace tarvello
