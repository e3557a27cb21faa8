// The production services behind the root view: the stored settings, the data-change
// hook and the shadow-vault copy.
#pragma once

#include "core/presentation/tarvello_app.h"

namespace tarvello {

// The root view's dependencies as the program runs: settings stored in the business database.
TarvelloApp::Deps productionRootDeps();
// The shared holders of the screen areas, children of `app`: the sales holder and the
// dashboard's, loading at once.
void createSharedHolders(TarvelloApp &app);
// Points the database change signal at the sync coordinator.
void installDataChangeHook();
// A mirror copy of the business database into the shadow vault (waits for it).
void syncShadowVault();

} // namespace tarvello
