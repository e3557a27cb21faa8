// The start-up configuration hook.
#include "core/config/app_config.h"

namespace tarvello {

void AppConfig::init()
{ }

} // namespace tarvello
