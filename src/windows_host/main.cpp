// The desktop runner: Qt, the operating-system layer and the window; what runs in the
// window comes from the application's composition root (app/), handed over as callbacks.
#include "app/app_entry.h"
#include "core/platform/gui/desktop_native_services.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "windows_host/host_platform.h"
#include "windows_host/runner.h"

#include <QtWidgets/QApplication>

#include "app_version.h"
#include <QtWidgets/QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvello"));
    QApplication::setApplicationName(QStringLiteral("Tarvello"));
    QApplication::setApplicationVersion(QString::fromLatin1(tarvello::kAppVersion));
    // Closing the window ends the program through the host window's own path.
    QApplication::setQuitOnLastWindowClosed(false);

    // The application's own preference file (sign-in flags, profile copies, shortcuts).
    tarvello::platform::setPreferences(std::make_shared<tarvello::SettingsPreferenceStore>());

    tarvello::host::LinuxHostPlatform platform;
    return tarvello::host::runRunner({ platform,
                                         [](QMainWindow &window, const QStringList &arguments) {
                                             tarvello::runAppEntry(window, arguments);
                                             return window.centralWidget() != nullptr;
                                         },
                                         &tarvello::registerDesktopNativeServices, &tarvello::requestAppExit },
        QApplication::arguments());
}
