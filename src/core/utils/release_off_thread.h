// Letting go of large values on a worker thread.
#pragma once

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace tarvello {

// Takes `value` and destroys it on a worker: a catalogue of tens of thousands of rows
// frees its strings there, not between two keys on the UI thread. Only for values that
// are safe to destroy on another thread (implicitly shared Qt containers of plain data,
// shared pointers to const indexes).
template<typename T> void releaseOffThread(T &&value)
{
    // Nothing waits for it: the future is dropped at once.
    (void)QtConcurrent::run(
        [held = std::forward<T>(value)]() mutable { [[maybe_unused]] auto dropped = std::move(held); });
}

} // namespace tarvello
