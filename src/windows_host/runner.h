// The runner's entry sequence, apart from main() so that tests can drive it.
#pragma once

#include "windows_host/host_window.h"

namespace tarvello::host {

inline constexpr char kInstanceGuardName[] = "Tarvello_Security_Shield_Mutex_V1";
inline constexpr char kMainWindowTitle[] = "Rurireva VAR";
inline const QPoint kInitialOrigin { 10, 10 };
inline const QSize kInitialSize { 1280, 720 };

struct RunnerParts
{
    HostPlatform &platform;
    ViewFactory viewFactory;
    PluginRegistrar registrar;
    ExitRequest exitRequest; // empty: the window closes without asking
};

// Runs the runner after QApplication exists: 0 after a normal close or when another
// copy is running (that copy's window is brought forward), 1 when the window cannot
// be created. Blocks in the event loop.
int runRunner(RunnerParts parts, const QStringList &processArguments);

} // namespace tarvello::host
