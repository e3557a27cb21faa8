// Scan acknowledgement through the platform's feedback seam.
#include "core/services/scanner/scanner_feedback_helper.h"

#include "core/platform/scan_feedback.h"

#include <exception>

namespace tarvello {

void ScannerFeedbackHelper::playBeep()
{
    try {
        platform::scanFeedback().impact(ScanFeedback::Impact::light);
        platform::scanFeedback().play(ScanFeedback::Sound::click);
    } catch (const std::exception &) {
        // Feedback is a courtesy; a scan never fails for it.
    }
}

void ScannerFeedbackHelper::playError()
{
    try {
        platform::scanFeedback().impact(ScanFeedback::Impact::heavy);
        platform::scanFeedback().play(ScanFeedback::Sound::alert);
    } catch (const std::exception &) { }
}

} // namespace tarvello
