// A push button with a busy spinner.
#include "core/presentation/widgets/busy_button.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>

namespace tarvello {

// While the button is busy a repeating timer turns an angle and asks for a repaint, and the paint
// handler draws an arc at that angle over the blank button. The label is kept apart from the shown
// text, so it can come back afterwards.
BusyButton::BusyButton(const QString &label, QWidget *parent)
    : QPushButton(label, parent)
    , _label(label)
{
    // Enter on a focused button presses it, as Space does.
    setAutoDefault(true);
    setMinimumHeight(40);
    _spin = new QTimer(this);
    _spin->setInterval(80);
    connect(_spin, &QTimer::timeout, this, [this] {
        _angle = (_angle + 30) % 360;
        update();
    });
}

void BusyButton::setLabel(const QString &label)
{
    // Stored even while busy, so that setBusy(false) brings back the newest label.
    _label = label;
    if (!_busy)
        setText(label);
}

void BusyButton::setBusy(bool busy)
{
    _busy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : _label);
    if (busy)
        _spin->start();
    else
        _spin->stop();
    update();
}

void BusyButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!_busy)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::ButtonText), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const int side = 18;
    const QRect box((width() - side) / 2, (height() - side) / 2, side, side);
    // Qt measures arcs in sixteenths of a degree, counterclockwise, so the minus sign turns the
    // arc clockwise: 30 degrees per 80 ms tick, a full turn in 12 ticks.
    painter.drawArc(box, -_angle * 16, 270 * 16);
}

} // namespace tarvello
