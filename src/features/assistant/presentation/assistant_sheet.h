// Puts the assistant panel into the navigation sidebar's assistant sheet.
#pragma once

namespace tarvello {

// Safe to call more than once.
void registerAssistantSheet();

} // namespace tarvello
