// The pieces small dialogs are built from: the card they sit on, its heading,
// the red line a failure is shown in, and a field for a decimal amount.
#pragma once

#include <QtCore/QString>

class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace tarvello {

// A card for a small dialog, in the theme's colours.
QFrame *dialogCard(const QString &objectName, bool dark, int width);
// The card's title line.
QLabel *dialogHeading(const QString &text, QWidget *parent);
// A hidden red line for a failure's text.
QLabel *dialogErrorLabel(const QString &objectName, bool dark, QWidget *parent);
// A styled field for a decimal amount, with the number keypad where there is one.
QLineEdit *decimalField(const QString &objectName, const QString &hint, QWidget *parent);

} // namespace tarvello
