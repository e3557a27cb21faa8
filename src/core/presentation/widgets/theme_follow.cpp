// Noticing a switch of theme on a shown widget.
#include "core/presentation/widgets/theme_follow.h"

#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace tarvello {

bool themeFlipped(const QEvent *event, bool &dark)
{
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::ApplicationPaletteChange
        && event->type() != QEvent::StyleChange)
        return false;
    // The application's palette is the theme; a widget's own palette also moves while
    // style sheets are applied again, which would flip back and forth.
    const bool now = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    if (now == dark)
        return false;
    dark = now;
    return true;
}

} // namespace tarvello
