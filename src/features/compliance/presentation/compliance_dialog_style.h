// The look the compliance dialogs share: a card with headings, muted lines, fields,
// tick boxes, plain and filled buttons, and the error line, all from the theme's palette.
#pragma once

#include <QtCore/QString>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace tarvello::compliance_style {

// The style sheet of a card named `cardName` in the light or dark theme.
QString cardSheet(const QString &cardName, bool dark);

// A card frame with that style, object name `cardName`.
QFrame *card(const QString &cardName, bool dark);

// Text roles the card's sheet knows: "title", "muted", "caption", "error", "note", "chip".
QLabel *label(const QString &text, const QString &role, const QString &objectName = {});

// "primary" (filled) or "plain" buttons; the close button is a plain "✕" with a tooltip.
QPushButton *button(const QString &text, const QString &role, const QString &objectName);
QPushButton *closeButton(const QString &objectName, const QString &tooltip);

// A tick box in the theme's form look: its own outlined box, filled with the accent when
// ticked, and ringed when it has the keyboard.
QCheckBox *checkBox(const QString &text, const QString &objectName);

} // namespace tarvello::compliance_style
