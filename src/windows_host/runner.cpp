// The runner's entry sequence.
#include "windows_host/runner.h"

#include "windows_host/command_line.h"
#include "windows_host/host_platform.h"

#include <QtCore/QLoggingCategory>
#include <QtWidgets/QApplication>

namespace tarvello::host {

namespace {

// Runs one start of the program: take the guard, or hand over to the running copy and leave;
// otherwise create the window and block in the event loop. The guard comes first, so a second copy
// never builds a view.
Q_LOGGING_CATEGORY(lcRunner, "tarvello.host.runner")

void bringToFront(const QString &title)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Only the first window with exactly this title is restored; with no match, nothing
        // happens.
        if (window->isWindow() && window->windowTitle() == title) {
            window->showNormal();
            window->raise();
            window->activateWindow();
            qCDebug(lcRunner) << "runRunner: activated by a second start";
            return;
        }
    }
}

} // namespace

int runRunner(RunnerParts parts, const QStringList &processArguments)
{
    const QString guard = QString::fromLatin1(kInstanceGuardName);
    const QString title = QString::fromUtf8(kMainWindowTitle);
    if (!parts.platform.acquireSingleInstance(guard)) {
        // The answer is ignored: this copy ends with 0 even if nobody replied.
        parts.platform.activateRunningInstance(guard, title);
        return 0;
    }
    parts.platform.setActivationHandler(bringToFront);

    const QByteArrayList entryArguments = readCommandLineArguments(processArguments);
    QStringList readable;
    for (const QByteArray &argument : entryArguments)
        readable.append(QString::fromUtf8(argument));
    qCDebug(lcRunner).noquote() << QStringLiteral("runRunner: entry arguments [") + readable.join(QLatin1Char('|'))
            + QLatin1Char(']');
    HostWindow window(HostProject { entryArguments }, parts.platform, std::move(parts.viewFactory),
        std::move(parts.registrar), std::move(parts.exitRequest));
    if (!window.createHidden(title, kInitialOrigin, kInitialSize)) {
        qCDebug(lcRunner) << "runRunner: the main window could not be created";
        return 1;
    }
    // From here on, destroyWindow() ends exec() below.
    window.setQuitWhenDestroyed(true);
    QApplication::exec();
    // The platform belongs to the caller and outlives this call, so the callback is taken back
    // here.
    parts.platform.setActivationHandler({});
    return 0;
}

} // namespace tarvello::host
