// The two themes' colour roles and the shipped typefaces.
#include "core/theme/app_theme.h"

#include <QtGui/QFontDatabase>

#include <gtest/gtest.h>

using namespace tarvello;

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
    EXPECT_EQ(dark.palette().color(QPalette::Window), QColor(0x09090B));
    EXPECT_EQ(light.palette().color(QPalette::Text), QColor(0x2C3E50));
    EXPECT_TRUE(dark.styleSheet().contains(QStringLiteral("border-radius: 16px")));
}

TEST(AppTheme, ShippedFontsLoadFromTheProgramFolder)
{
    const QStringList families = AppTheme::loadFonts();
    EXPECT_TRUE(families.contains(QStringLiteral("Inter"))) << families.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(families.contains(QStringLiteral("Noto Sans Devanagari")));
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Inter")));
}
