// The PIN dots.
#include "core/presentation/app_lock/pin_dots.h"
#include "core/theme/palette.h"

#include <QtGui/QPainter>

namespace tarvello {

// Paints six dots across the widget's width and lights the first _filled of them; setFilled
// repaints only when the count changes.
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
    // Each dot sits in the middle of a sixth of the width: at 168 pixels a step is 28 and the
    // centres are 14, 42 and so on to 154. A glow of radius 12 then still fits its step.
    const qreal step = width() / 6.0;
    for (int i = 0; i < 6; ++i) {
        const bool on = _filled > i;
        const qreal radius = on ? 8.0 : 6.5;
        const QPointF centre(step * (i + 0.5), height() / 2.0);
        if (on) {
            painter.setPen(Qt::NoPen);
            QColor glow = QColor::fromRgba(palette::brand::kLink);
            glow.setAlpha(60);
            painter.setBrush(glow);
            painter.drawEllipse(centre, radius + 4, radius + 4);
            painter.setBrush(QColor::fromRgba(palette::brand::kLink));
        } else {
            painter.setPen(QPen(QColor::fromRgba(palette::brand::kFaintInk), 1.5));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawEllipse(centre, radius, radius);
    }
}

} // namespace tarvello
