// The look the party screens share: tinted pills, cards, avatars and a focusable row.
#pragma once

#include <QtCore/QString>
#include <QtGui/QRgb>
#include <QtWidgets/QFrame>

class QLabel;
class QPushButton;

namespace tarvello::parties_style {

// A small rounded label in `colour` on a soft tint of it.
QLabel *pill(const QString &text, QRgb colour, QWidget *parent, const QString &objectName = {});
// A label showing `text` as plain text (never as markup), wrapping at its width.
QLabel *plainText(const QString &text, QWidget *parent, const QString &objectName = {});
// A label in `colour`, bold when asked.
QLabel *tinted(const QString &text, QRgb colour, bool bold, QWidget *parent, const QString &objectName = {});
// A round letter or symbol on `colour`.
QLabel *avatar(const QString &text, QRgb colour, int size, QWidget *parent);
// A card frame (the theme's "card" role) with a vertical layout inside.
QFrame *card(QWidget *parent, const QString &objectName = {});
// A button filled with `colour` and white text.
QPushButton *filledButton(const QString &text, QRgb colour, QWidget *parent, const QString &objectName);
// A button in the theme's outline look (accent edge and ink on the panel), padded for a
// header or a row of fields rather than a form's full-width button.
QPushButton *outlineButton(const QString &text, QWidget *parent, const QString &objectName);
// A button in the theme's quiet look, for the action that dismisses beside a filled one.
QPushButton *quietButton(const QString &text, QWidget *parent, const QString &objectName);
// Whether `widget` is drawn in the dark theme.
bool isDark(const QWidget *widget);

} // namespace tarvello::parties_style

namespace tarvello {

// A row of a list that takes the keyboard focus and opens with Enter, Return or Space,
// as it opens with a click.
class FocusRow final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusRow)

public:
    explicit FocusRow(QWidget *parent = nullptr);

Q_SIGNALS:
    void activated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace tarvello
