// The installer hand-over's operating-system steps on Linux.
#include "core/services/update/update_platform.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>

#include <cstdlib>

namespace tarvello {

bool UntrustingSignatureVerifier::verify(const QString &filePath, const QString &publisher, QString *why)
{
    Q_UNUSED(filePath);
    Q_UNUSED(publisher);
    // A null pointer skips the reason; the refusal itself stands either way.
    if (why)
        *why = QStringLiteral("installer signatures cannot be verified on this platform");
    return false;
}

bool SystemProcessLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    // The static overload leaves the child independent, so it keeps running after this process
    // exits.
    return QProcess::startDetached(program, arguments);
}

void SystemApplicationExit::exitNow(int code)
{
    // Runs atexit handlers and static destructors, but does not unwind the stack, so callers'
    // locals are not destroyed.
    std::exit(code);
}

} // namespace tarvello
