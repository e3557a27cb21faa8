// The compliance dialogs' shared look.
#include "features/compliance/presentation/compliance_dialog_style.h"

#include "core/theme/palette.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace tarvello::compliance_style {

// Builds the dialogs' card and the small widgets placed on it, with the look kept in one style
// sheet. The builder functions give each widget a "role" property, and the sheet's selectors pick
// colours, fonts and padding by that role and by widget type. The selectors start from the card's
// object name, so the rules reach only widgets inside that card. The card remembers which theme
// its sheet was made for and makes a new sheet when the application's palette crosses between
// light and dark.
QString cardSheet(const QString &cardName, bool dark)
{
    const palette::Colours &c = palette::colours(dark);
    const QString accent = palette::css(palette::reports::kAccent);
    const QString focus = palette::css(palette::dialog_accent::kTeal);
    // The arguments fill the numbered places from the lowest up, so the order of the arg calls is
    // the numbering: the card name is %1, the bold weight %7, the accent %21. A value inserted in
    // the middle shifts all later numbers. The button focus rule stands last because it weighs the
    // same as the role rules, and of equal rules the later one wins.
    return QStringLiteral(
        "QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"
        "QFrame#%1 QLabel { background: transparent; color: %5; }"
        "QFrame#%1 QScrollArea, QFrame#%1 QScrollArea > QWidget > QWidget { background: transparent; border: none; }"
        "QFrame#%1 QLabel[role=\"title\"] { font-size: %6px; font-weight: %7; color: %8; }"
        "QFrame#%1 QLabel[role=\"muted\"] { color: %9; }"
        "QFrame#%1 QLabel[role=\"caption\"] { color: %10; font-size: %11px; font-weight: %7; }"
        "QFrame#%1 QLabel[role=\"error\"] { color: %12; }"
        "QFrame#%1 QLabel[role=\"note\"] { background: %13; color: %14; border-radius: %15px; padding: 10px; }"
        "QFrame#%1 QLabel[role=\"chip\"] { background: %16; color: %14; border-radius: %15px; padding: 2px 8px;"
        " font-size: %11px; }"
        "QFrame#%1 QLineEdit, QFrame#%1 QPlainTextEdit, QFrame#%1 QComboBox { background: %17; color: %18;"
        " border: 1px solid %19; border-radius: %15px; padding: 6px 8px; }"
        "QFrame#%1 QLineEdit:focus, QFrame#%1 QPlainTextEdit:focus, QFrame#%1 QComboBox:focus"
        " { border: 2px solid %20; }"
        "QFrame#%1 QLineEdit:disabled, QFrame#%1 QPlainTextEdit:disabled { color: %9; }"
        "QFrame#%1 QCheckBox { color: %5; spacing: 8px; outline: none; }"
        "QFrame#%1 QPushButton[role=\"plain\"] { background: transparent; color: %9; border: 1px solid transparent;"
        " padding: 8px 14px; font-weight: %7; border-radius: %15px; }"
        "QFrame#%1 QPushButton[role=\"primary\"] { background: %21; color: %22; border: 1px solid %21;"
        " padding: 8px 16px; font-weight: %7; border-radius: %15px; }"
        "QFrame#%1 QPushButton[role=\"primary\"]:disabled { background: %3; border-color: %3; color: %9; }"
        "QFrame#%1 QPushButton[role=\"danger\"] { background: transparent; color: %12; border: 1px solid transparent;"
        " padding: 6px 10px; border-radius: %15px; }"
        "QFrame#%1 QPushButton:focus { border: 2px solid %20; }")
        .arg(cardName, palette::css(c.menuBackground), palette::css(c.cardBorder))
        .arg(palette::radius::kCard)
        .arg(palette::css(c.mainText))
        .arg(palette::font::kTitle)
        .arg(palette::font::kBold)
        .arg(palette::css(c.heading), palette::css(c.secondaryText), palette::css(c.captionText))
        .arg(palette::font::kCaption)
        .arg(palette::css(c.errorText), palette::css(c.infoTint), palette::css(c.bodyText))
        .arg(palette::radius::kSmall)
        .arg(palette::css(c.chipFill), palette::css(c.inputFill), palette::css(c.inputText),
            palette::css(c.inputBorder), focus, accent, palette::css(palette::reports::kOnAccent));
}

namespace {

// A card that dresses itself again when the theme changes under it (the window's palette
// turns dark or light while the dialog is open).
class ThemedCard final : public QFrame
{
public:
    ThemedCard(const QString &name, bool dark)
        : _dark(dark)
    {
        // The name is set along with the sheet, whose selectors match on it; under another name
        // the card would lose its look.
        setObjectName(name);
        setStyleSheet(cardSheet(name, dark));
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QFrame::changeEvent(event);
        if (event->type() != QEvent::PaletteChange && event->type() != QEvent::ApplicationPaletteChange)
            return;
        // The theme is the application's palette; the dialog behind the card is see-through.
        const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
        // Palette events also arrive without a change of theme, and this test spares the cost of
        // parsing the same sheet again. A sheet can itself cause a palette event, so _dark is
        // updated before the sheet is set and a nested call ends here.
        if (dark == _dark)
            return;
        _dark = dark;
        setStyleSheet(cardSheet(objectName(), dark));
    }

private:
    // The theme the current sheet was built for, not the theme of the palette at this moment.
    bool _dark;
};

} // namespace

QFrame *card(const QString &cardName, bool dark)
{
    // The card is created without a parent, so the caller has to place it in a widget that will
    // own it.
    return new ThemedCard(cardName, dark);
}

QLabel *label(const QString &text, const QString &role, const QString &objectName)
{
    auto *result = new QLabel(text);
    // The sheet reads this property when the widget is first styled. Changing the role of a widget
    // already shown needs the style to be applied again.
    result->setProperty("role", role);
    // Long notes and errors wrap within the card's width; a caller that wants a single line turns
    // this off afterwards.
    result->setWordWrap(true);
    if (!objectName.isEmpty())
        result->setObjectName(objectName);
    return result;
}

QPushButton *button(const QString &text, const QString &role, const QString &objectName)
{
    auto *result = new QPushButton(text);
    result->setProperty("role", role);
    result->setObjectName(objectName);
    // Push buttons in a QDialog are auto-default, so Enter could press whichever has the focus.
    // With this off, Enter is left to the button a dialog marks as default.
    result->setAutoDefault(false);
    return result;
}

QPushButton *closeButton(const QString &objectName, const QString &tooltip)
{
    QPushButton *result = button(QStringLiteral("✕"), QStringLiteral("plain"), objectName);
    result->setToolTip(tooltip);
    // A screen reader would otherwise have just the "✕" sign to read out.
    result->setAccessibleName(tooltip);
    return result;
}

QCheckBox *checkBox(const QString &text, const QString &objectName)
{
    auto *result = new QCheckBox(text);
    // The card's sheet has no rule for the role "form"; its tick box rule goes by widget type and
    // sets text colour and spacing.
    result->setProperty("role", QStringLiteral("form"));
    result->setObjectName(objectName);
    return result;
}

} // namespace tarvello::compliance_style
