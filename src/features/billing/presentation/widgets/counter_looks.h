// The counter's buttons in the theme's looks, sized for the counter's rows and small
// dialogs rather than for a form.
#pragma once

#include <QtGui/QRgb>

class QAbstractButton;
class QTabBar;

namespace tarvello::counter_looks {

// The theme's outline: its accent edge and text on the panel.
void outline(QAbstractButton *button);
// The outline for a cart row's glyph buttons (−, + and the bin): as tight as the row's
// narrow cells allow.
void rowOutline(QAbstractButton *button);
// The theme's filled primary button.
void primary(QAbstractButton *button);
// A filled button in `fill` with `ink` for its text, shaped as the primary one.
void filled(QAbstractButton *button, QRgb fill, QRgb ink);
// The theme's key chip: a shortcut pill that names its key.
void keyPill(QAbstractButton *button);
// A borderless text button in the theme's error text (a bill thrown away); the colour
// follows the theme, so this is called again when it turns.
void dangerText(QAbstractButton *button, bool dark);
// A tab bar as the theme's segments: grey tabs, the chosen one raised in accent
// text. The colours follow the theme, so this is called again when it turns.
void segmentTabs(QTabBar *tabs, bool dark);

} // namespace tarvello::counter_looks
