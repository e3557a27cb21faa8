// The settings holder's storage over the business database service.
#include "core/presentation/settings/database_settings_storage.h"

#include "core/database/database_helper.h"

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Adapts the settings storage interface to the DatabaseHelper singleton by forwarding each call
// unchanged. The adapter holds no state, so databaseSettingsStorage can make a new one per call.
// All of them still work on the same helper.
class DatabaseSettingsStorage final : public SettingsStorage
{
public:
    std::optional<QString> getSetting(const QString &key) override
    {
        return DatabaseHelper::instance().getSetting(key);
    }
    void saveSetting(const QString &key, const QString &value) override
    {
        DatabaseHelper::instance().saveSetting(key, value);
    }
    void clearAllData() override { DatabaseHelper::instance().clearAllData(); }
};

} // namespace

std::shared_ptr<SettingsStorage> databaseSettingsStorage()
{
    return std::make_shared<DatabaseSettingsStorage>();
}

} // namespace tarvello
