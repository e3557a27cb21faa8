// The look shared by the inventory screens: pills, key-figure accents and whole-rupee money.
#pragma once

#include "features/inventory/domain/product_list_rules.h"

#include <QtCore/QString>
#include <QtGui/QColor>

class QLabel;
class QLayout;
class QWidget;

namespace tarvello::inventory_style {

QColor toneColour(PillTone tone);
// A small rounded label tinted with the tone; `objectName` for tests when given.
QLabel *pill(const QString &text, PillTone tone, QWidget *parent, const QString &objectName = {});
// The style sheet `pill` gives a label of that tone.
QString pillStyle(PillTone tone);
// Money with the settings symbol, default grouping and no decimals: "₹1,250".
QString money(double amount, const QString &symbol);
// Takes a widget out of its screen at once and deletes it later, so a button may remove
// itself from its own click handler.
void discard(QWidget *widget);
// Discards every item of a layout (and of the layouts inside it).
void clearLayout(QLayout *layout);
// Shows at once the widgets just put into `layout` (and its inner layouts) that nobody hid.
// A layout shows new widgets of a shown parent only from the event loop; a part rebuilt
// inside an event (a switch of theme) would be drawn without them until then.
void showLaidOut(QLayout *layout);
// A card frame's style sheet (surface, border, radius) for the theme.
QString cardStyle(bool dark, const QString &selector, const QColor &border = {});

} // namespace tarvello::inventory_style
