/*
 * Draws a round logo with a small camera badge by hand with QPainter. The setters store what to
 * show and the three colours and then ask for a repaint; paintEvent reads those fields and paints
 * in a fixed order, each layer over the last: tinted disc, image or shop icon, hover or focus
 * ring, badge. The colours start as transparent black, so the icon and the badge stay invisible
 * until setColours has been called.
 */
#include "features/profile/presentation/widgets/profile_logo_circle.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace tarvello {

namespace {

constexpr int kBadgeDiameter = 30;
// Room around the disc for the ring: it is drawn 2 px outside the circle with a pen of up to 3 px,
// so it reaches 3.5 px out and still fits.
constexpr int kFocusMargin = 4;

// A small shop front: awning, walls and a door, `size` wide, centred on `centre`.
void drawShopIcon(QPainter &painter, QPointF centre, qreal size, const QColor &colour)
{
    const qreal left = centre.x() - size / 2;
    const qreal top = centre.y() - size / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The awning: a band with a scalloped lower edge.
    QPainterPath awning;
    awning.addRoundedRect(QRectF(left, top + size * 0.08, size, size * 0.26), size * 0.05, size * 0.05);
    for (int i = 0; i < 4; ++i)
        awning.addEllipse(QRectF(left + i * size / 4, top + size * 0.24, size / 4, size * 0.16));
    painter.drawPath(awning);
    // The walls with the door cut out.
    QPainterPath walls;
    // Walls and door both end at 92% of the size, so the doorway is open at the bottom. Cutting it
    // out lets the tint show through instead of needing a door colour.
    walls.addRect(QRectF(left + size * 0.08, top + size * 0.42, size * 0.84, size * 0.5));
    QPainterPath door;
    door.addRect(QRectF(left + size * 0.40, top + size * 0.58, size * 0.2, size * 0.34));
    painter.drawPath(walls.subtracted(door));
}

void drawCameraIcon(QPainter &painter, QRectF badge, const QColor &colour)
{
    // All parts scale with the badge: at 30 px the body is 15.6 by 10.8 px. The bump on top
    // overlaps the body by 1% of the badge so that no gap shows. The lens is added by paintEvent.
    const qreal s = badge.width();
    const QRectF body(badge.left() + s * 0.24, badge.top() + s * 0.36, s * 0.52, s * 0.36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(body, s * 0.06, s * 0.06);
    painter.drawRect(QRectF(body.left() + s * 0.16, body.top() - s * 0.07, s * 0.2, s * 0.08));
}

} // namespace

ProfileLogoCircle::ProfileLogoCircle(int radius, QWidget *parent)
    : TapTarget(parent)
    , _radius(radius)
{
    setObjectName(QStringLiteral("profileLogoCircle"));
    setAccessibleName(QStringLiteral("Change business logo"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize ProfileLogoCircle::sizeHint() const
{
    // A radius of 48 gives a side of 2 * (48 + 4) = 104 px.
    const int side = 2 * (_radius + kFocusMargin);
    return { side, side };
}

void ProfileLogoCircle::setLogo(Shows shows, std::optional<QImage> image)
{
    _shows = shows;
    // Passing no image also drops the one held before.
    _image = image ? *image : QImage();
    update();
}

void ProfileLogoCircle::setColours(QRgb primary, QRgb onPrimary, QRgb ring)
{
    _primary = primary;
    _onPrimary = onPrimary;
    _ring = ring;
    update();
}

void ProfileLogoCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(kFocusMargin, kFocusMargin, 2.0 * _radius, 2.0 * _radius);
    QColor tint = QColor::fromRgba(_primary);
    tint.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(circle);

    // When an image is announced but is null, neither branch draws, which leaves the bare tint
    // just as tintOnly does.
    if (_shows == Shows::image && !_image.isNull()) {
        // The image covers the circle, cropped to its middle.
        const QSizeF scaled = QSizeF(_image.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 by 100 image on a 96 px circle is scaled to 192 by 96 and centred, so 48 px fall
        // away on the left and on the right.
        const QRectF target(circle.center().x() - scaled.width() / 2, circle.center().y() - scaled.height() / 2,
            scaled.width(), scaled.height());
        // The restore below removes the clip again; the ring and the badge reach outside the
        // circle and would otherwise be cut.
        painter.save();
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        painter.drawImage(target, _image);
        painter.restore();
    } else if (_shows == Shows::icon) {
        drawShopIcon(painter, circle.center(), _radius, QColor::fromRgba(_primary));
    }

    if (hasFocus() || isHovered()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(_primary), hasFocus() ? 3 : 1.5));
        painter.drawEllipse(circle.adjusted(-2, -2, 2, 2));
    }

    // The camera badge at the lower right, ringed in the page colour.
    const QRectF badge(
        circle.right() - kBadgeDiameter + 2, circle.bottom() - kBadgeDiameter + 2, kBadgeDiameter, kBadgeDiameter);
    // The badge extends 2 px past the circle and half its pen adds 1 px, which stays inside the 4
    // px margin.
    painter.setPen(QPen(QColor::fromRgba(_ring), 2));
    painter.setBrush(QColor::fromRgba(_primary));
    painter.drawEllipse(badge);
    drawCameraIcon(painter, badge, QColor::fromRgba(_onPrimary));
    // The lens, in the badge colour.
    painter.setBrush(QColor::fromRgba(_primary));
    // The lens centre at 54% of the badge height is the middle of the camera body, which starts at
    // 36% and is 36% high.
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(
        QPointF(badge.center().x(), badge.top() + badge.height() * 0.54), badge.width() * 0.1, badge.width() * 0.1);
}

} // namespace tarvello
