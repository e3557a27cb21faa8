// Emoji in the theme's font draw as the colour emoji face, not as empty boxes, while
// text-style symbols keep their monochrome form.
#include "core/theme/app_theme.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

// How many pixels of `text`, drawn black on white in `font`, carry a colour of their own
// (an empty box or a monochrome glyph has none).
int colouredPixels(const QFont &font, const QString &text)
{
    QImage image(160, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
    }
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.hsvSaturation() > 80 && pixel.value() > 60)
                ++coloured;
        }
    }
    return coloured;
}

} // namespace

TEST(ThemeFonts, EmojiFallBackToTheShippedColourEmojiFaceAndSymbolsStayText)
{
    const QStringList families = AppTheme::loadFonts();
    ASSERT_TRUE(families.contains(QStringLiteral("Noto Color Emoji"))) << families.join(QLatin1Char(',')).toStdString();
    // Qt keeps substitutes in lower case.
    EXPECT_TRUE(
        QFont::substitutes(AppTheme::fontFamily()).contains(QStringLiteral("Noto Color Emoji"), Qt::CaseInsensitive));

    QFont font = AppTheme::lightTheme().font();
    font.setPixelSize(40);
    // Text-style symbols stay monochrome; emoji come in colour.
    for (const QString &text : { QStringLiteral("Tarvello"), QStringLiteral("☺ ☎ ⚙ ♟ ☷") })
        EXPECT_EQ(colouredPixels(font, text), 0) << text.toStdString();
    for (const QString &emoji : { QStringLiteral("📦"), QStringLiteral("🧾"), QStringLiteral("🛒") })
        EXPECT_GT(colouredPixels(font, emoji), 50) << emoji.toStdString();
}
