// The exit request: how the window's owner asks the application whether it may end.
#pragma once

#include <QtCore/QFuture>

#include <chrono>
#include <functional>

namespace tarvello {

// Runs the application's exit work (for example a last copy of the database) and
// resolves to true when the exit may go on, false to keep running.
using ExitRequestListener = std::function<QFuture<bool>()>;

// The application entry installs its listener once; an empty function removes it.
void setExitRequestListener(ExitRequestListener listener);

// Asks the listener and waits for its answer, at most `bound`, spinning the event loop
// meanwhile. True when there is no listener, when it allows the exit, or when it has
// not answered in time (a hung exit must not keep the window open for ever).
// GUI thread only.
bool requestApplicationExit(std::chrono::milliseconds bound);

} // namespace tarvello
