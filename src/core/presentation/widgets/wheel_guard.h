// Keeps the mouse wheel from changing a choice the user is not editing.
#pragma once

#include <QtCore/QObject>

class QWidget;

namespace tarvello {

// Watches the whole application: a combo box, spin box or date field takes the wheel
// only while it has the keyboard focus. Over one without focus the wheel goes to what
// holds it (the page scrolls), as if the field were not there, and the wheel no longer
// gives such a field the focus. Install once, after the application object exists.
class WheelGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WheelGuard)

public:
    // Installs the guard on the application (once; later calls do nothing).
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelGuard(QObject *parent);
};

} // namespace tarvello
