// The process-wide Google Drive connection of the signed-in account.
#include "features/backup/data/drive_backup_auth.h"

#include "core/database/record_owner.h"
#include "core/net/async_task.h"
#include "core/platform/platform_services.h"
#include "core/platform/secure_store.h"
#include "features/backup/data/backup_log.h"
#include "features/backup/data/desktop_drive_auth_platform.h"
#include "features/backup/data/drive_api.h"
#include "features/backup/data/drive_settings.h"

#include <QtCore/QMutex>

namespace tarvello {

// The one connection held at a time, shared by the object and its coroutines through a shared_ptr,
// so a suspended coroutine keeps it alive. It is tagged with its account instead of being cleared
// when the account changes.
struct DriveBackupAuth::State
{
    QString account; // whose connection the two below are
    std::shared_ptr<DriveApi> driveApi;
    std::optional<QString> email;

    // After connecting as "a", asking for "b" gives false although the client is still held, so
    // one account is not served with another's connection.
    bool signedInFor(const QString &current) const
    {
        return account == current && driveApi && email && !email->isEmpty();
    }
    // The three members change together, so that client and address belong to the account named
    // beside them.
    void take(const QString &owner, const DriveConnection &connection)
    {
        account = owner;
        driveApi = connection.driveApi;
        email = connection.email;
    }
};

namespace {

// The mutex guards the function object, which may be replaced while another thread copies it.
struct AccountSource
{
    QMutex mutex;
    std::function<QString()> source;
};

AccountSource &accountSource()
{
    static AccountSource holder;
    return holder;
}

// Base "x" and account "42" give "x_42", which keeps the stored facts of several accounts apart.
QString keyFor(const char *base, const QString &account)
{
    return QString::fromLatin1(base) + QLatin1Char('_') + account;
}

DriveAuthException mapWithSettings(const std::exception_ptr &failure)
{
    const DriveSettings settings = DriveSettings::fromConfiguration();
    return mapDriveAuthFailure(failure, settings.cloudProjectId, settings.driveApiConsoleUrl);
}

// A missing or empty address leaves the stored one as it was. A failed write is only logged,
// because the connection works without the stored copy.
void rememberEmail(const QString &account, const std::optional<QString> &email)
{
    if (email && !email->isEmpty()
        && !platform::secureStore().write(keyFor(DriveBackupAuth::kConnectedEmailKey, account), *email))
        qCDebug(lcBackup) << "DriveBackupAuth: the connected address could not be stored";
}

// State and account are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first suspension. Failures are logged and swallowed, so the
// future finishes normally and isSignedIn() tells whether a connection exists.
Async<void> initializeFor(std::shared_ptr<DriveBackupAuth::State> state, QString account)
{
    try {
        const std::optional<DriveConnection> connection
            = co_await DesktopDriveAuthPlatform::silentAuthenticate(account);
        if (!connection)
            co_return;
        state->take(account, *connection);
        rememberEmail(account, connection->email);
    } catch (...) {
        qCDebug(lcBackup).noquote() << "DriveBackupAuth.initialize desktop error:"
                                    << backupFailureText(std::current_exception());
    }
}

// Success replaces the shared connection and yields its client; a failure leaves the coroutine as
// a DriveAuthException or one of its kinds.
Async<std::shared_ptr<DriveApi>> connectFor(std::shared_ptr<DriveBackupAuth::State> state, QString account)
{
    std::exception_ptr failure;
    try {
        const DriveConnection connection = co_await DesktopDriveAuthPlatform::interactiveAuthenticate(account);
        state->take(account, connection);
        rememberEmail(account, connection.email);
        co_return connection.driveApi;
    } catch (const DriveAuthException &) {
        // Already in the form callers expect, so it passes on with its class intact, unlogged and
        // unmapped.
        throw;
    } catch (...) {
        // The exception_ptr keeps the exception alive beyond the handler, for the log line and the
        // mapping below.
        failure = std::current_exception();
    }
    qCDebug(lcBackup).noquote() << "DriveBackupAuth.connect desktop error:" << backupFailureText(failure);
    // raise() throws the class of the mapped kind, so a text with "connection refused" reaches the
    // caller as NetworkException. It does not return, hence no co_return follows.
    mapWithSettings(failure).raise();
}

// Reuses the held client when it belongs to this account, else tries the silent way and never the
// interactive one. Unlike initializeFor, it lets failures reach the caller.
Async<std::shared_ptr<DriveApi>> driveApiFor(std::shared_ptr<DriveBackupAuth::State> state, QString account)
{
    if (state->signedInFor(account))
        co_return state->driveApi;
    const std::optional<DriveConnection> connection = co_await DesktopDriveAuthPlatform::silentAuthenticate(account);
    if (!connection)
        throw DriveAuthException(
            QStringLiteral("Google Drive background session expired. Local database is fully preserved."));
    // A connection without an address still serves, but is not signed in: the next call
    // restores again.
    state->take(account, *connection);
    co_return connection->driveApi;
}

// Credentials go first: if clearing them throws, the held connection and the stored facts stay
// untouched.
Async<void> disconnectFor(std::shared_ptr<DriveBackupAuth::State> state, QString account)
{
    co_await DesktopDriveAuthPlatform::clearCredentials(account);
    // The shared state may have been given to another account during the wait, and that connection
    // must survive.
    if (state->account == account) {
        state->email.reset();
        state->driveApi.reset();
    }
    SecureStore &store = platform::secureStore();
    for (const char *key : { DriveBackupAuth::kConnectedEmailKey, DriveBackupAuth::kLastSyncedAtKey,
             DriveBackupAuth::kLastBackupIdKey, DriveBackupAuth::kLastBackupSizeKey }) {
        // A key that cannot be removed is logged and the loop goes on, so one failure does not
        // keep the other facts in the store.
        if (!store.remove(keyFor(key, account)))
            qCDebug(lcBackup) << "DriveBackupAuth.disconnect: could not delete" << key;
    }
}

} // namespace

DriveBackupAuth &DriveBackupAuth::instance()
{
    static DriveBackupAuth auth;
    return auth;
}

DriveBackupAuth::DriveBackupAuth()
    : _state(std::make_shared<State>())
{ }

DriveBackupAuth::~DriveBackupAuth() = default;

// An empty function is allowed and makes currentAccount() fall back to currentUserId().
void DriveBackupAuth::setAccountSource(std::function<QString()> source)
{
    QMutexLocker lock(&accountSource().mutex);
    accountSource().source = std::move(source);
}

QString DriveBackupAuth::currentAccount()
{
    std::function<QString()> source;
    {
        // The source is copied under the lock and called after its release, since QMutex is not
        // recursive and a source that called setAccountSource() would otherwise deadlock.
        QMutexLocker lock(&accountSource().mutex);
        source = accountSource().source;
    }
    const QString account = source ? source() : currentUserId();
    // An empty id becomes the local default user, so that keys always carry an account after the
    // underscore.
    return account.isEmpty() ? QString::fromLatin1(kLocalDefaultUser) : account;
}

QString DriveBackupAuth::accountKey(const char *base)
{
    return keyFor(base, currentAccount());
}

// The account is read here, at the call, and stays fixed for the whole run even if the user
// switches meanwhile; the other asynchronous calls do the same.
QFuture<void> DriveBackupAuth::initialize()
{
    return initializeFor(_state, currentAccount());
}

QFuture<std::shared_ptr<DriveApi>> DriveBackupAuth::connect()
{
    return connectFor(_state, currentAccount());
}

QFuture<void> DriveBackupAuth::disconnect()
{
    return disconnectFor(_state, currentAccount());
}

bool DriveBackupAuth::isSignedIn() const
{
    return _state->signedInFor(currentAccount());
}

// The address of the live connection, and nothing if that belongs to another account;
// getCachedEmail() reads the stored one and needs no connection.
std::optional<QString> DriveBackupAuth::email() const
{
    return _state->account == currentAccount() ? _state->email : std::nullopt;
}

QFuture<std::shared_ptr<DriveApi>> DriveBackupAuth::getDriveApi()
{
    return driveApiFor(_state, currentAccount());
}

std::optional<QString> DriveBackupAuth::getCachedEmail() const
{
    return platform::secureStore().read(accountKey(kConnectedEmailKey));
}

std::optional<QDateTime> DriveBackupAuth::getLastSyncedAt() const
{
    const std::optional<QString> text = platform::secureStore().read(accountKey(kLastSyncedAtKey));
    if (!text)
        return std::nullopt;
    // Text that does not parse as an ISO date counts as no synchronisation, the same as a missing
    // entry.
    QDateTime time = QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

std::optional<qint64> DriveBackupAuth::getLastBackupSize() const
{
    const std::optional<QString> text = platform::secureStore().read(accountKey(kLastBackupSizeKey));
    if (!text)
        return std::nullopt;
    bool ok = false;
    // "1048576" gives that number, while "12 MB" or blank text clears ok and yields nothing, not a
    // size of 0.
    const qint64 size = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(size) : std::nullopt;
}

QFuture<void> DriveBackupAuth::saveBackupMetadata(const QString &fileId, qint64 sizeBytes, const QDateTime &time)
{
    SecureStore &store = platform::secureStore();
    // Read once, so that all three entries go under the same account.
    const QString account = currentAccount();
    const std::pair<const char *, QString> entries[] = {
        { kLastSyncedAtKey, time.toString(Qt::ISODateWithMs) },
        { kLastBackupIdKey, fileId },
        { kLastBackupSizeKey, QString::number(sizeBytes) },
    };
    for (const auto &[key, value] : entries) {
        // The first failed write ends the loop, and entries written before it stay stored. The
        // reason is fetched straight away and the failure travels in the future, not as a throw
        // from this call.
        if (!store.write(keyFor(key, account), value)) {
            const QString reason = store.lastError();
            return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(
                BackupError::plain(QStringLiteral("The facts of the last Drive backup could not be stored.")
                    + (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason))));
        }
    }
    return QtFuture::makeReadyFuture();
}

// The result is a plain DriveAuthException by value; call raise() on it to throw the class of its
// kind.
DriveAuthException DriveBackupAuth::mapAuthException(const std::exception_ptr &failure) const
{
    return mapWithSettings(failure);
}

} // namespace tarvello
