// The exit request between the window's owner and the application.
#include "core/presentation/app_exit.h"

#include <QtCore/QEventLoop>
#include <QtCore/QFutureWatcher>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>

namespace tarvello {

namespace {

// Keeps one exit listener for the process and turns the future it returns into a plain yes or no,
// running a local event loop until the answer or the time limit comes. Only a finished result of
// false refuses the exit.
Q_LOGGING_CATEGORY(lcAppExit, "tarvello.app.exit")

ExitRequestListener &listenerSlot()
{
    static ExitRequestListener listener;
    return listener;
}

} // namespace

void setExitRequestListener(ExitRequestListener listener)
{
    listenerSlot() = std::move(listener);
}

bool requestApplicationExit(std::chrono::milliseconds bound)
{
    const ExitRequestListener &listener = listenerSlot();
    if (!listener)
        return true;
    QFuture<bool> answer = listener();
    if (!answer.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<bool> watcher;
        QObject::connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(answer);
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        // Skips the wait when the future has finished since the first check.
        if (!answer.isFinished())
            loop.exec();
        if (!answer.isFinished()) {
            qCDebug(lcAppExit) << "requestApplicationExit: no answer within" << bound.count() << "ms, exiting";
            return true;
        }
    }
    // A cancelled future, or one that finished without a result, has no value to read, so it
    // counts as consent.
    if (answer.isCanceled() || answer.resultCount() == 0)
        return true;
    return answer.result();
}

} // namespace tarvello
