// The registered scan feedback.
#include "core/platform/scan_feedback.h"

namespace tarvello::platform {
namespace {

// Holds one process-wide scan feedback behind a mutex, with a silent object in place of null so
// that a getter call has something to return.
std::shared_ptr<ScanFeedback> &registered()
{
    static std::shared_ptr<ScanFeedback> feedback = std::make_shared<NullScanFeedback>();
    return feedback;
}

QMutex &registryMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

ScanFeedback &scanFeedback()
{
    QMutexLocker lock(&registryMutex());
    // The lock covers the lookup, not the later use of the reference.
    return *registered();
}

void setScanFeedback(std::shared_ptr<ScanFeedback> feedback)
{
    QMutexLocker lock(&registryMutex());
    registered() = feedback ? std::move(feedback) : std::make_shared<NullScanFeedback>();
}

} // namespace tarvello::platform
