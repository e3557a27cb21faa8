// Where the application finds its native facilities.
//
// The runner registers the real implementations at start-up; tests register fakes.
// Until something is registered, in-memory stand-ins answer (nothing touches the
// user's files by accident). Registration is not thread-safe: do it before threads start.
#pragma once

#include <memory>

namespace tarvello {

class Clock;
class PreferenceStore;
class SecureStore;

namespace platform {

PreferenceStore &preferences();
SecureStore &secureStore();
Clock &clock();

void setPreferences(std::shared_ptr<PreferenceStore> store);
void setSecureStore(std::shared_ptr<SecureStore> store);
void setClock(std::shared_ptr<Clock> clock);

// Puts fresh in-memory stand-ins back (tests call this in set-up).
void resetToDefaults();

} // namespace platform
} // namespace tarvello
