// The registry of native facilities.
#include "core/platform/platform_services.h"

#include "core/platform/clock.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"

namespace tarvello::platform {

namespace {

struct Registry
{
    std::shared_ptr<PreferenceStore> preferences = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<SecureStore> secureStore = std::make_shared<MemorySecureStore>();
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

PreferenceStore &preferences() { return *registry().preferences; }
SecureStore &secureStore() { return *registry().secureStore; }
Clock &clock() { return *registry().clock; }

void setPreferences(std::shared_ptr<PreferenceStore> store)
{
    if (store)
        registry().preferences = std::move(store);
}

void setSecureStore(std::shared_ptr<SecureStore> store)
{
    if (store)
        registry().secureStore = std::move(store);
}

void setClock(std::shared_ptr<Clock> clock)
{
    if (clock)
        registry().clock = std::move(clock);
}

void resetToDefaults()
{
    registry() = Registry{};
}

} // namespace tarvello::platform
