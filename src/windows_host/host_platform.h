// What the desktop runner needs of the operating system: the single-instance guard with
// activation of the running copy, the app's light or dark setting and the title bar.
#pragma once

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;
class QWidget;

namespace tarvello::host {

class HostPlatform
{
public:
    virtual ~HostPlatform() = default;

    // Takes the named guard. False when another running copy holds it.
    virtual bool acquireSingleInstance(const QString &guardName) = 0;
    // Asks the running copy to bring its window titled `windowTitle` to the front,
    // restored. False when no running copy answered.
    virtual bool activateRunningInstance(const QString &guardName, const QString &windowTitle) = 0;
    // Called (on the GUI thread) with the title a later copy asked to activate.
    virtual void setActivationHandler(std::function<void(const QString &windowTitle)> handler) = 0;

    // The user's "apps use light theme" setting: true light, false dark, nothing when
    // it cannot be read (the title bar then keeps the system default).
    virtual std::optional<bool> appsUseLightTheme() = 0;
    virtual void setDarkTitleBar(QWidget &window, bool dark) = 0;
};

// Linux: a lock file held for the process's life, and a local socket on which the
// running copy listens for activation requests. The guard's folder is the runtime
// folder, or TARVELLO_INSTANCE_DIR when set (tests use their own).
class LinuxHostPlatform final : public HostPlatform
{
public:
    LinuxHostPlatform();
    ~LinuxHostPlatform() override;

    bool acquireSingleInstance(const QString &guardName) override;
    bool activateRunningInstance(const QString &guardName, const QString &windowTitle) override;
    void setActivationHandler(std::function<void(const QString &)> handler) override;
    // TARVELLO_COLOR_SCHEME ("dark"/"light") when set, else the desktop palette.
    std::optional<bool> appsUseLightTheme() override;
    // The window manager draws the title bar here; the choice is kept on the window
    // (property "darkTitleBar") for the decorations that read it.
    void setDarkTitleBar(QWidget &window, bool dark) override;

    // The local socket name for a guard: per user and per guard folder.
    static QString serverName(const QString &guardName);

private:
    std::unique_ptr<QLockFile> _lock;
    std::unique_ptr<QLocalServer> _server;
    std::function<void(const QString &)> _handler;
};

} // namespace tarvello::host
