// The light and dark themes: colour roles, palettes and component style sheets.
#include "core/theme/app_theme.h"

#include "core/theme/palette.h"
#include "core/theme/theme_arrow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

// The resource lives in a static library, so its registration has to be referenced by name
// or the linker leaves it out; Q_INIT_RESOURCE may only be used outside every namespace.
static void registerThemeImages()
{
    Q_INIT_RESOURCE(theme_images);
}

namespace tarvello {
namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QString rgba(const QColor &color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 2);
}

} // namespace

namespace {

ThemeData fromPalette(bool dark)
{
    const palette::Colours &c = palette::colours(dark);
    const auto colour = [](QRgb rgba) { return QColor::fromRgba(rgba); };
    ThemeData t;
    t.dark = dark;
    t.primary = colour(c.primary);
    t.onPrimary = colour(c.onPrimary);
    t.secondary = colour(c.secondary);
    t.error = colour(c.error);
    t.surface = colour(c.surface);
    t.pageBackground = colour(c.pageBackground);
    t.surfaceHighest = colour(c.surfaceHighest);
    t.outline = colour(c.outline);
    t.background = colour(c.background);
    t.mainText = colour(c.mainText);
    t.secondaryText = colour(c.secondaryText);
    t.fieldFill = colour(c.fieldFill);
    t.fieldBorder = colour(c.fieldBorder);
    t.fieldFocusBorder = colour(c.fieldFocusBorder);
    t.labelText = colour(c.labelText);
    t.hintText = colour(c.hintText);
    t.menuBackground = colour(c.menuBackground);
    t.messageBackground = colour(c.messageBackground);
    return t;
}

QString cardFieldStyleSheet(bool dark)
{
    // A filled field is the card's own colour in light, so on a card or in a dialog it
    // needs an edge of its own to show where it is: the outline in light, the input border in dark. The
    // focus ring stays as it is everywhere else.
    const palette::Colours &c = palette::colours(dark);
    const QString edge = palette::css(dark ? c.inputBorder : c.outline);
    const QStringList fields { QStringLiteral("QLineEdit"), QStringLiteral("QTextEdit"),
        QStringLiteral("QPlainTextEdit"), QStringLiteral("QComboBox"), QStringLiteral("QSpinBox"),
        QStringLiteral("QDoubleSpinBox") };
    QStringList resting;
    QStringList focused;
    for (const QString &field : fields) {
        resting << QStringLiteral("QFrame[role=\"card\"] ") + field;
        focused << QStringLiteral("QFrame[role=\"card\"] ") + field + QStringLiteral(":focus");
    }
    // A dialog is the card's colour too. Without an attribute this rule stays below the
    // focus ring and the form roles, so it needs no focus rule of its own.
    QStringList inDialog;
    for (const QString &field : fields)
        inDialog << QStringLiteral("QDialog ") + field;
    return resting.join(QStringLiteral(", ")) + QStringLiteral(" { border: 1px solid %1; }\n").arg(edge)
        + focused.join(QStringLiteral(", "))
        + QStringLiteral(" { border: 2px solid %1; }\n").arg(palette::css(c.fieldFocusBorder))
        + inDialog.join(QStringLiteral(", ")) + QStringLiteral(" { border: 1px solid %1; }\n").arg(edge);
}

} // namespace

ThemeData AppTheme::lightTheme()
{
    return fromPalette(false);
}

ThemeData AppTheme::darkTheme()
{
    return fromPalette(true);
}

QPalette ThemeData::palette() const
{
    QPalette p;
    p.setColor(QPalette::Window, pageBackground);
    p.setColor(QPalette::WindowText, mainText);
    p.setColor(QPalette::Base, fieldFill);
    p.setColor(QPalette::AlternateBase, surfaceHighest);
    p.setColor(QPalette::Text, mainText);
    p.setColor(QPalette::PlaceholderText, hintText);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, mainText);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, onPrimary);
    p.setColor(QPalette::ToolTipBase, menuBackground);
    p.setColor(QPalette::ToolTipText, mainText);
    p.setColor(QPalette::Mid, outline);
    p.setColor(QPalette::Link, primary);
    return p;
}

QFont ThemeData::font() const
{
    QFont font(AppTheme::fontFamily());
    font.setPointSizeF(palette::font::kBodyPoints);
    return font;
}

QString ThemeData::styleSheet() const
{
    // Component defaults. Screens tag widgets with properties ("role") for the few
    // shapes a plain class name cannot tell apart.
    const palette::Colours &colours = palette::colours(dark);
    const QString buttonRadius
        = QString::number(dark ? palette::radius::kButtonDark : palette::radius::kButtonLight) + QStringLiteral("px");
    const QString buttonWeight = dark ? QStringLiteral("700") : QStringLiteral("600");
    const QString cardColor = palette::css(colours.card);
    const QString cardBorder = palette::css(colours.cardBorder);
    return QStringLiteral("QWidget { color: %1; font-family: '%2'; }\n"
                          "QWidget#pageBackground, QStackedWidget { background: %3; }\n"
                          "QFrame[role=\"card\"] { background: %4; border: 1px solid %5; border-radius: 12px; }\n"
                          "QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox {"
                          " background: %6; border: 1px solid %7; border-radius: 16px; padding: 8px 12px; }\n"
                          "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus {"
                          " border: 2px solid %8; }\n"
                          "QPushButton[role=\"primary\"] { background: %17; color: white; min-height: 44px;"
                          " border: none; border-radius: %9; font-weight: %10; padding: 0 18px; }\n"
                          "QPushButton[role=\"primary\"]:focus { border: 2px solid %11; }\n"
                          "QMenu { background: %12; border: 1px solid %13; border-radius: 14px; padding: 6px; }\n"
                          "QMenu::item { padding: 6px 18px; border-radius: 8px; }\n"
                          "QMenu::item:selected { background: %14; }\n"
                          "QDialog { background: %4; }\n"
                          "QLabel[role=\"secondary\"] { color: %15; }\n"
                          "QLabel[role=\"message\"] { background: %16; color: white; border-radius: 12px;"
                          " padding: 10px 14px; font-weight: 500; }\n"
                          "QToolTip { background: %12; color: %1; border: 1px solid %13; }\n")
               .arg(mainText.name(), AppTheme::fontFamily(), pageBackground.name(), cardColor, cardBorder,
                   fieldFill.name(), fieldBorder.name(), fieldFocusBorder.name(), buttonRadius)
               .arg(buttonWeight, mainText.name(), menuBackground.name(), outline.name(),
                   rgba(withAlpha(primary, 0.25)), rgba(secondaryText), messageBackground.name(),
                   palette::css(palette::kLight.primary))
        + cardFieldStyleSheet(dark) + dropDownStyleSheet() + formStyleSheet();
}

QString ThemeData::dropDownStyleSheet() const
{
    // The style's own arrow box is square and cuts the field's rounded right end, and a
    // styled box loses the style's arrow: the box goes and a chevron image takes its place.
    const QString chevron = theme::chevronImage(secondaryText);
    if (chevron.isEmpty())
        return {};
    return QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
                          " width: 18px; border: none; background: transparent; }\n"
                          "QComboBox::down-arrow { image: url(\"%1\"); width: 12px; height: 12px; }\n")
        .arg(chevron);
}

QString ThemeData::formStyleSheet() const
{
    // The sign-in, onboarding and sheet forms: screens give their widgets a role and take
    // every colour from here, so a theme switch restyles them as a whole.
    static const bool imagesRegistered = (registerThemeImages(), true);
    Q_UNUSED(imagesRegistered);
    const palette::Colours &c = palette::colours(dark);
    const auto css = [](QRgb colour) { return palette::css(colour); };
    const QString accent = css(palette::brand::kAccent);
    QString sheet;
    sheet += QStringLiteral("QFrame[role=\"formPanel\"], QDialog[role=\"formPanel\"] { background: %1; }\n"
                            "QFrame[role=\"formCard\"] { background: %1; border: 1px solid %2; }\n")
                 .arg(css(c.formPanel), css(c.hairline));
    sheet += QStringLiteral("QLabel[role=\"heading\"] { color: %1; font-weight: 800; }\n").arg(css(c.heading));
    sheet += QStringLiteral("QLabel[role=\"body\"] { color: %1; }\n").arg(css(c.bodyText));
    sheet += QStringLiteral("QLabel[role=\"faint\"] { color: %1; }\n").arg(css(c.faintText));
    sheet += QStringLiteral("QLabel[role=\"caption\"] { color: %1; font-weight: 600; }\n").arg(css(c.captionText));
    sheet += QStringLiteral("QLabel[role=\"fieldError\"] { color: %1; }\n").arg(css(c.errorText));
    sheet += QStringLiteral(
        "QLabel[role=\"errorBox\"] { color: %1; background: %2; border-radius: 8px; padding: 8px; }\n")
                 .arg(css(c.errorText), css(c.errorTint));
    sheet += QStringLiteral("QLabel[role=\"successText\"] { color: %1; }\n").arg(css(c.successText));
    sheet += QStringLiteral("QLabel[role=\"accentTile\"] { background: %1; color: %2; border-radius: 10px; }\n")
                 .arg(css(c.accentTint), css(c.accentTintText));
    sheet += QStringLiteral(
        "QLabel[role=\"chip\"] { background: %1; color: %2; border-radius: 6px; padding: 1px 6px; }\n")
                 .arg(css(c.chipFill), css(c.bodyText));
    sheet += QStringLiteral(
        "QFrame[role=\"hairline\"] { border: none; background: %1; min-height: 1px; max-height: 1px; }\n")
                 .arg(css(c.hairline));
    sheet += QStringLiteral("QLineEdit[role=\"formField\"] { background: %1; border: 1px solid %2; border-radius: 10px;"
                            " padding: 0 10px; color: %3; }\n"
                            "QLineEdit[role=\"formField\"]:focus { border: 2px solid %4; }\n")
                 .arg(css(c.inputFill), css(c.inputBorder), css(c.inputText), accent);
    sheet += QStringLiteral("QLineEdit[role=\"codeBox\"] { border: 1px solid %1; border-radius: 10px; background: %2;"
                            " color: %3; }\n"
                            "QLineEdit[role=\"codeBox\"][filled=\"true\"] { border: 1px solid %4; }\n"
                            "QLineEdit[role=\"codeBox\"]:focus { border: 2px solid %4; }\n")
                 .arg(css(c.inputBorder), css(c.inputFill), css(c.inputText), accent);
    sheet += QStringLiteral("QFrame[role=\"segmentTrack\"] { background: %1; border-radius: 12px; }\n"
                            "QPushButton[role=\"segment\"] { border: none; border-radius: 9px; color: %2;"
                            " font-weight: 500; background: transparent; }\n"
                            "QPushButton[role=\"segment\"]:checked { background: %3; color: %4; font-weight: 700; }\n"
                            "QPushButton[role=\"segment\"]:focus { border: 1px solid %5; }\n")
                 .arg(css(c.chipFill), css(c.bodyText), css(c.chipOn), css(c.accentText), accent);
    sheet += QStringLiteral("QPushButton[role=\"link\"] { color: %1; font-weight: 700; border: none; padding: 2px;"
                            " background: transparent; }\n"
                            "QPushButton[role=\"link\"]:focus { text-decoration: underline; }\n"
                            "QPushButton[role=\"link\"][tone=\"danger\"] { color: %2; }\n")
                 .arg(css(c.accentText), css(c.errorText));
    sheet += QStringLiteral("QPushButton[role=\"outline\"], QToolButton[role=\"outline\"] { border: 1px solid %1;"
                            " color: %2; font-weight: 700; border-radius: 10px; padding: 10px; background: %3; }\n"
                            "QPushButton[role=\"outline\"]:focus, QToolButton[role=\"outline\"]:focus {"
                            " border: 2px solid %4; }\n"
                            "QToolButton[role=\"outline\"]::menu-indicator { image: none; width: 0; }\n")
                 .arg(css(c.accentBorder), css(c.accentText), css(c.formPanel), accent);
    sheet += QStringLiteral("QPushButton[role=\"quiet\"] { border: 1px solid %1; border-radius: 10px; color: %2;"
                            " font-weight: 600; background: %3; }\n"
                            "QPushButton[role=\"quiet\"]:focus { border: 2px solid %4; }\n")
                 .arg(css(c.inputBorder), css(c.captionText), css(c.formPanel), accent);
    sheet += QStringLiteral("QFrame[role=\"successPanel\"] { background: %1; border: 1px solid %2; }\n"
                            "QFrame[role=\"quietPanel\"] { background: %3; border: 1px solid %4; }\n")
                 .arg(css(c.successTint), css(palette::state::kSuccess), css(c.inputFill), css(c.hairline));
    // A notice on a panel of its own (a paused link): the amber of a pause, its text in
    // the theme's warning ink, which reads on the tint where the amber itself does not.
    sheet += QStringLiteral("QFrame[role=\"warningPanel\"] { background: %1; border: 1px solid %2; }\n"
                            "QLabel[role=\"warningText\"] { color: %3; }\n")
                 .arg(css(c.warningTint), css(palette::accent::kAmber), css(c.warningText));
    sheet += QStringLiteral(
        "QPushButton[role=\"filterChip\"] { border: 1px solid %1; border-radius: 15px; min-height: 20px;"
        " padding: 4px 12px; color: %2; background: transparent; font-weight: 600; }\n"
        "QPushButton[role=\"filterChip\"]:checked { background: %3; border-color: %3; color: white; }\n"
        "QPushButton[role=\"filterChip\"]:focus { border: 2px solid %3; }\n")
                 .arg(css(c.inputBorder), css(c.captionText), accent);
    sheet += QStringLiteral(
        "QFrame[role=\"infoPanel\"] { background: %1; border: 1px solid %2; }\n"
        "QLabel[role=\"warningBox\"] { background: %3; color: %4; border-radius: 6px; padding: 6px; }\n")
                 .arg(css(c.infoTint), css(c.infoBorder), css(c.warningTint), css(c.warningText));
    sheet += QStringLiteral(
        "QPushButton[role=\"keyChip\"] { border: 1px solid %1; border-radius: 6px; padding: 4px 10px; }\n"
        "QPushButton[role=\"keyChip\"][custom=\"true\"] { border: 2px solid %2; }\n"
        "QPushButton[role=\"keyChip\"]:focus { border: 2px solid %3; }\n"
        "QLabel[role=\"keyCap\"] { border: 1px solid %4; border-radius: 10px; }\n")
                 .arg(css(c.inputBorder), css(palette::brand::kLink), accent, css(c.faintText));
    sheet += QStringLiteral("QFrame[role=\"connector\"] { background: %1; border: none; }\n").arg(css(c.hairline));
    // Scroll bars of a dialog on the form panel: a slim handle in the outline colour.
    sheet += QStringLiteral("QDialog[role=\"formPanel\"] QScrollBar:vertical { background: transparent; width: 10px;"
                            " margin: 0; }\n"
                            "QDialog[role=\"formPanel\"] QScrollBar::handle:vertical { background: %1;"
                            " border-radius: 4px; min-height: 28px; margin: 1px; }\n"
                            "QDialog[role=\"formPanel\"] QScrollBar::add-line:vertical,"
                            " QDialog[role=\"formPanel\"] QScrollBar::sub-line:vertical { height: 0; }\n"
                            "QDialog[role=\"formPanel\"] QScrollBar::add-page:vertical,"
                            " QDialog[role=\"formPanel\"] QScrollBar::sub-page:vertical { background: transparent; }\n")
                 .arg(css(dark ? palette::kDark.inputBorder : palette::kLight.outline));
    // A row of chips that scrolls sideways: the same slim handle along its foot, on a
    // groove that shows the row's own background.
    sheet += QStringLiteral("QScrollArea[role=\"chipRow\"] QScrollBar:horizontal { background: transparent;"
                            " height: 10px; margin: 0; }\n"
                            "QScrollArea[role=\"chipRow\"] QScrollBar::handle:horizontal { background: %1;"
                            " border-radius: 4px; min-width: 28px; margin: 1px; }\n"
                            "QScrollArea[role=\"chipRow\"] QScrollBar::add-line:horizontal,"
                            " QScrollArea[role=\"chipRow\"] QScrollBar::sub-line:horizontal { width: 0; }\n"
                            "QScrollArea[role=\"chipRow\"] QScrollBar::add-page:horizontal,"
                            " QScrollArea[role=\"chipRow\"] QScrollBar::sub-page:horizontal"
                            " { background: transparent; }\n")
                 .arg(css(dark ? palette::kDark.inputBorder : palette::kLight.outline));
    // A stack inside a form shows the panel through it.
    sheet += QStringLiteral("QStackedWidget[role=\"inForm\"] { background: transparent; }\n");
    // The check box draws its own indicator: the style's default box is dark on the dark
    // form panel. An outlined box in the field colours, filled with the accent when ticked.
    sheet += QStringLiteral("QCheckBox[role=\"form\"] { color: %1; spacing: 8px; }\n"
                            "QCheckBox[role=\"form\"]::indicator { width: 16px; height: 16px; border-radius: 4px;"
                            " border: 2px solid %2; background: %3; }\n"
                            "QCheckBox[role=\"form\"]::indicator:focus { border-color: %4; }\n"
                            "QCheckBox[role=\"form\"]::indicator:checked { border-color: %4; background: %4;"
                            " image: url(:/theme/check_mark.svg); }\n")
                 .arg(css(c.captionText), css(c.faintText), css(c.inputFill), accent);
    return sheet;
}

void AppTheme::apply(QWidget &root, const ThemeData &theme)
{
    // Dialogs are windows of their own and take the application's palette, not their
    // parent's: without this they open in the style's light colours over a dark screen.
    QApplication::setPalette(theme.palette());
    root.setPalette(theme.palette());
    root.setFont(theme.font());
    root.setAutoFillBackground(true);
    root.setStyleSheet(theme.styleSheet());
}

QString AppTheme::fontFamily()
{
    return QStringLiteral("Inter");
}

QStringList AppTheme::loadFonts()
{
    static QStringList families = [] {
        QStringList found;
        const QStringList folders { QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"),
            QStringLiteral(TARVELLO_FONT_DIR) };
        for (const QString &folder : folders) {
            const QDir dir(folder);
            const QStringList files
                = dir.entryList({ QStringLiteral("*.otf"), QStringLiteral("*.ttf") }, QDir::Files, QDir::Name);
            for (const QString &file : files) {
                const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
                if (id >= 0) {
                    for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
                        if (!found.contains(family))
                            found.append(family);
                    }
                }
            }
            if (!found.isEmpty())
                break;
        }
        // Where Inter lacks a glyph these stand in, in this order: Devanagari; the symbols
        // of the basic plane (☺ ☎ ⚙ stay monochrome, as written without an emoji selector;
        // DejaVu has next to no pictographs); then the colour emoji.
        for (const QString &fallback : { QStringLiteral("Noto Sans Devanagari"), QStringLiteral("DejaVu Sans"),
                 QStringLiteral("Noto Color Emoji") }) {
            if (found.contains(fallback))
                QFont::insertSubstitution(fontFamily(), fallback);
        }
        return found;
    }();
    return families;
}

} // namespace tarvello
