// A plain page for locations whose screens are not in the application yet: it names the
// screen, its location and what the route hands over.
#pragma once

#include "core/services/route_table.h"

#include <QtWidgets/QWidget>

namespace tarvello {

class PlaceholderScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaceholderScreen)

public:
    PlaceholderScreen(const ScreenRequest &request, const QString &location, QWidget *parent = nullptr);

    const QString &screenName() const { return _request.screenName; }
    const QVariantMap &args() const { return _request.args; }
    const QString &location() const { return _location; }

private:
    ScreenRequest _request;
    QString _location;
};

} // namespace tarvello
