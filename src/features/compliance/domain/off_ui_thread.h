// Work run on the thread pool whose failure reaches the awaiting code with its own type.
#pragma once

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QString>
#include <QtCore/QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace tarvello {

// Runs `work` on the global thread pool. Unlike QtConcurrent::run, an exception escaping
// `work` is stored as it is (not wrapped), so `result()` or `co_await` rethrows the
// database error kinds the screens print with their prefix.
template<typename Work> QFuture<std::invoke_result_t<Work>> offUiThread(Work work)
{
    using T = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// The text a failure is shown with in a form's error line: the kind's prefix and the
// message for the database error kinds, "Exception: " and the text for any other.
QString failureText(const std::exception_ptr &failure);

} // namespace tarvello
