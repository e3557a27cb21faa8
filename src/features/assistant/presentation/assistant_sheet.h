// Puts the assistant panel into the navigation sidebar's assistant sheet.
#pragma once

#include "features/assistant/presentation/execution_ai_panel.h"

#include <functional>

namespace tarvello {

class RouterService;

// `services` fills the panel's services (saving, review, dialogs) for the router it runs
// under; the sheet adds its settings, the modal flag and the closing of the sheet. Safe to
// call more than once.
void registerAssistantSheet(std::function<ExecutionAiPanel::Deps(RouterService &router)> services = {});

} // namespace tarvello
