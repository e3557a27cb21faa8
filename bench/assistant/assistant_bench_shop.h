// The business database the assistant benches start from: the large shop, opened with
// the schema and open steps of a real start, under a clock stopped at noon on 31 March
// 2026. Each bench adds its own rows on top.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QString>

#include <memory>

namespace tarvello::bench {

std::shared_ptr<sqlite::Database> openAssistantShop(const QString &path);

} // namespace tarvello::bench
