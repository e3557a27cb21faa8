// A plain panel that names what a tab will hold, for tabs whose report comes later.
#pragma once

#include <QtWidgets/QWidget>

namespace tarvello {

class UpcomingReportPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpcomingReportPanel)

public:
    UpcomingReportPanel(const QString &title, const QString &description, QWidget *parent = nullptr);
};

} // namespace tarvello
