// The runner's windows: a general top-level window and the host window that holds the
// application's root view.
#pragma once

#include <QtCore/QByteArrayList>
#include <QtCore/QPoint>
#include <QtCore/QSize>
#include <QtWidgets/QMainWindow>

#include <chrono>
#include <functional>

namespace tarvello::host {

class HostPlatform;

// What the application is started with: its entry arguments.
struct HostProject
{
    QByteArrayList entryArguments;
};

// A top-level window created hidden at a logical frame (Qt scales it by the screen's
// DPI), with one child content filling it, whose title bar follows the user's light or
// dark setting.
class TopLevelWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopLevelWindow)

public:
    explicit TopLevelWindow(HostPlatform &platform, QWidget *parent = nullptr);
    ~TopLevelWindow() override;

    // Creates the window, hidden, at `origin` and `size` in logical pixels. False when
    // no screen exists or onCreated() fails.
    bool createHidden(const QString &title, const QPoint &origin, const QSize &size);
    void reveal();
    void destroyWindow();
    void attachContent(QWidget *content);
    void setQuitWhenDestroyed(bool quitWhenDestroyed) { _quitWhenDestroyed = quitWhenDestroyed; }
    QRect clientArea() const;
    // Reads the light/dark setting again and sets the title bar to match.
    void applyTitleBarTheme();

    static int liveWindowCount();

protected:
    virtual bool onCreated() { return true; }
    virtual void onDestroyed() { }
    bool event(QEvent *event) override;

    HostPlatform &platform() { return _platform; }

private:
    HostPlatform &_platform;
    QWidget *_content = nullptr;
    bool _created = false;
    bool _quitWhenDestroyed = false;
};

// Puts the application's root view into a window; false when it could not.
using ViewFactory = std::function<bool(QMainWindow &window, const QStringList &entryArguments)>;
// Registers the native services with the application.
using PluginRegistrar = std::function<void()>;
// Asks the application whether it may end, waiting at most the bound; true to close.
using ExitRequest = std::function<bool(std::chrono::milliseconds bound)>;

// The host window: on creation it builds the application's root view, registers the
// native services and shows itself once the view has drawn its first frame. A close
// request asks the application to finish its exit work (bounded in time) and then
// closes, unless the application refuses.
class HostWindow final : public TopLevelWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostWindow)

public:
    HostWindow(HostProject project, HostPlatform &platform, ViewFactory viewFactory, PluginRegistrar registrar,
        ExitRequest exitRequest, QWidget *parent = nullptr);

    bool firstFrameDrawn() const { return _firstFrameDrawn; }
    void setExitBound(std::chrono::milliseconds bound) { _exitBound = bound; }

Q_SIGNALS:
    void firstFrame();

protected:
    bool onCreated() override;
    void onDestroyed() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void drawFirstFrame();

    HostProject _project;
    ViewFactory _viewFactory;
    PluginRegistrar _registrar;
    ExitRequest _exitRequest;
    bool _firstFrameDrawn = false;
    std::chrono::milliseconds _exitBound { 20000 }; // room for the last cloud sync
};

} // namespace tarvello::host
