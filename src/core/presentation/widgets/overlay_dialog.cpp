// The modal dialog drawn over its caller's window.
#include "core/presentation/widgets/overlay_dialog.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include <algorithm>

namespace tarvello {

OverlayDialog::OverlayDialog(QWidget *context, QRgb barrier)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
    , _window(context ? context->window() : nullptr)
    , _barrier(QColor::fromRgba(barrier))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The theme paints every dialog's background; this one is the barrier alone.
    setStyleSheet(QStringLiteral("QDialog { background: transparent; }"));
    setWindowModality(_window ? Qt::WindowModal : Qt::ApplicationModal);
    if (_window)
        _window->installEventFilter(this);
    followContext();
}

OverlayDialog::~OverlayDialog()
{
    if (_window)
        _window->removeEventFilter(this);
}

bool OverlayDialog::isDark(const QWidget *context)
{
    return context && context->palette().color(QPalette::Window).lightness() < 128;
}

void OverlayDialog::present()
{
    followContext();
    open();
    raise();
    activateWindow();
}

void OverlayDialog::setContent(QWidget *content)
{
    _content = content;
    _content->setParent(this);
    relayout();
}

QSize OverlayDialog::contentSize(QSize area) const
{
    if (!_content)
        return {};
    QSize wanted = _content->sizeHint();
    // Wrapped text needs the height its width gives it, which a size hint leaves out.
    if (_content->hasHeightForWidth())
        wanted.setHeight(std::max(wanted.height(), _content->heightForWidth(wanted.width())));
    return wanted.boundedTo(area);
}

void OverlayDialog::relayout()
{
    if (!_content)
        return;
    const QSize wanted = contentSize(size());
    _content->setGeometry(QRect(QPoint((width() - wanted.width()) / 2, (height() - wanted.height()) / 2), wanted));
}

void OverlayDialog::followContext()
{
    if (_window) {
        setGeometry(QRect(_window->mapToGlobal(QPoint(0, 0)), _window->size()));
        return;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
}

void OverlayDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), _barrier);
}

void OverlayDialog::mousePressEvent(QMouseEvent *event)
{
    // Presses that the content's own widgets leave unhandled bubble up to here too; only
    // one on the barrier itself dismisses.
    if (event->button() == Qt::LeftButton
        && (!_content || !_content->geometry().contains(event->position().toPoint()))) {
        event->accept();
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void OverlayDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    relayout();
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        followContext();
    return QDialog::eventFilter(watched, event);
}

} // namespace tarvello
