// The inactivity lock of the routed application.
#include "core/presentation/app_lock/inactivity_lock.h"

#include "core/services/router_service.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/auto_lock_watcher.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

namespace tarvello {

namespace {

// A dialog left open would stay usable above the lock screen.
void closeOpenDialogs()
{
    for (int round = 0; round < 16; ++round) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            return; // it refuses to close
    }
}

} // namespace

void lockNowAndComeBack(RouterService &router)
{
    if (!AppLockService::instance().isPinEnabled())
        return;
    const QString here = router.currentLocation();
    // The splash decides about the lock itself; the lock screen is already there.
    if (here.startsWith(QLatin1String("/app-lock")) || here.startsWith(QLatin1String("/splash")))
        return;
    AppLockService::instance().lockSession();
    closeOpenDialogs();
    router.go(QStringLiteral("/app-lock?redirect=") + QString::fromLatin1(QUrl::toPercentEncoding(here)));
}

AutoLockWatcher *startInactivityLock(RouterService &router, QObject *parent)
{
    QPointer<RouterService> target(&router);
    return new AutoLockWatcher(
        AppLockService::instance(),
        [target] {
            if (target)
                lockNowAndComeBack(*target);
        },
        parent);
}

} // namespace tarvello
