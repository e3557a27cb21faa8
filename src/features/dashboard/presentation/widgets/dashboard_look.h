// Small pieces of the home screen cards' look: glyph icons, accent tints and the theme a
// widget is dressed in.
#pragma once

#include <QtCore/QString>
#include <QtGui/QIcon>
#include <QtGui/QRgb>

class QLabel;
class QWidget;

namespace tarvello::dashboard_look {

// Whether `widget` is dressed in the dark theme (read from its palette, so a card follows
// a theme change without being rebuilt).
bool isDark(const QWidget *widget);
// `colour` at `alpha` (0..255) as a style sheet writes it.
QString tint(QRgb colour, int alpha);
// A symbol drawn in `colour` as an icon of `size` pixels.
QIcon glyphIcon(const QString &glyph, QRgb colour, int size = 16);
// A rounded square holding `glyph` in `colour` on a tint of it.
QLabel *iconTile(const QString &glyph, QRgb colour, int size = 36);

} // namespace tarvello::dashboard_look
