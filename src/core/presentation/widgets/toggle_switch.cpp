// The on/off switch.
#include "core/presentation/widgets/toggle_switch.h"

#include "core/theme/palette.h"

#include <QtGui/QPainter>

namespace tarvello {

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setOnColour(const QColor &colour)
{
    // An invalid colour brings back the theme's primary one at the next paint.
    _onColour = colour;
    update();
}

QSize ToggleSwitch::sizeHint() const
{
    return { 44, 26 };
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const palette::Colours &c = palette::colours(dark);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the 44 by 26 size hint the track is 40 by 20 from (2, 3), which leaves a border for the
    // focus ring.
    const QRectF track = QRectF(rect()).adjusted(2, 3, -2, -3);
    const QColor on = _onColour.isValid() ? _onColour : QColor::fromRgba(c.primary);
    QColor fill = isChecked() ? on : QColor::fromRgba(c.outline);
    if (!isEnabled())
        fill.setAlphaF(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // A track 20 high gives a knob of 16 with 2 pixels around it: x is 4 when off and 42 - 16 - 2
    // = 24 when on.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - knob - 2 : track.left() + 2;
    painter.setBrush(QColor::fromRgba(palette::dashboard::kOnAccent));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(c.fieldFocusBorder), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0, height() / 2.0);
    }
}

} // namespace tarvello
