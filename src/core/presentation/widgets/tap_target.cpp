// A card or tile that acts as a button.
#include "core/presentation/widgets/tap_target.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

namespace tarvello {

TapTarget::TapTarget(QWidget *parent)
    : QFrame(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void TapTarget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Holding a key activates once; its repeats are still accepted below, so they do not
        // travel on to the parent widget.
        if (!event->isAutoRepeat())
            Q_EMIT activated();
        event->accept();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void TapTarget::mouseReleaseEvent(QMouseEvent *event)
{
    // The widget that was pressed also gets the release, even from outside its frame, so dragging
    // off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Focus moves before the signal, so a slot that sends it elsewhere has the last word.
        setFocus(Qt::MouseFocusReason);
        Q_EMIT activated();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TapTarget::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QFrame::enterEvent(event);
}

void TapTarget::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QFrame::leaveEvent(event);
}

void TapTarget::focusInEvent(QFocusEvent *event)
{
    // hasFocus() already tells the new state here, so the scheduled repaint draws it.
    update();
    QFrame::focusInEvent(event);
}

void TapTarget::focusOutEvent(QFocusEvent *event)
{
    update();
    QFrame::focusOutEvent(event);
}

} // namespace tarvello
