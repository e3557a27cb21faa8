// Style sheets set only when they change.
#include "core/presentation/widgets/restyle.h"

#include <QtWidgets/QWidget>

namespace tarvello {

void restyle(QWidget *widget, const QString &sheet)
{
    if (widget && widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

} // namespace tarvello
