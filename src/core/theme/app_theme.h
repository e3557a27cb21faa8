// The application's light and dark themes, and the typefaces shipped with it.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPalette>

class QWidget;

namespace tarvello {

// One complete theme: colour roles, a palette built from them and the widget style sheet
// that gives the component defaults (cards, text fields, buttons, menus, messages).
struct ThemeData
{
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor error;
    QColor surface;
    QColor pageBackground;
    QColor surfaceHighest;
    QColor outline;
    QColor background;
    QColor mainText;
    QColor secondaryText;
    QColor fieldFill;
    QColor fieldBorder;
    QColor fieldFocusBorder;
    QColor labelText;
    QColor hintText;
    QColor menuBackground;
    QColor messageBackground;

    QPalette palette() const;
    QString styleSheet() const;
    // The part of styleSheet() that dresses forms by role: "formPanel", "formCard", "heading", "body",
    // "faint", "caption", "fieldError", "errorBox", "accentTile", "chip", "hairline",
    // "formField", "codeBox", "segmentTrack", "segment", "link", "outline", "quiet",
    // "connector", "successPanel", "quietPanel", "successText", "filterChip",
    // "infoPanel", "warningBox", "warningPanel", "warningText", "keyChip", "keyCap"; a "link"
    // with the property tone="danger" reads in the theme's error ink.
    QString formStyleSheet() const;
    // The part of styleSheet() that draws a drop-down's arrow inside its rounded field.
    QString dropDownStyleSheet() const;
    QFont font() const;
};

class AppTheme
{
public:
    static ThemeData lightTheme();
    static ThemeData darkTheme();

    // Applies a theme to a widget tree (palette, font and style sheet).
    static void apply(QWidget &root, const ThemeData &theme);

    // Registers the shipped Inter, Noto Sans Devanagari, DejaVu Sans and Noto Color Emoji
    // faces from the `fonts` folder beside the program (copied there by the build), once;
    // the others become Inter's fallbacks. Answers the families now available; when the
    // files are missing the system's own faces stand in.
    static QStringList loadFonts();
    static QString fontFamily(); // "Inter"
};

} // namespace tarvello
