// The PIN dots.
#include "core/presentation/app_lock/pin_dots.h"

#include <QtGui/QPainter>

namespace tarvello {

PinDots::PinDots(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pinDots"));
    setMinimumSize(sizeHint());
}

void PinDots::setFilled(int count)
{
    if (_filled == count)
        return;
    _filled = count;
    update();
}

void PinDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal step = width() / 6.0;
    for (int i = 0; i < 6; ++i) {
        const bool on = _filled > i;
        const qreal radius = on ? 8.0 : 6.5;
        const QPointF centre(step * (i + 0.5), height() / 2.0);
        if (on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(37, 99, 235, 60)); // glow
            painter.drawEllipse(centre, radius + 4, radius + 4);
            painter.setBrush(QColor(0x25, 0x63, 0xEB));
        } else {
            painter.setPen(QPen(QColor(0x94, 0xA3, 0xB8), 1.5));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawEllipse(centre, radius, radius);
    }
}

} // namespace tarvello
