// How the inventory dialogs sit over their caller: centred with a size limit on wide
// windows, or as a sheet along the bottom edge on narrow ones; and the small pieces of
// their look (captions, tinted boxes, themed buttons).
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QRgb>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace tarvello::dialog_frame {

enum class Presentation { dialog, sheet };

// The presentation for a window of that width: a dialog from `breakpoint` up.
Presentation presentationFor(int windowWidth, int breakpoint);
// The width of the window `context` sits in (the primary screen's when none).
int windowWidthOf(const QWidget *context);
// Places the dialog: `dialog` centred over the window at most maxWidth x maxHeight,
// `sheet` full width along the window's bottom edge, at most `maxHeightShare` of its
// height (and of its content's height).
// `contentHeight` is the height the content asks for (the dialog's size hint when below 0).
void place(QDialog *dialog, const QWidget *context, Presentation presentation, int maxWidth, int maxHeight,
    double maxHeightShare = 0.9, int contentHeight = -1);
// The style sheet of a dialog's surface in the theme.
QString surfaceStyle(bool dark, Presentation presentation);

QLabel *caption(const QString &text, QWidget *parent, bool dark);
QLabel *title(const QString &text, QWidget *parent);
// A rounded tinted panel's style sheet for a QFrame of that object name.
QString tintedPanel(const QString &objectName, QRgb colour, int alpha = 28);
// A filled button in the colour, with white text.
void fill(QPushButton *button, QRgb colour);
// Text colour for labels.
QString ink(QRgb colour);

} // namespace tarvello::dialog_frame
