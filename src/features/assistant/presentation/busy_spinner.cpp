// The turning arc: a timer runs only while the spinner is shown.
#include "features/assistant/presentation/busy_spinner.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>

namespace tarvello {

// Turns an arc by 30 degrees every 60 ms, so a full turn takes 12 ticks or 720 ms. The timer
// advances the angle and requests a repaint, and painting only reads it.
BusySpinner::BusySpinner(int diameter, QWidget *parent)
    : QWidget(parent)
    , _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("busySpinner"));
    setFixedSize(diameter, diameter);
    _timer->setInterval(60);
    connect(_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 30) % 360;
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int pen = std::max(2, width() / 10);
    painter.setPen(QPen(palette().color(QPalette::Highlight), pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise. The negated start makes the
    // arc turn clockwise, and its length is 270 * 16 = 4320.
    painter.drawArc(box, -_angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _timer->start();
}

void BusySpinner::hideEvent(QHideEvent *event)
{
    _timer->stop();
    QWidget::hideEvent(event);
}

} // namespace tarvello
