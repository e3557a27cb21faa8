// The modal dialog drawn over its caller's window.
#include "core/presentation/widgets/overlay_dialog.h"

#include "core/theme/app_theme.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QScreen>

#include <algorithm>

namespace tarvello {

namespace {

// Whether the theme in force (it sets the application's colours) is the dark one.
bool applicationIsDark()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

OverlayDialog::OverlayDialog(QWidget *context, QRgb barrier)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
    , _window(context ? context->window() : nullptr)
    , _barrier(QColor::fromRgba(barrier))
{
    // Opaque: a translucent window shows black where no compositor blends it, so the
    // window below is painted by the dialog itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    dressByRole(isDark(context ? context : this));
    setWindowModality(_window ? Qt::WindowModal : Qt::ApplicationModal);
    _backdropRefresh.setSingleShot(true);
    _backdropRefresh.setInterval(100);
    connect(&_backdropRefresh, &QTimer::timeout, this, [this] {
        takeBackdrop();
        update();
    });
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
    if (!context)
        return false;
    // Over another overlay (a question from a sheet): its own background is transparent,
    // so its palette reads dark whatever it wears; it says how it was dressed.
    if (const QVariant dressed = context->window()->property("dressedDark"); dressed.isValid())
        return dressed.toBool();
    return context->palette().color(QPalette::Window).lightness() < 128;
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

void OverlayDialog::setContentAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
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
    const int top = (_alignment & Qt::AlignBottom) ? height() - wanted.height() : (height() - wanted.height()) / 2;
    _content->setGeometry(QRect(QPoint((width() - wanted.width()) / 2, top), wanted));
}

void OverlayDialog::followContext()
{
    if (_window)
        setGeometry(QRect(_window->mapToGlobal(QPoint(0, 0)), _window->size()));
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    takeBackdrop();
}

void OverlayDialog::takeBackdrop()
{
    if (_takingBackdrop)
        return;
    const QScopedValueRollback<bool> taking(_takingBackdrop, true);
    if (_window) {
        _backdrop = _window->grab();
        return;
    }
    // Over no window of ours: what the screen shows there.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        _backdrop = screen->grabWindow(0, x(), y(), width(), height());
}

void OverlayDialog::dressByRole(bool dark)
{
    // "QDialog": the theme paints every dialog's background; this one is the barrier alone.
    const QString sheet = QStringLiteral("QDialog { background: transparent; }\n")
        + (dark ? AppTheme::darkTheme() : AppTheme::lightTheme()).formStyleSheet();
    // Noted before the sheet is set: setting it sends a palette change, which comes back
    // through changeEvent and must find this dressing already done.
    setProperty("dressedSheet", sheet);
    setProperty("dressedUnderDark", applicationIsDark());
    setProperty("dressedDark", dark);
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

void OverlayDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_backdrop.isNull())
        painter.fillRect(rect(), palette().color(QPalette::Window));
    else
        painter.drawPixmap(rect(), _backdrop);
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

void OverlayDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    // Without a window manager nobody hands the keyboard back to the window below, and
    // the next click there would focus nothing.
    if (_window && _window->isVisible() && !QGuiApplication::closingDown())
        _window->activateWindow();
}

void OverlayDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A switch between light and dark while the dialog shows (the theme sets the
    // application's colours, which reach the dialog as a palette change); a sheet a
    // subclass set itself stays. The dialog's own sheet changes its palette too: only a
    // new theme dresses it again.
    if (event->type() == QEvent::PaletteChange && styleSheet() == property("dressedSheet").toString()) {
        if (applicationIsDark() != property("dressedUnderDark").toBool())
            dressByRole(applicationIsDark());
    }
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            followContext();
        // Something in the window repainted (a figure, a blinking caret): the picture
        // under the barrier follows it, at most ten times a second.
        else if (event->type() == QEvent::UpdateRequest && isVisible() && !_backdropRefresh.isActive())
            _backdropRefresh.start();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarvello
