// Dialog placement and look for the inventory dialogs.
#include "features/inventory/presentation/dialogs/dialog_frame.h"

#include "core/theme/palette.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace tarvello::dialog_frame {

// Decides where an inventory dialog sits and builds the small styled parts it is made of. A caller
// measures its window's width, turns that into a dialog or a sheet, and gives the result to both
// the surface style and the placement, so that edge and position agree. The style helpers keep no
// state and return finished strings or labels with the colours written in, so a change of theme
// needs them called again.
Presentation presentationFor(int windowWidth, int breakpoint)
{
    return windowWidth >= breakpoint ? Presentation::dialog : Presentation::sheet;
}

int windowWidthOf(const QWidget *context)
{
    if (context && context->window())
        return context->window()->width();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1024;
}

void place(QDialog *dialog, const QWidget *context, Presentation presentation, int maxWidth, int maxHeight,
    double maxHeightShare, int contentHeight)
{
    QRect area;
    // The window's rectangle is turned into global coordinates, the ones a top-level dialog is
    // moved in.
    if (context && context->window()) {
        const QWidget *window = context->window();
        area = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        area = QRect(0, 0, 1024, 768);
    }
    QSize hint = dialog->sizeHint();
    if (contentHeight >= 0)
        hint.setHeight(contentHeight);
    const int heightCap = int(area.height() * maxHeightShare);
    if (presentation == Presentation::dialog) {
        // The 48 leaves 24 pixels free on either side: a 600-wide window with a limit of 560 gives
        // 552. For the height the caps win over the minimum of 200, so a low window still holds
        // the dialog.
        const int width = std::min({ maxWidth, area.width() - 48 });
        const int height = std::min({ std::max(hint.height(), 200), maxHeight, heightCap });
        dialog->resize(width, height);
        dialog->move(area.center() - QPoint(width / 2, height / 2));
    } else {
        // Qt hides a visible widget when its window flags change, so the first placement belongs
        // before open(). Later calls find the flag already set and change nothing.
        dialog->setWindowFlag(Qt::FramelessWindowHint, true);
        const int height = std::min(std::max(hint.height(), 200), heightCap);
        dialog->resize(area.width(), height);
        // QRect::bottom() is the last row inside, hence the 1: an area from 100 with height 800
        // has bottom 899, and a 500-high sheet starts at 400.
        dialog->move(area.left(), area.bottom() + 1 - height);
    }
}

QString surfaceStyle(bool dark, Presentation presentation)
{
    // Surface and text follow the application's theme; only the edge is set here.
    const palette::Colours &c = palette::colours(dark);
    const int radius = presentation == Presentation::dialog ? palette::radius::kCard : 0;
    return QStringLiteral("QDialog { border: 1px solid %1; border-radius: %2px; }")
        .arg(palette::css(c.cardBorder))
        .arg(radius);
}

QLabel *caption(const QString &text, QWidget *parent, bool dark)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; }")
                             .arg(palette::css(palette::colours(dark).secondaryText))
                             .arg(palette::font::kCaption - 1)
                             .arg(palette::font::kBold));
    return label;
}

QLabel *title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: %2; }")
                             .arg(palette::font::kTitle)
                             .arg(palette::font::kBold));
    return label;
}

QString tintedPanel(const QString &objectName, QRgb colour, int alpha)
{
    QColor tint = QColor::fromRgba(colour);
    tint.setAlpha(alpha);
    QColor edge = QColor::fromRgba(colour);
    // The edge is three times as strong as the fill, 84 for the default 28, and stops at 255 for
    // any alpha of 85 or more.
    edge.setAlpha(std::min(255, alpha * 3));
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(objectName, palette::css(tint.rgba()), palette::css(edge.rgba()))
        .arg(palette::radius::kSmall);
}

void fill(QPushButton *button, QRgb colour)
{
    // The disabled look is the same colour at 110 of 255, about 43 percent.
    QColor disabled = QColor::fromRgba(colour);
    disabled.setAlpha(110);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; padding: 8px 14px; "
                       "font-weight: %4; } QPushButton:disabled { background: %5; } "
                       "QPushButton:focus { border: 2px solid %6; }")
            .arg(palette::css(colour), palette::css(palette::reports::kOnAccent))
            .arg(palette::radius::kButtonLight)
            .arg(palette::font::kBold)
            .arg(palette::css(disabled.rgba()), palette::css(palette::dialog_accent::kTeal)));
}

QString ink(QRgb colour)
{
    return QStringLiteral("QLabel { color: %1; }").arg(palette::css(colour));
}

} // namespace tarvello::dialog_frame
