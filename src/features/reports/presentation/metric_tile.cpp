// The figure tile.
#include "features/reports/presentation/metric_tile.h"

#include "core/theme/palette.h"

#include <QtGui/QPainter>

namespace tarvello {

namespace {

// Draws one labelled figure directly with QPainter, without child widgets. The setters store a
// value and ask for a repaint, and paintEvent lays the texts out afresh from the current rectangle
// each time. sizeHint and paintEvent build on the same padding, fonts and gaps of 6 and 4 pixels,
// so a change to one has to be made in the other or the texts no longer fit the hinted height.
constexpr int kTilePad = 12;
constexpr int kLabelPixels = 12;

} // namespace

MetricTile::MetricTile(const QString &label, const QString &value, const QString &icon, QRgb colour, QWidget *parent)
    : QWidget(parent)
    , _label(label)
    , _value(value)
    , _icon(icon)
    , _colour(colour)
{
    setObjectName(QStringLiteral("metricTile"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
    setAccessibleDescription(value);
}

// Needs no updateGeometry: the size hint does not depend on the value's text, and a longer value
// is shrunk when painted.
void MetricTile::setValue(const QString &value)
{
    _value = value;
    setAccessibleDescription(value);
    update();
}

void MetricTile::setColour(QRgb colour)
{
    _colour = colour;
    update();
}

void MetricTile::setCaption(const QString &caption)
{
    _caption = caption;
    // The vertical policy is Fixed and the hint grows by a line once a caption is set, so the
    // layout has to ask for it again.
    updateGeometry();
    update();
}

void MetricTile::setBorderOpacity(double opacity)
{
    _borderOpacity = opacity;
    update();
}

// Scales the type by the ratio of room to needed width, rounded down and not below 8. At width 160
// the room is 136, so a value 200 pixels wide gets 20 * 136 / 200 = 13.
int MetricTile::valuePixelSize() const
{
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(kValuePixels);
    const int room = width() - 2 * kTilePad;
    const int needed = QFontMetrics(font).horizontalAdvance(_value);
    // An empty value in a tile narrower than its padding has a negative room and a needed width of
    // 0; the second test keeps that out of the division.
    if (needed <= room || needed <= 0)
        return kValuePixels;
    return std::max(8, kValuePixels * room / needed);
}

QSize MetricTile::sizeHint() const
{
    QFont value = font();
    value.setBold(true);
    value.setPixelSize(kValuePixels);
    QFont label = font();
    label.setPixelSize(kLabelPixels);
    const int caption = _caption.isEmpty() ? 0 : QFontMetrics(label).height() + 4;
    return QSize(160, 2 * kTilePad + QFontMetrics(label).height() + 6 + QFontMetrics(value).height() + caption);
}

QSize MetricTile::minimumSizeHint() const
{
    return QSize(60, sizeHint().height());
}

void MetricTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = QColor::fromRgba(_colour);
    QColor fill = colour;
    fill.setAlphaF(0.08f);
    QColor border = colour;
    border.setAlphaF(float(_borderOpacity));
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // The half-pixel inset centres the 1-pixel pen inside the widget, so the border is neither cut
    // off nor smeared over two pixels.
    painter.drawRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), palette::radius::kCard, palette::radius::kCard);

    const QRect inner = rect().adjusted(kTilePad, kTilePad, -kTilePad, -kTilePad);
    QFont label = font();
    label.setPixelSize(kLabelPixels);
    label.setBold(true);
    const QFontMetrics labelMetrics(label);
    painter.setPen(colour);
    painter.setFont(label);
    const int iconWidth = labelMetrics.horizontalAdvance(_icon) + 6;
    painter.drawText(QRect(inner.left(), inner.top(), iconWidth, labelMetrics.height()), Qt::AlignLeft, _icon);
    const QRect labelRect(inner.left() + iconWidth, inner.top(), inner.width() - iconWidth, labelMetrics.height());
    painter.drawText(labelRect, Qt::AlignLeft, labelMetrics.elidedText(_label, Qt::ElideRight, labelRect.width()));

    QFont value = font();
    value.setBold(true);
    value.setPixelSize(valuePixelSize());
    painter.setFont(value);
    const int captionHeight = _caption.isEmpty() ? 0 : labelMetrics.height() + 4;
    // QRect's bottom is its last row, hence the + 1: with a top of 33 and an inner bottom of 91
    // the height is 59. The caption's line is taken off the end.
    const QRect valueRect(inner.left(), inner.top() + labelMetrics.height() + 6, inner.width(),
        inner.bottom() - (inner.top() + labelMetrics.height() + 6) + 1 - captionHeight);
    painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter, _value);
    if (!_caption.isEmpty()) {
        QFont caption = font();
        caption.setPixelSize(kLabelPixels - 1);
        painter.setFont(caption);
        // Here palette() is the widget's own QPalette, while palette:: on the next line is the
        // project's namespace.
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        painter.setPen(QColor::fromRgba(palette::colours(dark).secondaryText));
        painter.drawText(QRect(inner.left(), valueRect.bottom() + 4, inner.width(), labelMetrics.height()),
            Qt::AlignLeft, QFontMetrics(caption).elidedText(_caption, Qt::ElideRight, inner.width()));
    }
}

} // namespace tarvello
