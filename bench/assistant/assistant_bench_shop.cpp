// The assistant benches' starting shop.
#include "assistant/assistant_bench_shop.h"

#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "support/large_shop.h"

#include <QtCore/QDateTime>

namespace tarvello::bench {

// Swaps in the fixed clock before the database is opened, so setup code that asks the platform
// clock gets the same time on each run.
std::shared_ptr<sqlite::Database> openAssistantShop(const QString &path)
{
    platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 31), QTime(12, 0))));
    if (!sqlite::DatabaseFactory::isInstalled())
        sqlite::DatabaseFactory::installNative();
    std::shared_ptr<sqlite::Database> shop = sqlite::DatabaseFactory::open(path);
    // Tables must exist before the open steps and the shop's rows touch them.
    DatabaseHelper::_ensureTablesExist(*shop);
    DatabaseHelper::_runOpenSteps(*shop);
    addLargeShop(*shop);
    return shop;
}

} // namespace tarvello::bench
