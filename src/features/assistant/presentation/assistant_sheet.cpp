// The sidebar's assistant sheet: the panel as a modal sheet, with the router's settings.
#include "features/assistant/presentation/assistant_sheet.h"

#include "core/presentation/app_sidebar.h"
#include "core/services/router_service.h"
#include "features/assistant/presentation/execution_ai_panel.h"

namespace tarvello {

void registerAssistantSheet()
{
    AppSidebar::setAssistantBuilder([](RouterService &router, QWidget *sheet) -> QWidget * {
        return new ExecutionAiPanel({ .settings = router.settings(), .isModal = true }, sheet);
    });
}

} // namespace tarvello
