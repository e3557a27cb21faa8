// Handing a worker's result to an object on the UI thread without touching that object
// from the worker.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <utility>

namespace tarvello::detail {

// Runs `call` on `context`'s thread through the event loop, only if `context` still
// exists then. For an object of the application's thread the call is posted to the
// application object and the object is checked there: a worker that checked it and then
// posted to it could post to an object deleted in between. `guard` must be made on the
// calling thread, before the work starts.
template<typename Call> void deliverIfAlive(const QPointer<QObject> &guard, bool onAppThread, Call call)
{
    if (onAppThread) {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [guard, call = std::move(call)]() mutable {
                    if (guard)
                        call();
                },
                Qt::QueuedConnection);
        return;
    }
    if (QObject *target = guard.data())
        QMetaObject::invokeMethod(target, std::move(call), Qt::QueuedConnection);
}

// Whether `context` lives on the application's thread (read on the calling thread).
inline bool livesOnAppThread(const QObject *context)
{
    const QCoreApplication *app = QCoreApplication::instance();
    return context && app && context->thread() == app->thread();
}

} // namespace tarvello::detail
