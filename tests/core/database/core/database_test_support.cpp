// The database test fixture.
#include "database_test_support.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

#include <QtCore/QDir>

#include <nlohmann/json.hpp>

namespace tarvello::test {

// Gives each database test private local and roaming folders, a manual clock starting at 10:00 on
// 1 April 2026, and a closed helper with no hooks. TearDown waits for running work before it
// closes the helper and clears the folders, so nothing is left open for the next test. Tests reach
// the database through the helper, and signIn closes it first so that a later open happens with
// the new uid stored. dumpDatabase turns schema and rows into one text that two moments can be
// compared by.
void DatabaseTest::SetUp()
{
    PlatformTest::SetUp();
    clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
    platform::setClock(clock);
    sqlite::DatabaseFactory::checkNativeLibrary();
    sqlite::DatabaseFactory::installNative();
    DatabaseHelper::setBaseFolders(localBase(), roamingBase());
    helper().closeAndReset();
    helper().setOpenTimeoutMs(15000);
    helper().setOpenHookForTesting({});
    DatabaseHelper::setDataChangeHook({});
}

void DatabaseTest::TearDown()
{
    // A task a screen left running may still open the books: it ends before they close.
    waitForPooledTasks();
    DatabaseHelper::waitForBackgroundWork();
    helper().closeAndReset();
    helper().setOpenHookForTesting({});
    DatabaseHelper::setDataChangeHook({});
    DatabaseHelper::clearBaseFolders();
    PlatformTest::TearDown();
}

void DatabaseTest::signIn(const QString &uid)
{
    helper().closeAndReset();
    platform::preferences().setValue(QStringLiteral("auth_firebase_uid"), uid);
}

QString DatabaseTest::storeFolder(const QString &folder) const
{
    return QDir(localBase()).filePath(QStringLiteral("Tarvello/stores/") + folder);
}

QString DatabaseTest::vaultPath(const QString &folder) const
{
    return QDir(roamingBase())
        .filePath(QStringLiteral("Tarvello/vault/stores/") + folder + QStringLiteral("/reridar_vault.db"));
}

qint64 DatabaseTest::count(const QString &table)
{
    // Test tables are constants of the test itself.
    return db()->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
}

QString dumpDatabase(sqlite::Database &db)
{
    QStringList lines;
    // Sorting by type and name keeps the dump independent of the order objects were created in;
    // SQLite's own internal tables are left out.
    const auto objects = db.select(
        QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"));
    for (const auto &object : objects) {
        lines.append(object.value(0).toString() + QLatin1Char(' ') + object.value(1).toString() + QLatin1Char(' ')
            + object.value(2).toString());
        if (object.value(0).toString() == QLatin1String("table")) {
            lines.append(db.columnNames(object.value(1).toString()).join(QLatin1Char(',')));
            // Rows are sorted by their first column, so insertion order does not show where that
            // column is unique.
            const auto rows
                = db.select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(object.value(1).toString()));
            for (const auto &row : rows) {
                QStringList values;
                // NULL is written as a word so that it differs from an empty string.
                for (const QVariant &value : row.values)
                    values.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
                lines.append(values.join(QLatin1Char('|')));
            }
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tarvello::test
