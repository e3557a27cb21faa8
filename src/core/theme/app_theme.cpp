// The light and dark themes: colour roles, palettes and component style sheets.
#include "core/theme/app_theme.h"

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

ThemeData AppTheme::lightTheme()
{
    ThemeData t;
    t.dark = false;
    t.primary = QColor(0x4A90E2);
    t.onPrimary = Qt::white;
    t.secondary = QColor(0x357ABD);
    t.error = QColor(0xE74C3C);
    t.surface = QColor(0xF1F5F9);
    t.pageBackground = QColor(0xF1F5F9);
    // Tones picked from the #4A90E2 seed, as a generated palette would give them.
    t.surfaceHighest = QColor(0xE1E7EF);
    t.outline = QColor(0xCBD5E1);
    t.background = QColor(0xF8FAFC);
    t.mainText = QColor(0x2C3E50);
    t.secondaryText = QColor(0x7F8C8D);
    t.fieldFill = QColor(0xF1F5F9);
    t.fieldBorder = QColor(0xF1F5F9);
    t.fieldFocusBorder = QColor(0x4A90E2);
    t.labelText = QColor(0x7F8C8D);
    t.hintText = withAlpha(QColor(0x7F8C8D), 0.5);
    t.menuBackground = Qt::white;
    t.messageBackground = QColor(0x0F172A);
    return t;
}

ThemeData AppTheme::darkTheme()
{
    ThemeData t;
    t.dark = true;
    t.primary = QColor(0x3B82F6);
    t.onPrimary = Qt::black;
    t.secondary = QColor(0x60A5FA);
    t.error = QColor(0xCF6679);
    t.surface = QColor(0x141417);
    t.pageBackground = QColor(0x09090B);
    t.surfaceHighest = QColor(0x1C1C20);
    t.outline = QColor(0x27272A);
    t.background = QColor(0x121212);
    t.mainText = Qt::white;
    t.secondaryText = withAlpha(Qt::white, 0.7);
    t.fieldFill = QColor(0x141417);
    t.fieldBorder = QColor(0x27272A);
    t.fieldFocusBorder = QColor(0x3B82F6);
    t.labelText = QColor(0xA1A1AA);
    t.hintText = QColor(0x71717A);
    t.menuBackground = QColor(0x18181B);
    t.messageBackground = QColor(0x18181B);
    return t;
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
    font.setPointSizeF(10.5);
    return font;
}

QString ThemeData::styleSheet() const
{
    // Component defaults. Screens tag widgets with properties ("role") for the few
    // shapes a plain class name cannot tell apart.
    const QString buttonRadius = dark ? QStringLiteral("16px") : QStringLiteral("8px");
    const QString buttonWeight = dark ? QStringLiteral("700") : QStringLiteral("600");
    const QString cardColor = dark ? QStringLiteral("#141417") : QStringLiteral("#F1F5F9");
    const QString cardBorder = dark ? QStringLiteral("#27272A") : QStringLiteral("#E2E8F0");
    return QStringLiteral("QWidget { color: %1; font-family: '%2'; }\n"
                          "QWidget#pageBackground, QStackedWidget { background: %3; }\n"
                          "QFrame[role=\"card\"] { background: %4; border: 1px solid %5; border-radius: 12px; }\n"
                          "QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox {"
                          " background: %6; border: 1px solid %7; border-radius: 16px; padding: 8px 12px; }\n"
                          "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus {"
                          " border: 2px solid %8; }\n"
                          "QPushButton[role=\"primary\"] { background: #4A90E2; color: white; min-height: 44px;"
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
            rgba(secondaryText), messageBackground.name());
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
