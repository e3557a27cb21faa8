// The home screen cards' glyph icons, accent tints and theme test.
#include "features/dashboard/presentation/widgets/dashboard_look.h"

#include "core/theme/palette.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

namespace tarvello::dashboard_look {

namespace {

// Colours the home screen cards for legibility and draws text glyphs as icons and tiles.
// setInkSheet hangs an InkFollower on a widget; the follower keeps the style sheet template and
// refills it from readableInk when a palette change reaches that widget. readableInk relies on the
// luminance, contrast and mixing helpers, which work on the red, green and blue channels and
// ignore alpha. tint, glyphIcon and iconTile bake their colour in once, so their results do not
// follow a later theme change.
double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The larger luminance goes on top, so the argument order does not matter; black against white
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `from` moved toward `to` by `share` (0..1).
QRgb mixed(QRgb from, QRgb to, double share)
{
    const auto channel = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    return qRgb(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)), channel(qBlue(from), qBlue(to)));
}

// Re-applies an ink style sheet when the application's theme changes.
class InkFollower final : public QObject
{
public:
    // The widget is the parent, so the follower dies with it and `_widget` stays valid for the
    // follower's use. The constructor applies the sheet at once, without waiting for a first
    // palette event.
    InkFollower(QWidget *widget, QRgb accent, QString sheet, int tintAlpha)
        : QObject(widget)
        , _widget(widget)
        , _accent(accent)
        , _sheet(std::move(sheet))
        , _tintAlpha(tintAlpha)
    {
        widget->installEventFilter(this);
        apply();
    }

    void apply()
    {
        // The application's colours tell the theme: the widget's own follow its sheet.
        const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
        // QString::replace edits in place, so it works on a copy: `_sheet` must keep its "%1" for
        // the next theme change.
        const QString sheet
            = QString(_sheet).replace(QStringLiteral("%1"), palette::css(readableInk(_accent, dark, _tintAlpha)));
        // Setting a style sheet can itself raise a palette change, which leads back here through
        // the filter; the comparison ends that loop.
        if (_widget->styleSheet() != sheet)
            _widget->setStyleSheet(sheet);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _widget
            && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange))
            apply();
        // The event is passed on, so the widget still handles its own palette change.
        return false;
    }

private:
    QWidget *_widget;
    QRgb _accent;
    QString _sheet;
    int _tintAlpha;
};

} // namespace

QRgb readableInk(QRgb accent, bool dark, int tintAlpha)
{
    // Cards are the form panel's colour, and some sit on the card colour itself.
    const palette::Colours &c = palette::colours(dark);
    // The tint is flattened onto each ground first, since contrast needs opaque colours: an alpha
    // of 51 gives a share of 0.2.
    const QRgb panel = mixed(c.formPanel, accent, tintAlpha / 255.0);
    const QRgb card = mixed(c.card, accent, tintAlpha / 255.0);
    const auto reads = [&](QRgb ink) { return std::min(contrast(ink, panel), contrast(ink, card)) >= 4.5; };
    QRgb ink = qRgb(qRed(accent), qGreen(accent), qBlue(accent));
    // Each step mixes from the original accent, not from the previous ink, so step 3 is exactly 30
    // % heading. The first ink that reads on both grounds wins; step 10 is the heading colour
    // itself and is returned whether or not it reaches 4.5.
    for (int step = 1; step <= 10 && !reads(ink); ++step)
        ink = mixed(accent, c.heading, step / 10.0);
    return ink;
}

void setInkSheet(QWidget *widget, QRgb accent, const QString &sheet, int tintAlpha)
{
    new InkFollower(widget, accent, sheet, tintAlpha);
}

bool isDark(const QWidget *widget)
{
    // Told by the text colour: a transparent background (a chart, a list) says nothing.
    return widget && widget->palette().color(QPalette::WindowText).lightness() > 128;
}

QString tint(QRgb colour, int alpha)
{
    QColor c = QColor::fromRgb(colour);
    c.setAlpha(alpha);
    return palette::css(c.rgba());
}

// `size` has to be above 2, as the font is `size - 2` pixels high. The pixmap holds twice the
// pixels at a ratio of 2, so a size of 16 is painted in 16 x 16 coordinates onto 32 x 32 pixels.
QIcon glyphIcon(const QString &glyph, QRgb colour, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    // A new QPixmap has undefined content until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPixelSize(size - 2);
    painter.setFont(font);
    // Alpha counts here, unlike in tint: a colour whose alpha byte is 0 would draw nothing.
    painter.setPen(QColor::fromRgba(colour));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    painter.end();
    return QIcon(pixmap);
}

// The label has no parent; the caller places it in a layout or otherwise takes ownership.
QLabel *iconTile(const QString &glyph, QRgb colour, int size)
{
    auto *tile = new QLabel(glyph);
    tile->setObjectName(QStringLiteral("iconTile"));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(size, size);
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; font-size: %4px; }")
                            .arg(tint(colour, 36), palette::css(colour))
                            .arg(palette::radius::kSmall + 2)
                            .arg(size / 2));
    return tile;
}

} // namespace tarvello::dashboard_look
