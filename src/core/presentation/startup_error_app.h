// The recovery screen shown in place of the application when start-up fails.
#pragma once

#include <QtWidgets/QWidget>

namespace tarvello {

// "Application Startup Failed", the error in a selectable monospace box and the
// "Reload Application" button (`reloadButton`), which emits reloadRequested.
class StartupErrorApp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupErrorApp)

public:
    explicit StartupErrorApp(const QString &error, QWidget *parent = nullptr);
    static QString windowTitleText() { return QStringLiteral("Tarvello - Startup Recovery"); }

Q_SIGNALS:
    void reloadRequested();
};

} // namespace tarvello
