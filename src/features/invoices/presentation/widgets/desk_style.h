// The look the invoice desk's widgets share: status colours, badges and tiles.
#pragma once

#include "core/models/invoice.h"

#include <QtCore/QString>
#include <QtGui/QRgb>

class QLabel;
class QPushButton;
class QWidget;

namespace tarvello::desk_style {

// The colour of an invoice's status word: grey cancelled, green paid, orange partial,
// red unpaid.
QRgb statusColour(const Invoice &invoice);
// A small rounded label in `colour` on a pale shade of it (plain text).
QLabel *badge(const QString &text, QRgb colour, QWidget *parent, const QString &objectName);
// Gives a badge made by badge() another colour.
void recolourBadge(QLabel *badge, QRgb colour);
// A label in `colour`, bold when asked (plain text).
QLabel *tinted(const QString &text, QRgb colour, bool bold, QWidget *parent, const QString &objectName = {});
// Gives a label made by tinted() another colour.
void recolourTinted(QLabel *label, QRgb colour, bool bold);
// A plain-text label in the theme's secondary text colour (it follows a theme switch).
QLabel *secondary(const QString &text, QWidget *parent, const QString &objectName);
// Makes a scroll area and its content draw nothing behind their children.
void clearBackground(QWidget *scrollArea);
// A button of a card's action row in the theme's outline look, its text escaped for "&";
// `colour`, when given, tints its text.
QPushButton *action(const QString &text, QWidget *parent, const QString &objectName, QRgb colour = 0);
// The padding of a card's buttons, as a style sheet declaration.
QString compactPadding();
// How a one-line label that may be too narrow keeps its text readable.
enum class Fit { elide, shrink };
// A one-line label that, at any width, shows `text` cut with an ellipsis (elide) or in a
// smaller font down to 9 px (shrink). Its text() is the shown text; the property
// "fullText" holds the whole.
QLabel *fitted(const QString &text, Fit fit, QWidget *parent, const QString &objectName);
// Gives a label made by fitted() a new whole text, fitted to its present width.
void setFittedText(QLabel *label, const QString &text);
// Whether `widget` is drawn in the dark theme.
bool isDark(const QWidget *widget);

} // namespace tarvello::desk_style
