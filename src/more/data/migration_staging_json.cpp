// JSON text of the staging database's list columns.
#include "more/data/migration_staging_json.h"

#include "core/utils/json_map.h"

namespace tarvello {

QString migrationJsonTextArray(const QStringList &texts)
{
    JsonMap array = JsonMap::array();
    for (const QString &text : texts)
        array.push_back(toJson(text));
    return fromStdString(array.dump(-1, ' ', false, JsonMap::error_handler_t::replace));
}

} // namespace tarvello
