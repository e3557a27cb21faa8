// Coroutines that deliver a QFuture, and small future helpers (delay, deadline).
//
// A function declared to return `Async<T>` may `co_await` any QFuture or Async. The
// coroutine resumes on the thread of its context object, always through the event loop:
// for a member function of a QObject that object, otherwise the application object.
// When the context is destroyed first, the coroutine is not resumed but destroyed,
// releasing its locals, and its own future is cancelled. Nothing blocks. An exception
// escaping the body is stored in the future and rethrown by the awaiting coroutine (or
// by QFuture::result()).
#pragma once

#include "core/utils/deliver_if_alive.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QTimer>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tarvello {

template<typename T> class Async;

// The context for QFuture::then / onFailed when the object that waits may be destroyed
// before the future finishes: Qt 6.4 asserts when a continuation's context is gone by
// then, so the continuation runs on the application object and checks a QPointer to the
// waiting object itself.
inline QObject *lifetimeSafeContext()
{
    return QCoreApplication::instance();
}

namespace detail {

// Runs `handler(future)` on `context`'s thread once `future` has finished, always through
// the event loop (never inside the code that finished it). Nothing runs when `context` is
// gone by then.
template<typename U, typename Handler> void whenFinished(QFuture<U> future, QObject *context, Handler handler)
{
    const QPointer<QObject> guard(context);
    const bool onAppThread = livesOnAppThread(context);
    future.then(QtFuture::Launch::Sync, [guard, onAppThread, handler](const QFuture<U> &finished) {
        deliverIfAlive(guard, onAppThread, [handler, finished]() mutable { handler(finished); });
    });
}

// A suspended coroutine that is resumed once, or destroyed (its locals released) when
// nobody can resume it any more because its context went away first.
class ResumeOnce
{
public:
    explicit ResumeOnce(std::coroutine_handle<> handle)
        : _handle(handle)
    { }
    ResumeOnce(const ResumeOnce &) = delete;
    ResumeOnce &operator=(const ResumeOnce &) = delete;
    ~ResumeOnce()
    {
        if (_handle)
            _handle.destroy();
    }
    void resume() { std::exchange(_handle, {}).resume(); }

private:
    std::coroutine_handle<> _handle;
};

template<typename U> struct FutureAwaiter
{
    QFuture<U> future;
    QObject *context;

    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto once = std::make_shared<ResumeOnce>(handle);
        whenFinished(future, context, [once](const QFuture<U> &) { once->resume(); });
    }
    U await_resume()
    {
        if constexpr (std::is_void_v<U>)
            future.waitForFinished(); // rethrows a stored exception
        else
            return future.result();
    }
};

struct AsyncPromiseBase
{
    AsyncPromiseBase() = default;

    // Member functions pass their object first: a QObject becomes the context.
    template<typename First, typename... Rest> explicit AsyncPromiseBase(First &first, Rest &...)
    {
        if constexpr (std::is_base_of_v<QObject, std::remove_cvref_t<First>>)
            context = const_cast<std::remove_cvref_t<First> *>(&first);
    }

    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }

    template<typename U> FutureAwaiter<U> await_transform(QFuture<U> future)
    {
        QObject *target = context ? context.data() : QCoreApplication::instance();
        return { std::move(future), target };
    }
    template<typename U> FutureAwaiter<U> await_transform(Async<U> task) { return await_transform(task.future()); }

    QPointer<QObject> context;
};

} // namespace detail

template<typename T> class Async
{
public:
    struct promise_type : detail::AsyncPromiseBase
    {
        using detail::AsyncPromiseBase::AsyncPromiseBase;

        Async get_return_object()
        {
            promise.start();
            return Async(promise.future());
        }
        void return_value(T value)
        {
            promise.addResult(std::move(value));
            promise.finish();
        }
        void unhandled_exception()
        {
            promise.setException(std::current_exception());
            promise.finish();
        }

        QPromise<T> promise;
    };

    QFuture<T> future() const { return _future; }
    operator QFuture<T>() const { return _future; }

private:
    explicit Async(QFuture<T> future)
        : _future(std::move(future))
    { }
    QFuture<T> _future;
};

template<> class Async<void>
{
public:
    struct promise_type : detail::AsyncPromiseBase
    {
        using detail::AsyncPromiseBase::AsyncPromiseBase;

        Async get_return_object()
        {
            promise.start();
            return Async(promise.future());
        }
        void return_void() { promise.finish(); }
        void unhandled_exception()
        {
            promise.setException(std::current_exception());
            promise.finish();
        }

        QPromise<void> promise;
    };

    QFuture<void> future() const { return _future; }
    operator QFuture<void>() const { return _future; }

private:
    explicit Async(QFuture<void> future)
        : _future(std::move(future))
    { }
    QFuture<void> _future;
};

// A future that finishes `ms` milliseconds from now, on `context`'s thread.
inline QFuture<void> delayFuture(QObject *context, int ms)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QTimer::singleShot(ms, context, [promise] { promise->finish(); });
    return promise->future();
}

// `future`'s result, or nothing when it has not finished within `ms` milliseconds (or
// failed). The work behind `future` is not stopped; its late result is dropped.
template<typename T> QFuture<std::optional<T>> withDeadline(QObject *context, QFuture<T> future, int ms)
{
    struct Race
    {
        QPromise<std::optional<T>> promise;
        bool done = false;
        void settle(std::optional<T> value)
        {
            if (done)
                return;
            done = true;
            promise.addResult(std::move(value));
            promise.finish();
        }
    };
    auto race = std::make_shared<Race>();
    race->promise.start();
    QTimer::singleShot(ms, context, [race] { race->settle(std::nullopt); });
    detail::whenFinished(future, context, [race](const QFuture<T> &finished) {
        try {
            race->settle(finished.result());
        } catch (...) {
            race->settle(std::nullopt);
        }
    });
    return race->promise.future();
}

} // namespace tarvello
