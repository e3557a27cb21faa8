// Keeping a list's place across a rebuild.
#include "core/presentation/widgets/scroll_position.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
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

} // namespace tarvello
