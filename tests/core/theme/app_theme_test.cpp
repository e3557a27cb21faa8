// The two themes' colour roles and the shipped typefaces.
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/theme/theme_arrow.h"
#include "support/qtry_gtest.h"
#include "support/widget_checks.h"

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtGui/QFontDatabase>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

using namespace tarvello;

// The expected colours are written out as numbers instead of being taken from the palette, so a
// changed palette value shows up here. QColor built from such a number ignores the alpha byte and
// is opaque, so the literals need no leading FF.
TEST(AppTheme, ColourRoles)
{
    const ThemeData light = AppTheme::lightTheme();
    EXPECT_FALSE(light.dark);
    EXPECT_EQ(light.primary, QColor(0x4A90E2));
    EXPECT_EQ(light.secondary, QColor(0x357ABD));
    EXPECT_EQ(light.error, QColor(0xE74C3C));
    EXPECT_EQ(light.pageBackground, QColor(0xF1F5F9));
    EXPECT_EQ(light.mainText, QColor(0x2C3E50));
    EXPECT_EQ(light.secondaryText, QColor(0x7F8C8D));
    const ThemeData dark = AppTheme::darkTheme();
    EXPECT_TRUE(dark.dark);
    EXPECT_EQ(dark.primary, QColor(0x3B82F6));
    EXPECT_EQ(dark.onPrimary, QColor(Qt::black));
    EXPECT_EQ(dark.surface, QColor(0x141417));
    EXPECT_EQ(dark.pageBackground, QColor(0x09090B));
    EXPECT_EQ(dark.surfaceHighest, QColor(0x1C1C20));
    EXPECT_EQ(dark.outline, QColor(0x27272A));
    EXPECT_EQ(dark.background, QColor(0x121212));
    // The roles must also arrive in the QPalette, from which widgets without a style rule take
    // their colours: the page background as Window and the main text as Text.
    EXPECT_EQ(dark.palette().color(QPalette::Window), QColor(0x09090B));
    EXPECT_EQ(light.palette().color(QPalette::Text), QColor(0x2C3E50));
    EXPECT_TRUE(dark.styleSheet().contains(QStringLiteral("border-radius: 16px")));
}

TEST(AppTheme, ShippedFontsLoadFromTheProgramFolder)
{
    const QStringList families = AppTheme::loadFonts();
    EXPECT_TRUE(families.contains(QStringLiteral("Inter"))) << families.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(families.contains(QStringLiteral("Noto Sans Devanagari")));
    // The returned list is what the loader reports. Asking the font database as well shows that Qt
    // can find the family by its name.
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Inter")));
}

// Every text role of the forms against the surface it sits on, in both themes: a role
// that reads on white must not come out dark on black once the theme switches.
TEST(AppTheme, FormRolesReadOnTheirSurfacesInBothThemes)
{
    for (const bool dark : { false, true }) {
        const palette::Colours &c = palette::colours(dark);
        // Each row names a text colour, the surface behind it and the lowest contrast ratio
        // allowed: 7 for headings and typed text, 4.5 for most other roles, 3 for faint text and
        // idle segments. A new text role of the forms needs its row here, or nothing checks it
        // against its surface in both themes.
        const struct
        {
            const char *pair;
            QRgb text;
            QRgb behind;
            double least;
        } pairs[] = {
            { "heading on the panel", c.heading, c.formPanel, 7.0 },
            { "body on the panel", c.bodyText, c.formPanel, 4.5 },
            { "caption on the panel", c.captionText, c.formPanel, 4.5 },
            { "faint on the panel", c.faintText, c.formPanel, 3.0 },
            { "input text on its fill", c.inputText, c.inputFill, 7.0 },
            { "input symbol on its fill", c.inputIcon, c.inputFill, 4.5 },
            { "link on the panel", c.accentText, c.formPanel, 4.5 },
            { "chosen segment", c.accentText, c.chipOn, 4.5 },
            { "idle segment", c.bodyText, c.chipFill, 3.0 },
            { "error text on the panel", c.errorText, c.formPanel, 4.5 },
            { "error text on its tint", c.errorText, c.errorTint, 4.5 },
            { "success text on its tint", c.successText, c.successTint, 4.5 },
            { "warning text on its tint", c.warningText, c.warningTint, 4.5 },
            { "tile text on its tint", c.accentTintText, c.accentTint, 4.5 },
            { "selected row title", c.accentTintText, c.rowSelected, 4.5 },
            { "row title on the panel", c.heading, c.formPanel, 7.0 },
        };
        for (const auto &p : pairs)
            EXPECT_GE(test::contrastRatio(p.text, p.behind), p.least) << (dark ? "dark: " : "light: ") << p.pair;
    }
}

// The form rules follow the theme: the same role names, other colours.
TEST(AppTheme, FormStyleSheetTakesEachThemesColours)
{
    const QString light = AppTheme::lightTheme().formStyleSheet();
    const QString dark = AppTheme::darkTheme().formStyleSheet();
    for (const char *role :
        { "formPanel", "heading", "body", "caption", "formField", "segment", "link", "filterChip" }) {
        // The rules find their widgets by the dynamic property role. A selector missing from one
        // theme would leave those widgets unstyled after a switch.
        const QString selector = QStringLiteral("[role=\"%1\"]").arg(QLatin1String(role));
        EXPECT_TRUE(light.contains(selector)) << role;
        EXPECT_TRUE(dark.contains(selector)) << role;
    }
    EXPECT_TRUE(light.contains(palette::css(palette::kLight.heading)));
    EXPECT_TRUE(dark.contains(QStringLiteral("QLabel[role=\"heading\"] { color: #FFFFFF;")));
    // The form rules come last in the full sheet. Among rules of equal weight the later one wins,
    // so they can override the general ones.
    EXPECT_TRUE(AppTheme::darkTheme().styleSheet().endsWith(dark));
}

namespace {

// Adds up the differences of the three channels, from 0 for equal colours to 765 for black against
// white, and ignores alpha. #F1F5F9 against white gives 14 + 10 + 6 = 30.
int colourDistance(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

} // namespace

// The style's own arrow box is square: it cut the field's rounded right end, and a plain
// styled box showed no arrow at all. The field must stay round and show the chevron.
TEST(AppTheme, ADropDownShowsItsArrowInsideItsRoundedField)
{
    for (const bool dark : { false, true }) {
        const ThemeData theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
        QWidget page;
        page.setObjectName(QStringLiteral("pageBackground"));
        // Lets the style sheet paint the background of this plain widget, which the corner sample
        // below relies on.
        page.setAttribute(Qt::WA_StyledBackground);
        page.setPalette(theme.palette());
        page.setStyleSheet(theme.styleSheet());
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(20, 20, 20, 20);
        auto *field = new QComboBox;
        field->addItems({ QStringLiteral("Owner"), QStringLiteral("Ravi") });
        // The fixed size keeps the pixel offsets below on the same parts of the field in both
        // themes.
        field->setFixedSize(240, 44);
        layout->addWidget(field);
        page.show();
        // The layout places the field when the page is shown, so its geometry is read only after
        // this.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        const QImage shot = page.grab().toImage();
        // The field is a direct child of the page, so its geometry can be used as coordinates in
        // the page's picture. This needs a device pixel ratio of 1.
        const QRect box = field->geometry();
        const char *themeName = dark ? "dark" : "light";

        // The corner outside the rounded end shows the page, not the field or a box.
        const QColor corner = shot.pixelColor(box.right() - 1, box.top() + 1);
        // The limit leaves room for some smoothing but not for another surface: on the light page
        // a pure white corner would already measure 30.
        EXPECT_LT(colourDistance(corner, theme.pageBackground), 24) << themeName;

        // The chevron's ink stands out of the fill in the field's right end.
        const QColor fill = shot.pixelColor(box.center().x(), box.top() + 4);
        int ink = 0;
        // The strip is 28 pixels wide and 27 high and leaves out the border and the rounded end.
        // Only pixels far from the fill count as ink, so soft shading doesn't pass for a chevron.
        for (int x = box.right() - 32; x < box.right() - 4; ++x)
            for (int y = box.top() + 8; y < box.bottom() - 8; ++y)
                ink += colourDistance(shot.pixelColor(x, y), fill) > 150 ? 1 : 0;
        EXPECT_GE(ink, 8) << themeName;
    }
}

// A filled field is the card's own colour in light, so on a card an empty field showed
// no box at all. Fields on a card show their edge in both themes and keep the focus ring.
TEST(AppTheme, AnEmptyFieldOnACardShowsItsEdgeInBothThemes)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const ThemeData theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
        const palette::Colours &colours = palette::colours(dark);
        QWidget page;
        page.setPalette(theme.palette());
        page.setStyleSheet(theme.styleSheet());
        auto *pageLayout = new QVBoxLayout(&page);
        auto *card = new QFrame;
        card->setProperty("role", QStringLiteral("card"));
        pageLayout->addWidget(card);
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(20, 20, 20, 20);
        auto *line = new QLineEdit;
        auto *choice = new QComboBox;
        choice->addItem(QStringLiteral("15 Days"));
        auto *notes = new QTextEdit;
        auto *focused = new QLineEdit;
        // The list type is spelled out because the four pointers have different types, from which
        // the compiler can't work out a common one.
        for (QWidget *field : std::initializer_list<QWidget *> { line, choice, notes, focused }) {
            field->setFixedSize(240, 44);
            layout->addWidget(field);
        }
        page.show();
        page.activateWindow();
        // Being visible is not enough here: a widget gets the keyboard focus only in an active
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        focused->setFocus();
        // Focus may arrive a little later through the event loop. The picture must be taken after
        // it, or the ring would be missing.
        QTRY_VERIFY(focused->hasFocus());
        const QImage shot = page.grab().toImage();
        const QColor cardColour = QColor::fromRgba(colours.card);
        for (QWidget *field : std::initializer_list<QWidget *> { line, choice, notes }) {
            // The fields are children of the card, so their own geometry is relative to the card
            // and has to be mapped to the page. The sample is the middle of the top edge, away
            // from the rounded corners.
            const QPoint top = field->mapTo(&page, QPoint(field->width() / 2, 0));
            const QColor edge = shot.pixelColor(top);
            // The absolute difference lets the edge be darker than the card in one theme and
            // lighter in the other.
            EXPECT_GE(std::abs(edge.lightness() - cardColour.lightness()), 24)
                << field->metaObject()->className() << ": " << edge.name().toStdString() << " on "
                << cardColour.name().toStdString();
        }
        // The ring is sampled one pixel further in than the plain edges and compared by colour,
        // not by lightness, so an ordinary border can't pass for it unless it has nearly the
        // ring's colour.
        const QColor ring = shot.pixelColor(focused->mapTo(&page, QPoint(focused->width() / 2, 1)));
        EXPECT_LT(colourDistance(ring, QColor::fromRgba(colours.fieldFocusBorder)), 40) << ring.name().toStdString();
    }
}

// A plain dialog is the card's colour as well: its empty fields show their edge in both
// themes, and a focused one its ring.
TEST(AppTheme, AnEmptyFieldInADialogShowsItsEdgeInBothThemes)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const ThemeData theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
        const palette::Colours &colours = palette::colours(dark);
        QWidget root;
        // The sheet sits on a parent that is never shown, and the dialog takes it over as its
        // child. The palette is set on the dialog itself, because a window doesn't inherit its
        // parent's palette.
        root.setStyleSheet(theme.styleSheet());
        QDialog dialog(&root);
        dialog.setPalette(theme.palette());
        auto *layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(20, 20, 20, 20);
        auto *choice = new QComboBox;
        choice->addItem(QStringLiteral("15 Days"));
        auto *notes = new QTextEdit;
        auto *focused = new QLineEdit;
        for (QWidget *field : std::initializer_list<QWidget *> { choice, notes, focused }) {
            field->setFixedSize(240, 44);
            layout->addWidget(field);
        }
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
        const QImage shot = dialog.grab().toImage();
        // The card colour is the expected background of the dialog. If the dialog were painted
        // differently, this comparison would not describe what is seen around the fields.
        const QColor dialogColour = QColor::fromRgba(colours.card);
        for (QWidget *field : std::initializer_list<QWidget *> { choice, notes }) {
            const QColor edge = shot.pixelColor(field->mapTo(&dialog, QPoint(field->width() / 2, 0)));
            EXPECT_GE(std::abs(edge.lightness() - dialogColour.lightness()), 24)
                << field->metaObject()->className() << ": " << edge.name().toStdString();
        }
        const QColor ring = shot.pixelColor(focused->mapTo(&dialog, QPoint(focused->width() / 2, 1)));
        EXPECT_LT(colourDistance(ring, QColor::fromRgba(colours.fieldFocusBorder)), 40) << ring.name().toStdString();
        // The drop-down keeps the theme's chevron inside its field.
        const QRect box(choice->mapTo(&dialog, QPoint(0, 0)), choice->size());
        const QColor fill = shot.pixelColor(box.center().x(), box.top() + 4);
        int ink = 0;
        for (int x = box.right() - 32; x < box.right() - 4; ++x)
            for (int y = box.top() + 8; y < box.bottom() - 8; ++y)
                ink += colourDistance(shot.pixelColor(x, y), fill) > 150 ? 1 : 0;
        EXPECT_GE(ink, 8);
    }
}

// The image depends on the colour alone: the same colour gives the same path again, and another
// colour gets its own file, so the chevrons of two themes can't overwrite each other.
TEST(AppTheme, TheChevronIsWrittenOnceIntoTheCacheFolderInItsColour)
{
    const QColor colour(0x12, 0x34, 0x56);
    const QString path = theme::chevronImage(colour);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the colour as readable text: the channels 0x12, 0x34 and 0x56 appear as
    // #123456.
    EXPECT_TRUE(file.readAll().contains("#123456"));
    EXPECT_EQ(theme::chevronImage(colour), path);
    EXPECT_NE(theme::chevronImage(QColor(0x65, 0x43, 0x21)), path);
}
