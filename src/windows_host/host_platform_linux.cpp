// The runner's operating-system layer on Linux.
#include "windows_host/host_platform.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QLockFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>
#include <QtWidgets/QWidget>

#include <unistd.h>

namespace tarvello::host {

namespace {

// Keeps one running copy for each user and guard folder, and carries activation requests between
// copies. A copy that gets the lock in acquireSingleInstance() also listens on a local socket; one
// that does not is expected to call activateRunningInstance(), which writes one line to that
// socket and waits for a reply. Both sides derive the socket name from the same folder and user
// id, so they meet only when these agree. The socket callbacks need the running copy's event loop.
// Theme reading and the title bar share no state with this.
Q_LOGGING_CATEGORY(lcHostPlatform, "tarvello.host.platform")

constexpr int kSocketTimeoutMs = 2000;
const QByteArray kActivatePrefix = QByteArrayLiteral("activate:");

QString guardFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("TARVELLO_INSTANCE_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

} // namespace

LinuxHostPlatform::LinuxHostPlatform() = default;
// Defined here, where QLockFile and QLocalServer are complete types; the header only
// forward-declares them, and unique_ptr needs the full type to delete.
LinuxHostPlatform::~LinuxHostPlatform() = default;

QString LinuxHostPlatform::serverName(const QString &guardName)
{
    // A relative folder is resolved against the working directory, so two copies started in
    // different places get different names. Only twelve hex digits of the digest are kept: guard
    // "G" becomes "G-" plus those twelve.
    const QByteArray scope = QDir(guardFolder()).absolutePath().toUtf8() + '|' + QByteArray::number(getuid());
    const QByteArray digest = QCryptographicHash::hash(scope, QCryptographicHash::Sha256).toHex().left(12);
    return guardName + QLatin1Char('-') + QString::fromLatin1(digest);
}

bool LinuxHostPlatform::acquireSingleInstance(const QString &guardName)
{
    QDir().mkpath(guardFolder());
    _lock = std::make_unique<QLockFile>(QDir(guardFolder()).filePath(guardName + QStringLiteral(".lock")));
    _lock->setStaleLockTime(0); // a lock left by a dead process is taken over, never timed out
    if (!_lock->tryLock(0)) {
        _lock.reset();
        return false;
    }

    const QString name = serverName(guardName);
    // Must stay after the lock is taken: without it, this would remove the socket of a copy that
    // is still running.
    QLocalServer::removeServer(name); // a socket file left by a crashed copy
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(_server.get(), &QLocalServer::newConnection, _server.get(), [this] {
        while (QLocalSocket *socket = _server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                const QByteArray message = socket->readAll().trimmed();
                if (message.startsWith(kActivatePrefix) && _handler)
                    _handler(QString::fromUtf8(message.mid(kActivatePrefix.size())));
                // Sent after the handler has returned, and also when no handler is set or the text
                // is not an activation, so the reply tells only that the message was read.
                socket->write("ok\n");
                socket->flush();
            });
        }
    });
    // A failure to listen does not give up the guard. The lock alone decides who runs; later
    // copies then just get no answer.
    if (!_server->listen(name))
        qCDebug(lcHostPlatform) << "LinuxHostPlatform::acquireSingleInstance: cannot listen:" << _server->errorString();
    else
        qCDebug(lcHostPlatform) << "LinuxHostPlatform::acquireSingleInstance: listening";
    return true;
}

bool LinuxHostPlatform::activateRunningInstance(const QString &guardName, const QString &windowTitle)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(guardName));
    if (!socket.waitForConnected(kSocketTimeoutMs))
        return false;
    socket.write(kActivatePrefix + windowTitle.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kSocketTimeoutMs))
        return false;
    // Wait for the acknowledgement so the request is handled before this copy ends.
    const bool answered = socket.waitForReadyRead(kSocketTimeoutMs);
    socket.disconnectFromServer();
    return answered;
}

void LinuxHostPlatform::setActivationHandler(std::function<void(const QString &)> handler)
{
    _handler = std::move(handler);
}

std::optional<bool> LinuxHostPlatform::appsUseLightTheme()
{
    const QString scheme = qEnvironmentVariable("TARVELLO_COLOR_SCHEME").trimmed().toLower();
    if (scheme == QStringLiteral("dark"))
        return false;
    if (scheme == QStringLiteral("light"))
        return true;
    if (!qGuiApp)
        return std::nullopt;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255, so a grey of 128 counts as light and 127 as dark.
    return window.lightness() >= 128;
}

void LinuxHostPlatform::setDarkTitleBar(QWidget &window, bool dark)
{
    window.setProperty("darkTitleBar", dark);
}

} // namespace tarvello::host
