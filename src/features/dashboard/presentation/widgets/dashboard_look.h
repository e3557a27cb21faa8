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
// `accent` as text on the theme's card, or on the accent's own tint of `tintAlpha` over
// it: the accent itself where it reads there at 4.5:1, else mixed toward the theme's
// heading ink until it does (the light theme's greens and ambers stood at 2-3.4:1).
QRgb readableInk(QRgb accent, bool dark, int tintAlpha = 0);
// Gives `widget` the style sheet `sheet` with every "%1" the readable ink of `accent`
// on its tint of `tintAlpha`, and again whenever the application switches theme, so the
// ink follows without the card being rebuilt.
void setInkSheet(QWidget *widget, QRgb accent, const QString &sheet, int tintAlpha = 0);
// A symbol drawn in `colour` as an icon of `size` pixels.
QIcon glyphIcon(const QString &glyph, QRgb colour, int size = 16);
// A rounded square holding `glyph` in `colour` on a tint of it.
QLabel *iconTile(const QString &glyph, QRgb colour, int size = 36);

} // namespace tarvello::dashboard_look
