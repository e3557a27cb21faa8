// Work on a worker thread, its result handed to a QObject on that object's thread.
#pragma once

#include "core/utils/deliver_if_alive.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFuture>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include <type_traits>
#include <utility>

namespace tarvello {

// Runs `work` through QtConcurrent and then `handler(result)` on `context`'s thread,
// always through the event loop. When `context` is gone by then nothing runs (unlike a
// continuation attached with QFuture::then(context, ...), which Qt 6.4 asserts on).
template<typename Work, typename Handler> void runThen(QObject *context, Work work, Handler handler)
{
    using Result = std::invoke_result_t<Work>;
    const QPointer<QObject> guard(context);
    const bool onAppThread = detail::livesOnAppThread(context);
    QtConcurrent::run(std::move(work))
        .then(QtFuture::Launch::Sync, [guard, onAppThread, handler](Result result) mutable {
            detail::deliverIfAlive(
                guard, onAppThread, [handler, result = std::move(result)]() mutable { handler(result); });
        });
}

} // namespace tarvello
