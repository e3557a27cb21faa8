// The ready-to-install value of the update checker.
#include "core/services/desktop_update_service.h"

namespace tarvello {

DesktopUpdateService &DesktopUpdateService::instance()
{
    static DesktopUpdateService service;
    return service;
}

void DesktopUpdateService::checkForUpdates()
{
    // No update feed is wired in yet; nothing becomes ready.
}

void DesktopUpdateService::setReadyToInstall(bool ready)
{
    if (_readyToInstall == ready)
        return;
    _readyToInstall = ready;
    Q_EMIT readyToInstallChanged(ready);
}

void DesktopUpdateService::userTriggeredInstallAndRestart()
{
    dismissUpdateNotification();
}

} // namespace tarvello
