// The sidebar's assistant sheet: the panel as a modal sheet, with the router's settings.
#include "features/assistant/presentation/assistant_sheet.h"

#include "core/presentation/app_sidebar.h"
#include "core/services/router_service.h"

#include <QtCore/QPointer>

namespace tarvello {

void registerAssistantSheet(std::function<ExecutionAiPanel::Deps(RouterService &router)> services)
{
    AppSidebar::setAssistantBuilder([services](RouterService &router, QWidget *sheet) -> QWidget * {
        ExecutionAiPanel::Deps deps = services ? services(router) : ExecutionAiPanel::Deps {};
        deps.settings = router.settings();
        deps.isModal = true;
        deps.closeSheet = [guard = QPointer<QWidget>(sheet)] {
            if (guard)
                guard->close();
        };
        return new ExecutionAiPanel(std::move(deps), sheet);
    });
}

} // namespace tarvello
