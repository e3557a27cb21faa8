// Checks of what a screen shows: texts that a button would read as a keyboard mnemonic,
// and the contrast a text has against what is painted behind it.
#pragma once

#include <QtCore/QStringList>
#include <QtGui/QRgb>

#include <gtest/gtest.h>

class QImage;
class QRect;
class QWidget;

namespace tarvello::test {

// Every button, check box, tab, group title, buddy label and menu action under `root`
// whose text holds a lone "&" (Qt would underline the next letter and drop the "&"), as
// "objectName: text".
QStringList loneAmpersands(const QWidget *root);

// The contrast ratio of two colours, 1 to 21, as the WCAG formula gives it.
double contrastRatio(QRgb a, QRgb b);

// The contrast ratio between the colour most of
// `widget`'s area shows in `rendering` (its background) and the colour farthest from it
// (its text). `rendering` is `root->grab()` of an ancestor of `widget`.
double renderedContrast(const QImage &rendering, const QWidget *root, const QWidget *widget);
// The same over an area of `rendering`.
double renderedContrast(const QImage &rendering, const QRect &area);

// What a button shows of `text`: "&&" as "&", a lone "&" dropped (it marks a mnemonic).
QString shownText(const QString &text);

// What a user reads under `root`: the texts of its visible labels and buttons (as the
// buttons show them), and of its visible line fields, in no particular order.
QStringList shownTexts(const QWidget *root);
// Whether `texts` (shownTexts of a screen) holds each of `expected`, as a whole text or
// inside a longer one; the missing ones, empty when all are there.
QStringList missingTexts(const QStringList &texts, const QStringList &expected);
// Whether `widget` renders as nearly one colour: a blank screen, not one with content.
// Renders it with grab(), so it needs no display.
bool rendersBlank(QWidget *widget);
// Whether `widget` renders content (not blank) and shows each of `expected` among its
// shownTexts: what a screenshot case checks of its screen, with or without a folder for
// the pictures. A failure names the missing texts and the ones it shows.
::testing::AssertionResult showsTexts(QWidget *widget, const QStringList &expected);

// Whether `widget`, rendered, draws anything but its background in the few columns just
// inside its left and right borders at mid-height: a centred text wider than the widget
// does, one that fits does not.
bool inkTouchesSides(QWidget *widget);

// Every visible label under `root` whose text needs more room than it has (cut at the
// edge or below), as "objectName: text", and every section of a visible header view that
// cuts its text, as "tableName header: text".
QStringList clippedTexts(const QWidget *root);

// Every text under `root` (labels, buttons, tooltips, shown or not) that promises what
// the program does not do: storage encrypted at rest, encrypted backup files, an outside
// cloud database, backups the user must make by hand. As "objectName: text".
QStringList untrueClaims(const QWidget *root);

// Turns the mouse wheel by `notches` (positive: away from the user) over the centre of
// `widget`, as a real mouse does: the event goes to the innermost widget there and Qt's
// own focus and hand-on rules apply.
void turnWheelOver(QWidget *widget, int notches);

} // namespace tarvello::test
