// The application-wide guard that keeps the wheel off fields without focus.
#include "core/presentation/widgets/wheel_guard.h"

#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

namespace tarvello {

namespace {

bool isGuarded(const QWidget *widget)
{
    // Date and time fields are spin boxes too.
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

// The guarded field the wheel lands on: the field itself or the line edit inside it.
QWidget *guardedField(QWidget *receiver)
{
    for (QWidget *widget = receiver; widget; widget = widget->parentWidget()) {
        if (isGuarded(widget))
            return widget;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

bool holdsFocus(const QWidget *field)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == field || field->isAncestorOf(focus));
}

// Hands the wheel to the widgets around `field`, nearest first, until one takes it: the
// path Qt itself follows for a wheel that a widget leaves unused.
void passOutward(QWidget *field, const QWheelEvent &wheel)
{
    const QPointF global = wheel.globalPosition();
    for (QWidget *outer = field->parentWidget(); outer; outer = outer->parentWidget()) {
        QWheelEvent passed(outer->mapFromGlobal(global), global, wheel.pixelDelta(), wheel.angleDelta(),
            wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source());
        passed.setTimestamp(wheel.timestamp());
        passed.setAccepted(true);
        QCoreApplication::sendEvent(outer, &passed);
        if (passed.isAccepted() || outer->isWindow())
            return;
    }
}

} // namespace

WheelGuard::WheelGuard(QObject *parent)
    : QObject(parent)
{ }

void WheelGuard::install()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<WheelGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new WheelGuard(app));
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish) {
        // A wheel would otherwise focus the field first and then change it.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && isGuarded(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    QWidget *field = guardedField(receiver);
    if (!field || holdsFocus(field))
        return false;
    passOutward(field, *static_cast<QWheelEvent *>(event));
    event->accept();
    return true;
}

} // namespace tarvello
