// The common back control.
#include "core/presentation/app_back_button.h"

#include "core/services/router_service.h"

#include <QtWidgets/QStyle>

namespace tarvello {

// Styles a push button and sends its click to activate, which picks a target at that moment: the
// callback, the router's pop or its go. A callback replaces navigation entirely. The fallback
// route is read only when the router cannot pop, so one set later through setFallbackRoute still
// counts.
AppBackButton::AppBackButton(std::function<void()> onPressed, QString fallbackRoute, QWidget *parent)
    : QPushButton(parent)
    , _onPressed(std::move(onPressed))
    , _fallbackRoute(std::move(fallbackRoute))
{
    setObjectName(QStringLiteral("backButton"));
    setText(QStringLiteral("Back"));
    setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    setStyleSheet(QStringLiteral("QPushButton { font-weight: 700; border-radius: 14px; padding: 4px 12px;"
                                 " border: 1px solid palette(mid); }"
                                 "QPushButton:focus { border: 2px solid palette(highlight); }"));
    connect(this, &QPushButton::clicked, this, &AppBackButton::activate);
}

void AppBackButton::activate()
{
    if (_onPressed) {
        _onPressed();
        return;
    }
    RouterService *router = RouterService::router();
    // With neither a callback nor a router, a click has no effect.
    if (!router)
        return;
    if (router->canPop())
        router->pop();
    else
        router->go(_fallbackRoute.isEmpty() ? QStringLiteral("/") : _fallbackRoute);
}

} // namespace tarvello
