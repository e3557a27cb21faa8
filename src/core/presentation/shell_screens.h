// Registers the screens of this area that the route table shows (splash, lock screen,
// security settings) with the router.
#pragma once

namespace tarvello {

// Safe to call more than once; later calls replace the same registrations.
void registerShellScreens();

} // namespace tarvello
