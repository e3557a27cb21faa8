// The pieces the business profile page is built of: its cards with their headings, labelled
// fields, pills and buttons, all dressed from the theme's palette.
#pragma once

#include <QtGui/QRgb>
#include <QtWidgets/QPushButton>

class QFrame;
class QLineEdit;
class QPlainTextEdit;

namespace tarvello::profile_form {

// A pill whose face is the labels in its layout, and as large as they need.
class PillButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// The section pills: plain, filled blue when chosen.
QString pillStyle();
// A button filled with `colour`, white text.
QString filledStyle(QRgb colour);
// A button that Enter presses as well as Space, as every button of the page is.
QPushButton *button(const QString &text, const QString &objectName, QWidget *parent);
// A rounded, bordered card with a vertical layout.
QFrame *card(QWidget *parent, const QString &objectName);
// An icon tile, a title and a subtitle line at the top of `target`.
void cardHeader(QFrame *target, const QString &icon, const QString &title, const QString &subtitle);
// A label above `field` (a red " *" when required) and, when given, `below` under it.
QWidget *labelled(const QString &label, bool required, QWidget *field, QWidget *parent, QWidget *below = nullptr);
// A one-line field in the theme's form look, with a hint and a leading symbol.
QLineEdit *lineField(const QString &objectName, const QString &hint, const QString &icon);
// A field of `lines` lines in which Tab moves on rather than typing a tab.
QPlainTextEdit *textField(const QString &objectName, const QString &hint, int lines);
// Upper-cases a field as it is typed, keeping the cursor where it was.
void typeInCapitals(QLineEdit *field);

} // namespace tarvello::profile_form
