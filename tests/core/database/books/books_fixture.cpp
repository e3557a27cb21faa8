// A fresh business database and a context for the stored-business tests.
#include "books_fixture.h"

#include "core/database/database_helper.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {

BooksDatabase::BooksDatabase()
{
    if (!sqlite::DatabaseFactory::isInstalled())
        sqlite::DatabaseFactory::installNative();
    db = sqlite::DatabaseFactory::open(QStringLiteral(":memory:"));
    // The schema every open ensures, as a new file gets it.
    DatabaseHelper::_ensureTablesExist(*db);
    DatabaseHelper::_runOpenSteps(*db);
    context = books::helperContext(*db);
    context.currentUserId = [this] { return userId; };
    context.notifyMutation = [this](const QStringList &tables) {
        ++signals;
        changedTables = tables;
    };
}

} // namespace tarvello::test
