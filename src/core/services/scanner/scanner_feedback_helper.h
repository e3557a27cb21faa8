// The acknowledgement of a scan, for the scanner sheet, the billing counter and the item
// editor: a light tap and a click for a good scan, a heavy tap and an alert for a miss.
#pragma once

namespace tarvello {

class ScannerFeedbackHelper
{
public:
    // Starts the effects and returns at once; failures are ignored.
    static void playBeep();
    static void playError();
};

} // namespace tarvello
