// What the party, expense and finance holders share: the completion handle of a write,
// the text an error state prints and a write run off the UI thread.
#pragma once

#include "features/inventory/presentation/bloc/run_then.h"

#include <QtCore/QString>

#include <exception>
#include <functional>

namespace tarvello {

// Completed exactly once by a write: with no failure once the row is stored, else with
// the exception the database raised. Always before the holder reloads or publishes the
// error state, so a form that waits on it can leave or stay first.
using WriteCompletion = std::function<void(std::exception_ptr failure)>;

namespace holder_support {

// The text form of a failure as error states print it: the database service's own text
// form ("Exception: ..."), else what().
QString errorText(const std::exception_ptr &failure);

// Runs `work` on a worker thread and hands its failure (null on success) to `done` on
// `context`'s thread.
template<typename Work, typename Done> void runWrite(QObject *context, Work work, Done done)
{
    runThen(
        context,
        [work = std::move(work)]() mutable -> std::exception_ptr {
            try {
                work();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        },
        std::move(done));
}

} // namespace holder_support
} // namespace tarvello
