// The screen registry: every screen the route table shows, registered with the router in
// one place. Adding a screen is one line here and a library for its area.
#pragma once

namespace tarvello {

// Safe to call more than once; later calls replace the same registrations.
void registerScreens();

} // namespace tarvello
