// The settings holder's storage over the business database service.
#pragma once

#include "core/presentation/settings/settings_storage.h"

#include <memory>

namespace tarvello {

// getSetting / saveSetting / clearAllData of DatabaseHelper::instance().
std::shared_ptr<SettingsStorage> databaseSettingsStorage();

} // namespace tarvello
