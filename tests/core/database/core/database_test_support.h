// A fixture for database tests: a private folder for every account file, the native
// SQLite factory, fresh platform fakes and a closed DatabaseHelper before and after.
#pragma once

#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "support/test_support.h"

#include <memory>

namespace tarvello::test {

class DatabaseTest : public PlatformTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    DatabaseHelper &helper() { return DatabaseHelper::instance(); }
    std::shared_ptr<sqlite::Database> db() { return helper().database(); }
    void signIn(const QString &uid);

    QString localBase() const { return tempPath(QStringLiteral("local")); }
    QString roamingBase() const { return tempPath(QStringLiteral("roaming")); }
    QString storeFolder(const QString &folder = QStringLiteral("default_store")) const;
    QString vaultPath(const QString &folder = QStringLiteral("default_store")) const;

    qint64 count(const QString &table);
    // Lets the vault throttle pass.
    void advanceClock(qint64 ms) { clock->advanceMs(ms); }

    std::shared_ptr<ManualClock> clock;
};

// A text dump of schema and rows of a database file, for "nothing changed" comparisons.
QString dumpDatabase(sqlite::Database &db);

} // namespace tarvello::test
