// The home screen cards' glyph icons, accent tints and theme test.
#include "features/dashboard/presentation/widgets/dashboard_look.h"

#include "core/theme/palette.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>

namespace tarvello::dashboard_look {

bool isDark(const QWidget *widget)
{
    // Told by the text colour: a transparent background (a chart, a list) says nothing.
    return widget && widget->palette().color(QPalette::WindowText).lightness() > 128;
}

QString tint(QRgb colour, int alpha)
{
    QColor c = QColor::fromRgb(colour);
    c.setAlpha(alpha);
    return palette::css(c.rgba());
}

QIcon glyphIcon(const QString &glyph, QRgb colour, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPixelSize(size - 2);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(colour));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    painter.end();
    return QIcon(pixmap);
}

QLabel *iconTile(const QString &glyph, QRgb colour, int size)
{
    auto *tile = new QLabel(glyph);
    tile->setObjectName(QStringLiteral("iconTile"));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(size, size);
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; font-size: %4px; }")
                            .arg(tint(colour, 36), palette::css(colour))
                            .arg(palette::radius::kSmall + 2)
                            .arg(size / 2));
    return tile;
}

} // namespace tarvello::dashboard_look
