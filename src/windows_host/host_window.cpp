// The runner's windows.
#include "windows_host/host_window.h"

#include "windows_host/host_platform.h"

#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

namespace tarvello::host {

namespace {

Q_LOGGING_CATEGORY(lcHostWindow, "tarvello.host.window")

int liveWindows = 0;

} // namespace

HostProject HostProject::fromDataFolder(const QString &dataFolder, const QByteArrayList &entryArguments)
{
    const QDir data(dataFolder);
    HostProject project;
    project.dataFolder = dataFolder;
    project.assetFolder = data.filePath(QStringLiteral("assets"));
    project.icuDataFile = data.filePath(QStringLiteral("icudtl.dat"));
    project.applicationLibrary = data.filePath(QStringLiteral("app.so"));
    project.entryArguments = entryArguments;
    return project;
}

Win32Window::Win32Window(HostPlatform &platform, QWidget *parent)
    : QMainWindow(parent)
    , _platform(platform)
{
    ++liveWindows;
}

Win32Window::~Win32Window()
{
    --liveWindows;
}

int Win32Window::liveWindowCount()
{
    return liveWindows;
}

bool Win32Window::Create(const QString &title, const QPoint &origin, const QSize &size)
{
    Destroy();
    if (!QGuiApplication::primaryScreen())
        return false;
    setWindowTitle(title);
    // Logical pixels: Qt multiplies by the screen's scale, so 1280 x 720 at 150 %
    // becomes 1920 x 1080 device pixels at (15, 15).
    setGeometry(QRect(origin, size));
    winId(); // creates the native window now, still hidden
    if (!windowHandle())
        return false;
    _created = true;
    ApplyTitleBarTheme();
    return OnCreated();
}

void Win32Window::Show()
{
    showNormal();
    raise();
    activateWindow();
}

void Win32Window::Destroy()
{
    if (!_created)
        return;
    _created = false;
    OnDestroyed();
    hide();
    if (_quitWhenDestroyed)
        QCoreApplication::exit(0);
}

void Win32Window::AttachContent(QWidget *content)
{
    _content = content;
    if (content && centralWidget() != content)
        setCentralWidget(content);
    if (content)
        content->setFocus();
}

QRect Win32Window::ClientArea() const
{
    return contentsRect();
}

void Win32Window::ApplyTitleBarTheme()
{
    const std::optional<bool> light = _platform.appsUseLightTheme();
    if (light)
        _platform.setDarkTitleBar(*this, !*light);
}

bool Win32Window::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
        ApplyTitleBarTheme();
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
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
    : Win32Window(platform, parent)
    , _project(std::move(project))
    , _viewFactory(std::move(viewFactory))
    , _registrar(std::move(registrar))
    , _exitRequest(std::move(exitRequest))
{ }

bool HostWindow::OnCreated()
{
    // The native services come first: the application's start-up reads the secure store.
    if (_registrar)
        _registrar();
    QStringList arguments;
    for (const QByteArray &argument : _project.entryArguments)
        arguments.append(QString::fromUtf8(argument));
    if (!_viewFactory || !_viewFactory(*this, arguments) || !centralWidget())
        return false;
    AttachContent(centralWidget());
    // Show only once the root view has laid itself out and drawn a frame.
    QTimer::singleShot(0, this, &HostWindow::drawFirstFrame);
    return true;
}

void HostWindow::drawFirstFrame()
{
    if (_firstFrameDrawn || !centralWidget())
        return;
    centralWidget()->resize(ClientArea().size());
    centralWidget()->grab(); // lays out and paints the whole view once, off screen
    _firstFrameDrawn = true;
    Q_EMIT firstFrame();
    Show();
    if (QWindow *native = windowHandle()) {
        qCDebug(lcHostWindow).nospace() << "HostWindow::drawFirstFrame: shown at " << geometry().x() << ','
                                        << geometry().y() << ' ' << width() << 'x' << height() << " scale "
                                        << native->devicePixelRatio();
    }
}

void HostWindow::OnDestroyed()
{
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
    Destroy();
}

} // namespace tarvello::host
