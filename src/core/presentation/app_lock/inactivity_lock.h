// The inactivity lock of the routed application.
#pragma once

class QObject;

namespace tarvello {

class AutoLockWatcher;
class RouterService;

// Starts watching for inactivity (see AutoLockWatcher). When the session locks, open
// dialogs are closed and the lock screen replaces the current location, which it
// continues to after the PIN. The watcher belongs to `parent`.
AutoLockWatcher *startInactivityLock(RouterService &router, QObject *parent);

} // namespace tarvello
