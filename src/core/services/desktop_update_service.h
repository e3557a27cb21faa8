// The update checker's observable ready-to-install value, which the sidebar and the top
// bar follow. Checking, downloading and the installer hand-over fill it in.
#pragma once

#include <QtCore/QObject>

namespace tarvello {

class DesktopUpdateService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopUpdateService)

public:
    static DesktopUpdateService &instance();

    // Started at start-up and not awaited; reports its own errors.
    void checkForUpdates();
    bool isReadyToInstall() const { return _readyToInstall; }
    void setReadyToInstall(bool ready);
    void dismissUpdateNotification() { setReadyToInstall(false); }
    void userTriggeredInstallAndRestart();

Q_SIGNALS:
    void readyToInstallChanged(bool ready);

private:
    DesktopUpdateService() = default;
    bool _readyToInstall = false;
};

} // namespace tarvello
