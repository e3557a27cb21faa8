// The sentence a failed operation carries, whichever thread it failed on.
#pragma once

#include <QtCore/QString>

#include <exception>

namespace tarvello {

// The error's own message; a failure carried out of a worker (QUnhandledException) gives
// the message of the error it wraps. `fallback` when there is no message to give.
QString failureMessage(const std::exception_ptr &failure, const QString &fallback);

} // namespace tarvello
