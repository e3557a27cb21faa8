// Keeping a list's place across a rebuild; bringing a widget into view.
#include "core/presentation/widgets/scroll_position.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

namespace tarvello {

void restoreScroll(QScrollBar *bar, int value)
{
    if (!bar || value <= 0)
        return;
    bar->setValue(value);
    QTimer::singleShot(0, bar, [bar = QPointer<QScrollBar>(bar), value] {
        if (bar)
            bar->setValue(value);
    });
}

void bringIntoView(QWidget *widget, QWidget *companion)
{
    if (!widget)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget *outer = widget->parentWidget(); outer && !outer->isWindow(); outer = outer->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(outer);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        // The companion first, then the widget: where both do not fit, the widget wins.
        if (companion && area->widget()->isAncestorOf(companion))
            area->ensureWidgetVisible(companion);
        area->ensureWidgetVisible(widget);
    }
}

} // namespace tarvello
