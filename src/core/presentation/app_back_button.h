// The "Back" pill: runs its callback, else goes back a page, else to its fallback location.
#pragma once

#include <QtWidgets/QPushButton>

#include <functional>

namespace tarvello {

class AppBackButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppBackButton)

public:
    explicit AppBackButton(std::function<void()> onPressed = {}, QString fallbackRoute = {}, QWidget *parent = nullptr);
    void setFallbackRoute(const QString &route) { _fallbackRoute = route; }
    const QString &fallbackRoute() const { return _fallbackRoute; }

private:
    void activate();

    std::function<void()> _onPressed;
    QString _fallbackRoute;
};

} // namespace tarvello
