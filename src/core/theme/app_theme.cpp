// The light and dark themes: colour roles, palettes and component style sheets.
#include "core/theme/app_theme.h"

#include "core/theme/palette.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QWidget>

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
        .arg(mainText.name(), AppTheme::fontFamily(), pageBackground.name(), cardColor, cardBorder, fieldFill.name(),
            fieldBorder.name(), fieldFocusBorder.name(), buttonRadius)
        .arg(buttonWeight, mainText.name(), menuBackground.name(), outline.name(), rgba(withAlpha(primary, 0.25)),
            rgba(secondaryText), messageBackground.name(), palette::css(palette::kLight.primary));
}

void AppTheme::apply(QWidget &root, const ThemeData &theme)
{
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
