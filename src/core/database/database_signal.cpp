// The change signal, the shadow vault copy, business-data emptiness and wipe, settings,
// and the owner of the current account's rows.
#include "core/database/database_helper.h"

#include "core/database/database_files.h"
#include "core/database/database_log.h"
#include "core/database/database_rows.h"
#include "core/database/record_owner.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QtCore/QFile>
#include <QtCore/QThread>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

const char *const kRecordTotal = "SELECT (SELECT COUNT(*) FROM products) + (SELECT COUNT(*) FROM invoices) + "
                                 "(SELECT COUNT(*) FROM contacts) + (SELECT COUNT(*) FROM purchases)";

// The tables clearAllData empties, in order. Settings and the compliance set-up
// (profiles, suppliers, product rules, audit, statement imports) stay.
const char *const kBusinessTables[] = {
    "invoices",
    "invoice_items",
    "invoice_payments",
    "products",
    "product_batches",
    "stock_movements",
    "inventory_transactions",
    "expenses",
    "contacts",
    "expense_categories",
    "stock_transactions",
    "purchases",
    "purchase_items",
    "purchase_payments",
    "doctors",
    "quotations",
    "purchase_returns",
    "purchase_return_items",
    "compliance_invoice_records",
};

} // namespace

QString DatabaseHelper::_currentUserId()
{
    return currentUserId();
}

QString DatabaseHelper::ownerFilter(const QString &column)
{
    return QStringLiteral("(%1 = ? OR %1 IS NULL OR %1 = 'local_default_user')").arg(column);
}

MutationNotifier &DatabaseHelper::mutationNotifier()
{
    return instance()._mutationNotifier;
}

void DatabaseHelper::setDataChangeHook(std::function<void()> hook)
{
    DatabaseHelper &helper = instance();
    QMutexLocker guard(&helper._hookMutex);
    helper._dataChangeHook = std::move(hook);
}

void DatabaseHelper::notifyMutation()
{
    notifyChanged(QStringList());
}

void DatabaseHelper::notifyChanged(std::initializer_list<const char *> tables)
{
    notifyChanged(DataChange::of(tables).tables);
}

void DatabaseHelper::notifyChanged(const QStringList &tables)
{
    DatabaseHelper &helper = instance();
    try {
        helper._mutationNotifier.bump(tables);
        std::function<void()> hook;
        {
            QMutexLocker guard(&helper._hookMutex);
            hook = helper._dataChangeHook;
        }
        if (hook)
            hook();
        helper._startShadowVaultSync();
    } catch (const std::exception &error) {
        qCDebug(lcDatabase).noquote() << QStringLiteral("DatabaseHelper.notifyMutation error: ")
                + QString::fromUtf8(error.what());
    }
}

void DatabaseHelper::_startShadowVaultSync()
{
    _backgroundPool.start([] { syncShadowVault(); });
}

void DatabaseHelper::waitForBackgroundWork()
{
    instance()._backgroundPool.waitForDone();
}

void DatabaseHelper::syncShadowVault()
{
    DatabaseHelper &helper = instance();
    {
        QMutexLocker guard(&helper._vaultMutex);
        if (helper._vaultBusy)
            return;
        if (helper._lastVaultCopy) {
            // A clock set back (negative time since the last copy) does not hold copies off.
            const qint64 elapsed = helper._lastVaultCopy->msecsTo(platform::clock().now());
            if (elapsed >= 0 && elapsed < 2000)
                return;
        }
        helper._vaultBusy = true;
    }
    try {
        // Only a connection already open is copied: a copy started just before a sign-out
        // must not open the database again (it would reopen the old account's file).
        std::shared_ptr<sqlite::Database> db;
        {
            QMutexLocker guard(&helper._stateMutex);
            db = helper._connection;
        }
        if (!db) {
            QMutexLocker guard(&helper._vaultMutex);
            helper._vaultBusy = false;
            return;
        }
        const qint64 total = db->scalar(QString::fromLatin1(kRecordTotal)).toLongLong();
        if (total == 0) {
            qCDebug(lcDatabase).noquote() << "[Dual-Vault] Empty business database; preserving existing shadow vault.";
        } else {
            bool refused = false;
            // The vault of the file being copied, whoever is signed in by now.
            const QString vaultPath = _shadowVaultPathFor(db->path());
            if (db::fileLength(vaultPath) > 0) {
                try {
                    auto vault = sqlite::DatabaseFactory::open(vaultPath, sqlite::OpenMode::ReadOnly);
                    const qint64 vaultTotal = vault->scalar(QString::fromLatin1(kRecordTotal)).toLongLong();
                    if (vaultTotal > 5 && double(total) < double(vaultTotal) * 0.7) {
                        qCDebug(lcDatabase).noquote()
                            << QStringLiteral("[Dual-Vault Safety Guard] Refusing to mirror %1 records over shadow "
                                              "vault containing %2 records!")
                                   .arg(total)
                                   .arg(vaultTotal);
                        refused = true;
                    }
                } catch (const std::exception &) {
                    // An unreadable vault is no reason to keep it.
                }
            }
            if (!refused) {
                try {
                    db->select(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"));
                } catch (const std::exception &) { }
                const QString databasePath = db->path();
                if (db::fileLength(databasePath) > 0) {
                    // A separate connection reads one consistent snapshot through the
                    // backup API while postings go on on the shared one.
                    db::copyDatabaseFileAtomically(databasePath, vaultPath);
                    {
                        QMutexLocker guard(&helper._vaultMutex);
                        helper._lastVaultCopy = platform::clock().now();
                    }
                    qCDebug(lcDatabase).noquote()
                        << QStringLiteral("🛡️ [Dual-Vault] Shadow Vault synchronized successfully (%1 bytes)")
                               .arg(db::fileLength(databasePath));
                }
            }
        }
    } catch (const std::exception &error) {
        qCDebug(lcDatabase).noquote() << QStringLiteral("DatabaseHelper.syncShadowVault notice: ")
                + QString::fromUtf8(error.what());
    }
    QMutexLocker guard(&helper._vaultMutex);
    helper._vaultBusy = false;
}

void DatabaseHelper::refreshShadowVault()
{
    DatabaseHelper &helper = instance();
    QString databasePath;
    {
        QMutexLocker guard(&helper._stateMutex);
        if (helper._connection)
            databasePath = helper._connection->path();
    }
    if (databasePath.isEmpty())
        return;
    // The copy of the file open now, whoever is signed in when it runs. It waits for the
    // guarded copies started before it and goes before those the change signal starts
    // after it (the pool runs one at a time, in order).
    helper._backgroundPool.start([&helper, databasePath] {
        // A guarded copy that is running may have read the books from before; it must
        // finish before this copy, or its rename would put them back.
        for (;;) {
            {
                QMutexLocker guard(&helper._vaultMutex);
                if (!helper._vaultBusy) {
                    helper._vaultBusy = true;
                    break;
                }
            }
            QThread::msleep(5);
        }
        try {
            if (db::fileLength(databasePath) > 0) {
                const QString vaultPath = _shadowVaultPathFor(databasePath);
                // A connection of its own reads one committed snapshot, so the screens
                // that reload after a restore are not held up by the copy.
                db::copyDatabaseFileAtomically(databasePath, vaultPath);
                QMutexLocker guard(&helper._vaultMutex);
                helper._lastVaultCopy = platform::clock().now();
                qCDebug(lcDatabase).noquote() << QStringLiteral("🛡️ [Dual-Vault] Shadow Vault replaced (%1 bytes)")
                                                     .arg(db::fileLength(vaultPath));
            }
        } catch (const std::exception &error) {
            qCDebug(lcDatabase).noquote()
                << QStringLiteral("DatabaseHelper.refreshShadowVault notice: ") + QString::fromUtf8(error.what());
        }
        QMutexLocker guard(&helper._vaultMutex);
        helper._vaultBusy = false;
    });
}

bool DatabaseHelper::isDatabaseEmpty()
{
    try {
        std::shared_ptr<sqlite::Database> db = database();
        const QString user = _currentUserId();
        const QVariant counts[] = {
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM products WHERE ") + ownerFilter()
                    + QStringLiteral(" AND (is_active = 1 OR is_active IS NULL)"),
                { user }),
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM invoices WHERE ") + ownerFilter(), { user }),
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM product_batches")),
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM compliance_invoice_records")),
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM purchases")),
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM contacts")),
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM expenses")),
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM quotations")),
        };
        for (const QVariant &count : counts)
            if (count.toLongLong() != 0)
                return false;
        return true;
    } catch (const std::exception &error) {
        qCDebug(lcDatabase).noquote() << QStringLiteral("DatabaseHelper.isDatabaseEmpty error: ")
                + QString::fromUtf8(error.what());
        return false;
    }
}

void DatabaseHelper::clearAllData()
{
    std::shared_ptr<sqlite::Database> db = database();
    {
        sqlite::Transaction transaction(*db);
        for (const char *table : kBusinessTables)
            db->exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        transaction.commit();
    }
    try {
        const QString vaultPath = _shadowVaultPathFor(db->path());
        if (QFile::exists(vaultPath)) {
            if (!QFile::remove(vaultPath))
                throw std::runtime_error("cannot delete " + vaultPath.toStdString());
            qCDebug(lcDatabase).noquote() << "🛡️ [Vault] Shadow vault wiped due to explicit Clear All Data.";
        }
    } catch (const std::exception &error) {
        qCDebug(lcDatabase).noquote() << QStringLiteral("Error invalidating shadow vault: ")
                + QString::fromUtf8(error.what());
    }
    notifyMutation();
}

void DatabaseHelper::saveSetting(const QString &key, const QString &value)
{
    std::shared_ptr<sqlite::Database> db = database();
    {
        QMutexLocker guard(&db->lock());
        const auto rows = db->select(QStringLiteral("SELECT value FROM settings WHERE key = ? LIMIT 1"), { key });
        if (!rows.empty()) {
            const QVariant stored = rows.front().value(0);
            if (!stored.isNull() && stored.toString() == value)
                return;
        }
        db->execute(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"), { key, value });
    }
    notifyChanged({ tables::kSettings });
}

std::optional<QString> DatabaseHelper::getSetting(const QString &key)
{
    std::shared_ptr<sqlite::Database> db = database();
    const auto rows = db->select(QStringLiteral("SELECT value FROM settings WHERE key = ?"), { key });
    if (rows.empty() || rows.front().value(0).isNull())
        return std::nullopt;
    return rows.front().value(0).toString();
}

} // namespace tarvello
