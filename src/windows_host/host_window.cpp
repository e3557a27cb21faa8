// The runner's windows.
#include "windows_host/host_window.h"

#include "windows_host/host_platform.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

namespace tarvello::host {

namespace {

// Takes a window from hidden creation through its first frame to its teardown. createHidden()
// makes the native window, sets the title bar and calls onCreated(), where HostWindow builds the
// root view and queues drawFirstFrame() on the event loop, which paints off screen and then
// reveals. A close request goes through the exit callback to destroyWindow(), which calls
// onDestroyed() and may end the event loop. The count of live windows is a plain global, so
// windows belong on the GUI thread.
Q_LOGGING_CATEGORY(lcHostWindow, "tarvello.host.window")

int liveWindows = 0;

} // namespace

TopLevelWindow::TopLevelWindow(HostPlatform &platform, QWidget *parent)
    : QMainWindow(parent)
    , _platform(platform)
{
    ++liveWindows;
}

TopLevelWindow::~TopLevelWindow()
{
    --liveWindows;
}

int TopLevelWindow::liveWindowCount()
{
    return liveWindows;
}

bool TopLevelWindow::createHidden(const QString &title, const QPoint &origin, const QSize &size)
{
    // Does nothing on first use; on a second call it takes down the former content before the new
    // is built.
    destroyWindow();
    if (!QGuiApplication::primaryScreen())
        return false;
    setWindowTitle(title);
    // Logical pixels: Qt multiplies by the screen's scale, so 1280 x 720 at 150 %
    // becomes 1920 x 1080 device pixels at (15, 15).
    setGeometry(QRect(origin, size));
    winId(); // creates the native window now, still hidden
    if (!windowHandle())
        return false;
    // Set before onCreated(), so that destroyWindow() still cleans up after a creation that failed
    // there.
    _created = true;
    applyTitleBarTheme();
    return onCreated();
}

void TopLevelWindow::reveal()
{
    showNormal();
    raise();
    activateWindow();
}

void TopLevelWindow::destroyWindow()
{
    if (!_created)
        return;
    // Cleared before the hook runs, so a nested call returns at once and onDestroyed() runs once
    // for each creation. The object itself stays with its owner.
    _created = false;
    onDestroyed();
    hide();
    if (_quitWhenDestroyed)
        QCoreApplication::exit(0);
}

void TopLevelWindow::attachContent(QWidget *content)
{
    _content = content;
    // The window takes ownership of its central widget. A null content only clears the focus
    // target and leaves the central widget in place.
    if (content && centralWidget() != content)
        setCentralWidget(content);
    if (content)
        content->setFocus();
}

QRect TopLevelWindow::clientArea() const
{
    return contentsRect();
}

void TopLevelWindow::applyTitleBarTheme()
{
    const std::optional<bool> light = _platform.appsUseLightTheme();
    if (light)
        _platform.setDarkTitleBar(*this, !*light);
}

bool TopLevelWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
        applyTitleBarTheme();
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // On deactivation this only records the focus widget; Qt hands it the keyboard when the
        // window is next activated.
        if (_content)
            _content->setFocus();
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

HostWindow::HostWindow(HostProject project, HostPlatform &platform, ViewFactory viewFactory, PluginRegistrar registrar,
    ExitRequest exitRequest, QWidget *parent)
    : TopLevelWindow(platform, parent)
    , _project(std::move(project))
    , _viewFactory(std::move(viewFactory))
    , _registrar(std::move(registrar))
    , _exitRequest(std::move(exitRequest))
{ }

bool HostWindow::onCreated()
{
    // The native services come first: the application's start-up reads the secure store.
    if (_registrar)
        _registrar();
    QStringList arguments;
    for (const QByteArray &argument : _project.entryArguments)
        arguments.append(QString::fromUtf8(argument));
    // The checks run left to right: no factory, a refusal or a missing central widget each make
    // createHidden() return false.
    if (!_viewFactory || !_viewFactory(*this, arguments) || !centralWidget())
        return false;
    attachContent(centralWidget());
    // reveal only once the root view has laid itself out and drawn a frame.
    QTimer::singleShot(0, this, &HostWindow::drawFirstFrame);
    return true;
}

void HostWindow::drawFirstFrame()
{
    if (_firstFrameDrawn || !centralWidget())
        return;
    // A hidden window has not laid out its content yet, so the view gets its final size by hand
    // before it is painted.
    centralWidget()->resize(clientArea().size());
    centralWidget()->grab(); // lays out and paints the whole view once, off screen
    _firstFrameDrawn = true;
    // Emitted before reveal(), so directly connected slots run while the window is still hidden.
    Q_EMIT firstFrame();
    reveal();
    if (QWindow *native = windowHandle()) {
        qCDebug(lcHostWindow).nospace() << "HostWindow::drawFirstFrame: shown at " << geometry().x() << ','
                                        << geometry().y() << ' ' << width() << 'x' << height() << " scale "
                                        << native->devicePixelRatio();
    }
}

void HostWindow::onDestroyed()
{
    // takeCentralWidget() hands ownership back, so the view must be deleted here; deleteLater()
    // lets a handler of the view that led to the close return first.
    if (QWidget *view = takeCentralWidget())
        view->deleteLater();
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    // Without an application to ask, the window simply closes.
    if (_exitRequest && !_exitRequest(_exitBound)) {
        qCDebug(lcHostWindow) << "HostWindow::closeEvent: the application keeps running";
        event->ignore();
        return;
    }
    event->accept();
    destroyWindow();
}

} // namespace tarvello::host
