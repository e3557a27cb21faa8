// The inactivity lock of the routed application, and locking at once.
#pragma once

class QObject;

namespace tarvello {

class AutoLockWatcher;
class RouterService;

// Starts watching for inactivity (see AutoLockWatcher). When the session locks, open
// dialogs are closed and the lock screen replaces the current location, which it
// continues to after the PIN. The watcher belongs to `parent`.
AutoLockWatcher *startInactivityLock(RouterService &router, QObject *parent);

// Locks at once, as the inactivity lock does: dialogs close and the lock screen takes the
// current location's place, continuing to it after the PIN. Nothing happens without a
// master PIN, or on the lock screen or the splash.
void lockNowAndComeBack(RouterService &router);

} // namespace tarvello
