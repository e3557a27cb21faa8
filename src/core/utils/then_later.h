// Continuing a worker's future on the application's thread, always through the event loop.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QMetaObject>
#include <QtCore/QPromise>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace tarvello {

// Like QFuture::then(qApp, next), but `next` never runs inside this call. Qt runs a
// continuation at once when the work has already finished and the caller is on the
// context's thread, so a quick worker would answer inside the call that started it and a
// caller that sets its state after the call would overwrite the answer. A failure of the
// work, or of `next`, is the failure of the returned future; cancelled work cancels it.
template<typename T, typename Next> auto thenLater(QFuture<T> work, Next next)
{
    using Result = std::invoke_result_t<Next, T>;
    static_assert(!std::is_void_v<Result>, "thenLater hands on a result");
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> answer = promise->future();
    work.then(QtFuture::Launch::Sync, [promise, next = std::move(next)](QFuture<T> done) mutable {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return; // the program is ending; the promise cancels as it goes
        QMetaObject::invokeMethod(
            app,
            [promise, next = std::move(next), done]() mutable {
                try {
                    done.waitForFinished(); // throws what the work threw
                    if (done.isCanceled() && done.resultCount() == 0)
                        promise->future().cancel();
                    else
                        promise->addResult(next(done.result()));
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return answer;
}

} // namespace tarvello
