// The loading ring: a quarter arc in the theme's highlight colour, turning once a second.
#include "features/dashboard/presentation/widgets/progress_ring.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>

namespace tarvello {

// An endless animation writes the angle that each paint reads. It starts on show and stops on
// hide, so a hidden ring asks for no repaints.
ProgressRing::ProgressRing(QWidget *parent)
    : QWidget(parent)
    , _spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("progressRing"));
    setFixedSize(sizeHint());
    _spin->setStartValue(0);
    _spin->setEndValue(360);
    _spin->setDuration(1000);
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _angle = value.toInt();
        update();
    });
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(4, 4, -4, -4);
    QPen track(palette().color(QPalette::Mid), 4);
    painter.setPen(track);
    painter.drawEllipse(ring);
    QPen arc(palette().color(QPalette::Highlight), 4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Angle 0
    // starts the arc at 90, the top; the negative span runs 100 degrees clockwise, and a growing
    // _angle moves the start the same way.
    painter.drawArc(ring, (90 - _angle) * 16, -100 * 16);
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _spin->start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    _spin->stop();
    QWidget::hideEvent(event);
}

} // namespace tarvello
